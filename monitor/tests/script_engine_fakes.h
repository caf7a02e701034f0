#pragma once
// Test doubles for the script engine: a reply source that serves scripted pieces, a port access
// layer that answers each command from a script of replies, and filter hooks that record calls.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "filter_hooks.h"
#include "platform/clock.h"
#include "port_access.h"
#include "reply_source.h"

namespace orvek::test_support {

// One read: the library result and the bytes delivered (empty: nothing was waiting).
struct ReadStep {
  std::int32_t result = 1;
  std::string bytes;
};

inline ReadStep piece(std::string bytes) { return ReadStep{1, std::move(bytes)}; }
inline ReadStep empty_read() { return ReadStep{1, {}}; }
inline ReadStep read_error() { return ReadStep{0, {}}; }

// Serves its steps in order; a step larger than the caller's buffer is delivered in parts.
// After the last step every read is empty.
class ScriptedReplySource : public ReplySource {
 public:
  explicit ScriptedReplySource(std::vector<ReadStep> steps = {}) : steps_(steps.begin(), steps.end()) {}

  PortRead read(char* buffer, std::size_t capacity) override {
    ++reads;
    clock.advance_ms(read_cost_ms);
    if (steps_.empty()) {
      buffer[0] = '\0';
      return PortRead{1, 0};
    }
    ReadStep& step = steps_.front();
    const std::size_t count = std::min(step.bytes.size(), capacity - 1);
    std::memcpy(buffer, step.bytes.data(), count);
    buffer[count] = '\0';
    const PortRead read{step.result, static_cast<std::uint32_t>(count)};
    if (count < step.bytes.size()) {
      step.bytes.erase(0, count);
    } else {
      steps_.pop_front();
    }
    return read;
  }
  void pause_ms(std::int64_t ms) override {
    paused_ms += ms;
    clock.sleep_ms(ms);
  }
  std::int64_t now_ms() override { return clock.monotonic_ms(); }

  int reads = 0;
  std::int64_t paused_ms = 0;
  // Virtual time: pauses advance it, and so does every read by read_cost_ms (a slow back channel).
  platform::VirtualClock clock;
  std::int64_t read_cost_ms = 0;

 private:
  std::deque<ReadStep> steps_;
};

// Answers exchanges from per-command reply scripts (each exchange takes the next script for its
// command; a command without one meets a silent printer). Sends succeed unless refused.
class FakePortAccess : public PortAccess {
 public:
  bool send(PortRecord&, const char* data, std::size_t size, std::uint32_t* written) override {
    sends.emplace_back(data, size);
    const bool accepted = refuse_sends_after < 0 || static_cast<int>(sends.size()) <= refuse_sends_after;
    *written = accepted ? static_cast<std::uint32_t>(size) : 0;
    return accepted;
  }
  void open_pass_handle(PortRecord& record) override {
    ++opened;
    record.port_handle = 7;
  }
  void close_pass_handle(PortRecord& record) override {
    ++closed;
    record.port_handle = 0;
  }
  void release_port(PortRecord&) override { ++released; }
  std::int32_t exchange(PortRecord&, const std::string& command,
                        const std::function<std::int32_t(ReplySource&)>& reader) override {
    commands.push_back(command);
    if (fail_exchanges) return 0;
    std::vector<ReadStep> steps;
    auto found = replies.find(command);
    if (found != replies.end() && !found->second.empty()) {
      steps = found->second.front();
      if (found->second.size() > 1) found->second.pop_front();  // the last script repeats
    } else if (answer) {
      steps = answer(command);
    }
    ScriptedReplySource source(steps);
    return reader(source);
  }

  void reply(const std::string& command, std::vector<ReadStep> steps) { replies[command].push_back(std::move(steps)); }

  std::map<std::string, std::deque<std::vector<ReadStep>>> replies;
  // Answers the commands that have no reply script (when set).
  std::function<std::vector<ReadStep>(const std::string& command)> answer;
  std::vector<std::string> sends;
  std::vector<std::string> commands;
  int refuse_sends_after = -1;  // sends after this many are refused; -1: never
  bool fail_exchanges = false;
  int opened = 0;
  int closed = 0;
  int released = 0;
};

// Records every hook call as one text line.
class RecordingHooks : public NoFilter {
 public:
  void write_command_line(int number, const std::string& text) override {
    calls.push_back("line " + std::to_string(number) + ": " + text);
  }
  void write_result_pc(int code, const std::string& keyword, const std::string& value, const std::string& label,
                       const std::string& form) override {
    calls.push_back("pc " + std::to_string(code) + "|" + keyword + "|" + value + "|" + label + "|" + form);
  }
  void write_result_pr(int code, const std::string& keyword, const std::string& parameter, const std::string& key,
                       const std::string& value, const std::string& label, const std::string& form) override {
    calls.push_back("pr " + std::to_string(code) + "|" + keyword + "|" + parameter + "|" + key + "|" + value + "|" +
                    label + "|" + form);
  }
  void open_printer_config(const std::string& model, const PortRecord&) override {
    calls.push_back("open config " + model);
  }
  void close_printer_config() override { calls.push_back("close config"); }
  bool write_enabled() override { return writing; }

  std::vector<std::string> calls;
  bool writing = true;
};

}  // namespace orvek::test_support
