/*
 * Tests TcpListener and TcpStream over loopback. connect_pair opens a listener on a port the
 * system picks, connects a client and accepts the server end, and each test then moves bytes,
 * closes one side, or provokes connect and bind failures. The tests expect read_some to return a
 * byte count, 0 when nothing arrives within its wait, and -1 for a closed peer or a closed stream.
 */
#include "platform/net.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using platform::net::TcpListener;
using platform::net::TcpStream;

constexpr int kWaitMs = 5000;  // generous upper bound; the tests never wait for it to run out

// Reads until `expected` bytes arrived or the peer stops sending.
std::string read_exactly(TcpStream& stream, std::size_t expected) {
  std::string received;
  char buffer[256];
  // The loop stops early on 0 (nothing within kWaitMs) or -1 (peer closed). A short result then
  // makes the caller's EXPECT_EQ fail instead of hanging.
  while (received.size() < expected) {
    long got = stream.read_some(buffer, sizeof(buffer), kWaitMs);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received;
}

// Keeps the listener beside both ends, so it stays open as long as the test that holds the pair.
struct ConnectedPair {
  TcpListener listener;
  TcpStream client;
  TcpStream server;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
// void. On failure the missing end stays a default-constructed stream.
ConnectedPair connect_pair() {
  ConnectedPair pair;
  // Port 0 lets the system choose a free port, and port() reports the one actually bound.
  auto listener = TcpListener::listen("127.0.0.1", 0);
  EXPECT_TRUE(listener);
  pair.listener = std::move(*listener);
  EXPECT_NE(pair.listener.port(), 0);
  auto client = TcpStream::connect("127.0.0.1", pair.listener.port(), kWaitMs);
  EXPECT_TRUE(client) << client.status().message();
  auto server = pair.listener.accept(kWaitMs);
  EXPECT_TRUE(server);
  if (client) pair.client = std::move(*client);
  if (server) pair.server = std::move(*server);
  return pair;
}

TEST(Net, BytesTravelBothWaysIncludingZeroBytes) {
  ConnectedPair pair = connect_pair();
  // Built with an explicit length of 16 so the embedded zero byte and the byte after it are kept.
  // A plain literal would end at the zero.
  const std::string request("@PJL INFO ID\r\n\0\x1b", 16);
  ASSERT_TRUE(pair.client.write_all(request));
  EXPECT_EQ(read_exactly(pair.server, request.size()), request);

  const std::string reply(100000, 'x');  // larger than one socket buffer read
  // Written from another thread so that a write filling the socket buffers can continue while this
  // thread drains them. Writing first on this thread could block for good.
  std::thread writer([&] { EXPECT_TRUE(pair.server.write_all(reply)); });
  EXPECT_EQ(read_exactly(pair.client, reply.size()), reply);
  writer.join();
}

TEST(Net, ReadReportsNothingWaitingThenClosedPeer) {
  ConnectedPair pair = connect_pair();
  char buffer[16];
  // A wait of 0 with nothing sent yet gives 0, not -1.
  EXPECT_EQ(pair.client.read_some(buffer, sizeof(buffer), 0), 0);

  pair.server.close();
  EXPECT_EQ(pair.client.read_some(buffer, sizeof(buffer), kWaitMs), -1);
  // Writing to a peer that is gone fails instead of killing the process with SIGPIPE.
  std::string block(65536, 'y');
  bool ok = true;
  // The first writes after the peer closed can still land in local buffers. So up to 64 blocks of
  // 64 KiB are sent, stopping at the first one that fails.
  for (int i = 0; i < 64 && ok; ++i) ok = pair.client.write_all(block);
  EXPECT_FALSE(ok);
}

TEST(Net, ClosedStreamRefusesEverything) {
  TcpStream stream;
  char buffer[4];
  EXPECT_FALSE(stream.is_open());
  EXPECT_FALSE(stream.write_all("x", 1));
  EXPECT_EQ(stream.read_some(buffer, sizeof(buffer), 0), -1);
}

TEST(Net, ConnectFailuresSayWhy) {
  // A port that was free a moment ago: nobody listens there.
  std::uint16_t port;
  {
    auto listener = TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    port = listener->port();
  }
  const auto refused = TcpStream::connect("127.0.0.1", port, kWaitMs);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.status().message().find("connect"), std::string::npos) << refused.status().message();

  const auto unknown = TcpStream::connect("no-such-host.invalid", 9100, kWaitMs);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.status().code(), platform::Status::Code::NotFound);
  EXPECT_NE(unknown.status().message().find("no-such-host.invalid"), std::string::npos) << unknown.status().message();
}

TEST(Net, ListenerReusesItsPortAndTimesOutOnAccept) {
  auto first = TcpListener::listen("127.0.0.1", 0);
  ASSERT_TRUE(first);
  std::uint16_t port = first->port();
  EXPECT_FALSE(first->accept(0));
  {
    // A connection that was accepted and closed leaves the port in TIME_WAIT; listening again works.
    auto client = TcpStream::connect("127.0.0.1", port, kWaitMs);
    ASSERT_TRUE(client);
    auto server = first->accept(kWaitMs);
    ASSERT_TRUE(server);
    server->close();
  }
  first->close();
  auto second = TcpListener::listen("127.0.0.1", port);
  ASSERT_TRUE(second) << second.status().message();
  EXPECT_EQ(second->port(), port);

  auto busy = TcpListener::listen("127.0.0.1", port);
  ASSERT_FALSE(busy);
  EXPECT_NE(busy.status().message().find("bind 127.0.0.1:" + std::to_string(port)), std::string::npos)
      << busy.status().message();
}

}  // namespace
