// The printer pass against a scripted printer: what is sent, what is written to the data file and
// what the filter plug-in is told.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/fs.h"
#include "printer_pass.h"
#include "script_engine_fakes.h"

namespace orvek {
namespace {

using test_support::piece;

// The two opening sends; a pass that ends normally sends the same pair again as its closing
// sequence.
const std::string kOpen1(kOpeningJob1);
const std::string kOpen2(kOpeningJob2);

// A fixture whose record's device ID lists PJL in CMD and the fixture's own maker, so the pass
// runs unless a test changes them. The data goes to temp_path, which written() reads.
class PrinterPassTest : public ::testing::Test {
 protected:
  PrinterPassTest() {
    state_.script_path = dir_.path() + "/script.csv";
    state_.data_file.data_path = dir_.path() + "/result.csv";
    state_.data_file.temp_path = dir_.path() + "/result.tmp";
    record_.port_name = "USB001";
    record_.printer_name = "Laser";
    record_.device_id = "MFG:Velmora;CMD:PJL,PCL;MDL:Laser 1234 Series;";
    record_.model = "Laser 1234 Series";
    record_.port_flags = port_flag::kAvailable;
  }

  // state_ survives between calls, so running twice continues the run-wide counter and appends to
  // the same data file.
  void run(const std::string& script) {
    ASSERT_TRUE(platform::fs::write_file_atomic(state_.script_path, script));
    run_printer_pass(record_, state_, context_);
  }
  std::string written() const { return platform::fs::read_file(state_.data_file.temp_path).value_or(""); }
  // Only the result reports ("pr ..." calls); line reports and config open/close are left out.
  std::vector<std::string> results() const {
    std::vector<std::string> found;
    for (const std::string& call : hooks_.calls) {
      if (call.starts_with("pr ")) found.push_back(call);
    }
    return found;
  }

  platform::fs::TempDirectory dir_;
  platform::VirtualClock clock_;
  test_support::FakePortAccess port_;
  test_support::RecordingHooks hooks_;
  DebugLog log_{clock_};
  // Built from the members above it, which must therefore be declared first.
  EngineContext context_{port_, hooks_, log_, clock_};
  RunState state_;
  PortRecord record_;
};

// Without PJL in the device ID's CMD field, nothing happens: no port opened, no send, no plug-in
// call and no data file.
TEST_F(PrinterPassTest, PrinterWithoutPjlIsLeftAlone) {
  record_.device_id = "MFG:Velmora;CMD:PCL;MDL:Ink 1;";
  run("REM,x\r\nPJL_INFO,A,A=,L,2\r\n");
  EXPECT_TRUE(port_.sends.empty());
  EXPECT_TRUE(port_.commands.empty());
  EXPECT_TRUE(hooks_.calls.empty());
  EXPECT_EQ(port_.opened, 0);
  EXPECT_FALSE(platform::fs::exists(state_.data_file.temp_path));
}

// A script with text but no complete line has no lines to run, yet the conversation is opened and
// closed as for any script; only a missing or empty file skips the pass.
TEST_F(PrinterPassTest, ScriptWithoutACompleteLineStillOpensAndClosesThePass) {
  // Text without a line end yields no lines and no line reports, yet the config is opened and
  // closed and the opening and closing sends are made. An empty script sends nothing.
  run("REM,no line end");
  EXPECT_EQ(port_.sends, (std::vector<std::string>{kOpen1, kOpen2, kOpen1, kOpen2}));
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"open config Laser 1234 Series", "close config"}));
  EXPECT_EQ(port_.opened, 1);
  EXPECT_EQ(port_.closed, 1);

  port_.sends.clear();
  run("");
  EXPECT_TRUE(port_.sends.empty());
}

TEST_F(PrinterPassTest, QueryWritesItsValueAndTheSequenceClosesTheConversation) {
  port_.reply("@PJL INFO PAGECOUNT", {piece("@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n\f")});
  // Each executed line is reported with its trailing CR. COMMENT gets a line report, the unknown
  // NOSUCH gets none, and the closing sequence is still sent.
  run("PJL_INFO,PAGECOUNT,PAGECOUNT=,COUNT,1\r\nCOMMENT,x\r\nNOSUCH,y\r\n");
  // Value form 1 writes the value unquoted.
  EXPECT_EQ(written(), "COUNT,1234\r\n");
  EXPECT_EQ(port_.sends, (std::vector<std::string>{kOpen1, kOpen2, kOpen1, kOpen2}));
  EXPECT_EQ(port_.commands, (std::vector<std::string>{"@PJL INFO PAGECOUNT"}));
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"open config Laser 1234 Series",
                                                    "line 0: PJL_INFO,PAGECOUNT,PAGECOUNT=,COUNT,1\r",
                                                    "pr 204|PJL_INFO|PAGECOUNT|PAGECOUNT=|1234\r|COUNT|1",
                                                    "line 1: COMMENT,x\r", "close config"}));
  EXPECT_EQ(port_.opened, 1);
  EXPECT_EQ(port_.closed, 1);
  // The pass clears the port handle it opened before returning.
  EXPECT_EQ(record_.port_handle, 0);
}

TEST_F(PrinterPassTest, EscapedKeyLabelFromKeyAndSuffix) {
  port_.reply("@PJL INQUIRE RESOLUTION", {piece("@PJL INQUIRE RESOLUTION\r\nRESOLUTION=600\r\n\f")});
  // The command name is matched in any case, and spaces around fields are trimmed. In the key,
  // \x3D stands for '=' when matching the reply (the reported reply key is "RESOLUTION="). With
  // the label empty, the escaped key becomes the label, value form 2 quotes the value, and "dpi"
  // follows as a third column.
  run("pjl_inquire, RESOLUTION , RESOLUTION\\x3D,,2,,dpi\r\n");
  EXPECT_EQ(written(), "RESOLUTION\\x3D,\"600\",dpi\r\n");
  EXPECT_EQ(results(), (std::vector<std::string>{"pr 203|PJL_INQUIRE|RESOLUTION|RESOLUTION=|600\r|RESOLUTION\\x3D|2"}));
}

TEST_F(PrinterPassTest, EndWritesTwoEmptyLinesAndSendsNoClosingSequence) {
  run("REM,first\r\nEND\r\nREM,never\r\n");
  // A REM line writes its text and an empty quoted value. END writes two empty lines and stops, so
  // the later REM never runs.
  EXPECT_EQ(written(), "first,\"\"\r\n\r\n\r\n");
  EXPECT_EQ(port_.sends, (std::vector<std::string>{kOpen1, kOpen2}));
  EXPECT_EQ(hooks_.calls.back(), "close config");
}

TEST_F(PrinterPassTest, FailedQueryWritesTheNullMarkAndEndsThePass) {
  // Every exchange fails, so the query is tried kQueryAttempts times. The null mark is written
  // quoted and reported as the value, then the pass ends without its closing sequence, though the
  // port is still closed once.
  port_.fail_exchanges = true;
  state_.null_mark = "N/A";
  run("PJL_INQUIRE,PAGES,PAGES,,2\r\nREM,after\r\n");
  EXPECT_EQ(port_.commands.size(), static_cast<std::size_t>(kQueryAttempts));
  EXPECT_EQ(written(), "PAGES,\"N/A\"\r\n");
  EXPECT_EQ(results(), (std::vector<std::string>{"pr 203|PJL_INQUIRE|PAGES|PAGES|N/A|PAGES|2"}));
  EXPECT_EQ(port_.sends.size(), 2u);  // no closing sequence
  EXPECT_EQ(port_.closed, 1);
}

TEST_F(PrinterPassTest, FailedListQueryWritesTheNullMarkAsListItem) {
  state_.null_mark = "-";
  // The fake answers nothing, so the key list fails and the null mark is written as the only list
  // item.
  run("PJL_INFO_ML,PAGES,A4 LETTER,SIZES,2\r\nREM,after\r\n");  // silence: the key list fails
  EXPECT_EQ(port_.commands.size(), static_cast<std::size_t>(kQueryAttempts));
  EXPECT_EQ(written(), "SIZES,\"-\"\r\n");
}

TEST_F(PrinterPassTest, SilentPrinterAnswersValueQueriesWithEmptyValues) {
  // A silent printer without failing exchanges: PJL writes an empty quoted value, an empty
  // PJL_INFO value writes no line, and the pass goes on to "after".
  run("PJL,INFO STATUS,CODE,STATUS,2\r\nPJL_INFO,ID,ID=,ID,2\r\nREM,after\r\n");
  EXPECT_EQ(port_.commands, (std::vector<std::string>{"@PJL INFO STATUS", "@PJL INFO ID"}));
  EXPECT_EQ(written(), "STATUS,\"\"\r\nafter,\"\"\r\n");  // an empty PJL_INFO value is not written
  EXPECT_EQ(clock_.total_slept_ms(), 0);  // the readers pause through the reply source
}

TEST_F(PrinterPassTest, TimeoutEndsThePassOnlyAfterAFailedExchange) {
  port_.reply("@PJL INFO ID", {piece("@PJL INFO ID\r\nID=1\r\n")});
  // The ID reply has no form feed, yet the query succeeds, so TIMEOUT does nothing and "after" is
  // written.
  run("PJL_INFO,ID,ID=,ID,1\r\nTIMEOUT\r\nREM,after\r\n");
  EXPECT_EQ(written(), "ID,1\r\nafter,\"\"\r\n");

  // The data file is appended to, so it is removed before the second run.
  platform::fs::remove_file(state_.data_file.temp_path);
  port_.fail_exchanges = true;  // every send of the exchanges refused
  // This time the raw query's exchanges fail, so TIMEOUT ends the pass and only the raw item's
  // empty line is written.
  run("PJL_INFO_NOTPROCESSRETURNEDVALUE,CUSTOM,,RAW\r\nTIMEOUT\r\nREM,after\r\n");
  EXPECT_EQ(written(), "\r\n");  // the empty raw copy
}

TEST_F(PrinterPassTest, OpeningSequenceFailures) {
  // Refusing the very first send ends the pass after one attempt, with the config opened and
  // closed and the port closed.
  port_.refuse_sends_after = 0;
  run("REM,never\r\n");
  EXPECT_EQ(port_.sends.size(), 1u);
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"open config Laser 1234 Series", "close config"}));
  EXPECT_EQ(port_.closed, 1);

  port_.sends.clear();
  // Two sends succeed (the opening), then the UEL line's send is the third and is refused, ending
  // the pass before "never".
  port_.refuse_sends_after = 2;  // the opening works, the UEL line's does not
  run("REM,before\r\nUEL\r\nREM,never\r\n");
  EXPECT_EQ(written(), "before,\"\"\r\n");
  EXPECT_EQ(port_.sends.size(), 3u);
}

TEST_F(PrinterPassTest, SkippedLinesAreReportedButNotExecuted) {
  // SKIP,1 hides the next line from execution, but all four lines are still reported, and only
  // "shown" reaches the data file.
  run("SKIP,1\r\nREM,hidden\r\nSKIP,0\r\nREM,shown\r\n");
  EXPECT_EQ(written(), "shown,\"\"\r\n");
  EXPECT_EQ(std::count_if(hooks_.calls.begin(), hooks_.calls.end(), [](const std::string& c) {
              return c.starts_with("line ");
            }),
            4);
}

struct MakerCase {
  const char* name;
  const char* device_id;
  const char* script_start;
  bool continues;
};

class MakerCheck : public PrinterPassTest, public ::testing::WithParamInterface<MakerCase> {};

// The ID line always writes the device ID quoted. For another maker, the pass ends right after it
// unless other makers are allowed.
TEST_P(MakerCheck, OtherMakersEndAtTheIdLine) {
  record_.device_id = GetParam().device_id;
  run(std::string(GetParam().script_start) + "IEEE1284ID,,,ID\r\nREM,after\r\n");
  const std::string id_line = "ID,\"" + record_.device_id + "\"\r\n";
  EXPECT_EQ(written(), GetParam().continues ? id_line + "after,\"\"\r\n" : id_line);
}

// The maker is compared in any case, and a later *SUPPORTOTHERVENDOR,0 takes back an earlier 1.
INSTANTIATE_TEST_SUITE_P(Cases, MakerCheck,
                         ::testing::Values(MakerCase{"OtherMaker", "MFG:Acme;CMD:PJL;MDL:X;", "", false},
                                           MakerCase{"OwnMakerAnyCase", "MFG:VELMORA;CMD:PJL;MDL:X;", "", true},
                                           MakerCase{"OtherMakersAllowed", "MFG:Acme;CMD:PJL;MDL:X;",
                                                     "*SUPPORTOTHERVENDOR,1\r\n", true},
                                           MakerCase{"ZeroForbids", "MFG:Acme;CMD:PJL;MDL:X;",
                                                     "*SUPPORTOTHERVENDOR,1\r\n*SUPPORTOTHERVENDOR,0\r\n", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PrinterPassTest, ReadyDelaySendsItsJobReleasesThePortAndWaits) {
  // 0 and 1001 each fall back to 30 s, READYDELAY2,5 waits 5 s, and "7s" waits 7 s. Each line
  // sends a job and releases the port once. With the opening and closing pairs that makes 2 + 4 +
  // 2 = 8 sends; the second ready job is 57 bytes ending in NUL.
  run("*READYDELAY,0\r\n*READYDELAY2,5\r\n*READYDELAY,1001\r\n*READYDELAY,7s\r\n");
  EXPECT_EQ(clock_.total_slept_ms(), (30 + 5 + 30 + 7) * 1000);
  EXPECT_EQ(port_.released, 4);
  ASSERT_EQ(port_.sends.size(), 8u);
  EXPECT_EQ(port_.sends[2], std::string(kReadyJob));
  EXPECT_EQ(port_.sends[3].size(), 57u);
  EXPECT_EQ(port_.sends[3].back(), '\0');
}

// Both limits are waits of their own, not the default.
TEST_F(PrinterPassTest, ReadyDelayLimitsAreKept) {
  // 1 s for READYDELAY and 1000 s for READYDELAY2 are both kept, 1001 s in all, with no fallback
  // to 30 s.
  run("*READYDELAY,1\r\n*READYDELAY2,1000\r\n");
  EXPECT_EQ(clock_.total_slept_ms(), (1 + 1000) * 1000);
}

TEST_F(PrinterPassTest, BuiltInItemsAndTheRunWideCounter) {
  const std::string script = "SERIALNUM,,,SN\r\nPRINTERNAME,,,PN\r\nPORTNAME,,,PT\r\n";
  run(script);
  run(script);
  // SERIALNUM is written unquoted and counts 0, then 1 across the two runs; printer and port names
  // are written quoted.
  EXPECT_EQ(written(), "SN,0\r\nPN,\"Laser\"\r\nPT,\"USB001\"\r\nSN,1\r\nPN,\"Laser\"\r\nPT,\"USB001\"\r\n");
}

TEST_F(PrinterPassTest, IllegalDataModeDecidesOnUnknownAnswers) {
  port_.reply("@PJL INFO X", {piece("@PJL INFO X\r\nX=\"?\"\r\n\f")});
  // The reply's value is "?". Before ILLEGALDATA,0, A writes no line. After it, B is written with
  // the embedded quotes doubled. The final ILLEGALDATA,x leaves the mode at 3.
  run("PJL_INFO,X,X=,A,2\r\nILLEGALDATA,0\r\nPJL_INFO,X,X=,B,2\r\nILLEGALDATA,x\r\n");
  EXPECT_EQ(written(), "B,\"\"?\"\"\r\n");
  EXPECT_EQ(state_.data_file.illegal_data_mode, 3);
}

TEST_F(PrinterPassTest, ModelFilterDecidesForQueriesButNotForMaintenance) {
  // "Other\Inkjet" and "*-Laser" do not match the model "Laser 1234 Series", so both queries are
  // skipped and send nothing. The maintenance line runs despite its filter.
  run("PJL_INFO,X,X=,A,2,Other\\Inkjet\r\nPJL_INFO_ML,X,*,A,2,*-Laser\r\nPJL_VMMAINTENANCE,DATA,,,,Other\r\n");
  // a silent printer: four tries, then the maintenance item without data
  EXPECT_EQ(port_.commands, std::vector<std::string>(kQueryAttempts, "@PJL SET NOTIFYVMMAINTENANCE=ON"));
  // The silent printer gives no DATA, so only FF is written.
  EXPECT_EQ(written(), "VMMAINTENANCEINFO,\"FF\",\r\n");
}

TEST_F(PrinterPassTest, PageCountsRegroupedSummarisedAndLeftAlone) {
  port_.reply("@PJL INFO PAGES", {piece("@PJL INFO PAGES\r\n\tA4\t1\r\n\tLETTER\t2\r\n\tLEGAL\t3\r\n\tEXECUTIVE\t4\r\n"
                                        "\tDL\t5\r\n\tA5\t6\r\n\f")});
  // FIXPAGECOUNT names this model, so sizes are regrouped into six groups (Others=0), and
  // PJL_INFO_PAGECOUNT writes one line per group. After USEOLDPAGECOUNT the list keeps the
  // printer's own wider names, and PJL_INFO_PAGECOUNT writes nothing.
  run("*FIXPAGECOUNT,Laser\r\nPJL_INFO_ML,PAGES,*,SIZES,2\r\nPJL_INFO_PAGECOUNT,PAGES,*,,2\r\n"
      "*USEOLDPAGECOUNT\r\nPJL_INFO_ML,PAGES,*,RAW,2\r\nPJL_INFO_PAGECOUNT,PAGES,*,,2\r\n");
  EXPECT_EQ(written(),
            "SIZES,\"A4/Letter=1\",\"Legal/Folio=3\",\"B5/Exe=4\",\"Envelopes=5\",\"A5/A5 L=6\",\"Others=0\"\r\n"
            "PRINT_PAGE_COUNT_A4_LETTER,\"1\",\r\nPRINT_PAGE_COUNT_LEGAL_FOLIO,\"3\",\r\n"
            "PRINT_PAGE_COUNT_B5_EXE,\"4\",\r\nPRINT_PAGE_COUNT_ENVELOPES,\"5\",\r\nPRINT_PAGE_COUNT_A5_A5L,\"6\",\r\n"
            "RAW,\"A4/LETTER=1\",\"LEGAL/A4LONG/FOLIO=3\",\"B5/EXECUTIVE=4\",\"ENVELOPE=5\",\"A5=6\"\r\n");
  // only the list items are reported
  EXPECT_EQ(results().size(), 2u);
}

TEST_F(PrinterPassTest, PageCountsWithoutFixListKeepSizesAndWidenLegalFolio) {
  // Without FIXPAGECOUNT the printer's combined names already fit the groups; the old form widens
  // LEGAL/FOLIO to LEGAL/A4LONG/FOLIO.
  port_.reply("@PJL INFO PAGES", {piece("@PJL INFO PAGES\r\n\tA4/LETTER\t7\r\n\tLEGAL/FOLIO\t2\r\n\f")});
  run("PJL_INFO_ML,PAGES,A4/LETTER LEGAL,P,2\r\n*USEOLDPAGECOUNT\r\nPJL_INFO_ML,PAGES,A4/LETTER LEGAL,Q,2\r\n");
  EXPECT_EQ(written(),
            "P,\"A4/Letter=7\",\"Legal/Folio=2\",\"B5/Exe=0\",\"Envelopes=0\",\"A5/A5 L=0\",\"Others=0\"\r\n"
            "Q,\"A4/LETTER=7\",\"LEGAL/A4LONG/FOLIO=2\"\r\n");
}

const std::string kMultistatus = "@PJL INFO MULTISTATUS\r\nCODE=10001\r\nCODE=40000\r\nDISPLAY=Ready\r\nONLINE=TRUE\r\n\f";

// Traced: ST collects CODE lines as Status1 and Status2, while DIVIDE writes one line per CODE. A
// history entry "\t1\t5016\t120" gives code 5016 and page count 120 for entry 1 in both forms. An
// unknown category such as CUSTOM has its reply copied as it came, in either form. None of these
// is reported, and the pass closes normally.
TEST_F(PrinterPassTest, RawCategoriesGoToTheirParsers) {
  port_.reply("@PJL INFO MULTISTATUS", {piece(kMultistatus)});
  port_.reply("@PJL INFO ERRORHISTORYUSER", {piece("@PJL INFO ERRORHISTORYUSER\r\n\t1\t5016\t120\r\n\f")});
  port_.reply("@PJL INFO CUSTOM", {piece("@PJL INFO CUSTOM\r\nA=1\r\n\f")});
  run("PJL_INFO_NOTPROCESSRETURNEDVALUE,MULTISTATUS,,ST\r\n"
      "PJL_INFO_NOTPROCESSRETURNEDVALUE_DIVIDE,MULTISTATUS\r\n"
      "PJL_INFO_NOTPROCESSRETURNEDVALUE_DIVIDE,ERRORHISTORYUSER\r\n"
      "PJL_INFO_NOTPROCESSRETURNEDVALUE,ERRORHISTORYUSER\r\n"
      "PJL_INFO_NOTPROCESSRETURNEDVALUE,CUSTOM\r\n"
      "PJL_INFO_NOTPROCESSRETURNEDVALUE_DIVIDE,CUSTOM\r\n");
  EXPECT_EQ(written(),
            "ST,\"Status1=10001\",\"Status2=40000\"\r\n"
            "STATUS1,\"CODE=10001\",\r\nSTATUS2,\"CODE=40000\",\r\n"
            "ERROR_HISTORY1_PAGECOUNT,\"120\",\r\nERROR_HISTORY1,\"5016\",\r\n"
            "Error History11(pageCount),\"120\"\r\nError History1,\"5016\"\r\n"
            "@PJL INFO CUSTOM\r\nA=1\r\n\f\r\n");
  EXPECT_TRUE(results().empty());
  EXPECT_EQ(port_.sends.size(), 4u);  // the closing sequence was sent
}

// An empty error history is accepted by the plain form but ends the pass in the divided form,
// before "never" and without the closing sequence.
TEST_F(PrinterPassTest, DividedErrorHistoryWithoutEntriesEndsThePass) {
  port_.reply("@PJL INFO ERRORHISTORYUSER", {piece("@PJL INFO ERRORHISTORYUSER\r\n\f")});
  run("PJL_INFO_NOTPROCESSRETURNEDVALUE,ERRORHISTORYUSER\r\nREM,plain form goes on\r\n"
      "PJL_INFO_NOTPROCESSRETURNEDVALUE_DIVIDE,ERRORHISTORYUSER\r\nREM,never\r\n");
  EXPECT_EQ(written(), "plain form goes on,\"\"\r\n");
  EXPECT_EQ(port_.sends.size(), 2u);
}

TEST_F(PrinterPassTest, MakerBlocks) {
  // The model and meter commands are sent with a leading escape sequence and a trailing CR, and
  // are matched in that form.
  const std::string meter = "\x1B%-12345X@PJL INFO VMMETERREAD\r";
  const std::string model = "\x1B%-12345X@PJL INFO VMMODELINFO\r";
  port_.reply(model, {piece("@PJL INFO VMMODELINFO\r\nENGINETYPE=\"LASER\"\r\n\f")});
  port_.reply(meter, {piece("@PJL INFO VMMETERREAD\r\nMODEL=\"X1\"\r\n\f")});
  port_.reply("@PJL SET NOTIFYVMMAINTENANCE=ON", {piece("DATA=\"AB\"\r\nDATA=\"CD\"\r\n\f")});
  // Maintenance concatenates every DATA value and appends FF. The meter reply is written with its
  // trailing form feed, and the meter block ends the pass without a closing sequence.
  run("PJL_VMMODELINFO,VMMODELINFO\r\nPJL_VMMAINTENANCE,DATA\r\nPJL_VMMETERREAD,VMMETERREAD\r\nREM,never\r\n");
  EXPECT_EQ(port_.commands, (std::vector<std::string>{model, "@PJL SET NOTIFYVMMAINTENANCE=ON", meter}));
  EXPECT_EQ(written(), "ENGINETYPE,\"LASER\"\r\nVMMAINTENANCEINFO,\"ABCDFF\",\r\nMODEL,\"X1\"\r\n\f\r\n");
  EXPECT_EQ(port_.sends.size(), 2u);  // the meter block ends the pass
}

TEST_F(PrinterPassTest, RawQueriesRetryUntilTheReplyIsNotEmpty) {
  // An empty piece list is a silent answer; each exchange takes the next scripted reply, so the
  // third try gets the status and three commands are sent.
  port_.reply("@PJL INFO MULTISTATUS", {});  // silent twice, then the reply
  port_.reply("@PJL INFO MULTISTATUS", {});
  port_.reply("@PJL INFO MULTISTATUS", {piece(kMultistatus)});
  run("PJL_INFO_NOTPROCESSRETURNEDVALUE,MULTISTATUS,,ST\r\n");
  EXPECT_EQ(port_.commands.size(), 3u);
  EXPECT_EQ(written(), "ST,\"Status1=10001\",\"Status2=40000\"\r\n");
}

}  // namespace
}  // namespace orvek
