#include "agent/settings_registry.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace ravlin {

bool SettingsRegistry::open_existing_key() const {
  const platform::Result<bool> created = registry_.create_key(kSettingsRoot, kSettingsKeyPath);
  return created && !*created;
}

bool SettingsRegistry::ReadString(const std::string& name, std::size_t buffer_size, std::string& out) const {
  out.clear();
  if (!open_existing_key()) return false;
  const platform::Result<platform::RegistryValue> value = registry_.get_value(kSettingsRoot, kSettingsKeyPath, name);
  // A number is not read as text: its raw bytes would make a meaningless string.
  if (!value || value->type != platform::ValueType::String) return false;
  std::string text = value->as_string();
  // What the value needs in the caller's buffer: its stored bytes, and room for a terminator
  // even when another writer stored the text without one.
  const std::size_t needed = std::max(value->data.size(), text.size() + 1);
  if (needed > buffer_size) return false;
  out = std::move(text);
  return true;
}

bool SettingsRegistry::ReadNumber(const std::string& name, std::uint32_t& out) const {
  if (!open_existing_key()) return false;
  const platform::Result<platform::RegistryValue> value = registry_.get_value(kSettingsRoot, kSettingsKeyPath, name);
  if (!value || value->type != platform::ValueType::Dword) return false;
  const std::optional<std::uint32_t> number = value->as_dword();
  if (!number) return false;
  out = *number;
  return true;
}

bool SettingsRegistry::WriteString(const std::string& name, const std::string& text) const {
  platform::RegistryValue value;
  value.type = platform::ValueType::String;
  // Stored as a C text: up to its first NUL, then the terminator.
  value.data = text.substr(0, text.find('\0'));
  value.data += '\0';
  return registry_.set_value(kSettingsRoot, kSettingsKeyPath, name, value).ok();
}

bool SettingsRegistry::WriteNumber(const std::string& name, std::uint32_t number) const {
  return registry_.set_dword(kSettingsRoot, kSettingsKeyPath, name, number).ok();
}

bool SettingsRegistry::DeleteValue(const std::string& name) const {
  return registry_.delete_value(kSettingsRoot, kSettingsKeyPath, name).ok();
}

}  // namespace ravlin
