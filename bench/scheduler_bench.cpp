// The installed scheduler on a machine of its own, at the machine clock's rate 1: how late a due
// rule's command starts on the machine's clock (the command stamps the machine time it starts
// at), and how much CPU the scheduler uses while it sleeps towards the rule.
//
// Each iteration: the machine clock is set a few seconds before a whole minute, the rules file has
// one rule for that minute, kalvi starts; its CPU time is read from /proc twice while it waits,
// then the stamp of the started command is compared with the due time. Reported: start delay
// (machine ms) and idle CPU (ms of CPU per second of waiting).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "calendar.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/machine_clock.h"

namespace {

constexpr const char* kInstalled = ZENTARI_INSTALL_DIR;
constexpr int kLeadSeconds = 4;
// The kernel's clock tick for /proc CPU times (USER_HZ is 100 on Linux).
constexpr double kMsPerTick = 10.0;

std::int64_t unix_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// utime + stime of a process, in clock ticks.
long cpu_ticks(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

void BM_DueRuleStartAndIdleCpu(benchmark::State& state) {
  platform::fs::TempDirectory folder("zentari-scheduler-bench");
  const std::string machine_dir = folder.path() + "/machine";
  platform::Machine machine = *platform::Machine::open(machine_dir);
  platform::set_environment_variable("ZENTARI_MACHINE", machine_dir);
  platform::set_environment_variable("ZENTARI_TIME_SCALE", std::nullopt);
  const std::string stamps = folder.path() + "/stamps.txt";
  double delay_sum = 0, cpu_sum = 0;
  int runs = 0;
  for (auto _ : state) {
    // A machine time kLeadSeconds before 09:00:00, the rule at 09:00.
    const scheduler::Ticks due = *scheduler::ticks_of(2026, 3, 2, 9, 0);
    const std::int64_t due_ms = due / scheduler::kTicksPerMillisecond;
    platform::MachineClockSetting setting;
    std::tm parts{};
    parts.tm_year = 126;
    parts.tm_mon = 2;
    parts.tm_mday = 2;
    parts.tm_hour = 8;
    parts.tm_min = 59;
    parts.tm_sec = 60 - kLeadSeconds;
    parts.tm_isdst = -1;
    setting.start_unix_ms = static_cast<std::int64_t>(std::mktime(&parts)) * 1000;
    setting.set_at_unix_ms = unix_ms();
    setting.rate = 1;
    platform::write_machine_clock(machine, setting);
    platform::fs::remove_file(stamps);
    platform::fs::write_file_atomic(folder.path() + "/kalvi.ini",
                                    // Unquoted: the INI reader takes the quotes off a value that starts and
                                    // ends with one. The paths have no blanks.
                                    "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_9:00\t= " + std::string(kInstalled) +
                                        "/bench_time_stamp " + stamps + "\r\n");
    platform::StartOptions options;
    options.starter_directory = kInstalled;
    auto started = platform::ChildProcess::start("\"" + std::string(kInstalled) + "/kalvi\" \"" + folder.path() +
                                                     "/kalvi.ini\"", options);
    if (!started) {
      state.SkipWithError(started.status().message().c_str());
      return;
    }
    std::unique_ptr<platform::ChildProcess> kalvi = std::move(*started);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long cpu_before = cpu_ticks(kalvi->pid());
    std::this_thread::sleep_for(std::chrono::milliseconds((kLeadSeconds - 1) * 1000));
    const long cpu_after = cpu_ticks(kalvi->pid());
    std::int64_t stamp = 0;
    for (int i = 0; i < 500 && stamp == 0; ++i) {
      std::ifstream in(stamps);
      in >> stamp;
      if (stamp == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    platform::StartOptions stop_options;
    stop_options.wait = platform::WaitMode::UntilExit;
    stop_options.timeout_ms = 10000;
    platform::start_process("\"" + std::string(kInstalled) + "/kalvi\" /E", stop_options, platform::system_clock());
    kalvi->wait_for_end(10000);
    if (stamp == 0) {
      state.SkipWithError("the rule's command did not start");
      return;
    }
    delay_sum += static_cast<double>(stamp - due_ms);
    cpu_sum += static_cast<double>(cpu_after - cpu_before) * kMsPerTick / (kLeadSeconds - 1.5);
    ++runs;
  }
  state.counters["start_delay_machine_ms"] = runs ? delay_sum / runs : 0;
  state.counters["idle_cpu_ms_per_s"] = runs ? cpu_sum / runs : 0;
}
BENCHMARK(BM_DueRuleStartAndIdleCpu)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
