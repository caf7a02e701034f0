#pragma once
// Reading a request's body field by field. Positions past the datagram's end read as NUL, so no
// field can reach beyond the bytes that arrived; a length byte that claims more than is left is
// cut at the end.
#include <cstddef>
#include <string>
#include <string_view>

namespace ravlin {

class DatagramReader {
 public:
  explicit DatagramReader(std::string_view body) : body_(body) {}

  bool AtEnd() const { return pos_ >= body_.size(); }
  std::size_t Position() const { return pos_; }
  // The character at the reading position (NUL past the end); Next() also advances.
  char Peek() const { return pos_ < body_.size() ? body_[pos_] : '\0'; }
  char Next() {
    const char c = Peek();
    ++pos_;
    return c;
  }
  void Skip(std::size_t count) { pos_ += count; }

  // A length byte read as a signed number: 0 to 127 is the field's length; a byte above 127 (a
  // negative length) and the end of the datagram give -1 and the length byte alone is consumed.
  int LengthByte();
  // One length-prefixed field: its bytes, cut at the datagram's end.
  std::string_view LengthPrefixedField();
  // The rest of the datagram as C text: up to its first NUL.
  std::string_view RestAsText() const;
  // The rest of the datagram as bytes.
  std::string_view Rest() const { return pos_ < body_.size() ? body_.substr(pos_) : std::string_view(); }

 private:
  std::string_view body_;
  std::size_t pos_ = 0;
};

// Text up to its first NUL.
std::string_view AsCText(std::string_view bytes);
// The C library's decimal conversion: blanks, a sign, then the leading digits (0 when there are
// none); clamped to the int range.
int LeadingNumber(std::string_view text);
// The value of "[TAG]" in a tagged text: from the end of the tag's first occurrence to the next
// '[' or the end; empty when the tag is absent.
std::string_view TaggedValue(std::string_view text, std::string_view tag);

}  // namespace ravlin
