/*
 * Builds the port table from the spooler and decides for each port whether its printer can be
 * polled. build_port_table lists the ports once and, for each port, lists the printers again and
 * lets choose_printer pick one. check_port opens that printer's port through the port library,
 * retrying by port kind, and takes the port. It then reads the device ID with up to three tries
 * and checks the parallel status, then releases and closes its handle. Last, it asks the spooler
 * about unfinished jobs and printer status. Flags gathered on the record give the reasons a port
 * is unusable, and port_flag_names turns them into the port line's words.
 */
#include "discovery.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "platform/limits.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "port_kind.h"

namespace orvek {

namespace {

using platform::text::equal_ignoring_case;

// Port and printer names are cut to kMaxPathChars characters.
std::string cut_name(const std::string& text) { return text.substr(0, platform::kMaxPathChars); }

// The device ID text in the buffer: after the 2-byte prefix, `length` bytes, as far as a C string
// reaches. A length beyond the buffer is cut to it.
std::string device_id_text(const std::array<unsigned char, kDeviceIdBufferSize>& buffer, std::uint32_t length) {
  const auto* begin = reinterpret_cast<const char*>(buffer.data()) + kDeviceIdPrefixSize;
  // Callers cap length at kMaxDeviceIdLength, so these bytes stay inside the buffer after the
  // prefix.
  const std::string text(begin, length);
  // The text ends at the first zero byte, if any.
  return text.substr(0, text.find('\0'));
}

constexpr std::uint32_t kMaxDeviceIdLength = kDeviceIdBufferSize - kDeviceIdPrefixSize;

}  // namespace

Discovery::Discovery(PortLibrary& library, platform::Spooler& spooler, platform::Clock& clock, FilterHooks& filter)
    : library_(library), spooler_(spooler), clock_(clock), filter_(filter) {}

// A matching printer with no mask bit wins at once. Failing that, the last one with mask bits but
// neither paused nor pending deletion wins, then the last paused or pending one; -1 means none.
int choose_printer(const std::string& port_name, const std::vector<PrinterCandidate>& printers) {
  constexpr std::uint32_t kPausedOrLeaving =
      platform::printer_status::kPaused | platform::printer_status::kPendingDeletion;
  int troubled = -1;  // the last one with another bit of the mask
  int paused = -1;    // the last one paused or pending deletion
  for (std::size_t i = 0; i < printers.size(); ++i) {
    if (!equal_ignoring_case(printers[i].port, port_name)) continue;
    const std::uint32_t status = printers[i].status;
    if ((status & kPrinterChoiceMask) == 0) return static_cast<int>(i);
    if ((status & kPausedOrLeaving) != 0) {
      paused = static_cast<int>(i);
    } else {
      troubled = static_cast<int>(i);
    }
  }
  // For example, with three printers on the port whose statuses are paused, error and error, no
  // clean one is found, so the result is index 2.
  return troubled >= 0 ? troubled : paused;
}

std::vector<PortRecord> Discovery::build_port_table() {
  // Cleared first so a failure from an earlier call is not reported for this one.
  spooler_failure_.clear();
  auto listed = spooler_.enum_ports();
  if (!listed) spooler_failure_ = listed.status().message();
  // A failed listing and an empty one both give an empty table; only a failure sets the reason
  // text.
  if (!listed || listed->empty()) return {};
  const std::vector<platform::PortInfo>& ports = *listed;

  std::vector<PortRecord> table(ports.size());
  for (std::size_t i = 0; i < ports.size(); ++i) table[i].port_name = cut_name(ports[i].name);

  for (PortRecord& record : table) {
    // The printers are listed afresh for every port, as the spooler may change meanwhile.
    auto printers_listed = spooler_.enum_printers();
    if (!printers_listed) {
      spooler_failure_ = printers_listed.status().message();
      // One failed printer listing discards the whole table, including records already filled.
      return {};
    }
    const std::vector<platform::PrinterInfo>& printers = *printers_listed;
    std::vector<PrinterCandidate> candidates;
    candidates.reserve(printers.size());
    for (const auto& printer : printers) candidates.push_back({printer.port, printer.status});
    const int chosen = choose_printer(record.port_name, candidates);
    if (chosen < 0) {
      record.printer_name.clear();
      record.spooler_status = kNoPrinterStatus;
    } else {
      record.printer_name = cut_name(printers[static_cast<std::size_t>(chosen)].name);
      record.spooler_status = printers[static_cast<std::size_t>(chosen)].status;
    }
  }
  return table;
}

// The first open has no wait; retries depend on the port kind. USB gets one retry after 100 ms,
// "LPT1:" up to 8 retries 300 ms apart (2400 ms of waiting at most), and other parallel ports 2
// retries 100 ms apart.
VmPortHandle Discovery::open_with_retries(PortRecord& record) {
  VmPortHandle handle = library_.open_printer_port(record.printer_name.c_str());
  if (is_valid_port_handle(handle)) return handle;

  int retries = 0;
  std::int64_t wait_ms = 0;
  if (is_usb_port(record.port_name)) {
    retries = kUsbOpenRetries;
    wait_ms = kUsbOpenRetryWaitMs;
  } else if (record.port_name == "LPT1:") {
    retries = kLpt1OpenRetries;
    wait_ms = kLpt1OpenRetryWaitMs;
  } else if (is_parallel_port(record.port_name)) {
    retries = kLpt23OpenRetries;
    wait_ms = kLpt23OpenRetryWaitMs;
  } else {
    // A network or other port the port library does not serve.
    record.port_flags |= port_flag::kNotLocal;
    // The handle returned here is the invalid one from the first try; no retry is made.
    return handle;
  }
  for (int retry = 0; retry < retries; ++retry) {
    clock_.sleep_ms(wait_ms);
    handle = library_.open_printer_port(record.printer_name.c_str());
    if (is_valid_port_handle(handle)) return handle;
  }
  return handle;
}

bool Discovery::read_device_id(PortRecord& record, VmPortHandle handle) {
  // Waits of 0, 1000 and 7000 ms before the three tries, so up to 8 s of waiting.
  constexpr std::array<std::int64_t, 3> kWaitBeforeTry = {0, kDeviceIdSecondTryWaitMs, kDeviceIdThirdTryWaitMs};
  for (const std::int64_t wait_ms : kWaitBeforeTry) {
    if (wait_ms > 0) clock_.sleep_ms(wait_ms);
    std::uint32_t length = 0;
    const bool read = library_.get_1284_id(handle, record.device_id_buffer.data(),
                                           static_cast<std::uint32_t>(record.device_id_buffer.size()), &length) != 0;
    // The cap keeps device_id_text within the buffer. The filter and the record see every try's
    // bytes, failed tries included.
    length = std::min(length, kMaxDeviceIdLength);
    filter_.write_ieee1284_id(record.device_id_buffer.data(), length);
    record.device_id = device_id_text(record.device_id_buffer, length);
    // After three failed tries, device_id still holds the last try's text.
    if (read) return true;
  }
  return false;
}

bool Discovery::parallel_status_ready(PortRecord& record, VmPortHandle handle) {
  std::uint32_t status = 0;
  std::uint32_t returned = 0;
  bool read = library_.get_status(handle, &status, kStatusWordSize, &returned) != 0;
  // A port that is not ready gets a few more seconds: a wait after every read that says so.
  int rereads = 0;
  // The loop sleeps after every not-ready read, including the last. With 5 rereads that means 6
  // reads and up to 6000 ms of waiting.
  while (read && !lpt_ready(status)) {
    clock_.sleep_ms(kLptStatusWaitMs);
    if (rereads == kLptStatusRereads) break;
    ++rereads;
    read = library_.get_status(handle, &status, kStatusWordSize, &returned) != 0;
  }
  // A failed status read counts as ready; only a read that reports not ready makes the port
  // unusable.
  if (!read || lpt_ready(status)) return true;

  std::uint32_t flags = 0;
  if ((status & lpt_status::kSelected) == 0) flags |= port_flag::kLptNotSelected;
  if ((status & lpt_status::kNoError) == 0) flags |= port_flag::kLptFault;
  if ((status & lpt_status::kPaperEnd) != 0) flags |= port_flag::kLptPaperError;
  // This assignment replaces the kAvailable set by check_port, so the flags show only the parallel
  // faults.
  record.port_flags = flags;
  return false;
}

bool Discovery::spooler_allows(PortRecord& record) {
  auto opened = spooler_.open_printer(record.printer_name);
  // A printer the spooler cannot open does not block polling.
  if (!opened) return true;
  auto& printer = *opened;
  bool allows = true;
  if (auto jobs = printer->enum_jobs(0, kMaxJobsChecked)) {
    // At most kMaxJobsChecked jobs are looked at, even if more are returned.
    const std::size_t checked = std::min<std::size_t>(jobs->size(), kMaxJobsChecked);
    for (std::size_t i = 0; i < checked; ++i) {
      // A job with none of the done bits is unfinished and blocks polling; the loop goes on, but
      // the flag is the same for any number of such jobs.
      if (((*jobs)[i].status & kJobDoneMask) == 0) {
        record.port_flags |= port_flag::kJobExists;
        allows = false;
      }
    }
  }
  const auto info = printer->info();
  // Any nonzero printer status sets both PAUSED and OFFLINE; a failed info call is ignored.
  if (info && info->status != 0) {
    record.port_flags |= port_flag::kPaused | port_flag::kOffline;
    allows = false;
  }
  return allows;
}

bool Discovery::check_port(PortRecord& record) {
  if (record.printer_name.empty()) return false;
  // Flags from an earlier check are cleared, as the record may be checked again.
  record.port_flags = 0;

  const VmPortHandle handle = open_with_retries(record);
  if (!is_valid_port_handle(handle)) return false;

  bool usable = false;
  // A port that cannot be taken is in use; there is nothing to release.
  if (library_.get_port(handle, kAcquireMode) == 0) {
    record.port_flags |= port_flag::kInUse;
  } else if (!read_device_id(record, handle)) {
    record.port_flags |= port_flag::kNotResponse;
    library_.release_port(handle);
  } else {
    record.model = model_from_device_id(record.device_id);
    // Assigned rather than added, so kAvailable stands alone before any parallel fault replaces
    // it.
    record.port_flags = port_flag::kAvailable;
    usable = true;
    if (is_parallel_port(record.port_name) && !parallel_status_ready(record, handle)) usable = false;
    library_.release_port(handle);
  }
  // This handle is the check's own; the printer pass opens another.
  library_.close_printer(handle);

  // The spooler check runs even after an in-use or no-response result, and its flags add to those.
  if (!spooler_allows(record)) usable = false;
  return usable;
}

// Every spelling is searched over the whole text in list order, so ";MDL:" wins even if ";Model:"
// stands earlier. An ID that begins with "MDL:" and has no semicolon before it gives no model.
std::string model_from_device_id(const std::string& device_id) {
  // The key must follow a semicolon; the first spelling found wins, wherever it stands.
  static const std::array<const char*, 6> kKeys = {";MDL:", ";mdl:", ";Mdl:", ";MODEL:", ";Model:", ";model:"};
  for (const char* key : kKeys) {
    const std::size_t at = device_id.find(key);
    if (at == std::string::npos) continue;
    const std::size_t start = at + std::char_traits<char>::length(key);
    // The value ends at the next ':' or ';': in "MFG:X;MDL:LaserJet 4;CMD:PJL" it is "LaserJet 4".
    const std::size_t end = device_id.find_first_of(":;", start);
    const std::size_t length = (end == std::string::npos ? device_id.size() : end) - start;
    return device_id.substr(start, std::min(length, platform::kMaxPathChars));
  }
  return {};
}

std::string model_word(const std::string& device_id) {
  // This search needs no semicolon and is case-sensitive. ";MDL:LaserJet 4;" gives "LaserJet",
  // because the word stops at the blank.
  const std::size_t at = device_id.find("MDL:");
  if (at == std::string::npos) return "Printer";
  std::string word = device_id.substr(at + 4, platform::kMaxPathChars);
  word = word.substr(0, word.find(';'));
  return word.substr(0, word.find(' '));
}

// The search is case-sensitive and may match anywhere, so "CMD:PJL,PCL" counts.
bool pjl_capable(const std::string& device_id) { return device_id.find("PJL") != std::string::npos; }

std::string port_flag_names(std::uint32_t flags) {
  // No flag at all is reported as an unknown error.
  if (flags == 0) return "UNKNOWNERR ";
  // AVAILABLE is named only when it is the sole flag, because the table below has no entry for it.
  // The table's order fixes the order of the names.
  if (flags == port_flag::kAvailable) return "AVAILABLE ";
  struct Name {
    std::uint32_t bit;
    const char* text;
  };
  static constexpr std::array<Name, 10> kNames = {{
      {port_flag::kNotLocal, "NotLOCAL "},
      {port_flag::kLptBusy, "LPTBUSY "},
      {port_flag::kLptFault, "LPTFAULT "},
      {port_flag::kLptPaperError, "LPTPERR "},
      {port_flag::kLptNotSelected, "LPTNSELSCT "},
      {port_flag::kNotResponse, "NotRESPONSE "},
      {port_flag::kInUse, "InUSE "},
      {port_flag::kJobExists, "JOBEXISTS "},
      {port_flag::kPaused, "PAUSED "},
      {port_flag::kOffline, "OFFLINE "},
  }};
  std::string names;
  for (const Name& name : kNames) {
    if ((flags & name.bit) != 0) names += name.text;
  }
  return names;
}

}  // namespace orvek
