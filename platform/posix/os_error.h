#pragma once
// The system's error number turned into a Status where the failure happens, with the operation
// and the object named, so no caller ever has to read errno after another call may have set it.
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/status.h"

namespace platform::posix {

inline Status::Code code_of_errno(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return Status::Code::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return Status::Code::AccessDenied;
    case EBUSY:
    case EAGAIN:
      return Status::Code::Busy;
    case EINVAL:
    case ENAMETOOLONG:
      return Status::Code::InvalidArgument;
    default:
      return Status::Code::IoError;
  }
}

// "cannot <what> <path>: <system's reason>".
inline Status os_error(const std::string& what, const std::string& path, int error_number) {
  return Status::system_error(code_of_errno(error_number), "cannot " + what + " " + path + ": " + std::strerror(error_number),
                              error_number);
}

}  // namespace platform::posix
