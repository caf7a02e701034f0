#pragma once
// The settings key that the agent shares with the tray agent, the settings program, the installer
// and the mailer: HKEY_LOCAL_MACHINE\Software\Velmora\Zentari\Settings. Every call opens the key,
// does one thing and closes it again; there is no cache and no lock, the last writer wins.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace ravlin {

inline constexpr platform::RootKey kSettingsRoot = platform::RootKey::LocalMachine;
inline constexpr const char* kSettingsKeyPath = "Software\\Velmora\\Zentari\\Settings";

class SettingsRegistry {
 public:
  explicit SettingsRegistry(platform::Registry& registry) : registry_(registry) {}

  // Reads a string value through a caller's buffer of buffer_size bytes (terminator included).
  // out is emptied first. The key is created when it does not exist yet, and a read that had to
  // create it yields false. True only when the value exists, is a string and fits: a longer value
  // reads as absent and leaves out empty.
  bool ReadString(const std::string& name, std::size_t buffer_size, std::string& out) const;
  // Reads a 4-byte number value into out; out is untouched unless the result is true.
  bool ReadNumber(const std::string& name, std::uint32_t& out) const;

  // Writers create the key when absent. A string is stored with its terminating NUL counted.
  // Callers may ignore the result; a failed write leaves the previous value in place.
  bool WriteString(const std::string& name, const std::string& text) const;
  bool WriteNumber(const std::string& name, std::uint32_t number) const;
  bool DeleteValue(const std::string& name) const;

 private:
  // Opens the key for reading, creating it when absent; false when it could not be opened or
  // had to be created by this call.
  bool open_existing_key() const;

  platform::Registry& registry_;
};

}  // namespace ravlin
