// The scheduler program: argument handling, restart of its service, the end of a running
// scheduler, and the loop's real host (program starts, waits on the endpoint, the listing file).
#include "kalvi_program.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/signals.h"
#include "rules_file.h"
#include "scheduler.h"
#include "scheduler_registry.h"

namespace scheduler {
namespace {

// A request to a running scheduler is answered at once; this bounds a scheduler that hangs.
constexpr std::int64_t kEndpointReplyMs = 5000;
// A wait is cut into slices of at most this much real time, to notice a stop request (SIGTERM).
constexpr std::int64_t kWaitSliceMs = 1000;

void say(const std::string& line) { std::cerr << "kalvi: " << line << "\n"; }

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Rule keys come from a file anybody may have written: shown without control characters.
std::string printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return shown;
}

std::string endpoint_slot(int slot) {
  return slot == 0 ? std::string(kSchedulerEndpoint) : std::string(kSchedulerEndpoint) + "#" + std::to_string(slot + 1);
}

class MachineHost : public SchedulerHost {
 public:
  MachineHost(const platform::Machine& machine, platform::Endpoint& endpoint)
      : machine_(machine), endpoint_(endpoint), own_folder_(platform::fs::executable_directory()) {}

  bool start_command(const std::string& command_line, std::string& error) override {
    platform::StartOptions options;
    options.starter_directory = own_folder_;
    const auto started = platform::start_process(command_line, options, platform::system_clock());
    error = started.status().message();
    return started.ok();
  }

  // A timer of `ms` program time: the machine clock's rate and ZENTARI_TIME_SCALE shorten it as
  // they shorten every sleep. Real time is measured on the steady clock, so the wait never ends
  // early; a request on the endpoint or a stop request ends it at once.
  Wake wait(std::int64_t ms) override {
    using namespace std::chrono;
    const std::int64_t real_ms = ms <= 0 ? 0 : std::max<std::int64_t>(1, ms / platform::time_scale());
    const auto deadline = steady_clock::now() + milliseconds(real_ms);
    for (;;) {
      if (platform::stop_requested()) return Wake::Exit;
      const std::int64_t left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      if (left <= 0) return Wake::Timer;
      std::optional<platform::Endpoint::Request> request = endpoint_.next_request(std::min(left, kWaitSliceMs));
      if (!request) continue;
      if (request->text() == "exit") {
        request->reply("ok");
        return Wake::Exit;
      }
      if (request->text() == "reload") {
        request->reply("ok");
        return Wake::Reload;
      }
      request->reply("unknown request");
    }
  }

  void show_listing(const std::string& text) override {
    platform::fs::write_file_atomic(machine_.profile_path(kListingFileName), platform::fs::text_to_disk(text),
                                    platform::fs::Flush::Lazily);
  }

  void announce_invalid_rule(const std::string& key) override {
    std::cerr << "kalvi.exe: invalid rule \"" << printable(key) << "\"\n";
  }

  void report(const std::string& line) override { say(printable(line)); }

 private:
  const platform::Machine& machine_;
  platform::Endpoint& endpoint_;
  std::string own_folder_;
};

// "/R": the service is stopped and started again, so the service host starts a scheduler that
// reads the new rules. The start waits for the stop to finish: a start while the old host is
// still ending would be refused.
void restart_service(const platform::Machine& machine) {
  platform::Clock& clock = platform::system_clock();
  platform::ServiceManager manager(machine, clock);
  platform::ServiceResult stopped = manager.control_service(kSchedulerService, platform::kServiceControlStop);
  if (!stopped && stopped.error != platform::service_error::kServiceNotActive) say(stopped.message);
  if (stopped) {
    platform::ServiceResult ended = manager.wait_for_state(kSchedulerService, platform::ServiceState::Stopped,
                                                           platform::kServiceRequestTimeoutMs);
    if (!ended) say(ended.message);
  }
  clock.sleep_ms(kRestartPauseMs);
  platform::ServiceResult started = manager.start_service(kSchedulerService);
  if (!started) say(started.message);
}

// "/E": the first scheduler found is asked to exit.
void end_running_scheduler(const platform::Machine& machine) {
  for (int slot = 0; slot < kSchedulerEndpointSlots; ++slot) {
    if (platform::call_endpoint(machine, endpoint_slot(slot), "exit", kEndpointReplyMs)) return;
  }
  say("no running scheduler found");
}

std::unique_ptr<platform::Endpoint> claim_endpoint(const platform::Machine& machine) {
  for (int slot = 0; slot < kSchedulerEndpointSlots; ++slot) {
    if (auto endpoint = platform::Endpoint::listen(machine, endpoint_slot(slot))) return std::move(*endpoint);
  }
  return nullptr;
}

}  // namespace

KalviCommand classify_argument(const std::string& argument_text) {
  const std::string text = trimmed(argument_text);
  if (text.size() == 2 && (text[0] == '/' || text[0] == '-')) {
    const char letter = static_cast<char>(text[1] | 0x20);
    if (letter == 'r') return KalviCommand::Restart;
    if (letter == 'e' || letter == 's') return KalviCommand::Exit;
  }
  return KalviCommand::Run;
}

std::string find_rules_file(const platform::Machine& machine, const std::string& name, const std::string& own_folder) {
  const std::string first = machine.profile_path(name);
  if (has_version(first)) return first;
  const std::string second = own_folder + "\\" + name;
  if (has_version(second)) return second;
  return {};
}

int run_kalvi(const std::string& argument_text) {
  platform::install_stop_handler();
  platform::Result<platform::Machine> machine = platform::Machine::from_environment();
  if (!machine) {
    say(machine.status().message());
    return 0;
  }
  switch (classify_argument(argument_text)) {
    case KalviCommand::Restart: restart_service(*machine); return 0;
    case KalviCommand::Exit: end_running_scheduler(*machine); return 0;
    case KalviCommand::Run: break;
  }
  std::string name = trimmed(argument_text);
  // A path with blanks comes quoted on a command line; the quotes are no part of the name.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (name.empty()) name = kDefaultRulesFile;
  SchedulerConfig config;
  config.rules_path = find_rules_file(*machine, name, platform::fs::executable_directory());
  if (config.rules_path.empty()) {
    say("no rules file \"" + printable(name) + "\" with [VERSION] Ver; nothing to schedule");
    return 0;
  }
  config.settings = read_rules_settings(config.rules_path);
  auto opened = machine->open_registry();
  if (!opened) say(opened.status().message() + "; the reload interval is the default");
  const auto registry_owner = platform::registry_or_unavailable(std::move(opened));
  config.reload_ms = read_reload_interval(*registry_owner);

  std::unique_ptr<platform::Endpoint> endpoint = claim_endpoint(*machine);
  if (!endpoint) {
    say("cannot claim the scheduler's endpoint on the machine; ending");
    return 0;
  }
  MachineHost host(*machine, *endpoint);
  Scheduler scheduler(platform::system_clock(), host, config);
  scheduler.run();
  return 0;
}

}  // namespace scheduler
