// Cost of one printer pass of the device monitor: the shipped Ravlin script run against a colour
// laser printer simulated by pjlsim on loopback, reached through the emulated spooler (RAW jobs
// out) and the installed port library component (replies back), as a real run does it.
//
// Everything a run does once (machine, printer declaration, port library, port table, the
// run-level pass of the script, the port check) happens before the timing; each iteration is one
// run_printer_pass() from a fresh copy of the run state and port record.
//
// The monitor's fixed waits (1000 ms reader pauses and the like) are shortened by
// ZENTARI_TIME_SCALE (1000 unless the caller sets another value), so that they do not hide the
// work. The process CPU time includes the emulated spooler, which keeps its jobs in files of the
// machine folder; the metered variant tells that part from the monitor's own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_file.h"
#include "debug_log.h"
#include "discovery.h"
#include "filter_hooks.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/library.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "port_access_layer.h"
#include "port_library.h"
#include "port_record.h"
#include "printer_pass.h"
#include "run_level_pass.h"
#include "run_state.h"

namespace {

constexpr const char* kInstalledDirectory = ZENTARI_INSTALL_DIR;
// Divisor of every fixed wait of the monitor, unless ZENTARI_TIME_SCALE is already set.
constexpr const char* kDefaultTimeScale = "1000";
constexpr const char* kSimulatorProfile = "colour-laser";
constexpr const char* kScriptName = "Ravlin.csv";
constexpr const char* kPortName = "USB001";
constexpr const char* kPrinterName = "Velmora CX-5300";
// Lines only a pass that reached the end of the script writes for the colour laser: its page
// counter and the model of the meter read, the script's last query.
constexpr const char* kCompletePassLines[] = {"TOTAL_PAGE_COUNT,127634", "MODEL,\"CX-5300\""};

constexpr std::int64_t kSimulatorReadyWaitMs = 10000;  // real milliseconds
constexpr std::int64_t kSimulatorPollMs = 20;          // real milliseconds
constexpr std::int64_t kSimulatorStopWaitMs = 2000;
// Passes measured per benchmark. A fixed count, not a minimum time: the cost of a pass swings with
// the disk (the emulated spooler flushes its job files), which misleads the library's estimate of
// how many passes fill a given time.
constexpr benchmark::IterationCount kPassesPerBenchmark = 30;

std::string installed(const std::string& name) { return platform::fs::join(kInstalledDirectory, name); }

// The emulated machine of the benchmark, in a folder of its own; ZENTARI_MACHINE names it before
// the port library or anything else looks for the machine.
platform::Machine prepare_machine(const std::string& directory) {
  platform::set_environment_variable("ZENTARI_MACHINE", directory);
  platform::Machine machine(directory);
  if (platform::Status status = platform::initialise_machine(machine); !status) {
    throw std::runtime_error("machine: " + status.message());
  }
  return machine;
}

// pjlsim serving one printer on a free loopback port, stopped when this object goes.
class Simulator {
 public:
  Simulator(const std::string& profile, const std::string& ready_file) {
    const std::string command = "\"" + installed("pjlsim") + "\" --printer \"" +
                                installed("pjlsim-profiles/" + profile + ".profile") + ":0\" --ready-file \"" +
                                ready_file + "\"";
    platform::StartOptions options;
    const auto started = platform::start_process(command, options, platform::system_clock());
    if (!started) throw std::runtime_error("pjlsim not started: " + started.status().message());
    pid_ = started->pid;
    try {
      port_ = wait_for_port(ready_file);
    } catch (...) {
      stop();  // the destructor does not run for an object that was never made
      throw;
    }
  }
  ~Simulator() { stop(); }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  int port() const { return port_; }

 private:
  // The ready file holds "NAME PORT" once the printer listens.
  static int wait_for_port(const std::string& ready_file) {
    for (std::int64_t waited = 0; waited < kSimulatorReadyWaitMs; waited += kSimulatorPollMs) {
      if (auto text = platform::fs::read_file(ready_file)) {
        const std::size_t blank = text->find_last_of(' ');
        if (blank != std::string::npos) return std::atoi(text->c_str() + blank + 1);
      }
      platform::system_clock().sleep_ms(kSimulatorPollMs * platform::time_scale());
    }
    throw std::runtime_error("pjlsim did not report its port");
  }

  void stop() { platform::terminate_process(pid_, kSimulatorStopWaitMs, platform::system_clock()); }

  int pid_ = 0;
  int port_ = 0;
};

double process_cpu_ms() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Adds the process CPU time of its own lifetime to a total.
class CpuMeter {
 public:
  explicit CpuMeter(double& total_ms) : total_ms_(total_ms), start_ms_(process_cpu_ms()) {}
  ~CpuMeter() { total_ms_ += process_cpu_ms() - start_ms_; }
  CpuMeter(const CpuMeter&) = delete;
  CpuMeter& operator=(const CpuMeter&) = delete;

 private:
  double& total_ms_;
  double start_ms_;
};

// Reads of the port library's back channel, with the process CPU time they take.
class MeteredReplySource : public orvek::ReplySource {
 public:
  explicit MeteredReplySource(orvek::ReplySource& inner) : inner_(inner) {}
  orvek::PortRead read(char* buffer, std::size_t capacity) override {
    CpuMeter meter(read_cpu_ms_);
    return inner_.read(buffer, capacity);
  }
  void pause_ms(std::int64_t ms) override { inner_.pause_ms(ms); }
  std::int64_t now_ms() override { return inner_.now_ms(); }
  double read_cpu_ms() const { return read_cpu_ms_; }

 private:
  orvek::ReplySource& inner_;
  double read_cpu_ms_ = 0;
};

// The port access layer with a meter of the process CPU time spent beyond it: the RAW spooler jobs
// (the spooler is emulated inside this process) and the port library's calls and reads. The
// readers that an exchange runs are the monitor's own work and are left out of the meter.
class MeteredPortAccess : public orvek::PortAccess {
 public:
  explicit MeteredPortAccess(orvek::PortAccess& inner) : inner_(inner) {}

  bool send(orvek::PortRecord& record, const char* data, std::size_t size, std::uint32_t* written) override {
    CpuMeter meter(port_cpu_ms_);
    return inner_.send(record, data, size, written);
  }
  void open_pass_handle(orvek::PortRecord& record) override {
    CpuMeter meter(port_cpu_ms_);
    inner_.open_pass_handle(record);
  }
  void close_pass_handle(orvek::PortRecord& record) override {
    CpuMeter meter(port_cpu_ms_);
    inner_.close_pass_handle(record);
  }
  void release_port(orvek::PortRecord& record) override {
    CpuMeter meter(port_cpu_ms_);
    inner_.release_port(record);
  }
  std::int32_t exchange(orvek::PortRecord& record, const std::string& command,
                        const std::function<std::int32_t(orvek::ReplySource&)>& reader) override {
    double exchange_cpu_ms = 0;
    double reader_cpu_ms = 0;  // inside the reader, its reads of the back channel left out
    std::int32_t result = 0;
    {
      CpuMeter meter(exchange_cpu_ms);
      result = inner_.exchange(record, command, [&](orvek::ReplySource& source) {
        MeteredReplySource metered_source(source);
        double reading_ms = 0;
        std::int32_t read_result = 0;
        {
          CpuMeter reading(reading_ms);
          read_result = reader(metered_source);
        }
        reader_cpu_ms += reading_ms - metered_source.read_cpu_ms();
        return read_result;
      });
    }
    port_cpu_ms_ += exchange_cpu_ms - reader_cpu_ms;
    return result;
  }

  double port_cpu_ms() const { return port_cpu_ms_; }
  void reset() { port_cpu_ms_ = 0; }

 private:
  orvek::PortAccess& inner_;
  double port_cpu_ms_ = 0;
};

// Everything a printer pass needs, prepared as a monitor run prepares it.
class PassRig {
 public:
  PassRig()
      : machine_(prepare_machine(platform::fs::join(root_.path(), "machine"))),
        simulator_(kSimulatorProfile, platform::fs::join(root_.path(), "pjlsim.ready")),
        spooler_(*machine_.open_spooler()),
        log_(clock_),
        discovery_(library_, *spooler_, clock_, filter_),
        port_access_(library_, *spooler_, clock_, log_, filter_),
        metered_access_(port_access_),
        context_{port_access_, filter_, log_, clock_},
        metered_context_{metered_access_, filter_, log_, clock_} {
    // Jobs leave the queue at once, so a send does not wait on job following.
    if (!spooler_->add_port(kPortName, "socket://127.0.0.1:" + std::to_string(simulator_.port())) ||
        !spooler_->add_printer(kPrinterName, kPortName) || !spooler_->set_printer_value(kPrinterName, "Jobs", "vanish")) {
      throw std::runtime_error("the printer cannot be declared to the spooler");
    }
    if (!library_.load_file(installed(platform::library_file_name("vmlm03a")))) throw std::runtime_error("the port library does not load");

    // The run-level pass of the script sets the null mark, the page-count models and the data
    // file (beside the "monitor", in the temporary folder), as it does before any printer pass.
    prepared_.monitor_folder = root_.path();
    prepared_.script_path = installed(kScriptName);
    std::vector<orvek::PortRecord> ports = discovery_.build_port_table();
    orvek::RunLevelServices services{
        ports, [this](orvek::PortRecord& record) { return discovery_.check_port(record); }, {}};
    orvek::run_level_pass(prepared_, context_, services);
    prepared_.postproc_list_path.clear();

    for (orvek::PortRecord& record : ports) {
      if (record.port_name == kPortName) record_ = record;
    }
    if (record_.printer_name != kPrinterName || !discovery_.check_port(record_)) {
      throw std::runtime_error("the simulated printer does not pass the port check");
    }

    // One pass up front: it opens the way to the printer and shows the pass is complete.
    clear_data_file();
    run_pass();
    const std::string written = data_file_text();
    for (const std::string line : kCompletePassLines) {
      if (written.find("\n" + line + "\r\n") == std::string::npos) {
        throw std::runtime_error("the pass did not reach the end of the script (no " + line + "):\n" + written);
      }
    }
  }

  // One printer pass from a fresh run state and port record; `metered` puts the meter of the
  // port access side in the way (it costs a few CPU clock readings per exchange).
  void run_pass(bool metered = false) {
    orvek::RunState state = prepared_;
    orvek::PortRecord record = record_;
    orvek::run_printer_pass(record, state, metered ? metered_context_ : context_);
  }
  MeteredPortAccess& meter() { return metered_access_; }

  // Keeps the data file from growing across iterations.
  void clear_data_file() { orvek::DataFile(prepared_.data_file, filter_).reset(); }

  std::string data_file_text() const {
    auto bytes = platform::fs::read_file(prepared_.data_file.temp_path);
    return "\n" + (bytes ? *bytes : std::string());
  }

 private:
  platform::fs::TempDirectory root_{"zentari-pass-bench"};
  platform::Machine machine_;
  Simulator simulator_;
  platform::Clock& clock_ = platform::system_clock();
  std::unique_ptr<platform::Spooler> spooler_;
  orvek::PortLibrary library_;
  orvek::NoFilter filter_;
  orvek::DebugLog log_;
  orvek::Discovery discovery_;
  orvek::PortAccessLayer port_access_;
  MeteredPortAccess metered_access_;
  orvek::EngineContext context_;
  orvek::EngineContext metered_context_;
  orvek::RunState prepared_;
  orvek::PortRecord record_;
};

// Time: wall time per pass. CPU: CPU time of this thread (the monitor's pass runs on it).
// proc_cpu_ms: CPU time of the whole benchmark process per pass (pjlsim runs elsewhere and is
// not in it). items_per_second: passes per second of wall time.
// With the meter: port_cpu_ms, the part of proc_cpu_ms spent in the spooler jobs and port library
// calls, and engine_cpu_ms, the rest (script, readers, data file).
void PrinterPass(benchmark::State& state, PassRig& rig, bool metered) {
  double process_cpu_total_ms = 0;
  double port_cpu_total_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.clear_data_file();
    rig.meter().reset();
    state.ResumeTiming();
    const double before = process_cpu_ms();
    rig.run_pass(metered);
    process_cpu_total_ms += process_cpu_ms() - before;
    port_cpu_total_ms += rig.meter().port_cpu_ms();
  }
  const auto per_pass = benchmark::Counter::kAvgIterations;
  state.counters["proc_cpu_ms"] = benchmark::Counter(process_cpu_total_ms, per_pass);
  if (metered) {
    state.counters["port_cpu_ms"] = benchmark::Counter(port_cpu_total_ms, per_pass);
    state.counters["engine_cpu_ms"] = benchmark::Counter(process_cpu_total_ms - port_cpu_total_ms, per_pass);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string("time scale 1/") + std::to_string(platform::time_scale()));
}

}  // namespace

int main(int argc, char** argv) {
  // Read once, at the first use of the system clock: it must be in place before that.
  if (!platform::environment_variable("ZENTARI_TIME_SCALE")) {
    platform::set_environment_variable("ZENTARI_TIME_SCALE", kDefaultTimeScale);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    PassRig rig;
    for (const bool metered : {false, true}) {
      const char* name = metered ? "PrinterPass/Ravlin/colour-laser/metered" : "PrinterPass/Ravlin/colour-laser";
      benchmark::RegisterBenchmark(name, [&rig, metered](benchmark::State& state) { PrinterPass(state, rig, metered); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()  // passes per second follow the wall clock
          ->Iterations(kPassesPerBenchmark);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pass_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
