// The spooler's files as the fuzzer writes them (the configuration and a job file): every reader
// of the spooler copes, and a change written afterwards reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/spooler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The directory, the machine and its initialisation are made once per process and shared by
  // every input; if initialisation failed, each later input returns at once.
  static platform::fs::TempDirectory dir("zentari-fuzz-spool");
  static platform::Machine machine(dir.path());
  static bool initialised = platform::initialise_machine(machine).ok();
  if (!initialised) return 0;
  FuzzedDataProvider input(data, size);
  const std::string spool = machine.spool_directory();
  // Jobs left by earlier inputs are removed, so each run starts with an empty job folder.
  platform::fs::remove_tree(platform::fs::join(spool, "jobs"));
  // A known configuration is written first, so the printer "Fuzz" on LPT1: exists when the job is
  // added.
  platform::fs::write_file_atomic(platform::fs::join(spool, "spooler.ini"),
                                  "[Ports]\r\nLPT1:=socket://127.0.0.1:9\r\n[Printer Fuzz]\r\nPort=LPT1:\r\n",
                                  platform::fs::Flush::Lazily);
  auto opened = machine.open_spooler();
  if (!opened) return 0;
  platform::Spooler& spooler = **opened;
  // A job of the printer, whose file then takes the fuzzer's bytes.
  const auto added = spooler.add_job("Fuzz", 0, "doc");
  // An id of 0 means no job was added, and then no job file is rewritten and no job is looked up.
  const std::uint32_t id = added ? *added : 0;
  const std::string job_bytes = input.ConsumeRandomLengthString(4096);
  if (id != 0) {
    // Every subfolder of the job folder is searched for "<id>.job", and each one found is
    // overwritten with the fuzzer's bytes.
    for (const std::string& folder : platform::fs::list_directory(platform::fs::join(spool, "jobs"))) {
      const std::string job = platform::fs::join(platform::fs::join(platform::fs::join(spool, "jobs"), folder),
                                                 std::to_string(id) + ".job");
      if (platform::fs::exists(job)) platform::fs::write_file_atomic(job, job_bytes, platform::fs::Flush::Lazily);
    }
  }
  // One input bit decides whether the rest of the input also replaces the configuration; otherwise
  // the known configuration stays.
  if (input.ConsumeBool()) {
    platform::fs::write_file_atomic(platform::fs::join(spool, "spooler.ini"), input.ConsumeRemainingBytesAsString(),
                                    platform::fs::Flush::Lazily);
  }

  // These readers run only for their effect on hostile files; their results are not checked, only
  // that they return.
  spooler.enum_ports();
  auto printers = spooler.enum_printers();
  for (const auto& info : printers ? *printers : std::vector<platform::PrinterInfo>()) {
    auto printer = spooler.open_printer(info.name);
    if (!printer) continue;
    (*printer)->info();
    (*printer)->enum_jobs(0, 100);
    if (id != 0) (*printer)->job(id);
  }
  // The readback is required only when the change was accepted.
  if (spooler.set_printer_value("Fuzz", "Status", "1")) {
    auto printer = spooler.open_printer("Fuzz");
    // If opening fails, info carries the open's failure, so the check below fails too.
    auto info = printer ? (*printer)->info() : platform::Result<platform::PrinterInfo>(printer.status());
    zentari_fuzz::require(info && info->status == 1, "a change reads back");
  }
  return 0;
}
