// The mail template (see mail_template.h).
#include "mail_template.h"

#include "platform/fs.h"
#include "text_fields.h"

namespace dovrin {
namespace {

constexpr std::string_view kBlockMarker = "<!--MRD_Maildata:";
constexpr std::string_view kStatusList = "<!--MRD_Status_List:";
constexpr std::string_view kIsUrl = ":isURL-->";
constexpr std::string_view kMarkerStart = "<!--MRD_";
constexpr std::string_view kMarkerEnd = "-->";
constexpr std::string_view kMessage = "<!--MRD_MES:";
constexpr std::string_view kInputMessage = "<!--MRD_INPUT_MES-->";
constexpr std::string_view kOidData = "<!--MRD_OID_DATA:";
constexpr std::size_t kMaxTypeDigits = 6;

// The type number after "Subject:" or "Body:" in a block marker line; -1 when there is none.
int type_after(std::string_view line, std::string_view word) {
  const auto at = line.find(word);
  if (at == std::string_view::npos) return -1;
  // Reads at most six digits right after the word: "Body:1234567" gives 123456, and "Subject:x"
  // gives -1.
  std::size_t pos = at + word.size();
  std::string digits;
  while (pos < line.size() && digits.size() < kMaxTypeDigits && line[pos] >= '0' && line[pos] <= '9') digits += line[pos++];
  return digits.empty() ? -1 : decimal_int(digits);
}

}  // namespace

MailTemplate MailTemplate::FromText(std::string_view text) {
  MailTemplate result;
  std::vector<std::string> lines;
  for (std::string_view line : lines_of(text)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    lines.emplace_back(line.substr(0, kMaxTemplateLine - 1));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Only lines holding the block marker start a block; any other line outside a body block is
    // skipped.
    if (!contains(line, kBlockMarker)) continue;
    // The subject check comes first, so a marker line naming both words opens a subject block. The
    // subject is flagged only when another line follows the marker.
    if (const int type = type_after(line, "Subject:"); type >= 0) {
      if (i + 1 < lines.size()) result.types_[type].has_subject = true;
      continue;
    }
    const int type = type_after(line, "Body:");
    if (type < 0) continue;
    MailType& mail = result.types_[type];
    mail.has_body = true;
    std::size_t j = i + 1;
    // A body block runs until the next block marker line or the end of the text.
    for (; j < lines.size() && !contains(lines[j], kBlockMarker); ++j) {
      if (!contains(lines[j], kStatusList)) {
        mail.body_lines.push_back(lines[j]);
        continue;
      }
      // A status list marker on the last line ends the block.
      if (j + 1 >= lines.size()) break;
      ++j;  // the list line itself
      // With the URL suffix on the marker, the list line is skipped.
      if (contains(lines[j - 1], kIsUrl)) continue;
      const std::string& list = lines[j];
      std::size_t start = 0;
      // Each comma ends one item, which becomes an OID marker line: "a,b," yields markers for a
      // and b.
      for (auto comma = list.find(','); comma != std::string::npos; comma = list.find(',', start)) {
        mail.body_lines.push_back(std::string(kOidData) + list.substr(start, comma - start) + std::string(kMarkerEnd));
        start = comma + 1;
      }
    }
    // Sets i so the loop's increment lands on the marker line that ended the block, which is then
    // read as the next block.
    i = j - 1;
  }
  return result;
}

MailTemplate MailTemplate::FromFile(const std::string& path) {
  auto bytes = platform::fs::read_file(path);
  if (!bytes) return MailTemplate();
  return FromText(*bytes);
}

const MailType* MailTemplate::Type(int type) const {
  auto it = types_.find(type);
  return it == types_.end() ? nullptr : &it->second;
}

std::optional<std::string> MailTemplate::RenderBodyLine(std::string_view line, const TextTable& texts, int language,
                                                        std::string_view input_id) {
  // There is room for 511 characters, with the buffer's terminator left out.
  const std::size_t capacity = kBodyLineBufferSize - 1;
  std::string out;
  // Template text is cut to fit, while a looked-up text is added whole or left out: with 10 bytes
  // left, a 12-byte text adds nothing.
  auto append_fitting = [&](std::string_view piece, bool whole_or_nothing) {
    const std::size_t room = capacity - out.size();
    if (piece.size() <= room) out += piece;
    else if (!whole_or_nothing) out += piece.substr(0, room);  // plain template text is cut
  };
  std::size_t pos = 0;
  while (pos < line.size()) {
    const auto marker = line.find(kMarkerStart, pos);
    append_fitting(line.substr(pos, marker == std::string_view::npos ? std::string_view::npos : marker - pos), false);
    if (marker == std::string_view::npos) break;
    const auto close = line.find(kMarkerEnd, marker + kMarkerStart.size());
    // A marker without its closing "-->" gives nullopt, even if text before it was already
    // rendered.
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view whole = line.substr(marker, close + kMarkerEnd.size() - marker);
    if (whole.substr(0, kMessage.size()) == kMessage) {
      // The id is a fixed number of characters after the prefix, not the text up to the closing
      // marker.
      const std::string_view id = line.substr(marker + kMessage.size(), kMessageIdChars);
      std::string text;
      if (!texts.Lookup(id, language, text)) return std::nullopt;
      append_fitting(text, true);
    } else if (whole.substr(0, kInputMessage.size()) == kInputMessage) {
      std::string text;
      if (!texts.Lookup(input_id, language, text)) return std::nullopt;
      append_fitting(text, true);
    }
    // Every other marker (flash URL, OID data, unknown ones) renders as nothing.
    pos = close + kMarkerEnd.size();
  }
  // The CRLF is added only when two bytes are free: a line at 510 bytes ends without one.
  if (capacity - out.size() >= 2) out += "\r\n";
  return out;
}

}  // namespace dovrin
