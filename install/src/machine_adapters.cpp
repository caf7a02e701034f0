// The installer's interfaces over the emulated machine (see machine_adapters.h).
#include "machine_adapters.h"

#include <cstdio>
#include <iostream>

#include "install_names.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/process.h"

namespace install {
namespace {

// The program path quoted, so a folder with blanks reaches the starter whole.
std::string command_line(const std::string& program, const std::string& parameters) {
  // E.g. program C:\Program Files\a.exe with parameters "-install" gives "C:\Program Files\a.exe"
  // in quotes followed by " -install"; with empty parameters no trailing blank is added.
  return "\"" + program + "\"" + (parameters.empty() ? "" : " " + parameters);
}

}  // namespace

// Returns as soon as the platform reports the start; the program's later course is not seen. A
// start failure is written to standard error and gives false.
bool PlatformProgramRunner::open(const std::string& program, const std::string& parameters) {
  platform::StartOptions options;
  options.wait = platform::WaitMode::None;
  const auto started = platform::start_process(command_line(program, parameters), options, clock_);
  if (!started) std::fprintf(stderr, "install: cannot start %s: %s\n", program.c_str(), started.status().message().c_str());
  return started.ok();
}

bool PlatformProgramRunner::run_and_wait(const std::string& program, const std::string& parameters,
                                         std::int64_t timeout_ms) {
  platform::StartOptions options;
  options.wait = platform::WaitMode::UntilExit;
  // The result is only the start result's ok(); no exit code of the program is read here.
  options.timeout_ms = timeout_ms;  // program time on the installer's clock
  const auto started = platform::start_process(command_line(program, parameters), options, clock_);
  if (!started) std::fprintf(stderr, "install: cannot start %s: %s\n", program.c_str(), started.status().message().c_str());
  return started.ok();
}

// The object is made first so that library_ can hold the loaded library; a library that cannot be
// loaded returns nullptr before any lookup.
std::unique_ptr<FirewallLibrary> FirewallLibrary::load(const std::string& name) {
  std::unique_ptr<FirewallLibrary> firewall(new FirewallLibrary());
  auto loaded = platform::Library::load(name);
  if (!loaded) return nullptr;
  firewall->library_ = std::move(*loaded);
  firewall->is_enabled_ = firewall->library_->function<IsEnabled>("IsWindowsFirewallEnable");
  firewall->open_ = firewall->library_->function<Open>("WindowsFirewallApplicationOpen");
  firewall->close_ = firewall->library_->function<Close>("WindowsFirewallApplicationClose");
  // Looked up as the library's users always have, though the installer does not call them.
  for (const char* other : {"WindowsFirewallEnable", "WindowsFirewallDisable", "CheckWindowsFirewallPort",
                            "WindowsFirewallPortOpen", "WindowsFirewallPortClose", "CheckWindowsFirewallApplication",
                            "CheckWindowsFirewallThisApplication", "WindowsFirewallThisApplicationOpen",
                            "WindowsFirewallThisApplicationClose"}) {
    (void)firewall->library_->symbol(other);
  }
  // All three called exports must resolve. If one is missing, the returned nullptr drops the
  // object, and with it library_, so the library is released at once.
  if (firewall->is_enabled_ == nullptr || firewall->open_ == nullptr || firewall->close_ == nullptr) {
    std::fprintf(stderr, "install: %s lacks an entry point; the firewall steps are skipped\n", name.c_str());
    return nullptr;
  }
  return firewall;
}

FirewallLibrary::~FirewallLibrary() = default;

// The firewall counts as on only when the library's function returns exactly 2; every other value
// counts as off.
bool FirewallLibrary::enabled() { return is_enabled_() == 2; }

void FirewallLibrary::open_application(const std::string& program, const std::string& display_name) {
  // A zero return is taken as a refusal and only logged, since open_application reports nothing to
  // its caller and the step goes on.
  if (open_(program.c_str(), display_name.c_str(), kFirewallScope) == 0) {
    std::fprintf(stderr, "install: the firewall refused an exception for %s\n", program.c_str());
  }
}

// The close call's return value is ignored.
void FirewallLibrary::close_application(const std::string& program) { close_(program.c_str()); }

void ConsoleMessages::show(const std::string& text, const std::string& caption, MessageIcon) {
  std::cerr << caption << ": " << text << "\n";
}

// Reads one line. End of input, a read error or an empty line counts as No; otherwise only the
// first character decides, so "yes" is Yes and "no" or "ny" is No.
bool ConsoleMessages::ask(const std::string& text, const std::string& caption, MessageIcon) {
  std::cerr << caption << ": " << text << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

}  // namespace install
