#pragma once
// The device data file: every line of a run is appended to a temporary file, which replaces the
// data file once the last printer is done. Apart from the raw copy of an unparsed reply, every
// line first asks the filter plug-in whether writing is enabled and makes sure the data file's
// folder exists; each line opens, appends and closes the file.
//
// The file's shape is held here, whatever the text: every line ends in CR LF and holds no other CR
// or LF (a line break inside a value becomes a blank; a block of several lines is written line by
// line), and a line whose double quotes do not pair up gets a closing one. A run in which a line
// could not be written (full disk, I/O error) does not replace the data file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "filter_hooks.h"
#include "port_record.h"

namespace orvek {

inline constexpr const char* kDefaultDataFilePath = ".\\result.csv";
inline constexpr const char* kDefaultTempFilePath = ".\\result.tmp";
// A quoted or plain item line is built in 1024 characters, so it holds at most 1023.
inline constexpr std::size_t kMaxItemLineChars = 1023;
// A list item line holds at most this many characters; a cut one has no closing quote.
inline constexpr std::size_t kMaxListLineChars = 8188;
// ILLEGALDATA mode in which a value starting with a double quote and "?" is not written.
inline constexpr int kSuppressUnknownMode = 2;
inline constexpr const char* kQuotedForm = "2";
inline constexpr const char* kPlainForm = "1";

// Where a run writes and the ILLEGALDATA mode its writes follow.
struct DataFileSettings {
  std::string data_path = kDefaultDataFilePath;
  std::string temp_path = kDefaultTempFilePath;
  int illegal_data_mode = kSuppressUnknownMode;
  // A line of this run could not be written: the temporary file is incomplete.
  bool line_lost = false;
};

enum class PublishResult { Published, NothingWritten, Incomplete, RenameFailed };

class DataFile {
 public:
  DataFile(DataFileSettings& settings, FilterHooks& hooks) : settings_(settings), hooks_(hooks) {}

  // Value form "2": name,"value"; any other form: name,value. An empty name writes an empty line.
  void write_item(std::string_view name, std::string_view value, std::string_view value_form,
                  std::string_view suffix = {});
  // name,"A","B" for the value A,B; value form "1" writes a plain item instead.
  void write_list_item(std::string_view name, std::string_view value, std::string_view value_form,
                       std::string_view suffix = {});
  // The text and CR LF.
  void write_line(std::string_view text);
  // A block of the printer's own lines (the meter block): each line and CR LF.
  void write_block(std::string_view text);
  // The raw copy of an unparsed reply: each of its lines and CR LF, appended without asking the
  // plug-in.
  void append_raw(std::string_view text);

  // Deletes the temporary file and forgets lost lines.
  void reset();
  // Replaces the data file by the temporary file (when both paths are set). A temporary file that
  // lost a line is deleted instead and the data file kept; the result says which happened, and
  // every outcome but a published or an empty run is also reported on stderr.
  PublishResult publish();

 private:
  bool suppressed(std::string_view value) const;
  void ensure_folder();
  void append(const std::string& bytes);
  DataFileSettings& settings_;
  FilterHooks& hooks_;
};

// The text as one data-file line, without its CR LF: CR, LF and zero bytes become blanks, and an
// odd double quote is closed at the end.
std::string as_one_line(std::string_view text);

// "Port%d,%s,0x%08x,0x%08x,%s,%s,%s,%s" for one port-table entry.
std::string port_line_name(int index, const PortRecord& record, bool usable);

}  // namespace orvek
