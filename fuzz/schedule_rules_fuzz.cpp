// The settings program's reader of scheduler rules on lines the fuzzer writes: no line breaks it,
// and a rule it offers for editing is written back as the same rule (its formatted key reads back
// as the same entry), so a save never turns a damaged line into a different schedule.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "schedule_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;

    const zencfg::ScheduleEntry entry = zencfg::CScheduleIni::Parse(line);
    if (!entry.is_editable_report()) continue;
    const std::string key = zencfg::rule_key(entry);
    zentari_fuzz::require(!key.empty() && key.size() < 255, "a rule key fits its buffer");
    const zencfg::ScheduleEntry again =
        zencfg::CScheduleIni::Parse(key.substr(0, key.size() - 1) + "=" + zencfg::rule_value(entry));
    zentari_fuzz::require(again.is_editable_report(), "a written rule reads back as an editable rule");
    zentari_fuzz::require(again.kind == entry.kind && zencfg::describe(again) == zencfg::describe(entry),
                          "a written rule reads back as the same schedule");
  }
  return 0;
}
