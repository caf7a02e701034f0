/*
 * Exercises the path and file helpers in platform::fs against a real temporary folder. It covers
 * case-insensitive resolution of existing path components with '\' accepted as a separator,
 * splitting and joining path text, atomic whole-file writes, appends, line-ending conversion,
 * directory operations, and the Status each failure returns. The FsTest fixture builds
 * Alpha/Beta/Notification.csv in a fresh TempDirectory before each test, so several cases can
 * refer to that file under other spellings. Tests without the fixture work on strings alone or
 * make their own folders.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "support/scoped_environment.h"

namespace fs = platform::fs;

namespace {

using zentari_test::ScopedCurrentDirectory;

class FsTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes gtest skip the test body, so no test runs without the
  // Alpha/Beta/Notification.csv tree.
  void SetUp() override {
    ASSERT_TRUE(fs::make_directories(dir.path() + "/Alpha/Beta"));
    ASSERT_TRUE(fs::write_file_atomic(dir.path() + "/Alpha/Beta/Notification.csv", "x"));
  }
  // Each test gets its own folder, which FsTempDirectory.IsRemovedWithItsContent shows is deleted
  // with everything in it when the fixture goes away.
  fs::TempDirectory dir;
};

TEST_F(FsTest, ResolveMatchesExistingComponentsWithoutCaseAndKeepsMissingOnesAsWritten) {
  const std::string root = dir.path();
  struct Case {
    std::string path, expected;
  } cases[] = {
      {root + "/Alpha/Beta/Notification.csv", root + "/Alpha/Beta/Notification.csv"},
      {root + "/alpha/BETA/notification.CSV", root + "/Alpha/Beta/Notification.csv"},
      {root + "\\ALPHA\\beta\\notification.csv", root + "/Alpha/Beta/Notification.csv"},
      {root + "/alpha/beta/New File.txt", root + "/Alpha/Beta/New File.txt"},
      {root + "/alpha/Gamma/delta/x.csv", root + "/Alpha/Gamma/delta/x.csv"},
      {root + "//alpha/./beta/", root + "/Alpha/./Beta/"},
      {root + "/alpha/beta/../BETA/notification.csv", root + "/Alpha/Beta/../Beta/Notification.csv"},
  };
  // Existing components take their case on disk (Alpha, Beta, Notification.csv), while missing
  // ones such as Gamma, delta and New File.txt keep the caller's spelling. Backslashes become '/',
  // and doubled slashes collapse. '.', '..' and a trailing '/' stay as written, and each name is
  // matched in the folder it is reached in, so .../beta/../BETA/... becomes Beta/../Beta.
  for (const Case& c : cases) EXPECT_EQ(fs::resolve(c.path), c.expected) << c.path;
}

TEST_F(FsTest, ResolveKeepsRelativePathsRelative) {
  // Relative inputs are looked up from the working folder, which in holds at dir for this test;
  // the results keep a leading './' and stay relative.
  ScopedCurrentDirectory in(dir.path());
  EXPECT_EQ(fs::resolve(".\\alpha\\beta\\NOTIFICATION.csv"), "./Alpha/Beta/Notification.csv");
  EXPECT_EQ(fs::resolve("ALPHA/missing.ini"), "Alpha/missing.ini");
  // exists uses the same case-insensitive lookup, so a lower-case, backslashed spelling still
  // finds the file.
  EXPECT_TRUE(fs::exists("alpha\\beta\\notification.csv"));
}

TEST_F(FsTest, ResolvePrefersTheExactNameAndIsStableAmongCaseVariants) {
  // Created directly: through fs the second name would reuse the first one's case.
  for (const char* name : {"/b.txt", "/B.TXT"}) {
    std::ofstream(dir.path() + name) << "x";
  }
  // With both b.txt and B.TXT present, an exact byte match wins over a match that ignores case.
  EXPECT_EQ(fs::file_name_of(fs::resolve(dir.path() + "/b.txt")), "b.txt");
  EXPECT_EQ(fs::file_name_of(fs::resolve(dir.path() + "/B.TXT")), "B.TXT");
  // 'B' (0x42) sorts before 'b' (0x62), so the spelling b.Txt, which matches neither name exactly,
  // gets B.TXT.
  EXPECT_EQ(fs::file_name_of(fs::resolve(dir.path() + "/b.Txt")), "B.TXT");  // first in byte order
}

TEST(FsPathText, FolderAndNameParts) {
  struct Case {
    std::string path, folder, name;
  } cases[] = {
      {"a/b/c.txt", "a/b", "c.txt"}, {".\\Dovrin.ini", ".", "Dovrin.ini"}, {"Dovrin.ini", "", "Dovrin.ini"},
      {"/x", "/", "x"},              {"a\\b/", "a\\b", ""},
  };
  // The folder is everything before the last separator of either kind. A bare name has an empty
  // folder, a root-level name has '/', and a trailing separator leaves an empty name while the
  // folder keeps its '\' as written.
  for (const Case& c : cases) {
    EXPECT_EQ(fs::directory_of(c.path), c.folder) << c.path;
    EXPECT_EQ(fs::file_name_of(c.path), c.name) << c.path;
  }
  // join adds '/' only when the first part does not already end in a separator; an empty first
  // part gives the second part unchanged.
  EXPECT_EQ(fs::join("a", "b"), "a/b");
  EXPECT_EQ(fs::join("a\\", "b"), "a\\b");
  EXPECT_EQ(fs::join("", "b"), "b");
}

TEST_F(FsTest, WritingThroughAnotherCaseReplacesTheExistingFile) {
  // The write lands in the existing Notification.csv instead of creating a second, differently
  // cased file beside it.
  ASSERT_TRUE(fs::write_file_atomic(dir.path() + "/alpha/beta/NOTIFICATION.CSV", "new"));
  EXPECT_EQ(fs::list_directory(dir.path() + "/Alpha/Beta"), std::vector<std::string>{"Notification.csv"});
  EXPECT_EQ(fs::read_file(dir.path() + "/Alpha/Beta/Notification.csv"), "new");
}

TEST_F(FsTest, AtomicWriteKeepsTheModeAndLeavesNoTemporaryFile) {
  const std::string file = dir.path() + "/Alpha/Beta/Notification.csv";
  // The mode is set to a value that is checked after the atomic write replaces the file, so the
  // new file must carry over the old file's mode.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // The content holds a NUL and is built with an explicit length of 3, so writing, reading and the
  // reported size must all be byte-exact.
  ASSERT_TRUE(fs::write_file_atomic(file, std::string("a\0b", 3)));
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(fs::read_file(file), std::string("a\0b", 3));
  EXPECT_EQ(fs::file_size(file), 3);
  // A single entry means the atomic write left nothing extra beside the target.
  EXPECT_EQ(fs::list_directory(dir.path() + "/Alpha/Beta").size(), 1u);
}

TEST_F(FsTest, WritesIntoAMissingFolderFail) {
  // A write does not create a missing parent folder; it returns false.
  EXPECT_FALSE(fs::write_file_atomic(dir.path() + "/nowhere/x.txt", "x"));
  EXPECT_FALSE(fs::read_file(dir.path() + "/nowhere/x.txt").has_value());
  EXPECT_FALSE(fs::read_file(dir.path() + "/Alpha").has_value());  // a folder is not a file
  // file_size gives an empty optional, not 0, when the file is missing.
  EXPECT_FALSE(fs::file_size(dir.path() + "/nowhere/x.txt").has_value());
}

TEST_F(FsTest, MakingAMissingFileExecutableSaysWhichFile) {
  const std::string missing = dir.path() + "/nowhere/program";
  // make_executable reports failure as a Status whose message contains the full path it was given.
  const platform::Status status = fs::make_executable(missing);
  EXPECT_EQ(status.code(), platform::Status::Code::NotFound);
  EXPECT_NE(status.message().find(missing), std::string::npos) << status.message();
}

TEST(FsText, TextModeConvertsLineEndings) {
  struct Case {
    std::string memory, disk;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"", ""},
      {"no newline", "no newline"},
      {"\n\n", "\r\n\r\n"},
  };
  // Each case is checked in both directions, so text_from_disk must exactly undo text_to_disk,
  // including empty text and text without a final line break.
  for (const Case& c : cases) {
    EXPECT_EQ(fs::text_to_disk(c.memory), c.disk);
    EXPECT_EQ(fs::text_from_disk(c.disk), c.memory);
  }
  // A CR that is not followed by LF stays on reading.
  EXPECT_EQ(fs::text_from_disk("a\rb\r"), "a\rb\r");
  // Only a CR directly before an LF is dropped: "a\r\r\n" keeps its first CR and gives "a\r\n".
  EXPECT_EQ(fs::text_from_disk("a\r\r\n"), "a\r\n");
}

TEST_F(FsTest, AppendCreatesAndExtends) {
  const std::string file = dir.path() + "/log.txt";
  EXPECT_TRUE(fs::append_file(file, "one\n"));
  // LOG.TXT resolves to the log.txt made by the first append, so both lines end up in one file, in
  // call order.
  EXPECT_TRUE(fs::append_file(dir.path() + "/LOG.TXT", "two\n"));
  EXPECT_EQ(fs::read_text(file), "one\ntwo\n");
}

TEST_F(FsTest, DirectoryOperations) {
  EXPECT_TRUE(fs::make_directory(dir.path() + "/Alpha"));  // already there
  EXPECT_FALSE(fs::make_directory(dir.path() + "/Alpha/Beta/Notification.csv"));  // a file is in the way
  // Backslashes act as separators and every missing level is created; the next line reads the
  // result back under other cases.
  EXPECT_TRUE(fs::make_directories(dir.path() + "\\one\\two\\three"));
  EXPECT_TRUE(fs::is_directory(dir.path() + "/ONE/Two/three"));
  // The source is found by its case-insensitive spelling, and the target keeps the name given.
  EXPECT_TRUE(fs::rename_file(dir.path() + "/alpha/beta/notification.csv", dir.path() + "/moved.csv"));
  EXPECT_TRUE(fs::exists(dir.path() + "/moved.csv"));
  EXPECT_TRUE(fs::remove_file(dir.path() + "/MOVED.csv"));
  EXPECT_TRUE(fs::remove_file(dir.path() + "/moved.csv"));  // already gone
  EXPECT_EQ(fs::list_directory(dir.path()), (std::vector<std::string>{"Alpha", "one"}));
}

// A failed operation says what it could not do to which file, and why; the copy also keeps the
// system's error number, which the installer shows.
TEST_F(FsTest, FailuresNameTheFileAndTheReason) {
  const std::string file = dir.path() + "/Alpha/Beta/Notification.csv";
  const std::string missing = dir.path() + "/missing";
  using Code = platform::Status::Code;
  struct Case {
    const char* operation;
    // Each status is the result of a call made while the array is initialised; the loop below only
    // inspects the results.
    platform::Status status;
    Code code;
    std::string mentions;
  } cases[] = {
      {"folder where a file is", fs::make_directory(file), Code::NotFound, file},
      {"folders below a file", fs::make_directories(file + "/below"), Code::NotFound, file},
      {"rename a missing file", fs::rename_file(missing, dir.path() + "/new"), Code::NotFound, missing},
      {"enter a missing folder", fs::set_current_directory(missing), Code::NotFound, missing},
      {"make a missing file writable", fs::make_writable(missing), Code::NotFound, missing},
      {"copy a missing file", fs::copy_file(missing, dir.path() + "/copy"), Code::NotFound, missing},
      {"copy over a folder", fs::copy_file(file, dir.path() + "/Alpha"), Code::IoError, dir.path() + "/Alpha"},
      {"remove a tree without a name", fs::remove_tree(""), Code::InvalidArgument, "without a name"},
  };
  // A file standing where a folder is needed is reported as NotFound, while copying onto an
  // existing folder is reported as IoError.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    ASSERT_FALSE(c.status.ok());
    EXPECT_EQ(c.status.code(), c.code);
    EXPECT_NE(c.status.message().find(c.mentions), std::string::npos) << c.status.message();
    // Every message must fit on one line.
    EXPECT_EQ(c.status.message().find('\n'), std::string::npos);
  }
  // system_code keeps the errno behind the failure: ENOENT for a missing source, and EISDIR when
  // the destination is a folder.
  EXPECT_EQ(fs::copy_file(missing, dir.path() + "/copy").system_code(), ENOENT);
  EXPECT_EQ(fs::copy_file(file, dir.path() + "/Alpha").system_code(), EISDIR);
  EXPECT_TRUE(fs::remove_file(missing));  // nothing to remove is no failure
}

TEST(FsTempDirectory, IsRemovedWithItsContent) {
  std::string path;
  {
    fs::TempDirectory dir("fs-test");
    // The path is copied out so it can still be checked after dir is gone.
    path = dir.path();
    ASSERT_TRUE(fs::is_directory(path));
    ASSERT_TRUE(fs::make_directories(path + "/a/b"));
    ASSERT_TRUE(fs::write_file_atomic(path + "/a/b/c.txt", "x"));
  }
  // Leaving the block destroys dir, which must remove the folder even though it holds nested
  // folders and a file.
  EXPECT_FALSE(fs::exists(path));
}

TEST(FsExecutable, PathNamesThisTestProgram) {
  // The test binary is named platform_tests, so executable_path must give the running program's
  // own file.
  EXPECT_EQ(fs::file_name_of(fs::executable_path()), "platform_tests");
  EXPECT_TRUE(fs::is_directory(fs::executable_directory()));
}

}  // namespace
