// The service host's parts without a service manager: its settings file and the keeper's
// restart rule on a virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "keeper.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "sundrel_settings.h"

namespace {

using ::testing::ElementsAre;
using scheduler::Keeper;
using scheduler::KeptProgram;
using scheduler::StopEvent;

// A program that runs for a scripted time of the virtual clock (nullopt: until stopped), or
// that fails to start (-1).
class ScriptedPrograms {
 public:
  // Lifetimes are used in start order. Any start beyond the list gets 0, so the program ends at
  // once, and a negative lifetime makes the starter return null, as a failed start.
  ScriptedPrograms(platform::VirtualClock& clock, std::vector<std::int64_t> lifetimes)
      : clock_(clock), lifetimes_(std::move(lifetimes)) {}

  scheduler::ProgramStarter starter() {
    // The starter captures this, so the ScriptedPrograms object must outlive every keeper that
    // uses it.
    return [this](const std::string&) -> std::unique_ptr<KeptProgram> {
      std::int64_t lifetime = next_ < lifetimes_.size() ? lifetimes_[next_] : 0;
      ++next_;
      if (lifetime < 0) return nullptr;
      return std::make_unique<Program>(clock_, lifetime);
    };
  }

 private:
  class Program : public KeptProgram {
   public:
    Program(platform::VirtualClock& clock, std::int64_t lifetime) : clock_(clock), lifetime_(lifetime) {}
    // A finite lifetime is spent at once on the virtual clock, whatever ms asks for, and the
    // program reports that it ended. A kForever program sleeps real time for ms and never reports
    // an end, so the keeper keeps polling until it is stopped.
    bool wait_for_end(std::int64_t ms) override {
      if (lifetime_ == kForever) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
      }
      clock_.advance_ms(lifetime_);
      return true;
    }

   private:
    platform::VirtualClock& clock_;
    std::int64_t lifetime_;
  };

 public:
  // This value is a marker compared by equality, never a length added to the clock.
  static constexpr std::int64_t kForever = 1LL << 60;

 private:
  platform::VirtualClock& clock_;
  std::vector<std::int64_t> lifetimes_;
  std::size_t next_ = 0;
};

TEST(Keeper, RestartsUntilSixQuickEndsInARow) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> lifetimes;
    // starts counts attempts, failed ones included, as the "cannot start at all" case shows with
    // six.
    int starts;
  } cases[] = {
      {"ends at once every time", {}, 6},
      {"cannot start at all", {-1, -1, -1, -1, -1, -1, -1, -1}, 6},
      {"a long run resets the count", {10 * 60 * 1000, 0, 0, 0, 0, 0, 6000, 0, 0, 0, 0, 0, 0}, 13},
      {"4999 ms still counts as quick", {4999, 4999, 4999, 4999, 4999, 4999}, 6},
      {"5000 ms does not", {5000, 5000, 5000, 5000, 5000, 5000, 5000, 0, 0, 0, 0, 0}, 13},
  };
  for (const Case& c : cases) {
    platform::VirtualClock clock;
    StopEvent stop;
    ScriptedPrograms programs(clock, c.lifetimes);
    Keeper keeper(clock, stop, programs.starter(), "kalvi.exe");
    keeper.start();
    // join returns because the keeper gives up on its own; stop is never set in these cases.
    keeper.join();
    EXPECT_EQ(keeper.starts(), c.starts) << c.what;
    EXPECT_FALSE(keeper.running()) << c.what;
    EXPECT_FALSE(stop.is_set()) << c.what;  // the service itself goes on
  }
}

TEST(Keeper, StopEndsTheKeeperAndEmptyCommandKeepsNothing) {
  platform::VirtualClock clock;
  StopEvent stop;
  // A program that never ends keeps the keeper polling, so only stop.set() can end it.
  ScriptedPrograms programs(clock, {ScriptedPrograms::kForever});
  Keeper keeper(clock, stop, programs.starter(), "kalvi.exe");
  keeper.start();
  while (keeper.starts() == 0) std::this_thread::yield();
  EXPECT_TRUE(keeper.running());
  stop.set();
  keeper.join();
  EXPECT_EQ(keeper.starts(), 1);

  StopEvent idle_stop;
  // An empty command starts nothing, and the keeper ends without stop being set.
  Keeper idle(clock, idle_stop, programs.starter(), "");
  idle.start();
  idle.join();
  EXPECT_EQ(idle.starts(), 0);
  EXPECT_FALSE(idle.running());
}

TEST(Keeper, AProgramThatEndsWhileSuspendedIsRestartedOnlyAfterResume) {
  platform::VirtualClock clock;
  StopEvent stop;
  std::atomic<bool> release{false};
  std::atomic<int> started{0};
  // Each program runs until the test releases it, then ends after 10 s of virtual time.
  class Held : public KeptProgram {
   public:
    Held(std::atomic<bool>& release, platform::VirtualClock& clock) : release_(release), clock_(clock) {}
    // exchange clears the release as it reads it, so each release ends exactly one run. Each run
    // lasts 10 s of virtual time, which is not a quick end.
    bool wait_for_end(std::int64_t) override {
      if (!release_.exchange(false)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
      }
      clock_.advance_ms(10000);
      return true;
    }

   private:
    std::atomic<bool>& release_;
    platform::VirtualClock& clock_;
  };
  Keeper keeper(clock, stop, [&](const std::string&) -> std::unique_ptr<KeptProgram> {
    ++started;
    return std::make_unique<Held>(release, clock);
  }, "kalvi.exe");
  keeper.start();
  while (started == 0) std::this_thread::yield();
  keeper.suspend();
  release = true;
  // The program ends while the keeper is suspended. For 300 ms of real time no restart may happen.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(started, 1);
  // Only after resume is the ended program started again.
  keeper.resume();
  while (started < 2) std::this_thread::yield();
  stop.set();
  keeper.join();
  EXPECT_EQ(started, 2);
}

TEST(SundrelSettings, DefaultsRunAndStopTheSchedulerBesideTheHost) {
  platform::fs::TempDirectory folder("zentari-sundrel-test");
  const std::string path = folder.path() + "/sundrel.ini";
  // The host folder has a forward slash and a space in it, yet the default command is still quoted
  // and joined to kalvi.exe with a backslash.
  scheduler::SundrelSettings defaults = scheduler::read_sundrel_settings(path, "/opt/my zentari");
  EXPECT_EQ(defaults.exename, "\"/opt/my zentari\\kalvi.exe\"");
  EXPECT_EQ(defaults.terminate, "\"/opt/my zentari\\kalvi.exe\" /E");
  EXPECT_EQ(defaults.curdir, "/opt/my zentari");
  // The default interval is 3000, and there are no control codes.
  EXPECT_EQ(defaults.interval, 3000);
  EXPECT_TRUE(defaults.control_commands.empty());

  // Keys match regardless of case, so ctrlcode200 counts. CTRLCODE with no number, CTRLCODE1x and
  // an empty CTRLCODE131 are skipped, and the 400-character command is cut to 259.
  platform::fs::write_file_atomic(path,
                                  "[EXECUTE_THREAD]\r\nEXENAME=other.exe -x\r\nCURDIR=\r\nTERMINATE=\r\nINTERVAL=9\r\n"
                                  "[EXECUTE_CTRL]\r\nCTRLCODE130=notepad.exe\r\nctrlcode200=b.exe\r\nCTRLCODE=c.exe\r\n"
                                  "CTRLCODE1x=d.exe\r\nCTRLCODE131=\r\nCTRLCODE140=" + std::string(400, 'e') + "\r\n");
  scheduler::SundrelSettings set = scheduler::read_sundrel_settings(path, "/opt/zentari");
  EXPECT_EQ(set.exename, "other.exe -x");
  EXPECT_EQ(set.curdir, "/opt/zentari");  // empty: the host's own folder
  // An empty TERMINATE stays empty, unlike an empty CURDIR, which falls back.
  EXPECT_EQ(set.terminate, "");
  EXPECT_EQ(set.interval, 9);
  ASSERT_EQ(set.control_commands.size(), 3u);
  EXPECT_EQ(set.control_commands[130], "notepad.exe");
  EXPECT_EQ(set.control_commands[200], "b.exe");
  EXPECT_EQ(set.control_commands[140].size(), 259u);
}

}  // namespace
