// The registration step: the driver and service-host services, the agent's own registration, the
// control-panel entry, the uninstall entry and "Install Dir".
#include <cstdio>

#include "install_folders.h"
#include "install_names.h"
#include "install_steps.h"
#include "platform/fs.h"

namespace install {
namespace {

using platform::RootKey;

// The kernel-driver definition requests a tag and depends on the Parport service and the "Parallel
// arbitrator" group; MachineServiceControl writes these into the service's registry key.
ServiceDefinition driver_service() {
  ServiceDefinition service;
  service.name = kDriverService;
  service.display_name = kDriverService;
  service.type = 1;  // kernel driver
  service.image = kDriverImage;
  service.group = kDriverGroup;
  service.request_tag = true;
  service.depend_on_groups = {"Parallel arbitrator"};
  service.depend_on_services = {"Parport"};
  return service;
}

// Takes the installation folder with its final separator, so the service-host program name is
// appended directly.
ServiceDefinition scheduler_service(const std::string& install) {
  ServiceDefinition service;
  service.name = kSchedulerService;
  service.display_name = kSchedulerServiceDisplayName;
  // A path with a blank is quoted, so the service manager can never take a shorter path's
  // program for the service host.
  const std::string image = install + kServiceHostProgram;
  service.image = image.find(' ') == std::string::npos ? image : "\"" + image + "\"";
  service.group = kSchedulerServiceGroup;
  service.depend_on_services = {"Spooler"};
  return service;
}

// Writes values of one step; remembers the first failure and goes on with the rest.
class EntryWriter {
 public:
  explicit EntryWriter(RegistryAccess& registry) : registry_(registry) {}
  // Returns whether the key could be made. Callers skip the key's values when it fails, so a
  // missing key records kStepCannotCreateKey and no set failures under it.
  bool key(RootKey root, const std::string& path) {
    if (registry_.create_key(root, path)) return true;
    fail(kStepCannotCreateKey, root, path, "");
    return false;
  }
  void string(RootKey root, const std::string& path, const std::string& name, const std::string& text,
              platform::ValueType type = platform::ValueType::String) {
    if (!registry_.set_string(root, path, name, text, type)) fail(kStepCannotSetValue, root, path, name);
  }
  int result() const { return result_; }

 private:
  // Every failure is logged but only the first result is kept; e.g. a failed key creation followed
  // by a failed set still returns kStepCannotCreateKey.
  void fail(int result, RootKey root, const std::string& path, const std::string& name) {
    std::fprintf(stderr, "install: cannot %s %s\\%s%s%s\n", result == kStepCannotCreateKey ? "create" : "set",
                 platform::root_key_name(root).c_str(), path.c_str(), name.empty() ? "" : " value ", name.c_str());
    if (result_ == kStepOk) result_ = result;
  }
  RegistryAccess& registry_;
  int result_ = kStepOk;
};

// The control-panel entry: the settings program under the system's control panel.
int write_control_panel_entry(InstallerContext& context) {
  EntryWriter entry(context.registry);
  // The settings program's full path, used in the resource references and as the open command
  // below.
  const std::string settings = context.folders.install + program_name_like("zencfg", context.folders.self);
  const std::string name_space = control_panel_namespace_key();
  // The namespace key under the local machine holds only its default value, the product name; the
  // class key under ClassesRoot carries the rest.
  if (entry.key(RootKey::LocalMachine, name_space)) entry.string(RootKey::LocalMachine, name_space, "", kProductName);
  const std::string klass = control_panel_class_key();
  if (entry.key(RootKey::ClassesRoot, klass)) {
    entry.string(RootKey::ClassesRoot, klass, "", kProductName);
    entry.string(RootKey::ClassesRoot, klass, "System.ApplicationName", "Velmora.Zentari");
    entry.string(RootKey::ClassesRoot, klass, "System.ControlPanel.Category", "2");
    // "@path,-N" is an indirect string read from the settings program's resources; it is stored as
    // an expandable string, like every path value of this entry.
    entry.string(RootKey::ClassesRoot, klass, "LocalizedString", "@" + settings + ",-109", kExpandString);
    entry.string(RootKey::ClassesRoot, klass, "InfoTip", "@" + settings + ",-108", kExpandString);
  }
  // The icon and command keys are still tried when the class key failed; each further failure is
  // logged, but the first result stays.
  const std::string icon = klass + "\\DefaultIcon";
  if (entry.key(RootKey::ClassesRoot, icon)) entry.string(RootKey::ClassesRoot, icon, "", settings + ",-128", kExpandString);
  const std::string command = klass + "\\shell\\Open\\Command";
  if (entry.key(RootKey::ClassesRoot, command)) entry.string(RootKey::ClassesRoot, command, "", settings, kExpandString);
  // Every key and value has been attempted before the first failure, if any, is returned.
  return entry.result();
}

// Returns early only when the key itself cannot be made; otherwise both values are attempted.
int write_uninstall_entry(InstallerContext& context, const ExtendSettings& extend) {
  EntryWriter entry(context.registry);
  const std::string key = uninstall_entry_key(extend);
  if (!entry.key(RootKey::LocalMachine, key)) return entry.result();
  const std::string& install = context.folders.install;
  const std::string uninstaller = install + program_name_like(kUninstallerBaseName, context.folders.self);
  // The uninstaller's path is quoted, while the folder after -r is passed bare and keeps its final
  // separator.
  entry.string(RootKey::LocalMachine, key, "UninstallString", "\"" + uninstaller + "\" -r " + install);
  // The same version text as in the entry's key name.
  entry.string(RootKey::LocalMachine, key, "DisplayName", std::string(kProductName) + " " + extend.version_or_default());
  return entry.result();
}

int write_install_dir(InstallerContext& context) {
  EntryWriter entry(context.registry);
  if (!entry.key(RootKey::LocalMachine, kSettingsKey)) return entry.result();
  // Stored without the final separator that folders.install carries.
  entry.string(RootKey::LocalMachine, kSettingsKey, kInstallDirValue, without_final_separator(context.folders.install));
  return entry.result();
}

}  // namespace

// The stages run in order: the driver, then the agent, then the scheduler service, then the
// registry entries. The step returns at the first stage that fails, leaving what was done before
// it in place.
int run_registration_step(InstallerContext& context, const ExtendSettings& extend, bool with_uninstall_entry) {
  ServiceControl& services = context.services;
  // Fails before anything is registered when the service manager cannot be reached.
  if (!services.open_manager()) return kStepCannotOpenServiceManager;
  // Neither a failed creation nor a failed start of the driver fails the step.
  if (services.create_or_open(driver_service())) services.start(kDriverService);  // its start may fail

  // Waited for (within the same bound as its removal): a rollback right after this step must
  // find the agent registered, or the agent would register itself after the rollback.
  const std::string agent = file_in(context.folders.install, kAgentProgram);
  // A failed agent start is only logged; the step goes on.
  if (!context.programs.run_and_wait(agent, "-install", kAgentWaitMs)) {
    std::fprintf(stderr, "install: cannot start %s -install\n", agent.c_str());
  }

  // The manager is asked again after the agent has run.
  if (!services.open_manager()) return kStepCannotOpenServiceManager;
  if (!services.create_or_open(scheduler_service(context.folders.install))) return kStepCannotStartService;
  // AlreadyRunning counts as success; only Failed stops the step. A failed creation and a failed
  // start both give kStepCannotStartService.
  if (services.start(kSchedulerService) == StartOutcome::Failed) return kStepCannotStartService;

  // Written only when os_major is 6 or above; the context's default of 10 includes it.
  if (context.os_major >= 6) {
    if (int result = write_control_panel_entry(context); result != kStepOk) return result;
  }
  if (with_uninstall_entry) {
    if (int result = write_uninstall_entry(context, extend); result != kStepOk) return result;
  }
  // The install folder's value is written last, so its result is the step's result when everything
  // before it succeeded.
  return write_install_dir(context);
}

// Both keys end in the same class id; roll_back deletes them under the same two roots used here.
std::string control_panel_namespace_key() { return std::string(kControlPanelNamespaceKey) + kControlPanelClsid; }
std::string control_panel_class_key() { return std::string(kClassesClsidKey) + kControlPanelClsid; }
// Built from the same version text as DisplayName, and deleted again by roll_back.
std::string uninstall_entry_key(const ExtendSettings& extend) {
  return std::string(kUninstallKey) + "\\" + kUninstallEntryPrefix + extend.version_or_default();
}

}  // namespace install
