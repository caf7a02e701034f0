/*
 * Builds the data file's lines and appends them to the temporary file, then publishes that file
 * over the data file. Each writer first shapes its text as an item, a quoted list, a single line
 * or a multi-line block. That text then goes through as_one_line and is appended with CR LF.
 * write_line and write_block first ask the hooks whether writing is enabled and make the target
 * folder, while append_raw does neither. A failed append sets line_lost in the shared settings,
 * and publish reads that flag to keep the old data file; reset clears the flag and deletes the
 * temporary file, so it must come before a run's first write.
 */
#include "data_file.h"

#include <cstdio>
#include <vector>

#include "discovery.h"
#include "platform/fs.h"

namespace orvek {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool is_trailing_space(char c) { return c == '\t' || c == '\r' || c == '\n' || c == ' '; }

void trim_trailing(std::string& text) {
  while (!text.empty() && is_trailing_space(text.back())) text.pop_back();
}

// Only blanks are skipped here, not tabs.
std::string_view skip_leading_blanks(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

// An empty suffix adds nothing, not even the comma; trimming afterwards means a suffix ending in
// blanks leaves none at the line's end.
void add_suffix(std::string& line, std::string_view suffix) {
  if (suffix.empty()) return;
  line.push_back(',');
  line.append(suffix);
  trim_trailing(line);
}

// The lines of a block: CR LF, a bare CR and a bare LF each end one.
std::vector<std::string_view> block_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF ends one line, not two: "a\r\nb" gives "a" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // The last piece is always kept, so text ending in a break yields a final empty line: "a\n"
  // gives "a" and "", which become two data-file lines.
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::string as_one_line(std::string_view text) {
  std::string line;
  // The extra byte leaves room for the closing quote added when quotes do not pair up.
  line.reserve(text.size() + 1);
  std::size_t quotes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF: one blank
    line.push_back(c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
    if (c == '"') ++quotes;
  }
  // For example, say "hi holds one quote, so it becomes say "hi".
  if (quotes % 2 != 0) line.push_back('"');
  return line;
}

// For example, in mode 2 the value "?abc (starting with a quote then ?) is suppressed; any other
// mode writes it.
bool DataFile::suppressed(std::string_view value) const {
  return settings_.illegal_data_mode == kSuppressUnknownMode && value.size() >= 2 && value[0] == '"' &&
         value[1] == '?';
}

void DataFile::write_item(std::string_view name, std::string_view value, std::string_view value_form,
                          std::string_view suffix) {
  // The empty line is still sent through write_line, so the hooks decide whether it is written.
  if (name.empty()) {
    write_line({});
    return;
  }
  // A suppressed value writes nothing, not even an empty line.
  if (suppressed(value)) return;
  const bool quoted = value_form == kQuotedForm;
  std::string line(name);
  line.push_back(',');
  if (quoted) line.push_back('"');
  line.append(skip_leading_blanks(value));
  // The 1023 limit counts the name, the comma and the opening quote. The closing quote and the
  // suffix come after the cut, so a cut quoted line reaches 1024 characters before its suffix.
  if (line.size() > kMaxItemLineChars) line.resize(kMaxItemLineChars);
  // Trimming after the cut keeps a blank at the cut point from standing before the closing quote.
  trim_trailing(line);
  if (quoted) line.push_back('"');
  add_suffix(line, suffix);
  write_line(line);
}

void DataFile::write_list_item(std::string_view name, std::string_view value, std::string_view value_form,
                               std::string_view suffix) {
  // write_item then writes the value unquoted, because form "1" is not the quoted form.
  if (value_form == kPlainForm) {
    write_item(name, value, value_form, suffix);
    return;
  }
  if (name.empty()) {
    write_line({});
    return;
  }
  if (suppressed(value)) return;
  std::string line(name);
  line.append(",\"");
  for (const char c : value) {
    // Each comma closes one quoted value and opens the next: A,B becomes "A","B". Leading blanks
    // are not skipped here, unlike in write_item.
    if (c == ',') {
      line.append("\",\"");
    } else {
      line.push_back(c);
    }
    // Stopping once past the limit spares copying the rest of a long value; the cut follows below.
    if (line.size() > kMaxListLineChars) break;
  }
  // A cut line is closed as well: the quote opened here is always closed here.
  if (line.size() > kMaxListLineChars) line.resize(kMaxListLineChars);
  trim_trailing(line);
  line.push_back('"');
  add_suffix(line, suffix);
  write_line(line);
}

void DataFile::ensure_folder() {
  const std::string& path = settings_.data_path;
  const std::size_t slash = path.find_last_of("\\/");
  // A path without a folder part, or with its last separator among the first three characters,
  // needs no folder. For example, ".\result.csv" has its separator at index 1 and returns here.
  if (slash == std::string::npos || slash < 3) return;
  const std::string folder = path.substr(0, slash);
  if (!platform::fs::is_directory(folder)) platform::fs::make_directory(folder);
}

void DataFile::append(const std::string& bytes) {
  // One lost line leaves the temporary file incomplete; the next line still tries (the file may
  // only have been out of reach for a moment), but this run no longer publishes.
  if (!platform::fs::append_file(settings_.temp_path, bytes)) settings_.line_lost = true;
}

void DataFile::write_line(std::string_view text) {
  // With writing disabled, the line is dropped silently and no folder is made.
  if (!hooks_.write_enabled()) return;
  ensure_folder();
  append(as_one_line(text) + std::string(kLineEnd));
}

namespace {

// Each line is cleaned on its own and ended with CR LF, so a block never carries bare CR or LF
// into the file.
std::string block_bytes(std::string_view text) {
  std::string bytes;
  for (const std::string_view line : block_lines(text)) {
    bytes.append(as_one_line(line));
    bytes.append(kLineEnd);
  }
  return bytes;
}

}  // namespace

void DataFile::write_block(std::string_view text) {
  if (!hooks_.write_enabled()) return;
  ensure_folder();
  append(block_bytes(text));
}

// Unlike write_block, this neither asks the hooks nor makes the folder.
void DataFile::append_raw(std::string_view text) { append(block_bytes(text)); }

void DataFile::reset() {
  settings_.line_lost = false;
  if (!settings_.temp_path.empty()) platform::fs::remove_file(settings_.temp_path);
}

PublishResult DataFile::publish() {
  // With either path empty, neither file is touched.
  if (settings_.data_path.empty() || settings_.temp_path.empty()) return PublishResult::NothingWritten;
  if (settings_.line_lost) {
    platform::fs::remove_file(settings_.temp_path);
    std::fprintf(stderr,
                 "orvek: %s could not be written completely (disk full or I/O error); the data file %s "
                 "of the last complete run is kept\n",
                 settings_.temp_path.c_str(), settings_.data_path.c_str());
    return PublishResult::Incomplete;
  }
  if (!platform::fs::exists(settings_.temp_path)) {
    // Nothing was written in this run: the old data file goes, and none replaces it.
    platform::fs::remove_file(settings_.data_path);
    return PublishResult::NothingWritten;
  }
  // The rename replaces the data file in one step, so readers see the old file or the new one.
  if (!platform::fs::rename_file(settings_.temp_path, settings_.data_path)) {
    // The temporary file stays in place after a failed rename.
    std::fprintf(stderr, "orvek: %s could not be renamed to %s; the data file was not replaced\n",
                 settings_.temp_path.c_str(), settings_.data_path.c_str());
    return PublishResult::RenameFailed;
  }
  return PublishResult::Published;
}

std::string port_line_name(int index, const PortRecord& record, bool usable) {
  char numbers[64];
  // Both words are written as eight hex digits: a status of 0x80 appears as 0x00000080.
  std::snprintf(numbers, sizeof numbers, ",0x%08x,0x%08x,", static_cast<unsigned>(record.spooler_status),
                static_cast<unsigned>(record.port_flags));
  std::string line = "Port" + std::to_string(index) + "," + record.port_name + numbers + record.printer_name;
  line.append(usable ? ",PORTTYPE_AVAILABLE," : ",PORTTYPE_NOTAVAILABLE,");
  // Each flag name ends in a blank, so the comma that follows comes after a blank.
  line.append(port_flag_names(record.port_flags));
  line.push_back(',');
  line.append(record.device_id);
  return line;
}

}  // namespace orvek
