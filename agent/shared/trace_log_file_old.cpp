// VMDBGOUT_OLD_WRAP: the trace file over the older pair of trace libraries, one for narrow and one
// for wide text. The format and its arguments are handed over unformatted.
#include <optional>

#include "platform/library.h"
#include "trace_log_file.h"

namespace VMDBGOUT_OLD_WRAP {
namespace {

constexpr const char* kNarrowLibraryName = "VmDbgOut.dll";
constexpr const char* kWideLibraryName = "ZaVudOvI.dll";

using DebugOpenFn = int (*)(const char*);
using DebugCloseFn = int (*)(const char*);
using TraceWriteFn = int (*)(const char*, unsigned, const char*, va_list);
using DumpWriteFn = int (*)(const char*, unsigned, const void*, unsigned);

// One of the two libraries, usable when it exports all four entry points.
struct DebugLibrary {
  explicit DebugLibrary(const char* name) {
    auto loaded = platform::Library::load(name);
    if (!loaded) return;
    library = std::move(*loaded);
    debug_open = library->function<DebugOpenFn>("DebugOpen");
    debug_close = library->function<DebugCloseFn>("DebugClose");
    trace_write = library->function<TraceWriteFn>("TraceWrite");
    dump_write = library->function<DumpWriteFn>("DumpWrite");
    if (!(debug_open && debug_close && trace_write && dump_write)) library.reset();
  }
  bool loaded() const { return library.has_value(); }

  std::optional<platform::Library> library;
  DebugOpenFn debug_open = nullptr;
  DebugCloseFn debug_close = nullptr;
  TraceWriteFn trace_write = nullptr;
  DumpWriteFn dump_write = nullptr;
};

// The binding of both libraries; the narrow trace file uses the narrow one.
class CVmLogAPI {
 public:
  CVmLogAPI() : narrow(kNarrowLibraryName), wide(kWideLibraryName) {}
  DebugLibrary narrow;
  DebugLibrary wide;  // for the wide twin, which this system does not use
};

class CVmLogFileA : public IVmLogFileA {
 public:
  ~CVmLogFileA() override {
    if (api_.narrow.loaded() && opens_.count() > 0) api_.narrow.debug_close(tag_.c_str());
  }

  bool IsAvailable() const override { return api_.narrow.loaded(); }
  bool IsOpen() const override { return api_.narrow.loaded() && opens_.opened_once(); }

  int Open(const char* tag) override {
    if (!api_.narrow.loaded()) return 0;
    if (opens_.count() == 0) tag_ = trace_channel::CutTag(tag);
    return opens_.Open([&] { return api_.narrow.debug_open(tag_.c_str()); });
  }
  int Close() override {
    if (!api_.narrow.loaded()) return 0;
    return opens_.Close([&] { return api_.narrow.debug_close(tag_.c_str()); });
  }
  int TraceWriteV(unsigned level, const char* format, va_list args) override {
    if (!IsOpen()) return 0;
    return api_.narrow.trace_write(tag_.c_str(), level, format, args);
  }
  int DumpWrite(unsigned level, const void* data, std::size_t size) override {
    if (!IsOpen()) return 0;
    return api_.narrow.dump_write(tag_.c_str(), level, data, static_cast<unsigned>(size));
  }

 private:
  CVmLogAPI api_;
  trace_channel::OpenCount opens_;
  std::string tag_;
};

}  // namespace

std::unique_ptr<IVmLogFileA> CreateLogFileA() { return std::make_unique<CVmLogFileA>(); }

}  // namespace VMDBGOUT_OLD_WRAP
