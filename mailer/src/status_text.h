#pragma once
// The status text table ".\err2str.csv": per status code (or range of codes) one text per engine
// type (column 1 ink, 2 laser, 3 "TARVO"). The table is read once per run and asked per lookup.
#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

inline constexpr const char* kStatusTextFile = ".\\err2str.csv";
// Results of ErrorCodeToString::Lookup besides 0.
inline constexpr int kStatusTableNotLoaded = -2;
inline constexpr int kStatusColumnBeyondTable = -3;
inline constexpr int kStatusTextTooLong = -4;
inline constexpr int kStatusCodeNotFound = -5;
// A text must fit the caller's 255-byte buffer with its terminator.
inline constexpr std::size_t kStatusTextBufferSize = 255;

// Cells of a comma-separated text with the usual quoting: a quoted cell may hold commas and line
// ends, and "" inside it is one quote; outside quotes a row ends at CR or LF. Empty rows (a single
// empty cell) are left out.
std::vector<std::vector<std::string>> parse_csv_rows(std::string_view text);

class ErrorCodeToString {
 public:
  ErrorCodeToString() = default;  // not loaded: every lookup gives kStatusTableNotLoaded
  static ErrorCodeToString FromText(std::string_view csv);
  static ErrorCodeToString FromFile(const std::string& path = kStatusTextFile);

  bool loaded() const { return loaded_; }
  // 0 and the text of the first row whose code or range holds `code`, from `column`; else a
  // negative result (above).
  int Lookup(long long code, int column, std::string& text) const;

 private:
  struct Row {
    long long low = 0;
    long long high = 0;
    std::vector<std::string> cells;
  };
  bool loaded_ = false;
  std::size_t columns_ = 0;
  std::vector<Row> rows_;
};

}  // namespace dovrin
