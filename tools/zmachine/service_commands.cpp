// zmachine service / zmachine boot: the administrator's side of the machine's service manager.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace {

using platform::ServiceManager;
using platform::ServiceResult;
using platform::ServiceState;
using platform::ServiceStatus;

constexpr const char* kUsage =
    "usage: zmachine service create NAME --binpath COMMAND [--start auto|demand|disabled]\n"
    "                               [--display TEXT] [--description TEXT]\n"
    "       zmachine service start NAME [ARGUMENT...]\n"
    "       zmachine service stop NAME\n"
    "       zmachine service pause NAME\n"
    "       zmachine service continue NAME\n"
    "       zmachine service control NAME CODE\n"
    "       zmachine service query [NAME]\n"
    "       zmachine service delete NAME\n"
    "\n"
    "The machine's service manager. A service's configuration is kept in the registry under\n"
    "HKLM\\SYSTEM\\CurrentControlSet\\Services\\NAME; names compare without regard to case.\n"
    "\n"
    "create    registers a service; COMMAND is its program and arguments as a Windows command\n"
    "          line (quote a path with blanks). --start auto starts it at \"zmachine boot\";\n"
    "          the default is demand (started only when asked)\n"
    "start     starts the service's program detached, and returns once it has connected;\n"
    "          ARGUMENTs reach the service's main after its name\n"
    "stop      asks the service to stop and waits until it and every process it started have\n"
    "          ended\n"
    "pause, continue\n"
    "          ask a service that accepts them to pause or to go on\n"
    "control   sends a control code: 128 to 255 are the service's own codes, 4 asks for its\n"
    "          status\n"
    "query     the state of the service (or of every service): STOPPED, START_PENDING,\n"
    "          STOP_PENDING, RUNNING, CONTINUE_PENDING, PAUSE_PENDING, PAUSED, with its\n"
    "          process id and exit codes\n"
    "delete    removes the service; a running one is removed when it stops\n"
    "\n"
    "What a service program writes to its standard output and error goes to\n"
    "<machine>/services/NAME.log.\n"
    "\n"
    "exit codes: 0 done, 1 no such service, 2 usage error, 3 the machine cannot be used,\n"
    "4 the service manager refused (the message says why, with its Windows error number)\n";

constexpr const char* kBootUsage =
    "usage: zmachine boot\n"
    "\n"
    "Starts every service whose start type is auto and that is not running, as the machine\n"
    "does when it starts. Prints one line per service started.\n";

constexpr int kExitRefused = 4;

int usage_error(const std::string& message) {
  std::cerr << "zmachine service: " << message << " (see zmachine service --help)\n";
  return kExitUsage;
}

int refused(const ServiceResult& result) {
  std::cerr << "zmachine service: " << result.message << " (error " << result.error << ")\n";
  if (result.error == platform::service_error::kServiceDoesNotExist) return kExitNotFound;
  return kExitRefused;
}

void print_status(const std::string& name, const ServiceStatus& status) {
  std::cout << name << ": " << platform::service_state_name(status.current_state);
  if (status.process_id != 0) std::cout << " pid " << status.process_id;
  if (status.win32_exit_code != 0) std::cout << " exit " << status.win32_exit_code;
  if (status.service_specific_exit_code != 0) std::cout << " service exit " << status.service_specific_exit_code;
  std::cout << "\n";
}

std::optional<platform::ServiceStartType> start_type_from(const std::string& text) {
  if (text == "auto") return platform::ServiceStartType::Automatic;
  if (text == "demand") return platform::ServiceStartType::Demand;
  if (text == "disabled") return platform::ServiceStartType::Disabled;
  return std::nullopt;
}

int create(ServiceManager& manager, const std::vector<std::string>& args) {
  if (args.size() < 2) return usage_error("create needs a NAME");
  platform::ServiceConfig config;
  bool have_program = false;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return usage_error(args[i] + " needs a value");
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--binpath") {
      config.command_line = value;
      have_program = true;
    } else if (option == "--start") {
      auto type = start_type_from(value);
      if (!type) return usage_error("--start is auto, demand or disabled, not \"" + value + "\"");
      config.start_type = *type;
    } else if (option == "--display") {
      config.display_name = value;
    } else if (option == "--description") {
      config.description = value;
    } else {
      return usage_error("unknown option \"" + option + "\"");
    }
  }
  if (!have_program) return usage_error("create needs --binpath");
  if (ServiceResult result = manager.create_service(args[1], config); !result) return refused(result);
  std::cout << args[1] << ": created\n";
  return kExitOk;
}

int control(ServiceManager& manager, const std::string& name, std::uint32_t code) {
  ServiceStatus status;
  if (ServiceResult result = manager.control_service(name, code, &status); !result) return refused(result);
  print_status(name, status);
  return kExitOk;
}

int stop(ServiceManager& manager, const std::string& name) {
  ServiceStatus status;
  if (ServiceResult result = manager.control_service(name, platform::kServiceControlStop, &status); !result)
    return refused(result);
  // The service's own wait hint is not trusted to bound the wait: a service may keep asking.
  if (ServiceResult result =
          manager.wait_for_state(name, ServiceState::Stopped, platform::kServiceRequestTimeoutMs, &status);
      !result)
    return refused(result);
  print_status(name, status);
  return kExitOk;
}

int query(ServiceManager& manager, const std::vector<std::string>& args) {
  std::vector<std::string> names;
  if (args.size() > 1) {
    names.push_back(args[1]);
  } else {
    names = manager.service_names();
  }
  for (const std::string& name : names) {
    ServiceStatus status;
    if (ServiceResult result = manager.query_status(name, status); !result) return refused(result);
    print_status(name, status);
  }
  return kExitOk;
}

}  // namespace

int run_service_command(const platform::Machine& machine, const std::vector<std::string>& args) {
  if (wants_help(args) || args.empty()) {
    if (args.empty()) return usage_error("no sub-command given");
    std::cout << kUsage;
    return kExitOk;
  }
  const std::string& verb = args[0];
  ServiceManager manager(machine, platform::system_clock());
  if (verb == "create") return create(manager, args);
  if (verb == "query") {
    if (args.size() > 2) return usage_error("query takes at most one NAME");
    return query(manager, args);
  }
  if (args.size() < 2) return usage_error(verb + " needs a NAME");
  const std::string& name = args[1];
  if (verb == "start") {
    std::vector<std::string> arguments(args.begin() + 2, args.end());
    if (ServiceResult result = manager.start_service(name, arguments); !result) return refused(result);
    ServiceStatus status;
    manager.query_status(name, status);
    print_status(name, status);
    return kExitOk;
  }
  if (args.size() > 2 && verb != "control") return usage_error(verb + " takes only a NAME");
  if (verb == "stop") return stop(manager, name);
  if (verb == "pause") return control(manager, name, platform::kServiceControlPause);
  if (verb == "continue") return control(manager, name, platform::kServiceControlContinue);
  if (verb == "control") {
    if (args.size() != 3) return usage_error("control needs a NAME and a CODE");
    std::uint32_t code = 0;
    const std::string& text = args[2];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (ec != std::errc() || end != text.data() + text.size()) return usage_error("CODE is a number, not \"" + text + "\"");
    return control(manager, name, code);
  }
  if (verb == "delete") {
    if (ServiceResult result = manager.delete_service(name); !result) return refused(result);
    std::cout << name << ": deleted\n";
    return kExitOk;
  }
  return usage_error("unknown sub-command \"" + verb + "\"");
}

int run_boot_command(const platform::Machine& machine, const std::vector<std::string>& args) {
  if (wants_help(args)) {
    std::cout << kBootUsage;
    return kExitOk;
  }
  if (!args.empty()) {
    std::cerr << "zmachine boot: unexpected argument \"" << args.front() << "\" (see zmachine boot --help)\n";
    return kExitUsage;
  }
  ServiceManager manager(machine, platform::system_clock());
  int exit_code = kExitOk;
  for (const ServiceManager::BootResult& started : manager.start_automatic_services()) {
    if (started.result) {
      std::cout << started.name << ": started\n";
    } else {
      std::cerr << "zmachine boot: " << started.result.message << " (error " << started.result.error << ")\n";
      exit_code = kExitRefused;
    }
  }
  return exit_code;
}
