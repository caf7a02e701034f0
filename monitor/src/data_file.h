#pragma once
// The device data file: every line of a run is appended to a temporary file, which replaces the
// data file once the last printer is done. Apart from the raw copy of an unparsed reply, every
// line first asks the filter plug-in whether writing is enabled and makes sure the data file's
// folder exists; each line opens, appends and closes the file.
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
};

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
  // The raw copy of an unparsed reply: the text and CR LF, appended without asking the plug-in.
  void append_raw(std::string_view text);

  // Deletes the temporary file.
  void reset();
  // Replaces the data file by the temporary file (when both paths are set).
  void publish();

 private:
  bool suppressed(std::string_view value) const;
  void ensure_folder();
  DataFileSettings& settings_;
  FilterHooks& hooks_;
};

// "Port%d,%s,0x%08x,0x%08x,%s,%s,%s,%s" for one port-table entry.
std::string port_line_name(int index, const PortRecord& record, bool usable);

}  // namespace orvek
