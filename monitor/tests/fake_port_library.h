/*
 * Scripts a port library for Discovery tests and records what a filter is told. library() builds a
 * PortLibrary whose entry points each take their next result from a per-call queue and fall back
 * to a settable default once that queue is empty. Each call is logged with its name and the
 * virtual time since the fake was built, and tests inspect the log through names(), times_of() and
 * count(). RecordingFilter turns each hook call into one text line and answers write_enabled from
 * a flag. Results are consumed in call order, so queues must be filled before the code under test
 * runs.
 */
#pragma once
// A scripted stand-in for the maker's port library, plus a FilterHooks that records what it is
// told. Each entry point takes its next result from a queue (or a default when the queue is
// empty) and notes the call with the virtual time at which it was made.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "filter_hooks.h"
#include "platform/clock.h"
#include "port_library.h"

namespace orvek::test_support {

struct FakePortLibrary {
  struct IdRead {
    // The value is returned to the caller unchanged; the tests use 0 for failure.
    std::int32_t ok = 1;
    std::string id;
    // The length reported; by default the length of `id`.
    std::int64_t reported_length = -1;
  };
  struct StatusRead {
    std::int32_t ok = 1;
    // 0x18 is the byte the parallel-status tests treat as ready, so an unscripted read never holds
    // a port back.
    std::uint32_t status = 0x18;
  };
  struct PortReadResult {
    std::int32_t ok = 1;
    std::string bytes;
    // The count reported; by default the length of `bytes`.
    std::int64_t reported_count = -1;
  };

  // Times are measured from the clock at construction, so a call made before any advance shows as
  // 0.
  explicit FakePortLibrary(platform::Clock& clock) : clock_(clock), start_ms_(clock.monotonic_ms()) {}

  // Returned by each open once open_results is empty, and seen again in the acquire, release and
  // close names.
  VmPortHandle handle = 7;
  std::deque<VmPortHandle> open_results;  // then `handle`
  std::deque<std::int32_t> acquire_results;
  // 1 grants the port; a scripted 0 makes the port look held elsewhere.
  std::int32_t acquire_default = 1;
  std::deque<IdRead> id_reads;
  IdRead id_default{1, "MFG:Velmora;CMD:PJL,PCL;MDL:Laser 1234 Series;"};
  std::deque<StatusRead> status_reads;
  StatusRead status_default{};
  std::deque<PortReadResult> port_reads;
  PortReadResult port_read_default{1, ""};

  struct Call {
    std::string what;
    std::int64_t at_ms;
  };
  std::vector<Call> calls;
  // The buffer size passed to each read_port call, kept so tests can check requested lengths.
  std::vector<std::uint32_t> read_sizes;

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.what);
    return out;
  }
  std::vector<std::int64_t> times_of(const std::string& what) const {
    std::vector<std::int64_t> out;
    for (const auto& c : calls)
      if (c.what == what) out.push_back(c.at_ms);
    return out;
  }
  std::size_t count(const std::string& what) const { return times_of(what).size(); }

  // The lambdas capture this, so the returned PortLibrary must not be used after the fake is gone.
  PortLibrary library() {
    PortLibrary lib;
    lib.open_printer_port = [this](const char* name) {
      note(std::string("open ") + name);
      return take(open_results, handle);
    };
    lib.get_port = [this](VmPortHandle h, std::int32_t mode) {
      note("acquire " + std::to_string(h) + " " + std::to_string(mode));
      return take(acquire_results, acquire_default);
    };
    lib.release_port = [this](VmPortHandle h) { note("release " + std::to_string(h)); };
    lib.close_printer = [this](VmPortHandle h) { note("close " + std::to_string(h)); };
    lib.get_1284_id = [this](VmPortHandle, unsigned char* buffer, std::uint32_t size, std::uint32_t* length) {
      note("id");
      const IdRead r = take(id_reads, id_default);
      // At most size - 2 bytes are copied, leaving room for the two-byte header.
      const std::size_t n = std::min<std::size_t>(r.id.size(), size - 2);
      // The length goes high byte first: for n = 46 the header bytes are 0 and 46.
      buffer[0] = static_cast<unsigned char>(n >> 8);
      buffer[1] = static_cast<unsigned char>(n & 0xFF);
      std::memcpy(buffer + 2, r.id.data(), n);
      *length = r.reported_length >= 0 ? static_cast<std::uint32_t>(r.reported_length) : static_cast<std::uint32_t>(n);
      return r.ok;
    };
    lib.get_status = [this](VmPortHandle, std::uint32_t* status, std::uint32_t size, std::uint32_t* returned) {
      note("status");
      const StatusRead r = take(status_reads, status_default);
      // On failure the outputs are left untouched.
      if (r.ok) {
        *status = r.status;
        *returned = size;
      }
      return r.ok;
    };
    lib.read_port = [this](VmPortHandle, char* buffer, std::uint32_t size, std::uint32_t* count) {
      note("read");
      read_sizes.push_back(size);
      const PortReadResult r = take(port_reads, port_read_default);
      const std::size_t n = std::min<std::size_t>(r.bytes.size(), size);
      std::memcpy(buffer, r.bytes.data(), n);
      *count = r.reported_count >= 0 ? static_cast<std::uint32_t>(r.reported_count) : static_cast<std::uint32_t>(n);
      return r.ok;
    };
    return lib;
  }

 private:
  // Returns queued results in order; an empty queue yields the fallback and stays empty.
  template <typename T>
  static T take(std::deque<T>& queue, const T& fallback) {
    if (queue.empty()) return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
  }
  void note(const std::string& what) { calls.push_back({what, clock_.monotonic_ms() - start_ms_}); }

  platform::Clock& clock_;
  std::int64_t start_ms_;
};

// Records every hook call as one text line.
class RecordingFilter : public FilterHooks {
 public:
  std::vector<std::string> calls;
  bool enabled = true;

  void open_filter(const std::string& a, const std::string& b, const std::string& c) override {
    calls.push_back("OpenFilter " + a + "|" + b + "|" + c);
  }
  void close_filter() override { calls.push_back("CloseFilter"); }
  void write_command_line(int n, const std::string& t) override {
    calls.push_back("CommandLine " + std::to_string(n) + "|" + t);
  }
  // Only the key and value are kept; the other arguments are dropped from the line.
  void write_result_pc(int, const std::string& k, const std::string& v, const std::string&, const std::string&) override {
    calls.push_back("ResultPC " + k + "|" + v);
  }
  void write_result_pr(int, const std::string& k, const std::string&, const std::string&, const std::string& v,
                       const std::string&, const std::string&) override {
    calls.push_back("ResultPR " + k + "|" + v);
  }
  void set_parameters(const PortRecord& r, const std::string& p) override {
    calls.push_back("SetParameters " + r.port_name + "|" + p);
  }
  void open_printer_config(const std::string& m, const PortRecord&) override { calls.push_back("OpenPrinterConfig " + m); }
  void close_printer_config() override { calls.push_back("ClosePrinterConfig"); }
  void write_ieee1284_id(const unsigned char* buffer, std::uint32_t length) override {
    // Skips the two-byte length header and copies length bytes after it, so the buffer must hold
    // length + 2 bytes.
    calls.push_back("IEEE1284ID " + std::string(reinterpret_cast<const char*>(buffer) + 2, length) + "|" +
                    std::to_string(length));
  }
  void write_tx_raw_data(const std::string& t) override { calls.push_back("Tx " + t); }
  void write_rx_raw_data(const char* t) override { calls.push_back(std::string("Rx ") + t); }
  bool write_enabled() override { return enabled; }

  // Counts lines starting with prefix, for example one per "IEEE1284ID " report.
  std::size_t count_prefix(const std::string& prefix) const {
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
      return c.compare(0, prefix.size(), prefix) == 0;
    }));
  }
};

}  // namespace orvek::test_support
