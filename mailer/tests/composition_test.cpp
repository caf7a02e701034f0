// Mail composition: the text table, the template's blocks and markers, and the subject and body
// of error and resolved mails as the SMTP library receives them.
#include <gtest/gtest.h>

#include "mail_composer.h"
#include "mail_template.h"
#include "platform/clock.h"
#include "text_table.h"

namespace dovrin {
namespace {

// Quoted cells keep their comma ("Hello, admin") and their edge blanks ("Resolved: "). Some ids
// have empty texts, so they render as nothing.
const char* const kTexts =
    "MES000090003,Toner Low,Toner niedrig\r\n"
    "MES000090007,Fuser Error,Fixierfehler\r\n"
    "MES000099000,Printer alert:,Druckermeldung:\r\n"
    "MES000099010,,\r\n"
    "MES000099011,,\r\n"
    "MES000099003,\"Resolved: \",\"Behoben: \"\r\n"
    "MES000099005,,\r\n"
    "MES000099013,\"Model: \",\"Modell: \"\r\n"
    "MES000099016,\"Serial: \",\"Serie: \"\r\n"
    "MES000099017,\"Pages: \",\"Seiten: \"\r\n"
    "MES000099018,\" pages\",\" Seiten\"\r\n"
    "MES000099020,\"Hello, admin\",Hallo\r\n"
    "MES000070026,PC,PC\r\n"
    "MES000070031,IP,IP\r\n"
    "MES000070032,Location,Standort\r\n"
    "NIC002040000,Port,Anschluss\r\n";

// The template has subject and body blocks for types 1 and 2. The type 1 body holds a status list,
// a list marked isURL that is followed by a URL line, and a line with an unknown id.
const char* const kTemplate =
    "<!--MRD_Maildata:Subject:001-->\n"
    "subject text, not used\n"
    "<!--MRD_Maildata:Body:1-->\n"
    "<!--MRD_MES:MES000099020-->\n"
    "<!--MRD_INPUT_MES--> detected<!--MRD_INPUT_FLASH_URL:http://x-->\n"
    "<!--MRD_Status_List:A-->\n"
    "A,B,C\n"
    "<!--MRD_Status_List:isURL:isURL-->\n"
    "http://skipped\n"
    "<!--MRD_MES:MES999999999--> never shown\n"
    "after the failing line\n"
    "<!--MRD_Maildata:Subject:2-->\n"
    "s\n"
    "<!--MRD_Maildata:Body:2-->\n"
    "Resolved: <!--MRD_INPUT_MES-->\r\n";

// A missing id and a language beyond the line's fields both give "". A default-built table fails
// every lookup.
TEST(TextTable, LanguagesQuotesAndMissingIds) {
  const auto table = TextTable::FromText(kTexts);
  EXPECT_EQ(table.T("MES000099020", 1), "Hello, admin");
  EXPECT_EQ(table.T("MES000099020", 2), "Hallo");
  EXPECT_EQ(table.T("MES000090003", 2), "Toner niedrig");
  EXPECT_EQ(table.T("MES000099003", 1), "Resolved: ");
  EXPECT_EQ(table.T("MES000099999", 1), "");
  EXPECT_EQ(table.T("MES000090003", 3), "");
  std::string text;
  EXPECT_FALSE(table.Lookup("MES000090003", 1, text, 5));  // does not fit the caller's buffer
  EXPECT_FALSE(TextTable().Lookup("MES000090003", 1, text));
}

// The test expects the list "A,B,C" to become marker lines for A and B only. It expects the isURL
// list and its URL line to be left out. There is no block for type 3.
TEST(MailTemplate, BlocksListsAndMarkers) {
  const auto mail_template = MailTemplate::FromText(kTemplate);
  const MailType* error = mail_template.Type(kErrorMailType);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->has_subject);
  EXPECT_EQ(error->body_lines, (std::vector<std::string>{"<!--MRD_MES:MES000099020-->",
                                                         "<!--MRD_INPUT_MES--> detected<!--MRD_INPUT_FLASH_URL:http://x-->",
                                                         "<!--MRD_OID_DATA:A-->", "<!--MRD_OID_DATA:B-->",
                                                         "<!--MRD_MES:MES999999999--> never shown",
                                                         "after the failing line"}));
  EXPECT_EQ(mail_template.Type(3), nullptr);

  const auto texts = TextTable::FromText(kTexts);
  struct Case {
    std::string line;
    std::optional<std::string> rendered;
  };
  // The last argument of RenderBodyLine fills INPUT_MES. OID_DATA and unknown markers render as
  // nothing. An unclosed marker or an unknown MES id makes the whole line fail. A 600-character
  // line is cut to 511, kTextBufferSize less the terminator, and loses its CR LF.
  const Case cases[] = {
      {"<!--MRD_INPUT_MES--> word", "Toner Low word\r\n"},
      {"plain", "plain\r\n"},
      {"<!--MRD_OID_DATA:A-->x<!--MRD_OTHER-->", "x\r\n"},
      {"open <!--MRD_MES:MES000099020", std::nullopt},
      {"<!--MRD_MES:MES000000001-->", std::nullopt},
      {std::string(600, 'z'), std::string(511, 'z')},  // cut at the buffer, no room for the line end
  };
  for (const Case& c : cases) EXPECT_EQ(MailTemplate::RenderBodyLine(c.line, texts, 1, "MES000090003"), c.rendered) << c.line;
}

// Records every send. An empty recipient answers 1 and any other answers 0, so tests can tell
// failed sends from sent ones.
class RecordingSmtp : public SmtpLibrary {
 public:
  void WinsockStart() override {}
  void WinsockClose() override {}
  int CheckMailServerEx(const SmtpAccount&) override { return 0; }
  int SendMailEx(const std::string& body, const std::string& subject, const std::string& recipient, int language,
                 const SmtpAccount&, const std::string& file_name, int size_hint) override {
    sent.push_back({body, subject, recipient, language, file_name, size_hint});
    return recipient.empty() ? 1 : 0;
  }
  struct Sent {
    std::string body, subject, recipient;
    int language;
    std::string file_name;
    int size_hint;
  };
  std::vector<Sent> sent;
};

class FixedHost : public HostIdentity {
 public:
  std::string MacAddress() override { return "00:11:22:33:44:55"; }
  std::optional<std::string> IpAddress(bool last) override { return last ? "192.0.2.9" : "192.0.2.1"; }
};

class Composition : public ::testing::Test {
 protected:
  Composition() {
    context_.tables.texts = TextTable::FromText(kTexts);
    context_.tables.mail_template = MailTemplate::FromText(kTemplate);
    // Groups 3 and 7 carry the ids the tests mail; group 7 gives the Fixierfehler text of the
    // resolved mail.
    context_.tables.error_groups.Load("\n\n0,MES000090000,0\n1,X,0\n2,X,0\n3,MES000090003,0\n4,X,0\n5,X,0\n6,X,0\n"
                                      "7,MES000090007,0\n8,X,0\n9,X,0\n10,X,0\n11,X,0\n12,X,0\n13,X,0\n14,X,0\n15,X,0\n");
    // Only Location has a value. The tests expect it as the "Location: Floor 2" line, or
    // "Standort:" in language 2.
    context_.settings_value = [](const std::string& name) -> std::optional<std::string> {
      if (name == "Location") return std::string("Floor 2");
      return std::nullopt;
    };
    settings_.subject = "[Zentari]";
    settings_.resolved_subject = "[Zentari OK]";
    settings_.recipients = {"a@x.test", "b@x.test"};
    device_.header_name = "PC-ONE";
    device_.port_name = "LPT1:";
    device_.model = "Velmora CX-5300";
    device_.serial = "S2";
    device_.page_count = "1200";
  }
  platform::VirtualClock clock_;
  SilentTrace trace_;
  FixedHost host_;
  // Language 1 selects the first text column of kTexts.
  MailerContext context_{clock_, Tracer(trace_), host_, {}, 1, {}};
  NotificationSettings settings_;
  SmtpAccount account_;
  RecordingSmtp smtp_;
  MailComposer composer_{context_, settings_, account_, smtp_};
  NotifiedDevice device_;
};

// The colour flag adds " (C)" to the subject and to the INPUT_MES text. The template lines end in
// CR LF, while the printer block below them uses LF alone.
TEST_F(Composition, ErrorMailWithColourSuffix) {
  EXPECT_EQ(composer_.SendErrorMail("MES000090003", device_, true, 1), 1);
  ASSERT_EQ(smtp_.sent.size(), 2u);
  const auto& mail = smtp_.sent[0];
  EXPECT_EQ(mail.recipient, "a@x.test");
  EXPECT_EQ(smtp_.sent[1].recipient, "b@x.test");
  EXPECT_EQ(mail.subject, "[Zentari] Printer alert: Toner Low  (C)");
  EXPECT_EQ(mail.body,
            "Hello, admin\r\n"
            "Toner Low (C) detected\r\n"
            "\r\n"
            "\r\n"
            "PC: PC-ONE\nIP: 192.0.2.9\nLocation: Floor 2\nPort: LPT1:\n\n"
            "Model: Velmora CX-5300\nSerial: S2\nPages: 1200 pages\n\n");
  EXPECT_EQ(mail.file_name, "");
  EXPECT_EQ(mail.size_hint, kNotificationSizeHint);
}

// Language 2 takes the second text column, and the type 2 blocks are used. With an empty printer,
// its lines hold only labels that have empty texts in kTexts.
TEST_F(Composition, ResolvedMailLanguageSerialAndEmptyPrinter) {
  context_.language = 2;
  settings_.serial_in_subject = true;
  settings_.recipients = {"a@x.test"};
  NotifiedDevice empty;
  EXPECT_EQ(composer_.SendResolvedMail(7, empty, false, 0), 1);
  ASSERT_EQ(smtp_.sent.size(), 1u);
  EXPECT_EQ(smtp_.sent[0].subject, "[Zentari OK] Behoben: Fixierfehler ");  // an empty serial leaves a blank
  EXPECT_EQ(smtp_.sent[0].body, "Resolved: Fixierfehler\r\nIP: 192.0.2.9\nStandort: Floor 2\n" "\n\n" "\n" "\n" "\n\n");
  EXPECT_EQ(smtp_.sent[0].language, 2);
}

// The result follows the last recipient: {"a", ""} gives 0. No recipients, an over-long id and an
// empty template each give 1 with nothing sent. This is why only the two mails of the first call
// are recorded.
TEST_F(Composition, WhatCountsAsSent) {
  settings_.recipients = {"a@x.test", ""};  // the last recipient decides
  EXPECT_EQ(composer_.SendErrorMail("MES000090007", device_, false, 0), 0);
  settings_.recipients = {};
  EXPECT_EQ(composer_.SendErrorMail("MES000090007", device_, false, 0), 1);
  settings_.recipients = {"a@x.test"};
  EXPECT_EQ(composer_.SendErrorMail(std::string(129, 'M'), device_, false, 0), 1);  // id too long: nothing sent
  context_.tables.mail_template = MailTemplate::FromText("");
  EXPECT_EQ(composer_.SendResolvedMail(7, device_, false, 0), 1);  // no template: nothing to send
  EXPECT_EQ(smtp_.sent.size(), 2u);
}

}  // namespace
}  // namespace dovrin
