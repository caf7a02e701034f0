// install / uninstall / unins: the installer and both phases of the uninstaller, one program whose
// role is chosen by its own file name. The install dialog and the message boxes need a screen;
// without one (no display and no QT_QPA_PLATFORM) messages go to standard error and questions are
// read from standard input.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "extend_settings.h"
#include "install_dialog_widget.h"
#include "install_flows.h"
#include "install_folders.h"
#include "install_names.h"
#include "installer_role.h"
#include "machine_adapters.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "qt_messages.h"
#include "service_control.h"
#include "uninstall.h"
#include "platform/guarded_main.h"

namespace {

using namespace install;

// A screen counts as present when any of the three variables is set to a non-empty value.
bool has_screen() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The Qt application, made only when something is to be shown.
class Screen {
 public:
  // argc is held by reference because QApplication keeps a reference to it; it refers to run's
  // parameter, which outlives this object.
  Screen(int& argc, char** argv) : argc_(argc), argv_(argv) {}
  bool available() const { return has_screen(); }
  // The application is created on the first call only, and later calls reuse it.
  void ensure() {
    if (!app_) app_ = std::make_unique<QApplication>(argc_, argv_);
  }

 private:
  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> app_;
};

// Each message chooses its route afresh: has_screen is checked on every call, and the Qt
// application is made only when a box is actually shown.
class ScreenMessages : public Messages {
 public:
  explicit ScreenMessages(Screen& screen) : screen_(screen) {}
  void show(const std::string& text, const std::string& caption, MessageIcon icon) override {
    if (!screen_.available()) return console_.show(text, caption, icon);
    screen_.ensure();
    boxes_.show(text, caption, icon);
  }
  bool ask(const std::string& text, const std::string& caption, MessageIcon icon) override {
    if (!screen_.available()) return console_.ask(text, caption, icon);
    screen_.ensure();
    return boxes_.ask(text, caption, icon);
  }

 private:
  Screen& screen_;
  ConsoleMessages console_;
  QtMessages boxes_;
};

// Only spaces are stripped, so "  x  " becomes "x", text of nothing but spaces becomes empty, and
// tabs stay.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int install_role(InstallerContext& context, const ExtendSettings& extend, const std::string& arguments, Screen& screen) {
  // Argument text of two or more characters means a silent install; shorter text opens the dialog.
  if (arguments.size() >= 2) return run_silent_install(context, extend, arguments);
  if (!screen.available()) {
    std::fprintf(stderr, "install: the install dialog needs a screen; give options for a silent install\n");
    // Without a screen and without options nothing is installed, and the result is still 0.
    return 0;
  }
  screen.ensure();
  InstallDialogWidget widget;
  InstallDialog dialog(context, extend, widget);
  widget.attach(dialog);
  widget.exec();
  // The dialog's own result is the program's result once its event loop ends.
  return dialog.result();
}

int first_phase_role(InstallerContext& context, const ExtendSettings& extend, const std::string& arguments) {
  const UninstallRequest request = parse_uninstall_arguments(arguments);
  if (!request.run) return 0;
  // A folder given in the arguments wins; otherwise the recorded "Install Dir" is used.
  std::optional<std::string> folder = request.folder.empty() ? installed_folder(context.registry) : request.folder;
  if (!folder) {
    std::fprintf(stderr, "uninstall: no installation is recorded (\"Install Dir\" cannot be read)\n");
    return kUninstallNoService;
  }
  // The question comes before the folder check, so a refusal returns 0 without checking anything.
  if (request.ask && !context.messages.ask(kAskUninstall, kCaptionWarning, MessageIcon::Question)) return 0;
  std::string why;
  if (!is_safe_install_folder(*folder, context.machine, "", &why)) {
    std::fprintf(stderr, "uninstall: %s\n", why.c_str());
    return kUninstallNoService;
  }
  // The checked folder becomes the installation folder the first phase works on.
  context.folders.install = *folder;
  const int result = run_uninstall_first_phase(context, extend);
  if (request.ask) {
    if (result == kUninstallOk) {
      context.messages.show(kUninstallFinished, kCaptionNotes, MessageIcon::Warning);
    } else {
      char text[128];
      // snprintf truncates to the 128-byte buffer, and the format receives the error position and
      // 0.
      std::snprintf(text, sizeof text, kUninstallErrorFormat, result, 0);
      context.messages.show(text, kCaptionError, MessageIcon::Warning);
    }
  } else if (result != kUninstallOk) {
    std::fprintf(stderr, "uninstall: stopped at error position %d\n", result);
  }
  return result;
}

int second_phase_role(InstallerContext& context, const std::string& arguments) {
  const std::string given = trimmed(arguments);
  const std::optional<std::string> recorded = installed_folder(context.registry);
  // The folder on the command line is deleted whole: only the recorded installation qualifies.
  if (given.empty() || !recorded || folder_text(given) != *recorded) {
    std::fprintf(stderr, "unins: \"%s\" is not the recorded installation folder; nothing was removed\n",
                 given.c_str());
    return 0;
  }
  std::string why;
  if (!is_safe_install_folder(*recorded, context.machine, "", &why)) {
    std::fprintf(stderr, "unins: %s\n", why.c_str());
    return 0;
  }
  context.folders.install = *recorded;
  run_uninstall_second_phase(context);
  return 0;
}

int run(int argc, char** argv) {
  Screen screen(argc, argv);
  ScreenMessages messages(screen);
  const std::string self = platform::fs::executable_path();
  const Role role = role_of(self);
  // An illegal file name is reported through the message route, so it shows as a box when a screen
  // exists.
  if (role == Role::IllegalName) {
    messages.show(kIllegalFileName, kCaptionWarning, MessageIcon::Warning);
    return 0;
  }
  const std::string arguments = platform::program_argument_text(argc, argv);

  auto machine = platform::Machine::from_environment();
  const std::string error = machine ? std::string() : machine.status().message();
  // Machine and registry failures go to standard error and still end with 0.
  if (!machine) {
    std::fprintf(stderr, "install: %s\n", error.c_str());
    return 0;
  }
  auto registry_opened = machine->open_registry();
  if (!registry_opened) {
    std::fprintf(stderr, "install: %s\n", registry_opened.status().message().c_str());
    return 0;
  }
  platform::Registry& registry = **registry_opened;
  RegistryAccess access(registry);
  platform::Clock& clock = platform::system_clock();

  const std::string source = folder_text(platform::fs::directory_of(self));
  // The extension settings are read from the folder holding this program.
  ExtendSettingsRead extend = read_extend_settings(source + kExtendSettingsFile);
  if (!extend.ok) {
    // Only the installer refuses bad settings; the uninstall roles carry on with extend.settings
    // as read.
    if (role == Role::Installer) {
      messages.show(extend.error, kCaptionError, MessageIcon::Warning);
      return kResultBadInput;
    }
    std::fprintf(stderr, "install: %s; the defaults are used\n", extend.error.c_str());
  }
  std::unique_ptr<FirewallLibrary> firewall = FirewallLibrary::load(kFirewallLibrary);
  const std::optional<std::string> default_folder = default_install_folder(access);
  if (!default_folder) {
    std::fprintf(stderr, "install: the program-files folder cannot be read from the registry\n");
    return 0;
  }

  platform::ServiceManager manager(*machine, clock);
  MachineServiceControl services(manager, access);
  PlatformProgramRunner programs(clock);
  // The context holds references to locals of run, which stay alive until the role below returns.
  InstallerContext context{*machine, access, services, programs, firewall.get(), messages, clock,
                           InstallFolders{source, *default_folder, system_folder(*machine), temp_folder(*machine), self},
                           platform::os_version(*machine).major};
  switch (role) {
    case Role::Installer: return install_role(context, extend.settings, arguments, screen);
    case Role::UninstallFirstPhase: return first_phase_role(context, extend.settings, arguments);
    case Role::UninstallSecondPhase: return second_phase_role(context, arguments);
    // IllegalName has already returned above; this case only keeps the switch complete.
    case Role::IllegalName: break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return platform::guarded_main("install", 0, [&] { return run(argc, argv); });
}
