#pragma once
// The service host's keeper: keeps one program running for as long as the service runs. The
// program is started again whenever it ends, until it ends (or fails to start) six times in a
// row within 5 s of its start. Pause holds the keeper where it is (a program that ends meanwhile
// is started again only after continue); the stop event ends it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class Clock;
}

namespace scheduler {

// A start counts as quick when the program ends within this time (program time).
inline constexpr std::int64_t kQuickEndMs = 4999;
// More quick ends in a row than this, and the program is not started again.
inline constexpr int kMaxQuickEnds = 5;

// Starts the program and returns a handle to watch it by; the keeper asks only whether it ended.
class KeptProgram {
 public:
  virtual ~KeptProgram() = default;
  // Waits at most `ms` real milliseconds; true once the program has ended.
  virtual bool wait_for_end(std::int64_t ms) = 0;
};
using ProgramStarter = std::function<std::unique_ptr<KeptProgram>(const std::string& command_line)>;

// A manual-reset event: once set, every wait returns at once.
class StopEvent {
 public:
  void set();
  bool is_set();
  // True when set within `ms` real milliseconds.
  bool wait(std::int64_t ms);
  void wait();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

class Keeper {
 public:
  Keeper(platform::Clock& clock, StopEvent& stop, ProgramStarter starter, std::string command_line);
  ~Keeper();  // waits for the thread (which ends soon after the stop event is set)

  void start();
  bool running();
  bool suspended();
  void suspend();
  void resume();
  // How many times the program was started (attempts, failed ones included).
  int starts();
  void join();

 private:
  void run();
  // Holds while suspended; false when the stop event ended the hold.
  bool pass_gate();

  platform::Clock& clock_;
  StopEvent& stop_;
  ProgramStarter starter_;
  std::string command_line_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable gate_;
  bool running_ = false;
  bool suspended_ = false;
  int starts_ = 0;
};

}  // namespace scheduler
