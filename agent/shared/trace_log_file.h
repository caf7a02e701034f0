#pragma once
// The two trace file implementations behind CVmDbgOutA, each over its own library binding
// (CVmLogAPI). Both namespaces keep the names the trace libraries' users know them by.
#include <memory>
#include <string>

#include "agent/trace_channel.h"

namespace platform {
class Library;
class Registry;
}  // namespace platform

namespace trace_channel {

// The nesting of opens that both implementations share: the first open reaches the library and
// counts only when the library accepts; later opens only count; the last close reaches it again.
class OpenCount {
 public:
  template <typename OpenFn>
  int Open(OpenFn&& library_open) {
    if (count_ > 0) return ++count_;
    if (library_open() == 0) return 0;
    count_ = 1;
    opened_once_ = true;
    return count_;
  }
  template <typename CloseFn>
  int Close(CloseFn&& library_close) {
    if (count_ == 0) return 0;
    if (--count_ == 0) return library_close();
    return count_;
  }
  bool opened_once() const { return opened_once_; }
  int count() const { return count_; }

 private:
  int count_ = 0;
  bool opened_once_ = false;
};

// The tag as the libraries receive it: at most kTraceTagChars characters.
inline std::string CutTag(const char* tag) {
  std::string text = tag == nullptr ? "" : tag;
  if (text.size() > kTraceTagChars) text.resize(kTraceTagChars);
  return text;
}

}  // namespace trace_channel

namespace VMDBGOUT_NEW_WRAP {
// Library path from the registry (nullptr: none configured) or "VmLogAPI.dll".
std::unique_ptr<IVmLogFileA> CreateLogFileA(platform::Registry* registry);
}  // namespace VMDBGOUT_NEW_WRAP

namespace VMDBGOUT_OLD_WRAP {
std::unique_ptr<IVmLogFileA> CreateLogFileA();
}  // namespace VMDBGOUT_OLD_WRAP
