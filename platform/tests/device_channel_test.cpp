/*
 * Tests device channels against a fake device that answers PJL INFO queries. Opening a port name
 * that matches an open channel's name, ignoring case, with the same URI returns that channel,
 * while another URI gets a new one. The tests check how the device ID and the status byte are
 * derived from the device's answers, and how a query finds its own answer among stale or
 * unsolicited bytes and leaves later bytes for read. They also cover reconnecting after the device
 * hangs up, the errors for URIs that cannot be opened, and a FIFO standing in for a character
 * device.
 */
#include "platform/device_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs.h"
#include "support/fake_pjl_device.h"

namespace {

using platform::DeviceChannel;
using zentari_test::FakePjlDevice;

// Bound in milliseconds for each read that expects bytes; a read with a wait of 0 returns at once
// with what is there.
constexpr int kReadWaitMs = 5000;

// The port's channel; nullptr (the reason in the test's output) when it cannot be opened.
std::shared_ptr<DeviceChannel> open_channel(const std::string& port_name, const std::string& device_uri) {
  // A failed open is recorded as a test failure with its status message, so callers only need to
  // check the returned pointer.
  auto channel = platform::open_device_channel(port_name, device_uri);
  if (!channel) {
    ADD_FAILURE() << port_name << ": " << channel.status().message();
    return nullptr;
  }
  return *channel;
}

std::string read_all_waiting(DeviceChannel& channel, std::size_t expected) {
  std::string bytes;
  char buffer[256];
  while (bytes.size() < expected) {
    const auto got = channel.read(buffer, sizeof(buffer), kReadWaitMs);
    // Stops at the expected length, at an error, or when a read returns no bytes, giving back
    // whatever came so far.
    if (!got || *got == 0) break;
    bytes.append(buffer, *got);
  }
  return bytes;
}

TEST(DeviceChannel, OnePortSharesOneConnectionUntilTheLastUserLetsGo) {
  FakePjlDevice device;
  auto first = open_channel("LPT1:", device.uri());
  auto second = open_channel("lpt1:", device.uri());
  ASSERT_TRUE(first);
  // Port names match without regard to case, so both opens share one object and one connection.
  EXPECT_EQ(first, second);
  ASSERT_TRUE(first->write("hello", 5).ok());
  ASSERT_TRUE(device.wait_for("hello"));
  EXPECT_EQ(device.connection_count(), 1u);

  // Another port is another connection, even to the same device.
  auto other = open_channel("USB001", device.uri());
  ASSERT_TRUE(other);
  EXPECT_NE(other, first);

  // With both holders released, the next open of LPT1: makes a new connection: the third, after
  // the first channel's and USB001's.
  first.reset();
  second.reset();
  auto again = open_channel("LPT1:", device.uri());
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->write("again", 5).ok());
  ASSERT_TRUE(device.wait_for("again"));
  EXPECT_EQ(device.connection_count(), 3u);
}

TEST(DeviceChannel, PortGivenAnotherDeviceGetsANewChannel) {
  FakePjlDevice old_device;
  FakePjlDevice new_device;
  auto old_channel = open_channel("LPT2:", old_device.uri());
  auto new_channel = open_channel("LPT2:", new_device.uri());
  ASSERT_TRUE(old_channel);
  ASSERT_TRUE(new_channel);
  // The same port with a different URI is not matched to the old channel.
  EXPECT_NE(old_channel, new_channel);
  ASSERT_TRUE(new_channel->write("x\n", 2).ok());
  EXPECT_TRUE(new_device.wait_for("x\n"));
}

TEST(DeviceChannel, DeviceIdFromDeviceIdOrFromInfoId) {
  struct Case {
    const char* name;
    std::optional<std::string> deviceid_answer;
    std::optional<std::string> id_answer;
    std::string expected;
  };
  // A DEVICEID answer is taken as it is; when it is "?", the ID is built from the quoted INFO ID
  // answer as the model, with an unknown maker and PJL as the only command set, and ';' and ':'
  // inside the model turned into spaces.
  const Case cases[] = {
      {"device id", "MFG:Acme;CMD:PJL,PCL;MDL:Laser 1234 Series;", "\"ignored\"",
       "MFG:Acme;CMD:PJL,PCL;MDL:Laser 1234 Series;"},
      {"unknown variable", "?", "\"Laser 9\"", "MFG:Unknown;CMD:PJL;MDL:Laser 9;"},
      {"separators in the model", "?", "\"A;B:C\"", "MFG:Unknown;CMD:PJL;MDL:A B C;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePjlDevice device;
    if (c.deviceid_answer) device.answer("DEVICEID", *c.deviceid_answer);
    if (c.id_answer) device.answer("ID", *c.id_answer);
    auto channel = open_channel(std::string("ID-") + c.name, device.uri());
    ASSERT_TRUE(channel);
    const auto id = channel->device_id();
    ASSERT_TRUE(id) << id.status().message();
    EXPECT_EQ(*id, c.expected);
  }
}

TEST(DeviceChannel, DeviceThatKnowsNoIdGivesNone) {
  FakePjlDevice device;
  device.answer("DEVICEID", "?");
  device.answer("ID", "?");
  auto channel = open_channel("NOID", device.uri());
  ASSERT_TRUE(channel);
  const auto id = channel->device_id();
  // With neither variable known the result is a NotFound error, not an empty ID.
  ASSERT_FALSE(id);
  EXPECT_EQ(id.status().code(), platform::Status::Code::NotFound) << id.status().message();
}

TEST(DeviceChannel, StatusByteFromTheDevice) {
  struct Case {
    std::string answer;
    std::uint8_t expected;
  };
  // An answer may be hex with 0x or 0X, decimal, or led by the variable name and '='; "?", other
  // words and numbers outside 0..255 all give 0x18.
  const Case cases[] = {
      {"0x58", 0x58}, {"24", 24}, {"LPTSTATUS=0X38", 0x38},
      // A device that does not know the variable, or says something else, reports "no fault".
      {"?", 0x18}, {"ONLINE", 0x18}, {"300", 0x18}, {"-1", 0x18},
  };
  FakePjlDevice device;
  auto channel = open_channel("STATUS", device.uri());
  ASSERT_TRUE(channel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    device.answer("LPTSTATUS", c.answer);
    const auto status = channel->status_byte();
    ASSERT_TRUE(status) << status.status().message();
    EXPECT_EQ(*status, c.expected);
  }
}

TEST(DeviceChannel, PrivateQueryIgnoresStaleBytesAndKeepsWhatFollowsItsAnswer) {
  FakePjlDevice device;
  // The reply holds the echo, the ID, the form feed that ends the answer, then LATER, which
  // belongs to no answer and must stay readable.
  device.reply_raw("@PJL INFO DEVICEID", "@PJL INFO DEVICEID\r\nMFG:Acme;MDL:One;\r\n\fLATER");
  auto channel = open_channel("STALE", device.uri());
  ASSERT_TRUE(channel);
  ASSERT_TRUE(channel->write("x\n", 2).ok());
  ASSERT_TRUE(device.wait_for("x\n"));

  // An old answer with a form feed of its own is waiting: it must not be taken for the ID.
  device.send_unasked("@PJL INFO ID\r\n\"Old\"\r\n\f");
  char buffer[64];
  // Make sure the stale bytes reached us before the query (they are read and put back nowhere).
  const auto stale = channel->read(buffer, 1, kReadWaitMs);
  ASSERT_TRUE(stale && *stale > 0);

  const auto id = channel->device_id();
  ASSERT_TRUE(id) << id.status().message();
  EXPECT_EQ(*id, "MFG:Acme;MDL:One;");
  // The five bytes after the answer's form feed are kept for the next reads.
  EXPECT_EQ(read_all_waiting(*channel, 5), "LATER");
}

// A reply that arrives after the query was sent but belongs to another question (here unsolicited
// status that looks like a reply) is passed over: the answer is the one behind the query's echo.
TEST(DeviceChannel, PrivateQueryTakesTheAnswerBehindItsOwnEcho) {
  FakePjlDevice device;
  device.reply_raw("@PJL INFO DEVICEID",
                   "@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f@PJL INFO DEVICEID\r\nMFG:Acme;MDL:Two;\r\n\f");
  auto channel = open_channel("LATE", device.uri());
  ASSERT_TRUE(channel);
  const auto id = channel->device_id();
  ASSERT_TRUE(id) << id.status().message();
  EXPECT_EQ(*id, "MFG:Acme;MDL:Two;");
}

TEST(DeviceChannel, ReadWriteAndReconnectAfterTheDeviceHungUp) {
  FakePjlDevice device;
  device.answer("ECHO", "pong");
  auto channel = open_channel("RW", device.uri());
  ASSERT_TRUE(channel);
  char buffer[64];
  // With a zero wait and nothing sent, read returns 0 bytes rather than an error.
  EXPECT_EQ(channel->read(buffer, sizeof(buffer), 0).value(), 0u);

  const std::string query = "@PJL INFO ECHO\r\n";
  ASSERT_TRUE(channel->write(query.data(), query.size()).ok());
  const std::string expected = "@PJL INFO ECHO\r\npong\r\n\f";
  // The device's reply is the echoed query, the answer and a closing form feed.
  EXPECT_EQ(read_all_waiting(*channel, expected.size()), expected);

  device.drop_connections();
  const auto after_hang_up = channel->read(buffer, sizeof(buffer), kReadWaitMs);
  // After the hang-up a read fails with Unavailable, and its message names the device URI.
  ASSERT_FALSE(after_hang_up);
  EXPECT_EQ(after_hang_up.status().code(), platform::Status::Code::Unavailable);
  EXPECT_NE(after_hang_up.status().message().find(device.uri()), std::string::npos)
      << after_hang_up.status().message();
  // The next write opens a new connection to the same device.
  ASSERT_TRUE(channel->write("after\n", 6).ok());
  EXPECT_TRUE(device.wait_for("after\n"));
  // The channel object stays the same; only its connection is replaced, making it the device's
  // second.
  EXPECT_EQ(device.connection_count(), 2u);
}

TEST(DeviceChannel, DevicesThatCannotBeOpenedSayWhy) {
  std::uint16_t free_port;
  {
    // Port 0 lets the system choose a port, and the listener exists only inside this block.
    auto listener = platform::net::TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    free_port = listener->port();
  }
  // Each URI fails for its own reason: nothing listening, a non-numeric port, a missing host, an
  // unsupported scheme, an empty URI, and device paths that do not exist.
  const std::string uris[] = {
      "socket://127.0.0.1:" + std::to_string(free_port),  // nobody listens
      "socket://127.0.0.1:notaport",
      "socket://:9100",
      "lpd://queue",
      "",
      "usb:/nonexistent/usb/lp9",
      "parallel:/nonexistent/lp9",
  };
  for (const std::string& uri : uris) {
    SCOPED_TRACE(uri);
    const auto channel = platform::open_device_channel("BAD", uri);
    ASSERT_FALSE(channel);
    EXPECT_FALSE(channel.status().message().empty());
  }
}

TEST(DeviceChannel, CharacterDeviceCarriesBytes) {
  // A FIFO stands in for the printer's character device: what is written comes back to be read.
  platform::fs::TempDirectory folder("h4-chardev");
  const std::string fifo = folder.path() + "/lp0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto channel = open_channel("LPT3:", "parallel:" + fifo);
  ASSERT_TRUE(channel);
  char buffer[16];
  EXPECT_EQ(channel->read(buffer, sizeof(buffer), 0).value(), 0u);
  ASSERT_TRUE(channel->write("abc", 3).ok());
  // Bytes written into the FIFO come back through the same channel's read.
  EXPECT_EQ(read_all_waiting(*channel, 3), "abc");
}

}  // namespace
