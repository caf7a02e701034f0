// The scheduler's rules file as anybody may have written it: the keys read stay within the
// section buffer, every key parses, the chosen rule is due after now and no rule is due earlier,
// the listing stays within its bound, and a pattern that may be due survives the writers' form.
#include <fuzzer/FuzzedDataProvider.h>

#include "calendar.h"
#include "fuzz_check.h"
#include "listing.h"
#include "platform/fs.h"
#include "rules.h"
#include "rules_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::fs::TempDirectory dir("zentari-fuzz-rules");
  FuzzedDataProvider input(data, size);
  // Any moment from 2002 to about 2100, in local ticks.
  const scheduler::Ticks start = *scheduler::ticks_of(2002, 1, 1, 0, 0);
  const scheduler::Ticks now = start + input.ConsumeIntegralInRange<scheduler::Ticks>(0, 98LL * 365 * scheduler::kTicksPerDay);
  const std::string path = dir.path() + "/kalvi.ini";
  if (!platform::fs::write_file_atomic(path, input.ConsumeRemainingBytesAsString(), platform::fs::Flush::Lazily)) return 0;

  const std::vector<std::string> keys = scheduler::read_rule_keys(path);
  std::size_t bytes = 1;
  for (const std::string& key : keys) bytes += key.size() + 1;
  zentari_fuzz::require(bytes <= scheduler::kRulesBufferBytes, "rule keys beyond the section buffer");

  const std::optional<scheduler::NextRule> next = scheduler::choose_next_rule(keys, now);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const scheduler::TimePattern pattern = scheduler::parse_time_pattern(keys[i]);
    const std::optional<scheduler::Ticks> due = scheduler::next_due(pattern, now);
    if (due) {
      zentari_fuzz::require(*due > now || (pattern.kind != scheduler::RuleKind::Once && *due >= now), "a due time before now");
      zentari_fuzz::require(next && next->due <= *due, "a rule due before the chosen one");
    }
    const std::string form = scheduler::format_time_pattern(pattern);
    if (!form.empty()) {
      const scheduler::TimePattern again = scheduler::parse_time_pattern(form);
      zentari_fuzz::require(again.kind == pattern.kind && scheduler::next_due(again, now) == due,
                            "the writers' form of a pattern means another rule");
    }
  }
  if (next) {
    zentari_fuzz::require(next->index < keys.size(), "the chosen rule is no rule of the file");
    zentari_fuzz::require(scheduler::read_rule_command(path, keys[next->index]).size() <= scheduler::kMaxCommandChars,
                          "a command line beyond 259 characters");
  }
  const std::string listing = scheduler::build_listing(keys, now, now, next ? std::optional(next->due) : std::nullopt);
  zentari_fuzz::require(listing.size() < scheduler::kListingBytes, "a listing beyond its buffer");
  return 0;
}
