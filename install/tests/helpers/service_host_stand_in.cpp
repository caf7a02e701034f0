// A stand-in for the service host in the installer's tests: a service program that reports
// running until it is asked to stop. Started by hand, outside the service manager, it ends with
// exit code 1.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services.h"

namespace {

std::mutex mutex;
std::condition_variable stop_signal;
bool stop_requested = false;

}  // namespace

int main() {
  const platform::ServiceResult result =
      platform::run_service_dispatcher("KalviSvc", [](const std::vector<std::string>&) {
        platform::ServiceStatusHandle handle = platform::register_service_control_handler("KalviSvc", [](std::uint32_t c) {
          if (c != platform::kServiceControlStop && c != platform::kServiceControlShutdown) return;
          std::lock_guard<std::mutex> lock(mutex);
          stop_requested = true;
          stop_signal.notify_all();
        });
        platform::ServiceStatus status;
        status.current_state = static_cast<std::uint32_t>(platform::ServiceState::Running);
        status.controls_accepted = platform::kServiceAcceptStop | platform::kServiceAcceptShutdown;
        platform::set_service_status(handle, status);
        {
          std::unique_lock<std::mutex> lock(mutex);
          stop_signal.wait(lock, [] { return stop_requested; });
        }
        status.current_state = static_cast<std::uint32_t>(platform::ServiceState::Stopped);
        status.controls_accepted = 0;
        platform::set_service_status(handle, status);
      });
  if (!result) {
    std::fprintf(stderr, "service host stand-in: %s\n", result.message.c_str());
    return 1;
  }
  return 0;
}
