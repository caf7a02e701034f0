#pragma once
// A small PJL device for tests: listens on 127.0.0.1 (a free port), records every byte it
// receives per connection, and answers "@PJL INFO <variable>" lines with the echo, the configured
// answer and a form feed. An answer that is not configured is not sent at all (a silent device).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"

namespace zentari_test {

class FakePjlDevice {
 public:
  FakePjlDevice() {
    auto listener = platform::net::TcpListener::listen("127.0.0.1", 0);
    if (listener) listener_ = std::move(*listener);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakePjlDevice() {
    stop_ = true;
    thread_.join();
  }
  FakePjlDevice(const FakePjlDevice&) = delete;
  FakePjlDevice& operator=(const FakePjlDevice&) = delete;

  std::uint16_t port() const { return listener_.port(); }
  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port()); }

  // The answer line to "@PJL INFO <variable>" (variable in upper case, e.g. "DEVICEID").
  void answer(const std::string& variable, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[variable] = line;
  }
  // The exact bytes sent back for a received line that starts with `prefix` (no echo added).
  void reply_raw(const std::string& prefix, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    raw_replies_[prefix] = bytes;
  }
  // Bytes sent to every open connection now, unasked.
  void send_unasked(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& connection : connections_) connection.stream.write_all(bytes);
  }

  std::size_t connection_count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_.size();
  }
  std::string received(std::size_t connection = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    return connection < connections_.size() ? connections_[connection].received : std::string();
  }
  std::string received_everywhere() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const auto& connection : connections_) all += connection.received;
    return all;
  }
  // Waits (bounded) until the bytes received on any connection contain `text`.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const auto& connection : connections_) {
        if (connection.received.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  // Closes every open connection from the device's side.
  void drop_connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& connection : connections_) connection.stream.close();
  }

 private:
  struct Connection {
    platform::net::TcpStream stream;
    std::string received;
    std::size_t answered_up_to = 0;
  };

  void serve() {
    while (!stop_) {
      if (auto stream = listener_.accept(5)) {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(Connection{std::move(*stream), "", 0});
        changed_.notify_all();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& connection : connections_) {
        char buffer[4096];
        long got = connection.stream.is_open() ? connection.stream.read_some(buffer, sizeof(buffer), 0) : 0;
        if (got < 0) connection.stream.close();
        if (got <= 0) continue;
        connection.received.append(buffer, static_cast<std::size_t>(got));
        answer_lines(connection);
        changed_.notify_all();
      }
    }
  }

  void answer_lines(Connection& connection) {
    for (;;) {
      auto end = connection.received.find('\n', connection.answered_up_to);
      if (end == std::string::npos) return;
      std::string line = connection.received.substr(connection.answered_up_to, end - connection.answered_up_to);
      connection.answered_up_to = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (auto reply = reply_for(line)) connection.stream.write_all(*reply);
    }
  }

  std::optional<std::string> reply_for(const std::string& line) {
    for (const auto& [prefix, bytes] : raw_replies_) {
      if (line.rfind(prefix, 0) == 0) return bytes;
    }
    const std::string info = "@PJL INFO ";
    if (line.rfind(info, 0) != 0) return std::nullopt;
    auto found = answers_.find(line.substr(info.size()));
    if (found == answers_.end()) return std::nullopt;
    return line + "\r\n" + found->second + "\r\n\f";
  }

  platform::net::TcpListener listener_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Connection> connections_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, std::string> raw_replies_;
  std::thread thread_;
};

}  // namespace zentari_test
