// The text table (see text_table.h).
#include "text_table.h"

#include "platform/fs.h"

namespace dovrin {
namespace {

// Field `index` of a line: fields are separated by commas; a field that starts with a double
// quote runs to the next double quote (commas inside belong to it) and the quotes are dropped.
bool field_of(std::string_view line, int index, std::string& out) {
  // Field 0 is the message id, so language 1 is the first text. `pos` set to line.size() + 1 marks
  // that the last field has been taken.
  std::size_t pos = 0;
  for (int i = 0;; ++i) {
    std::string field;
    if (pos < line.size() && line[pos] == '"') {
      const auto close = line.find('"', pos + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      field = std::string(line.substr(pos + 1, end - pos - 1));
      pos = close == std::string_view::npos ? line.size() : close + 1;
      const auto comma = line.find(',', pos);
      // Anything between a closing quote and the next comma is dropped: in `"ab"cd,e` field 0 is
      // ab and field 1 is e. An unclosed quote takes the rest of the line.
      pos = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    } else {
      const auto comma = line.find(',', pos);
      const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
      field = std::string(line.substr(pos, end - pos));
      pos = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    }
    if (i == index) {
      out = std::move(field);
      return true;
    }
    // A line ending in a comma leaves `pos` equal to the size, so one more empty field exists:
    // "a," has field 1 "".
    if (pos > line.size()) return false;
  }
}

}  // namespace

// CR and LF each end a line, so CR LF yields an empty line in between, and empty lines are not
// stored.
TextTable TextTable::FromText(std::string_view text) {
  TextTable table;
  table.loaded_ = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto end = text.find_first_of("\r\n", pos);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(pos, stop - pos);
    // Lines are cut to 4095 characters, the size of a 4096-byte line buffer less its terminator.
    if (line.size() > kMaxTextTableLine - 1) line = line.substr(0, kMaxTextTableLine - 1);
    if (!line.empty()) {
      // emplace keeps an existing key, so for a repeated id the index points at its first line,
      // the same line the prefix scan in Lookup would find.
      if (line.size() >= kMessageIdChars) table.first_by_id_.emplace(std::string(line.substr(0, kMessageIdChars)), table.lines_.size());
      table.lines_.emplace_back(line);
    }
    pos = stop + 1;
  }
  return table;
}

TextTable TextTable::FromFile(const std::string& path) {
  auto bytes = platform::fs::read_file(path);
  if (!bytes) return TextTable();
  return FromText(*bytes);
}

bool TextTable::Lookup(std::string_view id, int language, std::string& text, std::size_t buffer_size) const {
  if (!loaded_ || id.empty() || language < 1) return false;
  const std::string* line = nullptr;
  // Ids of exactly 12 characters use the index. Any other length is matched as a prefix in file
  // order, so a shorter id finds the first line that starts with it.
  if (id.size() == kMessageIdChars) {
    auto it = first_by_id_.find(std::string(id));
    if (it != first_by_id_.end()) line = &lines_[it->second];
  } else {
    for (const std::string& candidate : lines_) {
      if (candidate.compare(0, id.size(), id) == 0) {
        line = &candidate;
        break;
      }
    }
  }
  if (line == nullptr) return false;
  std::string field;
  // The field plus a terminator must fit `buffer_size`: "Toner Low" needs 10 bytes, so a size of 5
  // fails.
  if (!field_of(*line, language, field) || field.size() + 1 > buffer_size) return false;
  text = std::move(field);
  return true;
}

std::string TextTable::T(std::string_view id, int language) const {
  std::string text;
  return Lookup(id, language, text) ? text : std::string();
}

}  // namespace dovrin
