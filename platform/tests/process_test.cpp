#include "platform/process.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "support/scoped_environment.h"

namespace fs = platform::fs;
using zentari_test::ScopedEnvironmentVariable;

namespace {

std::string helper(const std::string& name) { return std::string(ZENTARI_TEST_HELPERS) + "/" + name; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Copies a helper program into `folder` under another name, executable.
void install_helper(const std::string& name, const std::string& folder, const std::string& as) {
  auto program = fs::read_file(helper(name));
  ASSERT_TRUE(program.has_value()) << name;
  const std::string target = fs::join(folder, as);
  ASSERT_TRUE(fs::write_file_atomic(target, *program));
  const platform::Status executable = fs::make_executable(target);
  ASSERT_TRUE(executable.ok()) << executable.message();
}

// True once the process has been collected (no running process and no zombie under that pid).
bool disappears(int pid) {
  for (int i = 0; i < 500; ++i) {
    if (!platform::process_exists(pid)) return true;
    platform::system_clock().sleep_ms(10);
  }
  return false;
}

TEST(CommandLine, SplitsByTheWindowsRules) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog \t a   ", {"prog", "a"}},
      {"", {}},
      {"   ", {}},
      {R"("C:\Program Files\x.exe" /R)", {R"(C:\Program Files\x.exe)", "/R"}},
      {R"("C:\dir\" x)", {R"(C:\dir\)", "x"}},  // no escapes in the program name
      {R"(prog "a b" c)", {"prog", "a b", "c"}},
      {R"(prog a"b c"d)", {"prog", "ab cd"}},
      {R"(prog a\\b c\d)", {"prog", R"(a\\b)", R"(c\d)"}},
      {R"(prog \"a)", {"prog", R"("a)"}},
      {R"(prog \\"a b")", {"prog", R"(\a b)"}},
      {R"(prog \\\"a)", {"prog", R"(\"a)"}},
      {R"(prog "a\\")", {"prog", R"(a\)"}},
      {R"(prog "a""b")", {"prog", R"(a"b)"}},
      {R"(prog "" x)", {"prog", "", "x"}},
      {R"(prog "unterminated arg)", {"prog", "unterminated arg"}},
      {"orvek.exe Ravlin", {"orvek.exe", "Ravlin"}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::split_command_line(c.line), c.args) << c.line;
}

TEST(CommandLine, ArgumentTextIsEverythingAfterTheProgramName) {
  struct Case {
    std::string line, text;
  } cases[] = {
      {"orvek.exe Ravlin", "Ravlin"},
      {R"(  "C:\a b\x.exe"   /R "q"  )", R"(/R "q"  )"},
      {"prog", ""},
      {"\"\"", ""},
      {"prog\t\ta  b", "a  b"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::argument_text_of(c.line), c.text) << c.line;
}

TEST(CommandLine, HandedOverTextIsUsedOnlyForTheArgumentsItWasMadeFor) {
  char program[] = "prog", a[] = "a b", b[] = "c";
  char* argv[] = {program, a, b, nullptr};
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> joined_argv;
    std::string expected;
  } cases[] = {
      {"\"a b\"  c", "a b c", "\"a b\"  c"},
      {"\"a b\"  c", "other", "a b c"},
      {"\"a b\"  c", std::nullopt, "a b c"},
      {std::nullopt, std::nullopt, "a b c"},
  };
  for (const Case& c : cases) {
    ScopedEnvironmentVariable text("ZENTARI_ARGUMENT_TEXT", c.text);
    ScopedEnvironmentVariable joined_argv("ZENTARI_ARGUMENT_ARGV", c.joined_argv);
    EXPECT_EQ(platform::program_argument_text(3, argv), c.expected);
  }
  EXPECT_EQ(platform::program_argument_text(1, argv), "");
}

class ProcessTest : public ::testing::Test {
 protected:
  platform::StartResult run(const std::string& command_line, platform::WaitMode wait = platform::WaitMode::UntilExit,
                            std::int64_t timeout_ms = 60000) {
    platform::StartOptions options;
    options.starter_directory = dir.path();
    options.working_directory = working_directory;
    options.wait = wait;
    options.timeout_ms = timeout_ms;
    return platform::start_process(command_line, options, platform::system_clock());
  }

  fs::TempDirectory dir{"process-test"};
  std::string working_directory;
};

TEST_F(ProcessTest, ResolvesProgramsInTheStarterFolderWithoutCaseAndExtension) {
  install_helper("exit_code_program", dir.path(), "Orvek");
  ASSERT_TRUE(fs::make_directories(dir.path() + "/Bin"));
  install_helper("exit_code_program", dir.path() + "/Bin", "tool");
  install_helper("exit_code_program", dir.path(), "ls");  // shadows the one on PATH
  ASSERT_TRUE(fs::write_file_atomic(dir.path() + "/plain.txt", "not a program"));
  const std::string orvek = dir.path() + "/Orvek";
  struct Case {
    std::string program;
    std::optional<std::string> expected;
  } cases[] = {
      {"orvek.exe", orvek},
      {"ORVEK", orvek},
      {"Orvek.EXE", orvek},
      {dir.path() + "\\bin\\TOOL.exe", dir.path() + "/Bin/tool"},
      {"ls", dir.path() + "/ls"},
      {"plain.txt", std::nullopt},
      {"no-such-program-anywhere.exe", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::resolve_program(c.program, dir.path()), c.expected) << c.program;
  // Without a starter folder a bare name comes from PATH.
  std::optional<std::string> sh = platform::resolve_program("sh", "");
  ASSERT_TRUE(sh.has_value());
  EXPECT_EQ(fs::file_name_of(*sh), "sh");
}

TEST_F(ProcessTest, ProfileNameOpensTheCsvBesideTheProgramWhateverItsCase) {
  install_helper("profile_csv_opener", dir.path(), "orvek");
  ASSERT_TRUE(fs::write_file_atomic(dir.path() + "/Notification.csv", "profile"));
  platform::StartResult found = run("orvek.exe notification");
  ASSERT_TRUE(found.started) << found.error;
  EXPECT_TRUE(found.finished);
  EXPECT_EQ(found.exit_code, 0);

  platform::StartResult missing = run("orvek.exe Ravlin");
  ASSERT_TRUE(missing.started) << missing.error;
  EXPECT_EQ(missing.exit_code, 3);
}

TEST_F(ProcessTest, ChildGetsItsSplitArgumentsTheExactTextAndItsWorkingFolder) {
  install_helper("argument_echo", dir.path(), "echo");
  fs::TempDirectory work("process-work");
  working_directory = work.path();
  const std::string command = R"(echo.exe "a b" c\"d  e   )";
  platform::StartResult result = run(command);
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(fs::read_file(work.path() + "/arguments.txt"), "a b\nc\"d\ne\nTEXT:" R"("a b" c\"d  e   )" "\n");
}

TEST_F(ProcessTest, ReportsExitCodes) {
  struct Case {
    std::string argument;
    int exit_code;
  } cases[] = {{"0", 0}, {"3", 3}, {"255", 255}};
  for (const Case& c : cases) {
    platform::StartResult result = run(quoted(helper("exit_code_program")) + " " + c.argument);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_GT(result.pid, 0);
  }
}

TEST_F(ProcessTest, WaitEndsAtTheTimeoutAndTheProgramIsCollectedLater) {
  for (platform::WaitMode mode : {platform::WaitMode::UntilExit, platform::WaitMode::UntilIdle}) {
    platform::StartResult result = run(quoted(helper("exit_code_program")) + " forever", mode, 100);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(platform::process_exists(result.pid));
    ASSERT_TRUE(platform::terminate_process(result.pid, 0, platform::system_clock()));
    EXPECT_TRUE(disappears(result.pid)) << "left as a zombie";
  }
}

TEST_F(ProcessTest, ProgramsNotWaitedForLeaveNoZombie) {
  platform::StartResult result = run(quoted(helper("exit_code_program")) + " 7", platform::WaitMode::None);
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_FALSE(result.finished);
  EXPECT_TRUE(disappears(result.pid)) << "left as a zombie";
}

TEST_F(ProcessTest, FailuresToStartAreReported) {
  platform::StartResult missing = run("no-such-program.exe x");
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error.find("no-such-program.exe"), std::string::npos);

  EXPECT_FALSE(run("   ").started);

  working_directory = dir.path() + "/missing-folder";
  platform::StartResult bad_folder = run(quoted(helper("exit_code_program")) + " 0");
  EXPECT_FALSE(bad_folder.started);
  EXPECT_FALSE(bad_folder.error.empty());
}

}  // namespace
