// CVmDbgOutA: the front of the trace channel. It picks the first trace file implementation whose
// library is there and forwards every call; without one every call does nothing.
#include "agent/trace_channel.h"

#include <cstdlib>
#include <optional>

#include "platform/machine_context.h"
#include "platform/registry.h"
#include "trace_log_file.h"

// Holds the chosen file, or nullptr when no implementation was available.
struct CVmDbgOutA::Impl {
  std::unique_ptr<IVmLogFileA> file;
};

namespace {

std::unique_ptr<IVmLogFileA> first_available_log_file(platform::Registry* registry) {
  std::unique_ptr<platform::Registry> own_registry;
  // Only when no registry is given and ZENTARI_MACHINE is set does it open a registry of its own.
  // That registry lives until this function returns, which is enough because the newer
  // implementation reads the registry only while it is built.
  if (registry == nullptr && std::getenv("ZENTARI_MACHINE") != nullptr) {
    if (auto machine = platform::MachineContext::for_this_process()) {
      if (auto opened = (*machine)->open_registry()) {
        own_registry = std::move(*opened);
        registry = own_registry.get();
      }
    }
  }
  // The newer library is preferred. The older one is tried only when the newer one did not load
  // with all its entry points.
  if (auto file = VMDBGOUT_NEW_WRAP::CreateLogFileA(registry); file && file->IsAvailable()) return file;
  if (auto file = VMDBGOUT_OLD_WRAP::CreateLogFileA(); file && file->IsAvailable()) return file;
  return nullptr;
}

}  // namespace

CVmDbgOutA::CVmDbgOutA(platform::Registry* registry) : impl_(std::make_unique<Impl>()) {
  impl_->file = first_available_log_file(registry);
}

CVmDbgOutA::~CVmDbgOutA() = default;

// True when the file accepted the open, that is, returned a nonzero count.
bool CVmDbgOutA::Open(const char* tag) { return impl_->file && impl_->file->Open(tag) != 0; }

void CVmDbgOutA::Close() {
  if (impl_->file) impl_->file->Close();
}

bool CVmDbgOutA::IsAvailable() const { return impl_->file && impl_->file->IsAvailable(); }
bool CVmDbgOutA::IsOpen() const { return impl_->file && impl_->file->IsOpen(); }

int CVmDbgOutA::TraceWrite(unsigned level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = TraceWriteV(level, format, args);
  va_end(args);
  return result;
}

int CVmDbgOutA::TraceWriteV(unsigned level, const char* format, va_list args) {
  // Without a file or a format nothing is written, and 0 is returned.
  if (!impl_->file || format == nullptr) return 0;
  return impl_->file->TraceWriteV(level, format, args);
}

int CVmDbgOutA::DumpWrite(unsigned level, const void* data, std::size_t size) {
  if (!impl_->file || data == nullptr) return 0;
  return impl_->file->DumpWrite(level, data, size);
}

namespace trace_channel {

std::string ExpandEnvironmentText(const std::string& text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Only a %NAME% pair whose name is set gets replaced. An empty or unset name and a lone % stay
    // as they are. With A unset, "%A%B%" stays "%A%B%": "%A%" is copied, and the search resumes
    // after its closing %, where "B%" holds no pair.
    const std::size_t open = text.find('%', pos);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += value;
    } else {
      out.append(text, open, close - open + 1);
    }
    // Resuming after the closing % keeps that % from opening the next pair.
    pos = close + 1;
  }
  return out;
}

}  // namespace trace_channel
