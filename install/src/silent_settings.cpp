// The silent install's settings (see silent_settings.h).
#include "silent_settings.h"

#include "install_names.h"
#include "installer_context.h"

namespace install {
namespace {

using platform::RootKey;
// Every value this file writes, reads or removes lives under the local-machine root and
// kSettingsKey.
constexpr RootKey kHklm = RootKey::LocalMachine;

// The values "-d" removes before it writes the default port.
constexpr const char* kResetValues[] = {
    "Server IP Address", "Default Server IP Address", "Port Number", "Default Port Number", "Location",
    "Default Location",  "Contact",                   "Default Contact", "Default Value"};

// The "Default" strings that apply_silent_settings creates as empty strings at the end when
// neither an option nor an earlier run has set them.
constexpr const char* kDefaultStrings[] = {"Default Server IP Address", "Default Location", "Default Contact"};

// Wraps the registry for one apply run. ok_ is sticky: once any write fails it stays false, yet
// later writes are still attempted.
class SettingsWriter {
 public:
  explicit SettingsWriter(RegistryAccess& registry) : registry_(registry) {}

  // A setting and its "Default" twin; the first such write of the run adds "Default Value" = 1.
  void pair(const std::string& name, const std::string& text) {
    // The write is on the left of `&& ok_`, so it still runs after an earlier failure; only the
    // flag keeps the failure.
    ok_ = registry_.set_string(kHklm, kSettingsKey, name, text) && ok_;
    ok_ = registry_.set_string(kHklm, kSettingsKey, "Default " + name, text) && ok_;
    first_write();
  }
  void port_pair(std::uint32_t port) {
    ok_ = registry_.set_dword(kHklm, kSettingsKey, "Port Number", port) && ok_;
    ok_ = registry_.set_dword(kHklm, kSettingsKey, "Default Port Number", port) && ok_;
    first_write();
  }
  void string(const std::string& name, const std::string& text) {
    ok_ = registry_.set_string(kHklm, kSettingsKey, name, text) && ok_;
  }
  void number(const std::string& name, std::uint32_t value) {
    ok_ = registry_.set_dword(kHklm, kSettingsKey, name, value) && ok_;
  }
  // The result of the delete is not checked, so removing a value that is absent never makes ok()
  // false.
  void remove(const std::string& name) { registry_.delete_value(kHklm, kSettingsKey, name); }
  bool absent(const std::string& name) { return !registry_.get_value(kHklm, kSettingsKey, name).has_value(); }
  bool ok() const { return ok_; }

 private:
  // "Default Value" = 1 is written at most once per SettingsWriter, by the first pair or
  // port_pair. "-d" writes through number() and does not call this, so "-d" alone leaves no
  // "Default Value".
  void first_write() {
    if (default_value_written_) return;
    default_value_written_ = true;
    number("Default Value", 1);
  }

  RegistryAccess& registry_;
  bool ok_ = true;
  bool default_value_written_ = false;
};

}  // namespace

// Takes only the leading digits: "8080x" gives 8080. "70000" passes 65535 at its fifth digit and
// gives kDefaultPort at once, which also keeps a long run of digits from overflowing. "", "0" and
// "abc" give 0, so they also give kDefaultPort.
std::uint32_t port_from_option(const std::string& value) {
  std::uint64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (number > 65535) return kDefaultPort;
  }
  return number >= 1 ? static_cast<std::uint32_t>(number) : kDefaultPort;
}

SilentSettingsResult apply_silent_settings(RegistryAccess& registry, const std::vector<SilentOption>& options) {
  SettingsWriter settings(registry);
  SilentSettingsResult result;
  // Options are applied in the order given. In "-l Lab -d", the "-d" removes Location and Default
  // Location again, and "Default Value" stays removed because first_write has already run.
  for (const SilentOption& option : options) {
    switch (option.letter) {
      case 'a': settings.pair("Server IP Address", option.value); break;
      case 'c': settings.pair("Contact", option.value); break;
      case 'l': settings.pair("Location", option.value); break;
      case 'p': settings.port_pair(port_from_option(option.value)); break;
      case 'm': settings.string("Full Control", "OFF"); break;
      case 'n': settings.string("Full Control", "ON"); break;
      case 'd':
        for (const char* name : kResetValues) settings.remove(name);
        settings.number("Port Number", kDefaultPort);
        result.settings_only = true;
        break;
      default: break;  // other letters are ignored
    }
    // Stops at the first option whose writes failed. Writes already made stay in the registry.
    if (!settings.ok()) {
      result.ok = false;
      return result;
    }
  }
  // Runs only after every option, so a value an option or an earlier run set is kept, and only
  // missing ones get the empty string or kDefaultPort.
  for (const char* name : kDefaultStrings) {
    if (settings.absent(name)) settings.string(name, "");
  }
  if (settings.absent("Default Port Number")) settings.number("Default Port Number", kDefaultPort);
  result.ok = settings.ok();
  return result;
}

}  // namespace install
