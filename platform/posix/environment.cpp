// The environment of this process, through the C library's setenv and unsetenv.
#include "platform/environment.h"

#include <cerrno>
#include <cstdlib>

#include "os_error.h"

namespace platform {

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Status set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  if (name.empty() || name.find_first_of(std::string("=\0", 2)) != std::string::npos) {
    return Status::error(Status::Code::InvalidArgument,
                         "cannot set the environment variable \"" + name + "\": the name is empty or holds '='");
  }
  if (value && value->find('\0') != std::string::npos) {
    // The system keeps C strings: everything after the NUL would be lost without a word.
    return Status::error(Status::Code::InvalidArgument,
                         "cannot set the environment variable " + name + ": the value holds a NUL character");
  }
  const int result = value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  if (result != 0) return posix::os_error(value ? "set the environment variable" : "remove the environment variable", name, errno);
  return Status();
}

}  // namespace platform
