// The tray agent's worker threads (see tray_threads.h).
#include "tray_threads.h"

#include <optional>
#include <vector>

#include "agent_log.h"
#include "discovery.h"
#include "protocol.h"
#include "tray_startup.h"

namespace ravlin::tray {

TrayThreads::TrayThreads(AgentContext& context, Resolver resolve, std::function<void()> port_changed,
                         std::function<void()> shut_down)
    : context_(context), resolve_(std::move(resolve)), port_changed_(std::move(port_changed)),
      shut_down_(std::move(shut_down)) {}

TrayThreads::~TrayThreads() {
  StopReceive();
  StopDiscovery();
}

void TrayThreads::StartReceive() {
  // A thread that ended on its own (a failed bind or a moved port) is still joinable; assigning
  // over a joinable std::thread would call std::terminate.
  if (receive_thread_.joinable()) receive_thread_.join();  // a thread that ended on its own
  // Without the reset, the event set by the last StopReceive would wake the new thread's first
  // wait and end it at once.
  receive_.stop.reset();
  receive_.run = true;
  receive_thread_ = std::thread([this] { ReceiveMain(); });
}

void TrayThreads::StopReceive() {
  // The event wakes a thread blocked in wait_readable; the cleared flag keeps the loop from
  // waiting again.
  receive_.run = false;
  receive_.stop.set();
  if (receive_thread_.joinable()) receive_thread_.join();
}

void TrayThreads::RestartReceive() {
  StopReceive();
  StartReceive();
}

void TrayThreads::StartDiscovery() {
  if (discovery_thread_.joinable()) discovery_thread_.join();
  discovery_.stop.reset();
  discovery_.discovery = true;
  discovery_thread_ = std::thread([this] {
    RunDiscovery(context_, discovery_, kTrayDiscovery);
    // Cleared here too, so DiscoveryRunning turns false when RunDiscovery returns by itself and a
    // later "Run" order can start the thread again.
    discovery_.discovery = false;
  });
}

void TrayThreads::StopDiscovery() {
  discovery_.discovery = false;
  discovery_.stop.set();
  if (discovery_thread_.joinable()) discovery_thread_.join();
}

void TrayThreads::ReceiveMain() {
  // Each way out passes through here, so ReceivePort reads 0 and ReceiveRunning reads false once
  // the thread has ended.
  auto end = [this] {
    receive_.command_port = 0;
    receive_.run = false;
  };
  auto socket = platform::net::UdpSocket::create();
  if (!socket) {
    context_.log.Write("Create Socket Failed!!");
    return end();
  }
  std::uint32_t port = 0;
  if (!context_.settings.ReadNumber("Port Number", port)) return end();
  // Only the low 16 bits are used: 70000 becomes 4464. A stored 0 binds a free port, and
  // local_port then gives the real one.
  const auto port16 = static_cast<std::uint16_t>(port & 0xFFFF);
  if (!socket->bind(port16, platform::net::kAnyAddressText)) {
    context_.log.Writef(kLogLineChars, "bind sock1 failed(%s:%d)", platform::net::kAnyAddressText, port16);
    return end();
  }
  receive_.command_port = socket->local_port();
  // One byte more than a datagram can fill, so the terminating NUL always fits.
  std::vector<char> buffer(protocol::kCommandDatagramBytes + 1);
  while (receive_.run) {
    // A timeout of -1 waits with no limit: only a datagram, the stop event or an error ends the
    // wait.
    const auto waited = socket->wait_readable(-1, &receive_.stop);
    if (waited == platform::net::WaitResult::Stopped) break;
    if (waited != platform::net::WaitResult::Readable) {
      context_.log.Writef(kLogLineChars, "Socket Error = %d", static_cast<int>(platform::Status::Code::IoError));
      break;
    }
    platform::net::SocketAddress sender;
    const auto got = socket->receive(buffer.data(), protocol::kCommandDatagramBytes, &sender);
    if (!got) {
      context_.log.Writef(kLogLineChars, "Socket Error = %d", static_cast<int>(got.status().code()));
      break;
    }
    buffer[*got] = '\0';
    const TrayDispatch result = DispatchTrayCommand(context_, resolve_, *socket, sender, std::string_view(buffer.data(), *got));
    // The thread cannot restart itself, because RestartReceive joins this very thread. So it ends
    // and leaves the restart to the callback's owner.
    if (result == TrayDispatch::PortChanged) {
      end();
      port_changed_();
      return;
    }
  }
  end();
}

}  // namespace ravlin::tray
