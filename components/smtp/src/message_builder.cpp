// Mail bytes: headers cleaned and encoded, body as 7bit text when it is plain short-lined ASCII,
// otherwise base64; a report travels as an attachment beside a short text part.
#include "message_builder.h"

#include <array>
#include <cstdint>

namespace dudedo {
namespace {

constexpr std::size_t kEncodedWordBytes = 45;  // 45 bytes give 60 base64 characters per encoded word
// Longer plain values are encoded as folded words instead, so "Subject: " plus 900 bytes still
// stays below kMaxLineBytes.
constexpr std::size_t kPlainHeaderLimit = 900;

bool plain_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// CR LF for every line end, whether the caller wrote LF, CR or CR LF.
std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Expects with_crlf output. A line counts the bytes between CR LF pairs, so a 999-byte line fails.
// NUL, a lone CR or LF and bytes above 0x7E also fail, while other control bytes such as tab pass.
bool fits_7bit(std::string_view crlf_text) {
  std::size_t line = 0;
  for (std::size_t i = 0; i < crlf_text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(crlf_text[i]);
    if (c == '\r' && i + 1 < crlf_text.size() && crlf_text[i + 1] == '\n') {
      line = 0;
      ++i;
      continue;
    }
    if (c == 0 || c == '\r' || c == '\n' || c > 0x7E) return false;
    if (++line > kMaxLineBytes) return false;
  }
  return true;
}

// The extension after the last dot is compared in lower case, so "LOG.CSV" gives text/csv. No dot,
// or any other extension, gives application/octet-stream.
std::string content_type_for(std::string_view name) {
  const auto dot = name.rfind('.');
  std::string extension;
  if (dot != std::string_view::npos) {
    for (char c : name.substr(dot + 1)) extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  if (extension == "csv") return "text/csv";
  if (extension == "xml") return "application/xml";
  return "application/octet-stream";
}

// The header and add_text_part_body call fits_7bit on the same text, so the declared transfer
// encoding matches how the body is written.
void add_text_part_headers(std::string& out, std::string_view crlf_text, const char* charset) {
  out += "Content-Type: text/plain; charset=";
  out += charset;
  out += "\r\n";
  out += fits_7bit(crlf_text) ? "Content-Transfer-Encoding: 7bit\r\n" : "Content-Transfer-Encoding: base64\r\n";
}

void add_text_part_body(std::string& out, const std::string& crlf_text) {
  if (fits_7bit(crlf_text)) {
    out += crlf_text;
    // A 7bit text without a final CR LF gets one, so the next boundary line starts on its own
    // line; empty text becomes one empty line. Base64 output already ends with CR LF.
    if (crlf_text.size() < 2 || crlf_text.compare(crlf_text.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  } else {
    out += base64_lines(crlf_text);
  }
}

}  // namespace

const char* charset_for_language(int language) {
  // Language 1 is English, 2 German: both are written in the Western European ANSI code page.
  switch (language) {
    // The default branch serves every language number, so each one yields windows-1252.
    default:
      return "windows-1252";
  }
}

// Rejecting every byte at or below 0x20 also rejects CR, LF and blanks, so an address can never
// start a new header or command line.
bool address_usable(std::string_view address) {
  if (address.empty() || address.size() > 254) return false;
  for (unsigned char c : address) {
    if (c <= 0x20 || c > 0x7E) return false;
    switch (c) {
      case '<': case '>': case '(': case ')': case '[': case ']': case ',': case ';': case ':':
      case '\\': case '"':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string base64_lines(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
  std::size_t column = 0;
  // Each 3-byte group becomes 4 characters. A final group of 1 or 2 bytes is padded with "==" or
  // "=", so 4 input bytes give "xxxx" plus "yy==".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    const std::size_t left = bytes.size() - i;
    if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
    column += 4;
    // A break after every 19 groups gives 76-character lines of 57 input bytes each.
    if (column >= 76) {
      out += "\r\n";
      column = 0;
    }
  }
  // Non-empty output ends with CR LF; empty input gives an empty string.
  if (column > 0) out += "\r\n";
  return out;
}

std::string encode_header_value(std::string_view text, const char* charset) {
  std::string cleaned(text);
  for (char& c : cleaned) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  // For example, a 100-byte subject with a non-ASCII letter splits into words of 45, 45 and 10
  // bytes, joined by CR LF and a blank, so each continuation is a folded header line.
  if (plain_ascii(cleaned) && cleaned.size() <= kPlainHeaderLimit) return cleaned;
  std::string out;
  for (std::size_t i = 0; i < cleaned.size(); i += kEncodedWordBytes) {
    if (i > 0) out += "\r\n ";
    std::string word = base64_lines(std::string_view(cleaned).substr(i, kEncodedWordBytes));
    if (word.size() >= 2) word.resize(word.size() - 2);  // one word, no line end
    out += "=?";
    out += charset;
    out += "?B?";
    out += word;
    out += "?=";
  }
  return out;
}

std::string attachment_name(std::string_view file_name) {
  // Either slash ends the directory part: "C:\logs\dev:1.csv" leaves "dev:1.csv", which becomes
  // "dev_1.csv".
  const auto slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name = file_name.substr(slash + 1);
  std::string out;
  for (unsigned char c : file_name) {
    const bool unsafe = c < 0x20 || c > 0x7E || c == '"' || c == '\\' || c == '/' || c == ':' || c == '*' ||
                        c == '?' || c == '<' || c == '>' || c == '|';
    out += unsafe ? '_' : static_cast<char>(c);
  }
  // The 200-byte cut can drop the extension. A name ending in a slash leaves nothing and falls
  // back to report.txt.
  if (out.size() > 200) out.resize(200);
  if (out.empty()) out = "report.txt";
  return out;
}

std::string build_message(const MailContent& mail) {
  const char* charset = charset_for_language(mail.language);
  std::string out;
  out += "Date: " + encode_header_value(mail.date, charset) + "\r\n";
  out += "From: " + encode_header_value(mail.sender, charset) + "\r\n";
  out += "To: " + encode_header_value(mail.recipient, charset) + "\r\n";
  out += "Subject: " + encode_header_value(mail.subject, charset) + "\r\n";
  out += "Message-ID: <" + encode_header_value(mail.message_id, charset) + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  const std::string body = with_crlf(mail.body);
  if (mail.file_name.empty()) {
    add_text_part_headers(out, body, charset);
    out += "\r\n";
    add_text_part_body(out, body);
    return out;
  }
  const std::string name = attachment_name(mail.file_name);
  // '_' is not in the base64 alphabet, so no line of the encoded attachment can equal this
  // boundary.
  const std::string boundary = "=_zentari_" + mail.message_id;
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "This is a multi-part message in MIME format.\r\n";
  out += "--" + boundary + "\r\n";
  const std::string note = "The device report is attached: " + name + "\r\n";
  add_text_part_headers(out, note, charset);
  out += "\r\n";
  add_text_part_body(out, note);
  out += "--" + boundary + "\r\n";
  out += "Content-Type: " + content_type_for(name) + "; charset=" + charset + "; name=\"" + name + "\"\r\n";
  out += "Content-Transfer-Encoding: base64\r\n";
  out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
  // The attachment carries the caller's bytes unchanged, without the CR LF conversion the text
  // parts get.
  out += base64_lines(mail.body);
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace dudedo
