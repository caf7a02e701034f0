/*
 * Drives a Device through serve_script, serve_connection and plan_transmission on a virtual clock,
 * and checks the exact bytes and timing that each [faults] setting puts on the wire. Each device
 * is built from one fixed [device] and [info PAGECOUNT] profile plus a [faults] section, so the
 * expected replies are the fixed strings declared at the top. Timing checks are exact in
 * milliseconds because VirtualClock advances only when the code under test waits. Some tests reuse
 * one Device across several serve_script calls to show which fault state survives a connection and
 * which is reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "connection.h"
#include "device.h"
#include "test_support.h"
#include "transmission.h"

namespace pjlsim {
namespace {

using namespace std::string_literals;

using test_support::profile_from;
using test_support::ScriptedConnection;
using test_support::serve_script;

// Minimal profile shared by every test here; the expected replies below come from its MDL field
// and its PAGECOUNT line.
const std::string kDeviceSection = "[device]\nname = f\ndevice_id = MFG:Velmora;CMD:PJL;MDL:Velmora T-1;\n"
                                   "[info PAGECOUNT]\nPAGECOUNT=1234\n";
// A reply is the command echoed as received, then CRLF-ended value lines, then a form feed.
const std::string kPagecountReply = "@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n\f";
const std::string kIdReply = "@PJL INFO ID\r\n\"Velmora T-1\"\r\n\f";

// Appends the fault lines under a [faults] header; an empty string gives a device with no faults.
Device device_with(const std::string& faults) { return Device(profile_from(kDeviceSection + "[faults]\n" + faults)); }

TEST(Serving, AnswersEachCommandOfTheStreamInOrder) {
  Device device = device_with("");
  platform::VirtualClock clock;
  // The INFO PAGECOUNT command is split across two reads, so its reply must wait for the second
  // chunk; the UEL and the bare @PJL add no bytes.
  auto [end, received] = serve_script(device, clock, {"\x1B%-12345X@PJL\n@PJL INFO PAG", "ECOUNT\r\n@PJL INFO ID\n"});
  EXPECT_EQ(end, ConnectionEnd::PeerClosed);
  EXPECT_EQ(received, kPagecountReply + kIdReply);
}

TEST(Serving, SendsTheUnsolicitedStatusOnTheConnection) {
  Device device = device_with("");
  platform::VirtualClock clock;
  // The status message comes after the INFO ID reply, even though USTATUS was switched on first in
  // the same chunk.
  auto [end, received] = serve_script(device, clock, {"@PJL USTATUS DEVICE=ON\r\n@PJL INFO ID\r\n"});
  EXPECT_EQ(received, kIdReply + "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f");
}

TEST(Faults, SilenceReadsEverythingAndAnswersOnlyTheSparedCommands) {
  Device silent = device_with("silence = true\n");
  platform::VirtualClock clock;
  // Silence still consumes the whole script, so the connection ends because the peer closed it,
  // not by a drop.
  auto [end, received] = serve_script(silent, clock, {"@PJL INFO ID\n@PJL INFO PAGECOUNT\n@PJL ECHO x\n"});
  EXPECT_EQ(end, ConnectionEnd::PeerClosed);
  EXPECT_EQ(received, "");

  Device sparing = device_with("silence = true\nsilent_except = INFO ID\n");
  // The exception matches "info  id" despite the lower case and the doubled space, yet the echo
  // keeps the command exactly as typed.
  EXPECT_EQ(serve_script(sparing, clock, {"@PJL INFO PAGECOUNT\n@PJL info  id\n"}).second, "@PJL info  id\r\n\"Velmora T-1\"\r\n\f");
}

TEST(Faults, SplitRepliesComeInPiecesWithPausesAfterTheLatency) {
  Device device = device_with("latency_ms = 300\nsplit_bytes = 8\nsplit_pause_ms = 50\n");
  platform::VirtualClock clock;
  ScriptedConnection connection(clock, {"@PJL INFO PAGECOUNT\n"});
  ConnectionContext context{device, clock, [] { return false; }, nullptr, "f"};
  const std::int64_t start = clock.monotonic_ms();
  serve_connection(connection, context);

  // Worked example: the PAGECOUNT reply is 38 bytes, and 8-byte pieces need ceil(38/8) = 5 writes;
  // adding 7 before the division rounds up.
  ASSERT_EQ(connection.writes.size(), (kPagecountReply.size() + 7) / 8);
  EXPECT_EQ(connection.received(), kPagecountReply);
  // Latency delays only the first piece; each later piece follows the one before it by
  // split_pause_ms, not by the latency again.
  EXPECT_EQ(connection.writes.front().first - start, 300);
  for (std::size_t i = 0; i < connection.writes.size(); ++i) {
    EXPECT_LE(connection.writes[i].second.size(), 8u);
    if (i > 0) {
      EXPECT_EQ(connection.writes[i].first - connection.writes[i - 1].first, 50);
    }
  }
}

TEST(Faults, DropAfterClosesTheConnectionAfterThatManyReplies) {
  Device device = device_with("drop_after = 2\n");
  platform::VirtualClock clock;
  // Commands without a reply do not count.
  auto [end, received] =
      serve_script(device, clock, {"@PJL\n@PJL INFO ID\n@PJL USTATUS DEVICE=OFF\n@PJL INFO PAGECOUNT\n@PJL INFO ID\n"});
  // INFO ID and INFO PAGECOUNT are the two counted replies; the bare @PJL and USTATUS give none,
  // so the last INFO ID is cut off by the drop.
  EXPECT_EQ(end, ConnectionEnd::Dropped);
  EXPECT_EQ(received, kIdReply + kPagecountReply);
  // The next connection is served afresh.
  EXPECT_EQ(serve_script(device, clock, {"@PJL INFO ID\n"}).second, kIdReply);
}

TEST(Faults, SilentAfterStopsAnsweringForGoodAcrossConnections) {
  // Unlike drop_after, this count carries across connections: one reply in the first connection,
  // one in the second, then nothing at all.
  Device device = device_with("silent_after = 2\n");
  platform::VirtualClock clock;
  EXPECT_EQ(serve_script(device, clock, {"@PJL INFO ID\n"}).second, kIdReply);
  auto [end, received] = serve_script(device, clock, {"@PJL INFO PAGECOUNT\n@PJL INFO ID\n"});
  // The INFO ID after the limit is read but never answered, so this connection still ends with
  // PeerClosed rather than Dropped.
  EXPECT_EQ(end, ConnectionEnd::PeerClosed);
  EXPECT_EQ(received, kPagecountReply);
  EXPECT_EQ(serve_script(device, clock, {"@PJL INFO ID\n"}).second, "");
}

TEST(Faults, GarbageComesBeforeEachReplyAndNeverHoldsAFormFeed) {
  Device device = device_with("garbage_bytes = 300\ngarbage_seed = 11\n");
  platform::VirtualClock clock;
  const std::string received = serve_script(device, clock, {"@PJL INFO ID\n@PJL INFO PAGECOUNT\n"}).second;
  // Each reply is preceded by exactly garbage_bytes bytes: 300 garbage, the ID reply, 300 garbage,
  // then the PAGECOUNT reply.
  ASSERT_EQ(received.size(), 300 + kIdReply.size() + 300 + kPagecountReply.size());
  const std::string first_garbage = received.substr(0, 300);
  // The form feed ends a reply, so the garbage must not contain one.
  EXPECT_EQ(first_garbage.find('\f'), std::string::npos);
  EXPECT_EQ(received.substr(300, kIdReply.size()), kIdReply);
  EXPECT_EQ(received.substr(600 + kIdReply.size()), kPagecountReply);
  EXPECT_NE(received.substr(300 + kIdReply.size(), 300), first_garbage);  // fresh bytes each time
  // The same seed gives the same bytes, so a failure can be replayed.
  EXPECT_EQ(serve_script(device, clock, {"@PJL INFO ID\n@PJL INFO PAGECOUNT\n"}).second, received);
}

TEST(Faults, ReplyLayoutFaultsReachTheWire) {
  // nul_bytes = end adds a NUL after the reply, and with form_feed off that NUL is the last byte;
  // the s suffix keeps the embedded NUL in the std::string.
  Device device = device_with("nul_bytes = end\nform_feed = false\n");
  platform::VirtualClock clock;
  EXPECT_EQ(serve_script(device, clock, {"@PJL INFO PAGECOUNT\n"}).second,
            "@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n\0"s);
}

// Same bytes as the USTATUS DEVICE message in the Serving test; the hostile cases splice it into
// the middle of a reply.
const std::string kUstatus = "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f";

// Hostile printers: text inside the reply that a monitor must not take for the answer or a line.
struct HostileCase {
  // Used as the gtest parameter name, so it must be usable in a test name.
  const char* name;
  std::string faults;
  std::string reply;  // to "@PJL INFO PAGECOUNT"
};

class HostileReplies : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileReplies, ReachTheWire) {
  Device device = device_with(GetParam().faults);
  platform::VirtualClock clock;
  EXPECT_EQ(serve_script(device, clock, {"@PJL INFO PAGECOUNT\n"}).second, GetParam().reply);
}

// With value_break, the value 1234 is cut after its second digit. Without break_text the inserted
// line is FORGED,"0"; with break_text that text is used instead. padding_bytes adds that many X
// bytes as an extra line before the form feed.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileReplies,
    ::testing::Values(
        HostileCase{"StatusBetweenEchoAndAnswer", "ustatus_in_replies = true\n",
                    "@PJL INFO PAGECOUNT\r\n" + kUstatus + "PAGECOUNT=1234\r\n\f"},
        HostileCase{"CrLfInsideTheValue", "value_break = crlf\n",
                    "@PJL INFO PAGECOUNT\r\nPAGECOUNT=12\r\nFORGED,\"0\"\r\n34\r\n\f"},
        HostileCase{"BareCrWithOwnText", "value_break = cr\nbreak_text = X\n",
                    "@PJL INFO PAGECOUNT\r\nPAGECOUNT=12\rX\r34\r\n\f"},
        HostileCase{"Padding", "padding_bytes = 10000\n",
                    "@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n" + std::string(10000, 'X') + "\r\n\f"}),
    [](const auto& info) { return std::string(info.param.name); });

// A client that sent its commands and keeps the connection open: each read waits its full time.
class ListeningConnection : public Connection {
 public:
  // Never reports the peer closing: once the script has been read, each read advances the virtual
  // clock by its whole wait and returns 0, so only the stop predicate can end serving.
  ListeningConnection(platform::VirtualClock& clock, std::string incoming) : clock_(clock), incoming_(std::move(incoming)) {}
  long read(char* buffer, std::size_t size, int wait_ms) override {
    if (incoming_.empty()) {
      clock_.advance_ms(wait_ms);
      return 0;
    }
    // Hands out as much as the buffer holds and keeps the rest for later reads.
    const std::size_t n = std::min(size, incoming_.size());
    std::memcpy(buffer, incoming_.data(), n);
    incoming_.erase(0, n);
    return static_cast<long>(n);
  }
  // Every write succeeds and is recorded as one string, so a single write may hold several status
  // messages or none.
  bool write(const std::string& bytes) override {
    writes.push_back(bytes);
    return true;
  }
  std::vector<std::string> writes;

 private:
  platform::VirtualClock& clock_;
  std::string incoming_;
};

TEST(Faults, StatusFloodComesWhateverUstatusSays) {
  Device device = device_with("ustatus_flood_ms = 5\n");
  platform::VirtualClock clock;
  // USTATUS DEVICE=OFF is sent to show that the flood ignores it.
  ListeningConnection connection(clock, "@PJL USTATUS DEVICE=OFF\n");
  const std::int64_t start = clock.monotonic_ms();
  // Stops serving once one virtual second has passed since the start.
  ConnectionContext context{device, clock, [&] { return clock.monotonic_ms() - start >= 1000; }, nullptr, "f"};
  EXPECT_EQ(serve_connection(connection, context), ConnectionEnd::Stopped);
  std::size_t messages = 0;
  for (const std::string& write : connection.writes) {
    // Counts every occurrence inside each write, because writes need not line up with messages.
    for (std::size_t pos = write.find(kUstatus); pos != std::string::npos; pos = write.find(kUstatus, pos + 1)) {
      ++messages;
    }
  }
  // One every 5 ms of the second the connection was served.
  EXPECT_GE(messages, 150u);
  // 1000 ms / 5 ms gives 200 messages, plus possibly one at time zero, hence 201 at most; the
  // lower bound leaves slack.
  EXPECT_LE(messages, 201u);
}

TEST(Faults, StopRequestCutsALongLatencyShort) {
  // 600000 ms is the largest latency_ms that the profile parser accepts.
  Device device = device_with("latency_ms = 600000\n");
  platform::VirtualClock clock;
  ScriptedConnection connection(clock, {"@PJL INFO ID\n"});
  const std::int64_t start = clock.monotonic_ms();
  ConnectionContext context{device, clock, [&] { return clock.monotonic_ms() - start >= 1000; }, nullptr, "f"};
  // The latency wait must notice the stop request, so serving returns after about one virtual
  // second with nothing written.
  EXPECT_EQ(serve_connection(connection, context), ConnectionEnd::Stopped);
  EXPECT_TRUE(connection.writes.empty());
  EXPECT_LT(clock.monotonic_ms() - start, 2000);
}

TEST(Transmission, WholeReplyIsOnePieceWithoutFaults) {
  std::mt19937 random(1);
  // With default Faults the plan is a single piece {0, whole reply}; an empty reply gives no
  // pieces at all.
  EXPECT_EQ(plan_transmission("abc", Faults{}, random), (std::vector<Piece>{{0, "abc"}}));
  EXPECT_TRUE(plan_transmission("", Faults{}, random).empty());
}

}  // namespace
}  // namespace pjlsim
