#pragma once
// The steps of an installation and their undoing: copying the files, registering services and
// entries, the firewall exceptions, and the two rollback levels. Each step returns one of the
// step results of install_names.h.
#include <string>

#include "extend_settings.h"
#include "installer_context.h"

namespace install {

// Removes every uninstall entry whose name holds "Zentari".
void remove_old_uninstall_entries(InstallerContext& context);

int run_copy_step(InstallerContext& context, const ExtendSettings& extend);
int run_registration_step(InstallerContext& context, const ExtendSettings& extend, bool with_uninstall_entry);

// Adds the agent's and the mailer's exceptions when the library is loaded and the firewall is on;
// with `ask`, only after the user agreed.
void run_firewall_step(InstallerContext& context, bool ask);
void remove_firewall_exceptions(InstallerContext& context);

enum class RollbackLevel { AfterCopy = 1, AfterRegistration = 2 };
void roll_back(InstallerContext& context, const ExtendSettings& extend, RollbackLevel level);

// The uninstall entry's key, below the machine's list of installed products.
std::string uninstall_entry_key(const ExtendSettings& extend);
// The control-panel entry's two keys (HKLM and HKCR).
std::string control_panel_namespace_key();
std::string control_panel_class_key();

// The message of the install dialog for a step result ("" for success).
std::string step_message(int result);

}  // namespace install
