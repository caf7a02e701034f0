/*
 * Turns the command script into lines, splits lines into comma fields, maps keywords to their
 * table entries and decodes reply keys. Script keeps the whole text and records the start and
 * length of each complete line. line() copies one span back out, together with the line-end
 * character that follows it. script_field works on any string, so callers pass a line exactly as
 * line() returns it and the trailing trim removes that line end. find_keyword looks an entry up by
 * name; keyword_info looks one up by command.
 */
#include "script.h"

#include <algorithm>
#include <array>

#include "platform/fs.h"
#include "platform/text.h"

namespace orvek {

namespace {

// Each of the 41 commands appears once. Names are compared whole, so "*REM" and "REM", and
// "*READYDELAY" and "*READYDELAY2", never match one another. The code is what the plug-in
// receives, and free_text selects the 499-character width for field 1.
constexpr std::array<KeywordInfo, 41> kKeywords{{
    {"*DEBUGLOG", Command::DebugLog, 114, Pass::RunLevel, false},
    {"*IP", Command::Ip, 301, Pass::RunLevel, false},
    {"*PCNAME", Command::PcName, 302, Pass::RunLevel, false},
    {"*NumOfPrinter", Command::NumOfPrinter, 303, Pass::RunLevel, false},
    {"*Version", Command::Version, 304, Pass::RunLevel, false},
    {"*REM", Command::RunRem, 305, Pass::RunLevel, true},
    {"*RESULT", Command::Result, 306, Pass::RunLevel, true},
    {"*PORTENUM", Command::PortEnum, 307, Pass::RunLevel, false},
    {"*TIME", Command::Time, 308, Pass::RunLevel, false},
    {"*NULLMARK", Command::NullMark, 309, Pass::RunLevel, false},
    {"*PREPROCLIST", Command::PreprocList, 310, Pass::RunLevel, false},
    {"*POSTPROCLIST", Command::PostprocList, 311, Pass::RunLevel, false},
    {"UEL", Command::Uel, 100, Pass::Printer, false},
    {"COMMENT", Command::Comment, 101, Pass::Printer, false},
    {"TIMEOUT", Command::Timeout, 102, Pass::Printer, false},
    {"ADMINION", Command::AdminOn, 103, Pass::Printer, false},
    {"ADMINIOFF", Command::AdminOff, 104, Pass::Printer, false},
    {"END", Command::End, 105, Pass::Printer, false},
    {"SKIP", Command::Skip, 106, Pass::Printer, false},
    {"REM", Command::Rem, 107, Pass::Printer, true},
    {"ILLEGALDATA", Command::IllegalData, 108, Pass::Printer, false},
    {"SERIALNUM", Command::SerialNum, 109, Pass::Printer, false},
    {"PRINTERNAME", Command::PrinterName, 110, Pass::Printer, false},
    {"PORTNAME", Command::PortName, 111, Pass::Printer, false},
    {"IEEE1284ID", Command::Ieee1284Id, 112, Pass::Printer, false},
    {"*READYDELAY", Command::ReadyDelay, 115, Pass::Printer, true},
    {"*FIXPAGECOUNT", Command::FixPageCount, 116, Pass::Printer, true},
    {"*READYDELAY2", Command::ReadyDelay2, 117, Pass::Printer, true},
    {"*USEOLDPAGECOUNT", Command::UseOldPageCount, 118, Pass::Printer, false},
    {"*SUPPORTOTHERVENDOR", Command::SupportOtherVendor, 119, Pass::Printer, true},
    {"PJL", Command::Pjl, 201, Pass::Printer, false},
    {"PJL_DINQUIRE", Command::PjlDinquire, 202, Pass::Printer, false},
    {"PJL_INQUIRE", Command::PjlInquire, 203, Pass::Printer, false},
    {"PJL_INFO", Command::PjlInfo, 204, Pass::Printer, false},
    {"PJL_INFO_ML", Command::PjlInfoMl, 205, Pass::Printer, false},
    {"PJL_INFO_NOTPROCESSRETURNEDVALUE", Command::PjlInfoRaw, 206, Pass::Printer, false},
    {"PJL_INFO_NOTPROCESSRETURNEDVALUE_DIVIDE", Command::PjlInfoRawDivide, 207, Pass::Printer, false},
    {"PJL_INFO_PAGECOUNT", Command::PjlInfoPageCount, 208, Pass::Printer, false},
    {"PJL_VMMAINTENANCE", Command::VmMaintenance, 209, Pass::Printer, false},
    {"PJL_VMMETERREAD", Command::VmMeterRead, 210, Pass::Printer, false},
    {"PJL_VMMODELINFO", Command::VmModelInfo, 211, Pass::Printer, false},
}};

using platform::text::equal_ignoring_case;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }
// Leading trim leaves CR and LF alone, but trailing trim removes them, so the line end that line()
// appends never reaches the last field's value.
bool is_leading_trim(char c) { return c == '\t' || c == ' ' || c == '"'; }
bool is_trailing_trim(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\n' || c == '"'; }

// A non-hex character counts as 0, so "\xZ1" decodes to byte 0x01.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

// "*readydelay" finds "*READYDELAY" but not "*READYDELAY2", because whole names are compared
// without regard to case.
const KeywordInfo* find_keyword(std::string_view keyword) {
  if (keyword.empty()) return nullptr;
  for (const KeywordInfo& info : kKeywords) {
    if (equal_ignoring_case(info.keyword, keyword)) return &info;
  }
  return nullptr;
}

const KeywordInfo& keyword_info(Command command) {
  for (const KeywordInfo& info : kKeywords) {
    if (info.command == command) return info;
  }
  // When no entry matches, the first entry ("*DEBUGLOG") is returned.
  return kKeywords.front();  // unreachable: every command is in the table
}

// Skips `index` commas first. For `PJL_INFO,"ID",K, Serial ,2\r`, index 3 yields " Serial ", which
// is trimmed to "Serial". Index 4 yields "2\r", and the CR is trimmed away.
std::string script_field(std::string_view line, int index, std::size_t width) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  std::size_t end = line.find(',', start);
  if (end == std::string_view::npos) end = line.size();
  std::string_view text = line.substr(start, end - start);
  while (!text.empty() && is_leading_trim(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_trailing_trim(text.back())) text.remove_suffix(1);
  // The cut comes after trimming, so the result can end in a blank if one falls at the cut.
  if (text.size() > width) text = text.substr(0, width);
  return std::string(text);
}

std::string parameter_field(std::string_view line, const KeywordInfo& info) {
  return script_field(line, field::kParameter, info.free_text ? kFreeTextWidth : kFieldWidth);
}

// For example, "a\x41b" decodes to "aAb", "a\,b" to "a,b", and "a\x00b" to "a", because the
// decoded zero byte stops the key.
std::string decode_reply_key(std::string_view key) {
  std::string decoded;
  decoded.reserve(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c == '\\') {
      if (i + 1 >= key.size()) break;  // a backslash at the end stands for the key's end
      const char next = key[i + 1];
      if (next == 'x') {
        const int high = i + 2 < key.size() ? hex_digit(key[i + 2]) : 0;
        const int low = i + 3 < key.size() ? hex_digit(key[i + 3]) : 0;
        c = static_cast<char>(high * 16 + low);
        // Together with the loop's ++i, this steps past the backslash, the x and both digits. When
        // the digits are missing, i reaches the end and the loop stops.
        i = std::min(i + 3, key.size());
      } else {
        c = next;
        i += 1;
      }
    }
    // A raw zero byte in the key also ends it.
    if (c == '\0') break;  // a zero byte ends the key
    decoded.push_back(c);
  }
  return decoded;
}

// A run of CR and LF characters is one line end, so blank lines produce no entries. "A\r\n\r\nB\n"
// gives lines "A" and "B", while "A\r\nB" gives only "A".
Script::Script(std::string text) : text_(std::move(text)) {
  std::size_t pos = 0;
  // Line ends before the first line do not make an (empty) line.
  while (pos < text_.size() && is_line_end(text_[pos])) ++pos;
  while (pos < text_.size()) {
    std::size_t end = pos;
    while (end < text_.size() && !is_line_end(text_[end])) ++end;
    if (end == text_.size()) break;  // no line end: the last line does not count
    lines_.push_back({pos, end - pos});
    while (end < text_.size() && is_line_end(text_[end])) ++end;
    pos = end;
  }
}

Script Script::load(const std::string& path) {
  std::optional<std::string> text = platform::fs::read_file(path);
  if (!text) text = platform::fs::read_file(kDefaultScriptPath);
  // A default Script has no text, so missing() is true for it.
  if (!text) return Script();
  return Script(std::move(*text));
}

std::optional<std::string> Script::line(int number) const {
  if (number < 0 || static_cast<std::size_t>(number) >= lines_.size()) return std::nullopt;
  const LineSpan& span = lines_[static_cast<std::size_t>(number)];
  // The appended character is the one right after the full span, not after the cut. Every stored
  // span is followed by a line end, so even a cut line keeps its CR or LF.
  std::string text = text_.substr(span.start, std::min(span.length, kMaxScriptLineChars));
  text.push_back(text_[span.start + span.length]);
  return text;
}

}  // namespace orvek
