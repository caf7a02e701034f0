// What every registry shares: reading a value's data, the names of the root keys, and writing
// strings and DWORDs in their stored form.
#include "platform/registry.h"

#include <memory>
#include <utility>

#include "platform/text.h"

namespace platform {

// Stored strings carry a trailing NUL (see set_string). Text stops at the first NUL, and data
// without any NUL is returned whole.
std::string RegistryValue::as_string() const {
  std::size_t end = data.find('\0');
  return end == std::string::npos ? data : data.substr(0, end);
}

// Reads four bytes, least significant first: bytes 01 02 03 04 give 0x04030201. Data of any other
// length is not a DWORD.
std::optional<std::uint32_t> RegistryValue::as_dword() const {
  if (data.size() != 4) return std::nullopt;
  std::uint32_t number = 0;
  for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
  return number;
}

// Matches either the short or the long form, ignoring case, so "hklm" and "Hkey_Local_Machine"
// both give LocalMachine. Unknown names give nullopt.
std::optional<RootKey> root_key_from_name(const std::string& name) {
  struct Alias {
    const char* short_name;
    const char* long_name;
    RootKey root;
  };
  static const Alias kAliases[] = {
      {"HKLM", "HKEY_LOCAL_MACHINE", RootKey::LocalMachine},
      {"HKCR", "HKEY_CLASSES_ROOT", RootKey::ClassesRoot},
      {"HKCU", "HKEY_CURRENT_USER", RootKey::CurrentUser},
      {"HKU", "HKEY_USERS", RootKey::Users},
  };
  for (const Alias& alias : kAliases) {
    if (text::equal_ignoring_case(name, alias.short_name) || text::equal_ignoring_case(name, alias.long_name)) {
      return alias.root;
    }
  }
  return std::nullopt;
}

// Always gives the short form, which root_key_from_name accepts back. "HK?" is returned only for a
// value outside the four listed.
std::string root_key_name(RootKey root) {
  switch (root) {
    case RootKey::LocalMachine: return "HKLM";
    case RootKey::ClassesRoot: return "HKCR";
    case RootKey::CurrentUser: return "HKCU";
    case RootKey::Users: return "HKU";
  }
  return "HK?";
}

namespace {

// Every call fails with the reason the registry could not be opened.
class UnavailableRegistry final : public Registry {
 public:
  // Keeps the status that every override below returns.
  explicit UnavailableRegistry(Status reason) : reason_(std::move(reason)) {}

  Status key_exists(RootKey, const std::string&) override { return reason_; }
  Result<bool> create_key(RootKey, const std::string&) override { return reason_; }
  Status delete_key(RootKey, const std::string&) override { return reason_; }
  Result<RegistryValue> get_value(RootKey, const std::string&, const std::string&) override { return reason_; }
  Status set_value(RootKey, const std::string&, const std::string&, const RegistryValue&) override { return reason_; }
  Status delete_value(RootKey, const std::string&, const std::string&) override { return reason_; }
  Result<std::vector<std::string>> sub_keys(RootKey, const std::string&) override { return reason_; }
  Result<std::vector<std::string>> value_names(RootKey, const std::string&) override { return reason_; }

 private:
  Status reason_;
};

}  // namespace

// Never returns null. A failed open keeps its own status; a successful open that produced a null
// pointer becomes Unavailable "no registry". Either way the caller gets a registry whose every
// call fails with that status.
std::unique_ptr<Registry> registry_or_unavailable(Result<std::unique_ptr<Registry>> opened) {
  if (opened && *opened) return std::move(*opened);
  Status reason = opened ? Status::error(Status::Code::Unavailable, "no registry") : opened.status();
  return std::make_unique<UnavailableRegistry>(std::move(reason));
}

// The appended NUL is what as_string strips again; "ab" is stored as three bytes.
Status Registry::set_string(RootKey root, const std::string& path, const std::string& name, const std::string& text) {
  RegistryValue value;
  value.type = ValueType::String;
  value.data = text;
  value.data += '\0';
  return set_value(root, path, name, value);
}

// Uses the byte order as_dword reads: 0x12345678 is stored as 78 56 34 12.
Status Registry::set_dword(RootKey root, const std::string& path, const std::string& name, std::uint32_t number) {
  RegistryValue value;
  value.type = ValueType::Dword;
  for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
  return set_value(root, path, name, value);
}

}  // namespace platform
