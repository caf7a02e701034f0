#pragma once
// A machine's spooler: ports (each naming a device), printers with their status words, and job
// queues. The emulated machine's spooler is described by files under <machine>/spool, so that
// administrators and tests can declare them and set job states:
//
//   <machine>/spool/spooler.ini     [Ports] LPT1:=socket://127.0.0.1:9100 ...
//                                   [Printer <name>] Port=LPT1:  Status=0  Jobs=deliver|hold|vanish|keep
//                                                    WriteLimit=<bytes accepted per write, 0 = all>
//   <machine>/spool/jobs/<printer>/<id>.job   one pending or kept job: its status word and document
//
// A RAW job is delivered to the port's device when its document ends, through the device channel
// of the port (platform/device_channel.h), so that what a program sends and the reply the port
// library reads travel on one connection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

// Printer status bits (as the Windows spooler reports them).
namespace printer_status {
inline constexpr std::uint32_t kPaused = 0x00000001;
inline constexpr std::uint32_t kError = 0x00000002;
inline constexpr std::uint32_t kPendingDeletion = 0x00000004;
inline constexpr std::uint32_t kPaperJam = 0x00000008;
inline constexpr std::uint32_t kPaperOut = 0x00000010;
inline constexpr std::uint32_t kManualFeed = 0x00000020;
inline constexpr std::uint32_t kPaperProblem = 0x00000040;
inline constexpr std::uint32_t kOffline = 0x00000080;
inline constexpr std::uint32_t kIoActive = 0x00000100;
inline constexpr std::uint32_t kBusy = 0x00000200;
inline constexpr std::uint32_t kPrinting = 0x00000400;
inline constexpr std::uint32_t kNotAvailable = 0x00001000;
inline constexpr std::uint32_t kProcessing = 0x00004000;
inline constexpr std::uint32_t kUserIntervention = 0x00100000;
}  // namespace printer_status

// Job status bits.
namespace job_status {
inline constexpr std::uint32_t kPaused = 0x0001;
inline constexpr std::uint32_t kError = 0x0002;
inline constexpr std::uint32_t kDeleting = 0x0004;
inline constexpr std::uint32_t kSpooling = 0x0008;
inline constexpr std::uint32_t kPrinting = 0x0010;
inline constexpr std::uint32_t kOffline = 0x0020;
inline constexpr std::uint32_t kPaperOut = 0x0040;
inline constexpr std::uint32_t kPrinted = 0x0080;
inline constexpr std::uint32_t kDeleted = 0x0100;
inline constexpr std::uint32_t kComplete = 0x1000;
}  // namespace job_status

struct PortInfo {
  std::string name;    // "LPT1:", "USB001", ...
  std::string device;  // "socket://host:port", "usb:/dev/usb/lp0", "parallel:/dev/lp0"
};

struct PrinterInfo {
  std::string name;
  std::string port;
  std::uint32_t status = 0;
  std::uint32_t job_count = 0;
};

struct JobInfo {
  std::uint32_t id = 0;
  std::uint32_t status = 0;
  std::string document;
  std::string data_type;
};

// A machine's spooler, as MachineContext::open_spooler() hands it out: the emulated machine's
// (its files, above) or, in a Windows build, the system's. Every operation that can fail says why
// in its Status; names of ports and printers compare without regard to case.
class ZENTARI_PLATFORM_API Spooler {
 public:
  virtual ~Spooler() = default;

  // Enumeration fails when the spooler's state cannot be read; an empty list is a spooler that
  // has no ports or printers.
  virtual Result<std::vector<PortInfo>> enum_ports() = 0;
  virtual Result<std::vector<PrinterInfo>> enum_printers() = 0;
  virtual Result<PortInfo> port(const std::string& name) = 0;  // NotFound when there is none

  // An open printer (OpenPrinter).
  class Printer {
   public:
    virtual ~Printer() = default;
    virtual Result<PrinterInfo> info() = 0;  // GetPrinter level 2; NotFound once it was deleted
    virtual Result<std::vector<JobInfo>> enum_jobs(std::uint32_t first, std::uint32_t count) = 0;
    // StartDocPrinter: the id of the new job.
    virtual Result<std::uint32_t> start_document(const std::string& document_name, const std::string& data_type) = 0;
    // WritePrinter: the bytes accepted, which may be fewer than asked.
    virtual Result<std::uint32_t> write(const char* data, std::uint32_t size) = 0;
    // EndDocPrinter: the job is queued and, unless the printer holds its jobs, delivered.
    virtual Status end_document() = 0;
    // GetJob: NotFound when the job no longer exists.
    virtual Result<JobInfo> job(std::uint32_t id) = 0;
  };
  virtual Result<std::unique_ptr<Printer>> open_printer(const std::string& name) = 0;  // NotFound when there is none

  // Administration (the zmachine tool and tests).
  virtual Status add_port(const std::string& name, const std::string& device) = 0;
  virtual Status delete_port(const std::string& name) = 0;
  virtual Status add_printer(const std::string& name, const std::string& port, std::uint32_t status = 0) = 0;
  virtual Status delete_printer(const std::string& name) = 0;
  virtual Status set_printer_value(const std::string& printer, const std::string& key, const std::string& value) = 0;
  // Places a job with the given status into a printer's queue; the job's id.
  virtual Result<std::uint32_t> add_job(const std::string& printer, std::uint32_t status, const std::string& document) = 0;
  virtual Status set_job_status(const std::string& printer, std::uint32_t id, std::uint32_t status) = 0;
  virtual Status delete_job(const std::string& printer, std::uint32_t id) = 0;
};

}  // namespace platform
