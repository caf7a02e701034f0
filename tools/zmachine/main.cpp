// zmachine: the administrator's tool for the emulated machine of a Zentari installation.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/guarded_main.h"

namespace {

constexpr const char* kUsage =
    "usage: zmachine [--machine DIR] <command> [arguments]\n"
    "\n"
    "Prepares and inspects the emulated machine of a Zentari installation.\n"
    "\n"
    "commands:\n"
    "  init    create the machine's folders and seed its system values\n"
    "  reg     query and change the registry (zmachine reg --help)\n"
    "  spool   ports, printers and job queues (zmachine spool --help)\n"
    "  service create, start, stop, pause, continue, control, query and delete services\n"
    "          (zmachine service --help)\n"
    "  boot    start the automatic services, as the machine does when it starts\n"
    "  logon   run what a log-on runs: the RunOnce command lines (zmachine logon --help)\n"
    "  clock   the machine's own time and rate (zmachine clock --help)\n"
    "\n"
    "The machine is DIR, else $ZENTARI_MACHINE, else /var/lib/zentari when writable, else\n"
    "$XDG_STATE_HOME/zentari (default ~/.local/state/zentari).\n"
    "\n"
    "exit codes: 0 done, 1 not found, 2 usage error, 3 the machine or its registry cannot be used,\n"
    "4 refused by the service manager\n";

using Command = int (*)(const platform::Machine&, const std::vector<std::string>&);

// Pairs a command name with its function. Names are matched exactly, case included.
struct CommandEntry {
  const char* name;
  Command run;
};

constexpr CommandEntry kCommands[] = {
    {"init", run_init_command},
    {"reg", run_registry_command},
    {"spool", run_spool_command},
    {"service", run_service_command},
    {"boot", run_boot_command},
    {"logon", run_logon_command},
    {"clock", run_clock_command},
};

// Parses zmachine's own options, finds the command by the first argument that is not an option,
// opens the machine and passes the remaining arguments to the command. Returns the command's exit
// code.
int run(const std::vector<std::string>& argv) {
  std::optional<std::string> machine_directory;
  std::size_t next = 0;
  // Options of zmachine itself come before the command; everything after it belongs to the command.
  while (next < argv.size() && argv[next].size() > 1 && argv[next][0] == '-') {
    // Only arguments longer than one character that start with '-' are options, so a lone "-" ends
    // the loop and is looked up as a command name.
    const std::string& option = argv[next];
    // Help given before the command wins over any command that follows.
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    if (option == "--machine") {
      if (next + 1 >= argv.size()) {
        std::cerr << "zmachine: --machine needs a directory\n";
        return kExitUsage;
      }
      // A later --machine replaces an earlier one.
      machine_directory = argv[next + 1];
      next += 2;
    } else if (option.rfind("--machine=", 0) == 0) {
      // rfind from position 0 can only match at the start, so this is a prefix test. "--machine="
      // with nothing after it yields an empty directory, which is refused below.
      machine_directory = option.substr(std::string("--machine=").size());
      next += 1;
    } else {
      std::cerr << "zmachine: unknown option \"" << option << "\" (see zmachine --help)\n";
      return kExitUsage;
    }
  }
  if (next >= argv.size()) {
    std::cerr << "zmachine: no command given (see zmachine --help)\n";
    return kExitUsage;
  }
  // This check comes after the command check, so "zmachine --machine=" alone reports the missing
  // command first.
  if (machine_directory && machine_directory->empty()) {
    std::cerr << "zmachine: --machine needs a directory\n";
    return kExitUsage;
  }
  const std::string& name = argv[next];
  // The command sees only what follows its name; "zmachine reg query HKLM x" gives {"query",
  // "HKLM", "x"}.
  const std::vector<std::string> args(argv.begin() + static_cast<std::ptrdiff_t>(next) + 1, argv.end());
  for (const CommandEntry& command : kCommands) {
    if (name != command.name) continue;
    // --machine wins; otherwise Machine::default_directory chooses.
    const std::string directory = machine_directory.value_or(platform::Machine::default_directory());
    // Asking for usage touches nothing on disk.
    if (wants_help(args)) return command.run(platform::Machine(directory), args);
    // A machine that cannot be opened ends with kExitFailure before any command runs. So outside
    // the help path every command gets an opened machine.
    platform::Result<platform::Machine> machine = platform::Machine::open(directory);
    if (!machine) {
      std::cerr << "zmachine: " << machine.status().message() << "\n";
      return kExitFailure;
    }
    return command.run(*machine, args);
  }
  std::cerr << "zmachine: unknown command \"" << name << "\" (see zmachine --help)\n";
  return kExitUsage;
}

}  // namespace

// Only the first argument counts, so "reg query --help" is not help by this test;
// run_registry_command checks its second argument itself.
bool wants_help(const std::vector<std::string>& args) {
  return !args.empty() && (args.front() == "--help" || args.front() == "-h");
}

int main(int argc, char** argv) {
  // The program name is dropped, and run and the commands see only the arguments.
  return platform::guarded_main("zmachine", kExitFailure, [&] { return run(std::vector<std::string>(argv + 1, argv + argc)); });
}
