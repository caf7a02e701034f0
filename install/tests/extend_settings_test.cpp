// "ExtendSetting.ini": its values and defaults, and the files that are refused whole.
#include <gtest/gtest.h>

#include "extend_settings.h"
#include "platform/fs.h"

namespace install {
namespace {

class ExtendSettingsFile : public testing::Test {
 protected:
  ExtendSettingsRead read(const std::string& text) {
    platform::fs::write_file_atomic(path_, text);
    return read_extend_settings(path_);
  }
  platform::fs::TempDirectory temp_{"extend-settings"};
  std::string path_ = platform::fs::join(temp_.path(), "ExtendSetting.ini");
};

TEST_F(ExtendSettingsFile, MissingFileGivesTheDefaultsAndNoSteps) {
  // Reads without writing the file first. A missing file is not an error: ok is true, found is
  // false, and the built-in defaults apply.
  const ExtendSettingsRead r = read_extend_settings(path_);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.settings.title_or_default(), "Zentari Installer");
  EXPECT_EQ(r.settings.version_or_default(), "3.0.0");
  EXPECT_TRUE(r.settings.execute.empty());
  EXPECT_TRUE(r.settings.delete_files.empty());
}

TEST_F(ExtendSettingsFile, ReadsEverySection) {
  // Uses "\r\n" line ends. An [Execute] entry with an empty value still counts, giving two
  // entries. The blank after the comma in the delete list is dropped.
  const ExtendSettingsRead r = read(
      "[Strings]\r\nTitleOfInstaller=Lab Setup\r\nVersion=3.1.4\r\n"
      "[Execute]\r\nRavlinSvc.exe=-slHall\r\nreadme.txt=\r\n"
      "[Delete]\r\nWaitAfterExecution=1500\r\nfiles=readme.txt, old.log\r\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.settings.title_or_default(), "Lab Setup");
  EXPECT_EQ(r.settings.version_or_default(), "3.1.4");
  ASSERT_EQ(r.settings.execute.size(), 2u);
  EXPECT_EQ(r.settings.execute[0].file, "RavlinSvc.exe");
  EXPECT_EQ(r.settings.execute[0].parameters, "-slHall");
  EXPECT_EQ(r.settings.wait_after_execution_ms, 1500u);
  EXPECT_EQ(r.settings.delete_files, (std::vector<std::string>{"readme.txt", "old.log"}));
}

TEST_F(ExtendSettingsFile, EmptyOrNotFoundValuesAreNotSet) {
  // "Not Found" is treated the same as an empty value: both leave the default in force.
  const ExtendSettingsRead r = read("[Strings]\nTitleOfInstaller=\nVersion=Not Found\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.settings.title_or_default(), "Zentari Installer");
  EXPECT_EQ(r.settings.version_or_default(), "3.0.0");
}

TEST_F(ExtendSettingsFile, LongTextsAreCutToTheirBuffers) {
  const ExtendSettingsRead r =
      read("[Strings]\nTitleOfInstaller=" + std::string(200, 't') + "\nVersion=" + std::string(40, '1') + "\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.settings.title_or_default().size(), kMaxTitleChars);
  EXPECT_EQ(r.settings.version_or_default().size(), kMaxVersionChars);
}

TEST_F(ExtendSettingsFile, AnEndlessWaitIsCut) {
  // 4294967295000 does not fit in 32 bits. The reader clamps it to kMaxWaitAfterExecutionMs rather
  // than wrapping it.
  EXPECT_EQ(read("[Delete]\nWaitAfterExecution=4294967295000\n").settings.wait_after_execution_ms,
            kMaxWaitAfterExecutionMs);
}

// name becomes the test's name through the lambda at the end of INSTANTIATE_TEST_SUITE_P, so it
// must be a valid test-name identifier.
struct Refused {
  const char* name;
  std::string text;
};

class RefusedExtendSettings : public ExtendSettingsFile, public testing::WithParamInterface<Refused> {};

// "Whole" means that entries parsed before the fault do not survive: execute and delete_files stay
// empty.
TEST_P(RefusedExtendSettings, IsRefusedWhole) {
  const ExtendSettingsRead r = read(GetParam().text);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("ExtendSetting.ini is refused"), std::string::npos) << r.error;
  EXPECT_TRUE(r.settings.execute.empty());
  EXPECT_TRUE(r.settings.delete_files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedExtendSettings,
    testing::Values(
        Refused{"BinaryGarbage", std::string("[Strings]\nVersion=1\n\0\x01\x02garbage", 28)},
        Refused{"LineWithoutKey", "[Strings]\nthis is no key\n"},
        Refused{"UnclosedSection", "[Strings\nVersion=1\n"},
        Refused{"ExecuteNamesAParentFolder", "[Execute]\n..\\..\\bin\\sh=-c id\n"},
        Refused{"ExecuteNamesAnAbsolutePath", "[Execute]\n/usr/bin/id=\n"},
        Refused{"ExecuteNamesADrive", "[Execute]\nC:evil.exe=\n"},
        Refused{"DeleteNamesAParentFolder", "[Delete]\nfiles=orvek.exe,../../machine/registry.db\n"},
        Refused{"DeleteNamesTheFolderItself", "[Delete]\nfiles=.\n"},
        Refused{"DeleteListTooLong", "[Delete]\nfiles=" + std::string(300, 'a') + "\n"},
        Refused{"VersionNamesAnotherKey", "[Strings]\nVersion=1\\..\\..\\Run\n"},
        Refused{"TooLarge", "[Strings]\n;" + std::string(kMaxExtendSettingsBytes, 'x') + "\n"}),
    [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

}  // namespace
}  // namespace install
