// The INI layer on a document the fuzzer writes: a key written is read back as written, and the
// write changes no other key of its section and nothing of another section.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>

#include "fuzz_check.h"
#include "platform/fs.h"
#include "platform/ini.h"

namespace {

constexpr const char* kGuard = "Guard";

std::map<std::string, std::string> section_values(const std::string& path, const std::string& section) {
  std::map<std::string, std::string> values;
  for (const std::string& key : platform::ini::key_names(path, section)) {
    std::string value;
    platform::ini::read_string(path, section, key, "<absent>", value, 1 << 16);
    values[key] = value;
  }
  return values;
}

// Blanks around names and values are not part of them (blank, TAB, CR, vertical tab, form feed);
// a text that starts or ends with one reads back without it, by design.
bool plain(const std::string& text) {
  if (text.empty()) return true;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  return !blank(text.front()) && !blank(text.back()) && text.front() != '"' && text.front() != '\'';
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::fs::TempDirectory dir("zentari-fuzz-ini");
  FuzzedDataProvider input(data, size);
  const std::string path = dir.path() + "/test.ini";
  const std::string section = input.ConsumeRandomLengthString(40);
  const std::string key = input.ConsumeRandomLengthString(40);
  const std::string value = input.ConsumeRandomLengthString(200);
  const std::string document = input.ConsumeRemainingBytesAsString();
  if (!platform::fs::write_file_atomic(path, document + "\r\n[Guard]\r\nkeep=1\r\n", platform::fs::Flush::Lazily)) {
    return 0;
  }
  const auto guard_before = section_values(path, kGuard);
  const auto section_before = section_values(path, section);
  if (!platform::ini::write_string(path, section, key, value)) return 0;

  if (plain(value) && plain(key) && plain(section) && lower(section) != lower(kGuard)) {
    std::string read;
    platform::ini::read_string(path, section, key, "<absent>", read, 1 << 16);
    zentari_fuzz::require(read == value, "a written value reads back as written");
    zentari_fuzz::require(section_values(path, kGuard) == guard_before, "another section is left alone");
    auto section_after = section_values(path, section);
    for (const auto& [name, old_value] : section_before) {
      if (lower(name) == lower(key)) continue;
      zentari_fuzz::require(section_after.count(name) && section_after[name] == old_value,
                            "the other keys of the section are left alone");
    }
  }
  return 0;
}
