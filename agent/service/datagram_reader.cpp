// Field readers of the agent's requests.
#include "datagram_reader.h"

#include <climits>

namespace ravlin {

int DatagramReader::LengthByte() {
  if (AtEnd()) return -1;
  // The byte is read as a signed char, so 0x00 to 0x7F give 0 to 127 and 0x80 to 0xFF come out
  // negative and give -1; for example, 0x85 reads as -123 and gives -1.
  const auto length = static_cast<signed char>(Next());
  return length < 0 ? -1 : length;
}

std::string_view DatagramReader::LengthPrefixedField() {
  const int length = LengthByte();
  // A length of 0, a refused length, or a length byte that was the datagram's last byte all give
  // an empty field, and only the length byte has been consumed.
  if (length <= 0 || AtEnd()) return {};
  const std::size_t available = body_.size() - pos_;
  const std::size_t taken = static_cast<std::size_t>(length) < available ? static_cast<std::size_t>(length) : available;
  const std::string_view field = body_.substr(pos_, taken);
  // The position advances by the claimed length, not by the bytes taken. With 10 bytes left and a
  // length of 20, the field is 10 bytes and the position ends 10 past the end, so AtEnd() holds
  // and Peek() gives NUL.
  pos_ += static_cast<std::size_t>(length);
  return field;
}

std::string_view DatagramReader::RestAsText() const { return AsCText(Rest()); }

std::string_view AsCText(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The value is held at INT_MAX + 1 so a long run of digits cannot overflow the long long.
    // "-2147483648" still negates to exactly INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string_view TaggedValue(std::string_view text, std::string_view tag) {
  const std::size_t at = text.find(tag);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + tag.size();
  const std::size_t end = text.find('[', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace ravlin
