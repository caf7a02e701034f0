#pragma once
// The command line of pjlsim.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pjlsim {

inline constexpr std::uint16_t kRawPrintPort = 9100;

struct PrinterOption {
  std::string name;  // empty: the profile's own name
  std::string profile_path;
  std::uint16_t port = kRawPrintPort;  // 0: any free port
};

struct Options {
  std::string host = "127.0.0.1";
  std::vector<PrinterOption> printers;
  std::string ready_file;
  std::string log_file;
  bool once = false;
  bool help = false;
};

// Parses the arguments after the program name; nullopt with *error set on a usage error.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string* error);
std::string help_text();

}  // namespace pjlsim
