// The configuration commands over the command port: their effects on the rules file, the
// registry and the mailer settings file, their log lines, and what they refuse.
#include <gtest/gtest.h>

#include "common/mailer_ini.h"
#include "platform/fs.h"
#include "protocol.h"
#include "rules_rewrite.h"
#include "support/agent_harness.h"

namespace {

using agent_test::AgentHarness;
using agent_test::UdpPeer;
using namespace std::string_literals;
using namespace zentari::mailer_entry;

// Builds one length-prefixed field: a single byte holding the text's size, then the text. For
// example, Field("W1_9:30") is the byte 7 followed by the seven characters.
std::string Field(const std::string& text) { return static_cast<char>(text.size()) + text; }

// Each test starts its own agent in SetUp and talks to it from a separate UDP peer, so the rules
// file, registry and mailer file begin fresh every time.
class ConfigCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { agent_.Start(); }

  // Sends a command and expects its "OK" (from `port`, the command port when 0).
  void Command(const std::string& request, std::uint16_t from_port = 0) {
    // Command waits up to 5000 ms for "OK\0". When from_port is nonzero it also checks which port
    // the reply came from, which is how the address tests see a rebind.
    server_.Send(request, agent_.Port());
    platform::net::SocketAddress from;
    const auto reply = server_.Receive(5000, &from);
    ASSERT_TRUE(reply) << "no reply to " << request.substr(0, 20);
    EXPECT_EQ(*reply, "OK\0"s);
    if (from_port != 0) {
      EXPECT_EQ(from.port, from_port);
    }
    // The End line follows the reply; wait for it so the log is complete.
    ASSERT_TRUE(agent_test::WaitFor([&] {
      const auto log = agent_.LogMessages();
      // The log counts as complete once its last line ends in " End". Without this wait, Logged
      // could run before the command's lines have been written.
      return !log.empty() && log.back().size() > 4 && log.back().substr(log.back().size() - 4) == " End";
    }));
  }
  // Reads Dovrin.ini again on every call, so it always sees the agent's latest write. `n` picks
  // one of the indexed entries, as the per-error-type settings do for 0 to 14.
  std::string Mailer(int entry, int n = 0) {
    std::string value;
    zentari::CMailerIni(agent_.File("Dovrin.ini")).ReadString(entry, value, n);
    return value;
  }
  bool Logged(const std::string& message) {
    const auto log = agent_.LogMessages();
    return std::find(log.begin(), log.end(), message) != log.end();
  }
  // An absent kalvi.ini reads as "<missing>", so a file that was never created cannot be taken for
  // an empty one.
  std::string Rules() { return platform::fs::read_file(agent_.File("kalvi.ini")).value_or("<missing>"); }

  AgentHarness agent_;
  UdpPeer server_;
};

// Holds one rule line under [RULES] and a [PC_START] section after it. The schedule cases show
// whether that later section survives.
const std::string kOldRules =
    "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_9:30\t= orvek.exe Ravlin\r\n[PC_START]\r\nstart=orvek.exe Ravlin\r\n";

TEST_F(ConfigCommandsTest, ScheduleSetRewritesTheRulesAfterTheirSectionLine) {
  // Each case shows how the rewrite works. Everything up to and including the exact "[RULES]" line
  // is kept and everything after it is dropped. Then the fixed Notification rule at *:40 is
  // written, followed by one "\t= orvek.exe Ravlin" line per pattern. A lower-case "[rules]" does
  // not match, so the whole text is kept and the line end missing after "x=y" is added. The byte
  // 0x90 is above 127, so it ends the list and W3 is lost. The length 0x20 (32) claims more than
  // the 7 bytes left, so the field becomes "W4_1:00".
  struct Case {
    const char* name;
    std::string old_rules;
    std::string list;
    std::string rules;
  } cases[] = {
      {"two patterns; the section after [RULES] is dropped", kOldRules,
       Field("D*/*/*_*:15") + Field("W1_9:30") + "\0"s,
       "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\n"
       "D*/*/*_*:15\t= orvek.exe Ravlin\r\nW1_9:30\t= orvek.exe Ravlin\r\n"},
      {"empty list", kOldRules, "\0"s,
       "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\n"},
      {"no [RULES] line: everything kept", "[VERSION]\r\nVer=1\r\n[rules]\r\nx=y", Field("d*/*/15_09:30"),
       "[VERSION]\r\nVer=1\r\n[rules]\r\nx=y\r\nD*/*/*_*:40\t= orvek.exe Notification\r\nd*/*/15_09:30\t= orvek.exe Ravlin\r\n"},
      {"length above 127 ends the list", kOldRules, Field("W2_8:00") + "\x90" + "W3_8:00",
       "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\nW2_8:00\t= orvek.exe Ravlin\r\n"},
      {"field past the datagram's end is cut", kOldRules, "\x20W4_1:00",
       "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\nW4_1:00\t= orvek.exe Ravlin\r\n"},
  };
  // Each successful rewrite starts ".\\kalvi.exe /R" exactly once, so the number of starts must
  // grow by one per case.
  int restarts = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("kalvi.ini"), c.old_rules));
    Command("ZAGENTSCSET:" + Field("target") + c.list);
    EXPECT_EQ(Rules(), c.rules) << c.name;
    // Ravlin.tmp must not be left behind after any rewrite.
    EXPECT_FALSE(platform::fs::exists(agent_.File("Ravlin.tmp"))) << c.name;
    EXPECT_EQ(agent_.starter.started().size(), static_cast<std::size_t>(++restarts)) << c.name;
  }
  EXPECT_EQ(agent_.starter.started().back(), ".\\kalvi.exe /R");
  EXPECT_TRUE(Logged("Ravlin Schedule Set Start"));
}

TEST_F(ConfigCommandsTest, ScheduleSetWithATargetThatOverrunsTheDatagramWritesOnlyTheFixedRule) {
  ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("kalvi.ini"), kOldRules));
  // The target's length byte is 0x7F (127), which reaches past the 5 bytes that follow. The target
  // therefore takes the rest of the datagram, the list is empty, and only the fixed rule is
  // written.
  Command("ZAGENTSCSET:\x7Fshort"s);
  EXPECT_EQ(Rules(), "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\n");
}

TEST_F(ConfigCommandsTest, ScheduleSetWithoutARulesFileChangesNothing) {
  // Without kalvi.ini the command still answers OK, but it neither creates the file nor starts
  // anything.
  Command("ZAGENTSCSET:" + Field("t") + Field("W1_9:30"));
  EXPECT_EQ(Rules(), "<missing>");
  EXPECT_TRUE(agent_.starter.started().empty());
}

TEST_F(ConfigCommandsTest, ScheduleEntriesThatAreNoTimePatternAreRefused) {
  ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("kalvi.ini"), kOldRules));
  // Only W5_7:45 is accepted. Refused: an entry carrying a tab and CR LF that would add rule
  // lines, words like "Start" and "[DEBUG]", one with " = rm x", and one with a trailing ";x".
  Command("ZAGENTSCSET:" + Field("t") + Field("D*/*/*_9:30\t= evil.exe\r\nD1") + Field("Start") + Field("[DEBUG]") +
          Field("D*/*/*_*:10 = rm x") + Field("W1_9:30;x") + Field("W5_7:45"));
  EXPECT_EQ(Rules(), "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\nW5_7:45\t= orvek.exe Ravlin\r\n");
  // The refusal log line shows CR and LF as the escapes \r and \n, so a single entry cannot split
  // the log into several lines.
  EXPECT_TRUE(Logged("Schedule entry refused(D*/*/*_9:30\t= evil.exe\\r\\nD1)"));
  EXPECT_TRUE(Logged("Schedule entry refused(Start)"));
}

TEST(RulesRewrite, KeepsALastLineWithoutItsEnd) {
  // The last line "Ver=1" has no line end, so one is added before the fixed rule. With "\n" input,
  // and with empty input, the new lines also end in "\n". Empty text has no [RULES] line, yet the
  // fixed rule and the pattern are still written.
  EXPECT_EQ(ravlin::RewriteRulesText("[VERSION]\nVer=1", {}), "[VERSION]\nVer=1\nD*/*/*_*:40\t= orvek.exe Notification\n");
  EXPECT_EQ(ravlin::RewriteRulesText("", {"W1_1:00"}), "D*/*/*_*:40\t= orvek.exe Notification\nW1_1:00\t= orvek.exe Ravlin\n");
}

TEST_F(ConfigCommandsTest, AddressSetRebindsAndAnswersFromTheNewPort) {
  const std::uint16_t old_port = agent_.Port();
  // An empty port field keeps the socket.
  Command("ZAGENTSET:" + Field("t") + Field("10.1.1.1") + "\0"s, old_port);
  EXPECT_EQ(agent_.Port(), old_port);

  // A free port to move to.
  std::uint16_t new_port = 0;
  {
    // The probe learns a free port from the system and releases it when the braces close, so the
    // agent can bind it.
    auto probe = platform::net::UdpSocket::create();
    ASSERT_TRUE(probe->bind(0));
    new_port = probe->local_port();
  }
  // The reply must come from new_port. After that the new port is stored as "Port Number", and a
  // connect test sent there is answered from it.
  Command("ZAGENTSET:" + Field("t") + Field("10.1.1.1") + Field(std::to_string(new_port)), new_port);
  EXPECT_EQ(agent_.Port(), new_port);
  std::uint32_t stored = 0;
  const auto registry_owner = platform::registry_or_unavailable(agent_.machine().open_registry());
  platform::Registry& registry = *registry_owner;
  EXPECT_TRUE(ravlin::SettingsRegistry(registry).ReadNumber("Port Number", stored));
  EXPECT_EQ(stored, new_port);
  Command("ZAGENTCONNECT:", new_port);
}

TEST_F(ConfigCommandsTest, AddressSetToAPortInUseKeepsTheOldSocketAndPort) {
  const std::uint16_t old_port = agent_.Port();
  UdpPeer occupant;  // holds 127.0.0.1:<its port>; binding any-address there fails
  auto blocker = platform::net::UdpSocket::create();
  ASSERT_TRUE(blocker->bind(0));
  const std::uint16_t taken = blocker->local_port();
  Command("ZAGENTSET:" + Field("t") + Field("") + Field(std::to_string(taken)), old_port);
  EXPECT_TRUE(Logged("bind sock1 failed(0.0.0.0:" + std::to_string(taken) + ")"));
  EXPECT_EQ(agent_.Port(), old_port);
  // Starts at 1, so reading 0 proves the stored value was rewritten to the harness's port value.
  std::uint32_t stored = 1;
  const auto registry_owner = platform::registry_or_unavailable(agent_.machine().open_registry());
  platform::Registry& registry = *registry_owner;
  EXPECT_TRUE(ravlin::SettingsRegistry(registry).ReadNumber("Port Number", stored));
  EXPECT_EQ(stored, 0u);  // the harness's port value, restored
}

TEST_F(ConfigCommandsTest, AddressSetToPortZeroTakesAPortTheSystemChooses) {
  const std::uint16_t old_port = agent_.Port();
  // Port "0" lets the system choose a port. The reply's source port must be neither the old one
  // nor 0.
  server_.Send("ZAGENTSET:" + Field("t") + Field("x") + Field("0"), old_port);
  platform::net::SocketAddress from;
  const auto reply = server_.Receive(5000, &from);
  ASSERT_TRUE(reply);
  EXPECT_NE(from.port, old_port);
  EXPECT_NE(from.port, 0);
}

std::string ParametersRequest(const std::string& port, const std::string& address = "ops@example.com",
                              const std::string& list = Field("W1_9:30") + "\0"s) {
  char lengths[8];
  std::snprintf(lengths, sizeof lengths, "%03zu", address.size());
  return "ZAGENTSETALL:" + Field("target") + "n" + lengths + address + "010smtp.local" + port + "xxxxx" + "0012" +
         "x" + list;
}

TEST_F(ConfigCommandsTest, ParametersSetWritesTheMailSettingsAndTheSchedule) {
  ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("kalvi.ini"), kOldRules));
  struct Case {
    std::string port;
    std::string stored;
  } cases[] = {{"00000", "25"}, {"65536", "25"}, {"08080", "8080"}, {"00587", "587"}};
  for (const Case& c : cases) {
    Command(ParametersRequest(c.port));
    EXPECT_EQ(Mailer(kSmtpServerPortNumber), c.stored) << c.port;
    EXPECT_TRUE(Logged("SMTP Port Change(" + c.stored + ")")) << c.port;
  }
  EXPECT_EQ(Mailer(kNotification), "ON");
  EXPECT_EQ(Mailer(kNotificationEmailAddress), "ops@example.com");
  EXPECT_EQ(Mailer(kSmtpServerAddress), "smtp.local");
  EXPECT_EQ(Rules(), "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\nW1_9:30\t= orvek.exe Ravlin\r\n");
  EXPECT_TRUE(Logged("E-mail Notification ON"));
  EXPECT_TRUE(Logged("Email Notification Address(ops@example.com)"));
}

TEST_F(ConfigCommandsTest, ParametersFormatErrorStopsAfterTheEntriesAlreadyWritten) {
  // The parts are read in order, and the first error stops the command. Whatever was written
  // before the error stays.
  ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("kalvi.ini"), kOldRules));
  zentari::CMailerIni(agent_.File("Dovrin.ini")).WriteString(kSmtpServerAddress, "kept.example");
  struct Case {
    std::string request;
    std::string error;
    std::string server_after;
  } cases[] = {
      {ParametersRequest("00025", "ops @example.com"), "Parameter format error(-no email)", "kept.example"},
      {"ZAGENTSETALL:" + Field("t") + "x01", "Parameter format error(-no mail length)", "kept.example"},
      {ParametersRequest("0 025"), "Parameter format error(-no smtp port)", "smtp.local"},
      {ParametersRequest("00025").substr(0, 60), "Parameter format error(-no schedule length)", "smtp.local"},
  };
  for (const Case& c : cases) {
    Command(c.request);
    EXPECT_TRUE(Logged(c.error)) << c.error;
    EXPECT_EQ(Mailer(kSmtpServerAddress), c.server_after) << c.error;
  }
  // Every case stops before the schedule part, so kalvi.ini still holds kOldRules.
  EXPECT_EQ(Rules(), kOldRules);            // the schedule part never ran
}

TEST_F(ConfigCommandsTest, NotificationSetWritesFifteenErrorTypeRules) {
  std::string records;
  // The expectations show each 7-character record as a send flag ('1' is on), a 5-digit delay and
  // a send-once flag. So "0001200" gives OFF, 120, OFF.
  for (int n = 0; n < 15; ++n) records += n == 0 ? "1000001" : n == 1 ? "0001200" : "1003000";
  // In the header, "1" switches resolved email on and "0" switches ignoring sleep messages off.
  Command("ZANOTIFICATIONSET:" + Field("t") + "xxx" + "1" + "0" + "x" + "002" + "ab" + records);
  EXPECT_EQ(Mailer(kResolvedEmail), "ON");
  EXPECT_EQ(Mailer(kIgnoreSleepMessage), "OFF");
  EXPECT_EQ(Mailer(kEmailSend, 0), "ON");
  EXPECT_EQ(Mailer(kEmailDelay, 0), "0");
  EXPECT_EQ(Mailer(kEmailSendOnce, 0), "ON");
  EXPECT_EQ(Mailer(kEmailSend, 1), "OFF");
  EXPECT_EQ(Mailer(kEmailDelay, 1), "120");
  EXPECT_EQ(Mailer(kEmailSendOnce, 1), "OFF");
  EXPECT_EQ(Mailer(kEmailDelay, 14), "300");

  // Cut short: positions past the end read as NUL, which counts as on.
  Command("ZANOTIFICATIONSET:" + Field("t") + "xxx00x000" + "0005000");
  EXPECT_EQ(Mailer(kEmailSend, 0), "OFF");
  EXPECT_EQ(Mailer(kEmailDelay, 0), "500");
  EXPECT_EQ(Mailer(kEmailSend, 1), "ON");
  EXPECT_EQ(Mailer(kEmailDelay, 1), "0");
}

TEST_F(ConfigCommandsTest, SmtpSecuritySetTakesEachTagAndEmptiesTheMissingOnes) {
  // "[ENC]1x" stores 1. Tags that are absent, like [DOM], are emptied. [CER] with no value, and
  // NTLM with no tag, are stored as "0".
  Command("ZASMTPSECURITYSET:" + Field("t") + "[FRM]me@example.com[AUT]2[USER]0a1b[PASS]c2d3[ENC]1x[CER]");
  EXPECT_EQ(Mailer(kAuthType), "2");
  EXPECT_EQ(Mailer(kUserName), "0a1b");
  EXPECT_EQ(Mailer(kPassWord), "c2d3");
  EXPECT_EQ(Mailer(kDomainName), "");
  EXPECT_EQ(Mailer(kUseNtlm), "0");
  EXPECT_EQ(Mailer(kEncryptionType), "1");
  EXPECT_EQ(Mailer(kUseCertificate), "0");
  EXPECT_EQ(Mailer(kFromAddress), "me@example.com");
  EXPECT_TRUE(Logged("SetSmtpSecurity Params Auth Type\t(2)"));
}

TEST_F(ConfigCommandsTest, ValuesThatWouldAddLinesAreRefused) {
  // The second request puts CR LF into the domain. That value alone is refused: Domain Name keeps
  // "corp", while [USER] from the same request is still written as u2.
  Command("ZASMTPSECURITYSET:" + Field("t") + "[DOM]corp[USER]u1");
  Command("ZASMTPSECURITYSET:" + Field("t") + "[DOM]x\r\n[MAILER]\r\nVersion=9\r\n[USER]u2");
  EXPECT_EQ(Mailer(kDomainName), "corp");  // refused: keeps its value
  EXPECT_EQ(Mailer(kUserName), "u2");
  // Version keeps its default and the file gains no "Version=9" line, so the refused value added
  // no section or key.
  EXPECT_EQ(Mailer(kVersion), zentari::kMailerKeys[kVersion].default_text);
  const std::string ini = platform::fs::read_file(agent_.File("Dovrin.ini")).value_or("");
  EXPECT_EQ(ini.find("Version=9"), std::string::npos);
  EXPECT_TRUE(Logged("Value refused for Domain Name: control character"));
  // The log line of the request stays one line.
  EXPECT_TRUE(Logged("SetSmtpSecurity Params([DOM]x\\r\\n[MAILER]\\r\\nVersion=9\\r\\n[USER]u2)"));
}

TEST_F(ConfigCommandsTest, ReportSetSwitchesOnOnlyForUpperCaseOn) {
  // Only "ON" in upper case turns the report on. "on" stores OFF, and a [FORMAT] missing from the
  // request empties the format.
  Command("ZAREPORTSET:" + Field("t") + "[REPRT]ON[FORMAT]CSV[EMAILADDRESS]a@b.c;d@e.f");
  EXPECT_EQ(Mailer(kEmailReport), "ON");
  EXPECT_EQ(Mailer(kReportFormat), "CSV");
  EXPECT_EQ(Mailer(kReportEmailAddress), "a@b.c;d@e.f");
  Command("ZAREPORTSET:" + Field("t") + "[REPRT]on[EMAILADDRESS]x@y");
  EXPECT_EQ(Mailer(kEmailReport), "OFF");
  EXPECT_EQ(Mailer(kReportFormat), "");
  EXPECT_TRUE(Logged("SetReportParameters report (on)"));
}

}  // namespace
