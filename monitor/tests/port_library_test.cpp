// Binding the port library: which file is chosen, that all nine entry points are bound, and that a
// library that cannot be used leaves stubs that answer 0.
#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "platform/host.h"
#include "port_library.h"

namespace orvek {
namespace {

// Test plug-ins are looked up under tests/plugins next to the directory that holds
// ZENTARI_INSTALL_DIR.
std::string test_plugin(const std::string& name) {
  return platform::fs::directory_of(ZENTARI_INSTALL_DIR) + "/tests/plugins/" + name;
}

struct VersionCase {
  unsigned major;
  unsigned minor;
  const char* file;
};

class LibraryChoice : public ::testing::TestWithParam<VersionCase> {};

// Only the 4.x versions with a nonzero minor (4.10, 4.90) choose vmif03a.dll; 4.0 and anything
// from 5 up choose vmlm03a.dll.
TEST_P(LibraryChoice, ByOsVersion) {
  platform::OsVersion version;
  version.major = GetParam().major;
  version.minor = GetParam().minor;
  EXPECT_EQ(PortLibrary::file_name_for(version), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Versions, LibraryChoice,
                         ::testing::Values(VersionCase{4, 10, "vmif03a.dll"}, VersionCase{4, 90, "vmif03a.dll"},
                                           VersionCase{4, 0, "vmlm03a.dll"}, VersionCase{5, 1, "vmlm03a.dll"},
                                           VersionCase{10, 0, "vmlm03a.dll"}));

// The arguments are ones the double answers with nonzero results ("Known", handle 5, mode 1), so a
// 0 from each call shows a stub is bound. release_port and close_printer return nothing and only
// need to run.
void expect_stubs(PortLibrary& library) {
  unsigned char id[512] = {};
  std::uint32_t length = 99;
  std::uint32_t status = 0;
  std::uint32_t count = 0;
  char buffer[16] = {};
  EXPECT_EQ(library.open_printer_port("Known"), 0);
  EXPECT_EQ(library.get_port(5, 1), 0);
  EXPECT_EQ(library.get_1284_id(5, id, sizeof id, &length), 0);
  EXPECT_EQ(library.get_status(5, &status, 4, &count), 0);
  EXPECT_EQ(library.read_port(5, buffer, sizeof buffer, &count), 0);
  EXPECT_EQ(library.write_port(5, buffer, 1, &count), 0);
  EXPECT_EQ(library.get_symlink_name(5, buffer, sizeof buffer), 0);
  library.release_port(5);
  library.close_printer(5);
}

// The double returns handle 5 for "Known". Its ID has a two-byte header before the text, and
// length counts only the text. read_port gets one byte less than the buffer.
TEST(PortLibraryBinding, BindsAllNineEntryPoints) {
  PortLibrary library;
  ASSERT_TRUE(library.load_file(test_plugin("portlib_double.dll")));
  EXPECT_TRUE(library.loaded());
  EXPECT_EQ(library.open_printer_port("Known"), 5);
  EXPECT_EQ(library.get_port(5, kAcquireMode), 1);
  unsigned char id[512] = {};
  std::uint32_t length = 0;
  ASSERT_EQ(library.get_1284_id(5, id, sizeof id, &length), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(id) + 2, length), "MFG:Double;CMD:PJL;");
  std::uint32_t status = 0;
  std::uint32_t count = 0;
  EXPECT_EQ(library.get_status(5, &status, kStatusWordSize, &count), 1);
  EXPECT_EQ(status, 0x58u);
  char buffer[16] = {};
  EXPECT_EQ(library.read_port(5, buffer, sizeof buffer - 1, &count), 1);
  EXPECT_EQ(std::string(buffer, count), "hello");
}

TEST(PortLibraryBinding, MissingFileLeavesStubs) {
  PortLibrary library;
  EXPECT_FALSE(library.load_file(test_plugin("no_such_port_library.dll")));
  EXPECT_FALSE(library.loaded());
  expect_stubs(library);
}

// A failed second load drops the double bound by the first, leaving stubs again rather than a mix
// of both.
TEST(PortLibraryBinding, LibraryWithoutTheEntryPointsCountsAsMissing) {
  PortLibrary library;
  ASSERT_TRUE(library.load_file(test_plugin("portlib_double.dll")));
  // A file that loads but lacks the port library's names: the earlier binding goes too.
  EXPECT_FALSE(library.load_file(test_plugin("write_disabled_plugin.dll")));
  EXPECT_FALSE(library.loaded());
  expect_stubs(library);
}

// A default-constructed PortLibrary already answers 0 everywhere, without any load.
TEST(PortLibraryBinding, DefaultTableIsStubs) {
  PortLibrary library;
  expect_stubs(library);
}

}  // namespace
}  // namespace orvek
