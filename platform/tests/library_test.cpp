/*
 * Tests how platform::Library turns a component name into a shared object and loads it. The name
 * may carry ".dll" in any letter case, or no extension, and is looked up beside the executable,
 * then in the current directory, or taken as given when it has a folder part. Each test places a
 * copy of the sample component where one lookup rule should find it, and the copy is deleted at
 * the end of the test. expect_loads checks the resolved path and calls SampleAnswer, which must
 * return 42. Failures must carry a NotFound or Unavailable status that names the file.
 */
#include "platform/library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/fs.h"
#include "support/scoped_environment.h"

namespace fs = platform::fs;

namespace {

using zentari_test::ScopedCurrentDirectory;

using AnswerFunction = int (*)();
// The built sample component: its platform file name joined to the test-library folder.
const std::string kSampleLibrary = fs::join(ZENTARI_TEST_LIBS, platform::library_file_name("sample_component"));

// Copies the sample component to `path` and removes it again at the end of the test.
class LibraryCopy {
 public:
  explicit LibraryCopy(std::string path) : path_(std::move(path)) {
    // Failures use EXPECT rather than ASSERT here. If the read fails, value_or("") writes an empty
    // file, so the test still runs and then fails at load time.
    auto bytes = fs::read_file(kSampleLibrary);
    EXPECT_TRUE(bytes.has_value());
    EXPECT_TRUE(fs::write_file_atomic(path_, bytes.value_or("")));
  }
  // Runs even if the write failed; its result is ignored.
  ~LibraryCopy() { fs::remove_file(path_); }

 private:
  std::string path_;
};

void expect_loads(const std::string& name, const std::string& expected_file) {
  auto library = platform::Library::load(name);
  ASSERT_TRUE(library) << name << ": " << library.status().message();
  EXPECT_EQ(library->path(), expected_file);
  // Looks the entry point up and casts it to a function taking nothing and returning int.
  auto answer = library->function<AnswerFunction>("SampleAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
}

TEST(Library, DllNameLoadsTheSharedObjectBesideTheExecutable) {
  // The process id makes the name unique, so concurrent test runs never share one file in the
  // common executable folder.
  const std::string base = "Sample" + std::to_string(::getpid());
  const std::string beside = fs::join(fs::executable_directory(), platform::library_file_name(base));
  LibraryCopy copy(beside);
  expect_loads(base + ".dll", beside);
  expect_loads(base, beside);  // no extension: as the Windows loader adds ".dll"
  // The name differs from the file's name in letter case both in the body and in the extension,
  // yet it must resolve to the same file, so matching ignores case.
  expect_loads("sample" + std::to_string(::getpid()) + ".DLL", beside);
}

// Only a ".dll" extension, in any case, is dropped before the platform decoration is added; any
// other extension is kept as part of the name.
TEST(Library, FileNameOfAComponentIgnoresTheWindowsExtensionOnly) {
  const std::string file = platform::library_file_name("Reporter");
  EXPECT_NE(file, "Reporter");
  EXPECT_EQ(platform::library_file_name("Reporter.dll"), file);
  EXPECT_EQ(platform::library_file_name("Reporter.DLL"), file);
  EXPECT_EQ(platform::library_file_name("Reporter.ini"), "Reporter.ini");
}

// "reporter.dll" is not beside the executable, so the lookup must fall through to the current
// directory, again ignoring case.
TEST(Library, BareNameIsFoundInTheCurrentDirectoryNext) {
  fs::TempDirectory dir("library-test");
  const std::string file = fs::join(dir.path(), platform::library_file_name("Reporter"));
  LibraryCopy copy(file);
  ScopedCurrentDirectory in(dir.path());
  expect_loads("reporter.dll", file);
}

TEST(Library, NameWithAFolderIsTakenAsItStands) {
  // A backslash folder part and an upper-case name must still reach the lower-case file in the
  // test-library folder.
  expect_loads(std::string(ZENTARI_TEST_LIBS) + "\\SAMPLE_COMPONENT.dll", kSampleLibrary);
}

TEST(Library, MissingFileAndBrokenFileAreReported) {
  fs::TempDirectory dir("library-test");
  ASSERT_TRUE(fs::write_file_atomic(fs::join(dir.path(), platform::library_file_name("broken")), "not a shared object"));
  struct Case {
    std::string name, error_mentions;
    platform::Status::Code code;
  } cases[] = {
      {"no_such_component.dll", "no_such_component.dll", platform::Status::Code::NotFound},
      {dir.path() + "/missing.dll", "missing.dll", platform::Status::Code::NotFound},
      {dir.path() + "/broken.dll", platform::library_file_name("broken"), platform::Status::Code::Unavailable},
  };
  for (const Case& c : cases) {
    const auto library = platform::Library::load(c.name);
    ASSERT_FALSE(library) << c.name;
    EXPECT_EQ(library.status().code(), c.code) << c.name;
    EXPECT_NE(library.status().message().find(c.error_mentions), std::string::npos) << library.status().message();
  }
  // When nothing is found, the path lookup yields an empty string.
  EXPECT_EQ(platform::library_file_for("no_such_component.dll"), "");
}

TEST(Library, MissingEntryPointGivesNull) {
  auto library = platform::Library::load(kSampleLibrary);
  ASSERT_TRUE(library) << library.status().message();
  // A missing symbol gives null rather than a failed status, and so does an empty name.
  EXPECT_EQ(library->symbol("NoSuchEntryPoint"), nullptr);
  EXPECT_EQ(library->symbol(""), nullptr);
}

}  // namespace
