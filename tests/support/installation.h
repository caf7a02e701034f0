#pragma once
// A throw-away installation for cross-program tests: a copy of the built installation folder, an
// emulated machine of its own, printers simulated by pjlsim on loopback, and a way to run the
// installed programs. Every fixed wait of the programs is shortened by ZENTARI_TIME_SCALE.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "support/scoped_environment.h"

namespace zentari_test {

inline constexpr const char* kInstalledDirectory = ZENTARI_INSTALL_DIR;
inline constexpr const char* kTimeScale = "100";

inline std::string read_text_file(const std::string& path) {
  auto bytes = platform::fs::read_file(path);
  return bytes ? *bytes : std::string();
}

// The lines of a data file, without their CR LF.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class Installation {
 public:
  Installation() : folder_(platform::fs::join(root_.path(), "Zentari")), machine_(platform::fs::join(root_.path(), "machine")) {
    platform::fs::make_directories(folder_);
    for (const std::string& name : platform::fs::list_directory(kInstalledDirectory)) {
      const std::string from = platform::fs::join(kInstalledDirectory, name);
      if (platform::fs::is_directory(from) || name == "pjlsim" || name == "zmachine" || name == "zentari-console") continue;
      auto bytes = platform::fs::read_file(from);
      if (!bytes) throw std::runtime_error("cannot copy " + from);
      const std::string to = platform::fs::join(folder_, name);
      platform::fs::write_file_atomic(to, *bytes);
      if (name == "orvek" || name == "kalvi" || name == "sundrel" || name == "zsvchost" || name == "RavlinSvc" ||
          name == "dovrin")
        make_executable(to);
    }
    if (platform::Status status = platform::initialise_machine(machine_); !status) {
      throw std::runtime_error(status.message());
    }
  }
  ~Installation() {
    for (int pid : simulators_) platform::terminate_process(pid, 2000, platform::system_clock());
  }

  const std::string& folder() const { return folder_; }
  std::string path(const std::string& name) const { return platform::fs::join(folder_, name); }
  const platform::Machine& machine() const { return machine_; }
  platform::Spooler& spooler() { return *spooler_; }

  void write_file(const std::string& name, const std::string& text) { platform::fs::write_file_atomic(path(name), text); }
  static void make_executable(const std::string& file) {
    if (platform::Status status = platform::fs::make_executable(file); !status) throw std::runtime_error(status.message());
  }

  // Starts pjlsim with one printer per profile file (absolute, or a shipped profile's name such
  // as "mono-laser") and returns the TCP port of each, in order.
  std::vector<int> start_printers(const std::vector<std::string>& profiles) {
    const std::string ready = platform::fs::join(root_.path(), "pjlsim" + std::to_string(simulators_.size()) + ".ready");
    std::string command = "\"" + platform::fs::join(kInstalledDirectory, "pjlsim") + "\"";
    for (const std::string& profile : profiles) {
      std::string file = profile.find('/') == std::string::npos
                             ? platform::fs::join(kInstalledDirectory, "pjlsim-profiles/" + profile + ".profile")
                             : profile;
      command += " --printer \"" + file + ":0\"";
    }
    simulator_log_ = platform::fs::join(root_.path(), "pjlsim" + std::to_string(simulators_.size()) + ".log");
    command += " --ready-file \"" + ready + "\" --log \"" + simulator_log_ + "\"";
    platform::StartOptions options;
    const auto started = platform::start_process(command, options, platform::system_clock());
    if (!started) throw std::runtime_error("pjlsim not started: " + started.status().message());
    simulators_.push_back(started->pid);
    for (int waited = 0; waited < 10000 && !platform::fs::exists(ready); waited += 20) {
      platform::system_clock().sleep_ms(20 * platform::time_scale());
    }
    std::vector<int> ports;
    for (const std::string& line : lines_of(read_text_file(ready))) {
      ports.push_back(std::atoi(line.substr(line.rfind(' ') + 1).c_str()));
    }
    if (ports.size() != profiles.size()) throw std::runtime_error("pjlsim did not report its ports");
    return ports;
  }

  void add_printer(const std::string& port, int tcp_port, const std::string& printer) {
    spooler_->add_port(port, "socket://127.0.0.1:" + std::to_string(tcp_port));
    spooler_->add_printer(printer, port);
  }

  // Runs "orvek <argument>" from the installation folder and returns its exit code.
  int run_monitor(const std::string& argument) {
    platform::StartOptions options;
    options.starter_directory = folder_;
    options.working_directory = root_.path();
    options.wait = platform::WaitMode::UntilExit;
    options.timeout_ms = 120000 * platform::time_scale();  // real time: this process divides its waits by the scale
    const auto result = platform::start_process("orvek.exe " + argument, options, platform::system_clock());
    if (!result) throw std::runtime_error("orvek did not run to its end: " + result.status().message());
    if (!result->finished) throw std::runtime_error("orvek did not run to its end");
    return result->exit_code;
  }

  static bool connections_ended(const std::string& log) {
    std::size_t opened = 0, ended = 0;
    for (const std::string& line : lines_of(log)) {
      const std::size_t mark = line.find(" -- connection ");
      if (mark == std::string::npos) continue;
      (line.compare(mark, std::string::npos, " -- connection opened") == 0 ? opened : ended) += 1;
    }
    return opened == ended;
  }

  // Points an existing port at another simulated printer.
  void move_port(const std::string& port, int tcp_port) {
    spooler_->add_port(port, "socket://127.0.0.1:" + std::to_string(tcp_port));
  }

  std::vector<std::string> data_file(const std::string& name) { return lines_of(read_text_file(path(name))); }
  // What the printers of the last start_printers received and sent, one line each. A program that
  // has ended may have sent its last bytes before pjlsim accepted or read them, so this waits (10 s
  // at most) until every connection the log shows opened is also shown ended and, when `until` is
  // given, that text has arrived.
  std::string simulator_log(const std::string& until = "") const {
    auto settled = [&](const std::string& log) {
      return connections_ended(log) && (until.empty() || log.find(until) != std::string::npos);
    };
    std::string log = read_text_file(simulator_log_);
    for (int waited = 0; waited < 10000 && !settled(log); waited += 10) {
      platform::system_clock().sleep_ms(10 * platform::time_scale());
      log = read_text_file(simulator_log_);
    }
    return log;
  }

 private:
  platform::fs::TempDirectory root_{"zentari-e2e"};
  std::string folder_;
  platform::Machine machine_;
  std::unique_ptr<platform::Spooler> spooler_ = *machine_.open_spooler();
  std::vector<int> simulators_;
  std::string simulator_log_;
  // What the programs started from here find: this machine and the shortened waits. The test's
  // own process gets its previous environment back when the installation goes.
  ScopedEnvironmentVariable machine_variable_{"ZENTARI_MACHINE", machine_.directory()};
  ScopedEnvironmentVariable time_scale_variable_{"ZENTARI_TIME_SCALE", kTimeScale};
};

}  // namespace zentari_test
