// The error group table (see error_groups.h). The file is read as a stream of fields: a field
// ends at a comma or a line feed, and which of the two ended it decides whether ranges follow.
#include "error_groups.h"

#include "platform/fs.h"
#include "text_fields.h"

namespace dovrin {
namespace {

// Splits the text into fields at each comma or line feed without copying it. The stream only moves
// forward, so Load must ask for the fields in the record's order.
class FieldStream {
 public:
  explicit FieldStream(std::string_view text) : text_(text) {}

  // Moves past the next line feed. With none left, it jumps to the end, so at_end becomes true.
  void skip_line() {
    const auto end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  }
  bool at_end() const { return pos_ >= text_.size(); }
  // The next field; `by_comma` tells what ended it. False at the end of the text.
  bool next(std::string_view& field, bool& by_comma) {
    if (at_end()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\n') ++pos_;
    field = text_.substr(start, pos_ - start);
    // A field ended by the line feed of a CRLF line loses its carriage return, so "7\r\n" reads as
    // "7".
    if (!field.empty() && field.back() == '\r') field.remove_suffix(1);
    // This is false both at a line feed and at the end of the text, so a last field with no line
    // feed counts as ending its line.
    by_comma = pos_ < text_.size() && text_[pos_] == ',';
    if (pos_ < text_.size()) ++pos_;
    return true;
  }
  bool number(long long& value, bool& by_comma) {
    std::string_view field;
    if (!next(field, by_comma)) return false;
    value = leading_decimal(field);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool ErrorGroupTable::Load(std::string_view text) {
  // Clearing first means a failed load keeps only the groups stored before the bad record; the
  // rest stay empty.
  groups_ = {};
  FieldStream stream(text);
  // The first two lines are skipped unread.
  stream.skip_line();
  stream.skip_line();
  for (int expected = 0; expected < kErrorGroupRecords; ++expected) {
    ErrorGroup group;
    long long number = 0;
    bool by_comma = false;
    // Each record must begin with its own index, ended by a comma: record 3 must start "3,".
    if (!stream.number(number, by_comma) || number != expected || !by_comma) return false;
    std::string_view name;
    if (!stream.next(name, by_comma)) return false;
    group.name = std::string(name.substr(0, kMaxGroupNameChars));
    long long count = 0;
    // The name must be followed by a comma and then the code count.
    if (!by_comma || !stream.number(count, by_comma)) return false;
    // A count of zero or less reads no codes.
    for (long long i = 0; i < count; ++i) {
      long long code = 0;
      if (!stream.number(code, by_comma)) return false;
      group.codes.push_back(code);
    }
    // Whether ranges follow depends on the last field read. "3,N,1,550\n" gives code 550 and no
    // ranges, while "3,N,1,550,1,400,499\n" also gives the range 400 to 499. With a count of 0,
    // the count field itself decides.
    if (by_comma) {
      long long ranges = 0;
      if (!stream.number(ranges, by_comma)) return false;
      for (long long i = 0; i < ranges; ++i) {
        long long low = 0, high = 0;
        if (!stream.number(low, by_comma) || !stream.number(high, by_comma)) return false;
        group.ranges.emplace_back(low, high);
      }
    }
    groups_[static_cast<std::size_t>(expected)] = std::move(group);
  }
  return true;
}

bool ErrorGroupTable::LoadFile(const std::string& path) {
  auto bytes = platform::fs::read_file(path);
  if (!bytes) {
    groups_ = {};
    return false;
  }
  return Load(*bytes);
}

// Groups are tried in index order, so a code listed by both groups 2 and 5 yields 2.
int ErrorGroupTable::Classify(long long status_code, std::string& name) const {
  for (int g = 0; g < kErrorGroupRecords; ++g) {
    const ErrorGroup& group = groups_[static_cast<std::size_t>(g)];
    bool member = false;
    for (long long code : group.codes) member = member || code == status_code;
    for (const auto& [low, high] : group.ranges) member = member || (low <= status_code && status_code <= high);
    if (member) {
      name = group.name;
      return g;
    }
  }
  name.clear();
  return -1;
}

std::string ErrorGroupTable::Name(int group) const {
  if (group < 0 || group >= kErrorGroupRecords) return {};
  return groups_[static_cast<std::size_t>(group)].name;
}

}  // namespace dovrin
