// The port library's entry points over the device channels of the emulated machine's spooler.
// A handle stands for a printer's port: opening it finds the printer in the spooler, the printer's
// port and the port's device, and shares the port's channel with the spooler's job delivery, so
// what a program prints and what it reads back here travel on one connection.
// No exception leaves these functions: each one catches everything and reports failure.
#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>
#include <type_traits>

#include "platform/device_channel.h"
#include "platform/machine_context.h"
#include "platform/spooler.h"
#include "port_handles.h"
#include "portlib/port_library_abi.h"

namespace {

using portlib::OpenPort;
using portlib::port_handles;

// How long a read waits for the device to say something (program time; the channel scales it).
constexpr int kReadWaitMs = 100;
constexpr std::size_t kIdPrefixBytes = 2;
constexpr std::size_t kMaxIdPrefixValue = 0xFFFF;
constexpr std::uint32_t kStatusSize = sizeof(std::uint32_t);

void report(const std::string& what) { std::cerr << "port library: " << what << "\n"; }

std::optional<OpenPort> open_printer_port(const std::string& printer_name) {
  auto machine = platform::MachineContext::for_this_process();
  if (!machine) {
    report("no machine: " + machine.status().message());
    return std::nullopt;
  }
  auto spooler = (*machine)->open_spooler();
  if (!spooler) {
    report(spooler.status().message());
    return std::nullopt;
  }
  auto printer = (*spooler)->open_printer(printer_name);
  auto info = printer ? (*printer)->info() : platform::Result<platform::PrinterInfo>(printer.status());
  if (!info) {
    const bool absent = info.status().code() == platform::Status::Code::NotFound;
    report(absent ? "no printer \"" + printer_name + "\"" : info.status().message());
    return std::nullopt;
  }
  auto port = (*spooler)->port(info->port);
  if (!port) {
    const bool absent = port.status().code() == platform::Status::Code::NotFound;
    report(absent ? "printer \"" + printer_name + "\" names port \"" + info->port + "\", which does not exist"
                  : port.status().message());
    return std::nullopt;
  }
  auto channel = platform::open_device_channel(port->name, port->device);
  if (!channel) {
    report("port " + port->name + ": " + channel.status().message());
    return std::nullopt;
  }
  return OpenPort{info->name, port->name, port->device, std::move(*channel)};
}

// Runs an entry point's body; any exception becomes the failure result.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    try {
      report(e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  return failure;
}

}  // namespace

extern "C" {

VmPortHandle vmOpenLMPrinterPort(const char* printer_name) {
  return guarded<VmPortHandle>(0, [&]() -> VmPortHandle {
    if (!printer_name || !*printer_name) return 0;
    auto port = open_printer_port(printer_name);
    return port ? port_handles().add(std::move(*port)) : 0;
  });
}

int32_t vmGetLMPort(VmPortHandle handle, int32_t /*mode*/) {
  return guarded<int32_t>(0, [&] { return port_handles().acquire(handle) ? 1 : 0; });
}

void vmReleaseLMPort(VmPortHandle handle) {
  guarded<int>(0, [&] {
    port_handles().release(handle);
    return 0;
  });
}

void vmCloseLMPrinter(VmPortHandle handle) {
  guarded<int>(0, [&] {
    port_handles().remove(handle);
    return 0;
  });
}

// The buffer gets the IEEE 1284 layout: a 2-byte big-endian length that counts itself, then the
// ID text, cut to fit the buffer; a terminating zero follows when there is room for it.
int32_t vmGet1284ID(VmPortHandle handle, unsigned char* buffer, uint32_t size, uint32_t* length) {
  return guarded<int32_t>(0, [&]() -> int32_t {
    if (length) *length = 0;
    auto port = port_handles().find(handle);
    if (!port || !buffer || size < kIdPrefixBytes) return 0;
    const auto found = port->channel->device_id();
    if (!found) return 0;
    const std::string& id = *found;
    const std::size_t text_bytes = std::min<std::size_t>({id.size(), size - kIdPrefixBytes,
                                                          kMaxIdPrefixValue - kIdPrefixBytes});
    const std::size_t field = text_bytes + kIdPrefixBytes;
    buffer[0] = static_cast<unsigned char>(field >> 8);
    buffer[1] = static_cast<unsigned char>(field & 0xFF);
    std::memcpy(buffer + kIdPrefixBytes, id.data(), text_bytes);
    if (field < size) buffer[field] = 0;
    if (length) *length = static_cast<uint32_t>(text_bytes);
    return 1;
  });
}

int32_t vmGetStatus(VmPortHandle handle, uint32_t* status, uint32_t size, uint32_t* returned) {
  return guarded<int32_t>(0, [&]() -> int32_t {
    if (returned) *returned = 0;
    auto port = port_handles().find(handle);
    if (!port || !status || size < kStatusSize) return 0;
    const auto byte = port->channel->status_byte();
    if (!byte) return 0;
    *status = *byte;
    if (returned) *returned = kStatusSize;
    return 1;
  });
}

int32_t vmReadPort(VmPortHandle handle, char* buffer, uint32_t size, uint32_t* count) {
  return guarded<int32_t>(0, [&]() -> int32_t {
    if (count) *count = 0;
    auto port = port_handles().find(handle);
    if (!port || !buffer) return 0;
    if (size == 0) return 1;
    const auto got = port->channel->read(buffer, size, kReadWaitMs);
    if (!got) return 0;
    if (count) *count = static_cast<uint32_t>(*got);
    return 1;
  });
}

int32_t vmWritePort(VmPortHandle handle, const char* data, uint32_t size, uint32_t* written) {
  return guarded<int32_t>(0, [&]() -> int32_t {
    if (written) *written = 0;
    auto port = port_handles().find(handle);
    if (!port || (!data && size > 0)) return 0;
    if (!port->channel->write(data, size)) return 0;
    if (written) *written = size;
    return 1;
  });
}

int32_t vmGetSymlinkName(VmPortHandle handle, char* buffer, uint32_t size) {
  return guarded<int32_t>(0, [&]() -> int32_t {
    auto port = port_handles().find(handle);
    if (!port || !buffer || size == 0) return 0;
    const std::size_t n = std::min<std::size_t>(port->device.size(), size - 1);
    std::memcpy(buffer, port->device.data(), n);
    buffer[n] = '\0';
    return 1;
  });
}

}  // extern "C"

// The types the monitor binds by name are the types of the definitions above.
static_assert(std::is_same_v<decltype(&vmOpenLMPrinterPort), VmOpenLMPrinterPortFn>);
static_assert(std::is_same_v<decltype(&vmGetLMPort), VmGetLMPortFn>);
static_assert(std::is_same_v<decltype(&vmReleaseLMPort), VmReleaseLMPortFn>);
static_assert(std::is_same_v<decltype(&vmCloseLMPrinter), VmCloseLMPrinterFn>);
static_assert(std::is_same_v<decltype(&vmGet1284ID), VmGet1284IDFn>);
static_assert(std::is_same_v<decltype(&vmGetStatus), VmGetStatusFn>);
static_assert(std::is_same_v<decltype(&vmReadPort), VmReadPortFn>);
static_assert(std::is_same_v<decltype(&vmWritePort), VmWritePortFn>);
static_assert(std::is_same_v<decltype(&vmGetSymlinkName), VmGetSymlinkNameFn>);
