// The administrator's machine tool, run as a program: initialise a machine, set and query
// registry values, and the exit codes and one-line errors for what goes wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_test_support.h"
#include "test_registry.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace {

using ::testing::HasSubstr;
using machine_test::ProgramRun;

// Path of the installed zmachine program; every test runs it as a separate process.
const std::string kTool = std::string(ZENTARI_INSTALL_DIR) + "/zmachine";
// Backslash-separated key path under HKLM that the registry test writes to.
constexpr const char* kSettingsKey = "Software\\Velmora\\Zentari\\Settings";

class ZmachineTest : public ::testing::Test {
 protected:
  // Puts --machine and the scratch machine's directory in front of the arguments and runs the
  // program in the scratch folder; the unknown-option run below bypasses this prefix.
  ProgramRun zmachine(std::vector<std::string> args) {
    args.insert(args.begin(), {"--machine", machine_directory()});
    return machine_test::run_program(scratch_.folder(), kTool, args);
  }
  const std::string& machine_directory() const { return scratch_.machine().directory(); }

  machine_test::ScratchMachine scratch_;
};

// True only when the text ends with its single newline: "bad\n" passes, "a\nb\n" fails because the
// first newline is at 1, not 3, and text without a newline fails because npos differs from size -
// 1.
bool one_line(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

TEST_F(ZmachineTest, InitialisesTheMachineAndManagesRegistryValues) {
  ProgramRun init = zmachine({"init"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  // init creates the objects directory inside the machine directory.
  EXPECT_TRUE(platform::fs::is_directory(machine_directory() + "/objects"));

  ProgramRun set = zmachine({"reg", "set", "HKLM", kSettingsKey, "Port Number", "dword", "11562"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  // Root, key path and value name all match regardless of case; a dword query prints the number in
  // decimal.
  ProgramRun query = zmachine({"reg", "query", "hklm", "SOFTWARE\\velmora\\zentari\\settings", "port number"});
  EXPECT_EQ(query.exit_code, 0) << query.err;
  EXPECT_EQ(query.out, "11562\n");

  // What the tool wrote, the library reads, with the documented encoding.
  {
    // The block ends the registry's lifetime before the tool runs again; if opening failed,
    // open_test_registry has already failed the test with the reason and ASSERT_TRUE stops it
    // here.
    auto registry_opened = machine_test::open_test_registry(scratch_.machine());
    ASSERT_TRUE(registry_opened);
    platform::Registry& registry = *registry_opened;
    auto value = registry.get_value(platform::RootKey::LocalMachine, kSettingsKey, "Port Number");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, platform::ValueType::Dword);
    EXPECT_EQ(value->as_dword(), 11562u);
    // An empty value name writes the key's default value, which the tool lists as (Default).
    ASSERT_TRUE(registry.set_string(platform::RootKey::LocalMachine, kSettingsKey, "", "default text"));
  }

  ASSERT_EQ(zmachine({"reg", "set", "HKLM", kSettingsKey, "Server", "sz", "console.example"}).exit_code, 0);
  ProgramRun listing = zmachine({"reg", "query", "HKLM", "Software\\Velmora\\Zentari"});
  EXPECT_EQ(listing.exit_code, 0);
  // A query without a value name lists the key itself and each key below it, each prefixed with
  // HKLM.
  EXPECT_EQ(listing.out, "HKLM\\Software\\Velmora\\Zentari\nHKLM\\Software\\Velmora\\Zentari\\Settings\n");
  ProgramRun values = zmachine({"reg", "query", "HKLM", kSettingsKey});
  // Values are listed as name, type and data separated by four spaces.
  EXPECT_THAT(values.out, HasSubstr("(Default)    REG_SZ    default text\n"));
  EXPECT_THAT(values.out, HasSubstr("Port Number    REG_DWORD    11562\n"));
  EXPECT_THAT(values.out, HasSubstr("Server    REG_SZ    console.example\n"));

  ProgramRun keys = zmachine({"reg", "keys", "HKLM", "Software\\Velmora"});
  // keys prints only the names of the direct subkeys, not full paths.
  EXPECT_EQ(keys.out, "Zentari\n");

  EXPECT_EQ(zmachine({"reg", "delete", "HKLM", kSettingsKey, "Server"}).exit_code, 0);
  ProgramRun gone = zmachine({"reg", "query", "HKLM", kSettingsKey, "Server"});
  // A missing value exits with 1 and one error line; deleting it a second time exits with 1 as
  // well.
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_TRUE(one_line(gone.err)) << gone.err;
  EXPECT_EQ(zmachine({"reg", "delete", "HKLM", kSettingsKey, "Server"}).exit_code, 1);
  // Deleting a key that still has subkeys succeeds and removes them too, so listing it afterwards
  // exits with 1.
  EXPECT_EQ(zmachine({"reg", "delete", "HKLM", "Software\\Velmora"}).exit_code, 0);
  EXPECT_EQ(zmachine({"reg", "keys", "HKLM", "Software\\Velmora"}).exit_code, 1);
}

TEST_F(ZmachineTest, UsageErrorsExitWithTwoAndOneLine) {
  // Each case must exit with 2 and one error line: an unknown command, root, type or option value,
  // a missing argument, a dword outside 0..4294967295 (4294967296 is one past it, -1 below it), an
  // impossible date, a rate of 0, or an extra word.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"reg"},
      {"reg", "query", "HKXX", "Software"},
      {"reg", "query", "HKLM"},
      {"reg", "set", "HKLM", "Software", "Name", "dword"},
      {"reg", "set", "HKLM", "Software", "Name", "dword", "4294967296"},
      {"reg", "set", "HKLM", "Software", "Name", "dword", "-1"},
      {"reg", "set", "HKLM", "Software", "Name", "binary", "abc"},
      {"reg", "set", "HKLM", "Software", "Name", "qword", "1"},
      {"init", "extra"},
      {"service"},
      {"service", "create", "Svc"},
      {"service", "create", "Svc", "--binpath", "x", "--start", "sometimes"},
      {"service", "stop"},
      {"service", "control", "Svc", "code"},
      {"service", "frobnicate", "Svc"},
      {"boot", "now"},
      {"clock", "set"},
      {"clock", "set", "--rate", "0"},
      {"clock", "set", "2026-02-30 08:00"},
      {"clock", "wind"},
  };
  for (const std::vector<std::string>& args : cases) {
    ProgramRun run = zmachine(args);
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    EXPECT_EQ(run.exit_code, 2) << shown;
    EXPECT_TRUE(one_line(run.err)) << shown << ": " << run.err;
  }
  // Even without --machine, an unknown option alone is a usage error.
  ProgramRun unknown_option = machine_test::run_program(scratch_.folder(), kTool, {"--frobnicate"});
  EXPECT_EQ(unknown_option.exit_code, 2);
}

TEST_F(ZmachineTest, HelpDescribesEachCommandWithoutTouchingTheMachine) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"--help"}, {"init", "--help"}, {"reg", "--help"}, {"service", "--help"}, {"boot", "--help"},
           {"clock", "--help"}}) {
    ProgramRun run = zmachine(args);
    EXPECT_EQ(run.exit_code, 0) << args.front();
    EXPECT_THAT(run.out, HasSubstr("usage: zmachine"));
  }
  // No help request creates the machine directory.
  EXPECT_FALSE(platform::fs::exists(machine_directory()));
}

TEST_F(ZmachineTest, MachineThatCannotBePreparedExitsWithThreeAndTheReason) {
  const std::string file = scratch_.folder() + "/plain-file";
  ASSERT_TRUE(platform::fs::write_file_atomic(file, "x"));
  for (const char* command : {"init", "reg"}) {
    // The machine path lies under a regular file, so it cannot be created; both init and reg must
    // fail on it.
    std::vector<std::string> args = {"--machine", file + "/machine", command};
    // A complete reg keys command, so that the failure comes from the machine and not from a usage
    // error.
    if (std::string(command) == "reg") args.insert(args.end(), {"keys", "HKLM", ""});
    ProgramRun run = machine_test::run_program(scratch_.folder(), kTool, args);
    EXPECT_EQ(run.exit_code, 3) << command;
    EXPECT_TRUE(one_line(run.err)) << run.err;
    // The single error line names the path that could not be prepared.
    EXPECT_THAT(run.err, HasSubstr(file + "/machine"));
  }

  ASSERT_EQ(zmachine({"init"}).exit_code, 0);
  // Overwriting the registry file with text makes opening it fail with exit code 3 and a message
  // saying it is corrupt or not a database.
  ASSERT_TRUE(platform::fs::write_file_atomic(scratch_.machine().registry_path(), "not a database at all"));
  ProgramRun damaged = zmachine({"reg", "query", "HKLM", "Software"});
  EXPECT_EQ(damaged.exit_code, 3);
  EXPECT_THAT(damaged.err, HasSubstr("corrupt or not a database"));
}

TEST_F(ZmachineTest, ClockIsSetKeptAndReset) {
  ASSERT_EQ(zmachine({"init"}).exit_code, 0);
  ProgramRun set = zmachine({"clock", "set", "2031-05-06 07:08", "--rate", "1"});
  EXPECT_EQ(set.exit_code, 0) << set.err;
  // Matching only 07:08:0 leaves room for a few seconds to pass between setting the clock and
  // printing it at rate 1.
  EXPECT_THAT(set.out, HasSubstr("2031-05-06 07:08:0"));
  EXPECT_THAT(set.out, HasSubstr("machine time, rate 1"));
  // Setting only the rate keeps the machine's current time; the check stops at the hour so elapsed
  // time does not matter.
  ProgramRun faster = zmachine({"clock", "set", "--rate", "3600"});
  EXPECT_THAT(faster.out, HasSubstr("2031-05-06 07:"));  // the time is kept, the rate changes
  EXPECT_THAT(faster.out, HasSubstr("rate 3600"));
  // reset returns the machine to real time at rate 1.
  EXPECT_THAT(zmachine({"clock", "reset"}).out, HasSubstr("real time, rate 1"));
}

TEST_F(ZmachineTest, ServicesAreCreatedBootedControlledAndDeleted) {
  const std::string record = scratch_.folder() + "/record.txt";
  // The helper's path is quoted inside the binpath and followed by its mode and the file it
  // records into.
  const std::string program = "\"" + machine_test::helper_path("test_service") + "\" normal \"" + record + "\"";
  ASSERT_EQ(zmachine({"service", "create", "Svc", "--binpath", program, "--start", "auto"}).exit_code, 0);
  ProgramRun boot = zmachine({"boot"});
  EXPECT_EQ(boot.exit_code, 0) << boot.err;
  // boot starts the auto-start service and reports it on one line.
  EXPECT_EQ(boot.out, "Svc: started\n");
  // The start returns once the program has connected; it reports running a moment later.
  std::string query;
  // Polls with up to 500 queries, stopping at the first one that shows RUNNING.
  for (int i = 0; i < 500 && query.find("RUNNING") == std::string::npos; ++i) query = zmachine({"service", "query"}).out;
  EXPECT_THAT(query, HasSubstr("Svc: RUNNING pid "));
  // Service names match regardless of case, and the reply echoes the name as typed.
  EXPECT_THAT(zmachine({"service", "pause", "svc"}).out, HasSubstr("svc: PAUSED"));
  EXPECT_THAT(zmachine({"service", "continue", "svc"}).out, HasSubstr("svc: RUNNING"));
  EXPECT_EQ(zmachine({"service", "control", "Svc", "130"}).exit_code, 0);

  // Control 7 is refused with exit code 4 and one line that carries the error number 87.
  ProgramRun refused = zmachine({"service", "control", "Svc", "7"});
  EXPECT_EQ(refused.exit_code, 4);
  EXPECT_THAT(refused.err, HasSubstr("(error 87)"));
  EXPECT_TRUE(one_line(refused.err));
  // Starting a service that is already running also exits with 4.
  EXPECT_EQ(zmachine({"service", "start", "Svc"}).exit_code, 4);

  ProgramRun stop = zmachine({"service", "stop", "Svc"});
  EXPECT_EQ(stop.exit_code, 0) << stop.err;
  EXPECT_EQ(stop.out, "Svc: STOPPED\n");
  // The helper records its main, then the controls from pause, continue, 130 and stop in that
  // order (never the refused 7), then the dispatcher's return.
  EXPECT_EQ(platform::fs::read_file(record).value_or(""), "main Svc\ncontrol 2\ncontrol 3\ncontrol 130\ncontrol 1\ndispatcher 0\n");
  EXPECT_EQ(zmachine({"service", "delete", "Svc"}).exit_code, 0);
  // After delete, querying the service exits with 1 and carries error 1060 in the message.
  ProgramRun gone = zmachine({"service", "query", "Svc"});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_THAT(gone.err, HasSubstr("(error 1060)"));
}

}  // namespace
