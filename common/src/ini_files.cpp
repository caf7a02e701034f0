/*
 * Wraps the platform INI calls for one file path. Writes and section deletes pass through a helper
 * that prints a failed status on stderr and turns it into a bool. Reads fill the caller's string
 * through a buffer of kIniReadBufferSize and return a length. Every method refuses an empty
 * section or key name before it touches the file.
 */
#include "common/ini_files.h"

#include <cstdio>
#include <utility>

#include "platform/ini.h"

namespace zentari {
namespace {

// A write that failed says so on stderr, once, with the file and the reason.
bool reported(const platform::Status& status) {
  // The message is printed with one trailing newline, so the report is a single line.
  if (!status.ok()) std::fprintf(stderr, "zentari: %s\n", status.message().c_str());
  return status.ok();
}

}  // namespace

// An empty path selects kDefaultIniPath, which the test shows to be ".\\Dovrin.ini" in the current
// folder.
CIniFiles::CIniFiles(std::string path) : path_(path.empty() ? std::string(kDefaultIniPath) : std::move(path)) {}

bool CIniFiles::Write(const std::string& section, const std::string& key, const std::string& value) const {
  if (section.empty() || key.empty()) return false;
  return reported(platform::ini::write_string(path_, section, key, value));
}

std::size_t CIniFiles::Read(const std::string& section, const std::string& key, const std::string& default_value,
                            std::string& out) const {
  // Here out is left untouched, unlike ReadSection, which clears it.
  if (section.empty() || key.empty()) return 0;
  std::string value;
  const std::size_t delivered =
      platform::ini::read_string(path_, section, key, default_value, value, kIniReadBufferSize);
  // A zero count means nothing was delivered, so any bytes left in value are dropped.
  if (delivered == 0) value.clear();
  out = std::move(value);
  return out.size();
}

std::size_t CIniFiles::ReadSection(const std::string& section, std::string& out) const {
  if (section.empty()) {
    out.clear();
    return 0;
  }
  std::string lines;
  // Entries arrive as "key=value" texts, each ended by a zero byte, so "A=1\0B=two\0" counts 10.
  const std::size_t length = platform::ini::read_section(path_, section, lines, kIniReadBufferSize);
  if (length == 0) lines.clear();
  out = std::move(lines);
  return length;
}

bool CIniFiles::DeleteSection(const std::string& section) const {
  if (section.empty()) return false;
  return reported(platform::ini::delete_section(path_, section));
}

}  // namespace zentari
