// zencfg: the settings program. One instance per machine; it makes the installation folder
// current, moves old mail settings out of the registry, and shows the main dialog until it closes.
#include <QApplication>
#include <cstdio>

#include "agent/settings_registry.h"
#include "common/mailer_ini.h"
#include "machine_services.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "prompter.h"
#include "schedule_ini.h"
#include "settings_migration.h"
#include "startup.h"
#include "zencfg_window.h"
#include "platform/guarded_main.h"

namespace {

int run(int argc, char** argv) {
  platform::Result<platform::Machine> machine = platform::Machine::from_environment();
  if (!machine) {
    std::fprintf(stderr, "zencfg: %s\n", machine.status().message().c_str());
    return 0;
  }
  auto single_instance = zencfg::take_single_instance(*machine);
  if (!single_instance) return 0;  // another settings program is open

  auto registry_opened = machine->open_registry();
  if (!registry_opened) {
    std::fprintf(stderr, "zencfg: %s\n", registry_opened.status().message().c_str());
    return 0;
  }
  platform::Registry& registry = **registry_opened;
  ravlin::SettingsRegistry settings(registry);
  zencfg::enter_install_dir(settings);
  const zentari::CMailerIni mailer;
  zencfg::migrate_registry_mail_settings(settings, mailer);

  QApplication app(argc, argv);
  zencfg::MachineServiceControl services(*machine);
  zencfg::MachineNamedObjects objects(*machine);
  zencfg::MachineProgramStarter starter;
  zencfg::qt::MessageBoxPrompter prompter;
  zencfg::qt::DialogEnvironment environment{settings, mailer, zencfg::kRulesPath, services, objects, starter, prompter,
                                            std::make_shared<zencfg::LibraryMailServerChecker>()};
  zencfg::qt::ZencfgWindow window(environment);
  window.exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return platform::guarded_main("zencfg", 0, [&] { return run(argc, argv); });
}
