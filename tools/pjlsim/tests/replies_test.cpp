/*
 * Tests Session::handle_command, handle_uel, unsolicited_status and next_unsolicited_in directly,
 * with no connection, by comparing each reply byte for byte. A Device built from a profile keeps
 * what outlasts a Session, such as DEFAULT values. Each Session keeps its own SET values and
 * USTATUS switches. A reply is the command echoed as received, then CRLF-ended value lines, then a
 * form feed; a command with no answer returns nullopt. Further cases check format_reply under the
 * layout faults, and check that the shipped profiles contain what the monitor's readers look for.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "device.h"
#include "profile.h"
#include "reply_format.h"
#include "test_support.h"

namespace pjlsim {
namespace {

using namespace std::string_literals;

using test_support::profile_from;

// The [info] and [command] sections supply reply lines verbatim after the echo line, with \t
// expanded to a tab.
const char* const kFixture = R"(
[device]
name = fixture
device_id = MFG:Velmora;CMD:PJL,PCL;MDL:Velmora T-1;CLS:PRINTER;
lpt_status = 0x1A

[variables]
COPIES = 1
SERIALNUMBER = SN42

[info PAGECOUNT]
PAGECOUNT=1234

[info PAGES]
\tA4\t100
\tLETTER=20

[info MULTISTATUS]
CODE=10001
CODE=40000
DISPLAY="Ready"

[info ERRORHISTORYUSER]
\t1\t5016\t120
\t2\t4200\t98

[command SET NOTIFYVMMAINTENANCE=ON]
DATA="0A0B"
DATA="0C0D"

[info VMMETERREAD]
MODEL="T-1"
TOTAL="1234"

[info VMMODELINFO]
ENGINETYPE="LASER"
)";

struct ReplyCase {
  const char* name;
  std::string command;
  // nullopt means that no reply is sent at all, not an empty reply.
  std::optional<std::string> reply;
};

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AreTheBytesAPjlDeviceSends) {
  Device device(profile_from(kFixture));
  Session session(device);
  // A fresh Device and Session for each case, so no SET or USTATUS state leaks between cases.
  EXPECT_EQ(session.handle_command(GetParam().command), GetParam().reply);
}

// ID is the MDL field in quotes, and LPTSTATUS is the byte written as 0x plus two hex digits.
// INQUIRE ignores an LPARM:PCL prefix. Unknown names and a bare INFO answer "?" in quotes, while
// SET, JOB, ENTER, bare @PJL and unknown commands get no reply.
INSTANTIATE_TEST_SUITE_P(
    Categories, Replies,
    ::testing::Values(
        ReplyCase{"InfoStatusBuiltIn", "@PJL INFO STATUS",
                  "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f"},
        ReplyCase{"InfoIdFromTheModel", "@PJL INFO ID", "@PJL INFO ID\r\n\"Velmora T-1\"\r\n\f"},
        ReplyCase{"InfoDeviceId", "@PJL INFO DEVICEID",
                  "@PJL INFO DEVICEID\r\nMFG:Velmora;CMD:PJL,PCL;MDL:Velmora T-1;CLS:PRINTER;\r\n\f"},
        ReplyCase{"InfoLptStatus", "@PJL INFO LPTSTATUS", "@PJL INFO LPTSTATUS\r\n0x1A\r\n\f"},
        ReplyCase{"InfoPagecount", "@PJL INFO PAGECOUNT", "@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n\f"},
        ReplyCase{"InfoPages", "@PJL INFO PAGES", "@PJL INFO PAGES\r\n\tA4\t100\r\n\tLETTER=20\r\n\f"},
        ReplyCase{"EchoKeepsTheCommandAsReceived", "@PJL info  pages",
                  "@PJL info  pages\r\n\tA4\t100\r\n\tLETTER=20\r\n\f"},
        ReplyCase{"InfoVariablesFromTheVariables", "@PJL INFO VARIABLES",
                  "@PJL INFO VARIABLES\r\nCOPIES=1\r\nSERIALNUMBER=SN42\r\n\f"},
        ReplyCase{"InfoUstatus", "@PJL INFO USTATUS",
                  "@PJL INFO USTATUS\r\nDEVICE=OFF [3 ENUMERATED]\r\n\tOFF\r\n\tON\r\n\tVERBOSE\r\n"
                  "JOB=OFF [2 ENUMERATED]\r\n\tOFF\r\n\tON\r\nPAGE=OFF [2 ENUMERATED]\r\n\tOFF\r\n\tON\r\n"
                  "TIMED=0 [2 RANGE]\r\n\t5\r\n\t300\r\n\f"},
        ReplyCase{"Multistatus", "@PJL INFO MULTISTATUS",
                  "@PJL INFO MULTISTATUS\r\nCODE=10001\r\nCODE=40000\r\nDISPLAY=\"Ready\"\r\n\f"},
        ReplyCase{"ErrorHistory", "@PJL INFO ERRORHISTORYUSER",
                  "@PJL INFO ERRORHISTORYUSER\r\n\t1\t5016\t120\r\n\t2\t4200\t98\r\n\f"},
        ReplyCase{"Maintenance", "@PJL SET NOTIFYVMMAINTENANCE=ON",
                  "@PJL SET NOTIFYVMMAINTENANCE=ON\r\nDATA=\"0A0B\"\r\nDATA=\"0C0D\"\r\n\f"},
        ReplyCase{"MeterRead", "@PJL INFO VMMETERREAD", "@PJL INFO VMMETERREAD\r\nMODEL=\"T-1\"\r\nTOTAL=\"1234\"\r\n\f"},
        ReplyCase{"ModelInfo", "@PJL INFO VMMODELINFO", "@PJL INFO VMMODELINFO\r\nENGINETYPE=\"LASER\"\r\n\f"},
        ReplyCase{"Inquire", "@PJL INQUIRE COPIES", "@PJL INQUIRE COPIES\r\n1\r\n\f"},
        ReplyCase{"InquireWithLanguagePrefix", "@PJL INQUIRE LPARM:PCL COPIES", "@PJL INQUIRE LPARM:PCL COPIES\r\n1\r\n\f"},
        ReplyCase{"Dinquire", "@PJL DINQUIRE SERIALNUMBER", "@PJL DINQUIRE SERIALNUMBER\r\nSN42\r\n\f"},
        ReplyCase{"UnknownVariable", "@PJL INQUIRE FOO", "@PJL INQUIRE FOO\r\n\"?\"\r\n\f"},
        ReplyCase{"UnknownCategory", "@PJL INFO FOO", "@PJL INFO FOO\r\n\"?\"\r\n\f"},
        ReplyCase{"InfoWithoutCategory", "@PJL INFO", "@PJL INFO\r\n\"?\"\r\n\f"},
        ReplyCase{"Echo", "@PJL ECHO hello 42", "@PJL ECHO hello 42\r\n\f"},
        ReplyCase{"BarePjl", "@PJL", std::nullopt},
        ReplyCase{"UstatusOff", "@PJL USTATUS DEVICE=OFF", std::nullopt},
        ReplyCase{"Set", "@PJL SET COPIES=3", std::nullopt},
        ReplyCase{"EnterLanguage", "@PJL ENTER LANGUAGE=PCL", std::nullopt},
        ReplyCase{"Job", "@PJL JOB NAME=\"x\"", std::nullopt},
        ReplyCase{"UnknownCommand", "@PJL FROBNICATE", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Replies, DeviceWithoutIdAnswersQuestionMarkForIdAndDeviceId) {
  // Without a device_id, both ID and DEVICEID answer "?", and LPTSTATUS falls back to 0x18.
  Device device(profile_from("[device]\nname = bare\n"));
  Session session(device);
  EXPECT_EQ(session.handle_command("@PJL INFO ID"), "@PJL INFO ID\r\n\"?\"\r\n\f");
  EXPECT_EQ(session.handle_command("@PJL INFO DEVICEID"), "@PJL INFO DEVICEID\r\n\"?\"\r\n\f");
  EXPECT_EQ(session.handle_command("@PJL INFO LPTSTATUS"), "@PJL INFO LPTSTATUS\r\n0x18\r\n\f");
}

TEST(Replies, ProfileSectionsOverrideTheBuiltInCategories) {
  // An [info STATUS] section replaces the built-in status lines entirely.
  Device device(profile_from("[info STATUS]\nCODE=40021\nDISPLAY=\"Close Cover\"\nONLINE=FALSE\n"));
  Session session(device);
  EXPECT_EQ(session.handle_command("@PJL INFO STATUS"),
            "@PJL INFO STATUS\r\nCODE=40021\r\nDISPLAY=\"Close Cover\"\r\nONLINE=FALSE\r\n\f");
}

TEST(Environment, SetLastsUntilTheJobEndsAndDefaultChangesEveryConnection) {
  Device device(profile_from(kFixture));
  Session session(device);
  // Takes the first value line, the text between the first and second CRLF, which comes right
  // after the echo.
  auto value_of = [](Session& s, const std::string& command) {
    std::string reply = *s.handle_command(command);
    const auto start = reply.find("\r\n") + 2;
    return reply.substr(start, reply.find("\r\n", start) - start);
  };
  // SET accepts spaces around =.
  session.handle_command("@PJL SET COPIES = 3");
  EXPECT_EQ(value_of(session, "@PJL INQUIRE COPIES"), "3");
  // DINQUIRE reads the stored default, which SET leaves at 1.
  EXPECT_EQ(value_of(session, "@PJL DINQUIRE COPIES"), "1");
  // The UEL ends the job and drops the SET value, so INQUIRE returns to the default.
  session.handle_uel();
  EXPECT_EQ(value_of(session, "@PJL INQUIRE COPIES"), "1");

  session.handle_command("@PJL SET NOSUCH=1");  // a variable the printer lacks is not created
  EXPECT_EQ(value_of(session, "@PJL INQUIRE NOSUCH"), "\"?\"");

  // DEFAULT changes the current value and, through the shared Device, the value in every later
  // Session.
  session.handle_command("@PJL DEFAULT COPIES=2");
  EXPECT_EQ(value_of(session, "@PJL INQUIRE COPIES"), "2");
  Session later(device);
  EXPECT_EQ(value_of(later, "@PJL INQUIRE COPIES"), "2");
  EXPECT_EQ(value_of(later, "@PJL DINQUIRE COPIES"), "2");
}

TEST(UnsolicitedStatus, IsSentWhenSwitchedOnThenEveryIntervalUntilSwitchedOff) {
  Profile with_interval = profile_from(kFixture);
  with_interval.ustatus_interval_ms = 1000;
  Device periodic(with_interval);
  Session session(periodic);
  const std::string status = "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f";

  // Before USTATUS DEVICE=ON nothing is due and no wake-up time is reported.
  EXPECT_EQ(session.unsolicited_status(0), std::nullopt);
  EXPECT_EQ(session.next_unsolicited_in(0), std::nullopt);
  EXPECT_EQ(session.handle_command("@PJL USTATUS DEVICE=ON"), std::nullopt);
  // Switching on makes one status due at once: a delay of 0 at time 0.
  EXPECT_EQ(session.next_unsolicited_in(0), 0);
  EXPECT_EQ(session.unsolicited_status(0), status);
  EXPECT_EQ(session.unsolicited_status(10), std::nullopt);
  // After the status at 0 the next one is due at 1000, so at time 10 the wait is 990 ms.
  EXPECT_EQ(session.next_unsolicited_in(10), 990);
  EXPECT_EQ(session.unsolicited_status(1000), status);
  session.handle_command("@PJL USTATUS DEVICE=ON");  // already on: no extra status
  // A repeated ON neither sends a status nor restarts the timer, so nothing is due 1 ms after the
  // status at 1000.
  EXPECT_EQ(session.unsolicited_status(1001), std::nullopt);
  session.handle_command("@PJL USTATUS DEVICE=OFF");
  EXPECT_EQ(session.unsolicited_status(5000), std::nullopt);
  EXPECT_EQ(session.next_unsolicited_in(5000), std::nullopt);
}

TEST(UnsolicitedStatus, TimedStatusComesEveryIntervalAndUstatusOffStopsIt) {
  Device device(profile_from(kFixture));
  Session session(device);
  session.handle_command("@PJL USTATUS TIMED=2");  // below the PJL minimum: 5 seconds
  EXPECT_EQ(session.unsolicited_status(0), std::nullopt);
  // The requested 2 is raised to 5, so the first timed status is due 5000 ms after time 0, and
  // none is sent at once.
  EXPECT_EQ(session.next_unsolicited_in(0), 5000);
  EXPECT_EQ(session.unsolicited_status(5000),
            "@PJL USTATUS TIMED\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f");
  // INFO USTATUS reports the raised value 5, not the requested 2.
  EXPECT_EQ(session.handle_command("@PJL INFO USTATUS")->find("TIMED=5 [2 RANGE]") != std::string::npos, true);
  // USTATUSOFF, written as one word, also ends the timed status.
  session.handle_command("@PJL USTATUSOFF");
  EXPECT_EQ(session.unsolicited_status(20000), std::nullopt);
}

struct FormatCase {
  const char* name;
  NulBytes nul_bytes;
  bool form_feed;
  std::string bytes;
};

class ReplyLayoutFaults : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ReplyLayoutFaults, ShapeTheReply) {
  Faults faults;
  faults.nul_bytes = GetParam().nul_bytes;
  faults.form_feed = GetParam().form_feed;
  // format_reply takes the echo line and the value lines separately and adds the CRLFs, NULs and
  // form feed itself.
  EXPECT_EQ(format_reply("@PJL INFO PAGECOUNT", {"PAGECOUNT=7"}, faults), GetParam().bytes);
}

// AfterLines puts a NUL after every CRLF, the echo's one included; AfterReply puts one NUL after
// the form feed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyLayoutFaults,
    ::testing::Values(
        FormatCase{"Plain", NulBytes::Off, true, "@PJL INFO PAGECOUNT\r\nPAGECOUNT=7\r\n\f"},
        FormatCase{"NulAfterLines", NulBytes::AfterLines, true,
                   "@PJL INFO PAGECOUNT\r\n\0PAGECOUNT=7\r\n\0\f"s},
        FormatCase{"NulAfterReply", NulBytes::AfterReply, true,
                   "@PJL INFO PAGECOUNT\r\nPAGECOUNT=7\r\n\f\0"s},
        FormatCase{"NoFormFeed", NulBytes::Off, false, "@PJL INFO PAGECOUNT\r\nPAGECOUNT=7\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The shipped profiles must give what the monitor's readers look for.
struct ShippedCase {
  const char* profile;
  const char* command;
  const char* expected;  // a part of the reply
};

// Names each case in failure output by its profile and command.
void PrintTo(const ShippedCase& c, std::ostream* os) { *os << c.profile << ": " << c.command; }

class ShippedProfiles : public ::testing::TestWithParam<ShippedCase> {};

TEST_P(ShippedProfiles, AnswerWhatTheMonitorReads) {
  std::string error;
  auto profile = load_profile(std::string(PJLSIM_PROFILE_DIR) + "/" + GetParam().profile + ".profile", &error);
  ASSERT_TRUE(profile) << error;
  Device device(*profile);
  Session session(device);
  auto reply = session.handle_command(GetParam().command);
  ASSERT_TRUE(reply) << GetParam().command;
  // Only a substring is checked, so the profiles may hold more lines than the monitor reads.
  EXPECT_NE(reply->find(GetParam().expected), std::string::npos) << *reply;
}

// The other-maker profile has no MULTISTATUS, so it answers "?".
INSTANTIATE_TEST_SUITE_P(
    Cases, ShippedProfiles,
    ::testing::Values(
        ShippedCase{"mono-laser", "@PJL INFO DEVICEID", "MFG:Velmora;CMD:PJL,PCL,PCLXL;MDL:Velmora LX-4200 Series;"},
        ShippedCase{"mono-laser", "@PJL INFO STATUS", "\r\nCODE=10001\r\nNOTIFICATIONGROUPID=0\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n"},
        ShippedCase{"mono-laser", "@PJL INFO PAGECOUNT", "\r\nPAGECOUNT=48211\r\n"},
        ShippedCase{"mono-laser", "@PJL INFO PAGES", "\r\n\tA4/LETTER\t41020\r\n"},
        ShippedCase{"mono-laser", "@PJL INFO PAGES", "\r\n\tA5=2104\r\n"},
        ShippedCase{"mono-laser", "@PJL INQUIRE SERIALNUMBER", "\r\nVLX4200A0012345\r\n"},
        ShippedCase{"colour-laser", "@PJL INFO DEVICEID", "MDL:Velmora CX-5300 Series;"},
        ShippedCase{"colour-laser", "@PJL INFO PAGES", "\r\n\tA4\t98120\r\n\tLETTER\t4410\r\n"},
        ShippedCase{"colour-laser", "@PJL INFO MULTISTATUS", "\r\nCODE=10001\r\nCODE=40038\r\n"},
        ShippedCase{"colour-laser", "@PJL INFO ERRORHISTORYUSER", "\r\n\t1\t5016\t120\r\n\t2\t"},
        ShippedCase{"colour-laser", "@PJL SET NOTIFYVMMAINTENANCE=ON", "\r\nDATA=\"31010100\"\r\nDATA=\"32010101\"\r\n"},
        ShippedCase{"colour-laser", "@PJL INFO VMMETERREAD", "\r\nMODEL=\"CX-5300\"\r\nSERIAL=\""},
        ShippedCase{"colour-laser", "@PJL INFO VMMODELINFO", "ENGINETYPE=\"LED\""},
        ShippedCase{"colour-laser", "@PJL INFO SUPPLIES", "\r\nTONER CYAN=12%\r\n"},
        ShippedCase{"ink", "@PJL INFO DEVICEID", "MFG:Velmora;CMD:PJL,"},
        ShippedCase{"ink", "@PJL INFO VMMODELINFO", "ENGINETYPE=\"INK\""},
        ShippedCase{"other-maker", "@PJL INFO DEVICEID", "MFG:Quenric;CMD:PJL,"},
        ShippedCase{"other-maker", "@PJL INFO MULTISTATUS", "\r\n\"?\"\r\n"}));

TEST(ShippedProfiles, OtherMakerDoesNotAnswerTheMaintenanceNotification) {
  std::string error;
  auto profile = load_profile(std::string(PJLSIM_PROFILE_DIR) + "/other-maker.profile", &error);
  ASSERT_TRUE(profile) << error;
  Device device(*profile);
  Session session(device);
  // Without a matching [command] section, this SET behaves like any other SET and gets no reply.
  EXPECT_EQ(session.handle_command("@PJL SET NOTIFYVMMAINTENANCE=ON"), std::nullopt);
}

TEST(ShippedProfiles, SilentPrinterAnswersNothing) {
  std::string error;
  auto profile = load_profile(std::string(PJLSIM_PROFILE_DIR) + "/silent.profile", &error);
  ASSERT_TRUE(profile) << error;
  Device device(*profile);
  Session session(device);
  // Even ECHO, which otherwise repeats the command, gets no reply from the silent profile.
  for (const char* command : {"@PJL INFO DEVICEID", "@PJL INFO STATUS", "@PJL INQUIRE COPIES", "@PJL ECHO x"}) {
    EXPECT_EQ(session.handle_command(command), std::nullopt) << command;
  }
  session.handle_command("@PJL USTATUS DEVICE=ON");
  // Unsolicited status is suppressed too, even right after it is switched on.
  EXPECT_EQ(session.unsolicited_status(0), std::nullopt);
}

}  // namespace
}  // namespace pjlsim
