// Console interrupts through signalfd: the signals are blocked in this thread (and so in every
// thread started later) and read by a watcher thread, which also watches an eventfd that ends it.
#include "platform/console_interrupt.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

namespace platform {

// Shared by the constructor, the watcher thread (through a raw pointer) and the destructor; the
// destructor joins the watcher before it closes the descriptors the watcher polls.
struct ConsoleInterruptHandler::Impl {
  sigset_t signals{};
  // The mask from before the block, which the destructor puts back.
  sigset_t previous_mask{};
  int signal_fd = -1;
  int quit_fd = -1;
  std::thread watcher;
};

ConsoleInterruptHandler::ConsoleInterruptHandler(std::function<void()> on_interrupt) : impl_(std::make_unique<Impl>()) {
  sigemptyset(&impl_->signals);
  sigaddset(&impl_->signals, SIGINT);
  sigaddset(&impl_->signals, SIGQUIT);
  sigaddset(&impl_->signals, SIGTERM);
  // Blocking comes first: a blocked signal stays pending and is read from the signalfd instead of
  // getting its default action. A failure here or below returns with no watcher thread, so
  // active() reports false.
  if (::pthread_sigmask(SIG_BLOCK, &impl_->signals, &impl_->previous_mask) != 0) return;
  impl_->signal_fd = ::signalfd(-1, &impl_->signals, SFD_CLOEXEC);
  impl_->quit_fd = ::eventfd(0, EFD_CLOEXEC);
  if (impl_->signal_fd < 0 || impl_->quit_fd < 0) return;
  impl_->watcher = std::thread([impl = impl_.get(), handler = std::move(on_interrupt)] {
    for (;;) {
      pollfd entries[2] = {{impl->signal_fd, POLLIN, 0}, {impl->quit_fd, POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The quit event is checked before the signals, so a wake-up from the destructor ends the
      // loop even when a signal is pending too.
      if (entries[1].revents & POLLIN) return;
      signalfd_siginfo info{};
      // One signal per read; the handler runs on the watcher thread, not the one that built this
      // object.
      if (::read(impl->signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) handler();
    }
  });
}

ConsoleInterruptHandler::~ConsoleInterruptHandler() {
  if (impl_->watcher.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(impl_->quit_fd, &one, sizeof one);
    impl_->watcher.join();
  }
  if (impl_->signal_fd >= 0) ::close(impl_->signal_fd);
  if (impl_->quit_fd >= 0) ::close(impl_->quit_fd);
  ::pthread_sigmask(SIG_SETMASK, &impl_->previous_mask, nullptr);
}

bool ConsoleInterruptHandler::active() const { return impl_->watcher.joinable(); }

}  // namespace platform
