/*
 * Tests named endpoints in a machine folder. listen holds a name, ignoring case, and answers a
 * second holder with Busy. next_request waits up to its bound for a request, which is answered
 * with reply, and call_endpoint sends text and waits up to its own bound for that reply, failing
 * with NotFound or Unavailable.
 */
#include "platform/endpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/fs.h"
#include "platform/machine.h"

namespace {

using Code = platform::Status::Code;

class EndpointTest : public ::testing::Test {
 protected:
  // folder_ is declared before machine_ because members are built in declaration order and
  // machine_ uses its path.
  platform::fs::TempDirectory folder_{"endpoint-test"};
  platform::Machine machine_{folder_.path()};
};

TEST_F(EndpointTest, ANameIsHeldOnceAndAnswersRequests) {
  auto endpoint = platform::Endpoint::listen(machine_, "Answerer");
  ASSERT_TRUE(endpoint) << endpoint.status().message();
  const auto second = platform::Endpoint::listen(machine_, "ANSWERER");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.status().code(), Code::Busy);

  std::thread answering([&] {
    // The thread serves a single request; joining it after the call keeps the captured references
    // alive while it runs.
    if (auto request = (*endpoint)->next_request(10000)) request->reply("echo " + request->text());
  });
  const auto reply = platform::call_endpoint(machine_, "answerer", "hello", 10000);
  answering.join();
  ASSERT_TRUE(reply) << reply.status().message();
  EXPECT_EQ(*reply, "echo hello");
}

TEST_F(EndpointTest, CallsThatGetNoAnswerSayWhy) {
  const auto nobody = platform::call_endpoint(machine_, "Nobody", "hello", 1000);
  ASSERT_FALSE(nobody);
  EXPECT_EQ(nobody.status().code(), Code::NotFound);
  EXPECT_NE(nobody.status().message().find("\"Nobody\""), std::string::npos) << nobody.status().message();

  // A holder that takes the request and never answers: the wait ends at the caller's bound.
  auto silent = platform::Endpoint::listen(machine_, "Silent");
  ASSERT_TRUE(silent) << silent.status().message();
  std::thread taking([&] {
    auto request = (*silent)->next_request(10000);
    if (request) (*silent)->next_request(500);  // holds the request unanswered while the caller waits
  });
  // The caller's 100 ms bound ends before the holder's 500 ms hold, so the call fails with
  // Unavailable and "no reply" instead of NotFound.
  const auto unanswered = platform::call_endpoint(machine_, "Silent", "hello", 100);
  taking.join();
  ASSERT_FALSE(unanswered);
  EXPECT_EQ(unanswered.status().code(), Code::Unavailable);
  EXPECT_NE(unanswered.status().message().find("no reply"), std::string::npos) << unanswered.status().message();
}

}  // namespace
