// The tray agent's command line, start, "Order" handling and preference dialog, on a real
// registry of a temporary machine.
#include <gtest/gtest.h>

#include <set>

#include "agent/settings_registry.h"
#include "agent_log.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "preference_dialog.h"
#include "tray_command_line.h"
#include "tray_order.h"
#include "tray_startup.h"

namespace ravlin::tray {
namespace {

// The name becomes the suffix of the test's name, text is the raw command line, and tokens is what
// ParseTrayCommandLine must give, in order.
struct TokenCase {
  const char* name;
  std::string text;
  std::vector<TrayToken> tokens;
};

class TrayCommandLine : public testing::TestWithParam<TokenCase> {};

TEST_P(TrayCommandLine, GivesTheTokensInOrder) {
  EXPECT_EQ(ParseTrayCommandLine(GetParam().text), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrayCommandLine,
    testing::Values(
        TokenCase{"ValuesFollowTheLetter", "-lHall -cAnn -a10.0.0.9 -p8000",
                  {{'l', "Hall"}, {'c', "Ann"}, {'a', "10.0.0.9"}, {'p', "8000"}}},
        TokenCase{"QuotedValueUpToTheNextQuote", "-l\"Second floor -west\" -cAnn",
                  {{'l', "Second floor -west"}, {'c', "Ann"}}},
        TokenCase{"UnclosedQuoteRunsToTheEnd", "-l\"Hall -cAnn", {{'l', "Hall -cAnn"}}},
        TokenCase{"ResetThenLocationKeepsTheLocation", "-d -lHall", {{'d', ""}, {'l', "Hall"}}},
        TokenCase{"HiddenAlone", "-h", {{'h', ""}}},
        TokenCase{"CaseMatters", "-L Hall -H", {}},
        TokenCase{"OtherTextIsSkippedToTheNextToken", "junk -x skip -lHall", {{'l', "Hall"}}},
        TokenCase{"LineFeedEndsAPlainValue", "-lHall\n-cAnn", {{'l', "Hall"}}},
        TokenCase{"EmptyValue", "-l -cAnn", {{'l', ""}, {'c', "Ann"}}}),
    [](const testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

TEST(TrayCommandLineLimits, ReadsOnlyTheFirstCharacters) {
  // Only the first kMaxArgumentChars characters are read. "-l" uses two of them, so the value
  // keeps kMaxArgumentChars - 2 and "-cAnn" is never seen.
  const std::string text = "-l" + std::string(kMaxArgumentChars, 'x') + " -cAnn";
  const std::vector<TrayToken> tokens = ParseTrayCommandLine(text);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].value.size(), kMaxArgumentChars - 2);
}

class TrayMachine : public testing::Test {
 protected:
  TrayMachine() : machine_(*platform::Machine::open(platform::fs::join(temp_.path(), "machine"))) {
    platform::initialise_machine(machine_);
  }
  std::string text(const char* name) {
    // Reads the registry directly, not through SettingsRegistry; "<absent>" tells a missing value
    // apart from an empty one.
    auto value = registry_->get_value(platform::RootKey::LocalMachine, kSettingsKeyPath, name);
    return value ? value->as_string() : "<absent>";
  }
  std::uint32_t number(const char* name) {
    auto value = registry_->get_value(platform::RootKey::LocalMachine, kSettingsKeyPath, name);
    // 0xFFFFFFFF marks a value that is missing or is not a number.
    return value && value->as_dword() ? *value->as_dword() : 0xFFFFFFFF;
  }

  platform::fs::TempDirectory temp_{"tray-agent"};
  platform::Machine machine_;
  std::unique_ptr<platform::Registry> registry_ = platform::registry_or_unavailable(machine_.open_registry());
  SettingsRegistry settings_{*registry_};
  platform::VirtualClock clock_;
  AgentLog log_{clock_};
};

TEST_F(TrayMachine, StartWritesVersionOrderAndTheTokens) {
  // "-d" writes the defaults and "-lHall" then overrides the location. "-p70000" is out of range,
  // so the default port stays, and "-h" sets hidden.
  TrayStart start = StartTrayAgent(machine_, settings_, "-d -lHall -p70000 -h");
  ASSERT_FALSE(start.refused);
  EXPECT_TRUE(start.options.hidden);
  EXPECT_EQ(text("Version"), "3.05");
  EXPECT_EQ(text("Order"), "Run");
  EXPECT_EQ(text("Location"), "Hall");
  // These are written by the token step, since StartTrayAgent itself writes only "Version" and
  // "Order".
  EXPECT_EQ(text("Get Log"), "OK");
  EXPECT_EQ(text("Log File"), ".\\agent.log");
  EXPECT_EQ(number("Port Number"), 11562u);
  EXPECT_EQ(number("Discovery Port Number"), 11563u);
  EXPECT_EQ(text("Notification"), "OFF");
  EXPECT_EQ(number("SMTP Server Port Number"), 25u);
  for (const char* empty : {"Server IP Address", "Contact", "Notification Email Address", "SMTP Server Address"}) {
    EXPECT_EQ(text(empty), "") << empty;
  }
  EndTrayAgent(settings_, start);
  EXPECT_EQ(text("Order"), "Down");
  // EndTrayAgent dropped the held mutex, so no other process sees it any longer.
  EXPECT_FALSE(platform::NamedMutex::exists(machine_, "RavlinMutex"));
}

TEST_F(TrayMachine, RefusedWhileTheAgentMutexExists) {
  // Holding the mutex here looks, to StartTrayAgent, like another agent already running.
  auto agent = platform::NamedMutex::create(machine_, "RavlinMutex", true);
  settings_.WriteString("Order", "Stop");
  TrayStart start = StartTrayAgent(machine_, settings_, "-lHall");
  EXPECT_TRUE(start.refused);
  EXPECT_EQ(text("Order"), "Stop");      // nothing after the version is touched
  EXPECT_EQ(text("Location"), "<absent>");
  EXPECT_EQ(text("Version"), "3.05");
}

TEST_F(TrayMachine, PortTokenOutsideTheRangeStoresTheDefault) {
  for (const auto& [value, port] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"8000", 8000}, {"0", 11562}, {"65536", 11562}, {"abc", 11562}, {"", 11562}}) {
    ApplyTrayTokens(settings_, {{'p', value}});
    EXPECT_EQ(number("Port Number"), port) << value;
  }
}

TEST_F(TrayMachine, ValuesWithControlCharactersAreNotStoredAndLongOnesAreCut) {
  std::vector<std::string> refused;
  // The line feed refuses the whole location and gives one reason. The 400-character contact is
  // stored cut to kMaxValueChars.
  ApplyTrayTokens(settings_, {{'l', "Hall\n[RULES]"}, {'c', std::string(400, 'c')}}, &refused);
  EXPECT_EQ(text("Location"), "<absent>");
  EXPECT_EQ(refused.size(), 1u);
  EXPECT_EQ(text("Contact").size(), kMaxValueChars);
}

TEST_F(TrayMachine, LogDecisionSwitchesTheLogOnWhenGetLogIsAbsent) {
  LogDecision first = DecideTrayLog(settings_);
  EXPECT_TRUE(first.on);
  EXPECT_EQ(first.path, ".\\agent.log");
  EXPECT_EQ(text("Get Log"), "OK");
  // Lower case turns the log off.
  settings_.WriteString("Get Log", "ok");
  EXPECT_FALSE(DecideTrayLog(settings_).on);
  settings_.WriteString("Get Log", "OK");
  settings_.WriteString("Log File", "tray.log");
  // The path comes from "Log File", read back as stored.
  EXPECT_EQ(DecideTrayLog(settings_).path, "tray.log");
}

// Records each call as a flag, so ObeyOrder can be checked without threads or sockets.
class RecordingWorkers : public TrayWorkers {
 public:
  bool receive = false, discovery = false, down = false;
  bool ReceiveRunning() const override { return receive; }
  bool DiscoveryRunning() const override { return discovery; }
  void StartReceive() override { receive = true; }
  void StopReceive() override { receive = false; }
  void StartDiscovery() override { discovery = true; }
  void StopDiscovery() override { discovery = false; }
  void ShutDown() override { down = true; }
};

TEST_F(TrayMachine, OrderRunsPausesAndEndsTheWorkers) {
  const std::string log_path = platform::fs::join(temp_.path(), "agent.log");
  log_.Configure(true, log_path, temp_.path());
  RecordingWorkers workers;
  EXPECT_EQ(ObeyOrder(settings_, log_, workers), OrderAction::None);  // absent
  settings_.WriteString("Order", "Run");
  EXPECT_EQ(ObeyOrder(settings_, log_, workers), OrderAction::Resumed);
  EXPECT_TRUE(workers.receive && workers.discovery);
  // "Run" acts only on a stopped worker, so with both running there is nothing to do.
  EXPECT_EQ(ObeyOrder(settings_, log_, workers), OrderAction::None);  // both run already
  settings_.WriteString("Order", "Stop");
  EXPECT_EQ(ObeyOrder(settings_, log_, workers), OrderAction::Paused);
  EXPECT_FALSE(workers.receive || workers.discovery);
  settings_.WriteString("Order", "run");
  EXPECT_EQ(ObeyOrder(settings_, log_, workers), OrderAction::None);  // case matters
  settings_.WriteString("Order", "Down");
  EXPECT_EQ(ObeyOrder(settings_, log_, workers), OrderAction::ShutDown);
  EXPECT_TRUE(workers.down);
  const std::string log = platform::fs::read_text(log_path).value_or("");
  // A resume and a pause are each logged once for each of the two workers.
  for (const char* line : {"Ravlin Resume.", "RavlinDS Resume.", "Ravlin Pause.", "RavlinDS Pause."}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

TEST_F(TrayMachine, PreferenceDialogStoresChecksAndRestartsOnANewPort) {
  const std::string log_path = platform::fs::join(temp_.path(), "agent.log");
  log_.Configure(true, log_path, temp_.path());
  int restarts = 0;
  // The resolver accepts only "server.lab"; the restart callback counts how often it is called.
  PreferenceDialog dialog(settings_, log_, [](const std::string& name) { return name == "server.lab"; },
                          [&restarts] { ++restarts; });
  settings_.WriteNumber("Port Number", 11562);
  settings_.WriteString("Server IP Address", "server.lab");
  // Open shows the stored server and port, with location and contact empty.
  EXPECT_EQ(dialog.Open(), (PreferenceFields{"server.lab", "11562", "", ""}));

  // Refusals: location and contact are stored all the same; nothing else; the log says why.
  EXPECT_FALSE(dialog.Ok({"server.lab", "", "Hall", "Ann"}));
  EXPECT_FALSE(dialog.Ok({"server.lab", "70000", "Hall", "Ann"}));
  EXPECT_FALSE(dialog.Ok({"gone.lab", "8000", "Hall", "Ann"}));
  EXPECT_EQ(text("Location"), "Hall");
  EXPECT_EQ(number("Port Number"), 11562u);
  EXPECT_EQ(restarts, 0);
  const std::string log = platform::fs::read_text(log_path).value_or("");
  for (const char* line : {"No data of Port Number", "Out of Port Number Range", "Invalid IP Address", "gone.lab"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }

  // The port is unchanged, so the fields are stored without a restart.
  EXPECT_TRUE(dialog.Ok({"server.lab", "11562", "Hall", "Ann"}));  // same port: no restart
  EXPECT_EQ(restarts, 0);
  EXPECT_TRUE(dialog.Ok({"", "8000", "Hall", "Ann"}));  // an empty server accepts every sender
  // Moving the port from 11562 to 8000 asks for exactly one restart.
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(number("Port Number"), 8000u);
  EXPECT_EQ(text("Server IP Address"), "");
  // The defaults are an empty server, port 11562 and empty location and contact.
  EXPECT_EQ(PreferenceDialog::Defaults(), (PreferenceFields{"", "11562", "", ""}));
}

}  // namespace
}  // namespace ravlin::tray
