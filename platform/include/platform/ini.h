#pragma once
// Private-profile (INI) files with the conventions the programs rely on: section and key names
// without regard to case, blanks around keys and values ignored, a write creating file, section and
// key as needed and replacing an existing value, reads limited to a caller's buffer size.
// Every read-modify-write holds a lock on the file and replaces it atomically, so two programs
// writing different keys lose neither and a crash never leaves a cut file.
// Paths are resolved with platform::fs::resolve (both separators, case-insensitive names).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/limits.h"
#include "platform/status.h"

namespace platform::ini {

// The value of `key`, or `default_value` when the file, section or key is absent, cut to
// buffer_size - 1 characters. Returns the number of characters delivered (out.size()).
// An empty section or key name delivers nothing and returns 0 (out is left untouched).
ZENTARI_PLATFORM_API std::size_t read_string(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& default_value, std::string& out,
                        std::size_t buffer_size = kProfileBufferSize);

// Writes key=value into section. Fails (writing nothing) for an empty section or key name, for a
// name or value that would read back as something else, or when the file cannot be written; the
// message names the file and the reason, ready for one line on stderr.
ZENTARI_PLATFORM_API Status write_string(const std::string& path, const std::string& section,
                                         const std::string& key, const std::string& value);
// Removes one key; succeeds when it is absent afterwards.
ZENTARI_PLATFORM_API Status delete_key(const std::string& path, const std::string& section, const std::string& key);
// Removes a section with all its keys; succeeds when it is absent afterwards.
ZENTARI_PLATFORM_API Status delete_section(const std::string& path, const std::string& section);

// The whole section as "key=value\0key=value\0\0" cut to buffer_size bytes (the private-profile
// layout). Returns the length without the final NUL; 0 for an absent or empty section.
ZENTARI_PLATFORM_API std::size_t read_section(const std::string& path, const std::string& section, std::string& out,
                         std::size_t buffer_size = kProfileBufferSize);
// The lines of a section ("key=value" as stored, trimmed), in file order.
ZENTARI_PLATFORM_API std::vector<std::string> section_lines(const std::string& path, const std::string& section);
// The key names of a section in file order.
ZENTARI_PLATFORM_API std::vector<std::string> key_names(const std::string& path, const std::string& section);

// A whole INI file in memory, as transact() hands it over: changes keep every line they do not
// touch byte for byte, exactly as the single-key writers above do.
class ZENTARI_PLATFORM_API Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // The value as read_string delivers it (one pair of enclosing quotes taken off), uncut.
  std::optional<std::string> value(const std::string& section, const std::string& key) const;
  std::vector<std::string> key_names(const std::string& section) const;
  // The names of the sections that can be found by name, in file order, each name once (a later
  // section of a name already seen can never be read).
  std::vector<std::string> section_names() const;
  // Refuses (changing nothing) a section, key or value that would read back as something else.
  Status set(const std::string& section, const std::string& key, const std::string& value);
  void erase_key(const std::string& section, const std::string& key);
  void erase_section(const std::string& section);

 private:
  friend ZENTARI_PLATFORM_API Status transact(const std::string& path, const std::function<bool(Document&)>& change);
  friend ZENTARI_PLATFORM_API Result<Document> read_document(const std::string& path);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads the file, lets `change` edit the whole document and writes it back, all under the lock
// every writer of the folder's profiles takes, so no other writer's change falls between the read
// and the write. `change` returns false to drop its edits; an unchanged document is not rewritten.
// A missing file starts as an empty document.
ZENTARI_PLATFORM_API Status transact(const std::string& path, const std::function<bool(Document&)>& change);

// The whole file as it stands, for readers that change nothing (no lock: a writer replaces the
// file whole). A missing file is an empty document; one that exists but cannot be read fails.
ZENTARI_PLATFORM_API Result<Document> read_document(const std::string& path);

}  // namespace platform::ini
