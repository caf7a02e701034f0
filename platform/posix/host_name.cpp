// The host name from gethostname().
#include "host_name.h"

#include <unistd.h>

#include <climits>

#include "platform/limits.h"
#include "platform/text.h"

namespace platform::os {

std::string upper_case_host_name() {
  // HOST_NAME_MAX excludes the terminator; gethostname may leave the buffer unterminated when
  // the name is cut, hence the extra zeroed byte.
  std::string buffer(HOST_NAME_MAX + 1, '\0');
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  buffer.resize(buffer.find('\0'));
  if (buffer.size() > kMaxPathChars) buffer.resize(kMaxPathChars);
  return text::upper(buffer);
}

}  // namespace platform::os
