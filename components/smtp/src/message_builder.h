#pragma once
// Builds the bytes of one mail (headers and MIME body) from the caller's texts. Everything here is
// pure so it can be tested and fuzzed without a server. The texts come from settings files and
// printers: nothing in them may add a header line, so header values are cleaned of control
// characters and encoded (RFC 2047) whenever they are not plain printable ASCII.
#include <string>
#include <string_view>

namespace dudedo {

struct MailContent {
  std::string sender;
  std::string recipient;
  std::string subject;
  std::string body;
  std::string file_name;  // set: `body` travels as an attachment of this name
  int language = 1;
  std::string date;        // the Date header value
  std::string message_id;  // without angle brackets
};

// Header lines and message lines are at most this long (RFC 5322); longer body lines make the
// body travel base64-encoded.
inline constexpr std::size_t kMaxLineBytes = 998;

// The character set the texts of a language number are declared in.
const char* charset_for_language(int language);

// An address fits an envelope and a header: not empty, at most 254 bytes, printable ASCII without
// blanks or the characters <>()[],;:\" that would change the address list.
bool address_usable(std::string_view address);

// A header value: control characters become blanks; printable ASCII that fits a line stays as it
// is, anything else becomes RFC 2047 encoded words on folded lines.
std::string encode_header_value(std::string_view text, const char* charset);

// A file name for the attachment: only the last path component, with every character outside
// printable ASCII, and the characters "\/:*?<>|, replaced by '_'; "report.txt" when nothing is left.
std::string attachment_name(std::string_view file_name);

std::string base64_lines(std::string_view bytes);

// The whole message with CR LF line ends (SMTP's dot-stuffing is the transport's business).
std::string build_message(const MailContent& mail);

}  // namespace dudedo
