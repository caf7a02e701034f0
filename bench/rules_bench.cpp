// The scheduler's choice of the next rule over rules files of 10, 1,000 and 10,000 rules: the
// pure choice over the keys, and the whole schedule step (reading the keys from the file, then
// choosing). Keys are the four forms the writers produce, with varied minutes, hours and days.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calendar.h"
#include "platform/fs.h"
#include "rules.h"
#include "rules_file.h"

namespace {

std::vector<std::string> writer_keys(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    const int minute = i % 60, hour = (i / 60) % 24, day = 1 + i % 28, weekday = i % 7;
    switch (i % 4) {
      case 0: keys.push_back("D*/*/*_*:" + std::to_string(100 + minute).substr(1)); break;
      case 1: keys.push_back("D*/*/*_" + std::to_string(hour) + ":" + std::to_string(100 + minute).substr(1)); break;
      case 2: keys.push_back("W" + std::to_string(weekday) + "_" + std::to_string(hour) + ":" + std::to_string(100 + minute).substr(1)); break;
      default: keys.push_back("D*/*/" + std::to_string(day) + "_" + std::to_string(100 + hour).substr(1) + ":" + std::to_string(100 + minute).substr(1)); break;
    }
  }
  return keys;
}

const scheduler::Ticks kNow = *scheduler::ticks_of(2026, 3, 2, 10, 5, 17, 250);

void BM_ChooseNextRule(benchmark::State& state) {
  const std::vector<std::string> keys = writer_keys(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scheduler::choose_next_rule(keys, kNow));
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChooseNextRule)->Arg(10)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// The keys read from a rules file as the scheduler reads them at every wake-up. 10,000 rules of
// the writers' forms are beyond the 32768-byte key buffer, so the largest case reads a cut list.
void BM_ScheduleFromFile(benchmark::State& state) {
  platform::fs::TempDirectory folder("zentari-rules-bench");
  const std::string path = folder.path() + "/kalvi.ini";
  std::string text = "[VERSION]\r\nVer=1\r\n[RULES]\r\n";
  for (const std::string& key : writer_keys(static_cast<int>(state.range(0)))) text += key + "\t= orvek.exe Ravlin\r\n";
  platform::fs::write_file_atomic(path, text);
  std::size_t keys_read = 0;
  for (auto _ : state) {
    std::vector<std::string> keys = scheduler::read_rule_keys(path);
    keys_read = keys.size();
    benchmark::DoNotOptimize(scheduler::choose_next_rule(keys, kNow));
  }
  state.counters["keys_read"] = static_cast<double>(keys_read);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScheduleFromFile)->Arg(10)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
