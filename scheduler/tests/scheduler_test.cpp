// The scheduler's loop on a virtual clock, with a real rules file: waits, reloads, starts, the
// listing, the rules file's settings and bounds, and the registry values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "listing.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "rules_file.h"
#include "scheduler.h"
#include "scheduler_registry.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using scheduler::Wake;

// 2026-03-02 10:05:00 (a Monday) in the test's time zone.
std::time_t monday_morning() {
  // Zero-initialising the parts leaves the seconds at 0, so every wait in these tests is a whole
  // number of minutes.
  std::tm parts{};
  parts.tm_year = 126;
  parts.tm_mon = 2;
  parts.tm_mday = 2;
  parts.tm_hour = 10;
  parts.tm_min = 5;
  // A value of -1 lets mktime decide whether daylight saving applies, so the result is the local
  // moment whatever the season.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

// Records what the scheduler does; every wait advances the virtual clock by its full length
// unless a scripted wake (or a rewrite of the rules file) is queued for it.
class RecordingHost : public scheduler::SchedulerHost {
 public:
  // The host keeps only a reference to the clock, so the clock must outlive the host.
  explicit RecordingHost(platform::VirtualClock& clock) : clock_(clock) {}

  // Every attempt is recorded, failing ones too; any command line containing "missing" fails, and
  // ACommandThatCannotStartIsSkippedAndSaid relies on that.
  bool start_command(const std::string& command_line, std::string& error) override {
    started.push_back(command_line);
    if (command_line.find("missing") != std::string::npos) {
      error = "program not found";
      return false;
    }
    return true;
  }
  // Each call records its length, runs the oldest queued action if there is one, and then returns
  // Exit once the recorded count reaches max_waits. With the default of 3, the third wait is
  // recorded but returns Exit without advancing the clock, so run() ends at the moment that wait
  // would have begun.
  Wake wait(std::int64_t ms) override {
    waits.push_back(ms);
    // The queued action runs before the clock moves, so a rules file it rewrites is already on
    // disk when the scheduler wakes after this wait.
    if (!before_wait.empty()) {
      before_wait.front()();
      before_wait.pop_front();
    }
    if (waits.size() >= max_waits) return Wake::Exit;
    clock_.advance_ms(ms);
    return Wake::Timer;
  }
  void show_listing(const std::string& text) override { listings.push_back(text); }
  void announce_invalid_rule(const std::string& key) override { invalid.push_back(key); }
  void report(const std::string& line) override { reports.push_back(line); }

  platform::VirtualClock& clock_;
  std::vector<std::string> started, listings, invalid, reports;
  std::vector<std::int64_t> waits;
  // Each wait consumes at most one action, taken from the front.
  std::deque<std::function<void()>> before_wait;
  std::size_t max_waits = 3;
};

class SchedulerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so clock_ exists before host_ binds to it, and folder_
  // exists before path_ reads its path.
  SchedulerTest() : clock_(monday_morning()), host_(clock_) {}

  // The [RULES] section is always written last, after [VERSION] and any extra sections, so every
  // line of rules becomes a key in that section.
  void write_rules(const std::string& rules, const std::string& extra = "") {
    platform::fs::write_file_atomic(path_, "[VERSION]\r\nVer=1\r\n" + extra + "[RULES]\r\n" + rules);
  }
  // The settings are read from the file as it is now, so write_rules must come first. reload_ms is
  // passed unchecked; the scheduler itself bounds it, as ReloadIntervalOutOfRangeIsCut shows.
  scheduler::SchedulerConfig config(std::int64_t reload_ms = scheduler::kDefaultReloadMs) {
    scheduler::SchedulerConfig c;
    c.rules_path = path_;
    c.settings = scheduler::read_rules_settings(path_);
    c.reload_ms = reload_ms;
    return c;
  }

  platform::fs::TempDirectory folder_{"zentari-scheduler-test"};
  std::string path_ = folder_.path() + "/kalvi.ini";
  platform::VirtualClock clock_;
  RecordingHost host_;
};

TEST_F(SchedulerTest, WaitsUntilTheNextRuleAndStartsItsCommand) {
  write_rules("D*/*/*_10:25\t= orvek.exe Ravlin\r\nD*/*/*_*:40\t= orvek.exe Notification\r\n");
  scheduler::Scheduler scheduler(clock_, host_, config());
  // run() returns at the third wait, which is recorded but never elapses, so the 11:40 rule is not
  // started.
  scheduler.run();
  // 20 minutes to 10:25, 15 more to 10:40, then an hour to 11:40.
  EXPECT_THAT(host_.waits, ElementsAre(1200000, 900000, 3600000));
  EXPECT_THAT(host_.started, ElementsAre("orvek.exe Ravlin", "orvek.exe Notification"));
}

TEST_F(SchedulerTest, SleepsAtMostTheReloadIntervalAndRereadsTheRules) {
  write_rules("D*/*/*_13:05\t= late.exe\r\n");
  // During the first hour the file is rewritten: an earlier rule appears.
  host_.before_wait.push_back([this] { write_rules("D*/*/*_11:30\t= early.exe\r\n"); });
  scheduler::Scheduler scheduler(clock_, host_, config());
  scheduler.run();
  // At 10:05 the only rule is three hours off, so the first wait is held to the one-hour reload
  // interval. The rewrite is read at 11:05: 11:30 is 25 minutes away, which gives 1500000. After
  // early.exe starts, the next 11:30 is a day away and is held to an hour again.
  EXPECT_THAT(host_.waits, ElementsAre(3600000, 1500000, 3600000));
  EXPECT_THAT(host_.started, ElementsAre("early.exe"));
}

TEST_F(SchedulerTest, PcStartRunsOnceAtStartWhenStartIsSet) {
  struct Case {
    const char* start_line;
    const char* pc_start;
    std::vector<std::string> started;
  } cases[] = {
      {"", "first.exe", {"first.exe"}},
      {"Start=1\r\n", "first.exe", {"first.exe"}},
      {"Start=0\r\n", "first.exe", {}},
      {"Start=1\r\n", "", {}},
  };
  // Each case gets a fresh host with one wait. That wait returns Exit without moving the shared
  // clock, so every case starts at the same moment, and anything started was started before the
  // loop's first wait.
  for (const Case& c : cases) {
    RecordingHost host(clock_);
    host.max_waits = 1;
    // Here the Start line is written into [RULES], where the scheduler reads it as a setting. The
    // second case shows that a missing Start behaves like Start=1.
    write_rules(c.start_line, std::string("[PC_START]\r\nstart=") + c.pc_start + "\r\n");
    scheduler::Scheduler scheduler(clock_, host, config());
    scheduler.run();
    EXPECT_EQ(host.started, c.started) << c.start_line << c.pc_start;
  }
}

TEST_F(SchedulerTest, ACommandThatCannotStartIsSkippedAndSaid) {
  write_rules("D*/*/*_*:10\t= missing.exe\r\nD*/*/*_*:20\t= next.exe\r\n");
  scheduler::Scheduler scheduler(clock_, host_, config());
  // The failed start at 10:10 is reported once and does not stop the loop; the 10:20 rule still
  // starts.
  scheduler.run();
  EXPECT_THAT(host_.started, ElementsAre("missing.exe", "next.exe"));
  ASSERT_EQ(host_.reports.size(), 1u);
  EXPECT_THAT(host_.reports[0], HasSubstr("missing.exe"));
}

TEST_F(SchedulerTest, ARuleIsStartedOnceEvenWhenTheWakeComesEarlyOrAtTheSameMoment) {
  // Due this very moment: the wait is 0 and the rule starts; the next schedule, in the same
  // millisecond of the clock, must not find it due again.
  write_rules("D*/*/2_10:05\t= monthly.exe\r\n");
  host_.max_waits = 2;
  host_.before_wait.push_back([] {});
  // The next due time for this rule is a month away, which is farther than the cap, so the second
  // wait equals the cap.
  scheduler::Scheduler scheduler(clock_, host_, config(scheduler::kMaxReloadMs));
  scheduler.run();
  EXPECT_THAT(host_.waits, ElementsAre(0, scheduler::kMaxReloadMs));
  EXPECT_THAT(host_.started, ElementsAre("monthly.exe"));
}

TEST_F(SchedulerTest, ReloadIntervalOutOfRangeIsCut) {
  write_rules("");
  // The pairs show the bounds: 2000000000 is cut to 1209600000, 0 is raised to 1000, and 5000 is
  // kept. With no rules, the only wait is the interval itself.
  for (auto [given, used] : {std::pair<std::int64_t, std::int64_t>{2000000000, 1209600000}, {0, 1000}, {5000, 5000}}) {
    RecordingHost host(clock_);
    host.max_waits = 1;
    scheduler::Scheduler scheduler(clock_, host, config(given));
    scheduler.run();
    EXPECT_THAT(host.waits, ElementsAre(used)) << given;
  }
}

TEST_F(SchedulerTest, ListingAndInvalidRuleAnnouncementsFollowTheDebugSettings) {
  // The rules mix a setting key, one well-formed rule, and three keys the scheduler cannot use, so
  // the listing and the announcements can be checked side by side.
  write_rules("Start=1\r\nD*/*/*_*:40\t= a.exe\r\nD*/12/*_8:00\t= b.exe\r\nW20_1:00\t= c.exe\r\nD*/*/*_ 8:05\t= d.exe\r\n",
              "[DEBUG]\r\nWindow=1\r\nErrorDialog=1\r\n");
  host_.max_waits = 1;
  scheduler::Scheduler scheduler(clock_, host_, config());
  scheduler.run();
  // Only these two keys are announced. The weekday and bad-field rules appear in the listing but
  // are not announced.
  EXPECT_THAT(host_.invalid, ElementsAre("Start", "D*/12/*_8:00"));
  ASSERT_EQ(host_.listings.size(), 1u);
  const std::string& listing = host_.listings[0];
  EXPECT_THAT(listing, HasSubstr("Start               ERROR INVALID RULE\n"));
  EXPECT_THAT(listing, HasSubstr("D*/*/*_*:40          2026/ 3/02 10:40:00  (1)  "));
  EXPECT_THAT(listing, HasSubstr("W20_1:00            NEVER DUE (no weekday)\n"));
  EXPECT_THAT(listing, HasSubstr("D*/*/*_ 8:05        NEVER DUE (bad field)\n"));
  EXPECT_THAT(listing, HasSubstr("\n\n2026/ 3/02 10:40:00  (1)\n"));

  // With no keys, the listing is two newlines followed by the marker for no next due time.
  const std::string empty = scheduler::build_listing({}, 0, 0, std::nullopt);
  EXPECT_EQ(empty, "\n\nINVALID_LLTIME");
  std::vector<std::string> many(2000, "D*/*/*_*:40");
  // An overlong listing is cut to one byte less than kListingBytes.
  EXPECT_EQ(scheduler::build_listing(many, 0, 0, std::nullopt).size(), scheduler::kListingBytes - 1);
}

TEST_F(SchedulerTest, RulesFileBoundsAndSettings) {
  // Keys beyond the 32768-byte buffer are not read; a command line is cut to 259 characters.
  std::string rules;
  // Key i carries i spaces, so the combined length of the keys grows far beyond the buffer long
  // before the last one.
  for (int i = 0; i < 3000; ++i) rules += "D*/*/*_*:" + std::to_string(10 + i % 40) + std::string(i, ' ') + "x=z\r\n";
  rules += "D*/*/*_*:06=" + std::string(1000, 'c') + "\r\n";
  write_rules(rules);
  std::vector<std::string> keys = scheduler::read_rule_keys(path_);
  // The count starts at 1 and adds each key plus one, which is the size of a NUL-separated list
  // that ends with an extra NUL.
  std::size_t bytes = 1;
  for (const std::string& key : keys) bytes += key.size() + 1;
  EXPECT_LE(bytes, scheduler::kRulesBufferBytes);
  // Fewer than the 3001 keys written come back, so keys past the buffer are dropped rather than
  // read.
  EXPECT_LT(keys.size(), 3001u);
  EXPECT_EQ(scheduler::read_rule_command(path_, "D*/*/*_*:06").size(), 259u);

  platform::fs::write_file_atomic(path_, "[DEBUG]\r\nWindow=1\r\n");
  EXPECT_FALSE(scheduler::read_rules_settings(path_).has_version);
  // The length is given explicitly because the text contains a NUL byte. A header without its
  // closing bracket yields no version and no rule keys.
  platform::fs::write_file_atomic(path_, std::string("\x00\xff\x01garbage\r\n[VERSION\r\n=\r\n", 22));
  EXPECT_FALSE(scheduler::read_rules_settings(path_).has_version);
  EXPECT_TRUE(scheduler::read_rule_keys(path_).empty());
  // Section and key names match regardless of case, and an empty Ver= still counts as a version. "
  // 7x" reads as 7, "junk" reads as 0, and a missing Start falls back to 1.
  platform::fs::write_file_atomic(path_, "[version]\r\nver=\r\n[debug]\r\nwindow= 7x\r\nErrorDialog=junk\r\n");
  scheduler::RulesFileSettings settings = scheduler::read_rules_settings(path_);
  EXPECT_TRUE(settings.has_version);
  EXPECT_EQ(settings.window, 7);
  EXPECT_EQ(settings.error_dialog, 0);
  EXPECT_EQ(settings.start, 1);

  // Parsing saturates at the int maximum, keeps a leading sign and the digits after it, and uses
  // the default only when the text is empty.
  EXPECT_EQ(scheduler::profile_int("99999999999999", 0), 2147483647);
  EXPECT_EQ(scheduler::profile_int("-12abc", 0), -12);
  EXPECT_EQ(scheduler::profile_int("", 5), 5);
}

TEST_F(SchedulerTest, ReloadValueInTheRegistryIsSeededAndCut) {
  // The machine is rooted in the temporary folder, so the registry these calls change belongs to
  // this test alone.
  const auto registry_owner = platform::registry_or_unavailable(platform::Machine(folder_.path()).open_registry());
  platform::Registry& registry = *registry_owner;
  const auto root = platform::RootKey::LocalMachine;
  // The first read finds no value, returns 3600000, and writes both Reload and debugflag, as the
  // next two checks show.
  EXPECT_EQ(scheduler::read_reload_interval(registry), 3600000);
  EXPECT_EQ(registry.get_value(root, scheduler::kSchedulerKey, "Reload")->as_dword(), 3600000u);
  EXPECT_EQ(registry.get_value(root, scheduler::kSchedulerKey, "debugflag")->as_dword(), 0u);
  registry.set_dword(root, scheduler::kSchedulerKey, "Reload", 2000000000);
  EXPECT_EQ(scheduler::read_reload_interval(registry), 1209600000);
  registry.set_string(root, scheduler::kSchedulerKey, "Reload", "abc");  // four bytes with its NUL, but text
  // A string value is not taken as a DWORD, so the read falls back to 3600000.
  EXPECT_EQ(scheduler::read_reload_interval(registry), 3600000);
}

}  // namespace
