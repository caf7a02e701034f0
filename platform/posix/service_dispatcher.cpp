// The service program's side of the service manager: the dispatcher that connects to the
// service's host over the inherited control channel, runs the service main on a thread of its
// own and the control handler on the dispatcher's thread, and the status reports.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "service_records.h"
#include "local_socket.h"
#include "platform/services.h"

namespace platform {
namespace {

using namespace service_records;
namespace err = service_error;

// How long the dispatcher waits for its start arguments after connecting (real time; the host
// answers at once).
constexpr std::int64_t kArgumentsWaitMs = 30000;

// The one service of this process (own-process services only).
struct DispatcherState {
  std::mutex mutex;  // guards handler and sends on the channel
  int channel = -1;
  std::string service_name;
  ServiceControlHandler handler;
};

DispatcherState& state() {
  static DispatcherState* instance = new DispatcherState;  // outlives detached service threads
  return *instance;
}

// Takes the channel descriptor handed over by the host, so that programs this service starts
// neither see the variable nor inherit the descriptor.
int take_channel() {
  const char* text = std::getenv(kChannelVariable);
  if (text == nullptr) return -1;
  int fd = -1;
  const char* end = text + std::char_traits<char>::length(text);
  auto [last, ec] = std::from_chars(text, end, fd);
  ::unsetenv(kChannelVariable);
  if (ec != std::errc() || last != end || fd < 0 || ::fcntl(fd, F_GETFD) < 0) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

void call_handler(std::uint32_t control) {
  ServiceControlHandler handler;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    handler = state().handler;
  }
  if (!handler) return;
  try {
    handler(control);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "service %s: control handler failed on control %u: %s\n", state().service_name.c_str(),
                 control, error.what());
  } catch (...) {
    std::fprintf(stderr, "service %s: control handler failed on control %u\n", state().service_name.c_str(), control);
  }
}

bool send_on_channel(const std::string& message) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().channel >= 0 && local_socket::send(state().channel, message);
}

}  // namespace

ServiceResult run_service_dispatcher(const std::string& service_name, ServiceMainFunction service_main) {
  int channel = take_channel();
  if (channel < 0) return failure(err::kFailedServiceControllerConnect, service_name);
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().channel = channel;
    state().service_name = service_name;
  }
  if (!send_on_channel("H")) return failure(err::kFailedServiceControllerConnect, service_name);
  std::optional<std::string> start = local_socket::receive(channel, kArgumentsWaitMs);
  if (!start || start->empty() || (*start)[0] != 'A') return failure(err::kFailedServiceControllerConnect, service_name);
  // The host sends the name the service was started under, then the start's arguments.
  std::vector<std::string> arguments = decode_arguments(*start);
  if (arguments.empty()) arguments.push_back(service_name);

  std::thread([main = std::move(service_main), arguments, service_name] {
    try {
      main(arguments);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "service %s: service main failed: %s\n", service_name.c_str(), error.what());
    } catch (...) {
      std::fprintf(stderr, "service %s: service main failed\n", service_name.c_str());
    }
  }).detach();

  for (;;) {
    std::optional<std::string> message = local_socket::receive(channel, -1);
    if (!message || *message == "Q") break;  // stopped, or the host is gone
    if (message->size() > 2 && message->compare(0, 2, "C ") == 0) {
      std::uint32_t control = 0;
      auto [end, ec] = std::from_chars(message->data() + 2, message->data() + message->size(), control);
      if (ec == std::errc() && end == message->data() + message->size()) call_handler(control);
      send_on_channel("D");
    }
  }
  return {};
}

ServiceStatusHandle register_service_control_handler(const std::string& service_name, ServiceControlHandler handler) {
  ServiceStatusHandle handle;
  std::lock_guard<std::mutex> lock(state().mutex);
  if (state().channel < 0) return handle;
  (void)service_name;  // one service per process: the name only documents the call
  state().handler = std::move(handler);
  handle.valid_ = true;
  return handle;
}

ServiceResult set_service_status(const ServiceStatusHandle& handle, const ServiceStatus& status) {
  const std::string& name = state().service_name;
  if (!handle.valid() || !reportable(status)) return failure(err::kInvalidParameter, name, "status refused");
  if (!send_on_channel("S " + encode_status(status))) return failure(err::kFailedServiceControllerConnect, name);
  return {};
}

}  // namespace platform
