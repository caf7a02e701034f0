#pragma once
// The console's interrupt keys for a program that runs in a console until interrupted: each
// interrupt (control-C, control-Break; here SIGINT, SIGQUIT and also SIGTERM, which is how an
// administrator's tools ask a console program to end) calls the handler on a thread of its own.
// Create it before the program starts other threads, so that none of them takes the signals.
#include <functional>
#include <memory>

#include "platform/export.h"

namespace platform {

class ZENTARI_PLATFORM_API ConsoleInterruptHandler {
 public:
  explicit ConsoleInterruptHandler(std::function<void()> on_interrupt);
  // Stops listening and restores the default handling.
  ~ConsoleInterruptHandler();
  ConsoleInterruptHandler(const ConsoleInterruptHandler&) = delete;
  ConsoleInterruptHandler& operator=(const ConsoleInterruptHandler&) = delete;

  // False when the interrupts could not be taken over (the program then ends by the default).
  bool active() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
