#pragma once
// File system with the Windows conventions the programs rely on: both path separators,
// names resolved without regard to case, text mode (CR LF on disk, LF in memory) made explicit,
// and atomic replacement so a shared file is never left half written.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/status.h"

namespace platform::fs {

// Turns backslashes into slashes; keeps everything else.
ZENTARI_PLATFORM_API std::string to_native_separators(const std::string& path);
// Resolves every existing component of `path` without regard to case. A component that does not
// exist is kept as written, so a file created through the result reuses the case of an existing
// entry and otherwise gets the case the caller wrote. Relative paths stay relative.
ZENTARI_PLATFORM_API std::string resolve(const std::string& path);

ZENTARI_PLATFORM_API std::string directory_of(const std::string& path);  // "" when the path has no folder part
ZENTARI_PLATFORM_API std::string file_name_of(const std::string& path);
ZENTARI_PLATFORM_API std::string join(const std::string& folder, const std::string& name);

ZENTARI_PLATFORM_API bool exists(const std::string& path);
ZENTARI_PLATFORM_API bool is_directory(const std::string& path);
ZENTARI_PLATFORM_API std::optional<std::int64_t> file_size(const std::string& path);

// Reads the whole file as bytes; nullopt when it cannot be opened.
ZENTARI_PLATFORM_API std::optional<std::string> read_file(const std::string& path);
// How far a replacement goes before write_file_atomic returns: to the disk (survives a power
// loss), or only into the system's cache (readers still never see half a file). Transient state
// that is rewritten many times a second, like spooler jobs, takes the second.
enum class Flush { ToDisk, Lazily };
// Writes the bytes to a temporary file in the same folder and renames it over `path`; a crash
// leaves either the old or the new content.
ZENTARI_PLATFORM_API Status write_file_atomic(const std::string& path, const std::string& bytes, Flush flush = Flush::ToDisk);
// Appends bytes (creating the file); readers may read meanwhile.
ZENTARI_PLATFORM_API Status append_file(const std::string& path, const std::string& bytes);

// Text mode: CR LF -> LF on reading, LF -> CR LF on writing.
ZENTARI_PLATFORM_API std::string text_from_disk(const std::string& bytes);
ZENTARI_PLATFORM_API std::string text_to_disk(const std::string& text);
ZENTARI_PLATFORM_API std::optional<std::string> read_text(const std::string& path);
ZENTARI_PLATFORM_API Status write_text_atomic(const std::string& path, const std::string& text);

ZENTARI_PLATFORM_API Status remove_file(const std::string& path);                  // ok when gone afterwards
ZENTARI_PLATFORM_API Status rename_file(const std::string& from, const std::string& to);  // replaces `to`
ZENTARI_PLATFORM_API Status make_directory(const std::string& path);               // one level; ok when it exists afterwards
ZENTARI_PLATFORM_API Status make_directories(const std::string& path);             // with parents
ZENTARI_PLATFORM_API std::vector<std::string> list_directory(const std::string& path);  // names, no "." or ".."

ZENTARI_PLATFORM_API std::string current_directory();
ZENTARI_PLATFORM_API Status set_current_directory(const std::string& path);
// The absolute path of the running executable and its folder.
ZENTARI_PLATFORM_API std::string executable_path();
ZENTARI_PLATFORM_API std::string executable_directory();

// A private temporary folder, removed with everything in it when the object dies (tests, tools).
class ZENTARI_PLATFORM_API TempDirectory {
 public:
  explicit TempDirectory(const std::string& prefix = "zentari");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Removes the folder and everything in it (a symbolic link inside is removed, not followed); ok
// when nothing is left.
ZENTARI_PLATFORM_API Status remove_tree(const std::string& path);

// Copies one file's bytes and permission bits (an executable stays executable) over `to`, through
// a temporary file in the target's folder, so the target is either the old or the whole new file.
// A target that exists as a folder is not replaced. A failure carries the system's own error
// number (Status::system_code()), which the installer shows as the system would.
ZENTARI_PLATFORM_API Status copy_file(const std::string& from, const std::string& to);
// Whether the entry itself is a folder: a symbolic link to one is not, so a walk that descends
// only into such entries never leaves the tree it started in.
ZENTARI_PLATFORM_API bool is_folder_entry(const std::string& path);
// Gives the owner write permission, as clearing a read-only attribute does; ok when the file is
// writable afterwards.
ZENTARI_PLATFORM_API Status make_writable(const std::string& path);

// Lets everyone run the file (the owner, the group and others get execute permission), as a
// program written from bytes needs.
ZENTARI_PLATFORM_API Status make_executable(const std::string& path);

}  // namespace platform::fs
