// Parsing throughput of the PJL readers: each benchmark feeds one reader a canned reply through
// an in-memory reply source (no pauses) and reports the bytes of reply handled per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "pjl_parsers.h"
#include "pjl_readers.h"

namespace {

using namespace orvek;

// Serves the same reply again and again, in pieces of whatever size the reader asks for.
class CannedReply : public ReplySource {
 public:
  explicit CannedReply(std::string reply) : reply_(std::move(reply)) {}
  PortRead read(char* buffer, std::size_t capacity) override {
    if (offset_ >= reply_.size()) offset_ = 0;
    const std::size_t count = std::min(reply_.size() - offset_, capacity - 1);
    std::memcpy(buffer, reply_.data() + offset_, count);
    buffer[count] = '\0';
    offset_ += count;
    return PortRead{1, static_cast<std::uint32_t>(count)};
  }
  void pause_ms(std::int64_t) override {}
  std::int64_t now_ms() override { return 0; }
  void restart() { offset_ = 0; }

 private:
  std::string reply_;
  std::size_t offset_ = 0;
};

// A status reply of about `size` bytes with the wanted line at its end.
std::string status_reply(std::size_t size) {
  std::string reply = "@PJL INFO STATUS\r\n";
  while (reply.size() + 40 < size) reply += "DISPLAY=\"Ready to print\"\r\nONLINE=TRUE\r\n";
  reply += "CODE=10001\r\n\f";
  return reply;
}

std::string pages_reply(std::size_t size) {
  std::string reply = "@PJL INFO PAGES\r\n";
  int n = 0;
  while (reply.size() + 40 < size) {
    reply += "\tSIZE" + std::to_string(n) + "\t" + std::to_string(n * 37) + "\r\n";
    ++n;
  }
  reply += "\tA4\t100\r\n\tLETTER\t20\r\n\f";
  return reply;
}

template <typename Read>
void run_reader(benchmark::State& state, const std::string& reply, Read read) {
  CannedReply source(reply);
  for (auto _ : state) {
    source.restart();
    benchmark::DoNotOptimize(read(source));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}

void KeyedValue(benchmark::State& state) {
  run_reader(state, status_reply(static_cast<std::size_t>(state.range(0))),
             [](ReplySource& s) { return read_keyed_value(s, "CODE="); });
}

void InquiryValue(benchmark::State& state) {
  run_reader(state, status_reply(static_cast<std::size_t>(state.range(0))),
             [](ReplySource& s) { return read_inquiry_value(s, "CODE"); });
}

void KeyList(benchmark::State& state) {
  run_reader(state, pages_reply(static_cast<std::size_t>(state.range(0))),
             [](ReplySource& s) { return read_key_list(s, "A4 LETTER LEGAL"); });
}

void AllValues(benchmark::State& state) {
  run_reader(state, pages_reply(static_cast<std::size_t>(state.range(0))),
             [](ReplySource& s) { return read_all_values(s, "@PJL INFO PAGES"); });
}

void RawCollection(benchmark::State& state) {
  // A reply that fills whole pieces, then a short one that ends it.
  std::string reply = status_reply(static_cast<std::size_t>(state.range(0)));
  reply.resize((reply.size() / kRawPieceSize + 1) * kRawPieceSize - 1, ' ');
  run_reader(state, reply, [](ReplySource& s) { return collect_raw_reply(s, "STATUS"); });
}

void MultistatusParse(benchmark::State& state) {
  std::string reply = "@PJL INFO MULTISTATUS\r\n";
  while (reply.size() < static_cast<std::size_t>(state.range(0))) reply += "CODE=10001\r\nDISPLAY=Ready\r\n";
  reply += "\f";
  for (auto _ : state) benchmark::DoNotOptimize(multistatus_list(reply));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}

// Replies stay within one 8191-byte read for the first four readers.
BENCHMARK(KeyedValue)->Arg(256)->Arg(8000);
BENCHMARK(InquiryValue)->Arg(256)->Arg(8000);
BENCHMARK(KeyList)->Arg(256)->Arg(8000);
BENCHMARK(AllValues)->Arg(256)->Arg(8000);
BENCHMARK(RawCollection)->Arg(256)->Arg(16000);
BENCHMARK(MultistatusParse)->Arg(256)->Arg(8000);

}  // namespace

BENCHMARK_MAIN();
