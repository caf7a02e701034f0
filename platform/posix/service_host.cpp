// The machine's service host: one process per running service, started detached by
// ServiceManager::start_service. It runs the service's program, holds the service's control
// endpoint, keeps the status record, and when the program has stopped (or ended in any way)
// ends every process the service left behind: it is the "child subreaper" of the service's
// tree, so even programs whose parents ended are found and ended.
//
//   zsvchost <machine directory> <service name> <start token> [start arguments...]
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "service_records.h"
#include "local_socket.h"
#include "spawn_support.h"
#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/service_host.h"


namespace platform {
namespace {

using namespace service_records;
namespace err = service_error;

// After the program reported stopped it has this long to end by itself (program time).
constexpr std::int64_t kExitGraceMs = 5000;
// Processes left behind get this long between the request to end and the forced end.
constexpr std::int64_t kTreeGraceMs = 2000;
// However fast the machine's clock runs, a program gets at least this much real time for either.
constexpr std::int64_t kLeastGraceMs = 200;
// The descriptor number the program finds its channel on.
constexpr int kChannelDescriptor = 3;
// How often an idle host looks whether its machine still exists (real time). A machine whose
// directory was removed (a test's or a demo's throw-away machine) takes its services with it.
constexpr int kMachineCheckIntervalMs = 1000;
constexpr int kFirstPrivateDescriptor = 10;

int sigchld_pipe[2] = {-1, -1};

void on_sigchld(int) {
  int saved = errno;
  char byte = 0;
  ssize_t ignored = ::write(sigchld_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// Real time: the host bounds how long programs take, which no clock rate shortens.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// A grace time of the programs' time as real time, never below kLeastGraceMs.
std::int64_t grace_ms(std::int64_t program_ms) { return std::max(kLeastGraceMs, program_ms / time_scale()); }

// All processes below this one, read from /proc.
std::vector<pid_t> descendants() {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      pid_t pid = 0;
      const char* name = entry->d_name;
      auto [end, ec] = std::from_chars(name, name + std::strlen(name), pid);
      if (ec != std::errc() || *end != '\0') continue;
      std::ifstream stat("/proc/" + std::string(name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      std::size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      pid_t parent = 0;
      if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
      children.emplace(parent, pid);
    }
    ::closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> queue{::getpid()};
  while (!queue.empty()) {
    pid_t parent = queue.back();
    queue.pop_back();
    auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      found.push_back(it->second);
      queue.push_back(it->second);
    }
  }
  return found;
}

void reap_all() {
  int status = 0;
  while (::waitpid(-1, &status, WNOHANG) > 0) {
  }
}

// Ends every process below this one: asked first, forced after the grace time.
void end_process_tree() {
  std::vector<pid_t> pids = descendants();
  if (pids.empty()) return;
  for (pid_t pid : pids) ::kill(pid, SIGTERM);
  const std::int64_t deadline = now_ms() + grace_ms(kTreeGraceMs);
  while (now_ms() < deadline) {
    reap_all();
    if (descendants().empty()) return;
    ::poll(nullptr, 0, 10);
  }
  // Forced: repeat until nothing is left, as a process may have started another meanwhile.
  for (int round = 0; round < 50; ++round) {
    pids = descendants();
    if (pids.empty()) break;
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
    ::poll(nullptr, 0, 10);
    reap_all();
  }
  reap_all();
}

class Host {
 public:
  Host(Machine machine, std::string name, std::string token, std::vector<std::string> arguments)
      : machine_(std::move(machine)), name_(std::move(name)), arguments_(std::move(arguments)) {
    record_.token = std::move(token);
    record_.status.current_state = static_cast<std::uint32_t>(ServiceState::StartPending);
  }

  int run() {
    Result<NamedMutex> running = NamedMutex::create(machine_, host_mutex_name(name_), true);
    if (!running || running->already_existed()) {
      log("another host runs this service already");
      return 1;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    auto endpoint = Endpoint::listen(machine_, endpoint_name(name_));
    if (!endpoint) {
      return fail(err::kServiceAlreadyRunning, "cannot hold the control endpoint: " + endpoint.status().message());
    }
    endpoint_ = std::move(*endpoint);
    if (!install_sigchld()) return fail(err::kAccessDenied, "cannot watch the service program");
    write_record();
    if (std::uint32_t code = start_program(); code != err::kSuccess) return fail(code, start_error_);
    write_record();
    loop();
    end_process_tree();
    if (!fs::is_directory(machine_.directory())) return 0;  // the machine is gone with its records
    finish();
    return 0;
  }

 private:
  void log(const std::string& line) {
    fs::append_file(log_path(machine_, name_), "zsvchost: " + name_ + ": " + line + "\n");
  }

  int fail(std::uint32_t code, const std::string& reason) {
    log(reason);
    record_.status = ServiceStatus{};
    record_.status.win32_exit_code = code;
    write_record();
    return 1;
  }

  void write_record() { fs::write_file_atomic(status_path(machine_, name_), encode_record(record_), fs::Flush::Lazily); }

  bool install_sigchld() {
    if (::pipe2(sigchld_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = on_sigchld;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    return ::sigaction(SIGCHLD, &action, nullptr) == 0;
  }

  std::uint32_t start_program() {
    auto registry = machine_.open_registry();
    if (!registry) {
      start_error_ = registry.status().message();
      return err::kAccessDenied;
    }
    Result<RegistryValue> image = (*registry)->get_value(RootKey::LocalMachine, service_key(name_), "ImagePath");
    if (!image && image.status().code() != Status::Code::NotFound) {
      start_error_ = image.status().message();
      return err::kAccessDenied;
    }
    const std::string command_line = image ? image->as_string() : std::string();
    std::vector<std::string> args = split_command_line(command_line);
    if (args.empty() || args[0].empty()) {
      start_error_ = "the service has no program (ImagePath)";
      return err::kFileNotFound;
    }
    std::optional<std::string> program = resolve_program(args[0], machine_.windows_directory());
    if (!program) {
      start_error_ = "program not found: " + args[0];
      return err::kFileNotFound;
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
      start_error_ = std::string("socketpair: ") + std::strerror(errno);
      return err::kAccessDenied;
    }
    // Both ends above the descriptors the program gets, so dup2 always makes a fresh one
    // (without close-on-exec) on the program's side.
    channel_ = ::fcntl(pair[0], F_DUPFD_CLOEXEC, kFirstPrivateDescriptor);
    int program_end = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kFirstPrivateDescriptor);
    ::close(pair[0]);
    ::close(pair[1]);

    std::vector<std::string> env = spawn::child_environment(
        command_line, args,
        {{"ZENTARI_MACHINE", machine_.directory()}, {kChannelVariable, std::to_string(kChannelDescriptor)}});

    spawn::SpawnSetup setup;
    const std::string log = log_path(machine_, name_);
    ::posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(setup.actions(), 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::posix_spawn_file_actions_adddup2(setup.actions(), 1, 2);
    ::posix_spawn_file_actions_adddup2(setup.actions(), program_end, kChannelDescriptor);
    // Nothing else of the host reaches the program (its lock, its endpoint, the registry).
    setup.pass_descriptors_below(kChannelDescriptor + 1);
    const std::string folder = machine_.windows_directory();
    if (fs::is_directory(folder)) setup.change_directory(folder);

    std::vector<char*> argv = spawn::pointers_to(args);
    std::vector<char*> envp = spawn::pointers_to(env);
    int rc = ::posix_spawn(&program_pid_, program->c_str(), setup.actions(), setup.attributes(), argv.data(),
                           envp.data());
    ::close(program_end);
    if (rc != 0) {
      start_error_ = "cannot start " + *program + ": " + std::strerror(rc);
      return err::kFileNotFound;
    }
    record_.status.process_id = program_pid_;
    return err::kSuccess;
  }

  // Serves the channel, the endpoint and the program's end until the program has ended (and,
  // once it reported stopped, at most the grace time longer).
  void loop() {
    while (program_running_) {
      std::vector<pollfd> fds{{sigchld_pipe[0], POLLIN, 0}, {channel_, POLLIN, 0}};
      if (!controller_) fds.push_back({endpoint_->native_handle(), POLLIN, 0});
      int timeout = -1;
      std::int64_t deadline = -1;
      if (controller_) deadline = control_deadline_;
      if (exit_deadline_ >= 0 && (deadline < 0 || exit_deadline_ < deadline)) deadline = exit_deadline_;
      if (deadline >= 0) timeout = static_cast<int>(std::max<std::int64_t>(0, deadline - now_ms()));
      if (timeout < 0 || timeout > kMachineCheckIntervalMs) timeout = kMachineCheckIntervalMs;
      int rc = ::poll(fds.data(), fds.size(), timeout);
      if (rc < 0 && errno != EINTR) break;
      if (!fs::is_directory(machine_.directory())) break;  // nothing left to report to: end it all
      if (fds[0].revents != 0) on_child_ended();
      if (!program_running_) break;
      if (fds[1].revents != 0) on_channel();
      if (fds.size() > 2 && fds[2].revents != 0) on_controller();
      const std::int64_t now = now_ms();
      if (controller_ && now >= control_deadline_) {
        answer_controller(err::kServiceRequestTimeout);
        ++late_answers_;
      }
      if (exit_deadline_ >= 0 && now >= exit_deadline_) {
        log("the program reported stopped but did not end; it is ended now");
        break;
      }
    }
  }

  void on_child_ended() {
    char bytes[64];
    while (::read(sigchld_pipe[0], bytes, sizeof bytes) > 0) {
    }
    int status = 0;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
      if (pid == program_pid_) program_running_ = false;
    }
  }

  void on_channel() {
    std::optional<std::string> message = local_socket::receive(channel_, 0);
    if (!message) {  // the program closed its channel: it ends (or ended) without the dispatcher
      ::close(channel_);
      channel_ = -1;
      return;
    }
    if (*message == "H") {
      record_.connected = true;
      write_record();
      // The service main gets the name it was started under first, as on Windows.
      std::vector<std::string> with_name{name_};
      with_name.insert(with_name.end(), arguments_.begin(), arguments_.end());
      std::string arguments;
      encode_arguments(with_name, arguments);
      local_socket::send(channel_, arguments);
    } else if (message->size() > 2 && message->compare(0, 2, "S ") == 0) {
      std::optional<ServiceStatus> status = decode_status(message->substr(2));
      if (!status || !reportable(*status)) return;
      status->process_id = program_pid_;
      record_.status = *status;
      if (status->state() == ServiceState::Stopped) {
        // Stopped is recorded only once the program and everything it left behind have ended,
        // so a start right after a stop finds the service free.
        stop_report_ = *status;
        record_.status.current_state = static_cast<std::uint32_t>(ServiceState::StopPending);
        record_.status.controls_accepted = 0;
        local_socket::send(channel_, "Q");
        if (exit_deadline_ < 0) exit_deadline_ = now_ms() + grace_ms(kExitGraceMs);
      }
      write_record();
    } else if (*message == "D") {
      if (late_answers_ > 0) {
        --late_answers_;
      } else if (controller_) {
        answer_controller(err::kSuccess);
      }
    }
  }

  void on_controller() {
    std::optional<Endpoint::Request> request = endpoint_->next_request(0);
    if (!request) return;
    const std::string& text = request->text();
    std::uint32_t control = 0;
    bool parsed = false;
    if (text.size() > 2 && text.compare(0, 2, "C ") == 0) {
      auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), control);
      parsed = ec == std::errc() && end == text.data() + text.size();
    }
    std::uint32_t admissible = parsed ? control_admissible(record_.status, control) : err::kInvalidParameter;
    if (admissible == err::kSuccess && (channel_ < 0 || !local_socket::send(channel_, "C " + std::to_string(control))))
      admissible = err::kServiceNotActive;
    if (admissible != err::kSuccess) {
      request->reply("R " + std::to_string(admissible) + " " + encode_status(record_.status));
      return;
    }
    controller_ = std::move(request);
    control_deadline_ = now_ms() + kServiceRequestTimeoutMs;
  }

  void answer_controller(std::uint32_t code) {
    if (!controller_) return;
    controller_->reply("R " + std::to_string(code) + " " + encode_status(record_.status));
    controller_.reset();
  }

  void finish() {
    if (stop_report_) {
      record_.status = *stop_report_;
    } else {
      log("the program ended without reporting stopped");
      ServiceStatus stopped;
      stopped.win32_exit_code = err::kProcessAborted;
      record_.status = stopped;
    }
    record_.status.process_id = 0;
    record_.status.controls_accepted = 0;
    record_.status.check_point = 0;
    record_.status.wait_hint = 0;
    write_record();
    answer_controller(err::kSuccess);
    endpoint_.reset();
    auto registry = machine_.open_registry();
    if (registry && (*registry)->get_value(RootKey::LocalMachine, service_key(name_), kDeleteFlagValue)) {
      (*registry)->delete_key(RootKey::LocalMachine, service_key(name_));
      fs::remove_file(status_path(machine_, name_));
    }
  }

  Machine machine_;
  std::string name_;
  std::vector<std::string> arguments_;
  StatusRecord record_;
  std::optional<ServiceStatus> stop_report_;  // what the program reported when it stopped
  std::unique_ptr<Endpoint> endpoint_;
  std::optional<Endpoint::Request> controller_;
  std::int64_t control_deadline_ = -1;
  std::int64_t exit_deadline_ = -1;
  int late_answers_ = 0;
  int channel_ = -1;
  pid_t program_pid_ = 0;
  bool program_running_ = true;
  std::string start_error_;
};

}  // namespace

int service_host_main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: zsvchost <machine directory> <service name> <start token> [arguments...]\n");
    return 2;
  }
  std::vector<std::string> arguments(argv + 4, argv + argc);
  Host host(Machine(argv[1]), argv[2], argv[3], std::move(arguments));
  return host.run();
}

}  // namespace platform
