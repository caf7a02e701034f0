#pragma once
// The registry of the emulated machine, kept in an SQLite database so several processes can read
// and write it at once. Key paths and value names compare without regard to case; REG_SZ data
// keeps its terminating NUL in its length; REG_DWORD is 4 bytes, little-endian.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

class Machine;

enum class RootKey { LocalMachine, ClassesRoot, CurrentUser, Users };

enum class ValueType : std::uint32_t { String = 1 /* REG_SZ */, Binary = 3, Dword = 4 /* REG_DWORD */ };

struct RegistryValue {
  ValueType type = ValueType::String;
  std::string data;  // raw bytes: strings with their NUL, DWORDs as 4 bytes

  // The string without its terminating NUL (and anything after the first NUL).
  std::string as_string() const;
  // The DWORD, when the data has 4 bytes.
  std::optional<std::uint32_t> as_dword() const;
};

// Names of the root keys as written on a command line: "HKLM", "HKEY_LOCAL_MACHINE", ...
ZENTARI_PLATFORM_API std::optional<RootKey> root_key_from_name(const std::string& name);
ZENTARI_PLATFORM_API std::string root_key_name(RootKey root);

class ZENTARI_PLATFORM_API Registry {
 public:
  // Opens (and creates) the database. Check ok() before use; error() says what went wrong.
  explicit Registry(const std::string& database_path);
  explicit Registry(const Machine& machine);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  bool ok() const;
  const std::string& error() const;

  bool key_exists(RootKey root, const std::string& path);
  // Creates the key and its parents; *created tells whether it was new.
  bool create_key(RootKey root, const std::string& path, bool* created = nullptr);
  // Deletes the key with its values and sub-keys.
  bool delete_key(RootKey root, const std::string& path);

  std::optional<RegistryValue> get_value(RootKey root, const std::string& path, const std::string& name);
  // Both writers create the key when absent.
  bool set_value(RootKey root, const std::string& path, const std::string& name, const RegistryValue& value);
  bool set_string(RootKey root, const std::string& path, const std::string& name, const std::string& text);
  bool set_dword(RootKey root, const std::string& path, const std::string& name, std::uint32_t number);
  bool delete_value(RootKey root, const std::string& path, const std::string& name);

  // Names in the case they were created with, sorted without regard to case.
  std::vector<std::string> sub_keys(RootKey root, const std::string& path);
  std::vector<std::string> value_names(RootKey root, const std::string& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
