// The emulated spooler's files: the configuration through the INI layer's transaction, the job
// files, the job id counter.
#include "spool_store.h"

#include <algorithm>
#include <charconv>

#include "platform/fs.h"
#include "platform/text.h"

namespace platform::spool_store {
namespace {

// Every name here is relative to the spool directory given to Store.
constexpr const char* kConfigFile = "spooler.ini";
constexpr const char* kCounterFile = "next-job-id";
constexpr const char* kJobsFolder = "jobs";
// A job file's name is its decimal id followed by this suffix; job_id_of_file accepts only that
// form.
constexpr const char* kJobSuffix = ".job";

std::string trim(std::string_view text) { return std::string(text::trim(text)); }
std::optional<std::uint32_t> parse_number(std::string_view text) { return text::parse_number(text); }

// Splits on '\n' with no trailing empty element: "a\n\nb\n" gives "a", "", "b", and an empty text
// gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A printer's job folder: its folded name with every byte that could be a path separator or
// otherwise unsafe in a file name written as %XX, so that two names never share a folder.
std::string folder_name_for(const std::string& printer) {
  // Dots are kept after the first character; '%' is outside the kept set, so it is encoded as
  // well.
  std::string name = text::percent_encode(
      text::fold(printer), [](char c) { return text::is_ascii_alnum(c) || c == ' ' || c == '-' || c == '_' || c == '.'; });
  // A leading dot is encoded too, so no folder is hidden or named "." or "..".
  if (!name.empty() && name[0] == '.') name.replace(0, 1, "%2E");
  return name;
}

// "7.job" and "007.job" give 7, while ".job", "0.job", "7a.job", "7.JOB" and ids beyond the uint32
// range give nothing, so stray files in a job folder are ignored.
std::optional<std::uint32_t> job_id_of_file(const std::string& file_name) {
  const std::string suffix = kJobSuffix;
  if (file_name.size() <= suffix.size() || file_name.compare(file_name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  std::uint32_t id = 0;
  const char* begin = file_name.data();
  const char* end = begin + file_name.size() - suffix.size();
  auto [stop, ec] = std::from_chars(begin, end, id);
  if (ec != std::errc() || stop != end || id == 0) return std::nullopt;
  return id;
}

}  // namespace

std::optional<JobRecord> parse_job(std::uint32_t id, const std::string& bytes) {
  // The header ends at the first empty line; format_job writes no empty line before it, so data
  // holding "\n\n" cannot move the split.
  auto header_end = bytes.find("\n\n");
  if (header_end == std::string::npos) return std::nullopt;  // cut short while written by hand
  JobRecord job;
  job.id = id;
  std::optional<std::uint32_t> size;
  // Keys are trimmed and folded before they are compared; lines without '=' and keys not listed
  // are skipped.
  for (const std::string& line : split_lines(bytes.substr(0, header_end))) {
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = text::fold(trim(line.substr(0, equals)));
    // The document value is kept untrimmed, so spaces around a name survive, while the other
    // values are trimmed or parsed.
    const std::string value = line.substr(equals + 1);
    if (key == "status") {
      // A status that does not parse reads as 0.
      job.status = parse_number(value).value_or(0);
    } else if (key == "document") {
      job.document = value;
    } else if (key == "datatype") {
      job.data_type = trim(value);
    } else if (key == "delivered") {
      job.delivered = trim(value) == "1";
    } else if (key == "size") {
      size = parse_number(value);
    }
  }
  // Size can only shorten the data: "Size=3" over the bytes "abcdef" keeps "abc", while a larger
  // Size, or none, keeps all of it.
  job.data = bytes.substr(header_end + 2);
  if (size && *size < job.data.size()) job.data.resize(*size);
  return job;
}

std::string format_job(const JobRecord& job) {
  // Line breaks in a document name would start new header lines.
  std::string document = job.document;
  std::replace_if(document.begin(), document.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  // Size is always the data's own length, so parse_job's cut changes nothing for files written
  // here.
  return "Status=" + std::to_string(job.status) + "\nDocument=" + document + "\nDataType=" + job.data_type +
         "\nDelivered=" + (job.delivered ? "1" : "0") + "\nSize=" + std::to_string(job.data.size()) + "\n\n" +
         job.data;
}

Store::Store(std::string spool_directory) : directory_(std::move(spool_directory)) {}

Result<ini::Document> Store::read_config() const { return ini::read_document(fs::join(directory_, kConfigFile)); }

Status Store::transact(const std::function<Status(ini::Document&)>& change) const {
  // The transaction locks the folder, so it must exist first.
  if (Status made = fs::make_directories(directory_); !made) {
    return Status::error(made.code(), "spooler: the folder cannot be created: " + made.message());
  }
  // outcome carries the change's own Status. The lambda returns its ok(), so the INI transaction
  // writes only when the change succeeded; a failed change's Status is returned instead of the
  // write's.
  Status outcome;
  Status written = ini::transact(fs::join(directory_, kConfigFile), [&](ini::Document& config) {
    outcome = change(config);
    return outcome.ok();
  });
  return outcome.ok() ? written : outcome;
}

// A missing or unparsable counter file counts as 1. Every job file in every printer folder is then
// scanned, and any id at or above next pushes next past it: a counter of 5 with 9.job present
// hands out 10 and stores 11.
Result<std::uint32_t> Store::next_job_id() const {
  const std::string path = fs::join(directory_, kCounterFile);
  std::uint32_t next = 1;
  if (auto text = fs::read_file(path)) next = parse_number(*text).value_or(1);
  // A lost or stale counter never hands out an id that a queued job still has.
  const std::string jobs = fs::join(directory_, kJobsFolder);
  for (const std::string& folder : fs::list_directory(jobs)) {
    for (const std::string& file : fs::list_directory(fs::join(jobs, folder))) {
      if (auto id = job_id_of_file(file); id && *id >= next) next = *id + 1;
    }
  }
  // When the highest id is the uint32 maximum, next + 1 wraps to 0; id 0 is never accepted by
  // job_id_of_file, so both wraps restart at 1.
  if (next == 0) next = 1;  // after the counter ran round
  // This is the value the next call starts from.
  std::uint32_t after = next + 1 == 0 ? 1 : next + 1;
  if (Status written = fs::write_file_atomic(path, std::to_string(after) + "\n", fs::Flush::Lazily); !written) {
    return Status::error(written.code(), "spooler: the job counter cannot be written: " + written.message());
  }
  return next;
}

std::string Store::job_folder(const std::string& printer) const {
  // Gives <spool>/jobs/<encoded printer>, with the encoding from folder_name_for.
  return fs::join(fs::join(directory_, kJobsFolder), folder_name_for(printer));
}

std::string Store::job_path(const std::string& printer, std::uint32_t id) const {
  return fs::join(job_folder(printer), std::to_string(id) + kJobSuffix);
}

std::optional<JobRecord> Store::read_job(const std::string& printer, std::uint32_t id) const {
  // The result is absent when the file cannot be read or its header never ends.
  auto bytes = fs::read_file(job_path(printer, id));
  if (!bytes) return std::nullopt;
  return parse_job(id, *bytes);
}

Status Store::write_job(const std::string& printer, const JobRecord& job) const {
  const std::string what = "spooler: job " + std::to_string(job.id) + " of printer \"" + printer + "\"";
  // The printer's folder is created on its first job.
  if (Status made = fs::make_directories(job_folder(printer)); !made) {
    return Status::error(made.code(), what + " cannot be written: its folder cannot be created: " + made.message());
  }
  if (Status written = fs::write_file_atomic(job_path(printer, job.id), format_job(job), fs::Flush::Lazily); !written) {
    return Status::error(written.code(), what + " cannot be written: " + written.message());
  }
  return Status();
}

Status Store::remove_job(const std::string& printer, std::uint32_t id) const {
  const Status removed = fs::remove_file(job_path(printer, id));
  if (removed) return Status();
  return Status::error(removed.code(), "spooler: job " + std::to_string(id) + " of printer \"" + printer +
                                           "\" cannot be removed: " + removed.message());
}

Status Store::remove_jobs(const std::string& printer) const {
  // Removes the printer's whole folder, with every job file in it.
  const Status removed = fs::remove_tree(job_folder(printer));
  if (removed) return Status();
  return Status::error(removed.code(),
                       "spooler: the jobs of printer \"" + printer + "\" cannot be removed: " + removed.message());
}

std::vector<std::uint32_t> Store::job_ids(const std::string& printer) const {
  std::vector<std::uint32_t> ids;
  for (const std::string& file : fs::list_directory(job_folder(printer))) {
    if (auto id = job_id_of_file(file)) ids.push_back(*id);
  }
  // No listing order is assumed; the numeric sort puts 9 before 10.
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace platform::spool_store
