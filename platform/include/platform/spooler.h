#pragma once
// The spooler of the emulated machine: ports (each naming a device), printers with their status
// words, and job queues, all described by files under <machine>/spool so that administrators and
// tests can declare them and set job states.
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
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

class Machine;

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

class ZENTARI_PLATFORM_API Spooler {
 public:
  explicit Spooler(const Machine& machine);
  ~Spooler();
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;

  // Enumeration: false when the spooler's files cannot be read (the caller sees no ports).
  bool enum_ports(std::vector<PortInfo>& ports);
  bool enum_printers(std::vector<PrinterInfo>& printers);
  std::optional<PortInfo> port(const std::string& name);  // name compared without regard to case

  // An open printer (OpenPrinter). Printer names compare without regard to case.
  class Printer {
   public:
    virtual ~Printer() = default;
    virtual std::optional<PrinterInfo> info() = 0;  // GetPrinter level 2
    virtual bool enum_jobs(std::uint32_t first, std::uint32_t count, std::vector<JobInfo>& jobs) = 0;
    // StartDocPrinter: 0 on failure, else the job id.
    virtual std::uint32_t start_document(const std::string& document_name, const std::string& data_type) = 0;
    // WritePrinter: false on failure; *written gets the bytes accepted (may be fewer than asked).
    virtual bool write(const char* data, std::uint32_t size, std::uint32_t* written) = 0;
    // EndDocPrinter: the job is queued and, unless the printer holds its jobs, delivered.
    virtual bool end_document() = 0;
    // GetJob: nullopt when the job no longer exists.
    virtual std::optional<JobInfo> job(std::uint32_t id) = 0;
  };
  std::unique_ptr<Printer> open_printer(const std::string& name);

  // Administration (the zmachine tool and tests).
  bool add_port(const std::string& name, const std::string& device);
  bool delete_port(const std::string& name);
  bool add_printer(const std::string& name, const std::string& port, std::uint32_t status = 0);
  bool delete_printer(const std::string& name);
  bool set_printer_value(const std::string& printer, const std::string& key, const std::string& value);
  // Places a job with the given status into a printer's queue; returns its id (0 on failure).
  std::uint32_t add_job(const std::string& printer, std::uint32_t status, const std::string& document);
  bool set_job_status(const std::string& printer, std::uint32_t id, std::uint32_t status);
  bool delete_job(const std::string& printer, std::uint32_t id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
