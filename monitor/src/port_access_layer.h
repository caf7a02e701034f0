#pragma once
// The monitor's two paths to a printer: every byte goes out as a small RAW spooler job (so the
// spooler keeps it in order with other print jobs), every reply comes back through the port
// library's back channel. One exchange is a question sent and its reply read while the port is
// held.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "debug_log.h"
#include "filter_hooks.h"
#include "port_access.h"
#include "port_library.h"

namespace platform {
class Clock;
class Spooler;
}  // namespace platform

namespace orvek {

// Readiness checks of the printer before a send, and the wait after each that says "not yet".
inline constexpr int kReadinessChecks = 4;
inline constexpr std::int64_t kReadinessWaitMs = 1000;
// Printer status bits that make a send wait: paused, error, paper problem, offline, busy, not
// available, processing, user intervention.
inline constexpr std::uint32_t kPrinterNotReadyMask = 0x1052C3;
// WritePrinter calls for one document when the spooler accepts fewer bytes than asked.
inline constexpr int kMaxWriteCalls = 8;
// Readings of the job after the document ended, and the wait after each that finds it pending.
inline constexpr int kJobFollowReadings = 30;
inline constexpr std::int64_t kJobFollowWaitMs = 1000;
// Job status bits that end the following: deleting, printed, complete.
inline constexpr std::uint32_t kJobEndedMask = 0x1084;
inline constexpr char kRawDataType[] = "RAW";

class PortAccessLayer : public PortAccess {
 public:
  PortAccessLayer(PortLibrary& library, platform::Spooler& spooler, platform::Clock& clock, DebugLog& log,
                  FilterHooks& filter);

  bool send(PortRecord& record, const char* data, std::size_t size, std::uint32_t* written) override;
  void open_pass_handle(PortRecord& record) override;
  void close_pass_handle(PortRecord& record) override;
  void release_port(PortRecord& record) override;
  std::int32_t exchange(PortRecord& record, const std::string& command,
                        const std::function<std::int32_t(ReplySource&)>& reader) override;

  // One read of the back channel into buffer (at most capacity - 1 bytes, then a zero byte); the
  // text goes to the debug log and the plug-in.
  PortRead read(VmPortHandle handle, char* buffer, std::size_t capacity);

 private:
  // The parallel-port check of the send path: the status byte must say ready.
  bool parallel_port_ready(PortRecord& record);
  // True when the printer may take a job now (one readiness check).
  bool printer_ready(const std::string& printer_name);
  // The handle of the record, opened and stored when there is none.
  bool ensure_handle(PortRecord& record);

  PortLibrary& library_;
  platform::Spooler& spooler_;
  platform::Clock& clock_;
  DebugLog& log_;
  FilterHooks& filter_;
};

// The command line of an exchange: the command and a line feed, the command cut so that both fit
// in kCommandBufferSize - 1 characters.
std::string command_line_for(const std::string& command);

}  // namespace orvek
