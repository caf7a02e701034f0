// Undoing a failed installation, and clearing the uninstall entries of earlier ones.
#include <cstdio>

#include "folder_tree.h"
#include "install_folders.h"
#include "install_names.h"
#include "install_steps.h"
#include "platform/fs.h"

namespace install {

// kProductName is matched anywhere in the subkey name, case-sensitively. Deleting inside the loop
// is possible because sub_keys returns the names as a vector of its own.
void remove_old_uninstall_entries(InstallerContext& context) {
  for (const std::string& name : context.registry.sub_keys(platform::RootKey::LocalMachine, kUninstallKey)) {
    if (name.find(kProductName) == std::string::npos) continue;
    context.registry.delete_key(platform::RootKey::LocalMachine, std::string(kUninstallKey) + "\\" + name);
  }
}

// AfterCopy only removes the applet file and the installation folder. AfterRegistration first
// undoes the scheduler service, the agent's registration and the registry entries. Failures are
// ignored, except the folder's, which is only logged.
void roll_back(InstallerContext& context, const ExtendSettings& extend, RollbackLevel level) {
  const InstallFolders& folders = context.folders;
  if (level == RollbackLevel::AfterRegistration) {
    // Stopped before removal, so its program ends and remove's wait for the deletion can finish.
    context.services.stop(kSchedulerService);
    context.services.remove(kSchedulerService);
    // Waited for: the installation folder goes next, and with it the agent's own program.
    context.programs.run_and_wait(file_in(folders.install, kAgentProgram), "-remove", kAgentWaitMs);
    // The agent's service must be gone before its program's folder is deleted below.
    context.services.wait_until_gone(kAgentService);
    for (const std::string& key : {uninstall_entry_key(extend), std::string(kSettingsKey), std::string(kProductKey),
                                   std::string(kSchedulerKey)}) {
      context.registry.delete_key(platform::RootKey::LocalMachine, key);
    }
    // The control-panel entry would name a settings program that is about to go.
    context.registry.delete_key(platform::RootKey::LocalMachine, control_panel_namespace_key());
    context.registry.delete_key(platform::RootKey::ClassesRoot, control_panel_class_key());
  }
  // Attempted at both levels; whether the file was there is not checked.
  platform::fs::remove_file(folders.system + kControlPanelApplet);
  if (!delete_tree(folders.install, TreeMode::Everything)) {
    std::fprintf(stderr, "install: the folder %s could not be removed whole\n", folders.install.c_str());
  }
}

// Any other result, kStepOk included, gives the empty text.
std::string step_message(int result) {
  switch (result) {
    case kStepCannotOpenServiceManager: return "Cannot Open Service";
    case kStepCannotStartService: return "Cannot Start Service";
    case kStepCannotCreateKey: return "Cannot Create Registry";
    case kStepCannotSetValue: return "Cannot Set Registry";
    case kStepCannotCopy: return "Cannot Copy File";
    default: return "";
  }
}

}  // namespace install
