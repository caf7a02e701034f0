/*
 * Tests CIniFiles against a real file in a temporary folder. It covers refusal of empty names, the
 * one-line stderr report of a failed write, default and empty-value reads, the read length limit,
 * section listing and deletion, and the default path. Each fixture test gets its own folder, so no
 * two tests share a file.
 */
#include "common/ini_files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "support/scoped_environment.h"

namespace zentari {
namespace {

class IniFilesTest : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir_{"ini-files"};
  std::string path_ = platform::fs::join(dir_.path(), "rules.ini");
  CIniFiles ini_{path_};
};

TEST_F(IniFilesTest, WriteRefusesEmptySectionOrKeyAndWritesNothing) {
  EXPECT_FALSE(ini_.Write("", "Key", "v"));
  EXPECT_FALSE(ini_.Write("RULES", "", "v"));
  // The file does not exist after the refused calls, which shows that neither refusal wrote
  // anything.
  EXPECT_FALSE(platform::fs::exists(path_));
  EXPECT_TRUE(ini_.Write("RULES", "Key", "v"));
}

// A write that fails tells the user in one line on stderr that names the file.
TEST_F(IniFilesTest, FailedWriteSaysSoInOneLine) {
  // The nested folders do not exist, so the platform write fails and the helper reports it.
  const std::string unwritable = platform::fs::join(dir_.path(), "no/such/folder/rules.ini");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CIniFiles(unwritable).Write("RULES", "Key", "v"));
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find(unwritable), std::string::npos) << message;
  // The first newline is the last character, so the report is exactly one line.
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

TEST_F(IniFilesTest, ReadDeliversValueOrDefaultAndCountsCharacters) {
  ASSERT_TRUE(ini_.Write("RULES", "Present", "value"));
  ASSERT_TRUE(ini_.Write("RULES", "Empty", ""));
  std::string out = "stale";

  EXPECT_EQ(ini_.Read("RULES", "Present", "dflt", out), 5u);
  EXPECT_EQ(out, "value");
  // The key is absent, so the default comes back and the count is its length, 4.
  EXPECT_EQ(ini_.Read("RULES", "Absent", "dflt", out), 4u);
  EXPECT_EQ(out, "dflt");
  // A key that is present with an empty value is empty, not the default.
  out = "stale";
  EXPECT_EQ(ini_.Read("RULES", "Empty", "dflt", out), 0u);
  EXPECT_EQ(out, "");
  out = "stale";
  // An absent key with an empty default gives 0 and an empty out, not the stale text.
  EXPECT_EQ(ini_.Read("RULES", "Absent", "", out), 0u);
  EXPECT_EQ(out, "");
}

TEST_F(IniFilesTest, ReadWithEmptyNameReturnsZeroAndLeavesOutUntouched) {
  ASSERT_TRUE(ini_.Write("RULES", "Key", "v"));
  std::string out = "untouched";
  EXPECT_EQ(ini_.Read("", "Key", "dflt", out), 0u);
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(ini_.Read("RULES", "", "dflt", out), 0u);
  EXPECT_EQ(out, "untouched");
}

TEST_F(IniFilesTest, LongValueIsCutToTheReadLimit) {
  ASSERT_TRUE(ini_.Write("RULES", "Long", std::string(3000, 'x')));
  std::string out;
  // 3000 characters exceed the buffer, so the text is cut one short of kIniReadBufferSize, leaving
  // room for the terminator.
  EXPECT_EQ(ini_.Read("RULES", "Long", "", out), kIniReadBufferSize - 1);
  EXPECT_EQ(out, std::string(kIniReadBufferSize - 1, 'x'));
}

TEST_F(IniFilesTest, ReadSectionListsLinesAndDeleteSectionRemovesThem) {
  ASSERT_TRUE(ini_.Write("RULES", "A", "1"));
  ASSERT_TRUE(ini_.Write("RULES", "B", "two"));
  ASSERT_TRUE(ini_.Write("OTHER", "C", "3"));

  std::string lines;
  // The explicit length of 10 keeps the embedded zero bytes, where a plain literal would stop at
  // the first one.
  const std::string expected("A=1\0B=two\0", 10);
  EXPECT_EQ(ini_.ReadSection("RULES", lines), expected.size());
  // Only the counted characters are compared with the expected lines.
  EXPECT_EQ(lines.substr(0, expected.size()), expected);

  EXPECT_TRUE(ini_.DeleteSection("RULES"));
  EXPECT_EQ(ini_.ReadSection("RULES", lines), 0u);
  // An empty section name returns 0 without reading the file.
  EXPECT_EQ(ini_.ReadSection("", lines), 0u);
  std::string out;
  // Deleting RULES leaves the OTHER section and its key in place.
  EXPECT_EQ(ini_.Read("OTHER", "C", "", out), 1u);
}

// Programs name the mailer settings file relative to their current folder.
TEST(IniFilesDefaultPath, EmptyPathSelectsDovrinIniInTheCurrentDirectory) {
  platform::fs::TempDirectory dir("ini-default");
  // The default path is relative, so the test moves into a temporary folder to see where the file
  // is created.
  zentari_test::ScopedCurrentDirectory in(dir.path());

  CIniFiles ini("");
  EXPECT_EQ(ini.Path(), ".\\Dovrin.ini");
  EXPECT_TRUE(ini.Write("MAILER", "LastUpdate", "2024/01/02 03:04:05"));
  // The write creates Dovrin.ini in the current folder, not next to the executable or elsewhere.
  EXPECT_TRUE(platform::fs::exists(platform::fs::join(dir.path(), "Dovrin.ini")));
}

}  // namespace
}  // namespace zentari
