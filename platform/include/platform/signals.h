#pragma once
// Requests to stop (SIGTERM and SIGINT here; console control events on Windows) turned into a
// flag that long-running programs poll between short waits, so they can end cleanly: close
// their sockets, finish their files and return from main.
#include "platform/export.h"

namespace platform {

// Installs the handlers once per process (later calls do nothing). Writes to a connection whose
// peer has gone are reported as failed writes instead of ending the process.
ZENTARI_PLATFORM_API void install_stop_handler();
// True once a stop was requested by a signal or by request_stop().
ZENTARI_PLATFORM_API bool stop_requested();
// Asks the program to stop, exactly as a signal does (used by tests and by internal shutdown).
ZENTARI_PLATFORM_API void request_stop();
// Forgets an earlier request (tests that raise the signal more than once).
ZENTARI_PLATFORM_API void clear_stop_request();

}  // namespace platform
