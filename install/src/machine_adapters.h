#pragma once
// The installer's interfaces over the emulated machine: programs started through the platform,
// the firewall library loaded by name, and messages on the console when there is no screen.
#include <memory>
#include <optional>
#include <string>

#include "installer_context.h"
#include "platform/library.h"

namespace platform {
class Clock;
}  // namespace platform

namespace install {

class PlatformProgramRunner : public ProgramRunner {
 public:
  explicit PlatformProgramRunner(platform::Clock& clock) : clock_(clock) {}
  bool open(const std::string& program, const std::string& parameters) override;
  bool run_and_wait(const std::string& program, const std::string& parameters, std::int64_t timeout_ms) override;

 private:
  platform::Clock& clock_;
};

// The firewall library, loaded by name at start and released with this object. Every export the
// installer knows is looked up; the three it calls must be there for it to count as loaded.
class FirewallLibrary : public Firewall {
 public:
  // nullptr when the library cannot be loaded (the firewall steps are then skipped).
  static std::unique_ptr<FirewallLibrary> load(const std::string& name);
  ~FirewallLibrary() override;
  bool enabled() override;
  void open_application(const std::string& program, const std::string& display_name) override;
  void close_application(const std::string& program) override;

 private:
  using IsEnabled = int (*)();
  using Open = int (*)(const char*, const char*, int);
  using Close = int (*)(const char*);
  FirewallLibrary() = default;
  std::optional<platform::Library> library_;
  IsEnabled is_enabled_ = nullptr;
  Open open_ = nullptr;
  Close close_ = nullptr;
};

// Messages on standard error; questions read a "y" or "n" line from standard input (no answer
// counts as No).
class ConsoleMessages : public Messages {
 public:
  void show(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool ask(const std::string& text, const std::string& caption, MessageIcon icon) override;
};

}  // namespace install
