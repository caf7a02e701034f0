#include "agent/trace_channel.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "support/scoped_environment.h"

namespace {

const std::string kLibs = ZENTARI_AGENT_TEST_LIBS;

class TraceChannelTest : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir_{"trace-channel"};
  std::unique_ptr<platform::Registry> registry_ =
      platform::registry_or_unavailable(platform::Machine(dir_.path()).open_registry());
  std::string record_ = platform::fs::join(dir_.path(), "record.txt");
  zentari_test::ScopedEnvironmentVariable record_env_{"ZENTARI_TRACE_RECORD", record_};
  zentari_test::ScopedEnvironmentVariable refuse_env_{"ZENTARI_TRACE_REFUSE", std::nullopt};
  // An empty folder as the current one, so no library is found by the normal search.
  zentari_test::ScopedCurrentDirectory cwd_{dir_.path()};

  std::string recorded() { return platform::fs::read_file(record_).value_or(""); }
  void configure_new_library(const std::string& path) {
    ASSERT_TRUE(registry_->set_string(platform::RootKey::LocalMachine, kVmUtilitiesKeyPath, kVmLogApiValueName, path));
  }
};

// With no library found, every call reports failure or 0 and nothing is recorded.
TEST_F(TraceChannelTest, WithoutAnyLibraryEveryCallDoesNothing) {
  CVmDbgOutA trace(registry_.get());
  EXPECT_FALSE(trace.IsAvailable());
  EXPECT_FALSE(trace.Open("ZNSRV"));
  EXPECT_EQ(trace.TraceWrite(kTraceLevelInfo, "%s\n", "x"), 0);
  EXPECT_EQ(trace.DumpWrite(kTraceLevelInfo, "ab", 2), 0);
  trace.Close();
  EXPECT_FALSE(trace.IsOpen());
  EXPECT_EQ(recorded(), "");
}

TEST_F(TraceChannelTest, ConfiguredLibraryGetsFormattedLinesAndNestedOpensReachItOnce) {
  zentari_test::ScopedEnvironmentVariable folder{"TRACE_LIBS", kLibs};
  // %TRACE_LIBS% in the configured path is expanded from the environment variable set just above.
  configure_new_library("%TRACE_LIBS%/VmLogAPI/VmLogAPI.dll");
  {
    CVmDbgOutA trace(registry_.get());
    ASSERT_TRUE(trace.IsAvailable());
    EXPECT_TRUE(trace.Open("ZNSRVX"));  // the tag is cut to five characters
    EXPECT_TRUE(trace.Open("OTHER"));   // only counted
    EXPECT_GT(trace.TraceWrite(kTraceLevelInfo, "%s -------------Log Start-------------\n", "ZNSRV"), 0);
    trace.Close();
    trace.TraceWrite(0x1, "%d", 42);
    trace.Close();
  }
  // The trace level is recorded in hex, so kTraceLevelInfo shows as 40000. There is one open line
  // despite two Opens. Because the first Close only lowers the count, the trace of 42 still
  // reaches the library and only the second Close is passed on. The newer library receives text
  // already formatted by the channel.
  EXPECT_EQ(recorded(),
            "new open ZNSRV 0 |\n"
            "new trace ZNSRV 40000 ZNSRV -------------Log Start-------------\n|\n"
            "new trace ZNSRV 1 42|\n"
            "new close ZNSRV 0 |\n");
}

// The library's open returns 0 when ZENTARI_TRACE_REFUSE is set. The channel then stays closed,
// drops the trace, skips the library's close and records only the open attempt.
TEST_F(TraceChannelTest, RefusedOpenDoesNotCount) {
  configure_new_library(kLibs + "/VmLogAPI/VmLogAPI.dll");
  zentari_test::ScopedEnvironmentVariable refuse{"ZENTARI_TRACE_REFUSE", "1"};
  CVmDbgOutA trace(registry_.get());
  EXPECT_FALSE(trace.Open("ZNML"));
  EXPECT_FALSE(trace.IsOpen());
  EXPECT_EQ(trace.TraceWrite(kTraceLevelInfo, "lost"), 0);
  trace.Close();  // nothing to close: the library's close is not called
  EXPECT_EQ(recorded(), "new open ZNML 0 |\n");
}

// The configured path names no file, so the older library is loaded from the current folder set
// here. It receives the format and arguments itself, which produces "count=7".
TEST_F(TraceChannelTest, OlderLibraryIsUsedWhenTheNewerIsMissingAndFormatsItself) {
  configure_new_library(kLibs + "/nowhere/VmLogAPI.dll");  // names no file: default search, finds nothing
  zentari_test::ScopedCurrentDirectory cwd{kLibs + "/VmDbgOut"};
  CVmDbgOutA trace(registry_.get());
  ASSERT_TRUE(trace.Open("ZNML"));
  trace.TraceWrite(kTraceLevelInfo, "%s=%d", "count", 7);
  trace.Close();
  EXPECT_EQ(recorded(), "old open ZNML|\nold trace ZNML 40000 count=7|\nold close ZNML|\n");
}

// Only %NAME% pairs naming a set variable are replaced. A reference to an unset variable, or a
// lone %, stays as written.
TEST(TraceEnvironmentText, ExpandsKnownNamesAndKeepsUnknownOnes) {
  zentari_test::ScopedEnvironmentVariable set{"ZT_TRACE_DIR", "/opt/t"};
  zentari_test::ScopedEnvironmentVariable unset{"ZT_TRACE_NONE", std::nullopt};
  EXPECT_EQ(trace_channel::ExpandEnvironmentText("%ZT_TRACE_DIR%\\VmLogAPI.dll"), "/opt/t\\VmLogAPI.dll");
  EXPECT_EQ(trace_channel::ExpandEnvironmentText("%ZT_TRACE_NONE%\\x"), "%ZT_TRACE_NONE%\\x");
  EXPECT_EQ(trace_channel::ExpandEnvironmentText("50% off"), "50% off");
}

}  // namespace
