// The port library as the device monitor uses it: loaded by file name from the installation
// folder, on a temporary machine whose spooler names a small in-test PJL device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/environment.h"
#include "platform/fs.h"
#include "platform/library.h"
#include "platform/machine.h"
#include "platform/net.h"
#include "platform/spooler.h"
#include "portlib/port_library_abi.h"
#include "support/fake_pjl_device.h"
#include "support/scoped_environment.h"

namespace {

using platform::Spooler;
using zentari_test::FakePjlDevice;

constexpr const char* kEntryPoints[] = {"vmOpenLMPrinterPort", "vmGetLMPort",   "vmReleaseLMPort",
                                        "vmCloseLMPrinter",    "vmGet1284ID",   "vmGetStatus",
                                        "vmReadPort",          "vmWritePort",   "vmGetSymlinkName"};

std::string library_path(const std::string& name) {
  return platform::fs::join(ZENTARI_INSTALL_DIR, platform::library_file_name(name));
}

struct PortLibrary {
  explicit PortLibrary(const std::string& name) {
    auto loaded = platform::Library::load(library_path(name));
    EXPECT_TRUE(loaded) << loaded.status().message();
    if (!loaded) return;
    library = std::move(*loaded);
    open = library->function<VmOpenLMPrinterPortFn>("vmOpenLMPrinterPort");
    acquire = library->function<VmGetLMPortFn>("vmGetLMPort");
    release = library->function<VmReleaseLMPortFn>("vmReleaseLMPort");
    close = library->function<VmCloseLMPrinterFn>("vmCloseLMPrinter");
    get_id = library->function<VmGet1284IDFn>("vmGet1284ID");
    get_status = library->function<VmGetStatusFn>("vmGetStatus");
    read = library->function<VmReadPortFn>("vmReadPort");
    write = library->function<VmWritePortFn>("vmWritePort");
    symlink = library->function<VmGetSymlinkNameFn>("vmGetSymlinkName");
  }
  std::optional<platform::Library> library;
  VmOpenLMPrinterPortFn open = nullptr;
  VmGetLMPortFn acquire = nullptr;
  VmReleaseLMPortFn release = nullptr;
  VmCloseLMPrinterFn close = nullptr;
  VmGet1284IDFn get_id = nullptr;
  VmGetStatusFn get_status = nullptr;
  VmReadPortFn read = nullptr;
  VmWritePortFn write = nullptr;
  VmGetSymlinkNameFn symlink = nullptr;
};

class PortLibraryTest : public ::testing::Test {
 protected:
  PortLibraryTest() : machine_(folder_.path()), spooler_(*machine_.open_spooler()), lib_("vmlm03a") {
    device_.answer("DEVICEID", "MFG:Velmora;CMD:PJL,PCL;MDL:Laser 1234 Series;");
    device_.answer("LPTSTATUS", "0x58");
    EXPECT_TRUE(spooler_->add_port("LPT1:", device_.uri()));
    EXPECT_TRUE(spooler_->add_printer("Office Laser", "LPT1:"));
  }

  // Reads with vmReadPort until the form feed that ends a PJL reply (bounded).
  std::string read_reply(VmPortHandle handle) {
    std::string reply;
    char buffer[64];
    for (int attempt = 0; attempt < 100 && reply.find('\f') == std::string::npos; ++attempt) {
      uint32_t count = 0;
      if (!lib_.read(handle, buffer, sizeof(buffer), &count)) break;
      reply.append(buffer, count);
    }
    return reply;
  }

  platform::fs::TempDirectory folder_{"h4-portlib"};
  zentari_test::ScopedEnvironmentVariable machine_variable_{"ZENTARI_MACHINE", folder_.path()};
  platform::Machine machine_;
  std::unique_ptr<Spooler> spooler_;
  FakePjlDevice device_;
  PortLibrary lib_;
};

TEST(PortLibraryFiles, BothNamesExportEveryEntryPoint) {
  for (const char* name : {"vmlm03a", "vmif03a"}) {
    SCOPED_TRACE(name);
    auto library = platform::Library::load(library_path(name));
    ASSERT_TRUE(library);
    for (const char* entry : kEntryPoints) EXPECT_NE(library->symbol(entry), nullptr) << entry;
  }
}

TEST_F(PortLibraryTest, PrintedQueryAndItsReplyShareTheConnection) {
  VmPortHandle handle = lib_.open("OFFICE LASER");
  ASSERT_NE(handle, 0);
  ASSERT_NE(handle, -1);
  ASSERT_EQ(lib_.acquire(handle, 1), 1);

  // Nothing waiting yet: success with no bytes.
  char buffer[16];
  uint32_t count = 99;
  EXPECT_NE(lib_.read(handle, buffer, sizeof(buffer), &count), 0);
  EXPECT_EQ(count, 0u);

  // The query goes out as a RAW print job, as the monitor sends it.
  device_.answer("PAGECOUNT", "1234");
  auto opened = spooler_->open_printer("Office Laser");
  ASSERT_TRUE(opened);
  auto& printer = *opened;
  const std::string query = "@PJL INFO PAGECOUNT\n";
  auto id = printer->start_document("", "RAW");
  ASSERT_TRUE(id);
  auto written = printer->write(query.data(), static_cast<std::uint32_t>(query.size()));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, query.size());
  ASSERT_TRUE(printer->end_document());

  EXPECT_EQ(read_reply(handle), "@PJL INFO PAGECOUNT\r\n1234\r\n\f");
  EXPECT_EQ(device_.connection_count(), 1u);
  EXPECT_EQ(printer->job(*id)->status, platform::job_status::kPrinting);
  EXPECT_FALSE(printer->job(*id));

  lib_.release(handle);
  lib_.close(handle);
}

TEST_F(PortLibraryTest, OneHolderPerPort) {
  VmPortHandle first = lib_.open("Office Laser");
  VmPortHandle second = lib_.open("office laser");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);

  EXPECT_EQ(lib_.acquire(first, 1), 1);
  EXPECT_EQ(lib_.acquire(first, 1), 1) << "the holder may ask again";
  EXPECT_EQ(lib_.acquire(second, 1), 0);
  lib_.release(second);  // not the holder: changes nothing
  EXPECT_EQ(lib_.acquire(second, 1), 0);
  lib_.release(first);
  EXPECT_EQ(lib_.acquire(second, 1), 1);
  // Closing the holder frees the port too.
  lib_.close(second);
  EXPECT_EQ(lib_.acquire(first, 1), 1);
  lib_.close(first);
}

TEST_F(PortLibraryTest, DeviceIdWithItsLengthPrefix) {
  const std::string id = "MFG:Velmora;CMD:PJL,PCL;MDL:Laser 1234 Series;";
  VmPortHandle handle = lib_.open("Office Laser");
  ASSERT_NE(handle, 0);

  struct Case {
    uint32_t size;
    bool succeeds;
    uint32_t text_bytes;
  };
  const Case cases[] = {
      {512, true, static_cast<uint32_t>(id.size())},
      {static_cast<uint32_t>(id.size() + 2), true, static_cast<uint32_t>(id.size())},  // no room for a zero
      {10, true, 8},
      {2, true, 0},
      {1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<unsigned char> buffer(c.size + 1, 0xEE);  // one guard byte past the size
    uint32_t length = 777;
    EXPECT_EQ(lib_.get_id(handle, buffer.data(), c.size, &length) != 0, c.succeeds);
    EXPECT_EQ(length, c.text_bytes);
    EXPECT_EQ(buffer[c.size], 0xEE) << "nothing written past the given size";
    if (!c.succeeds) continue;
    const unsigned field = (buffer[0] << 8) | buffer[1];
    EXPECT_EQ(field, c.text_bytes + 2) << "the length counts itself, as in IEEE 1284";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()) + 2, c.text_bytes), id.substr(0, c.text_bytes));
  }
  lib_.close(handle);
}

TEST_F(PortLibraryTest, StatusByteOfTheDevice) {
  VmPortHandle handle = lib_.open("Office Laser");
  ASSERT_NE(handle, 0);
  struct Case {
    const char* answer;
    uint32_t expected;
  };
  for (const Case& c : {Case{"0x58", 0x58}, Case{"16", 0x10}, Case{"?", 0x18}}) {
    SCOPED_TRACE(c.answer);
    device_.answer("LPTSTATUS", c.answer);
    uint32_t status = 0xFFFFFFFF;
    uint32_t returned = 0;
    ASSERT_NE(lib_.get_status(handle, &status, 4, &returned), 0);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(returned, 4u);
  }
  uint32_t status = 0;
  uint32_t returned = 0;
  EXPECT_EQ(lib_.get_status(handle, &status, 2, &returned), 0) << "no room for the status word";
  lib_.close(handle);
}

TEST_F(PortLibraryTest, WriteAndDeviceText) {
  VmPortHandle handle = lib_.open("Office Laser");
  ASSERT_NE(handle, 0);
  uint32_t written = 0;
  ASSERT_NE(lib_.write(handle, "@PJL ECHO hi\r\n", 14, &written), 0);
  EXPECT_EQ(written, 14u);
  EXPECT_TRUE(device_.wait_for("@PJL ECHO hi\r\n"));

  char name[256];
  ASSERT_NE(lib_.symlink(handle, name, sizeof(name)), 0);
  EXPECT_EQ(std::string(name), device_.uri());
  char small[7];
  ASSERT_NE(lib_.symlink(handle, small, sizeof(small)), 0);
  EXPECT_EQ(std::string(small), "socket");
  lib_.close(handle);
}

TEST_F(PortLibraryTest, DeviceThatWentAwayFailsTheRead) {
  VmPortHandle handle = lib_.open("Office Laser");
  ASSERT_NE(handle, 0);
  ASSERT_NE(lib_.write(handle, "x\n", 2, nullptr), 0);
  ASSERT_TRUE(device_.wait_for("x\n"));
  device_.drop_connections();
  char buffer[16];
  uint32_t count = 5;
  int32_t result = 1;
  for (int attempt = 0; attempt < 50 && result != 0; ++attempt) result = lib_.read(handle, buffer, sizeof(buffer), &count);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count, 0u);
  lib_.close(handle);
}

TEST_F(PortLibraryTest, NoHandleForWhatCannotBeOpened) {
  std::uint16_t free_port;
  {
    auto listener = platform::net::TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    free_port = listener->port();
  }
  ASSERT_TRUE(spooler_->add_port("USB001", "socket://127.0.0.1:" + std::to_string(free_port)));
  ASSERT_TRUE(spooler_->add_printer("Switched Off", "USB001"));
  ASSERT_TRUE(spooler_->add_port("COM1:", "serial:/dev/ttyS0"));
  ASSERT_TRUE(spooler_->add_printer("Serial", "COM1:"));
  ASSERT_TRUE(spooler_->add_port("LPT2:", device_.uri()));
  ASSERT_TRUE(spooler_->add_printer("Portless", "LPT2:"));
  ASSERT_TRUE(spooler_->delete_port("LPT2:"));
  for (const char* name : {"Switched Off", "Serial", "Portless", "No Such Printer", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(lib_.open(name), 0);
  }
  EXPECT_EQ(lib_.open(nullptr), 0);
}

TEST_F(PortLibraryTest, HandlesThatAreNotOpenAreRefused) {
  VmPortHandle closed = lib_.open("Office Laser");
  ASSERT_NE(closed, 0);
  lib_.close(closed);
  for (VmPortHandle handle : {VmPortHandle{0}, VmPortHandle{-1}, closed, VmPortHandle{987654321}}) {
    SCOPED_TRACE(handle);
    unsigned char id[64];
    char buffer[64];
    uint32_t value = 0;
    uint32_t other = 0;
    EXPECT_EQ(lib_.acquire(handle, 1), 0);
    EXPECT_EQ(lib_.get_id(handle, id, sizeof(id), &value), 0);
    EXPECT_EQ(lib_.get_status(handle, &value, 4, &other), 0);
    EXPECT_EQ(lib_.read(handle, buffer, sizeof(buffer), &value), 0);
    EXPECT_EQ(lib_.write(handle, "x", 1, &value), 0);
    EXPECT_EQ(lib_.symlink(handle, buffer, sizeof(buffer)), 0);
    lib_.release(handle);
    lib_.close(handle);
  }
  // A machine that cannot be used gives no handle either.
  ASSERT_TRUE(platform::set_environment_variable("ZENTARI_MACHINE", "/proc/no-machine-here"));
  EXPECT_EQ(lib_.open("Office Laser"), 0);
}

}  // namespace
