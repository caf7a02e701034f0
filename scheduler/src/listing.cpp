// The rule listing's text.
#include "listing.h"

#include <cstdint>
#include <cstdio>

#include "rules.h"

namespace scheduler {
namespace {

// Shorter keys are padded to this width; longer keys get a single space.
constexpr std::size_t kKeyColumn = 20;

std::string date_text(Ticks ticks) {
  platform::LocalTime t = local_time_of(ticks);
  char text[64];
  // Prints the weekday in parentheses, 0 for Sunday.
  std::snprintf(text, sizeof text, "%04d/%2d/%02d %02d:%2d:%02d  (%d)", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.weekday);
  return text;
}

std::string hex_pair(std::uint64_t value) {
  char text[20];
  // Prints the 64-bit value as two zero-padded 8-digit halves, so 1 shows as 0000000000000001.
  std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(value >> 32), static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string build_listing(const std::vector<std::string>& keys, Ticks now, Ticks utc_now, std::optional<Ticks> chosen) {
  std::string listing;
  for (const std::string& key : keys) {
    listing += key;
    listing += key.size() < kKeyColumn ? std::string(kKeyColumn - key.size(), ' ') : std::string(" ");
    const TimePattern pattern = parse_time_pattern(key);
    if (pattern.kind == RuleKind::Invalid) {
      listing += "ERROR INVALID RULE\n";
    } else if (pattern.never == NeverDue::BadField) {
      listing += "NEVER DUE (bad field)\n";
    } else if (pattern.never == NeverDue::NoWeekday) {
      listing += "NEVER DUE (no weekday)\n";
    } else if (std::optional<Ticks> due = next_due(pattern, now)) {
      // The second value is the due time minus UTC now; a due time behind it wraps as unsigned.
      listing += " " + date_text(*due) + "  " + hex_pair(static_cast<std::uint64_t>(*due)) + "   " +
                 hex_pair(static_cast<std::uint64_t>(*due - utc_now)) + "\n";
    } else {
      listing += "NO DUE TIME\n";
    }
    // Stops adding rules once the limit is reached; the final cut below still trims to size.
    if (listing.size() >= kListingBytes) break;
  }
  listing += "\n\n";
  // Only the chosen time ends with a newline.
  listing += chosen ? date_text(*chosen) + "\n" : std::string("INVALID_LLTIME");
  // Cuts the text to 8191 bytes.
  if (listing.size() > kListingBytes - 1) listing.resize(kListingBytes - 1);
  return listing;
}

}  // namespace scheduler
