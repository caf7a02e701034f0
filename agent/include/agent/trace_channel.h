#pragma once
// The optional trace channel of the agent service and the mailer: CVmDbgOutA writes tagged lines
// to an outside trace library when one is installed and does nothing at all when none is. The
// front keeps one trace file object (IVmLogFileA); two implementations are tried in order:
//
//  1. VMDBGOUT_NEW_WRAP: the library named by HKLM "Software\Velmora\VmUtilities" value
//     "VmLogAPI" (environment variables expanded), else "VmLogAPI.dll" by the normal search.
//     Used only when it exports all of OpenA, CloseA, TraceWriteA, DumpWriteA, OpenW, CloseW,
//     TraceWriteW, DumpWriteW. Lines are formatted here (at most kTraceLineChars) and passed as text:
//       int OpenA(const char* tag);          int CloseA(const char* tag);
//       int TraceWriteA(const char* tag, unsigned level, const char* text);
//       int DumpWriteA(const char* tag, unsigned level, const void* data, unsigned size);
//     and the same with wchar_t text for the W names.
//  2. VMDBGOUT_OLD_WRAP: "VmDbgOut.dll" (narrow) and "ZaVudOvI.dll" (wide), each used when it
//     exports DebugOpen, DebugClose, TraceWrite, DumpWrite. The format and its arguments go to
//     the library unformatted:
//       int DebugOpen(const char* tag);      int DebugClose(const char* tag);
//       int TraceWrite(const char* tag, unsigned level, const char* format, va_list args);
//       int DumpWrite(const char* tag, unsigned level, const void* data, unsigned size);
//
// Opens nest: the first Open calls the library's open and counts only when it returns non-zero;
// later opens only count; the last Close calls the library's close. Every operation on a channel
// without a library returns 0. Usage:
//
//   CVmDbgOutA trace;                      // finds the machine's registry itself
//   if (trace.Open("ZNML")) trace.TraceWrite(kTraceLevelInfo, "%s started\n", "ZNML");
//   trace.Close();
#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>

namespace platform {
class Registry;
}

// Tags are cut to this many characters.
inline constexpr std::size_t kTraceTagChars = 5;
// A formatted trace line holds at most this many characters (new interface).
inline constexpr std::size_t kTraceLineChars = 1023;
// The level of the start and end lines of a program's trace.
inline constexpr unsigned kTraceLevelInfo = 0x40000;
// Where the new interface's library path may be configured.
inline constexpr const char* kVmUtilitiesKeyPath = "Software\\Velmora\\VmUtilities";
inline constexpr const char* kVmLogApiValueName = "VmLogAPI";
inline constexpr std::size_t kVmLogApiPathChars = 260;

// One trace file: the interface both implementations offer (slot order of the original objects).
class IVmLogFileA {
 public:
  virtual ~IVmLogFileA() = default;
  virtual bool IsAvailable() const = 0;  // the library is loaded with every entry point
  virtual bool IsOpen() const = 0;       // available and opened at least once
  virtual int Open(const char* tag) = 0;
  virtual int Close() = 0;
  virtual int TraceWriteV(unsigned level, const char* format, va_list args) = 0;
  virtual int DumpWrite(unsigned level, const void* data, std::size_t size) = 0;
};

class CVmDbgOutA {
 public:
  // registry: where the new interface's library path is looked up; nullptr opens the registry of
  // the machine named by the environment (and skips the lookup when there is none).
  explicit CVmDbgOutA(platform::Registry* registry = nullptr);
  ~CVmDbgOutA();
  CVmDbgOutA(const CVmDbgOutA&) = delete;
  CVmDbgOutA& operator=(const CVmDbgOutA&) = delete;

  // True when a trace library is there and accepted the tag (or an open is already counted).
  bool Open(const char* tag);
  void Close();
  bool IsAvailable() const;
  bool IsOpen() const;
  int TraceWrite(unsigned level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int TraceWriteV(unsigned level, const char* format, va_list args);
  int DumpWrite(unsigned level, const void* data, std::size_t size);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

namespace trace_channel {
// "%NAME%" replaced by the environment variable's value (kept as written when unset), the way
// the system expands registry paths.
std::string ExpandEnvironmentText(const std::string& text);
}  // namespace trace_channel
