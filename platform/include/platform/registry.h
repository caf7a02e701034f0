#pragma once
// The registry: keys below four roots, each holding named values. Key paths and value names
// compare without regard to case; REG_SZ data keeps its terminating NUL in its length; REG_DWORD
// is 4 bytes, little-endian.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

enum class RootKey { LocalMachine, ClassesRoot, CurrentUser, Users };

enum class ValueType : std::uint32_t { String = 1 /* REG_SZ */, Binary = 3, Dword = 4 /* REG_DWORD */ };

struct ZENTARI_PLATFORM_API RegistryValue {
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

// A connection to a machine's registry, handed out by MachineContext::open_registry(); the
// emulated machine keeps it in a database, a Windows build can offer the system's own. Every
// operation says why it failed: NotFound when the key or value is not there, another code (with
// the reason) when the registry cannot answer, so callers can tell absent from broken.
class ZENTARI_PLATFORM_API Registry {
 public:
  virtual ~Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Ok when the key is there, NotFound when it is not. A root key (an empty path) always exists.
  // A Status rather than a bool answer, so that `if (registry.key_exists(...))` reads as it did.
  virtual Status key_exists(RootKey root, const std::string& path) = 0;
  // Creates the key and its parents; the value tells whether the key itself was new.
  virtual Result<bool> create_key(RootKey root, const std::string& path) = 0;
  // Deletes the key with its values and sub-keys; NotFound when it is not there, InvalidArgument
  // for a root key.
  virtual Status delete_key(RootKey root, const std::string& path) = 0;

  virtual Result<RegistryValue> get_value(RootKey root, const std::string& path, const std::string& name) = 0;
  // The writers create the key when absent.
  virtual Status set_value(RootKey root, const std::string& path, const std::string& name,
                           const RegistryValue& value) = 0;
  Status set_string(RootKey root, const std::string& path, const std::string& name, const std::string& text);
  Status set_dword(RootKey root, const std::string& path, const std::string& name, std::uint32_t number);
  // NotFound when the value is not there.
  virtual Status delete_value(RootKey root, const std::string& path, const std::string& name) = 0;

  // Names in the case they were created with, sorted without regard to case; a missing key has
  // none.
  virtual Result<std::vector<std::string>> sub_keys(RootKey root, const std::string& path) = 0;
  virtual Result<std::vector<std::string>> value_names(RootKey root, const std::string& path) = 0;

 protected:
  Registry() = default;
};

// The opened registry, or, when it could not be opened, one that answers every call with the
// reason: for a program that goes on without its registry, as it would with a registry that
// refuses everything (reads find nothing, writes fail).
ZENTARI_PLATFORM_API std::unique_ptr<Registry> registry_or_unavailable(Result<std::unique_ptr<Registry>> opened);

}  // namespace platform
