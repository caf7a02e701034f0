// Stop requests through POSIX signals. The handler only sets a lock-free flag, which is
// async-signal-safe; the program polls it between its short waits.
#include "platform/signals.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::atomic<bool> g_stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");

extern "C" void on_stop_signal(int) { g_stop_requested.store(true); }

}  // namespace

void install_stop_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns early and the flag is seen sooner
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
  });
}

bool stop_requested() { return g_stop_requested.load(); }

void request_stop() { g_stop_requested.store(true); }

void clear_stop_request() { g_stop_requested.store(false); }

}  // namespace platform
