// The receive loop of the agent service.
#include "receive_loop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "agent_settings.h"
#include "command_dispatcher.h"
#include "discovery.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "protocol.h"

namespace ravlin {
namespace {

// The discovery thread works with a registry connection and settings accessor of its own; it
// shares the log, the identity and the starter with the loop.
void DiscoveryThread(const AgentContext& loop_context, AgentControl& control, const platform::MachineContext& machine) {
  // This thread opens its own registry connection; the other context members come from the loop's
  // context.
  const auto registry_owner = platform::registry_or_unavailable(machine.open_registry());
  platform::Registry& registry = *registry_owner;
  SettingsRegistry settings(registry);
  AgentContext context{settings, loop_context.log, loop_context.identity, loop_context.starter, loop_context.clock,
                       loop_context.folder};
  RunDiscovery(context, control);
}

}  // namespace

int RunReceiveLoop(AgentContext& context, AgentControl& control, StatusReporter& reporter,
                   const ReceiveLoopSetup& setup) {
  std::vector<char> buffer(protocol::kCommandDatagramBytes + 1);
  // Without the mutex the agent still runs; only a message on stderr records it.
  if (auto mutex = platform::NamedMutex::create(setup.machine, kAgentMutexName, false)) {
    control.HoldMutex(std::move(*mutex));
  } else {
    std::fprintf(stderr, "RavlinSvc: the mutex %s cannot be created: %s\n", kAgentMutexName,
                 mutex.status().message().c_str());
  }

  // "Order" is "Run" while the loop lives and becomes "Down" only after the discovery thread has
  // ended.
  context.settings.WriteString("Order", "Run");
  const LogDecision log = DecideLog(context.settings);
  // This runs before serve reads "Port Number" below.
  CreateMissingPortValues(context.settings);
  // The folder is changed before the log is configured and before any file is touched.
  if (setup.change_to_program_folder) {
    platform::fs::set_current_directory(platform::fs::executable_directory());
  }
  context.log.Configure(log.on, log.path, context.folder);
  context.log.Write("Ravlin Start.");

  // The flag is set before the thread starts, so the discovery loop's condition holds when it
  // first checks it.
  control.discovery = true;
  context.log.Write("RavlinDS Start.");
  // The thread refers to context, control and setup by reference. The join below comes before the
  // function returns, so all three outlive it.
  std::thread discovery([&] { DiscoveryThread(context, control, setup.machine); });

  std::optional<platform::net::UdpSocket> socket;
  // The agent log names a socket failure by a number: the kind of failure.
  auto failure_number = [](const platform::Status& status) { return static_cast<int>(status.code()); };
  // Every return from serve only ends serving; the cleanup after the call runs in every case.
  auto serve = [&]() {
    // A failed status report, or a stop event that is not valid, ends serving before any socket
    // exists.
    if (!reporter.Report(AgentServiceState::StartPending, 0, kStartPendingWaitHintMs)) return;
    if (!control.stop.valid()) return;
    if (!reporter.Report(AgentServiceState::StartPending, 0, kStartPendingWaitHintMs)) return;
    auto created = platform::net::UdpSocket::create();
    if (!created) {
      context.log.Write("Create Socket Failed!!");
      std::fprintf(stderr, "RavlinSvc: no socket for the command port: %s\n", created.status().message().c_str());
      return;
    }
    socket = std::move(*created);
    std::uint32_t port = 0;
    if (!context.settings.ReadNumber("Port Number", port)) {
      context.log.Write("RegRead Failed!!");
      std::fprintf(stderr, "RavlinSvc: the registry value \"Port Number\" cannot be read\n");
      return;
    }
    // Only the low 16 bits of the stored number are used as the port.
    const auto port16 = static_cast<std::uint16_t>(port & 0xFFFF);
    if (const platform::Status bound = socket->bind(port16); !bound) {
      context.log.Writef(kLogLineChars, "bind sock1 failed(%s:%d)", platform::net::kAnyAddressText, port16);
      std::fprintf(stderr, "RavlinSvc: the command port cannot be bound: %s\n", bound.message().c_str());
      return;
    }
    // Running is reported only once the port is bound.
    if (!reporter.Report(AgentServiceState::Running, 0, 0)) return;
    control.run = true;
    control.command_port = socket->local_port();

    while (control.run) {
      const auto waited = socket->wait_readable(-1, &control.stop);
      if (waited == platform::net::WaitResult::Stopped) return;
      if (waited != platform::net::WaitResult::Readable) {
        context.log.Writef(kLogLineChars, "Socket Error = %d", static_cast<int>(platform::Status::Code::IoError));
        std::fprintf(stderr, "RavlinSvc: waiting on the command port failed\n");
        return;
      }
      platform::net::SocketAddress sender;
      const auto got = socket->receive(buffer.data(), protocol::kCommandDatagramBytes, &sender);
      if (!got) {
        context.log.Writef(kLogLineChars, "Socket Error = %d", failure_number(got.status()));
        std::fprintf(stderr, "RavlinSvc: receiving on the command port failed: %s\n", got.status().message().c_str());
        return;
      }
      // The buffer has one spare byte, so the NUL at index *got (at most 4096) stays in bounds.
      // The view passed on excludes it.
      buffer[*got] = '\0';
      DispatchCommand(context, *socket, sender, std::string_view(buffer.data(), *got));
      // The port is read again after each command because a handler may have rebound the socket.
      control.command_port = socket->local_port();
    }
  };
  serve();

  // Cleanup order: the flags are cleared and the mutex released, then the stop is set and the
  // thread joined, and only then are the socket closed and "Down" written.
  control.run = false;
  control.command_port = 0;
  control.discovery = false;
  control.ReleaseMutex();
  // The discovery thread waits on the same event; it is set here too so the thread ends when the
  // loop ends for a reason of its own.
  control.stop.set();
  discovery.join();
  socket.reset();
  context.settings.WriteString("Order", "Down");
  context.log.Write("Ravlin Service Stop.");
  return 0;
}

}  // namespace ravlin
