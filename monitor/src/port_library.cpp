/*
 * Binds the port library's nine entry points into a PortLibrary table of callables, so callers can
 * always call every member. Construction fills the table with stubs that return 0. load() picks a
 * file name from the system version and hands it to load_file(). load_file() first falls back to
 * stubs, then looks up all nine names, and swaps them in only when every one is found. The loaded
 * module is kept in library_, so the bound entry points stay valid for as long as the object
 * lives, and a move carries the table and the module together.
 */
#include "port_library.h"

#include <utility>

#include "platform/host.h"
#include "platform/library.h"
#include "platform/machine_context.h"

namespace orvek {

namespace {

// With these stubs, open_printer_port gives handle 0, which has_handle() treats as no handle. So
// exchange() and the parallel-port check return 0 or false instead of reaching a library.
void install_stubs(PortLibrary& lib) {
  lib.open_printer_port = [](const char*) -> VmPortHandle { return 0; };
  lib.get_port = [](VmPortHandle, std::int32_t) -> std::int32_t { return 0; };
  lib.release_port = [](VmPortHandle) {};
  lib.close_printer = [](VmPortHandle) {};
  lib.get_1284_id = [](VmPortHandle, unsigned char*, std::uint32_t, std::uint32_t*) -> std::int32_t { return 0; };
  lib.get_status = [](VmPortHandle, std::uint32_t*, std::uint32_t, std::uint32_t*) -> std::int32_t { return 0; };
  lib.read_port = [](VmPortHandle, char*, std::uint32_t, std::uint32_t*) -> std::int32_t { return 0; };
  lib.write_port = [](VmPortHandle, const char*, std::uint32_t, std::uint32_t*) -> std::int32_t { return 0; };
  lib.get_symlink_name = [](VmPortHandle, char*, std::uint32_t) -> std::int32_t { return 0; };
}

}  // namespace

PortLibrary::PortLibrary() { install_stubs(*this); }
PortLibrary::~PortLibrary() = default;
PortLibrary::PortLibrary(PortLibrary&&) noexcept = default;
PortLibrary& PortLibrary::operator=(PortLibrary&&) noexcept = default;

// Example: version 4.1 gives kPortLibraryNameV4, while 4.0 or 5.2 give kPortLibraryName.
std::string PortLibrary::file_name_for(const platform::OsVersion& version) {
  return (version.major == 4 && version.minor != 0) ? kPortLibraryNameV4 : kPortLibraryName;
}

bool PortLibrary::load(const platform::OsVersion& version) { return load_file(file_name_for(version)); }

bool PortLibrary::load(const platform::MachineContext& machine) { return load(platform::os_version(machine)); }

bool PortLibrary::load_file(const std::string& file_name) {
  // Whatever was bound before goes; a failed load leaves stubs only.
  install_stubs(*this);
  library_.reset();

  auto library = platform::Library::load(file_name);
  // The table keeps its stubs, and loaded() stays false.
  if (!library) return false;

  auto open = library->function<VmOpenLMPrinterPortFn>("vmOpenLMPrinterPort");
  auto get = library->function<VmGetLMPortFn>("vmGetLMPort");
  auto release = library->function<VmReleaseLMPortFn>("vmReleaseLMPort");
  auto close = library->function<VmCloseLMPrinterFn>("vmCloseLMPrinter");
  auto id = library->function<VmGet1284IDFn>("vmGet1284ID");
  auto status = library->function<VmGetStatusFn>("vmGetStatus");
  auto read = library->function<VmReadPortFn>("vmReadPort");
  auto write = library->function<VmWritePortFn>("vmWritePort");
  auto symlink = library->function<VmGetSymlinkNameFn>("vmGetSymlinkName");
  // All nine must be there; a library without one of them counts as missing.
  if (!open || !get || !release || !close || !id || !status || !read || !write || !symlink) return false;

  // Nothing is assigned until all nine lookups succeed, so the table never mixes library entry
  // points with stubs.
  open_printer_port = open;
  get_port = get;
  release_port = release;
  close_printer = close;
  get_1284_id = id;
  get_status = status;
  read_port = read;
  write_port = write;
  get_symlink_name = symlink;
  // From here loaded() is true, and the module stays mapped until this object is destroyed or
  // assigned over.
  library_ = std::move(*library);
  return true;
}

}  // namespace orvek
