#include "data_file.h"

#include <cstdio>

#include "discovery.h"
#include "platform/fs.h"

namespace orvek {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool is_trailing_space(char c) { return c == '\t' || c == '\r' || c == '\n' || c == ' '; }

void trim_trailing(std::string& text) {
  while (!text.empty() && is_trailing_space(text.back())) text.pop_back();
}

std::string_view skip_leading_blanks(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

void add_suffix(std::string& line, std::string_view suffix) {
  if (suffix.empty()) return;
  line.push_back(',');
  line.append(suffix);
  trim_trailing(line);
}


}  // namespace

bool DataFile::suppressed(std::string_view value) const {
  return settings_.illegal_data_mode == kSuppressUnknownMode && value.size() >= 2 && value[0] == '"' &&
         value[1] == '?';
}

void DataFile::write_item(std::string_view name, std::string_view value, std::string_view value_form,
                          std::string_view suffix) {
  if (name.empty()) {
    write_line({});
    return;
  }
  if (suppressed(value)) return;
  const bool quoted = value_form == kQuotedForm;
  std::string line(name);
  line.push_back(',');
  if (quoted) line.push_back('"');
  line.append(skip_leading_blanks(value));
  if (line.size() > kMaxItemLineChars) line.resize(kMaxItemLineChars);
  trim_trailing(line);
  if (quoted) line.push_back('"');
  add_suffix(line, suffix);
  write_line(line);
}

void DataFile::write_list_item(std::string_view name, std::string_view value, std::string_view value_form,
                               std::string_view suffix) {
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
    if (c == ',') {
      line.append("\",\"");
    } else {
      line.push_back(c);
    }
    if (line.size() > kMaxListLineChars) break;
  }
  const bool cut = line.size() > kMaxListLineChars;
  if (cut) line.resize(kMaxListLineChars);
  trim_trailing(line);
  if (!cut) line.push_back('"');
  add_suffix(line, suffix);
  write_line(line);
}

void DataFile::ensure_folder() {
  const std::string& path = settings_.data_path;
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos || slash < 3) return;
  const std::string folder = path.substr(0, slash);
  if (!platform::fs::is_directory(folder)) platform::fs::make_directory(folder);
}

void DataFile::write_line(std::string_view text) {
  if (!hooks_.write_enabled()) return;
  ensure_folder();
  std::string bytes(text);
  bytes.append(kLineEnd);
  platform::fs::append_file(settings_.temp_path, bytes);
}

void DataFile::append_raw(std::string_view text) {
  std::string bytes(text);
  bytes.append(kLineEnd);
  platform::fs::append_file(settings_.temp_path, bytes);
}

void DataFile::reset() {
  if (!settings_.temp_path.empty()) platform::fs::remove_file(settings_.temp_path);
}

void DataFile::publish() {
  if (settings_.data_path.empty() || settings_.temp_path.empty()) return;
  platform::fs::remove_file(settings_.data_path);
  platform::fs::rename_file(settings_.temp_path, settings_.data_path);
}

std::string port_line_name(int index, const PortRecord& record, bool usable) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, ",0x%08x,0x%08x,", static_cast<unsigned>(record.spooler_status),
                static_cast<unsigned>(record.port_flags));
  std::string line = "Port" + std::to_string(index) + "," + record.port_name + numbers + record.printer_name;
  line.append(usable ? ",PORTTYPE_AVAILABLE," : ",PORTTYPE_NOTAVAILABLE,");
  line.append(port_flag_names(record.port_flags));
  line.push_back(',');
  line.append(record.device_id);
  return line;
}

}  // namespace orvek
