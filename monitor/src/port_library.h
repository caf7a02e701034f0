#pragma once
// The maker's port library as the monitor binds it: nine entry points looked up by name in
// "vmlm03a.dll" (or "vmif03a.dll" on version 4 systems with a non-zero minor version). It gives the
// back channel of a printer port: the reply, the IEEE 1284 device ID, the parallel status byte, and
// the acquire/release that keeps other users of the port out during an exchange.
//
// The entry points are held as callables so that tests can put a table of their own in place of
// the library. A table whose library did not load holds stubs that return 0 for every call.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/library.h"
#include "portlib/port_library_abi.h"

namespace platform {
class MachineContext;
struct OsVersion;
}  // namespace platform

namespace orvek {

inline constexpr char kPortLibraryName[] = "vmlm03a.dll";
// The variant for version 4 systems with a non-zero minor version.
inline constexpr char kPortLibraryNameV4[] = "vmif03a.dll";
// The size of the status word vmGetStatus fills.
inline constexpr std::uint32_t kStatusWordSize = 4;
// The value handed to vmGetLMPort when acquiring a port.
inline constexpr std::int32_t kAcquireMode = 1;

struct PortLibrary {
  std::function<VmPortHandle(const char* printer_name)> open_printer_port;                 // vmOpenLMPrinterPort
  std::function<std::int32_t(VmPortHandle handle, std::int32_t mode)> get_port;            // vmGetLMPort
  std::function<void(VmPortHandle handle)> release_port;                                   // vmReleaseLMPort
  std::function<void(VmPortHandle handle)> close_printer;                                  // vmCloseLMPrinter
  std::function<std::int32_t(VmPortHandle, unsigned char*, std::uint32_t, std::uint32_t*)> get_1284_id;  // vmGet1284ID
  std::function<std::int32_t(VmPortHandle, std::uint32_t*, std::uint32_t, std::uint32_t*)> get_status;   // vmGetStatus
  std::function<std::int32_t(VmPortHandle, char*, std::uint32_t, std::uint32_t*)> read_port;             // vmReadPort
  std::function<std::int32_t(VmPortHandle, const char*, std::uint32_t, std::uint32_t*)> write_port;      // vmWritePort (never called)
  std::function<std::int32_t(VmPortHandle, char*, std::uint32_t)> get_symlink_name;                      // vmGetSymlinkName (never called)

  // Every entry point a stub that returns 0 (what the monitor sees when the library is missing).
  PortLibrary();
  ~PortLibrary();
  PortLibrary(PortLibrary&&) noexcept;
  PortLibrary& operator=(PortLibrary&&) noexcept;

  // The file to load for this system version.
  static std::string file_name_for(const platform::OsVersion& version);

  // Loads the library file chosen for `version` and binds all nine entry points. When the file
  // does not load or an entry point is missing, every entry point becomes a stub and the result
  // is false. The library stays loaded as long as this object lives.
  bool load(const platform::OsVersion& version);
  bool load(const platform::MachineContext& machine);
  // The same with a file named by the caller.
  bool load_file(const std::string& file_name);

  bool loaded() const { return library_.has_value(); }

 private:
  std::optional<platform::Library> library_;
};

// A handle the port library gave back that names no port.
inline bool is_valid_port_handle(VmPortHandle handle) { return handle != 0 && handle != -1; }

}  // namespace orvek
