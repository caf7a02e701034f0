// The agent's UDP protocol on loopback: connect-test round trips (requests per second and their
// latency) and the upload of a 1 MiB device data file, reassembled by the console's client.
// The agent runs its real receive loop on a thread of this process, on a throw-away machine,
// with its log off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <thread>

#include "agent/host_identity.h"
#include "agent/settings_registry.h"
#include "agent_context.h"
#include "agent_control.h"
#include "agent_log.h"
#include "client.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "receive_loop.h"

namespace {

// The starter throws away command lines, so the benchmark never launches programs.
class NoStarter : public ravlin::ProgramStarter {
 public:
  void Start(const std::string&) override {}
};

// One agent for the whole run.
class BenchAgent {
 public:
  // Members are built in declaration order, dir_ first through to thread_ last. The loop thread is
  // started in the body, after everything it uses exists.
  BenchAgent()
      : machine_(*platform::Machine::open(platform::fs::join(dir_.path(), "machine"))),
        registry_(platform::registry_or_unavailable(machine_.open_registry())),
        settings_(*registry_),
        log_(platform::system_clock()),
        context_{settings_, log_, ravlin::SystemHostIdentity(), starter_, platform::system_clock(), dir_.path()} {
    // Port 0 makes the loop bind free ports. "Get Log" set to NG keeps the agent's log off, so
    // disk writes from logging do not enter the timings.
    settings_.WriteNumber("Port Number", 0);
    settings_.WriteNumber("Discovery Port Number", 0);
    settings_.WriteString("Get Log", "NG");
    thread_ = std::thread([this] {
      ravlin::SilentStatusReporter reporter;
      ravlin::RunReceiveLoop(context_, control_, reporter, {machine_, false});
    });
    // This polls every 1 ms for up to 10,000 rounds, about 10 s, until the loop has bound its
    // command port. It continues either way.
    for (int waited = 0; waited < 10000 && control_.command_port == 0; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // A stop request followed by a join. As a function-local static, this runs at program exit.
  ~BenchAgent() {
    const auto registry_owner = platform::registry_or_unavailable(machine_.open_registry());
    platform::Registry& registry = *registry_owner;
    control_.RequestStop(ravlin::SettingsRegistry(registry));
    thread_.join();
  }
  std::uint16_t port() const { return control_.command_port; }
  std::string file(const char* name) const { return platform::fs::join(dir_.path(), name); }

 private:
  platform::fs::TempDirectory dir_{"zentari-agent-bench"};
  platform::Machine machine_;
  std::unique_ptr<platform::Registry> registry_;
  ravlin::SettingsRegistry settings_;
  ravlin::AgentLog log_;
  NoStarter starter_;
  ravlin::AgentControl control_;
  ravlin::AgentContext context_;
  std::thread thread_;
};

// A function-local static is created on first use and shared by every benchmark, so the agent
// starts once per run.
BenchAgent& agent() {
  static BenchAgent instance;
  return instance;
}

// Each iteration is one request and its reply. A missing reply, or one not exactly 3 bytes long,
// is counted in lost, a total for the run rather than a rate.
void BM_ConnectRoundTrip(benchmark::State& state) {
  console::AgentClient client("127.0.0.1", agent().port(), 2000);
  std::int64_t lost = 0;
  for (auto _ : state) {
    const auto reply = client.Exchange("ZAGENTCONNECT:");
    if (!reply || reply->size() != 3) ++lost;
  }
  // Counting one item per iteration makes the report show requests per second.
  state.SetItemsProcessed(state.iterations());
  state.counters["lost"] = static_cast<double>(lost);
}
// Real time is used rather than the benchmark thread's CPU time, because much of each exchange
// happens on the agent's thread.
BENCHMARK(BM_ConnectRoundTrip)->UseRealTime();

void BM_Upload1MiB(benchmark::State& state) {
  // 1 MiB on disk in lines ending in CR LF, as the monitor writes it.
  std::string line = "PRINT_PAGE_COUNT_A4_LETTER,\"98120\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n";
  // Whole lines are appended while the total stays at or below 1,048,576 bytes, then 'x' pads the
  // file to exactly 1 MiB.
  std::string file;
  while (file.size() + line.size() <= (1u << 20)) file += line;
  file.append((1u << 20) - file.size(), 'x');
  platform::fs::write_file_atomic(agent().file("Ravlin.dat"), file);
  // This is the text the client must reassemble; each iteration is checked against it.
  const std::string expected = platform::fs::text_from_disk(file);
  std::int64_t incomplete = 0;
  for (auto _ : state) {
    // A new client per iteration, so connection setup is part of every timed upload.
    console::AgentClient client("127.0.0.1", agent().port(), 2000);
    const console::UploadAssembler upload = client.Fetch(200);
    if (upload.data() != expected) ++incomplete;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["incomplete"] = static_cast<double>(incomplete);
  // The expected text size is rounded up to 2048-byte pieces: a 1,048,576-byte text would give
  // 512.
  state.counters["datagrams"] = static_cast<double>((expected.size() + 2047) / 2048);
}
BENCHMARK(BM_Upload1MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
