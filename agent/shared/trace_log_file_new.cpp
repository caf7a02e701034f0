// VMDBGOUT_NEW_WRAP: the trace file over the newer trace library, whose path an administrator may
// set in the registry. Lines are formatted here and handed over as finished text.
#include <cstdio>
#include <cwchar>
#include <optional>

#include "platform/library.h"
#include "platform/registry.h"
#include "trace_log_file.h"

namespace VMDBGOUT_NEW_WRAP {
namespace {

// Loaded by name when the registry gives no usable path.
constexpr const char* kDefaultLibraryName = "VmLogAPI.dll";

using OpenAFn = int (*)(const char*);
using CloseAFn = int (*)(const char*);
using TraceWriteAFn = int (*)(const char*, unsigned, const char*);
using DumpWriteAFn = int (*)(const char*, unsigned, const void*, unsigned);
using OpenWFn = int (*)(const wchar_t*);
using CloseWFn = int (*)(const wchar_t*);
using TraceWriteWFn = int (*)(const wchar_t*, unsigned, const wchar_t*);
using DumpWriteWFn = int (*)(const wchar_t*, unsigned, const void*, unsigned);

// The binding of the library: usable only when every entry point was found.
class CVmLogAPI {
 public:
  explicit CVmLogAPI(platform::Registry* registry) {
    auto loaded = platform::Library::load(library_name(registry));
    if (!loaded) return;
    library_ = std::move(*loaded);
    open_a = library_->function<OpenAFn>("OpenA");
    close_a = library_->function<CloseAFn>("CloseA");
    trace_write_a = library_->function<TraceWriteAFn>("TraceWriteA");
    dump_write_a = library_->function<DumpWriteAFn>("DumpWriteA");
    // The wide entry points are only looked up and not kept. A library lacking any of them is
    // refused just like one lacking an ANSI entry point.
    const bool wide = library_->symbol("OpenW") && library_->symbol("CloseW") && library_->symbol("TraceWriteW") &&
                      library_->symbol("DumpWriteW");
    // Dropping the library makes loaded() false. Every call of CVmLogFileA then returns 0, and
    // CVmDbgOutA moves on to the older library.
    if (!(open_a && close_a && trace_write_a && dump_write_a && wide)) library_.reset();
  }
  bool loaded() const { return library_.has_value(); }

  OpenAFn open_a = nullptr;
  CloseAFn close_a = nullptr;
  TraceWriteAFn trace_write_a = nullptr;
  DumpWriteAFn dump_write_a = nullptr;

 private:
  // The configured path when it names an existing file, else the default name.
  static std::string library_name(platform::Registry* registry) {
    // The configured path is used only if each check passes in turn. It must be a string value of
    // 1 to kVmLogApiPathChars characters, still within that limit after %NAME% expansion, and
    // resolvable by library_file_for. Any failure falls back to the default name.
    if (registry == nullptr) return kDefaultLibraryName;
    const auto value = registry->get_value(platform::RootKey::LocalMachine, kVmUtilitiesKeyPath, kVmLogApiValueName);
    if (!value || value->type != platform::ValueType::String) return kDefaultLibraryName;
    std::string path = value->as_string();
    if (path.empty() || path.size() > kVmLogApiPathChars) return kDefaultLibraryName;
    path = trace_channel::ExpandEnvironmentText(path);
    if (path.size() > kVmLogApiPathChars || platform::library_file_for(path).empty()) return kDefaultLibraryName;
    return path;
  }

  std::optional<platform::Library> library_;
};

class CVmLogFileA : public IVmLogFileA {
 public:
  explicit CVmLogFileA(platform::Registry* registry) : api_(registry) {}
  ~CVmLogFileA() override {
    // A channel dropped while open releases the library's side too.
    if (api_.loaded() && opens_.count() > 0) api_.close_a(tag_.c_str());
  }

  bool IsAvailable() const override { return api_.loaded(); }
  // Tells whether any open was ever accepted, not whether one is still counted. The writes below
  // use it as their gate.
  bool IsOpen() const override { return api_.loaded() && opens_.opened_once(); }

  int Open(const char* tag) override {
    if (!api_.loaded()) return 0;
    // Only the first of nested opens takes the tag. Later opens keep it, whatever tag they pass.
    if (opens_.count() == 0) tag_ = trace_channel::CutTag(tag);
    return opens_.Open([&] { return api_.open_a(tag_.c_str()); });
  }
  int Close() override {
    if (!api_.loaded()) return 0;
    // Only the close that brings the count to 0 reaches the library.
    return opens_.Close([&] { return api_.close_a(tag_.c_str()); });
  }
  int TraceWriteV(unsigned level, const char* format, va_list args) override {
    if (!IsOpen()) return 0;
    char line[kTraceLineChars + 1];
    // vsnprintf cuts longer lines to kTraceLineChars characters. Only a formatting error gives 0.
    if (std::vsnprintf(line, sizeof line, format, args) < 0) return 0;
    return api_.trace_write_a(tag_.c_str(), level, line);
  }
  int DumpWrite(unsigned level, const void* data, std::size_t size) override {
    if (!IsOpen()) return 0;
    // The size is narrowed to the library's unsigned length.
    return api_.dump_write_a(tag_.c_str(), level, data, static_cast<unsigned>(size));
  }

 private:
  CVmLogAPI api_;
  trace_channel::OpenCount opens_;
  std::string tag_;
};

}  // namespace

std::unique_ptr<IVmLogFileA> CreateLogFileA(platform::Registry* registry) {
  // Always returns an object. Whether its library loaded is for the caller to ask through
  // IsAvailable.
  return std::make_unique<CVmLogFileA>(registry);
}

}  // namespace VMDBGOUT_NEW_WRAP
