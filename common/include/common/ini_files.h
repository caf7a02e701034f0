#pragma once
// CIniFiles: one INI file addressed by section and key, the accessor every program uses for the
// mailer settings file and the scheduler rules file. The object holds only the path; nothing is
// cached, so every read sees what another program wrote last.
#include <cstddef>
#include <string>

#include "platform/limits.h"

namespace zentari {

// The mailer settings file in the current directory; the programs make their installation folder
// current before they touch it.
inline constexpr const char* kDefaultIniPath = ".\\Dovrin.ini";
// Reads deliver at most this many bytes, terminator included (values are cut to 2047 characters).
inline constexpr std::size_t kIniReadBufferSize = platform::kProfileBufferSize;

class CIniFiles {
 public:
  // An empty path selects kDefaultIniPath.
  explicit CIniFiles(std::string path = {});

  const std::string& Path() const { return path_; }

  // Writes key=value into section, creating file, section and key as needed. Writes nothing and
  // returns false when the section or key name is empty; otherwise the platform's success flag.
  bool Write(const std::string& section, const std::string& key, const std::string& value) const;

  // Puts the key's value, or default_value when the key is absent, into out (cut to 2047
  // characters) and returns the number of characters delivered; out is empty when that is 0.
  // An empty section or key name returns 0 and leaves out untouched.
  std::size_t Read(const std::string& section, const std::string& key, const std::string& default_value,
                   std::string& out) const;

  // The whole section as "key=value\0key=value\0\0", cut to kIniReadBufferSize bytes. Returns the
  // length without the final NUL; 0 (and an empty out) for an absent or empty section.
  std::size_t ReadSection(const std::string& section, std::string& out) const;

  // Removes the section with all its keys; the platform's success flag.
  bool DeleteSection(const std::string& section) const;

 private:
  std::string path_;
};

}  // namespace zentari
