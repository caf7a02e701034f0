// A stand-in port library file for the binding tests: all nine entry points, each answering in a
// way the test can recognise.
#include <cstdint>
#include <cstring>

// The handle type of the port library's interface.
using VmPortHandle = std::intptr_t;

extern "C" {

VmPortHandle vmOpenLMPrinterPort(const char* printer_name) {
  return printer_name != nullptr && std::strcmp(printer_name, "Known") == 0 ? 5 : 0;
}
std::int32_t vmGetLMPort(VmPortHandle handle, std::int32_t mode) { return handle == 5 && mode == 1 ? 1 : 0; }
void vmReleaseLMPort(VmPortHandle) {}
void vmCloseLMPrinter(VmPortHandle) {}
std::int32_t vmGet1284ID(VmPortHandle, unsigned char* buffer, std::uint32_t size, std::uint32_t* length) {
  static const char kId[] = "MFG:Double;CMD:PJL;";
  const std::uint32_t n = sizeof kId - 1;
  if (size < n + 2) return 0;
  buffer[0] = 0;
  buffer[1] = static_cast<unsigned char>(n);
  std::memcpy(buffer + 2, kId, n);
  *length = n;
  return 1;
}
std::int32_t vmGetStatus(VmPortHandle, std::uint32_t* status, std::uint32_t, std::uint32_t* returned) {
  *status = 0x58;
  *returned = 4;
  return 1;
}
std::int32_t vmReadPort(VmPortHandle, char* buffer, std::uint32_t size, std::uint32_t* count) {
  static const char kReply[] = "hello";
  *count = size < 5 ? size : 5;
  std::memcpy(buffer, kReply, *count);
  return 1;
}
std::int32_t vmWritePort(VmPortHandle, const char*, std::uint32_t, std::uint32_t* written) {
  *written = 0;
  return 0;
}
std::int32_t vmGetSymlinkName(VmPortHandle, char*, std::uint32_t) { return 0; }

}  // extern "C"
