// The PJL side of a device channel: reading and writing through the stream, and the private
// device ID and status queries (see device_backends.h).
#include <algorithm>

#include "device_backends.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace platform::device_backends {
namespace {

constexpr int kQueryReplyWaitMs = 3000;  // program time: how long a private query waits for its answer
// A device takes real time to answer, whatever ZENTARI_TIME_SCALE says: a private query waits at
// least this long in real time, so a sped-up run does not mistake a busy printer for a silent one.
constexpr int kMinimumQueryReplyWaitMs = 500;
constexpr std::size_t kMaxReplyBytes = 8192;
constexpr std::size_t kMaxDeviceIdBytes = 65535;  // the length prefix of a device ID has two bytes
constexpr std::size_t kReadChunk = 1024;
constexpr char kFormFeed = '\f';
constexpr std::string_view kUnsolicitedStatus = "@PJL USTATUS";
// What a device reports when it does not know its parallel-port status: no error, selected, paper.
constexpr std::uint8_t kStatusWithoutFault = 0x18;

std::string trim(std::string_view text) { return std::string(text::trim(text)); }

// The answer line of a PJL INFO reply: the first non-empty line that is not the echo of the
// command ("@PJL INFO ...").
std::string answer_line(const std::string& reply) {
  std::size_t start = 0;
  while (start < reply.size()) {
    auto end = reply.find('\n', start);
    if (end == std::string::npos) end = reply.size();
    std::string line = trim(reply.substr(start, end - start));
    if (!line.empty() && line.rfind("@PJL", 0) != 0) return line;
    start = end + 1;
  }
  return "";
}

// A PJL device answers what it does not know with "?", usually in quotes.
bool is_useful_answer(const std::string& line) {
  return !line.empty() && line[0] != '?' && line.rfind("\"?", 0) != 0;
}

// Control characters never belong in a device ID; they are dropped so that the text can be
// terminated, logged and stored safely.
std::string without_control_characters(const std::string& text) {
  std::string clean;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  }
  return clean;
}

// "@PJL INFO ID" answers with the model in quotes; it becomes the MDL field of a device ID, so
// the field separators are taken out of it.
std::string model_from_info_id(const std::string& line) {
  std::string model = line;
  if (model.size() >= 2 && model.front() == '"' && model.back() == '"') model = model.substr(1, model.size() - 2);
  model = without_control_characters(model);
  std::replace_if(model.begin(), model.end(), [](char c) { return c == ';' || c == ':'; }, ' ');
  return trim(model);
}

// "24", "0x18", "LPTSTATUS=24": the number in a status answer.
std::optional<unsigned> parse_status_number(std::string_view line) {
  if (auto equals = line.find('='); equals != std::string_view::npos) line.remove_prefix(equals + 1);
  return text::parse_number(line);
}

}  // namespace

Status PjlStreamDevice::write(const char* data, std::size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  return send(data, size);
}

Result<std::size_t> PjlStreamDevice::read(char* buffer, std::size_t size, int wait_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (size == 0) return std::size_t{0};
  if (!pending_.empty()) {
    std::size_t n = std::min(size, pending_.size());
    pending_.copy(buffer, n);
    pending_.erase(0, n);
    return n;
  }
  return receive(buffer, size, real_wait_ms(wait_ms));
}

Result<std::string> PjlStreamDevice::device_id() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto native = native_device_id()) {
    std::string clean = without_control_characters(*native);
    if (!clean.empty()) return clean.substr(0, kMaxDeviceIdBytes);
  }
  auto reply = query("@PJL INFO DEVICEID\r\n");
  if (reply) {
    std::string line = without_control_characters(answer_line(*reply));
    if (is_useful_answer(line)) return line.substr(0, kMaxDeviceIdBytes);
  }
  if (!reply && reply.status().code() != Status::Code::Unavailable) return reply.status();  // the device is gone
  reply = query("@PJL INFO ID\r\n");
  if (reply) {
    std::string line = answer_line(*reply);
    if (is_useful_answer(line)) {
      std::string model = model_from_info_id(line);
      if (!model.empty()) return ("MFG:Unknown;CMD:PJL;MDL:" + model + ";").substr(0, kMaxDeviceIdBytes);
    }
  }
  if (!reply && reply.status().code() != Status::Code::Unavailable) return reply.status();
  return Status::error(Status::Code::NotFound, "the device gives no device ID");
}

Result<std::uint8_t> PjlStreamDevice::status_byte() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto native = native_status()) return *native;
  auto reply = query("@PJL INFO LPTSTATUS\r\n");
  if (!reply) return reply.status();
  auto value = parse_status_number(answer_line(*reply));
  return (value && *value <= 0xFF) ? static_cast<std::uint8_t>(*value) : kStatusWithoutFault;
}

void PjlStreamDevice::discard_waiting() {
  pending_.clear();
  char buffer[kReadChunk];
  for (;;) {
    auto got = receive(buffer, sizeof(buffer), 0);
    if (!got || *got == 0) break;
  }
}

// Sends a PJL query and returns the reply up to (without) its form feed, or what arrived before
// the wait ran out. Fails with Unavailable when no answer came within the wait, with the device's
// own failure when it is gone.
Result<std::string> PjlStreamDevice::query(const std::string& command) {
  discard_waiting();
  if (Status sent = send(command.data(), command.size()); !sent) return sent;
  // The reply to this query starts with its echo; whatever comes before it (a late answer to an
  // earlier query, unsolicited status) is passed over.
  const std::string echo = trim(command.substr(command.find("@PJL")));
  Clock& clock = system_clock();
  const std::int64_t deadline =
      clock.monotonic_ms() + std::max(real_wait_ms(kQueryReplyWaitMs), kMinimumQueryReplyWaitMs);
  std::string received;
  Status failure = Status::error(Status::Code::Unavailable, "no answer to \"" + echo + "\" within the wait");
  char buffer[kReadChunk];
  for (;;) {
    const std::int64_t left = deadline - clock.monotonic_ms();
    if (left <= 0) break;
    auto got = receive(buffer, sizeof(buffer), static_cast<int>(left));
    if (!got) {
      failure = got.status();
      break;
    }
    if (*got == 0) continue;  // the loop ends at the deadline
    received.append(buffer, *got);
    const std::size_t start = received.find(echo);
    if (start == std::string::npos) {
      // Keep only a tail that may still grow into the echo.
      if (received.size() > echo.size()) received.erase(0, received.size() - echo.size());
      continue;
    }
    // Unsolicited status that arrives between the echo and the answer ("@PJL USTATUS ..." up to
    // its own form feed) is no part of the answer: it is cut out once it is complete.
    std::size_t ff = received.find(kFormFeed, start);
    for (std::size_t status = received.find(kUnsolicitedStatus, start + echo.size());
         status != std::string::npos && ff != std::string::npos && status < ff;
         status = received.find(kUnsolicitedStatus, start + echo.size())) {
      received.erase(status, ff + 1 - status);
      ff = received.find(kFormFeed, start);
    }
    if (ff != std::string::npos) {
      pending_ = received.substr(ff + 1);
      return received.substr(start, ff - start);
    }
    if (received.size() - start >= kMaxReplyBytes) return received.substr(start);
  }
  const std::size_t start = received.find(echo);
  if (start == std::string::npos) return failure;
  return received.substr(start);
}

}  // namespace platform::device_backends
