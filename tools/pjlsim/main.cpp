// pjlsim: a PJL printer on the raw TCP print port, for tests, benchmarks and the demo.
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "options.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "server.h"

// Parses the arguments into pjlsim options and exits with 2 when they fail to parse, or prints the
// help text and exits with 0 when help is asked; otherwise it installs the stop handler and
// returns the simulator's own result, and any escaping exception ends with 1.
int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = pjlsim::parse_options(args, &error);
    if (!options) {
      std::cerr << "pjlsim: " << error << "\n(pjlsim --help lists the options)\n";
      return 2;
    }
    if (options->help) {
      std::cout << pjlsim::help_text();
      return 0;
    }
    platform::install_stop_handler();
    const std::function<bool()> stop = [] { return platform::stop_requested(); };
    return pjlsim::run_simulator(*options, platform::system_clock(), stop, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "pjlsim: " << e.what() << "\n";
    return 1;
  }
}
