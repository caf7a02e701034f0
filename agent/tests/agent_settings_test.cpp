// The agent service's start steps on the settings key.
#include "agent_settings.h"

#include <gtest/gtest.h>

#include "common/mailer_ini.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"

namespace ravlin {
namespace {

class AgentSettingsTest : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir_{"agent-settings"};
  std::unique_ptr<platform::Registry> registry_ =
      platform::registry_or_unavailable(platform::Machine(dir_.path()).open_registry());
  SettingsRegistry settings_{*registry_};
  std::string mailer_ini_ = platform::fs::join(dir_.path(), "Dovrin.ini");

  std::string Text(const char* name) {
    std::string value;
    return settings_.ReadString(name, kSettingBufferSize, value) ? value : "<absent>";
  }
  std::uint32_t Number(const char* name) {
    std::uint32_t value = 0;
    return settings_.ReadNumber(name, value) ? value : 0xFFFFFFFFu;
  }
};

TEST_F(AgentSettingsTest, FirstStartOnAMachineWithoutTheKey) {
  WriteServiceVersion(settings_);
  settings_.WriteString("Order", "Run");
  const LogDecision log = DecideLog(settings_);
  CreateMissingPortValues(settings_);
  EXPECT_FALSE(log.on);
  EXPECT_EQ(Text("Version"), "3.2");
  EXPECT_EQ(Text("Get Log"), "NG");
  EXPECT_EQ(Text("Log File"), ".\\agent.log");
  EXPECT_EQ(Number("Port Number"), 11562u);
  EXPECT_EQ(Number("Discovery Port Number"), 11563u);
}

TEST_F(AgentSettingsTest, LogIsOnOnlyForExactlyOk) {
  settings_.WriteString("Log File", "x.log");
  for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{{"OK", true}, {"ok", false}, {"NG", false}}) {
    settings_.WriteString("Get Log", value);
    const LogDecision log = DecideLog(settings_);
    EXPECT_EQ(log.on, on) << value;
    if (on) {
      EXPECT_EQ(log.path, "x.log");
    }
  }
}

TEST_F(AgentSettingsTest, SettingOptions) {
  struct Case {
    std::vector<std::string> arguments;
    const char* value;
    std::string expected;
  } cases[] = {
      {{"-slHall 2"}, "Location", "Hall 2"},
      {{"/scIT desk\nignored"}, "Contact", "IT desk"},
      {{"-srC:\\Zentari"}, "Current Directory", "C:\\Zentari"},
      {{"-sa-anything"}, "Location", "<absent>"},
  };
  for (const Case& c : cases) {
    settings_.DeleteValue("Location");
    ApplySettingOptions(settings_, c.arguments, mailer_ini_);
    EXPECT_EQ(Text(c.value), c.expected) << c.arguments[0];
  }
  for (const auto& [text, port] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"0", 11562}, {"70000", 11562}, {"abc", 11562}, {"", 11562}, {"8000", 8000}}) {
    ApplySettingOptions(settings_, {"-sp" + text}, mailer_ini_);
    EXPECT_EQ(Number("Port Number"), port) << text;
  }
}

TEST_F(AgentSettingsTest, ResetOptionRestoresDefaultsAndTheMailerBasics) {
  settings_.WriteString("Location", "Hall");
  settings_.WriteNumber("Port Number", 9000);
  const zentari::CMailerIni ini(mailer_ini_);
  ini.WriteBool(zentari::mailer_entry::kNotification, 1);
  ini.WriteString(zentari::mailer_entry::kSmtpServerAddress, "smtp.example");
  ApplySettingOptions(settings_, {"-sdx"}, mailer_ini_);
  EXPECT_EQ(Text("Location"), "");
  EXPECT_EQ(Text("Get Log"), "NG");
  EXPECT_EQ(Number("Port Number"), 11562u);
  std::string value;
  ini.ReadString(zentari::mailer_entry::kNotification, value);
  EXPECT_EQ(value, "OFF");
  ini.ReadString(zentari::mailer_entry::kSmtpServerAddress, value);
  EXPECT_EQ(value, "");
  ini.ReadString(zentari::mailer_entry::kSmtpServerPortNumber, value);
  EXPECT_EQ(value, "25");
}

}  // namespace
}  // namespace ravlin
