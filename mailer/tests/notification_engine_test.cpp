// The notification engine over sequences of runs with advancing data times; between runs the
// state goes through the state file, as it does between two mailer runs.
#include <gtest/gtest.h>

#include <map>

#include "error_groups.h"
#include "mailer_context.h"
#include "notification_engine.h"
#include "state_file.h"

namespace dovrin {
namespace {

constexpr std::int64_t kT0 = 1765000000;
constexpr std::int64_t kHour = 3600;

class RecordingSender : public NotificationSender {
 public:
  int SendErrorMail(const std::string& id, const NotifiedDevice&, bool with_suffix, int index) override {
    mails.push_back("error " + id + (with_suffix ? " #" + std::to_string(index) : ""));
    return result;
  }
  int SendResolvedMail(int group, const NotifiedDevice&, bool with_suffix, int index) override {
    mails.push_back("resolved " + std::to_string(group) + (with_suffix ? " #" + std::to_string(index) : ""));
    return result;
  }
  std::vector<std::string> take() { return std::exchange(mails, {}); }
  std::vector<std::string> mails;
  int result = 1;
};

class RecordingTrace : public TraceChannel {
 public:
  void Write(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class NotificationEngine : public ::testing::Test {
 protected:
  NotificationEngine() {
    groups_.Load("header\nheader\n0,G0,1,10001\n1,G1,1,40021\n2,G2,1,40022\n3,G3,1,40038\n4,G4,1,40039\n"
                 "5,G5,1,40080\n6,G6,1,40610\n7,G7,1,40700\n8,G8,0\n9,G9,0\n10,G10,0\n11,G11,0\n12,G12,0\n"
                 "13,G13,0\n14,G14,0\n15,G15,1,40000\n");
    settings_.send.fill(true);
    settings_.once.fill(true);
    settings_.resolved_mails = true;
    settings_.ignore_sleep = true;
  }

  static NotifiedDevice printer(std::int64_t time, int status, const std::string& serial = "S1") {
    NotifiedDevice d;
    d.model = "Velmora QZ-481";
    d.serial = serial;
    d.device_id = d.model + d.serial;
    d.status_code = status;
    d.data_time = time;
    return d;
  }
  static NotifiedDevice colour(std::int64_t time, std::array<int, 4> toners, std::array<int, 4> replaced = {1, 1, 1, 1}) {
    NotifiedDevice d = printer(time, 10001);
    d.toner_valid = true;
    d.toner_count = 4;
    d.toner_state = toners;
    d.replace_count = replaced;
    return d;
  }

  // One mailer run over the data; the known printers come from and go back to the state file.
  std::vector<std::string> run(std::vector<NotifiedDevice> data) {
    std::vector<NotifiedDevice> known;
    double version = 0;
    ParseStateFile(state_file_, known, version);
    ProcessNotifications(known, data, settings_, groups_, sender_, tracer_);
    for (NotifiedDevice& device : known) device.saved_replace_count = device.replace_count;
    state_file_ = FormatStateFile(known);
    return sender_.take();
  }

  using Mails = std::vector<std::string>;
  ErrorGroupTable groups_;
  NotificationSettings settings_;
  RecordingSender sender_;
  RecordingTrace trace_;
  Tracer tracer_{trace_};
  std::string state_file_;
};

TEST_F(NotificationEngine, DelaySendOnceAndRepeat) {
  struct Case {
    const char* name;
    bool once;
    int delay_hours;
    std::vector<std::int64_t> hours;  // data times of the runs, all with the printer in group 7
    std::vector<std::size_t> mails;   // mails per run
  };
  const Case cases[] = {
      {"once, no delay", true, 0, {0, 1, 2}, {1, 0, 0}},
      {"once, delay 2", true, 2, {0, 1, 2, 3}, {0, 0, 1, 0}},
      {"repeat, delay 2", false, 2, {0, 1, 2, 3, 4, 5}, {0, 0, 1, 0, 1, 0}},
      {"repeat, no delay", false, 0, {0, 1, 2}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    state_file_.clear();
    settings_.once[6] = c.once;
    settings_.delay_hours[6] = c.delay_hours;
    for (std::size_t i = 0; i < c.hours.size(); ++i) {
      const Mails mails = run({printer(kT0 + c.hours[i] * kHour, 40700)});
      EXPECT_EQ(mails.size(), c.mails[i]) << c.name << ", run " << i;
      for (const std::string& mail : mails) EXPECT_EQ(mail, "error G7") << c.name;
    }
  }
}

TEST_F(NotificationEngine, ResolvedMailAndReset) {
  EXPECT_EQ(run({printer(kT0, 40700)}), Mails{"error G7"});
  EXPECT_EQ(run({printer(kT0 + kHour, 10001)}), Mails{"resolved 7"});
  EXPECT_EQ(run({printer(kT0 + 2 * kHour, 10001)}), Mails{});
  // The state was cleared: the next occurrence is mailed again.
  EXPECT_EQ(run({printer(kT0 + 3 * kHour, 40700)}), Mails{"error G7"});

  // With resolved mails off the flags are still reset when the printer reports no error.
  settings_.resolved_mails = false;
  EXPECT_EQ(run({printer(kT0 + 4 * kHour, 10001)}), Mails{});
  EXPECT_EQ(run({printer(kT0 + 5 * kHour, 40700)}), Mails{"error G7"});
}

TEST_F(NotificationEngine, AFailedMailIsTriedAgain) {
  sender_.result = 0;
  EXPECT_EQ(run({printer(kT0, 40700)}), Mails{"error G7"});
  sender_.result = 1;
  EXPECT_EQ(run({printer(kT0 + kHour, 40700)}), Mails{"error G7"});
  EXPECT_EQ(run({printer(kT0 + 2 * kHour, 40700)}), Mails{});
}

TEST_F(NotificationEngine, TonerLowThenReplaceThenLowAgain) {
  settings_.once[2] = false;  // even with repeats for group 3
  EXPECT_EQ(run({colour(kT0, {1, 2, 1, 1})}), Mails{"error G3 #1"});
  EXPECT_EQ(run({colour(kT0 + kHour, {1, 3, 1, 1})}), Mails{"error G4 #1"});
  EXPECT_EQ(run({colour(kT0 + 2 * kHour, {1, 2, 1, 1})}), Mails{});
  // Replaced: back to normal with a higher replace count gives the resolved mails.
  EXPECT_EQ(run({colour(kT0 + 3 * kHour, {1, 1, 1, 1}, {1, 2, 1, 1})}), (Mails{"resolved 3 #1", "resolved 4 #1"}));
}

TEST_F(NotificationEngine, TonerRepeatsKeepTheFirstDetection) {
  settings_.once[2] = false;
  settings_.delay_hours[2] = 2;
  EXPECT_EQ(run({colour(kT0, {5, 1, 1, 1})}), Mails{});
  EXPECT_EQ(run({colour(kT0 + 2 * kHour, {5, 1, 1, 1})}), Mails{"error G3 #0"});
  EXPECT_EQ(run({colour(kT0 + 3 * kHour, {5, 1, 1, 1})}), Mails{"error G3 #0"});
}

TEST_F(NotificationEngine, ReplaceCountCheck) {
  settings_.replace_count_check = true;
  EXPECT_EQ(run({colour(kT0, {2, 1, 1, 1}, {4, 1, 1, 1})}), Mails{"error G3 #0"});
  EXPECT_EQ(run({colour(kT0 + kHour, {2, 1, 1, 1}, {4, 1, 1, 1})}), Mails{});
  // A new cartridge that is already low: mailed again although Once is on.
  EXPECT_EQ(run({colour(kT0 + 2 * kHour, {2, 1, 1, 1}, {5, 1, 1, 1})}), Mails{"error G3 #0"});
  // Normal without a rise of the count: no resolved mail; with the rise: the resolved mail.
  EXPECT_EQ(run({colour(kT0 + 3 * kHour, {1, 1, 1, 1}, {5, 1, 1, 1})}), Mails{});
  EXPECT_EQ(run({colour(kT0 + 4 * kHour, {1, 1, 1, 1}, {6, 1, 1, 1})}), Mails{"resolved 3 #0"});

  // Without the check and with resolved mails off, a colour gets one mail per group for good.
  settings_.replace_count_check = false;
  settings_.resolved_mails = false;
  state_file_.clear();
  EXPECT_EQ(run({colour(kT0, {2, 1, 1, 1})}), Mails{"error G3 #0"});
  EXPECT_EQ(run({colour(kT0 + kHour, {1, 1, 1, 1})}), Mails{});
  EXPECT_EQ(run({colour(kT0 + 2 * kHour, {2, 1, 1, 1})}), Mails{});
}

TEST_F(NotificationEngine, DrumsSleepAndGroupsFromTheData) {
  NotifiedDevice mono = printer(kT0, 10001);
  mono.drum_valid = true;
  mono.drum_count = 1;
  mono.drum_state = {2, 0, 0, 0};
  EXPECT_EQ(run({mono}), Mails{"error G5"});  // one drum: no suffix

  // A group given by the data is renumbered: 9 is the drum group 5, 5 becomes 6.
  state_file_.clear();
  NotifiedDevice given = printer(kT0, 10001, "S2");
  given.error_group = 9;
  EXPECT_EQ(run({given}), Mails{"error G5"});
  given.error_group = 5;
  EXPECT_EQ(run({given}), Mails{"error G6"});
  given.error_group = 16;  // no settings of its own: no mail
  EXPECT_EQ(run({given}), Mails{});

  // Sleep: 40000 is group 15 here; with "Ignore Sleep Message" off it counts as ready.
  state_file_.clear();
  EXPECT_EQ(run({printer(kT0, 40000, "S3")}), Mails{"error G15"});
  state_file_.clear();
  settings_.ignore_sleep = false;
  EXPECT_EQ(run({printer(kT0, 40000, "S3")}), Mails{});
}

TEST_F(NotificationEngine, PrintersMissingFromTheDataStayKnown) {
  EXPECT_EQ(run({printer(kT0, 40700, "A"), printer(kT0, 10001, "B")}), Mails{"error G7"});
  EXPECT_EQ(run({printer(kT0 + kHour, 10001, "B")}), Mails{});
  std::vector<NotifiedDevice> known;
  double version = 0;
  ASSERT_EQ(ParseStateFile(state_file_, known, version), StateReadResult::Ok);
  ASSERT_EQ(known.size(), 2u);
  EXPECT_TRUE(known[0].group_flag[6]);
  EXPECT_EQ(run({printer(kT0 + 2 * kHour, 40700, "A")}), Mails{});  // still mailed once only
}

TEST(StateFile, WrittenAndReadBack) {
  NotifiedDevice d;
  d.device_id = "Velmora CX-5300S2";
  d.saved_replace_count = {4, 2, -1, 1};
  d.group_flag[0] = true;
  d.group_time[0] = 1765000000;
  d.group_time[14] = 4102444800;  // after 2038
  d.toner_valid = true;
  d.toner_flag[0][1] = true;
  d.toner_time[0][1] = 1765003600;
  d.toner_time[1][3] = 1765007200;
  const std::string text = FormatStateFile({d});
  EXPECT_EQ(text.rfind("<version>,1\r\nVelmora CX-5300S2,4,2,-1,1\r\n1,1765000000,1\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\n3,0,0,0,0,1765003600,1,0,0,0,0\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n5,0,0\r\n"), std::string::npos);  // no drum information: the short form

  std::vector<NotifiedDevice> read;
  double version = 0;
  ASSERT_EQ(ParseStateFile(text, read, version), StateReadResult::Ok);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].device_id, d.device_id);
  EXPECT_EQ(read[0].saved_replace_count, d.saved_replace_count);
  EXPECT_EQ(read[0].group_flag, d.group_flag);
  EXPECT_EQ(read[0].group_time, d.group_time);
  EXPECT_EQ(read[0].toner_flag, d.toner_flag);
  EXPECT_EQ(read[0].toner_time, d.toner_time);
}

TEST(StateFile, VersionsAndDamagedBlocks) {
  struct Case {
    const char* name;
    std::string text;
    StateReadResult result;
    std::size_t devices;
  };
  std::string block = "P1\r\n";
  for (int g = 1; g <= 15; ++g) block += std::to_string(g) + ",0,0\r\n";
  const Case cases[] = {
      {"version 0.5", "<version>,0.5\r\n" + block, StateReadResult::VersionError, 0},
      {"no version line", block, StateReadResult::NotAStateFile, 0},
      {"version without number", "<version>\r\n" + block, StateReadResult::VersionError, 0},
      {"empty lines ignored", "<version>,1\r\n\r\n" + block + "\r\n", StateReadResult::Ok, 1},
      {"incomplete last block dropped", "<version>,1\r\n" + block + "P2\r\n1,0,0\r\n", StateReadResult::Ok, 1},
      {"device line of three fields", "<version>,1\r\nP1,3,4\r\n" + block.substr(4), StateReadResult::Ok, 1},
  };
  for (const Case& c : cases) {
    std::vector<NotifiedDevice> devices;
    double version = 0;
    EXPECT_EQ(ParseStateFile(c.text, devices, version), c.result) << c.name;
    EXPECT_EQ(devices.size(), c.devices) << c.name;
  }
  std::vector<NotifiedDevice> devices;
  double version = 0;
  ParseStateFile("<version>,1\r\nP1,3,4\r\n" + block.substr(4), devices, version);
  EXPECT_EQ((std::array<int, 4>{3, 4, -1, -1}), devices[0].saved_replace_count);
}

TEST(ErrorGroups, LoadingAndLookup) {
  ErrorGroupTable table;
  EXPECT_TRUE(table.Load("a\nb\n0,N0,1,10001,1,10000,10999\n1,N1,0,2,1,2,5,6\n2,N2,2,7,8\n3,N3,0\n4,N4,0\n5,N5,0\n"
                         "6,N6,0\n7,N7,0\n8,N8,0\n9,N9,0\n10,N10,0\n11,N11,0\n12,N12,0\n13,N13,0\n14,N14,0\n15,N15,0\n"));
  std::string name;
  EXPECT_EQ(table.Classify(10500, name), 0);
  EXPECT_EQ(table.Classify(6, name), 1);  // the second range counts too
  EXPECT_EQ(name, "N1");
  EXPECT_EQ(table.Classify(8, name), 2);
  EXPECT_EQ(table.Classify(99, name), -1);
  EXPECT_EQ(name, "");
  // A record out of order stops loading; the groups before it stay.
  EXPECT_FALSE(table.Load("a\nb\n0,N0,1,1\n2,N2,1,2\n"));
  EXPECT_EQ(table.Classify(1, name), 0);
  EXPECT_EQ(table.Classify(2, name), -1);
  EXPECT_EQ(table.Name(1), "");
}

}  // namespace
}  // namespace dovrin
