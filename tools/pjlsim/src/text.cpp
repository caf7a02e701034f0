#include "text.h"

namespace pjlsim {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::string normalise_command(std::string_view text) {
  std::string out;
  bool pending_blank = false;
  for (char c : trim(text)) {
    if (is_blank(c)) {
      pending_blank = true;
      continue;
    }
    if (c == '=') {
      pending_blank = false;
      out += '=';
      continue;
    }
    if (pending_blank && !out.empty() && out.back() != '=') out += ' ';
    pending_blank = false;
    out += upper(c);
  }
  return out;
}

}  // namespace pjlsim
