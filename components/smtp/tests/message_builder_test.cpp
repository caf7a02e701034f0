// The message bytes: header values that cannot add a header line, addresses that cannot change
// the envelope, bodies that reach the recipient byte for byte.
#include <gtest/gtest.h>

#include "message_builder.h"

namespace {

using dudedo::MailContent;

// Returns everything up to and including the CR LF that ends the last header line: find gives the
// index of the blank-line separator and +2 keeps that line's own CR LF, so every line in the
// result ends with CR LF, which the loop below depends on.
std::string header_block(const std::string& message) { return message.substr(0, message.find("\r\n\r\n") + 2); }

TEST(MessageBuilder, HeaderValuesNeverBreakTheHeaderBlock) {
  struct Case {
    const char* name;
    std::string subject;
  };
  // Each subject tries to end its header line early, hide a byte the line check would miss, or
  // outgrow the line limit, and every one must still leave only known header lines.
  const Case cases[] = {
      {"plain", "Printer error"},
      {"CR LF and a header", "Error\r\nBcc: victim@example.com"},
      {"bare LF", "Error\nX-Injected: 1"},
      {"bare CR", "Error\rX-Injected: 1"},
      {"NUL and controls", std::string("Err\0or\x01\x7f", 8)},
      {"non-ASCII", "St\xf6rung am Drucker"},
      {"long", std::string(2000, 'x')},
  };
  for (const Case& c : cases) {
    // Only the subject varies between cases; every other field is fixed and plain ASCII.
    MailContent mail{"from@example.com", "to@example.com", c.subject, "body", "", 1, "date", "id1"};
    const std::string headers = header_block(dudedo::build_message(mail));
    // Every line of the header block is a known header or a folded continuation.
    std::size_t start = 0;
    while (start < headers.size()) {
      const auto end = headers.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << c.name;
      const std::string line = headers.substr(start, end - start);
      EXPECT_EQ(line.find('\r'), std::string::npos) << c.name;
      EXPECT_EQ(line.find('\n'), std::string::npos) << c.name;
      // rfind with position 0 is a prefix test; a line that starts with a blank continues the
      // header above it, which is how a long or encoded subject may span several lines.
      const bool known = line.rfind(' ', 0) == 0 || line.rfind("Date: ", 0) == 0 || line.rfind("From: ", 0) == 0 ||
                         line.rfind("To: ", 0) == 0 || line.rfind("Subject: ", 0) == 0 ||
                         line.rfind("Message-ID: ", 0) == 0 || line.rfind("MIME-Version: ", 0) == 0 ||
                         line.rfind("Content-Type: ", 0) == 0 || line.rfind("Content-Transfer-Encoding: ", 0) == 0;
      EXPECT_TRUE(known) << c.name << ": " << line;
      // The 2000-byte subject passes only if it is folded into continuation lines, each within
      // kMaxLineBytes.
      EXPECT_LE(line.size(), dudedo::kMaxLineBytes) << c.name;
      start = end + 2;
    }
  }
}

TEST(MessageBuilder, EncodesOnlyWhatIsNotPlainAscii) {
  EXPECT_EQ(dudedo::encode_header_value("[Zentari] Toner Low", "windows-1252"), "[Zentari] Toner Low");
  // CR and LF are each replaced by a blank, so "a\r\nb" becomes "a" plus two blanks plus "b"
  // rather than two lines.
  EXPECT_EQ(dudedo::encode_header_value("a\r\nb", "windows-1252"), "a  b");
  // A byte above 0x7F turns the value into a B (base64) encoded word that names the charset passed
  // in.
  EXPECT_EQ(dudedo::encode_header_value("\xe9", "windows-1252"), "=?windows-1252?B?6Q==?=");
}

TEST(MessageBuilder, AddressesThatWouldChangeTheEnvelopeAreRefused) {
  for (const char* good : {"admin@example.com", "a.b+c@host-1.example"}) EXPECT_TRUE(dudedo::address_usable(good)) << good;
  // Each bad address holds a byte that could end or split the address inside the envelope
  // commands: a line end, an angle bracket, a blank, a list separator, or a non-ASCII byte.
  for (const char* bad : {"", "a@b\r\nRCPT TO:<x@y>", "a@b>", "<a@b", "a b@c", "a@b,c@d", "a@b;c@d", "\xe4@b"}) {
    EXPECT_FALSE(dudedo::address_usable(bad)) << bad;
  }
}

TEST(MessageBuilder, BodyTravelsAsTextOrBase64AndKeepsItsLines) {
  MailContent mail{"f@x", "t@x", "s", "line one\nline two\r\nthree", "", 1, "d", "id"};
  const std::string plain = dudedo::build_message(mail);
  // Bare LF and CR LF both become CR LF, a final CR LF is added, and an all-ASCII body goes as
  // 7bit.
  EXPECT_NE(plain.find("Content-Transfer-Encoding: 7bit\r\n\r\nline one\r\nline two\r\nthree\r\n"), std::string::npos);

  mail.body = "caf\xe9";
  const std::string encoded = dudedo::build_message(mail);
  // One byte above 0x7F switches the whole body to base64.
  EXPECT_NE(encoded.find("Content-Transfer-Encoding: base64\r\n\r\nY2Fm6Q==\r\n"), std::string::npos);

  mail.body = std::string(1200, 'a');  // a line longer than SMTP allows
  // The body is ASCII but is one line over the limit, so base64 is chosen for length alone.
  EXPECT_NE(dudedo::build_message(mail).find("base64"), std::string::npos);
}

TEST(MessageBuilder, ReportTravelsAsANamedAttachment) {
  MailContent mail{"f@x", "t@x", "Report", "\"ID\",\"Model\"\r\n\"1\",\"QZ\"\r\n", ".\\localdevice_log.csv", 1, "d", "abc"};
  const std::string message = dudedo::build_message(mail);
  // Only the last component of the path is kept as the file name.
  EXPECT_NE(message.find("Content-Disposition: attachment; filename=\"localdevice_log.csv\""), std::string::npos);
  EXPECT_NE(message.find("Content-Type: text/csv;"), std::string::npos);
  // The attachment's content appears in base64 lines even though the report is plain ASCII.
  EXPECT_NE(message.find(dudedo::base64_lines(mail.body)), std::string::npos);
  // A quote, CR and LF each become an underscore, so the name cannot end its header parameter.
  EXPECT_EQ(dudedo::attachment_name("a\"b\r\nc.xml"), "a_b__c.xml");
  // An empty name falls back to "report.txt".
  EXPECT_EQ(dudedo::attachment_name(""), "report.txt");
}

}  // namespace
