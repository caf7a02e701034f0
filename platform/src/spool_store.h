#pragma once
// The emulated spooler's files under <machine>/spool (internal to the platform library):
//
//   spooler.ini          [Ports] name=device, and one [Printer <name>] section per printer
//   next-job-id          the machine's job id counter
//   jobs/<printer>/<id>.job
//
// spooler.ini is an INI file like every other and is changed through the INI layer's whole-document
// transaction. The job files and the counter are changed only inside such a transaction too: its
// lock (on the spool folder) is the one lock of the spooler, so a job id is never handed out twice
// and a job's status and the queue stay consistent across processes. Every file is replaced whole
// (a temporary copy renamed over it), so readers that change nothing need no lock.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/status.h"

namespace platform::spool_store {

// One queued job. On disk: header lines "Key=value", an empty line, then the document's bytes.
struct JobRecord {
  std::uint32_t id = 0;
  std::uint32_t status = 0;
  std::string document;
  std::string data_type = "RAW";
  bool delivered = false;  // the device has the bytes; the job leaves the queue once seen printing
  std::string data;
};
std::optional<JobRecord> parse_job(std::uint32_t id, const std::string& bytes);
std::string format_job(const JobRecord& job);

class Store {
 public:
  explicit Store(std::string spool_directory);

  // The configuration as it stands; an absent file is an empty configuration.
  Result<ini::Document> read_config() const;
  // Runs `change` on the configuration under the spooler's lock. When it succeeds, the
  // configuration is written back if it changed; when it fails, its edits are dropped and its
  // Status is the result. The job functions marked "in a transaction" are called only from inside.
  Status transact(const std::function<Status(ini::Document&)>& change) const;

  Result<std::uint32_t> next_job_id() const;  // in a transaction

  std::optional<JobRecord> read_job(const std::string& printer, std::uint32_t id) const;
  Status write_job(const std::string& printer, const JobRecord& job) const;  // in a transaction
  Status remove_job(const std::string& printer, std::uint32_t id) const;     // in a transaction
  Status remove_jobs(const std::string& printer) const;                      // in a transaction
  std::vector<std::uint32_t> job_ids(const std::string& printer) const;      // ascending

 private:
  std::string job_folder(const std::string& printer) const;
  std::string job_path(const std::string& printer, std::uint32_t id) const;

  std::string directory_;
};

}  // namespace platform::spool_store
