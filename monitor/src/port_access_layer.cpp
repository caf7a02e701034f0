#include "port_access_layer.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"
#include "platform/spooler.h"
#include "port_kind.h"

namespace orvek {

namespace {

// The reply side of one exchange: each read goes through the layer (so it is logged and shown to
// the plug-in), each pause is a wait on the run's clock.
class ExchangeReplySource : public ReplySource {
 public:
  ExchangeReplySource(PortAccessLayer& layer, VmPortHandle handle, platform::Clock& clock)
      : layer_(layer), handle_(handle), clock_(clock) {}
  PortRead read(char* buffer, std::size_t capacity) override { return layer_.read(handle_, buffer, capacity); }
  void pause_ms(std::int64_t ms) override { clock_.sleep_ms(ms); }
  std::int64_t now_ms() override { return clock_.monotonic_ms(); }

 private:
  PortAccessLayer& layer_;
  VmPortHandle handle_;
  platform::Clock& clock_;
};

}  // namespace

std::string command_line_for(const std::string& command) {
  // The line feed always stays: a command cut without it would never end on the printer's side.
  constexpr std::size_t kMaxCommandChars = kCommandBufferSize - 2;
  return command.substr(0, kMaxCommandChars) + "\n";
}

PortAccessLayer::PortAccessLayer(PortLibrary& library, platform::Spooler& spooler, platform::Clock& clock,
                                 DebugLog& log, FilterHooks& filter)
    : library_(library), spooler_(spooler), clock_(clock), log_(log), filter_(filter) {}

bool PortAccessLayer::ensure_handle(PortRecord& record) {
  if (record.has_handle()) return true;
  record.port_handle = library_.open_printer_port(record.printer_name.c_str());
  return record.has_handle();
}

bool PortAccessLayer::parallel_port_ready(PortRecord& record) {
  if (!ensure_handle(record)) return false;
  const VmPortHandle handle = record.port_handle;
  if (library_.get_port(handle, kAcquireMode) == 0) return false;
  std::uint32_t status = 0;
  std::uint32_t returned = 0;
  const bool read = library_.get_status(handle, &status, kStatusWordSize, &returned) != 0;
  library_.release_port(handle);
  return read && lpt_ready(status);
}

bool PortAccessLayer::printer_ready(const std::string& printer_name) {
  // A second spooler handle of its own, as the send's handle stays open for the document.
  auto printer = spooler_.open_printer(printer_name);
  if (!printer) return false;
  const auto info = (*printer)->info();
  if (!info) return false;
  if ((info->status & kPrinterNotReadyMask) != 0) return false;
  return info->job_count == 0;
}

bool PortAccessLayer::send(PortRecord& record, const char* data, std::size_t size, std::uint32_t* written) {
  std::uint32_t ignored = 0;
  if (written == nullptr) written = &ignored;
  *written = 0;
  if (data == nullptr) size = 0;

  // Only a printer whose last port check found nothing wrong is sent to.
  if (record.port_flags != port_flag::kAvailable) return false;
  if (record.printer_name.empty()) return false;
  if (is_parallel_port(record.port_name) && !parallel_port_ready(record)) return false;

  auto opened = spooler_.open_printer(record.printer_name);
  if (!opened) return false;
  auto& printer = *opened;

  // A printer that stays busy through every check is sent to anyway.
  for (int check = 0; check < kReadinessChecks; ++check) {
    if (printer_ready(record.printer_name)) break;
    clock_.sleep_ms(kReadinessWaitMs);
  }

  const std::uint32_t length =
      static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
  const std::string bytes(data, length);
  log_.sent(bytes);
  filter_.write_tx_raw_data(bytes);

  const auto job_id = printer->start_document("", kRawDataType);
  if (!job_id) return false;

  std::uint32_t total = 0;
  for (int call = 0; call < kMaxWriteCalls && total < length; ++call) {
    const auto accepted = printer->write(data + total, length - total);
    if (!accepted) break;
    total += std::min(*accepted, length - total);
  }
  printer->end_document();

  // Follow the job until the spooler is done with it; a job that is gone is done too.
  bool job_ended = false;
  for (int reading = 0; reading < kJobFollowReadings; ++reading) {
    const auto job = printer->job(*job_id);
    if (!job || (job->status & kJobEndedMask) != 0) {
      job_ended = true;
      break;
    }
    clock_.sleep_ms(kJobFollowWaitMs);
  }

  *written = total;
  return job_ended && total > 0;
}

PortRead PortAccessLayer::read(VmPortHandle handle, char* buffer, std::size_t capacity) {
  PortRead result;
  if (buffer == nullptr || capacity == 0) return result;
  const std::uint32_t size =
      static_cast<std::uint32_t>(std::min<std::size_t>(capacity - 1, std::numeric_limits<std::uint32_t>::max()));
  std::uint32_t count = 0;
  result.result = library_.read_port(handle, buffer, size, &count);
  // A count beyond what was asked is the library's mistake; never trust it past the buffer.
  count = std::min(count, size);
  buffer[count] = '\0';
  result.count = count;
  log_.received(std::string(buffer, count));
  filter_.write_rx_raw_data(buffer);
  return result;
}

void PortAccessLayer::open_pass_handle(PortRecord& record) {
  record.port_handle = library_.open_printer_port(record.printer_name.c_str());
}

void PortAccessLayer::close_pass_handle(PortRecord& record) {
  if (record.has_handle()) library_.close_printer(record.port_handle);
  record.port_handle = 0;
}

void PortAccessLayer::release_port(PortRecord& record) {
  if (record.has_handle()) library_.release_port(record.port_handle);
}

std::int32_t PortAccessLayer::exchange(PortRecord& record, const std::string& command,
                                       const std::function<std::int32_t(ReplySource&)>& reader) {
  if (!ensure_handle(record)) return 0;
  const VmPortHandle handle = record.port_handle;
  // A port that cannot be acquired is not released either: someone else holds it.
  if (library_.get_port(handle, kAcquireMode) == 0) return 0;

  if (!send_all(record, command_line_for(command))) {
    library_.release_port(handle);
    return 0;
  }

  ExchangeReplySource source(*this, handle, clock_);
  const std::int32_t result = reader ? reader(source) : 0;
  library_.release_port(handle);
  return result;
}

}  // namespace orvek
