#pragma once
// The text table "string.csv": per message id (e.g. "MES000099013") one text per language. Read
// once per run; T(id) is a lookup in memory.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dovrin {

inline constexpr const char* kTextTableFile = "string.csv";
inline constexpr std::size_t kMaxTextTableLine = 4096;
inline constexpr std::size_t kMessageIdChars = 12;
// Texts are delivered into buffers of this size (terminator included) unless a caller says less.
inline constexpr std::size_t kTextBufferSize = 512;

class TextTable {
 public:
  TextTable() = default;  // no table: every lookup fails
  static TextTable FromText(std::string_view text);
  static TextTable FromFile(const std::string& path);

  bool loaded() const { return loaded_; }
  // The text of the first line that begins with `id`, in field `language` (language 1 is the
  // first text). False when no line matches, the field is missing or the text does not fit a
  // buffer of `buffer_size` bytes.
  bool Lookup(std::string_view id, int language, std::string& text, std::size_t buffer_size = kTextBufferSize) const;
  // Lookup's text, or "" when it fails.
  std::string T(std::string_view id, int language) const;

 private:
  bool loaded_ = false;
  std::vector<std::string> lines_;
  std::unordered_map<std::string, std::size_t> first_by_id_;
};

}  // namespace dovrin
