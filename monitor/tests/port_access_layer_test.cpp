// The send path through the emulated spooler (to a small TCP device of the test's own), the read
// path and one exchange, with a scripted port library and virtual time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_port_library.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "port_access_layer.h"
#include "temp_machine.h"

namespace orvek {
namespace {

using test_support::FakePortLibrary;

// Members are built in declaration order, and layer binds references to library, spooler, clock,
// log and filter, so those must stay declared above it.
class PortAccessTest : public ::testing::Test {
 protected:
  test_support::TempMachine temp;
  platform::Spooler& spooler = *temp.spooler;
  platform::VirtualClock clock;
  // The fake takes the virtual clock, so it can stamp each call with virtual time;
  // times_of("read") in the exchange test relies on this.
  FakePortLibrary fake{clock};
  PortLibrary library = fake.library();
  DebugLog log{clock};
  test_support::RecordingFilter filter;
  PortAccessLayer layer{library, spooler, clock, log, filter};
  // Stays empty until install() runs, and delivered() dereferences it, so every test that checks
  // delivery installs a port first.
  std::optional<platform::net::TcpListener> device;

  // A port whose device is a listener of this test, a printer on it, and a record that passed its
  // port check.
  PortRecord install(const std::string& port, const std::string& printer, const std::string& jobs,
                     std::uint32_t status = 0) {
    auto listener = platform::net::TcpListener::listen("127.0.0.1", 0);
    EXPECT_TRUE(listener) << listener.status().message();
    if (listener) device = std::move(*listener);
    // The port's address points the emulated spooler at this listener, so each document it prints
    // arrives as one TCP connection that delivered() can read.
    EXPECT_TRUE(spooler.add_port(port, "socket://127.0.0.1:" + std::to_string(device->port())));
    EXPECT_TRUE(spooler.add_printer(printer, port, status));
    // The "Jobs" value scripts what the emulated spooler does with a submitted job. In these tests
    // "vanish" and "keep" end at once, "deliver" costs one second of readings, and "hold" never
    // ends.
    EXPECT_TRUE(spooler.set_printer_value(printer, "Jobs", jobs));
    PortRecord record;
    record.port_name = port;
    record.printer_name = printer;
    record.spooler_status = status;
    // Exactly kAvailable, the only flag value the RefusedSend cases leave unrefused.
    record.port_flags = port_flag::kAvailable;
    return record;
  }

  // Everything the device received on every connection made so far. The spooler delivers before
  // the document's end returns, so the connections are already waiting.
  std::string delivered() {
    std::string bytes;
    // The first accept waits 500 ms for the spooler's connection; later ones wait 100 ms, so the
    // loop ends soon after the last pending connection.
    int wait_ms = 500;
    while (auto stream = device->accept(wait_ms)) {
      char buffer[4096];
      long got;
      while ((got = stream->read_some(buffer, sizeof buffer, 2000)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
      wait_ms = 100;
    }
    return bytes;
  }

  std::size_t queued_jobs(const std::string& printer) {
    auto handle = spooler.open_printer(printer);
    // A failed open is turned into a failed job list that carries its status, so the EXPECT below
    // prints why the printer could not be opened.
    auto jobs = handle ? (*handle)->enum_jobs(0, 100) : platform::Result<std::vector<platform::JobInfo>>(handle.status());
    EXPECT_TRUE(jobs) << jobs.status().message();
    return jobs ? jobs->size() : 0;
  }
};

// 13 bytes with its line feed; exchange() is expected to deliver exactly this for the command
// "@PJL INFO ID".
const std::string kQuery = "@PJL INFO ID\n";
const std::string kOpening = "@PJL USTATUS DEVICE=OFF\n";  // 24 bytes

class RefusedSend : public PortAccessTest, public ::testing::WithParamInterface<std::uint32_t> {};

// written starts at 99 to prove a refused send sets it to 0. The refusal comes before anything
// else: no job is queued, the filter plug-in is not told, and the debug log file is never created.
TEST_P(RefusedSend, UnlessTheFlagsAreExactlyAvailable) {
  PortRecord record = install("USB001", "Laser", "hold");
  record.port_flags = GetParam();
  log.start(platform::fs::join(temp.directory.path(), "debug.log"));
  std::uint32_t written = 99;
  EXPECT_FALSE(layer.send(record, kQuery.data(), kQuery.size(), &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(queued_jobs("Laser"), 0u);
  EXPECT_TRUE(filter.calls.empty());
  EXPECT_FALSE(platform::fs::exists(log.path()));
}

// Zero, each single non-available flag, and kAvailable combined with extra bits are all refused,
// so kAvailable must be the only bit set.
INSTANTIATE_TEST_SUITE_P(Flags, RefusedSend,
                         ::testing::Values(0u, port_flag::kNotLocal, port_flag::kNotResponse,
                                           port_flag::kAvailable | port_flag::kJobExists,
                                           port_flag::kAvailable | port_flag::kPaused | port_flag::kOffline));

// The port and printer exist in the spooler, but an empty printer name alone makes send_all
// refuse, and no job is queued.
TEST_F(PortAccessTest, SendWithoutPrinterNameIsRefused) {
  PortRecord record = install("USB001", "Laser", "vanish");
  record.printer_name.clear();
  EXPECT_FALSE(layer.send_all(record, kQuery));
  EXPECT_EQ(queued_jobs("Laser"), 0u);
}

// A "Jobs" mode with the total virtual time the send is expected to sleep while following the job.
struct FollowCase {
  const char* jobs;
  std::int64_t slept_ms;
};

class JobFollowing : public PortAccessTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(JobFollowing, JobThatEndsOrVanishesIsASuccess) {
  PortRecord record = install("USB001", "Laser", GetParam().jobs);
  std::uint32_t written = 0;
  EXPECT_TRUE(layer.send(record, kQuery.data(), kQuery.size(), &written));
  EXPECT_EQ(written, kQuery.size());
  // Sleeps go through the virtual clock, so the wait for the job is measured exactly rather than
  // in real time.
  EXPECT_EQ(clock.total_slept_ms(), GetParam().slept_ms);
  EXPECT_EQ(delivered(), kQuery);
  // The port library is not involved in sending to a USB port.
  EXPECT_TRUE(fake.calls.empty());
}

// "deliver" costs 1000 ms, one sleep between the job reading that shows it printing and the one
// that finds it gone.
INSTANTIATE_TEST_SUITE_P(Modes, JobFollowing,
                         ::testing::Values(FollowCase{"vanish", 0},   // gone before the first reading
                                           FollowCase{"keep", 0},     // printed and complete
                                           FollowCase{"deliver", 1000}));  // printing, then gone

// A held job is read 30 times, one second apart (30 × 1000 ms). The send then fails although all
// 24 bytes were written, and the job is left in the queue.
TEST_F(PortAccessTest, HeldJobFailsAfterThirtyReadings) {
  PortRecord record = install("USB001", "Laser", "hold");
  std::uint32_t written = 0;
  EXPECT_FALSE(layer.send(record, kOpening.data(), kOpening.size(), &written));
  EXPECT_EQ(written, kOpening.size());
  EXPECT_EQ(clock.total_slept_ms(), 30 * 1000);
  EXPECT_EQ(queued_jobs("Laser"), 1u);
}

// With the spooler taking at most 10 bytes per write, 24 bytes take three writes (10 + 10 + 4),
// and written still reports all 24.
TEST_F(PortAccessTest, PartialWritesAreContinued) {
  PortRecord record = install("USB001", "Laser", "vanish");
  ASSERT_TRUE(spooler.set_printer_value("Laser", "WriteLimit", "10"));
  std::uint32_t written = 0;
  EXPECT_TRUE(layer.send(record, kOpening.data(), kOpening.size(), &written));
  EXPECT_EQ(written, 24u);
  EXPECT_EQ(delivered(), kOpening);
}

// With 2 bytes per write and at most eight writes per document, only 8 × 2 = 16 of the 24 bytes go
// out.
TEST_F(PortAccessTest, AtMostEightWritesPerDocument) {
  PortRecord record = install("USB001", "Laser", "vanish");
  ASSERT_TRUE(spooler.set_printer_value("Laser", "WriteLimit", "2"));
  std::uint32_t written = 0;
  // The job itself ends, so the send succeeds; the caller sees that it was short.
  EXPECT_TRUE(layer.send(record, kOpening.data(), kOpening.size(), &written));
  EXPECT_EQ(written, 16u);
  EXPECT_EQ(delivered(), kOpening.substr(0, 16));
  // send_all compares written with the full length, so the same short send counts as a failure
  // there.
  EXPECT_FALSE(layer.send_all(record, kOpening));
}

// A printer status word, whether to put a finished job in the queue first, and the virtual time
// expected before sending.
struct ReadinessCase {
  const char* name;
  std::uint32_t status;
  bool queued_job;
  std::int64_t slept_ms;
};

class Readiness : public PortAccessTest, public ::testing::WithParamInterface<ReadinessCase> {};

// Idle (0) and printing (0x400) are sent at once. Any other listed status bit, or a queued job,
// costs four checks a second apart (4000 ms), and the data is still delivered.
TEST_P(Readiness, BusyPrinterIsCheckedFourTimesThenSentToAnyway) {
  const ReadinessCase& c = GetParam();
  PortRecord record = install("USB001", "Laser", "vanish", c.status);
  // Any job in the printer's queue makes it wait, even a finished one.
  if (c.queued_job) {
    ASSERT_TRUE(spooler.add_job("Laser", platform::job_status::kComplete, "other"));
  }
  EXPECT_TRUE(layer.send_all(record, kQuery));
  EXPECT_EQ(clock.total_slept_ms(), c.slept_ms);
  EXPECT_EQ(delivered(), kQuery);
}

// The last argument names each instance after its case, e.g. Readiness/States.Busy.
INSTANTIATE_TEST_SUITE_P(
    States, Readiness,
    ::testing::Values(ReadinessCase{"Idle", 0, false, 0}, ReadinessCase{"Printing", 0x400, false, 0},
                      ReadinessCase{"Error", 0x2, false, 4000}, ReadinessCase{"PaperProblem", 0x40, false, 4000},
                      ReadinessCase{"Busy", 0x200, false, 4000}, ReadinessCase{"Processing", 0x4000, false, 4000},
                      ReadinessCase{"UserIntervention", 0x100000, false, 4000},
                      ReadinessCase{"QueueNotEmpty", 0, true, 4000}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock is advanced to 0x20 ms, and the log header shows that time as eight hex digits. The
// filter is told "Tx " plus the text once.
TEST_F(PortAccessTest, SendIsLoggedAndShownToThePluginFirst) {
  PortRecord record = install("USB001", "Laser", "vanish");
  log.start(platform::fs::join(temp.directory.path(), "debug.log"));
  clock.advance_ms(0x20);
  EXPECT_TRUE(layer.send_all(record, kQuery));
  EXPECT_EQ(platform::fs::read_file(log.path()).value_or(""),
            "\r\n-------------------\r\nTRANSMIT (00000020):\r\n" + kQuery + "\r\n");
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"Tx " + kQuery}));
}

// The status read the fake answers with (result, status byte), and whether the data should reach
// the device.
struct ParallelCase {
  const char* name;
  FakePortLibrary::StatusRead status;
  bool sent;
};

class ParallelSend : public PortAccessTest, public ::testing::WithParamInterface<ParallelCase> {};

// An LPT port goes through the port library: open by printer name (handle 7), acquire in mode 1,
// read the status, release. Release happens whether or not the data is then sent.
TEST_P(ParallelSend, StatusByteMustSayReady) {
  PortRecord record = install("LPT1:", "Laser", "vanish");
  fake.status_reads = {GetParam().status};
  EXPECT_EQ(layer.send_all(record, kQuery), GetParam().sent);
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"open Laser", "acquire 7 1", "status", "release 7"}));
  EXPECT_EQ(record.port_handle, 7) << "the handle opened for the check is kept in the record";
  EXPECT_EQ(delivered(), GetParam().sent ? kQuery : "");
}

// Traced: 0x18 and 0x58 pass, so bit 0x40 does not matter. 0x08 lacks 0x10 and 0x38 adds 0x20, and
// both are refused, as is a failed read whatever its byte.
INSTANTIATE_TEST_SUITE_P(Bytes, ParallelSend,
                         ::testing::Values(ParallelCase{"Ready", {1, 0x18}, true},
                                           ParallelCase{"ReadyWithBit40", {1, 0x58}, true},
                                           ParallelCase{"NotSelected", {1, 0x08}, false},
                                           ParallelCase{"PaperEnd", {1, 0x38}, false},
                                           ParallelCase{"ReadFailed", {0, 0x18}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An open answering 0 stops the send before any acquire. With a handle already in the record, open
// is skipped, and a failed acquire is not followed by a release.
TEST_F(PortAccessTest, ParallelSendRefusedWhenThePortCannotBeHad) {
  PortRecord record = install("LPT2:", "Laser", "vanish");
  fake.open_results = {0};
  EXPECT_FALSE(layer.send_all(record, kQuery));
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"open Laser"}));

  fake.calls.clear();
  record.port_handle = 9;
  fake.acquire_results = {0};
  EXPECT_FALSE(layer.send_all(record, kQuery));
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"acquire 9 1"})) << "not acquired, not released";
  EXPECT_EQ(delivered(), "");
}

// The 64-byte buffer is offered as 63 to the library, leaving room for the terminator. The reply
// is 24 bytes, so the terminator lands at buffer[24]. The filter gets "Rx " plus the text, and the
// log gets a RECEIVE header at time 0.
TEST_F(PortAccessTest, ReadEndsTheTextAndReportsIt) {
  log.start(platform::fs::join(temp.directory.path(), "debug.log"));
  fake.port_reads = {{1, "@PJL INFO ID\r\n\"Laser\"\r\n\f"}};
  char buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  const PortRead read = layer.read(7, buffer, sizeof buffer);
  EXPECT_EQ(read.result, 1);
  EXPECT_EQ(read.count, 24u);
  EXPECT_EQ(buffer[24], '\0');
  EXPECT_EQ(fake.read_sizes, (std::vector<std::uint32_t>{63}));
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"Rx @PJL INFO ID\r\n\"Laser\"\r\n\f"}));
  EXPECT_EQ(platform::fs::read_file(log.path()).value_or(""),
            "\r\nRECEIVE  (00000000):\r\n@PJL INFO ID\r\n\"Laser\"\r\n\f\r\n\r\n");
}

// The fake claims 5000 bytes for an 8-byte buffer. The layer caps the count at size − 1 = 7 and
// terminates after "0123456".
TEST_F(PortAccessTest, ReadNeverTrustsACountBeyondTheBuffer) {
  fake.port_reads = {{1, "0123456789", 5000}};
  char buffer[8];
  const PortRead read = layer.read(7, buffer, sizeof buffer);
  EXPECT_EQ(read.count, 7u);
  EXPECT_EQ(std::string(buffer), "0123456");
}

// A failed read gives count 0 and still clears the buffer, so stale text such as "leftover" never
// looks like a reply.
TEST_F(PortAccessTest, FailedReadIsReportedAsIs) {
  fake.port_reads = {{0, ""}};
  char buffer[16] = "leftover";
  const PortRead read = layer.read(7, buffer, sizeof buffer);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(read.count, 0u);
  EXPECT_EQ(buffer[0], '\0');
}

// exchange opens and acquires the port, delivers the command with a line feed added, and runs the
// reader while holding the port, then releases it. The reader's return value (5) becomes the
// result. pause_ms moves virtual time, so the reads are stamped 0 and 1000. The port is USB001,
// yet reads still use the port library.
TEST_F(PortAccessTest, ExchangeAsksAndReadsWhileHoldingThePort) {
  PortRecord record = install("USB001", "Laser", "vanish");
  fake.port_reads = {{1, ""}, {1, "@PJL INFO ID\r\n\"Laser\"\r\n\f"}};
  std::string reply;
  const std::int32_t result = layer.exchange(record, "@PJL INFO ID", [&](ReplySource& source) {
    char buffer[8192];
    for (int i = 0; i < 2; ++i) {
      const PortRead read = source.read(buffer, sizeof buffer);
      if (read.count == 0) source.pause_ms(1000);
      // Appending with += relies on read() terminating the buffer; the empty first read adds
      // nothing.
      reply += buffer;
    }
    return std::int32_t{5};
  });
  EXPECT_EQ(result, 5);
  EXPECT_EQ(reply, "@PJL INFO ID\r\n\"Laser\"\r\n\f");
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"open Laser", "acquire 7 1", "read", "read", "release 7"}));
  EXPECT_EQ(fake.times_of("read"), (std::vector<std::int64_t>{0, 1000}));
  EXPECT_EQ(record.port_handle, 7);
  EXPECT_EQ(delivered(), kQuery);
}

// The handle is preset, so no open is made. The 413-character command is cut to its first 258
// characters, then the line feed is added.
TEST_F(PortAccessTest, ExchangeCutsLongCommandsButKeepsTheLineFeed) {
  PortRecord record = install("USB001", "Laser", "vanish");
  record.port_handle = 7;
  const std::string command = "@PJL INQUIRE " + std::string(400, 'A');
  layer.exchange(record, command, [](ReplySource&) { return std::int32_t{1}; });
  EXPECT_EQ(delivered(), command.substr(0, 258) + "\n");
}

// Three ways to fail before asking, each returning 0 without calling the reader or delivering
// anything.
TEST_F(PortAccessTest, ExchangeThatCannotAskDoesNotRead) {
  PortRecord record = install("USB001", "Laser", "vanish");
  int reader_calls = 0;
  auto reader = [&](ReplySource&) {
    ++reader_calls;
    return std::int32_t{1};
  };

  // An open returning -1 counts as failure; the next step opens again, so no usable handle was
  // kept.
  fake.open_results = {-1};
  EXPECT_EQ(layer.exchange(record, "@PJL INFO ID", reader), 0);
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"open Laser"}));

  fake.calls.clear();
  fake.acquire_results = {0};
  // The open succeeded (handle 7) but the acquire failed, so no release follows; handle 7 stays in
  // the record for the next step.
  EXPECT_EQ(layer.exchange(record, "@PJL INFO ID", reader), 0);
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"open Laser", "acquire 7 1"}));

  fake.calls.clear();
  // With a job flagged on the port, the port already acquired is released and nothing is sent.
  record.port_flags = port_flag::kAvailable | port_flag::kJobExists;
  EXPECT_EQ(layer.exchange(record, "@PJL INFO ID", reader), 0);
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"acquire 7 1", "release 7"}));

  EXPECT_EQ(reader_calls, 0);
  EXPECT_EQ(delivered(), "");
}

// release_port and close_pass_handle do nothing while the handle is 0. After an open they release
// and close handle 7 and reset it to 0. A handle of -1 is reset to 0 without any library call.
TEST_F(PortAccessTest, PassHandleIsOpenedStoredAndCleared) {
  PortRecord record;
  record.printer_name = "Laser";
  layer.release_port(record);
  layer.close_pass_handle(record);
  EXPECT_TRUE(fake.calls.empty()) << "no handle, nothing to release or close";

  layer.open_pass_handle(record);
  EXPECT_EQ(record.port_handle, 7);
  layer.release_port(record);
  layer.close_pass_handle(record);
  EXPECT_EQ(record.port_handle, 0);
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"open Laser", "release 7", "close 7"}));

  fake.calls.clear();
  record.port_handle = -1;
  layer.close_pass_handle(record);
  EXPECT_EQ(record.port_handle, 0);
  EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
}  // namespace orvek
