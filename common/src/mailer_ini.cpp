/*
 * Maps numbered mailer entries to a section and key through the key table, and reads and writes
 * them with CIniFiles as text. Integers are stored in decimal and switches as "ON" or "OFF".
 * Entries in the per-error-type range get " n" appended to their key, so each error type keeps its
 * own value. The typed readers refuse entries of another type without touching their target.
 */
#include "common/mailer_ini.h"

#include <cctype>
#include <climits>
#include <utility>

namespace zentari {

namespace {

const MailerKey* find_key(int entry) {
  // This lookup is valid only because row i of kMailerKeys carries entry i. An entry outside the
  // table gives nullptr, which callers turn into false or an empty name.
  if (entry < 0 || entry >= static_cast<int>(kMailerKeyCount)) return nullptr;
  return &kMailerKeys[static_cast<std::size_t>(entry)];
}

bool takes_error_type_suffix(int entry) {
  return entry >= kFirstPerErrorTypeEntry && entry <= kLastPerErrorTypeEntry;
}

// The C library's decimal conversion (leading blanks, an optional sign, the leading digits,
// 0 when there are none), saturated at the int range instead of overflowing.
int leading_decimal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Parsing stops once the value passes INT_MAX + 1, so long long cannot overflow. For example,
    // "99999999999" stops after ten digits and is then clamped to INT_MAX. The + 1 lets
    // "-2147483648" come out exactly as INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

CMailerIni::CMailerIni(std::string path, std::string crypto_library)
    : ini_(std::move(path)), crypto_library_(std::move(crypto_library)) {}

std::string CMailerIni::KeyName(int entry, int n) {
  const MailerKey* key = find_key(entry);
  if (key == nullptr) return {};
  std::string name = key->key;
  // For example, the Email Delay entry with n = 14 gives "Email Delay 14". Entries outside the
  // range ignore n.
  if (takes_error_type_suffix(entry)) name += " " + std::to_string(n);
  return name;
}

bool CMailerIni::WriteString(int entry, const std::string& text, int n) const {
  const MailerKey* key = find_key(entry);
  if (key == nullptr) return false;
  return ini_.Write(MailerSectionName(key->section), KeyName(entry, n), text);
}

bool CMailerIni::WriteInt(int entry, int value, int n) const {
  return WriteString(entry, std::to_string(value), n);
}

bool CMailerIni::WriteBool(int entry, int flag, int n) const {
  // Only exactly 1 writes "ON"; 2, 0 and any other value write "OFF".
  return WriteString(entry, flag == 1 ? "ON" : "OFF", n);
}

bool CMailerIni::ReadString(int entry, std::string& out, int n) const {
  const MailerKey* key = find_key(entry);
  if (key == nullptr) return false;
  // The count is ignored. An absent key yields the table default, and out is filled for every type
  // even though only a string entry returns true.
  ini_.Read(MailerSectionName(key->section), KeyName(entry, n), key->default_text, out);
  return key->type == MailerValueType::String;
}

bool CMailerIni::ReadInt(int entry, int& out, int n) const {
  const MailerKey* key = find_key(entry);
  if (key == nullptr || key->type != MailerValueType::Integer) return false;
  std::string text;
  ReadString(entry, text, n);
  // A key that is present but empty also falls back to the table default, so an empty LanguageID
  // reads as 1.
  if (text.empty()) text = key->default_text;
  out = leading_decimal(text);
  return true;
}

bool CMailerIni::ReadBool(int entry, int& out, int n) const {
  const MailerKey* key = find_key(entry);
  if (key == nullptr || key->type != MailerValueType::Switch) return false;
  std::string text;
  ReadString(entry, text, n);
  // Only the exact text "OFF" is off. "off", "0", an empty value and the "0" default of Email Send
  // all read as 1.
  out = text == "OFF" ? 0 : 1;
  return true;
}

}  // namespace zentari
