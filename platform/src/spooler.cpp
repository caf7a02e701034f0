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
#include "platform/spooler.h"

#include <algorithm>

#include "platform/device_channel.h"
#include "platform/limits.h"
#include "platform/machine.h"
#include "spool_store.h"

namespace platform {
namespace {

using spool_store::Config;
using spool_store::fold;
using spool_store::JobRecord;
using spool_store::Section;
using spool_store::Store;

constexpr const char* kPortsSection = "Ports";
constexpr const char* kPrinterPrefix = "Printer ";
constexpr const char* kPortKey = "Port";
constexpr const char* kStatusKey = "Status";
constexpr const char* kJobsKey = "Jobs";
constexpr const char* kWriteLimitKey = "WriteLimit";
constexpr const char* kRawDataType = "RAW";

enum class JobsMode { Deliver, Hold, Vanish, Keep };

std::optional<JobsMode> parse_jobs_mode(const std::string& text) {
  const std::string folded = fold(text);
  if (folded == "deliver") return JobsMode::Deliver;
  if (folded == "hold") return JobsMode::Hold;
  if (folded == "vanish") return JobsMode::Vanish;
  if (folded == "keep") return JobsMode::Keep;
  return std::nullopt;
}

// Names become INI keys, section names and (escaped) folder names: they must be plain text.
bool is_valid_name(const std::string& name) {
  if (name.empty() || name.size() > kMaxPathChars) return false;
  if (name.front() == ' ' || name.back() == ' ' || name.front() == ';' || name.front() == '#') return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '=' || c == '[' || c == ']';
  });
}

bool is_valid_value(const std::string& value) {
  return std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool is_printer_section(const Section& section) {
  const std::string prefix = fold(kPrinterPrefix);
  return fold(section.name).compare(0, prefix.size(), prefix) == 0 && section.name.size() > prefix.size();
}

std::string printer_name_of(const Section& section) { return section.name.substr(std::string(kPrinterPrefix).size()); }

struct PrinterConfig {
  std::string name;
  std::string port;
  std::uint32_t status = 0;
  JobsMode jobs = JobsMode::Deliver;
  std::uint32_t write_limit = 0;
};

// Values that do not parse fall back to the defaults: a broken file never stops the spooler.
PrinterConfig printer_config_of(const Section& section) {
  PrinterConfig printer;
  printer.name = printer_name_of(section);
  if (const std::string* port = section.value(kPortKey)) printer.port = *port;
  if (const std::string* status = section.value(kStatusKey))
    printer.status = spool_store::parse_number(*status).value_or(0);
  if (const std::string* jobs = section.value(kJobsKey)) printer.jobs = parse_jobs_mode(*jobs).value_or(JobsMode::Deliver);
  if (const std::string* limit = section.value(kWriteLimitKey))
    printer.write_limit = spool_store::parse_number(*limit).value_or(0);
  return printer;
}

const Section* find_printer(const Config& config, const std::string& name) {
  return config.section(kPrinterPrefix + name);
}

std::optional<PrinterConfig> load_printer(const Store& store, const std::string& name) {
  auto config = store.read_config();
  if (!config) return std::nullopt;
  const Section* section = find_printer(*config, name);
  if (!section) return std::nullopt;
  return printer_config_of(*section);
}

std::optional<PortInfo> find_port(const Config& config, const std::string& name) {
  const Section* ports = config.section(kPortsSection);
  if (!ports) return std::nullopt;
  const std::string folded = fold(name);
  for (const auto& entry : ports->entries) {
    if (fold(entry.key) == folded) return PortInfo{entry.key, entry.value};
  }
  return std::nullopt;
}

JobInfo info_of(const JobRecord& job) { return JobInfo{job.id, job.status, job.document, job.data_type}; }

class OpenPrinter : public Spooler::Printer {
 public:
  OpenPrinter(std::string spool_directory, std::string name) : store_(std::move(spool_directory)), name_(std::move(name)) {}

  std::optional<PrinterInfo> info() override {
    auto printer = load_printer(store_, name_);
    if (!printer) return std::nullopt;
    return PrinterInfo{printer->name, printer->port, printer->status,
                       static_cast<std::uint32_t>(store_.job_ids(name_).size())};
  }

  bool enum_jobs(std::uint32_t first, std::uint32_t count, std::vector<JobInfo>& jobs) override {
    jobs.clear();
    if (!load_printer(store_, name_)) return false;
    const auto ids = store_.job_ids(name_);
    for (std::size_t i = first; i < ids.size() && jobs.size() < count; ++i) {
      if (auto job = store_.read_job(name_, ids[i])) jobs.push_back(info_of(*job));
    }
    return true;
  }

  std::uint32_t start_document(const std::string& document_name, const std::string& data_type) override {
    if (current_ || fold(data_type) != fold(kRawDataType)) return 0;
    Store::Lock lock(store_);
    if (!lock.held() || !load_printer(store_, name_)) return 0;
    JobRecord job;
    job.id = store_.next_job_id();
    job.status = job_status::kSpooling;
    job.document = document_name;
    job.data_type = kRawDataType;
    if (job.id == 0 || !store_.write_job(name_, job)) return 0;
    current_ = std::move(job);
    return current_->id;
  }

  bool write(const char* data, std::uint32_t size, std::uint32_t* written) override {
    if (written) *written = 0;
    if (!current_ || (size > 0 && !data)) return false;
    auto printer = load_printer(store_, name_);
    // A job deleted while it is written fails the write, as the document can no longer end.
    if (!printer || !store_.read_job(name_, current_->id)) return false;
    std::uint32_t accepted = printer->write_limit > 0 ? std::min(size, printer->write_limit) : size;
    current_->data.append(data, accepted);
    if (written) *written = accepted;
    return true;
  }

  bool end_document() override {
    if (!current_) return false;
    JobRecord job = std::move(*current_);
    current_.reset();

    PortInfo port;
    JobsMode mode;
    {
      Store::Lock lock(store_);
      auto config = store_.read_config();
      if (!lock.held() || !config || !store_.read_job(name_, job.id)) return false;
      const Section* section = find_printer(*config, name_);
      if (!section) return false;
      const PrinterConfig printer = printer_config_of(*section);
      mode = printer.jobs;
      const bool held = mode == JobsMode::Hold ||
                        (printer.status & (printer_status::kPaused | printer_status::kOffline)) != 0;
      if (held) {
        job.status = 0;
        return store_.write_job(name_, job);
      }
      job.status = job_status::kPrinting;
      if (!store_.write_job(name_, job)) return false;
      port = find_port(*config, printer.port).value_or(PortInfo{printer.port, ""});
    }

    // The device is reached outside the lock: a slow device must not stop the other users of
    // the spooler.
    bool delivered = false;
    if (auto channel = open_device_channel(port.name, port.device)) delivered = (*channel)->write(job.data.data(), job.data.size());

    Store::Lock lock(store_);
    if (!store_.read_job(name_, job.id)) return true;  // deleted meanwhile: nothing left to record
    if (!delivered) {
      job.status = job_status::kError;
      store_.write_job(name_, job);
      return true;  // the document ended; the queue shows why it did not print
    }
    switch (mode) {
      case JobsMode::Vanish:
        store_.remove_job(name_, job.id);
        break;
      case JobsMode::Keep:
        job.status = job_status::kPrinted | job_status::kComplete;
        job.delivered = true;
        store_.write_job(name_, job);
        break;
      default:
        job.status = job_status::kPrinting;
        job.delivered = true;
        store_.write_job(name_, job);
        break;
    }
    return true;
  }

  std::optional<JobInfo> job(std::uint32_t id) override {
    Store::Lock lock(store_);
    auto job = store_.read_job(name_, id);
    if (!job) return std::nullopt;
    // A delivered job that was seen printing is done: it leaves the queue now.
    if (job->delivered && job->status == job_status::kPrinting) store_.remove_job(name_, id);
    return info_of(*job);
  }

 private:
  Store store_;
  std::string name_;
  std::optional<JobRecord> current_;  // the document being written
};

}  // namespace

struct Spooler::Impl {
  explicit Impl(std::string directory) : directory(directory), store(std::move(directory)) {}
  std::string directory;
  Store store;

  // Runs `change` on the configuration under the lock and writes it back when it returns true.
  template <typename Change>
  bool modify(Change change) {
    Store::Lock lock(store);
    if (!lock.held()) return false;
    auto config = store.read_config();
    if (!config || !change(*config)) return false;
    return store.write_config(*config);
  }
};

Spooler::Spooler(const Machine& machine) : impl_(std::make_unique<Impl>(machine.spool_directory())) {}
Spooler::~Spooler() = default;

bool Spooler::enum_ports(std::vector<PortInfo>& ports) {
  ports.clear();
  auto config = impl_->store.read_config();
  if (!config) return false;
  if (const Section* section = config->section(kPortsSection)) {
    for (const auto& entry : section->entries) ports.push_back(PortInfo{entry.key, entry.value});
  }
  return true;
}

bool Spooler::enum_printers(std::vector<PrinterInfo>& printers) {
  printers.clear();
  auto config = impl_->store.read_config();
  if (!config) return false;
  for (const Section& section : config->sections) {
    if (!is_printer_section(section)) continue;
    const PrinterConfig printer = printer_config_of(section);
    printers.push_back(PrinterInfo{printer.name, printer.port, printer.status,
                                   static_cast<std::uint32_t>(impl_->store.job_ids(printer.name).size())});
  }
  return true;
}

std::optional<PortInfo> Spooler::port(const std::string& name) {
  auto config = impl_->store.read_config();
  if (!config) return std::nullopt;
  return find_port(*config, name);
}

std::unique_ptr<Spooler::Printer> Spooler::open_printer(const std::string& name) {
  auto config = impl_->store.read_config();
  if (!config || name.empty()) return nullptr;
  const Section* section = find_printer(*config, name);
  if (!section) return nullptr;
  return std::make_unique<OpenPrinter>(impl_->directory, printer_name_of(*section));
}

bool Spooler::add_port(const std::string& name, const std::string& device) {
  if (!is_valid_name(name) || !is_valid_value(device)) return false;
  return impl_->modify([&](Config& config) {
    Section& ports = config.add_section(kPortsSection);
    if (ports.value(name)) ports.erase(name);  // a port given again gets its new device
    ports.entries.push_back({name, device});
    return true;
  });
}

bool Spooler::delete_port(const std::string& name) {
  return impl_->modify([&](Config& config) {
    Section* ports = config.section(kPortsSection);
    return ports && ports->erase(name);
  });
}

bool Spooler::add_printer(const std::string& name, const std::string& port, std::uint32_t status) {
  if (!is_valid_name(name) || !is_valid_name(port)) return false;
  return impl_->modify([&](Config& config) {
    if (find_printer(config, name) || !find_port(config, port)) return false;
    Section& section = config.add_section(kPrinterPrefix + name);
    section.set(kPortKey, find_port(config, port)->name);
    section.set(kStatusKey, std::to_string(status));
    section.set(kJobsKey, "deliver");
    section.set(kWriteLimitKey, "0");
    return true;
  });
}

bool Spooler::delete_printer(const std::string& name) {
  Store::Lock lock(impl_->store);
  if (!lock.held()) return false;
  auto config = impl_->store.read_config();
  if (!config) return false;
  const Section* section = find_printer(*config, name);
  if (!section) return false;
  const std::string canonical = printer_name_of(*section);
  config->erase_section(kPrinterPrefix + name);
  if (!impl_->store.write_config(*config)) return false;
  impl_->store.remove_jobs(canonical);
  return true;
}

bool Spooler::set_printer_value(const std::string& printer, const std::string& key, const std::string& value) {
  const std::string folded_key = fold(key);
  std::string stored = value;
  const char* canonical_key = nullptr;
  for (const char* known : {kPortKey, kStatusKey, kJobsKey, kWriteLimitKey}) {
    if (folded_key == fold(known)) canonical_key = known;
  }
  if (!canonical_key || !is_valid_value(value)) return false;
  if (folded_key == fold(kPortKey)) {
    if (!is_valid_name(value)) return false;
  } else if (folded_key == fold(kStatusKey) || folded_key == fold(kWriteLimitKey)) {
    auto number = spool_store::parse_number(value);
    if (!number) return false;
    stored = std::to_string(*number);
  } else if (folded_key == fold(kJobsKey)) {
    if (!parse_jobs_mode(value)) return false;
    stored = fold(value);
  }
  return impl_->modify([&](Config& config) {
    Section* section = config.section(kPrinterPrefix + printer);
    if (!section) return false;
    section->set(canonical_key, stored);
    return true;
  });
}

std::uint32_t Spooler::add_job(const std::string& printer, std::uint32_t status, const std::string& document) {
  Store::Lock lock(impl_->store);
  if (!lock.held() || !load_printer(impl_->store, printer)) return 0;
  JobRecord job;
  job.id = impl_->store.next_job_id();
  job.status = status;
  job.document = document;
  if (job.id == 0 || !impl_->store.write_job(printer, job)) return 0;
  return job.id;
}

bool Spooler::set_job_status(const std::string& printer, std::uint32_t id, std::uint32_t status) {
  Store::Lock lock(impl_->store);
  if (!lock.held()) return false;
  auto job = impl_->store.read_job(printer, id);
  if (!job) return false;
  job->status = status;
  return impl_->store.write_job(printer, *job);
}

bool Spooler::delete_job(const std::string& printer, std::uint32_t id) {
  Store::Lock lock(impl_->store);
  if (!lock.held() || !impl_->store.read_job(printer, id)) return false;
  return impl_->store.remove_job(printer, id);
}

}  // namespace platform
