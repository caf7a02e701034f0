// The installer's registry actions over the machine's registry.
#include "installer_context.h"

#include <utility>

namespace install {

// Each action forwards to platform::Registry and reduces its result to ok(), so the error detail
// is dropped.
bool RegistryAccess::create_key(platform::RootKey root, const std::string& path) {
  return registry_.create_key(root, path).ok();
}

bool RegistryAccess::set_value(platform::RootKey root, const std::string& path, const std::string& name,
                               const platform::RegistryValue& value) {
  return registry_.set_value(root, path, name, value).ok();
}

bool RegistryAccess::delete_key(platform::RootKey root, const std::string& path) {
  return registry_.delete_key(root, path).ok();
}

bool RegistryAccess::delete_value(platform::RootKey root, const std::string& path, const std::string& name) {
  return registry_.delete_value(root, path, name).ok();
}

// Any failed read becomes nullopt, so callers cannot tell a missing value from another error.
std::optional<platform::RegistryValue> RegistryAccess::get_value(platform::RootKey root, const std::string& path,
                                                                 const std::string& name) {
  platform::Result<platform::RegistryValue> value = registry_.get_value(root, path, name);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// A failed listing becomes an empty list; remove_old_uninstall_entries then deletes nothing.
std::vector<std::string> RegistryAccess::sub_keys(platform::RootKey root, const std::string& path) {
  platform::Result<std::vector<std::string>> names = registry_.sub_keys(root, path);
  if (!names) return {};
  return std::move(*names);
}

// The text is stored with one terminating NUL. The type defaults to String, and the control-panel
// entry passes kExpandString.
bool RegistryAccess::set_string(platform::RootKey root, const std::string& path, const std::string& name,
                                const std::string& text, platform::ValueType type) {
  platform::RegistryValue value;
  value.type = type;
  value.data = text;
  value.data.push_back('\0');
  return set_value(root, path, name, value);
}

bool RegistryAccess::set_dword(platform::RootKey root, const std::string& path, const std::string& name,
                               std::uint32_t number) {
  platform::RegistryValue value;
  value.type = platform::ValueType::Dword;
  // Stored lowest byte first: e.g. 0x00000102 becomes the bytes 02 01 00 00, and ErrorControl 1
  // becomes 01 00 00 00.
  for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
  return set_value(root, path, name, value);
}

}  // namespace install
