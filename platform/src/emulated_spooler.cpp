// The emulated machine's spooler over the files of spool_store.h.
//
// A printer's "Jobs" value says what becomes of a document when it ends:
//   deliver  the bytes go to the port's device; the job shows PRINTING and leaves the queue once a
//            reader has seen it printing (so a program that follows its job sees it print, then go)
//   hold     the job stays pending in the queue and is never delivered
//   vanish   the bytes go to the device and the job leaves the queue at once
//   keep     the bytes go to the device and the job stays, PRINTED and COMPLETE
// A printer whose status word has PAUSED or OFFLINE holds its jobs as well. A held job stays
// until someone deletes it: nothing resumes it later. A job whose device cannot be reached stays
// in the queue with ERROR.
#include "emulated_spooler.h"

#include <algorithm>
#include <optional>

#include "platform/device_channel.h"
#include "platform/ini.h"
#include "platform/limits.h"
#include "platform/text.h"
#include "spool_store.h"

namespace platform {
namespace {

using spool_store::JobRecord;
using spool_store::Store;

// Keys of the INI configuration: the Ports section maps each port name to its device, and each
// printer has a section named "Printer " plus its name, holding the Port, Status, Jobs and
// WriteLimit keys.
constexpr const char* kPortsSection = "Ports";
constexpr const char* kPrinterPrefix = "Printer ";
constexpr const char* kPortKey = "Port";
constexpr const char* kStatusKey = "Status";
constexpr const char* kJobsKey = "Jobs";
constexpr const char* kWriteLimitKey = "WriteLimit";
constexpr const char* kRawDataType = "RAW";

// Deliver is also what a printer gets when its Jobs value is missing or does not parse (see
// printer_config_of).
enum class JobsMode { Deliver, Hold, Vanish, Keep };

// Matches the folded text, so "Keep" and "KEEP" both give Keep; anything else, empty text
// included, gives nullopt, which printer_config_of turns into Deliver and set_printer_value
// rejects.
std::optional<JobsMode> parse_jobs_mode(const std::string& text) {
  const std::string folded = text::fold(text);
  if (folded == "deliver") return JobsMode::Deliver;
  if (folded == "hold") return JobsMode::Hold;
  if (folded == "vanish") return JobsMode::Vanish;
  if (folded == "keep") return JobsMode::Keep;
  return std::nullopt;
}

// Names become INI keys, section names and (escaped) folder names: they must be plain text.
bool is_valid_name(const std::string& name) {
  // Example: "Office A" passes; " Office", "#Office" and "a=b" fail, as do names holding a control
  // character or DEL.
  if (name.empty() || name.size() > kMaxPathChars) return false;
  if (name.front() == ' ' || name.back() == ' ' || name.front() == ';' || name.front() == '#') return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '=' || c == '[' || c == ']';
  });
}

// Looser than is_valid_name: only control characters (tab and newline among them) are refused, so
// '=', brackets and DEL may appear in a device or setting.
bool is_valid_value(const std::string& value) {
  return std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Every spooler error carries the "spooler: " prefix, followed by what was missing or wrong.
Status failure(Status::Code code, const std::string& what) { return Status::error(code, "spooler: " + what); }
Status no_printer(const std::string& name) { return failure(Status::Code::NotFound, "no printer \"" + name + "\""); }
Status no_job(const std::string& printer, std::uint32_t id) {
  return failure(Status::Code::NotFound, "no job " + std::to_string(id) + " for printer \"" + printer + "\"");
}

// Lines that start with '#' are an administrator's comments, as the spooler has always read them.
bool is_comment(const std::string& name) { return !name.empty() && name.front() == '#'; }

// The prefix matches without regard to case and at least one character must follow it: "printer
// Laser" is a printer section, "Printer " alone is not.
bool is_printer_section(const std::string& section) {
  return text::starts_with_ignoring_case(section, kPrinterPrefix) && section.size() > std::string(kPrinterPrefix).size();
}

// Example: "Printer Laser" gives "Laser", in the case the file spells it.
std::string printer_name_of(const std::string& section) { return section.substr(std::string(kPrinterPrefix).size()); }

// status is a bit word tested against printer_status::kPaused and kOffline; a write_limit of 0
// means writes are not cut short.
struct PrinterConfig {
  std::string name;
  std::string port;
  std::uint32_t status = 0;
  JobsMode jobs = JobsMode::Deliver;
  std::uint32_t write_limit = 0;
};

// The printer's section as it is spelt in the file.
std::optional<std::string> find_printer(const ini::Document& config, const std::string& name) {
  // Scans the sections in order and returns the first printer whose name matches without regard to
  // case, so later set and erase calls use the spelling the file has.
  for (const std::string& section : config.section_names()) {
    if (is_printer_section(section) && text::equal_ignoring_case(printer_name_of(section), name)) return section;
  }
  return std::nullopt;
}

// Values that do not parse fall back to the defaults: a broken file never stops the spooler.
PrinterConfig printer_config_of(const ini::Document& config, const std::string& section) {
  // Missing keys keep the defaults (empty port, status 0, Deliver, limit 0); a Status of "abc"
  // becomes 0.
  PrinterConfig printer;
  printer.name = printer_name_of(section);
  if (auto port = config.value(section, kPortKey)) printer.port = *port;
  if (auto status = config.value(section, kStatusKey)) printer.status = text::parse_number(*status).value_or(0);
  if (auto jobs = config.value(section, kJobsKey)) printer.jobs = parse_jobs_mode(*jobs).value_or(JobsMode::Deliver);
  if (auto limit = config.value(section, kWriteLimitKey)) printer.write_limit = text::parse_number(*limit).value_or(0);
  return printer;
}

// NotFound when no section names the printer.
Result<PrinterConfig> printer_in(const ini::Document& config, const std::string& name) {
  auto section = find_printer(config, name);
  if (!section) return no_printer(name);
  return printer_config_of(config, *section);
}

// Reads the configuration afresh on each call, outside any transaction, so every info or write
// sees the settings current at that moment.
Result<PrinterConfig> load_printer(const Store& store, const std::string& name) {
  auto config = store.read_config();
  if (!config) return config.status();
  return printer_in(*config, name);
}

// Keys starting with '#' are skipped; a port whose value cannot be read gets an empty device.
std::vector<PortInfo> ports_of(const ini::Document& config) {
  std::vector<PortInfo> ports;
  for (const std::string& name : config.key_names(kPortsSection)) {
    if (!is_comment(name)) ports.push_back(PortInfo{name, config.value(kPortsSection, name).value_or("")});
  }
  return ports;
}

// The first port whose name matches without regard to case; it is moved out of the temporary list
// ports_of built.
std::optional<PortInfo> find_port(const ini::Document& config, const std::string& name) {
  for (PortInfo& port : ports_of(config)) {
    if (text::equal_ignoring_case(port.name, name)) return std::move(port);
  }
  return std::nullopt;
}

// The document bytes and the delivered flag stay in the store; only id, status, name and data type
// are reported.
JobInfo info_of(const JobRecord& job) { return JobInfo{job.id, job.status, job.document, job.data_type}; }

// One handle on a printer's queue: start_document creates the job record, write collects bytes in
// memory in current_, end_document hands them to the device, and job() is how a follower sees the
// result.
class OpenPrinter : public Spooler::Printer {
 public:
  OpenPrinter(std::string spool_directory, std::string name) : store_(std::move(spool_directory)), name_(std::move(name)) {}

  // The job count is the number of ids the store lists at this moment.
  Result<PrinterInfo> info() override {
    auto printer = load_printer(store_, name_);
    if (!printer) return printer.status();
    return PrinterInfo{printer->name, printer->port, printer->status,
                       static_cast<std::uint32_t>(store_.job_ids(name_).size())};
  }

  // first is an index into the list of ids and count caps the result: with ids 4, 7, 9, first 1
  // and count 5 give jobs 7 and 9. An id whose record cannot be read is skipped but still uses up
  // its index.
  Result<std::vector<JobInfo>> enum_jobs(std::uint32_t first, std::uint32_t count) override {
    if (auto printer = load_printer(store_, name_); !printer) return printer.status();
    std::vector<JobInfo> jobs;
    const auto ids = store_.job_ids(name_);
    for (std::size_t i = first; i < ids.size() && jobs.size() < count; ++i) {
      if (auto job = store_.read_job(name_, ids[i])) jobs.push_back(info_of(*job));
    }
    return jobs;
  }

  // One document at a time per handle; the data type matches "raw" in any case but is stored as
  // "RAW".
  Result<std::uint32_t> start_document(const std::string& document_name, const std::string& data_type) override {
    if (current_) return failure(Status::Code::InvalidArgument, "printer \"" + name_ + "\" has a document open already");
    if (!text::equal_ignoring_case(data_type, kRawDataType)) {
      return failure(Status::Code::InvalidArgument, "data type \"" + data_type + "\" is not supported (only RAW)");
    }
    JobRecord job;
    // The printer check, the new id and the SPOOLING record all happen inside one transaction;
    // current_ is set only once it succeeded, so a failed start leaves the handle free.
    Status started = store_.transact([&](ini::Document& config) {
      if (auto printer = printer_in(config, name_); !printer) return printer.status();
      auto id = store_.next_job_id();
      if (!id) return id.status();
      job.id = *id;
      job.status = job_status::kSpooling;
      job.document = document_name;
      job.data_type = kRawDataType;
      return store_.write_job(name_, job);
    });
    if (!started) return started;
    current_ = std::move(job);
    return current_->id;
  }

  // A null pointer is accepted when size is 0, and appends nothing.
  Result<std::uint32_t> write(const char* data, std::uint32_t size) override {
    if (!current_) return failure(Status::Code::InvalidArgument, "printer \"" + name_ + "\" has no document open");
    if (size > 0 && !data) return failure(Status::Code::InvalidArgument, "no data to write");
    auto printer = load_printer(store_, name_);
    if (!printer) return printer.status();
    // A job deleted while it is written fails the write, as the document can no longer end.
    if (!store_.read_job(name_, current_->id)) return no_job(name_, current_->id);
    // With WriteLimit 100, a write of 250 bytes accepts 100 and the caller must send the rest
    // again; the bytes stay in memory until end_document.
    std::uint32_t accepted = printer->write_limit > 0 ? std::min(size, printer->write_limit) : size;
    current_->data.append(data, accepted);
    return accepted;
  }

  // current_ is cleared before anything can fail, so the document is over even when an error is
  // returned and the handle can start another.
  Status end_document() override {
    if (!current_) return failure(Status::Code::InvalidArgument, "printer \"" + name_ + "\" has no document open");
    JobRecord job = std::move(*current_);
    current_.reset();

    PortInfo port;
    JobsMode mode = JobsMode::Deliver;
    bool held = false;
    // The first transaction decides the outcome: a held job gets status 0 and stays pending, any
    // other becomes PRINTING. A port missing from the Ports section gives an empty device, on
    // which open_device_channel fails, so such a job ends in ERROR.
    Status queued = store_.transact([&](ini::Document& config) {
      if (!store_.read_job(name_, job.id)) return no_job(name_, job.id);
      auto printer = printer_in(config, name_);
      if (!printer) return printer.status();
      mode = printer->jobs;
      held = mode == JobsMode::Hold || (printer->status & (printer_status::kPaused | printer_status::kOffline)) != 0;
      job.status = held ? 0 : job_status::kPrinting;
      port = find_port(config, printer->port).value_or(PortInfo{printer->port, ""});
      return store_.write_job(name_, job);
    });
    // A failed record or a held job returns here, and held jobs are never delivered.
    if (!queued || held) return queued;

    // The device is reached outside the lock: a slow device must not stop the other users of
    // the spooler.
    bool delivered = false;
    // Delivery counts only when the channel opens and the whole write succeeds; the channel is
    // shared with other users of the same port.
    if (auto channel = open_device_channel(port.name, port.device)) delivered = (*channel)->write(job.data.data(), job.data.size()).ok();

    // The outcome of this second transaction is not checked: the document ended either way.
    store_.transact([&](ini::Document&) {
      if (!store_.read_job(name_, job.id)) return Status();  // deleted meanwhile: nothing left to record
      if (!delivered) {
        job.status = job_status::kError;  // the document ended; the queue shows why it did not print
        return store_.write_job(name_, job);
      }
      switch (mode) {
        case JobsMode::Vanish:
          return store_.remove_job(name_, job.id);
        case JobsMode::Keep:
          job.status = job_status::kPrinted | job_status::kComplete;
          job.delivered = true;
          return store_.write_job(name_, job);
        // Only Deliver reaches here, as Hold returned above: PRINTING together with delivered
        // makes job() drop it on its first read.
        default:
          job.status = job_status::kPrinting;
          job.delivered = true;
          return store_.write_job(name_, job);
      }
    });
    return Status();  // the document ended, whatever the queue could record of it
  }

  // The record read is returned even when it is removed in the same call, so a follower sees
  // PRINTING once and NotFound on the next call.
  Result<JobInfo> job(std::uint32_t id) override {
    std::optional<JobRecord> job;
    Status looked = store_.transact([&](ini::Document&) {
      job = store_.read_job(name_, id);
      if (!job) return no_job(name_, id);
      // A delivered job that was seen printing is done: it leaves the queue now.
      if (job->delivered && job->status == job_status::kPrinting) store_.remove_job(name_, id);
      return Status();
    });
    if (!looked) return looked;
    return info_of(*job);
  }

 private:
  Store store_;
  std::string name_;
  std::optional<JobRecord> current_;  // the document being written
};

// directory_ gives each OpenPrinter its own Store on the same spool directory; store_ serves
// configuration and queue changes made through the spooler itself.
class EmulatedSpooler : public Spooler {
 public:
  // directory_ is declared before store_, so it copies directory before store_ moves from it;
  // swapping the members would leave directory_ empty.
  explicit EmulatedSpooler(std::string directory) : directory_(directory), store_(std::move(directory)) {}

  Result<std::vector<PortInfo>> enum_ports() override {
    auto config = store_.read_config();
    if (!config) return config.status();
    return ports_of(*config);
  }

  // Printers come in the order of their sections, each with its count of queued jobs looked up by
  // the name as spelt in the file.
  Result<std::vector<PrinterInfo>> enum_printers() override {
    auto config = store_.read_config();
    if (!config) return config.status();
    std::vector<PrinterInfo> printers;
    for (const std::string& section : config->section_names()) {
      if (!is_printer_section(section)) continue;
      const PrinterConfig printer = printer_config_of(*config, section);
      printers.push_back(PrinterInfo{printer.name, printer.port, printer.status,
                                     static_cast<std::uint32_t>(store_.job_ids(printer.name).size())});
    }
    return printers;
  }

  Result<PortInfo> port(const std::string& name) override {
    auto config = store_.read_config();
    if (!config) return config.status();
    if (auto port = find_port(*config, name)) return *port;
    return failure(Status::Code::NotFound, "no port \"" + name + "\"");
  }

  // The handle gets the printer name as the file spells it, so its queue is the same whatever case
  // the caller used.
  Result<std::unique_ptr<Printer>> open_printer(const std::string& name) override {
    auto config = store_.read_config();
    if (!config) return config.status();
    auto section = find_printer(*config, name);
    if (!section) return no_printer(name);
    return std::unique_ptr<Printer>(std::make_unique<OpenPrinter>(directory_, printer_name_of(*section)));
  }

  // An existing port is found without regard to case and erased first, so the caller's spelling
  // replaces the old one.
  Status add_port(const std::string& name, const std::string& device) override {
    if (!is_valid_name(name) || !is_valid_value(device)) {
      return failure(Status::Code::InvalidArgument, "port \"" + name + "\" or its device is not plain text");
    }
    return store_.transact([&](ini::Document& config) {
      // A port given again gets its new device and moves to the end of the list.
      if (auto known = find_port(config, name)) config.erase_key(kPortsSection, known->name);
      return config.set(kPortsSection, name, device);
    });
  }

  // Printers still naming the port are left as they are; their next document finds no device and
  // ends in ERROR.
  Status delete_port(const std::string& name) override {
    return store_.transact([&](ini::Document& config) {
      auto known = find_port(config, name);
      if (!known) return failure(Status::Code::NotFound, "no port \"" + name + "\"");
      config.erase_key(kPortsSection, known->name);
      return Status();
    });
  }

  // The name must be new without regard to case and the port must exist; Port is stored in the
  // Ports section's spelling, Jobs starts as deliver and WriteLimit as 0.
  Status add_printer(const std::string& name, const std::string& port, std::uint32_t status) override {
    if (!is_valid_name(name) || !is_valid_name(port)) {
      return failure(Status::Code::InvalidArgument, "printer \"" + name + "\" or its port is not a plain name");
    }
    return store_.transact([&](ini::Document& config) {
      if (find_printer(config, name)) return failure(Status::Code::InvalidArgument, "printer \"" + name + "\" exists already");
      auto known = find_port(config, port);
      if (!known) return failure(Status::Code::NotFound, "no port \"" + port + "\"");
      const std::string section = kPrinterPrefix + name;
      for (const auto& [key, value] : {std::pair<const char*, std::string>{kPortKey, known->name},
                                       {kStatusKey, std::to_string(status)},
                                       {kJobsKey, "deliver"},
                                       {kWriteLimitKey, "0"}}) {
        if (Status set = config.set(section, key, value); !set) return set;
      }
      return Status();
    });
  }

  // Matching is without regard to case; the queue is removed under the name as the section spells
  // it.
  Status delete_printer(const std::string& name) override {
    return store_.transact([&](ini::Document& config) {
      auto section = find_printer(config, name);
      if (!section) return no_printer(name);
      config.erase_section(*section);
      // The queue goes with it; the configuration is written only after this succeeded.
      return store_.remove_jobs(printer_name_of(*section));
    });
  }

  // The key is matched without regard to case and stored in its canonical spelling; Status and
  // WriteLimit are stored as the decimal form of the parsed number, Jobs folded ("Keep" becomes
  // "keep"). A Port must be a valid name but need not be a known port, unlike in add_printer.
  Status set_printer_value(const std::string& printer, const std::string& key, const std::string& value) override {
    const char* canonical_key = nullptr;
    for (const char* known : {kPortKey, kStatusKey, kJobsKey, kWriteLimitKey}) {
      if (text::equal_ignoring_case(key, known)) canonical_key = known;
    }
    if (!canonical_key) {
      return failure(Status::Code::InvalidArgument, "\"" + key + "\" is not a printer setting (Port, Status, Jobs, WriteLimit)");
    }
    std::string stored = value;
    bool valid = is_valid_value(value);
    if (canonical_key == kPortKey) {
      valid = valid && is_valid_name(value);
    } else if (canonical_key == kStatusKey || canonical_key == kWriteLimitKey) {
      auto number = text::parse_number(value);
      valid = valid && number.has_value();
      if (number) stored = std::to_string(*number);
    } else {
      valid = valid && parse_jobs_mode(value).has_value();
      stored = text::fold(value);
    }
    if (!valid) return failure(Status::Code::InvalidArgument, "\"" + value + "\" is not a valid " + canonical_key);
    return store_.transact([&](ini::Document& config) {
      auto section = find_printer(config, printer);
      if (!section) return no_printer(printer);
      return config.set(*section, canonical_key, stored);
    });
  }

  // The job gets the caller's status and document name but no data or data type, and no delivery
  // ever happens for it.
  Result<std::uint32_t> add_job(const std::string& printer, std::uint32_t status, const std::string& document) override {
    JobRecord job;
    Status added = store_.transact([&](ini::Document& config) {
      if (auto known = printer_in(config, printer); !known) return known.status();
      auto id = store_.next_job_id();
      if (!id) return id.status();
      job.id = *id;
      job.status = status;
      job.document = document;
      return store_.write_job(printer, job);
    });
    if (!added) return added;
    return job.id;
  }

  // The whole status word is replaced; the data and delivered flag are kept.
  Status set_job_status(const std::string& printer, std::uint32_t id, std::uint32_t status) override {
    return store_.transact([&](ini::Document&) {
      auto job = store_.read_job(printer, id);
      if (!job) return no_job(printer, id);
      job->status = status;
      return store_.write_job(printer, *job);
    });
  }

  // NotFound when the job is not in the store.
  Status delete_job(const std::string& printer, std::uint32_t id) override {
    return store_.transact([&](ini::Document&) {
      if (!store_.read_job(printer, id)) return no_job(printer, id);
      return store_.remove_job(printer, id);
    });
  }

 private:
  std::string directory_;
  Store store_;
};

}  // namespace

// The spooler reads and writes only through the files under spool_directory, so separate instances
// on one directory see each other's changes.
std::unique_ptr<Spooler> make_emulated_spooler(std::string spool_directory) {
  return std::make_unique<EmulatedSpooler>(std::move(spool_directory));
}

}  // namespace platform
