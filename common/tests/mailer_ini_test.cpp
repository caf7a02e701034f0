/*
 * Tests CMailerIni against a real settings file in a temporary folder. It covers the key table
 * order, suffixed key names, table defaults when the file is absent, switch and integer parsing,
 * refusals by the typed readers, and the texts the writers store. It also checks that equal key
 * names in different sections, and different error types, keep separate values. A plain CIniFiles
 * on the same path reads and plants raw values beside the mailer layer.
 */
#include "common/mailer_ini.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"

namespace zentari {
namespace {

namespace e = mailer_entry;

class MailerIniTest : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir_{"mailer-ini"};
  std::string path_ = platform::fs::join(dir_.path(), "Dovrin.ini");
  CMailerIni mailer_{path_};
  // This second view of the same file bypasses the key table, so tests can inspect stored text and
  // write values CMailerIni would not.
  CIniFiles raw_{path_};
};

TEST(MailerKeyTable, RowsAreInEntryOrder) {
  // Lookups index the table by entry number, so row i must hold entry i.
  for (std::size_t i = 0; i < kMailerKeys.size(); ++i) EXPECT_EQ(kMailerKeys[i].entry, static_cast<int>(i));
}

TEST(MailerKeyName, SuffixOnlyForPerErrorTypeEntries) {
  struct Case {
    int entry;
    int n;
    const char* expected;
  };
  // Only Error Name through Email Send Once take the " n" suffix. -1 and kMailerKeyCount lie just
  // outside the table and give empty names.
  const Case cases[] = {
      {e::kErrorName, 0, "Error Name 0"},
      {e::kEmailSend, 3, "Email Send 3"},
      {e::kEmailDelay, 7, "Email Delay 7"},
      {e::kEmailDelay, 14, "Email Delay 14"},
      {e::kEmailSendOnce, 2, "Email Send Once 2"},
      {e::kSmtpServerPortNumber, 7, "SMTP Server Port Number"},
      {e::kResolvedEmailSubject, 5, "Resolved Email Subject"},
      {e::kEmailReport, 1, "Email Report"},
      {-1, 0, ""},
      {static_cast<int>(kMailerKeyCount), 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CMailerIni::KeyName(c.entry, c.n), c.expected) << c.entry << "/" << c.n;
}

TEST_F(MailerIniTest, AbsentFileReadsTableDefaults) {
  // The file must not exist, and the last check shows that reading defaults does not create it.
  ASSERT_FALSE(platform::fs::exists(path_));
  int flag = -1;
  // Notification and Email Report have empty defaults, which are not "OFF" and so read as 1.
  EXPECT_TRUE(mailer_.ReadBool(e::kNotification, flag));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(mailer_.ReadBool(e::kResolvedEmail, flag));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(mailer_.ReadBool(e::kSerialAddSubject, flag));
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(mailer_.ReadBool(e::kEmailSend, flag, 9));  // default "0" is not "OFF"
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(mailer_.ReadBool(e::kEmailReport, flag));
  EXPECT_EQ(flag, 1);

  int number = -1;
  EXPECT_TRUE(mailer_.ReadInt(e::kAuthType, number));
  EXPECT_EQ(number, 0);
  EXPECT_TRUE(mailer_.ReadInt(e::kSmtpServerPortNumber, number));  // empty default: 0, out of range
  EXPECT_EQ(number, 0);
  EXPECT_TRUE(mailer_.ReadInt(e::kVersion, number));  // "1.0": the leading digits
  EXPECT_EQ(number, 1);

  std::string text;
  EXPECT_TRUE(mailer_.ReadString(e::kReportSubject, text));
  EXPECT_EQ(text, "[Zentari] Local Devices Report");
  EXPECT_TRUE(mailer_.ReadString(e::kReportFilename, text));
  EXPECT_EQ(text, ".\\localdevice_log");
  EXPECT_FALSE(platform::fs::exists(path_));
}

TEST_F(MailerIniTest, OnlyExactOffIsOff) {
  struct Case {
    const char* stored;
    int expected;
  };
  // (Blanks around a value are not part of it in an INI file, so "OFF " is not among them.)
  const Case cases[] = {{"OFF", 0}, {"off", 1}, {"Off", 1}, {"OFFx", 1}, {"OF", 1}, {"ON", 1}, {"0", 1}, {"", 1}};
  // Each case overwrites the same key through raw_, so every read sees only that case's text.
  for (const Case& c : cases) {
    ASSERT_TRUE(raw_.Write("NOTIFICATION", "Notification", c.stored));
    int flag = -1;
    EXPECT_TRUE(mailer_.ReadBool(e::kNotification, flag));
    EXPECT_EQ(flag, c.expected) << '"' << c.stored << '"';
  }
}

TEST_F(MailerIniTest, ReadIntTakesLeadingDigitsAndMapsEmptyToDefault) {
  struct Case {
    const char* stored;
    int expected;
  };
  // "12abc" stops at the first non-digit, and "abc" has no digits, giving 0. An empty value falls
  // back to the Email Delay default "0". "99999999999" saturates at INT_MAX.
  const Case cases[] = {{"12abc", 12}, {"", 0},   {"abc", 0},      {"99999", 99999},
                        {"-3", -3},    {"7 8", 7}, {"99999999999", 2147483647}};
  for (const Case& c : cases) {
    // Each case is written under "Email Delay 3", a suffixed per-error-type key.
    ASSERT_TRUE(mailer_.WriteString(e::kEmailDelay, c.stored, 3));
    int number = -1;
    EXPECT_TRUE(mailer_.ReadInt(e::kEmailDelay, number, 3));
    EXPECT_EQ(number, c.expected) << '"' << c.stored << '"';
  }
  // An empty value goes back to a non-empty table default.
  ASSERT_TRUE(mailer_.WriteString(e::kLanguageId, ""));
  int language = -1;
  // The empty LanguageID falls back to its table default "1".
  EXPECT_TRUE(mailer_.ReadInt(e::kLanguageId, language));
  EXPECT_EQ(language, 1);
}

TEST_F(MailerIniTest, TypedReadersRefuseOtherTypesAndLeaveTargetUnchanged) {
  ASSERT_TRUE(mailer_.WriteString(e::kSmtpServerAddress, "42"));
  ASSERT_TRUE(mailer_.WriteString(e::kNotification, "OFF"));
  int target = 77;
  EXPECT_FALSE(mailer_.ReadInt(e::kSmtpServerAddress, target));  // string
  EXPECT_FALSE(mailer_.ReadInt(e::kNotification, target));       // switch
  EXPECT_FALSE(mailer_.ReadBool(e::kSmtpServerAddress, target));  // string
  EXPECT_FALSE(mailer_.ReadBool(e::kAuthType, target));           // integer
  // -1 and 31 lie outside the table, which ends at entry 30. Every refusal above must leave target
  // at 77.
  EXPECT_FALSE(mailer_.ReadInt(-1, target));
  EXPECT_FALSE(mailer_.ReadBool(31, target));
  EXPECT_EQ(target, 77);

  // ReadString reads every type but reports whether the entry is a string.
  std::string text;
  // Reading a switch returns false because it is not a string entry, yet the text is still
  // delivered.
  EXPECT_FALSE(mailer_.ReadString(e::kNotification, text));
  EXPECT_EQ(text, "OFF");
  EXPECT_TRUE(mailer_.ReadString(e::kSmtpServerAddress, text));
  EXPECT_EQ(text, "42");
}

TEST_F(MailerIniTest, WritersStoreTextsUnderKeyAndSection) {
  EXPECT_TRUE(mailer_.WriteBool(e::kNotification, 1));
  // Any value other than 1, here 2, is stored as "OFF".
  EXPECT_TRUE(mailer_.WriteBool(e::kResolvedEmail, 2));
  EXPECT_TRUE(mailer_.WriteBool(e::kEmailSendOnce, 0, 4));
  // A negative integer keeps its sign in the stored text under the suffixed key.
  EXPECT_TRUE(mailer_.WriteInt(e::kEmailDelay, -12, 14));
  EXPECT_TRUE(mailer_.WriteInt(e::kSmtpServerPortNumber, 587));

  std::string out;
  raw_.Read("NOTIFICATION", "Notification", "", out);
  EXPECT_EQ(out, "ON");
  raw_.Read("NOTIFICATION", "Resolved Email", "", out);
  EXPECT_EQ(out, "OFF");
  raw_.Read("NOTIFICATION", "Email Send Once 4", "", out);
  EXPECT_EQ(out, "OFF");
  raw_.Read("NOTIFICATION", "Email Delay 14", "", out);
  EXPECT_EQ(out, "-12");
  raw_.Read("SMTPSERVER", "SMTP Server Port Number", "", out);
  EXPECT_EQ(out, "587");

  // Entry 31 is past the table, so nothing is written.
  EXPECT_FALSE(mailer_.WriteString(31, "x"));
}

TEST_F(MailerIniTest, PresentEmptyValueIsNotTheDefault) {
  // The empty write makes the key present, so the read returns it instead of the table default.
  ASSERT_TRUE(mailer_.WriteString(e::kReportSubject, ""));
  std::string text = "stale";
  EXPECT_TRUE(mailer_.ReadString(e::kReportSubject, text));
  EXPECT_EQ(text, "");
}

TEST_F(MailerIniTest, SameKeyNamesInDifferentSectionsAreIndependent) {
  ASSERT_TRUE(mailer_.WriteString(e::kNotificationEmailAddress, "errors@example.test"));
  ASSERT_TRUE(mailer_.WriteString(e::kReportEmailAddress, "reports@example.test"));
  ASSERT_TRUE(mailer_.WriteString(e::kNotificationSubject, "[Errors]"));

  std::string text;
  mailer_.ReadString(e::kNotificationEmailAddress, text);
  EXPECT_EQ(text, "errors@example.test");
  mailer_.ReadString(e::kReportEmailAddress, text);
  EXPECT_EQ(text, "reports@example.test");
  mailer_.ReadString(e::kNotificationSubject, text);
  EXPECT_EQ(text, "[Errors]");
  // Report Subject was never written, so its own table default appears, not Notification's
  // "[Errors]".
  mailer_.ReadString(e::kReportSubject, text);
  EXPECT_EQ(text, "[Zentari] Local Devices Report");

  // Writing the Report subject must leave the Notification key of the same name unchanged.
  ASSERT_TRUE(mailer_.WriteString(e::kReportSubject, "[Report]"));
  mailer_.ReadString(e::kNotificationSubject, text);
  EXPECT_EQ(text, "[Errors]");
}

TEST_F(MailerIniTest, ErrorTypesKeepSeparateValues) {
  ASSERT_TRUE(mailer_.WriteBool(e::kEmailSend, 0, 3));
  int flag = -1;
  EXPECT_TRUE(mailer_.ReadBool(e::kEmailSend, flag, 3));
  EXPECT_EQ(flag, 0);
  // Error type 4 was never written, so it takes the default "0", which reads as on.
  EXPECT_TRUE(mailer_.ReadBool(e::kEmailSend, flag, 4));
  EXPECT_EQ(flag, 1);
}

}  // namespace
}  // namespace zentari
