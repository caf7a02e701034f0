// zmachine spool run as a program: an administrator (or a test) declares ports and printers and
// changes job states from outside the process that holds the printer open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_test_support.h"
#include "platform/spooler.h"

namespace {

using ::testing::HasSubstr;
using machine_test::ProgramRun;
namespace job_status = platform::job_status;

// Path of the installed zmachine program, which each spool call runs as a separate process.
const std::string kTool = std::string(ZENTARI_INSTALL_DIR) + "/zmachine";

class ZmachineSpoolTest : public ::testing::Test {
 protected:
  // Prepends --machine with the scratch machine's directory and the spool command, so each call
  // names only the subcommand and its arguments; the program runs in the scratch folder.
  ProgramRun spool(std::vector<std::string> args) {
    args.insert(args.begin(), {"--machine", scratch_.machine().directory(), "spool"});
    return machine_test::run_program(scratch_.folder(), kTool, args);
  }

  machine_test::ScratchMachine scratch_;
};

TEST_F(ZmachineSpoolTest, JobStatesChangeUnderAnOpenPrinter) {
  ASSERT_EQ(spool({"add-port", "USB001", "socket://127.0.0.1:9100"}).exit_code, 0);
  // Port and printer names match regardless of case (usb001 finds USB001), and a status can
  // combine flags joined with |.
  ASSERT_EQ(spool({"add-printer", "Office Laser", "usb001", "paused|offline"}).exit_code, 0);
  ProgramRun added = spool({"add-job", "office laser", "printing", "busy job"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  // add-job prints the new job's id on stdout; stoul stops at the trailing newline.
  const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(added.out));

  auto spooler = scratch_.machine().open_spooler();
  ASSERT_TRUE(spooler);
  // The printer handle stays open from here on, so every later check reads, through a handle
  // opened earlier, changes made by another process.
  auto opened = (*spooler)->open_printer("Office Laser");
  ASSERT_TRUE(opened);
  auto& printer = *opened;
  EXPECT_EQ(printer->info()->status, platform::printer_status::kPaused | platform::printer_status::kOffline);
  EXPECT_EQ(printer->job(id)->status, job_status::kPrinting);

  // Flags can also be joined with a comma, and the printer name again matches regardless of case.
  ASSERT_EQ(spool({"set-job", "OFFICE LASER", std::to_string(id), "printed,complete"}).exit_code, 0);
  EXPECT_EQ(printer->job(id)->status, job_status::kPrinted | job_status::kComplete);
  ASSERT_EQ(spool({"set-printer", "Office Laser", "status", "ready"}).exit_code, 0);
  ASSERT_EQ(spool({"set-printer", "Office Laser", "Jobs", "hold"}).exit_code, 0);
  // After ready the status reads 0, so both paused and offline are cleared, and the Jobs hold
  // setting does not change that.
  EXPECT_EQ(printer->info()->status, 0u);

  ProgramRun listing = spool({"list"});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  // The listing prints each status in hex followed by its flag names; the job's value is the two
  // flags from set-job combined, and names keep the case they were added with.
  EXPECT_EQ(listing.out,
            "ports:\n"
            "  USB001  socket://127.0.0.1:9100\n"
            "printers:\n"
            "  Office Laser  port USB001  status 0x00000000 (ready)  jobs 1\n"
            "    job " + std::to_string(id) + "  status 0x00001080 (printed|complete)  \"busy job\"\n");

  ASSERT_EQ(spool({"delete-job", "Office Laser", std::to_string(id)}).exit_code, 0);
  // The job deleted by the other process is no longer found through the open handle.
  EXPECT_FALSE(printer->job(id));
  ASSERT_EQ(spool({"delete-printer", "office LASER"}).exit_code, 0);
  ASSERT_EQ(spool({"delete-port", "usb001"}).exit_code, 0);
  // With nothing left, both headings still print.
  EXPECT_EQ(spool({"list"}).out, "ports:\nprinters:\n");
}

TEST_F(ZmachineSpoolTest, MistakesGiveExitCodesAndOneLine) {
  ASSERT_EQ(spool({"add-port", "LPT1:", "socket://127.0.0.1:9100"}).exit_code, 0);
  ASSERT_EQ(spool({"add-printer", "P", "LPT1:"}).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  };
  // Exit code 1 marks a printer, port or job that does not exist; 2 marks a malformed command,
  // argument, state or job id (0 and x included); 3 marks a port name containing = or a printer
  // that already exists.
  const Case cases[] = {
      {{}, 2},
      {{"print"}, 2},
      {{"add-port", "LPT2:"}, 2},
      {{"add-port", "a=b", "socket://x:1"}, 3},
      {{"add-printer", "P", "LPT1:"}, 3},
      {{"add-printer", "Q", "LPT9:"}, 1},
      {{"add-printer", "Q", "LPT1:", "sleepy"}, 2},
      {{"set-printer", "Q", "Status", "0"}, 1},
      {{"set-printer", "P", "Jobs", "shred"}, 2},
      {{"set-printer", "P", "Colour", "red"}, 2},
      {{"add-job", "Q", "pending"}, 1},
      {{"add-job", "P", "waiting"}, 2},
      {{"set-job", "P", "0", "printing"}, 2},
      {{"set-job", "P", "42", "printing"}, 1},
      {{"delete-job", "P", "x"}, 2},
      {{"delete-job", "P", "42"}, 1},
      {{"delete-printer", "Q"}, 1},
      {{"delete-port", "LPT9:"}, 1},
      {{"list", "extra"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ProgramRun run = spool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // A failing run writes nothing to stdout and exactly one line to stderr.
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // Help exits with 0 and prints its usage on stdout.
  ProgramRun help = spool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, HasSubstr("zmachine spool add-port NAME DEVICE"));
}

}  // namespace
