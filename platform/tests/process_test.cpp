/*
 * Tests the command-line helpers and process starting. split_command_line and argument_text_of are
 * checked against tables of lines. program_argument_text is checked against its two environment
 * variables. ProcessTest runs real helper programs through start_process, with its temporary
 * folder as the starter directory. Helpers are copied into that folder under other names to
 * exercise program lookup. Other tests check exit codes, timeouts, reaping, start failures, and a
 * wait measured on a sped-up machine clock.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/machine_clock.h"
#include "support/scoped_environment.h"

namespace fs = platform::fs;
using zentari_test::ScopedEnvironmentVariable;

namespace {

// Helper programs live in the folder named by the ZENTARI_TEST_HELPERS build macro.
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
  // Polls up to 500 times, 10 ms apart, which gives the process about five seconds of system time
  // to be reaped.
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
  // The cases pin the backslash rules. Backslashes are literal unless they precede a quote. Before
  // a quote, 2n backslashes give n and the quote toggles quoting: `\\"a b"` becomes `\a b`. 2n+1
  // backslashes give n plus a literal quote: `\\\"a` becomes `\"a`. Inside quotes, a doubled quote
  // gives one literal quote. An unterminated quote runs to the end of the line.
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
  // The expected text skips leading blanks, the program name (quoted or not) and the blanks after
  // it. Inner and trailing spacing is kept exactly, as in `/R "q"  `.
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
  // ZENTARI_ARGUMENT_TEXT is returned only when ZENTARI_ARGUMENT_ARGV equals argv[1..] joined by
  // spaces ("a b c"). A mismatched or absent ARGV falls back to that join.
  for (const Case& c : cases) {
    // Scoped, so each case's environment ends with its loop iteration and cannot leak into the
    // next case.
    ScopedEnvironmentVariable text("ZENTARI_ARGUMENT_TEXT", c.text);
    ScopedEnvironmentVariable joined_argv("ZENTARI_ARGUMENT_ARGV", c.joined_argv);
    EXPECT_EQ(platform::program_argument_text(3, argv), c.expected);
  }
  // With argc 1 there are no arguments, so the result is empty whatever the environment holds.
  EXPECT_EQ(platform::program_argument_text(1, argv), "");
}

class ProcessTest : public ::testing::Test {
 protected:
  // Bare program names resolve in the test's own folder through starter_directory.
  // working_directory stays empty unless a test sets it, and the wait defaults to 60 s.
  platform::Result<platform::ProcessOutcome> run(const std::string& command_line,
                                                 platform::WaitMode wait = platform::WaitMode::UntilExit,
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
  // Expected results: lookup ignores case and a trailing .exe, and treats backslashes as folder
  // separators. The starter folder wins over PATH, as "ls" shows. A file that is not executable,
  // like plain.txt, and an empty name both yield nullopt.
  for (const Case& c : cases) EXPECT_EQ(platform::resolve_program(c.program, dir.path()), c.expected) << c.program;
  // Without a starter folder a bare name comes from PATH.
  std::optional<std::string> sh = platform::resolve_program("sh", "");
  ASSERT_TRUE(sh.has_value());
  EXPECT_EQ(fs::file_name_of(*sh), "sh");
}

TEST_F(ProcessTest, ProfileNameOpensTheCsvBesideTheProgramWhateverItsCase) {
  install_helper("profile_csv_opener", dir.path(), "orvek");
  ASSERT_TRUE(fs::write_file_atomic(dir.path() + "/Notification.csv", "profile"));
  // The helper is expected to exit 0 when it finds Notification.csv for the lower-case profile
  // name, and 3 when no csv matches.
  const auto found = run("orvek.exe notification");
  ASSERT_TRUE(found) << found.status().message();
  EXPECT_TRUE(found->finished);
  EXPECT_EQ(found->exit_code, 0);

  const auto missing = run("orvek.exe Ravlin");
  ASSERT_TRUE(missing) << missing.status().message();
  EXPECT_EQ(missing->exit_code, 3);
}

TEST_F(ProcessTest, ChildGetsItsSplitArgumentsTheExactTextAndItsWorkingFolder) {
  install_helper("argument_echo", dir.path(), "echo");
  fs::TempDirectory work("process-work");
  working_directory = work.path();
  // The line mixes a quoted argument, an escaped quote, doubled spaces and trailing spaces. The
  // helper writes its arguments into arguments.txt in its working folder, so finding the file in
  // `work` also proves the folder was applied.
  const std::string command = R"(echo.exe "a b" c\"d  e   )";
  const auto result = run(command);
  ASSERT_TRUE(result) << result.status().message();
  EXPECT_EQ(result->exit_code, 0);
  EXPECT_EQ(fs::read_file(work.path() + "/arguments.txt"), "a b\nc\"d\ne\nTEXT:" R"("a b" c\"d  e   )" "\n");
}

TEST_F(ProcessTest, ReportsExitCodes) {
  struct Case {
    std::string argument;
    int exit_code;
  } cases[] = {{"0", 0}, {"3", 3}, {"255", 255}};
  for (const Case& c : cases) {
    const auto result = run(quoted(helper("exit_code_program")) + " " + c.argument);
    ASSERT_TRUE(result) << result.status().message();
    EXPECT_TRUE(result->finished);
    EXPECT_EQ(result->exit_code, c.exit_code);
    EXPECT_GT(result->pid, 0);
  }
}

TEST_F(ProcessTest, WaitEndsAtTheTimeoutAndTheProgramIsCollectedLater) {
  for (platform::WaitMode mode : {platform::WaitMode::UntilExit, platform::WaitMode::UntilIdle}) {
    // "forever" keeps the helper running, so a 100 ms wait in either mode must end with finished
    // false and the process still alive.
    const auto result = run(quoted(helper("exit_code_program")) + " forever", mode, 100);
    ASSERT_TRUE(result) << result.status().message();
    EXPECT_FALSE(result->finished);
    EXPECT_TRUE(platform::process_exists(result->pid));
    const platform::Status ended = platform::terminate_process(result->pid, 0, platform::system_clock());
    ASSERT_TRUE(ended.ok()) << ended.message();
    // Succeeds only if the terminated child was reaped as well as ended.
    EXPECT_TRUE(disappears(result->pid)) << "left as a zombie";
  }
}

// The starter's wait is program time: on a machine whose clock runs a thousand times faster, with
// ZENTARI_TIME_SCALE 1000 on top, a wait of a whole day for a program that never ends is over in
// a moment; the program is left running as after any wait that ended first.
TEST_F(ProcessTest, AFasterMachineClockShortensTheWaitForAProgram) {
  // Called before the environment changes, so later time_scale() calls in this process keep
  // returning its original scale.
  platform::time_scale();  // this process keeps the scale it read first: its own, not the probe's
  fs::TempDirectory machine_folder("process-wait-machine");
  platform::MachineClockSetting fast;
  fast.start_unix_ms = fast.set_at_unix_ms = 1767225600000;
  fast.rate = 1000;
  ASSERT_TRUE(platform::write_machine_clock(platform::Machine(machine_folder.path()), fast));
  // The probe (and the program it starts) inherit both settings; this process gets its own back
  // before it looks at what the probe found.
  std::optional<ScopedEnvironmentVariable> machine_variable(std::in_place, "ZENTARI_MACHINE", machine_folder.path());
  std::optional<ScopedEnvironmentVariable> scale_variable(std::in_place, "ZENTARI_TIME_SCALE", "1000");

  constexpr std::int64_t kOneDayMs = 24LL * 60 * 60 * 1000;
  const std::string result_file = dir.path() + "/wait.txt";
  // The program that never ends is ended with the test, whatever the test found.
  struct EndsTheProgram {
    std::string result_file;
    ~EndsTheProgram() {
      const std::string text = fs::read_file(result_file).value_or("");
      if (text.rfind("not finished ", 0) == 0) platform::terminate_process(std::atoi(text.c_str() + 13), 0, platform::system_clock());
    }
  } ends_the_program{result_file};
  // The probe is asked to wait one day (86,400,000 ms of program time) for the never-ending helper
  // and to record the outcome in result_file.
  const auto probe = run(quoted(helper("process_wait_probe")) + " " + quoted(result_file) + " " +
                         std::to_string(kOneDayMs) + " " + quoted(helper("exit_code_program")) + " forever",
                         platform::WaitMode::UntilExit, 60000 * platform::time_scale());
  scale_variable.reset();
  machine_variable.reset();
  ASSERT_TRUE(probe) << probe.status().message();
  if (!probe->finished) {
    // The wait was not shortened: the probe and the program it started are ended here, so that
    // neither outlives the test.
    const std::string task = "/proc/" + std::to_string(probe->pid) + "/task/" + std::to_string(probe->pid);
    std::istringstream children(fs::read_file(task + "/children").value_or(""));
    for (int child = 0; children >> child;) platform::terminate_process(child, 0, platform::system_clock());
    platform::terminate_process(probe->pid, 0, platform::system_clock());
  }
  ASSERT_TRUE(probe->finished) << "the day-long wait was not shortened";
  EXPECT_EQ(probe->exit_code, 0);

  const std::string text = fs::read_file(result_file).value_or("");
  // rfind with position 0 only matches at the start, so this checks that the text begins with "not
  // finished ".
  ASSERT_EQ(text.rfind("not finished ", 0), 0u) << text;
  const int pid = std::stoi(text.substr(std::string("not finished ").size()));
  ASSERT_GT(pid, 0);
  // The program must outlive the shortened wait. ends_the_program terminates it afterwards.
  EXPECT_TRUE(platform::process_exists(pid)) << "the program that outlived the wait was ended";
}

TEST_F(ProcessTest, ProgramsNotWaitedForLeaveNoZombie) {
  // With WaitMode::None the call returns at once. The helper then exits 7 by itself and must still
  // be reaped.
  const auto result = run(quoted(helper("exit_code_program")) + " 7", platform::WaitMode::None);
  ASSERT_TRUE(result) << result.status().message();
  EXPECT_FALSE(result->finished);
  EXPECT_TRUE(disappears(result->pid)) << "left as a zombie";
}

TEST_F(ProcessTest, FailuresToStartAreReported) {
  const auto missing = run("no-such-program.exe x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().code(), platform::Status::Code::NotFound);
  EXPECT_NE(missing.status().message().find("no-such-program.exe"), std::string::npos);

  // A line of only blanks names no program and is rejected as InvalidArgument.
  EXPECT_EQ(run("   ").status().code(), platform::Status::Code::InvalidArgument);

  // working_directory is a member, so it stays pointing at the missing folder for the rest of this
  // test.
  working_directory = dir.path() + "/missing-folder";
  const auto bad_folder = run(quoted(helper("exit_code_program")) + " 0");
  ASSERT_FALSE(bad_folder);
  EXPECT_NE(bad_folder.status().message().find("missing-folder"), std::string::npos);

  // A watched child fails to start for the same reasons, in the same words.
  platform::StartOptions options;
  options.working_directory = working_directory;
  // Same options as bad_folder, so ChildProcess::start must fail with the identical message. The
  // next line does the same for a missing program.
  const auto watched = platform::ChildProcess::start(quoted(helper("exit_code_program")) + " 0", options);
  ASSERT_FALSE(watched);
  EXPECT_EQ(watched.status().message(), bad_folder.status().message());
  EXPECT_EQ(platform::ChildProcess::start("no-such-program.exe x", {}).status().message(), missing.status().message());
}

}  // namespace
