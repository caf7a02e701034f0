#pragma once
// The command script: a comma-separated text file that tells the monitor what to ask each printer
// and how to name the answers. This file holds the loader, line and field access, the keyword
// table with the command codes the filter plug-in receives, and the reply-key escape decoding.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

// A script line holds at most this many characters before its line end; longer lines are cut.
inline constexpr std::size_t kMaxScriptLineChars = 16383;
// Field widths: ordinary fields, the value form, and the free text of REM-like commands.
inline constexpr std::size_t kFieldWidth = 259;
inline constexpr std::size_t kValueFormWidth = 7;
inline constexpr std::size_t kFreeTextWidth = 499;
// Field 0 is the keyword, fields 1 to 7 its parameters.
inline constexpr int kLastField = 7;

// The script used when the profile's own script cannot be opened.
inline constexpr const char* kDefaultScriptPath = ".\\command.csv";

// Field roles of the query commands.
namespace field {
inline constexpr int kKeyword = 0;
inline constexpr int kParameter = 1;
inline constexpr int kReplyKey = 2;
inline constexpr int kLabel = 3;
inline constexpr int kValueForm = 4;
inline constexpr int kModelFilter = 5;
inline constexpr int kSuffix = 6;
}  // namespace field

enum class Pass { RunLevel, Printer };

enum class Command {
  // run level
  DebugLog, Ip, PcName, NumOfPrinter, Version, RunRem, Result, PortEnum, Time, NullMark,
  PreprocList, PostprocList,
  // printer pass
  Uel, Comment, Timeout, AdminOn, AdminOff, End, Pjl, PjlDinquire, PjlInquire, PjlInfo,
  PjlInfoMl, PjlInfoRaw, PjlInfoRawDivide, PjlInfoPageCount, VmMaintenance, VmMeterRead,
  VmModelInfo, Skip, Rem, IllegalData, SerialNum, PrinterName, PortName, Ieee1284Id,
  ReadyDelay, ReadyDelay2, FixPageCount, UseOldPageCount, SupportOtherVendor,
};

struct KeywordInfo {
  std::string_view keyword;  // as the table writes it
  Command command;
  int code;  // the number the filter plug-in receives with every result
  Pass pass;
  bool free_text;  // field 1 is free text of up to kFreeTextWidth characters
};

// The keyword of a line (field 0, without regard to case), or nullptr when it is empty or unknown.
const KeywordInfo* find_keyword(std::string_view keyword);
const KeywordInfo& keyword_info(Command command);

// Field `index` of a line: split at every comma (no quoting), leading tabs, blanks and double
// quotes and trailing tabs, blanks, CR, LF and double quotes removed, then cut to `width`.
// A field the line does not have is empty.
std::string script_field(std::string_view line, int index, std::size_t width = kFieldWidth);
// Field 1 at the width its command reads it (free text or ordinary).
std::string parameter_field(std::string_view line, const KeywordInfo& info);

// Decodes a reply key: backslash, "x" and two hex digits stand for that byte (a non-hex digit
// counts as 0); backslash and any other character stand for that character. A decoded zero byte
// or a backslash at the very end ends the key.
std::string decode_reply_key(std::string_view key);

class Script {
 public:
  Script() = default;
  explicit Script(std::string text);

  // Reads the whole file by its size; when it cannot be opened, the default script is tried.
  // An empty or missing file gives a script without lines.
  static Script load(const std::string& path);

  // No script at all: the file is missing or empty. A file with text but no complete line is a
  // script without lines, which still opens and closes each printer's conversation.
  bool missing() const { return text_.empty(); }
  bool empty() const { return lines_.empty(); }
  int line_count() const { return static_cast<int>(lines_.size()); }
  // Line `number` (from 0) with its line-end character, or nullopt when there is no such line.
  // A run of CR and LF characters is one line end; a last line without a line end does not count.
  std::optional<std::string> line(int number) const;

 private:
  struct LineSpan {
    std::size_t start;
    std::size_t length;  // without the line end
  };
  std::string text_;
  std::vector<LineSpan> lines_;
};

}  // namespace orvek
