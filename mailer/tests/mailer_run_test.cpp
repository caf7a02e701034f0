// dovrin's run in-process on a temporary installation folder and machine, with virtual time, the
// shipped installation data, the SMTP library bound by name and a real SMTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent/settings_registry.h"
#include "common/mailer_ini.h"
#include "mailer_run.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/library.h"
#include "platform/machine.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "support/scoped_environment.h"
#include "support/smtp_sink.h"

namespace dovrin {
namespace {

using zentari_test::SmtpSink;

// Joins every trace line into one text so that tests can look for single trace lines within it.
class RecordingTrace : public TraceChannel {
 public:
  void Write(const std::string& line) override { text += line; }
  bool has(const std::string& part) const { return text.find(part) != std::string::npos; }
  std::string text;
};

// One printer with status code 40022 in group 0. The runs below expect it to be mailed as a paper
// jam.
const char* const kNotificationData =
    "NAME,\"PC-ONE\"\r\nNUMBER_OF_PRINTER,\"1\"\r\nDATE,\"2026/12/08 11:40:48\"\r\n<Printer>,\"\"\r\n"
    "PORTNAME,\"LPT1:\"\r\nDEVICE_TYPE,\"Velmora LX-4200 Series\"\r\nSERIAL_NUMBER,VLX1\r\nSTATUS,\"CODE=40022\"\r\n"
    "NOTIFICATIONGROUPID,\"NOTIFICATIONGROUPID=0\"\r\nTOTAL_PAGE_COUNT,48211\r\n";
// The report data for the same printer and code; it is attached to the report mail.
const char* const kReportData =
    "<Client PC>,\"\"\r\nPC_NAME,\"PC-ONE\"\r\nDATE,\"2026/12/08 11:40:48\"\r\n<Printer>,\"\"\r\nPORTNAME,\"LPT1:\"\r\n"
    "MODEL,\"LX-4200\"\r\nSERIAL,\"VLX1\"\r\nCODE,40022\r\n";

// Brace lists in the tests fill these fields in this order: SMTP lines, notification switch,
// report switch, report lines.
struct RunSettings {
  std::string smtp;  // more lines of the SMTP section
  std::string notification = "ON";
  std::string report = "ON";
  std::string report_lines;
};

class MailerRun : public ::testing::Test {
 protected:
  // The shipped data files and the RIRARER library are copied into a fresh folder, so a run's
  // writes never reach the installation folder. The machine, which holds its registry, lives under
  // the same temporary root.
  void SetUp() override {
    folder_ = platform::fs::join(root_.path(), "Zentari");
    platform::fs::make_directories(folder_);
    const std::vector<std::string> files = {"ntfcode.dat", "err2str.csv", "mailsrc.dat", "string.csv",
                                            "logitem.csv", "xmltemp.dat", platform::library_file_name("RIRARER")};
    for (const std::string& name : files) {
      auto bytes = platform::fs::read_file(platform::fs::join(ZENTARI_INSTALL_DIR, name));
      ASSERT_TRUE(bytes) << name;
      platform::fs::write_file_atomic(platform::fs::join(folder_, name), *bytes);
    }
    machine_.emplace(*platform::Machine::open(platform::fs::join(root_.path(), "machine")));
    ASSERT_TRUE(platform::initialise_machine(*machine_));
  }

  void write(const std::string& name, const std::string& text) {
    platform::fs::write_file_atomic(platform::fs::join(folder_, name), text);
  }
  std::string read(const std::string& name) {
    auto bytes = platform::fs::read_file(platform::fs::join(folder_, name));
    return bytes ? *bytes : std::string();
  }
  using Settings = RunSettings;
  void settings(int smtp_port) { settings(smtp_port, RunSettings{}); }
  // `s.smtp` is added at the end of the SMTPSERVER section and `s.report_lines` at the end of the
  // REPORT section. The SMTP port is the sink's port.
  void settings(int smtp_port, const Settings& s) {
    write("Dovrin.ini", "[SMTPSERVER]\r\nSMTP Server Address=127.0.0.1\r\nSMTP Server Port Number=" +
                            std::to_string(smtp_port) + "\r\nFrom Address=zentari@pc.test\r\n" + s.smtp +
                            "[NOTIFICATION]\r\nNotification=" + s.notification + "\r\nEmail Address=admin@site.test\r\n"
                            "[REPORT]\r\nEmail Report=" + s.report + "\r\nEmail Address=admin@site.test\r\n" +
                            s.report_lines);
  }
  // Without a library argument the run loads DuDEDO.dll from the installation folder. A name that
  // does not exist is used to test a missing library.
  int run(const std::string& command_line, const std::string& library = "") {
    MailerEnvironment environment{*machine_, clock_, 1, trace_, host_, folder_,
                                  library.empty() ? platform::fs::join(ZENTARI_INSTALL_DIR, "DuDEDO.dll") : library,
                                  {}};
    return RunMailer(command_line, environment);
  }
  std::unique_ptr<platform::Registry> registry() {
    return platform::registry_or_unavailable(machine_->open_registry());
  }

  // keep_directory_ is declared after root_, so it is destroyed first. The working directory is
  // therefore restored before the temporary folder is removed.
  platform::fs::TempDirectory root_{"zentari-mailer"};
  // A run enters the program folder; the test's process gets its own back.
  zentari_test::ScopedCurrentDirectory keep_directory_{platform::fs::current_directory()};
  std::string folder_;
  std::optional<platform::Machine> machine_;
  platform::VirtualClock clock_;
  RecordingTrace trace_;
  UnknownHost host_;
};

// Switch text is matched as a part of any word and with case: "-install" sets the copy, but "-I"
// does not. An empty command line gives report mode.
TEST_F(MailerRun, SwitchesChooseTheWork) {
  EXPECT_EQ(ParseSwitches("dovrin.exe -notification -all").mode, RunMode::Notification);
  EXPECT_EQ(ParseSwitches("-all").mode, RunMode::All);
  EXPECT_EQ(ParseSwitches("").mode, RunMode::Report);
  EXPECT_TRUE(ParseSwitches("-install").copy_registry);  // found inside any word
  EXPECT_FALSE(ParseSwitches("-I -S").copy_registry);
}

TEST_F(MailerRun, CopyOnlyEndsWithoutSending) {
  const auto reg_owner = platform::registry_or_unavailable(machine_->open_registry());
  platform::Registry& reg = *reg_owner;
  ravlin::SettingsRegistry key(reg);
  key.WriteString("Notification Email Address", "reg@site.test");
  key.WriteString("SMTP Server Address", "127.0.0.1");
  key.WriteNumber("SMTP Server Port Number", 587);
  key.WriteString("Notification", "on");
  key.WriteString("Email Report", "ON");
  // The file already has a Report Format, so only values it lacks are taken from the registry.
  write("Dovrin.ini", "[REPORT]\r\nReport Format=CSV\r\n");
  EXPECT_EQ(run("-i"), 0);
  const std::string ini = read("Dovrin.ini");
  // The hand-over moved what the file lacked and deleted it; "on" is not "ON".
  EXPECT_NE(ini.find("Email Address=reg@site.test"), std::string::npos) << ini;
  EXPECT_NE(ini.find("SMTP Server Port Number=587"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Notification=OFF"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Email Report=ON"), std::string::npos) << ini;
  EXPECT_FALSE(reg.get_value(platform::RootKey::LocalMachine, ravlin::kSettingsKeyPath, "SMTP Server Address"));
  EXPECT_TRUE(trace_.has("ZNML RegDelete SUCCESS\n"));
  EXPECT_TRUE(trace_.has("ZNML RegistryData write to iniFile\n"));
  EXPECT_TRUE(trace_.has("ZNML not Mail send - \"-s\" NOTHING\n"));
  EXPECT_FALSE(trace_.has("Log End"));

  // A port of 0 in the registry gives 25 when the file has none.
  write("Dovrin.ini", "");
  key.WriteNumber("SMTP Server Port Number", 0);
  run("-i");
  EXPECT_NE(read("Dovrin.ini").find("SMTP Server Port Number=25"), std::string::npos);
}

// The registry's XML format replaces %FILEFORMAT% in the report subject. The notification mail is
// sent first, and afterwards the CSV log and the state file are in the folder.
TEST_F(MailerRun, CopyThenSendEverything) {
  SmtpSink sink;
  settings(sink.port(), {"", "ON", "ON", "Subject=Report %FILEFORMAT%\r\n"});
  const auto reg_owner = platform::registry_or_unavailable(machine_->open_registry());
  platform::Registry& reg = *reg_owner;
  ravlin::SettingsRegistry(reg).WriteString("Report Format", "XML");
  write("notification.dat", kNotificationData);
  write("Ravlin.dat", kReportData);
  EXPECT_EQ(run("dovrin.exe -i -s -all"), 0);
  auto mails = sink.mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].subject, "[Zentari] Printer alert: Paper Jam");
  EXPECT_NE(mails[0].body.find("Problem:        Paper Jam"), std::string::npos) << mails[0].body;
  EXPECT_NE(mails[0].body.find("Serial number:  VLX1"), std::string::npos) << mails[0].body;
  EXPECT_EQ(mails[1].subject, "Report (XML Format)");
  ASSERT_EQ(mails[1].attachment_names, std::vector<std::string>{"localdevice_log.xml"});
  EXPECT_NE(mails[1].attachments[0].find("<qmsdm:Status>Paper jam</qmsdm:Status>"), std::string::npos);
  EXPECT_TRUE(platform::fs::exists(platform::fs::join(folder_, "localdevice_log.csv")));
  EXPECT_TRUE(platform::fs::exists(platform::fs::join(folder_, "zentarinotif.dat")));
  EXPECT_TRUE(trace_.has("ZNML ------------Log End------------\n\n"));
  EXPECT_EQ(clock_.total_slept_ms(), 0);  // mode all does not wait
}

// The first run finds new data: it mails once and stores the data's DATE as LastUpdate. The second
// run sees the same DATE, so it waits in 20 s steps up to kFreshDataWaitMs and sends nothing.
TEST_F(MailerRun, NotificationModeWaitsForFreshDataOnce) {
  SmtpSink sink;
  settings(sink.port());
  write("notification.dat", kNotificationData);
  write("Ravlin.dat", kReportData);
  EXPECT_EQ(run("-notification -all"), 0);
  ASSERT_EQ(sink.mails().size(), 1u);  // the notification run only
  EXPECT_TRUE(trace_.has("ZNML UPdate = TURE\n"));
  EXPECT_NE(read("Dovrin.ini").find("LastUpdate=2026/12/08 11:40:48"), std::string::npos);

  // The same data again is not fresh: re-read every 20 s, given up after 300 s; nothing sent.
  EXPECT_EQ(run("-notification"), 0);
  EXPECT_EQ(clock_.total_slept_ms(), kFreshDataWaitMs);
  EXPECT_TRUE(trace_.has("ZNML UPdate = FALSE\n"));
  EXPECT_EQ(sink.mails().size(), 1u);
}

TEST_F(MailerRun, EndsEarly) {
  struct Case {
    const char* name;
    std::string command_line;
    Settings settings;
    bool data_files;
    std::string library;
    std::string expected_trace;
    std::string absent_trace;
  };
  // In "both switches off" the library does not exist, yet "cannot open" is not traced, so the run
  // ends before it loads the library.
  const Case cases[] = {
      {"data file missing", "-notification", {}, false, "", "ZNML UPdate = FALSE\n", "checkNotification"},
      {"both switches off", "-all", {"", "OFF", "OFF", ""}, true, "no-such-library.dll", "CmdLine:-all\n",
       "cannot open"},
      {"library missing", "-all", {}, true, "no-such-library.dll", "ZNML DuDEDO.dll cannot open\n", "Log End"},
      {"notifications off", "-notification -all", {"", "OFF", "ON", ""}, true, "", "ZNML _Notification cannot send\n",
       "checkNotification"},
  };
  // Each case rewrites the settings and the data files, clears the trace and checks that the run
  // slept no longer and that no mail was sent.
  for (const Case& c : cases) {
    SmtpSink sink;
    settings(sink.port(), c.settings);
    platform::fs::remove_file(platform::fs::join(folder_, "notification.dat"));
    platform::fs::remove_file(platform::fs::join(folder_, "Ravlin.dat"));
    if (c.data_files) {
      write("notification.dat", kNotificationData);
      write("Ravlin.dat", kReportData);
    }
    trace_.text.clear();
    const std::int64_t slept = clock_.total_slept_ms();
    EXPECT_EQ(run(c.command_line, c.library), 0) << c.name;
    EXPECT_TRUE(trace_.has(c.expected_trace)) << c.name << "\n" << trace_.text;
    EXPECT_FALSE(trace_.has(c.absent_trace)) << c.name << "\n" << trace_.text;
    EXPECT_EQ(clock_.total_slept_ms(), slept) << c.name;  // none of these waits
    EXPECT_TRUE(sink.mails().empty()) << c.name;
  }
}

TEST_F(MailerRun, AnotherMailerRunning) {
  // Holding the mailer's named mutex here stands for another running mailer. The exact trace shows
  // the run stops right after the command line.
  auto held = platform::NamedMutex::create(*machine_, kMailerMutexName, false);
  ASSERT_TRUE(held.ok());
  SmtpSink sink;
  settings(sink.port());
  write("notification.dat", kNotificationData);
  EXPECT_EQ(run("-all"), 0);
  EXPECT_TRUE(sink.mails().empty());
  EXPECT_EQ(trace_.text, "ZNML -------------Log Start-------------\nZNML CmdLine:-all\n");
}

TEST_F(MailerRun, WrongPasswordStopsTheRunsUnsent) {
  // The sink wants STARTTLS and the user "mailer" with the password "right". The credentials are
  // encrypted through CMailerIni with the installed RIRARER library, the same way the run decrypts
  // them.
  SmtpSink sink({zentari_test::SmtpSecurity::StartTls, "mailer", "right", ""});
  const zentari::CMailerIni ini("", platform::fs::join(ZENTARI_INSTALL_DIR, "RIRARER.dll"));
  std::string user, password;
  ASSERT_EQ(ini.EncryptCredential("mailer", zentari::kUserNameCredentialKey, user), zentari::CredentialResult::Ok);
  ASSERT_EQ(ini.EncryptCredential("wrong", zentari::kPassWordCredentialKey, password), zentari::CredentialResult::Ok);
  settings(sink.port(), {"Auth Type=1\r\nEncryption Type=2\r\nUser Name=" + user + "\r\nPass Word=" + password + "\r\n", "ON", "ON", ""});
  write("notification.dat", kNotificationData);
  write("Ravlin.dat", kReportData);
  // The stored password is wrong: the account check fails with the authentication code.
  EXPECT_EQ(run("-all"), 0);
  EXPECT_TRUE(trace_.has("ZNML SMTPCheckMailServerEx() status = 258 \n")) << trace_.text;
  EXPECT_TRUE(sink.mails().empty());
  // No state file is written, because the notification was never sent.
  EXPECT_FALSE(platform::fs::exists(platform::fs::join(folder_, "zentarinotif.dat")));
}

}  // namespace
}  // namespace dovrin
