#include "script.h"

#include <algorithm>
#include <array>

#include "platform/fs.h"
#include "platform/text.h"

namespace orvek {

namespace {

constexpr std::array<KeywordInfo, 41> kKeywords{{
    {"*DEBUGLOG", Command::kDebugLog, 114, Pass::kRunLevel, false},
    {"*IP", Command::kIp, 301, Pass::kRunLevel, false},
    {"*PCNAME", Command::kPcName, 302, Pass::kRunLevel, false},
    {"*NumOfPrinter", Command::kNumOfPrinter, 303, Pass::kRunLevel, false},
    {"*Version", Command::kVersion, 304, Pass::kRunLevel, false},
    {"*REM", Command::kRunRem, 305, Pass::kRunLevel, true},
    {"*RESULT", Command::kResult, 306, Pass::kRunLevel, true},
    {"*PORTENUM", Command::kPortEnum, 307, Pass::kRunLevel, false},
    {"*TIME", Command::kTime, 308, Pass::kRunLevel, false},
    {"*NULLMARK", Command::kNullMark, 309, Pass::kRunLevel, false},
    {"*PREPROCLIST", Command::kPreprocList, 310, Pass::kRunLevel, false},
    {"*POSTPROCLIST", Command::kPostprocList, 311, Pass::kRunLevel, false},
    {"UEL", Command::kUel, 100, Pass::kPrinter, false},
    {"COMMENT", Command::kComment, 101, Pass::kPrinter, false},
    {"TIMEOUT", Command::kTimeout, 102, Pass::kPrinter, false},
    {"ADMINION", Command::kAdminOn, 103, Pass::kPrinter, false},
    {"ADMINIOFF", Command::kAdminOff, 104, Pass::kPrinter, false},
    {"END", Command::kEnd, 105, Pass::kPrinter, false},
    {"SKIP", Command::kSkip, 106, Pass::kPrinter, false},
    {"REM", Command::kRem, 107, Pass::kPrinter, true},
    {"ILLEGALDATA", Command::kIllegalData, 108, Pass::kPrinter, false},
    {"SERIALNUM", Command::kSerialNum, 109, Pass::kPrinter, false},
    {"PRINTERNAME", Command::kPrinterName, 110, Pass::kPrinter, false},
    {"PORTNAME", Command::kPortName, 111, Pass::kPrinter, false},
    {"IEEE1284ID", Command::kIeee1284Id, 112, Pass::kPrinter, false},
    {"*READYDELAY", Command::kReadyDelay, 115, Pass::kPrinter, true},
    {"*FIXPAGECOUNT", Command::kFixPageCount, 116, Pass::kPrinter, true},
    {"*READYDELAY2", Command::kReadyDelay2, 117, Pass::kPrinter, true},
    {"*USEOLDPAGECOUNT", Command::kUseOldPageCount, 118, Pass::kPrinter, false},
    {"*SUPPORTOTHERVENDOR", Command::kSupportOtherVendor, 119, Pass::kPrinter, true},
    {"PJL", Command::kPjl, 201, Pass::kPrinter, false},
    {"PJL_DINQUIRE", Command::kPjlDinquire, 202, Pass::kPrinter, false},
    {"PJL_INQUIRE", Command::kPjlInquire, 203, Pass::kPrinter, false},
    {"PJL_INFO", Command::kPjlInfo, 204, Pass::kPrinter, false},
    {"PJL_INFO_ML", Command::kPjlInfoMl, 205, Pass::kPrinter, false},
    {"PJL_INFO_NOTPROCESSRETURNEDVALUE", Command::kPjlInfoRaw, 206, Pass::kPrinter, false},
    {"PJL_INFO_NOTPROCESSRETURNEDVALUE_DIVIDE", Command::kPjlInfoRawDivide, 207, Pass::kPrinter, false},
    {"PJL_INFO_PAGECOUNT", Command::kPjlInfoPageCount, 208, Pass::kPrinter, false},
    {"PJL_VMMAINTENANCE", Command::kVmMaintenance, 209, Pass::kPrinter, false},
    {"PJL_VMMETERREAD", Command::kVmMeterRead, 210, Pass::kPrinter, false},
    {"PJL_VMMODELINFO", Command::kVmModelInfo, 211, Pass::kPrinter, false},
}};

using platform::text::equal_ignoring_case;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }
bool is_leading_trim(char c) { return c == '\t' || c == ' ' || c == '"'; }
bool is_trailing_trim(char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\n' || c == '"'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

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
  return kKeywords.front();  // unreachable: every command is in the table
}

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
  if (text.size() > width) text = text.substr(0, width);
  return std::string(text);
}

std::string parameter_field(std::string_view line, const KeywordInfo& info) {
  return script_field(line, field::kParameter, info.free_text ? kFreeTextWidth : kFieldWidth);
}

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
        i = std::min(i + 3, key.size());
      } else {
        c = next;
        i += 1;
      }
    }
    if (c == '\0') break;  // a zero byte ends the key
    decoded.push_back(c);
  }
  return decoded;
}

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
  if (!text) return Script();
  return Script(std::move(*text));
}

std::optional<std::string> Script::line(int number) const {
  if (number < 0 || static_cast<std::size_t>(number) >= lines_.size()) return std::nullopt;
  const LineSpan& span = lines_[static_cast<std::size_t>(number)];
  std::string text = text_.substr(span.start, std::min(span.length, kMaxScriptLineChars));
  text.push_back(text_[span.start + span.length]);
  return text;
}

}  // namespace orvek
