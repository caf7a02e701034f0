#pragma once
// The schedule set: the scheduler rules file keeps everything up to its "[RULES]" line and gets
// the fixed notification rule and one collection rule per time pattern the server sent.
//
// A pattern may only ever become the key of one rule: entries that hold anything but the
// characters of a time pattern (a line break, "=", a section bracket, a blank...) or do not
// begin with its letter are refused, so no datagram can add a line, a section, another key or a
// command line of its own.
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

inline constexpr std::string_view kRulesSectionLine = "[RULES]";
inline constexpr std::string_view kNotificationRuleLine = "D*/*/*_*:40\t= orvek.exe Notification\n";
inline constexpr std::string_view kCollectionRuleSuffix = "\t= orvek.exe Ravlin\n";

// True when `entry` may stand as a rule's time pattern.
bool IsAcceptableTimePattern(std::string_view entry);

// The new rules file text (LF line ends, as read in text mode) from the old one and the accepted
// patterns. Lines up to and including the first line beginning with "[RULES]" are kept (all
// lines when there is none); a kept last line without its line end gets one.
std::string RewriteRulesText(std::string_view old_text, const std::vector<std::string>& patterns);

}  // namespace ravlin
