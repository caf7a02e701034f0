// Starting a service's host detached from its starter: fork, a new session, fork again, exec.
// The starter keeps no child (the middle process ends at once and is reaped here), the host
// survives the starter, and a pipe closed by the exec tells whether the host program runs.
// Between fork and exec only async-signal-safe calls are made: the starter may have threads.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "service_host_launch.h"
#include "service_records.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace platform {
namespace {

// The folder of the platform library: the host program is installed beside it.
std::string platform_library_directory() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&launch_service_host), &info) != 0 && info.dli_fname != nullptr) {
    std::string path = info.dli_fname;
    if (!path.empty() && path.front() != '/') path = fs::join(fs::current_directory(), path);
    return fs::directory_of(path);
  }
  return fs::executable_directory();
}

}  // namespace

ServiceResult launch_service_host(const Machine& machine, const std::string& name, const std::string& token,
                                  const std::vector<std::string>& arguments) {
  const std::string program = fs::join(platform_library_directory(), kServiceHostProgram);
  if (::access(program.c_str(), X_OK) != 0)
    return service_records::failure(service_error::kFileNotFound, name, "the machine's service host " + program + " is missing");

  std::vector<std::string> args{program, machine.directory(), name, token};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return service_records::failure(service_error::kAccessDenied, name, std::string("pipe: ") + std::strerror(errno));

  pid_t middle = ::fork();
  if (middle < 0) {
    int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    return service_records::failure(service_error::kAccessDenied, name, std::string("fork: ") + std::strerror(code));
  }
  if (middle == 0) {
    ::setsid();
    pid_t host = ::fork();
    if (host != 0) ::_exit(host < 0 ? 1 : 0);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2) ::close(null);
    }
    ::execv(argv[0], argv.data());
    int code = errno;
    ssize_t ignored = ::write(report[1], &code, sizeof code);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &exec_error, sizeof exec_error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n > 0)
    return service_records::failure(service_error::kFileNotFound, name,
                                    "cannot start the service host " + program + ": " + std::strerror(exec_error));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return service_records::failure(service_error::kAccessDenied, name, "cannot detach the service host");
  return {};
}

}  // namespace platform
