// Private-profile (INI) files.
//
// Locking: every read-modify-write holds an exclusive process lock on the FOLDER that holds the file
// (the directory opened read-only), not on the file itself: the file is replaced by rename, so a
// lock on its inode would protect an inode that no longer carries the name. Locking the folder
// leaves no lock files beside the settings files, and the lock dies with its holder, so a writer
// that is killed never blocks the others. Writers of different files in one folder wait for each
// other for the few milliseconds a rewrite takes.
// Reads take no lock: the file is only ever replaced whole (fs::write_file_atomic renames a
// complete, flushed copy over it), so a reader sees the old or the new file, never a cut one.
//
// Reading rules: lines end in LF or CR LF; a line whose first non-blank character is '[' and that
// holds a ']' starts a section; a '[' line without ']' ends the previous section and starts one no
// name matches; ';' lines are comments; a line with '=' is a key (blanks around the key and the
// value ignored); anything else (lines without '=', an empty key) is kept but ignored. Text after a
// NUL byte on a line is ignored, as a C reader would stop there. The first occurrence of a section
// or key wins. Lines that are not touched by a write are kept byte for byte; lines are written with
// CR LF. A write whose section, key or value would read back as something else (a line break or
// NUL anywhere, '=' in a key, ']' in a section, a key starting with '[' or ';') is refused.
#include "platform/ini.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/fs.h"
#include "platform/text.h"
#include "process_lock.h"

namespace platform::ini {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view text) { return text::trim(text, kBlanks); }
using text::equal_ignoring_case;

enum class LineKind { Other, Section, Key };

struct Line {
  std::string text;  // as stored, without its line ending
  LineKind kind = LineKind::Other;
  bool named = false;  // a section header with a closing ']' (only those can be found by name)
  std::string name;    // section or key name, trimmed
  std::string value;   // key value, trimmed
};

Line parse_line(std::string text, bool first_line) {
  Line line;
  std::string_view view = text;
  view = view.substr(0, view.find('\0'));
  if (first_line && view.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    view.remove_prefix(kUtf8ByteOrderMark.size());
  }
  std::string_view content = trim(view);
  if (!content.empty() && content.front() == '[') {
    line.kind = LineKind::Section;
    std::size_t close = content.find(']');
    if (close != std::string_view::npos) {
      line.named = true;
      line.name = trim(content.substr(1, close - 1));
    }
  } else if (!content.empty() && content.front() != ';') {
    std::size_t equals = content.find('=');
    if (equals != std::string_view::npos) {
      std::string_view key = trim(content.substr(0, equals));
      if (!key.empty()) {
        line.kind = LineKind::Key;
        line.name = key;
        line.value = trim(content.substr(equals + 1));
      }
    }
  }
  line.text = std::move(text);
  return line;
}

class Lines {
 public:
  explicit Lines(const std::string& bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      std::size_t end = bytes.find('\n', pos);
      std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
      if (end == std::string::npos) end = bytes.size();
      if (end > pos && bytes[end - 1] == '\r') --end;
      lines_.push_back(parse_line(bytes.substr(pos, end - pos), lines_.empty()));
      pos = next;
    }
  }

  std::string to_bytes() const {
    std::string bytes;
    for (const Line& line : lines_) {
      bytes += line.text;
      bytes += "\r\n";
    }
    return bytes;
  }

  // The body of the first section named `name`: lines [first, last).
  struct Range {
    std::size_t header, first, last;
  };
  std::optional<Range> find_section(std::string_view name, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.kind == LineKind::Section && line.named && equal_ignoring_case(line.name, name)) {
        std::size_t last = i + 1;
        while (last < lines_.size() && lines_[last].kind != LineKind::Section) ++last;
        return Range{i, i + 1, last};
      }
    }
    return std::nullopt;
  }

  std::optional<std::size_t> find_key(const Range& range, std::string_view key) const {
    for (std::size_t i = range.first; i < range.last; ++i) {
      if (lines_[i].kind == LineKind::Key && equal_ignoring_case(lines_[i].name, key)) return i;
    }
    return std::nullopt;
  }

  const Line& line(std::size_t index) const { return lines_[index]; }

  std::vector<std::string> section_names() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
      if (line.kind != LineKind::Section || !line.named) continue;
      bool seen = std::any_of(names.begin(), names.end(),
                              [&](const std::string& earlier) { return equal_ignoring_case(earlier, line.name); });
      if (!seen) names.push_back(line.name);
    }
    return names;
  }

  // The keys of a section, first occurrence of each name only (later ones can never be read).
  std::vector<const Line*> keys_of(const Range& range) const {
    std::vector<const Line*> keys;
    for (std::size_t i = range.first; i < range.last; ++i) {
      const Line& line = lines_[i];
      if (line.kind != LineKind::Key) continue;
      bool seen = std::any_of(keys.begin(), keys.end(),
                              [&](const Line* earlier) { return equal_ignoring_case(earlier->name, line.name); });
      if (!seen) keys.push_back(&line);
    }
    return keys;
  }

  // Sets key=value, keeping the position (and stored spelling) of an existing key. Returns true
  // when the document changed.
  bool set(std::string_view section, std::string_view key, std::string_view value) {
    auto range = find_section(section);
    if (!range) {
      if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back(parse_line("", false));
      lines_.push_back(parse_line("[" + std::string(section) + "]", false));
      lines_.push_back(parse_line(std::string(key) + "=" + std::string(value), false));
      return true;
    }
    if (auto index = find_key(*range, key)) {
      std::string text = lines_[*index].name + "=" + std::string(value);
      if (lines_[*index].text == text) return false;
      lines_[*index] = parse_line(std::move(text), false);
      return true;
    }
    // A new key goes after the section's last non-blank line, so blank separators stay in place.
    std::size_t insert_at = range->first;
    for (std::size_t i = range->first; i < range->last; ++i) {
      if (!trim(lines_[i].text).empty()) insert_at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                  parse_line(std::string(key) + "=" + std::string(value), false));
    return true;
  }

  bool erase_key(std::string_view section, std::string_view key) {
    auto range = find_section(section);
    if (!range) return false;
    bool changed = false;
    for (std::size_t i = range->last; i-- > range->first;) {
      if (lines_[i].kind == LineKind::Key && equal_ignoring_case(lines_[i].name, key)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      }
    }
    return changed;
  }

  bool erase_section(std::string_view section) {
    bool changed = false;
    while (auto range = find_section(section)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                   lines_.begin() + static_cast<std::ptrdiff_t>(range->last));
      changed = true;
    }
    return changed;
  }

 private:
  std::vector<Line> lines_;
};

Lines load(const std::string& path) {
  auto bytes = fs::read_file(path);
  return Lines(bytes.value_or(std::string()));
}

// The failure of a write, in one line: control characters of the names are shown as '?'.
Status write_failure(Status::Code code, const std::string& path, const std::string& reason) {
  std::string line = "cannot write profile " + path + ": " + reason;
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, '?');
  return Status::error(code, line);
}

constexpr std::string_view kLineBreaks("\r\n\0", 3);
constexpr std::string_view kBadKeyCharacters("\r\n\0=", 4);
constexpr std::string_view kBadSectionCharacters("\r\n\0]", 4);

// A name that, written as given, would read back as something else (a line break would start a
// new line, '=' would end the key, ']' the section name) or as nothing (blank).
bool unsafe_name(std::string_view name, std::string_view forbidden) {
  return trim(name).empty() || name.find_first_of(forbidden) != std::string_view::npos;
}
// A key that would read back as a section header or a comment.
bool unsafe_key(std::string_view key) {
  return unsafe_name(key, kBadKeyCharacters) || trim(key).front() == '[' || trim(key).front() == ';';
}

enum class Change { MayCreate, OnlyExisting };

// Reads, edits and atomically replaces the file under the folder lock. `edit` returns whether the
// document changed; an unchanged document is not rewritten.
template <typename Edit>
Status modify(const std::string& path, Change change, Edit edit) {
  const std::string folder = fs::directory_of(fs::resolve(path));
  ProcessLock lock(folder, ProcessLock::Target::Folder);
  if (!lock.held()) {
    if (change == Change::OnlyExisting && !fs::exists(path)) return Status();  // nothing to remove
    return write_failure(Status::Code::IoError, path, lock.reason());
  }
  // Resolved again under the lock: another writer may just have created the file in another case.
  const std::string target = fs::resolve(path);
  auto bytes = fs::read_file(target);
  if (!bytes && fs::exists(target)) {
    // Rewriting a file that cannot be read would throw its content away.
    return write_failure(Status::Code::IoError, path, "the file cannot be read");
  }
  if (!bytes && change == Change::OnlyExisting) return Status();
  Lines document(bytes.value_or(std::string()));
  if (!edit(document)) return Status();
  if (Status written = fs::write_file_atomic(target, document.to_bytes()); !written) {
    return write_failure(written.code(), path, written.message());
  }
  return Status();
}

}  // namespace

std::size_t read_string(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& default_value, std::string& out, std::size_t buffer_size) {
  if (section.empty() || key.empty()) return 0;
  std::string value;
  Lines document = load(path);
  auto range = document.find_section(trim(section));
  std::optional<std::size_t> index;
  if (range) index = document.find_key(*range, trim(key));
  if (index) {
    std::string_view stored = document.line(*index).value;
    // One pair of enclosing double quotes is taken off.
    if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"') {
      stored = stored.substr(1, stored.size() - 2);
    }
    value = stored;
  } else {
    // The default loses its trailing blanks, as the private-profile reader delivers it.
    std::size_t last = default_value.find_last_not_of(' ');
    value = last == std::string::npos ? std::string() : default_value.substr(0, last + 1);
  }
  if (buffer_size == 0) {
    value.clear();
  } else if (value.size() > buffer_size - 1) {
    value.resize(buffer_size - 1);
  }
  out = std::move(value);
  return out.size();
}

Status write_string(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
  if (section.empty() || key.empty()) {
    return Status::error(Status::Code::InvalidArgument, "cannot write profile " + path + ": no section or key name");
  }
  if (unsafe_name(section, kBadSectionCharacters) || unsafe_key(key) ||
      value.find_first_of(kLineBreaks) != std::string::npos) {
    return write_failure(Status::Code::InvalidArgument, path,
                         "line break, NUL or separator in the section, key or value of [" + section + "] " + key);
  }
  return modify(path, Change::MayCreate,
                [&](Lines& document) { return document.set(trim(section), trim(key), value); });
}

Status delete_key(const std::string& path, const std::string& section, const std::string& key) {
  if (section.empty() || key.empty()) {
    return Status::error(Status::Code::InvalidArgument, "cannot write profile " + path + ": no section or key name");
  }
  return modify(path, Change::OnlyExisting,
                [&](Lines& document) { return document.erase_key(trim(section), trim(key)); });
}

Status delete_section(const std::string& path, const std::string& section) {
  if (section.empty()) {
    return Status::error(Status::Code::InvalidArgument, "cannot write profile " + path + ": no section name");
  }
  return modify(path, Change::OnlyExisting,
                [&](Lines& document) { return document.erase_section(trim(section)); });
}

std::size_t read_section(const std::string& path, const std::string& section, std::string& out,
                         std::size_t buffer_size) {
  std::string layout;
  Lines document = load(path);
  auto range = section.empty() ? std::nullopt : document.find_section(trim(section));
  if (range) {
    for (const Line* line : document.keys_of(*range)) {
      layout += line->name;
      layout += '=';
      layout += line->value;
      layout += '\0';
    }
  }
  if (layout.empty()) {
    out.assign(std::min<std::size_t>(buffer_size, 2), '\0');
    return 0;
  }
  layout += '\0';
  if (layout.size() <= buffer_size) {
    out = std::move(layout);
    return out.size() - 1;
  }
  // Too long: cut, and end with the two NULs a reader of the list relies on.
  if (buffer_size < 2) {
    out.assign(buffer_size, '\0');
    return 0;
  }
  layout.resize(buffer_size);
  layout[buffer_size - 2] = '\0';
  layout[buffer_size - 1] = '\0';
  out = std::move(layout);
  return buffer_size - 2;
}

std::vector<std::string> section_lines(const std::string& path, const std::string& section) {
  std::vector<std::string> lines;
  if (section.empty()) return lines;
  Lines document = load(path);
  auto range = document.find_section(trim(section));
  if (!range) return lines;
  for (const Line* line : document.keys_of(*range)) {
    std::string_view text = line->text;
    lines.emplace_back(trim(text.substr(0, text.find('\0'))));
  }
  return lines;
}

std::vector<std::string> key_names(const std::string& path, const std::string& section) {
  std::vector<std::string> names;
  if (section.empty()) return names;
  Lines document = load(path);
  if (auto range = document.find_section(trim(section))) {
    for (const Line* line : document.keys_of(*range)) names.push_back(line->name);
  }
  return names;
}

struct Document::Impl {
  Lines lines{std::string()};
  bool changed = false;
};

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

std::optional<std::string> Document::value(const std::string& section, const std::string& key) const {
  auto range = impl_->lines.find_section(trim(section));
  if (!range) return std::nullopt;
  auto index = impl_->lines.find_key(*range, trim(key));
  if (!index) return std::nullopt;
  std::string_view stored = impl_->lines.line(*index).value;
  if (stored.size() >= 2 && stored.front() == '"' && stored.back() == '"') stored = stored.substr(1, stored.size() - 2);
  return std::string(stored);
}

std::vector<std::string> Document::key_names(const std::string& section) const {
  std::vector<std::string> names;
  if (auto range = impl_->lines.find_section(trim(section))) {
    for (const Line* line : impl_->lines.keys_of(*range)) names.push_back(line->name);
  }
  return names;
}

std::vector<std::string> Document::section_names() const { return impl_->lines.section_names(); }

Status Document::set(const std::string& section, const std::string& key, const std::string& value) {
  if (unsafe_name(section, kBadSectionCharacters) || unsafe_key(key) ||
      value.find_first_of(kLineBreaks) != std::string::npos) {
    return Status::error(Status::Code::InvalidArgument,
                         "line break, NUL or separator in the section, key or value of [" + section + "] " + key);
  }
  if (impl_->lines.set(trim(section), trim(key), value)) impl_->changed = true;
  return Status();
}

void Document::erase_key(const std::string& section, const std::string& key) {
  if (impl_->lines.erase_key(trim(section), trim(key))) impl_->changed = true;
}

void Document::erase_section(const std::string& section) {
  if (impl_->lines.erase_section(trim(section))) impl_->changed = true;
}

Status transact(const std::string& path, const std::function<bool(Document&)>& change) {
  return modify(path, Change::MayCreate, [&](Lines& lines) {
    Document document;
    document.impl_->lines = std::move(lines);
    const bool keep = change(document);
    lines = std::move(document.impl_->lines);
    return keep && document.impl_->changed;
  });
}

Result<Document> read_document(const std::string& path) {
  const std::string target = fs::resolve(path);
  auto bytes = fs::read_file(target);
  if (!bytes && fs::exists(target)) {
    return Status::error(Status::Code::IoError, "cannot read profile " + path + ": the file cannot be read");
  }
  Document document;
  document.impl_->lines = Lines(bytes.value_or(std::string()));
  return document;
}

}  // namespace platform::ini
