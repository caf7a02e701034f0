/*
 * Serves one accepted connection of a simulated printer until the peer closes, a write fails, a
 * stop is requested or the session asks to drop it. Each pass reads with a wait cut short by the
 * next due unsolicited status, feeds the bytes to the stream parser, and hands each UEL or command
 * line to the session. Replies and unsolicited statuses go out through the transmission plan of
 * the profile's faults, and every line in or out is logged under the connection's label.
 */
#include "connection.h"

#include <algorithm>
#include <random>
#include <vector>

#include "escapes.h"
#include "pjl_stream.h"
#include "transmission.h"

namespace pjlsim {
namespace {

class ConnectionServer {
 public:
  ConnectionServer(Connection& connection, const ConnectionContext& context)
      : connection_(connection), context_(context), session_(context.device),
        random_(context.device.profile().faults.garbage_seed) {}

  ConnectionEnd run() {
    std::vector<char> buffer(kReadChunkBytes);
    for (;;) {
      if (context_.stop_requested()) return ConnectionEnd::Stopped;
      int wait_ms = kPollIntervalMs;
      // If a status is due in 30 ms and the poll interval is longer, the read waits only 30 ms.
      if (auto due = session_.next_unsolicited_in(context_.clock.monotonic_ms())) {
        wait_ms = static_cast<int>(std::min<std::int64_t>(wait_ms, *due));
      }
      const long got = connection_.read(buffer.data(), buffer.size(), wait_ms);
      // A negative count means the peer closed; zero is just a timed-out read.
      if (got < 0) return ConnectionEnd::PeerClosed;
      if (got > 0) {
        for (const auto& event : parser_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
          if (auto end = handle(event)) return *end;
        }
      }
      // Checked on every pass, so a status that falls due during a quiet read still goes out.
      if (auto status = session_.unsolicited_status(context_.clock.monotonic_ms())) {
        log("-> " + escape_for_log(*status));
        if (auto end = send(*status)) return *end;
      }
    }
  }

 private:
  std::optional<ConnectionEnd> handle(const StreamEvent& event) {
    if (event.kind == StreamEvent::Kind::Uel) {
      log("<- UEL");
      session_.handle_uel();
      return std::nullopt;
    }
    log("<- " + escape_for_log(event.line));
    auto reply = session_.handle_command(event.line);
    if (!reply) return std::nullopt;
    log("-> " + escape_for_log(*reply));
    if (auto end = send(*reply)) return end;
    // The drop is checked only after the reply has been written in full.
    if (session_.should_drop()) {
      log("-- closing the connection (drop_after)");
      return ConnectionEnd::Dropped;
    }
    return std::nullopt;
  }

  std::optional<ConnectionEnd> send(const std::string& bytes) {
    for (const auto& piece : plan_transmission(bytes, context_.device.profile().faults, random_)) {
      // Each piece may carry a pause before it; a stop during that pause ends the connection.
      if (!pause(piece.pause_before_ms)) return ConnectionEnd::Stopped;
      if (!connection_.write(piece.bytes)) return ConnectionEnd::WriteFailed;
    }
    return std::nullopt;
  }

  // Waits in short steps so that a stop request is seen during a long latency.
  bool pause(std::int64_t ms) {
    while (ms > 0) {
      if (context_.stop_requested()) return false;
      const std::int64_t step = std::min<std::int64_t>(ms, kPollIntervalMs);
      context_.clock.sleep_ms(step);
      ms -= step;
    }
    return true;
  }

  void log(const std::string& text) {
    if (context_.log) context_.log->write(context_.label + " " + text);
  }

  Connection& connection_;
  const ConnectionContext& context_;
  Session session_;
  PjlStreamParser parser_;
  std::mt19937 random_;
};

}  // namespace

// A fresh server per connection, so session and parser state never carry over between connections.
ConnectionEnd serve_connection(Connection& connection, const ConnectionContext& context) {
  return ConnectionServer(connection, context).run();
}

}  // namespace pjlsim
