#pragma once
// The spooler's files under <machine>/spool (internal to the platform library):
//
//   spooler.ini          [Ports] name=device, and one [Printer <name>] section per printer
//   spooler.lock         held (a process lock) by every read-modify-write, across processes
//   next-job-id          the machine's job id counter
//   jobs/<printer>/<id>.job
//
// Every change is made under the lock and written to a temporary file that is renamed over the
// old one, so a reader always sees a whole file and two writers never lose each other's change.
// Readers that change nothing need no lock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process_lock.h"

namespace platform::spool_store {

std::string fold(const std::string& text);  // ASCII lower case: names compare without regard to case

// The configuration file as sections of key=value entries, in file order. Keys and section
// names compare without regard to case; unknown keys are kept as they are.
struct Entry {
  std::string key;
  std::string value;
};
struct Section {
  std::string name;
  std::vector<Entry> entries;
  const std::string* value(const std::string& key) const;
  void set(const std::string& key, const std::string& value);
  bool erase(const std::string& key);
};
struct Config {
  std::vector<Section> sections;
  Section* section(const std::string& name);
  const Section* section(const std::string& name) const;
  Section& add_section(const std::string& name);
  bool erase_section(const std::string& name);
};

// Lenient: lines that are neither a section header nor key=value are ignored.
Config parse_config(const std::string& text);
std::string format_config(const Config& config);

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

// A number as the files write it: decimal or 0x hexadecimal.
std::optional<std::uint32_t> parse_number(const std::string& text);

class Store {
 public:
  explicit Store(std::string spool_directory);

  // The exclusive lock over every spooler file, held for the object's lifetime. held() is false
  // when the lock file cannot be created (the spool folder is not writable).
  class Lock {
   public:
    explicit Lock(const Store& store);
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool held() const { return lock_.held(); }

   private:
    ProcessLock lock_;
  };

  // The configuration; an absent file is an empty configuration, an unreadable one nullopt.
  std::optional<Config> read_config() const;
  bool write_config(const Config& config) const;  // under the lock

  std::uint32_t next_job_id() const;  // under the lock; 0 when the counter cannot be written

  std::string job_folder(const std::string& printer) const;
  std::optional<JobRecord> read_job(const std::string& printer, std::uint32_t id) const;
  bool write_job(const std::string& printer, const JobRecord& job) const;  // under the lock
  bool remove_job(const std::string& printer, std::uint32_t id) const;     // under the lock
  bool remove_jobs(const std::string& printer) const;                      // under the lock
  std::vector<std::uint32_t> job_ids(const std::string& printer) const;    // ascending

 private:
  std::string job_path(const std::string& printer, std::uint32_t id) const;

  std::string directory_;
};

}  // namespace platform::spool_store
