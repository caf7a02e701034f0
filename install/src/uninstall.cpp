// The two phases of removal (see uninstall.h).
#include "uninstall.h"

#include <cstdio>

#include "folder_tree.h"
#include "install_folders.h"
#include "install_names.h"
#include "install_steps.h"
#include "platform/fs.h"

namespace install {

using platform::RootKey;

// Only blanks (or nothing) means run, ask, and use "Install Dir". "-r FOLDER" means run on FOLDER
// with blanks trimmed from both ends, but "-r" followed only by blanks means run=false. Any text
// starting with "-h", such as "-hx", means run without asking. Everything else, including a bare
// "-r", leaves run false.
UninstallRequest parse_uninstall_arguments(const std::string& argument_text) {
  UninstallRequest request;
  const std::size_t first = argument_text.find_first_not_of(' ');
  if (first == std::string::npos) {
    request.run = true;
    return request;
  }
  const std::string text = argument_text.substr(first);
  if (text.rfind("-r ", 0) == 0) {
    std::string folder = text.substr(3);
    while (!folder.empty() && folder.back() == ' ') folder.pop_back();
    const std::size_t start = folder.find_first_not_of(' ');
    if (start == std::string::npos) return request;
    request.run = true;
    request.folder = folder_text(folder.substr(start));
  } else if (text.rfind("-h", 0) == 0) {
    request.run = true;
    request.ask = false;
  }
  return request;
}

// The value must exist, be a string and be non-empty. folder_text then gives it its final
// separator.
std::optional<std::string> installed_folder(RegistryAccess& registry) {
  auto value = registry.get_value(RootKey::LocalMachine, kSettingsKey, kInstallDirValue);
  if (!value || value->type != platform::ValueType::String || value->as_string().empty()) return std::nullopt;
  return folder_text(value->as_string());
}

// Only the program is quoted. The folder follows unquoted and, as the first phase passes it, ends
// with a separator.
std::string second_phase_command(const std::string& second_phase_program, const std::string& install_folder) {
  return "\"" + second_phase_program + "\" " + install_folder;
}

// The checks on the service manager and the scheduler service come before any change, so either
// failure leaves the machine as it was. After that, each step changes something, and a later
// failure returns with the earlier steps already done.
int run_uninstall_first_phase(InstallerContext& context, const ExtendSettings& extend) {
  const InstallFolders& folders = context.folders;
  ServiceControl& services = context.services;
  if (!services.open_manager()) return kUninstallCannotOpenServiceManager;
  if (!services.exists(kSchedulerService)) return kUninstallNoService;
  services.stop(kSchedulerService);
  services.remove(kSchedulerService);

  // The agent program is asked to remove itself, and the phase then waits for its service to
  // disappear. Neither result is checked.
  context.programs.run_and_wait(file_in(folders.install, kAgentProgram), "-remove", kAgentWaitMs);
  context.services.wait_until_gone(kAgentService);

  // Control-panel keys exist only from major version 6. On earlier versions the second phase
  // removes the applet file instead.
  if (context.os_major >= 6) {
    context.registry.delete_key(RootKey::LocalMachine, control_panel_namespace_key());
    context.registry.delete_key(RootKey::ClassesRoot, control_panel_class_key());
  }
  context.registry.delete_key(RootKey::LocalMachine, uninstall_entry_key(extend));

  // The uninstaller is copied into the temporary folder because its own copy in the install folder
  // is deleted below and again in the second phase.
  const std::string uninstaller = file_in(folders.install, program_name_like(kUninstallerBaseName, folders.self));
  const std::string second_phase = folders.temp + program_name_like(kSecondPhaseBaseName, uninstaller);
  platform::fs::make_directories(folders.temp);
  if (const platform::Status copied = platform::fs::copy_file(uninstaller, second_phase); !copied) {
    std::fprintf(stderr, "uninstall: %s\n", copied.message().c_str());
    return kUninstallCannotCopySelf;
  }

  // The RunOnce entry is written before the install folder is cleared. If either step fails, the
  // folder is left untouched.
  if (!context.registry.create_key(RootKey::LocalMachine, kRunOnceKey)) return kUninstallCannotCreateRunOnceKey;
  if (!context.registry.set_string(RootKey::LocalMachine, kRunOnceKey, kRunOnceValue,
                                   second_phase_command(second_phase, folders.install))) {
    return kUninstallCannotSetRunOnceValue;
  }

  remove_firewall_exceptions(context);
  // KeepDataSettings leaves the data and settings files. The tests show Dovrin.ini, Ravlin.dat and
  // kalvi.ini remaining.
  delete_tree(folders.install, TreeMode::KeepDataSettings);
  return kUninstallOk;
}

void run_uninstall_second_phase(InstallerContext& context) {
  const InstallFolders& folders = context.folders;
  if (context.os_major < 6) platform::fs::remove_file(folders.system + kControlPanelApplet);
  // The settings key goes here too, so a later install starts from no saved settings.
  for (const char* key : {kSettingsKey, kProductKey, kSchedulerKey}) {
    context.registry.delete_key(RootKey::LocalMachine, key);
  }
  // A partial removal is only reported. The phase goes on to remove the temporary copy.
  if (!delete_tree(folders.install, TreeMode::Everything)) {
    std::fprintf(stderr, "unins: the folder %s could not be removed whole\n", folders.install.c_str());
  }
  // The temporary copy of this program goes last; a running program's file may be removed here.
  if (platform::fs::directory_of(folders.self) + "/" == folders.temp) platform::fs::remove_file(folders.self);
}

}  // namespace install
