// zmachine spool: ports, printers and job queues of the emulated machine's spooler.
#include <charconv>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/spooler.h"

namespace {

constexpr const char* kUsage =
    "usage: zmachine spool add-port NAME DEVICE\n"
    "       zmachine spool delete-port NAME\n"
    "       zmachine spool add-printer NAME PORT [STATUS]\n"
    "       zmachine spool delete-printer NAME\n"
    "       zmachine spool set-printer NAME KEY VALUE\n"
    "       zmachine spool add-job PRINTER STATUS [DOCUMENT]\n"
    "       zmachine spool set-job PRINTER ID STATUS\n"
    "       zmachine spool delete-job PRINTER ID\n"
    "       zmachine spool list\n"
    "\n"
    "Port and printer names compare without regard to case.\n"
    "\n"
    "DEVICE   socket://HOST:PORT (a network PJL device), usb:/dev/usb/lpN or parallel:/dev/lpN\n"
    "KEY      Port     the printer's port\n"
    "         Status   the printer's status word (below); PAUSED or OFFLINE hold its jobs\n"
    "         Jobs     what becomes of a printed document: deliver (to the device, then the job\n"
    "                  leaves the queue once seen printing), hold (stays pending, never\n"
    "                  delivered), vanish (delivered, leaves the queue at once) or keep\n"
    "                  (delivered, stays printed and complete)\n"
    "         WriteLimit  bytes accepted per write, 0 for all\n"
    "STATUS   a number (decimal or 0x-hex) or names joined by '|' or ',':\n"
    "         printers: paused error pending-deletion paper-jam paper-out manual-feed\n"
    "                   paper-problem offline io-active busy printing not-available processing\n"
    "                   user-intervention (or ready for 0)\n"
    "         jobs:     paused error deleting spooling printing offline paper-out printed\n"
    "                   deleted complete (or pending for 0)\n"
    "\n"
    "add-job prints the new job's id. list shows the ports, the printers with their status words\n"
    "and every queued job.\n"
    "\n"
    "example: zmachine spool add-port LPT1: socket://127.0.0.1:9100\n"
    "         zmachine spool add-printer \"Office Laser\" LPT1:\n"
    "         zmachine spool add-job \"Office Laser\" printing \"busy job\"\n";

struct StatusName {
  const char* name;
  std::uint32_t bit;
};

constexpr StatusName kPrinterStatusNames[] = {
    {"ready", 0},
    {"paused", platform::printer_status::kPaused},
    {"error", platform::printer_status::kError},
    {"pending-deletion", platform::printer_status::kPendingDeletion},
    {"paper-jam", platform::printer_status::kPaperJam},
    {"paper-out", platform::printer_status::kPaperOut},
    {"manual-feed", platform::printer_status::kManualFeed},
    {"paper-problem", platform::printer_status::kPaperProblem},
    {"offline", platform::printer_status::kOffline},
    {"io-active", platform::printer_status::kIoActive},
    {"busy", platform::printer_status::kBusy},
    {"printing", platform::printer_status::kPrinting},
    {"not-available", platform::printer_status::kNotAvailable},
    {"processing", platform::printer_status::kProcessing},
    {"user-intervention", platform::printer_status::kUserIntervention},
};

constexpr StatusName kJobStatusNames[] = {
    {"pending", 0},
    {"paused", platform::job_status::kPaused},
    {"error", platform::job_status::kError},
    {"deleting", platform::job_status::kDeleting},
    {"spooling", platform::job_status::kSpooling},
    {"printing", platform::job_status::kPrinting},
    {"offline", platform::job_status::kOffline},
    {"paper-out", platform::job_status::kPaperOut},
    {"printed", platform::job_status::kPrinted},
    {"deleted", platform::job_status::kDeleted},
    {"complete", platform::job_status::kComplete},
};

int usage_error(const std::string& message) {
  std::cerr << "zmachine spool: " << message << " (see zmachine spool --help)\n";
  return kExitUsage;
}

int fail(const std::string& message, int code) {
  std::cerr << "zmachine spool: " << message << "\n";
  return code;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::optional<std::uint32_t> parse_number(const std::string& text) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  std::uint32_t value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value, hex ? 16 : 10);
  if (begin == end || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

template <std::size_t N>
std::optional<std::uint32_t> parse_status(const std::string& text, const StatusName (&names)[N]) {
  if (auto number = parse_number(text)) return number;
  std::uint32_t status = 0;
  std::string word;
  std::istringstream words(text);
  bool any = false;
  while (std::getline(words, word, '|')) {
    std::istringstream parts(word);
    std::string part;
    while (std::getline(parts, part, ',')) {
      bool known = false;
      for (const StatusName& name : names) {
        if (lower(part) == name.name) {
          status |= name.bit;
          known = true;
        }
      }
      if (!known) return std::nullopt;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return status;
}

template <std::size_t N>
std::string status_text(std::uint32_t status, const StatusName (&names)[N]) {
  std::ostringstream text;
  text << "0x" << std::hex << std::setw(8) << std::setfill('0') << status << " (";
  if (status == 0) {
    text << names[0].name;
  } else {
    std::uint32_t known = 0;
    bool first = true;
    for (const StatusName& name : names) {
      if (name.bit == 0 || (status & name.bit) == 0) continue;
      text << (first ? "" : "|") << name.name;
      first = false;
      known |= name.bit;
    }
    if ((status & ~known) != 0) text << (first ? "" : "|") << "0x" << (status & ~known);
  }
  text << ")";
  return text.str();
}

std::optional<std::uint32_t> parse_job_id(const std::string& text) {
  auto id = parse_number(text);
  if (!id || *id == 0) return std::nullopt;
  return id;
}

int add_port(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 3) return usage_error("add-port needs NAME and DEVICE");
  if (!spooler.add_port(args[1], args[2]))
    return fail("cannot add port \"" + args[1] + "\" (a name without '=', '[', ']' or line breaks, "
                "at most 259 characters; or the spooler cannot be written)",
                kExitFailure);
  return kExitOk;
}

int delete_port(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("delete-port needs NAME");
  if (!spooler.port(args[1])) return fail("no port \"" + args[1] + "\"", kExitNotFound);
  if (!spooler.delete_port(args[1])) return fail("cannot delete port \"" + args[1] + "\"", kExitFailure);
  return kExitOk;
}

int add_printer(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 3 && args.size() != 4) return usage_error("add-printer needs NAME, PORT and maybe STATUS");
  std::uint32_t status = 0;
  if (args.size() == 4) {
    auto parsed = parse_status(args[3], kPrinterStatusNames);
    if (!parsed) return usage_error("bad printer status \"" + args[3] + "\"");
    status = *parsed;
  }
  if (!spooler.port(args[2])) return fail("no port \"" + args[2] + "\"", kExitNotFound);
  if (spooler.open_printer(args[1])) return fail("printer \"" + args[1] + "\" already exists", kExitFailure);
  if (!spooler.add_printer(args[1], args[2], status))
    return fail("cannot add printer \"" + args[1] + "\"", kExitFailure);
  return kExitOk;
}

int delete_printer(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("delete-printer needs NAME");
  if (!spooler.open_printer(args[1])) return fail("no printer \"" + args[1] + "\"", kExitNotFound);
  if (!spooler.delete_printer(args[1])) return fail("cannot delete printer \"" + args[1] + "\"", kExitFailure);
  return kExitOk;
}

int set_printer(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 4) return usage_error("set-printer needs NAME, KEY and VALUE");
  std::string value = args[3];
  if (lower(args[2]) == "status") {
    auto status = parse_status(value, kPrinterStatusNames);
    if (!status) return usage_error("bad printer status \"" + value + "\"");
    value = std::to_string(*status);
  }
  if (!spooler.open_printer(args[1])) return fail("no printer \"" + args[1] + "\"", kExitNotFound);
  if (!spooler.set_printer_value(args[1], args[2], value))
    return usage_error("cannot set " + args[2] + "=" + args[3] + " (keys: Port, Status, Jobs, WriteLimit)");
  return kExitOk;
}

int add_job(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 3 && args.size() != 4) return usage_error("add-job needs PRINTER, STATUS and maybe DOCUMENT");
  auto status = parse_status(args[2], kJobStatusNames);
  if (!status) return usage_error("bad job status \"" + args[2] + "\"");
  if (!spooler.open_printer(args[1])) return fail("no printer \"" + args[1] + "\"", kExitNotFound);
  auto id = spooler.add_job(args[1], *status, args.size() == 4 ? args[3] : "");
  if (!id) return fail("cannot add a job to \"" + args[1] + "\": " + id.status().message(), kExitFailure);
  std::cout << *id << "\n";
  return kExitOk;
}

int set_job(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 4) return usage_error("set-job needs PRINTER, ID and STATUS");
  auto id = parse_job_id(args[2]);
  if (!id) return usage_error("bad job id \"" + args[2] + "\"");
  auto status = parse_status(args[3], kJobStatusNames);
  if (!status) return usage_error("bad job status \"" + args[3] + "\"");
  if (!spooler.set_job_status(args[1], *id, *status))
    return fail("no job " + args[2] + " for printer \"" + args[1] + "\"", kExitNotFound);
  return kExitOk;
}

int delete_job(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 3) return usage_error("delete-job needs PRINTER and ID");
  auto id = parse_job_id(args[2]);
  if (!id) return usage_error("bad job id \"" + args[2] + "\"");
  if (!spooler.delete_job(args[1], *id))
    return fail("no job " + args[2] + " for printer \"" + args[1] + "\"", kExitNotFound);
  return kExitOk;
}

int list(platform::Spooler& spooler, const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error("list takes no arguments");
  auto ports = spooler.enum_ports();
  auto printers = ports ? spooler.enum_printers() : platform::Result<std::vector<platform::PrinterInfo>>(ports.status());
  if (!printers) return fail("the spooler's files cannot be read: " + printers.status().message(), kExitFailure);
  std::cout << "ports:\n";
  for (const auto& port : *ports) std::cout << "  " << port.name << "  " << port.device << "\n";
  std::cout << "printers:\n";
  for (const auto& printer : *printers) {
    std::cout << "  " << printer.name << "  port " << printer.port << "  status "
              << status_text(printer.status, kPrinterStatusNames) << "  jobs " << printer.job_count << "\n";
    auto open = spooler.open_printer(printer.name);
    if (!open) continue;
    auto jobs = (*open)->enum_jobs(0, std::numeric_limits<std::uint32_t>::max());
    if (!jobs) continue;
    for (const auto& job : *jobs) {
      std::cout << "    job " << job.id << "  status " << status_text(job.status, kJobStatusNames) << "  \""
                << job.document << "\"\n";
    }
  }
  return kExitOk;
}

using SpoolCommand = int (*)(platform::Spooler&, const std::vector<std::string>&);

struct SpoolCommandEntry {
  const char* name;
  SpoolCommand run;
};

constexpr SpoolCommandEntry kSpoolCommands[] = {
    {"add-port", add_port},       {"delete-port", delete_port}, {"add-printer", add_printer},
    {"delete-printer", delete_printer}, {"set-printer", set_printer}, {"add-job", add_job},
    {"set-job", set_job},         {"delete-job", delete_job},   {"list", list},
};

}  // namespace

int run_spool_command(const platform::Machine& machine, const std::vector<std::string>& args) {
  if (wants_help(args)) {
    std::cout << kUsage;
    return kExitOk;
  }
  if (args.empty()) return usage_error("no spool command given");
  for (const SpoolCommandEntry& command : kSpoolCommands) {
    if (args[0] != command.name) continue;
    auto spooler = machine.open_spooler();
    if (!spooler) return fail(spooler.status().message(), kExitFailure);
    return command.run(**spooler, args);
  }
  return usage_error("unknown spool command \"" + args[0] + "\"");
}
