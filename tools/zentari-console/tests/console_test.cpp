// The console's requests as a real agent reads them, and its reading of the agent's replies.
#include <gtest/gtest.h>

#include "client.h"
#include "common/mailer_ini.h"
#include "platform/fs.h"
#include "requests.h"
#include "support/agent_harness.h"

namespace {

using namespace zentari::mailer_entry;
using namespace std::string_literals;

// The agent is started afresh for each test, so files and settings written by one test do not
// reach the next.
class ConsoleAgainstAgentTest : public ::testing::Test {
 protected:
  void SetUp() override { agent_.Start(); }
  console::AgentClient Client() { return console::AgentClient("127.0.0.1", agent_.Port(), 5000); }
  // The request must have been built. It is sent over a new client, and the reply must be exactly
  // "OK" followed by a NUL; the s suffix keeps that NUL inside the expected string.
  void Acknowledged(const console::Request& request) {
    ASSERT_TRUE(request.ok()) << request.error;
    auto client = Client();
    const auto reply = client.Exchange(request.bytes);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "OK\0"s);
  }
  // Reads one entry of Dovrin.ini in the agent's folder. n picks the instance of an indexed entry,
  // as the error-type entries below use 3 and 14. The result of ReadString is not checked, so a
  // failed read gives an empty string.
  std::string Mailer(int entry, int n = 0) {
    std::string value;
    zentari::CMailerIni(agent_.File("Dovrin.ini")).ReadString(entry, value, n);
    return value;
  }

  agent_test::AgentHarness agent_;
};

TEST_F(ConsoleAgainstAgentTest, IdentityIsReadBack) {
  // The location is stored before the request so that the agent's reply carries it, and the
  // described identity must show it on its own padded line.
  agent_.settings().WriteString("Location", "Hall 2");
  auto client = Client();
  const auto reply = client.Exchange("ZAREFRESH:");
  ASSERT_TRUE(reply);
  const auto identity = console::ParseIdentityReply(*reply, "ZAREFRESH:");
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->host_name, "agent-host");
  EXPECT_EQ(identity->address, "127.0.0.1");
  EXPECT_EQ(identity->location, "Hall 2");
  EXPECT_EQ(identity->mac_address, "00:0c:29:ab:cd:ef");
  EXPECT_EQ(identity->version, "3.2");
  EXPECT_NE(console::DescribeIdentity(*identity).find("  location     Hall 2\n"), std::string::npos);
}

TEST_F(ConsoleAgainstAgentTest, FetchReassemblesTheDataFile) {
  std::string file;
  // 300 lines of 15 to 17 bytes come to about 5000 bytes. That spans several 2048-byte datagrams,
  // so reassembly across datagrams is exercised.
  for (int i = 0; i < 300; ++i) file += "\"PRINTER\",\"" + std::to_string(i) + "\"\r\n";
  ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("Ravlin.dat"), file));
  auto client = Client();
  const auto upload = client.Fetch(500);
  EXPECT_TRUE(upload.complete());
  // The expected data is the file after text_from_disk, not the raw bytes written.
  EXPECT_EQ(upload.data(), platform::fs::text_from_disk(file));

  // Without the data file, a fresh client must receive the agent's one-line-feed answer.
  platform::fs::remove_file(agent_.File("Ravlin.dat"));
  auto again = Client();
  EXPECT_TRUE(again.Fetch(500).no_data_file());
}

TEST_F(ConsoleAgainstAgentTest, ConfigurationRequestsReachTheirEntries) {
  // The [RULES] section must already exist for the schedule pattern to be written under it.
  ASSERT_TRUE(platform::fs::write_file_atomic(agent_.File("kalvi.ini"), "[VERSION]\r\nVer=1\r\n[RULES]\r\n"));
  Acknowledged(console::ParametersSetRequest("srv", {true, "ops@example.com", "smtp.example.com", 587}, {"W1_9:30"}));
  EXPECT_EQ(Mailer(kNotification), "ON");
  EXPECT_EQ(Mailer(kNotificationEmailAddress), "ops@example.com");
  EXPECT_EQ(Mailer(kSmtpServerAddress), "smtp.example.com");
  EXPECT_EQ(Mailer(kSmtpServerPortNumber), "587");
  EXPECT_NE(platform::fs::read_file(agent_.File("kalvi.ini"))->find("W1_9:30\t= orvek.exe Ravlin\r\n"), std::string::npos);

  console::NotificationSettings notification;
  notification.resolved_mail = true;
  // Only rule 3 is set. Rule 14 keeps its defaults, which must read back as "OFF" and "0".
  notification.rules[3] = {true, 120, false};
  Acknowledged(console::NotificationSetRequest("", notification));
  EXPECT_EQ(Mailer(kResolvedEmail), "ON");
  EXPECT_EQ(Mailer(kIgnoreSleepMessage), "OFF");
  EXPECT_EQ(Mailer(kEmailSend, 3), "ON");
  EXPECT_EQ(Mailer(kEmailDelay, 3), "120");
  EXPECT_EQ(Mailer(kEmailSend, 14), "OFF");
  EXPECT_EQ(Mailer(kEmailDelay, 14), "0");

  Acknowledged(console::SmtpSecuritySetRequest("", {{"[AUT]", "1"}, {"[FRM]", "agent@example.com"}}));
  EXPECT_EQ(Mailer(kAuthType), "1");
  EXPECT_EQ(Mailer(kFromAddress), "agent@example.com");
  Acknowledged(console::ReportSetRequest("", {{"[REPRT]", "ON"}, {"[FORMAT]", "XML"}}));
  EXPECT_EQ(Mailer(kEmailReport), "ON");
  EXPECT_EQ(Mailer(kReportFormat), "XML");
  Acknowledged(console::ScheduleSetRequest("", {}));
  EXPECT_EQ(*platform::fs::read_file(agent_.File("kalvi.ini")),
            "[VERSION]\r\nVer=1\r\n[RULES]\r\nD*/*/*_*:40\t= orvek.exe Notification\r\n");
}

// Each case breaks one limit: 128 bytes is one over kMaxFieldBytes, an empty pattern, a blank in
// the mail address, a "[" inside a tagged value, a non-digit port, and an empty server name.
TEST(ConsoleRequests, RefuseWhatTheDatagramCannotCarry) {
  EXPECT_FALSE(console::ScheduleSetRequest("", {std::string(128, 'D')}).ok());
  EXPECT_FALSE(console::ScheduleSetRequest("", {""}).ok());
  EXPECT_FALSE(console::ParametersSetRequest("", {true, "a b@c", "s", 25}, {}).ok());
  EXPECT_FALSE(console::SmtpSecuritySetRequest("", {{"[USER]", "a[b"}}).ok());
  EXPECT_FALSE(console::AddressSetRequest("", "", "12a").ok());
  EXPECT_FALSE(console::DiscoverRequest("").ok());
}

TEST(ConsoleReplies, IdentityReplyThatRunsPastItsEndIsRefused) {
  // The length byte announces 5 bytes but only 2 follow. The literal is split so that "ab" is not
  // read as more hex digits of the escape.
  EXPECT_FALSE(console::ParseIdentityReply("ZAGENTADD:\x05" "ab"s, "ZAGENTADD:"));
  EXPECT_FALSE(console::ParseIdentityReply("ZAREFRESH:", "ZAGENTADD:"));
  // The six fields are host "h" (length 1), four empty fields and version "3.2" (length 3), then
  // the closing NUL. The split after \x03 again keeps "3" out of the escape.
  const auto identity = console::ParseIdentityReply("ZAGENTADD:\x01h\0\0\0\0\x03" "3.2\0"s, "ZAGENTADD:");
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->host_name, "h");
  EXPECT_EQ(identity->version, "3.2");
}

TEST(ConsoleUpload, ShortDatagramEndsTheUpload) {
  console::UploadAssembler upload;
  // 2048 bytes is exactly kUploadDatagramBytes and not shorter, so the upload stays open. The
  // 4-byte "tail" ends it, giving 2048 + 4 = 2052 bytes.
  EXPECT_TRUE(upload.Add(std::string(2048, 'a')));
  EXPECT_FALSE(upload.Add("tail"));
  EXPECT_TRUE(upload.complete());
  EXPECT_EQ(upload.data().size(), 2052u);
}

}  // namespace
