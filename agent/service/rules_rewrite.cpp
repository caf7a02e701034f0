// The rules file text after a schedule set.
#include "rules_rewrite.h"

namespace ravlin {

bool IsAcceptableTimePattern(std::string_view entry) {
  if (entry.empty()) return false;
  const char first = entry.front();
  // Only the first character carries the letter, so a lone "D" is accepted because the loop over
  // the empty rest finds nothing to refuse.
  if (first != 'D' && first != 'd' && first != 'W' && first != 'w') return false;
  for (const char c : entry.substr(1)) {
    const bool allowed = (c >= '0' && c <= '9') || c == '*' || c == '/' || c == '_' || c == ':';
    if (!allowed) return false;
  }
  return true;
}

std::string RewriteRulesText(std::string_view old_text, const std::vector<std::string>& patterns) {
  std::string text;
  std::size_t pos = 0;
  while (pos < old_text.size()) {
    std::size_t end = old_text.find('\n', pos);
    const bool has_end = end != std::string_view::npos;
    if (!has_end) end = old_text.size();
    const std::string_view line = old_text.substr(pos, end - pos);
    text += line;
    text += '\n';
    pos = has_end ? end + 1 : end;
    // The test comes after the copy, so the "[RULES]" line itself is kept. For example,
    // "A\n[RULES]\nold\n" keeps "A\n[RULES]\n" and drops "old".
    if (line.substr(0, kRulesSectionLine.size()) == kRulesSectionLine) break;
  }
  text += kNotificationRuleLine;
  // Patterns are appended exactly as given, with no check of their own here.
  for (const std::string& pattern : patterns) {
    text += pattern;
    text += kCollectionRuleSuffix;
  }
  return text;
}

}  // namespace ravlin
