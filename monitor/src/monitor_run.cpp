/*
 * Drives one monitor run through its stages in a fixed order. It takes the single-instance mutex,
 * resolves the profile into the RunState paths, loads the plug-in and the port library, opens the
 * spooler, and builds the port table. The run-level pass and then one printer pass per usable port
 * share RunState and one EngineContext, between a data file reset and its publication. After that
 * come the POSTPROC programs, restoring unsolicited status, closing the plug-in and showing the
 * debug log.
 */
#include "monitor_run.h"

#include <cstdio>
#include <vector>

#include "debug_log.h"
#include "discovery.h"
#include "filter_plugin.h"
#include "follow_up_list.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/limits.h"
#include "platform/machine.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "port_access_layer.h"
#include "port_library.h"
#include "printer_pass.h"
#include "run_level_pass.h"
#include "run_state.h"
#include "script.h"
#include "unsolicited_status.h"

namespace orvek {
namespace {

struct ProfileFiles {
  std::string settings_path;
  std::string plugin_profile;  // empty: no plug-in
};

// Derives the profile's files and the data file path. With a profile the monitor's folder becomes
// the current directory, so the relative paths of the run point beside the monitor.
ProfileFiles resolve_profile(const std::string& profile, const std::string& folder, RunState& state) {
  ProfileFiles files;
  // Without a profile the default script is used, there is no settings file or plug-in, and the
  // data file path keeps its RunState value.
  state.script_path = kDefaultScriptPath;
  if (profile.empty()) return files;

  // A failure is only reported; relative paths then resolve against whatever directory is current.
  if (!platform::fs::set_current_directory(folder)) {
    std::fprintf(stderr, "orvek: cannot make %s the current directory\n", folder.c_str());
  }
  files.settings_path = folder + "\\" + profile + ".ini";
  state.script_path = folder + "\\" + profile + ".csv";
  files.plugin_profile = profile;

  std::string data_path;
  // The data file path comes from key "file" of section "RESULT" in the profile's settings file,
  // falling back to kDefaultDataFilePath.
  platform::ini::read_string(files.settings_path, kResultSection, kResultKey, kDefaultDataFilePath, data_path,
                             platform::kMaxPathChars + 1);
  state.data_file.data_path = data_path;
  return files;
}

// Lists the spooler's ports, retrying while it reports none.
std::vector<PortRecord> port_table_with_retries(Discovery& discovery, platform::Clock& clock) {
  // The wait comes only between attempts, so an empty table costs at most 49 × 3000 ms = 147 s of
  // sleeping.
  for (int attempt = 1; attempt <= kPortTableAttempts; ++attempt) {
    std::vector<PortRecord> ports = discovery.build_port_table();
    if (!ports.empty()) return ports;
    if (attempt < kPortTableAttempts) clock.sleep_ms(kPortTableRetryWaitMs);
  }
  if (!discovery.spooler_failure().empty()) {
    std::fprintf(stderr, "orvek: the spooler reports no ports (%s); no printer was polled\n",
                 discovery.spooler_failure().c_str());
  } else {
    std::fprintf(stderr, "orvek: the spooler reports no ports; no printer was polled\n");
  }
  return {};
}

// A port is polled once: entries without port or printer name, and later entries with a port name
// seen before, are passed over.
bool polled_before(const std::vector<PortRecord>& ports, std::size_t index) {
  // With ports "LPT1", "USB1", "LPT1", the third entry is skipped because index 0 already has its
  // name.
  for (std::size_t earlier = 0; earlier < index; ++earlier) {
    if (ports[earlier].port_name == ports[index].port_name) return true;
  }
  return false;
}

}  // namespace

int run_monitor(const std::string& profile, const MonitorEnvironment& environment) {
  auto mutex = platform::NamedMutex::create(environment.machine, kMonitorMutexName, true);
  // An existing mutex means another monitor runs, so this run does nothing and exits with 0;
  // failing to create the mutex is not fatal.
  if (mutex && mutex->already_existed()) return kExitNothingDone;
  if (!mutex) {
    std::fprintf(stderr, "orvek: the single-instance mutex could not be created (%s); going on\n",
                 mutex.status().message().c_str());
  }

  platform::Clock& clock = environment.clock;
  RunState state;
  state.monitor_folder = environment.monitor_folder;
  state.computer_name = environment.computer_name;
  const ProfileFiles files = resolve_profile(profile, environment.monitor_folder, state);

  FilterPlugin plugin;
  // OpenFilter is called only after a successful load; without a plug-in every hook of plugin does
  // nothing.
  if (!files.plugin_profile.empty() && plugin.load(environment.monitor_folder, files.plugin_profile)) {
    plugin.open_filter(state.script_path, files.settings_path, state.data_file.data_path);
  }

  PortLibrary library;
  if (!library.load(environment.machine)) {
    std::fprintf(stderr, "orvek: the port library cannot be loaded; nothing was polled\n");
    return kExitNothingDone;
  }

  auto opened_spooler = environment.machine.open_spooler();
  if (!opened_spooler) {
    std::fprintf(stderr, "orvek: %s; nothing was polled\n", opened_spooler.status().message().c_str());
    return kExitNothingDone;
  }
  platform::Spooler& spooler = **opened_spooler;
  DebugLog log(clock);
  Discovery discovery(library, spooler, clock, plugin);
  PortAccessLayer port_access(library, spooler, clock, log, plugin);
  EngineContext context{port_access, plugin, log, clock};

  std::vector<PortRecord> ports = port_table_with_retries(discovery, clock);
  if (!ports.empty()) {
    // Both the reset and the later publish happen only when ports were found, so with no ports the
    // data file is left untouched.
    DataFile(state.data_file, plugin).reset();
    // The run-level pass gets the port table, a port check and a follow-up runner bound to the
    // monitor's folder and clock.
    RunLevelServices services{
        ports, [&discovery](PortRecord& record) { return discovery.check_port(record); },
        [&](const std::string& list_file, const std::string& section) {
          run_follow_up_list(list_file, section, environment.monitor_folder, clock);
        }};
    run_level_pass(state, context, services);

    for (std::size_t index = 0; index < ports.size(); ++index) {
      PortRecord& record = ports[index];
      if (record.port_name.empty() || record.printer_name.empty() || polled_before(ports, index)) continue;
      // A port that fails the check is not polled; set_parameters then comes right before each
      // printer pass, the order the plug-in expects.
      if (!discovery.check_port(record)) continue;
      plugin.set_parameters(record, record.printer_name);
      run_printer_pass(record, state, context);
    }
    DataFile(state.data_file, plugin).publish();
  }

  // POSTPROC programs run only when the run-level pass recorded a list path, after the data file
  // is published.
  if (!state.postproc_list_path.empty()) {
    run_follow_up_list(state.postproc_list_path, kPostprocSection, environment.monitor_folder, clock);
  }
  restore_unsolicited_status(environment.machine, spooler);
  // CloseFilter must come before unload, since after unload the plug-in's entry points are
  // cleared.
  plugin.close_filter();
  plugin.unload();

  if (log.active()) {
    platform::StartOptions options;
    options.starter_directory = environment.monitor_folder;
    const auto shown = platform::start_process("notepad  " + log.path(), options, clock);
    if (!shown) std::fprintf(stderr, "orvek: the debug log %s cannot be shown\n", log.path().c_str());
  }
  // A finished run returns 1 even when no port was polled.
  return kExitCompleteRun;
}

}  // namespace orvek
