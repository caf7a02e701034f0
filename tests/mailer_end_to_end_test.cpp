// The installed monitor and mailer together: a simulated printer develops a paper jam and later
// clears it; the monitor's follow-up list starts the mailer, which delivers the error mail, the
// resolved mail and the device report to a real SMTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/library.h"
#include "platform/named_mutex.h"
#include "support/installation.h"
#include "support/scoped_environment.h"
#include "support/smtp_sink.h"

namespace {

using zentari_test::Installation;
using zentari_test::ScopedEnvironmentVariable;
using zentari_test::SmtpSink;

// Bounds of the waits for the mailer that the monitor starts and does not wait for.
constexpr int kMailWaitMs = 60000;
constexpr int kPollMs = 50;

void sleep_real_ms(int ms) { platform::system_clock().sleep_ms(static_cast<std::int64_t>(ms) * platform::time_scale()); }

std::string last_update(const Installation& installation) {
  const std::string ini = zentari_test::read_text_file(installation.path("Dovrin.ini"));
  const auto at = ini.find("LastUpdate=");
  return at == std::string::npos ? std::string() : ini.substr(at, ini.find('\r', at) - at);
}

// Runs the monitor's profile and waits until the mailer it starts has taken the new data (its
// "LastUpdate" changed) and ended; returns the mails that have arrived by then.
std::vector<zentari_test::ReceivedMail> collect_and_mail(Installation& installation, const SmtpSink& sink,
                                                         const std::string& profile) {
  const std::string before = last_update(installation);
  EXPECT_EQ(installation.run_monitor(profile), 1);
  for (int waited = 0; waited < kMailWaitMs && last_update(installation) == before; waited += kPollMs) {
    sleep_real_ms(kPollMs);
  }
  for (int waited = 0; waited < kMailWaitMs && platform::NamedMutex::exists(installation.machine(), "DovrinMutex");
       waited += kPollMs) {
    sleep_real_ms(kPollMs);
  }
  return sink.mails();
}

// The data files carry times in seconds, and both profiles' mailer runs share one "LastUpdate":
// the next collection must be in a later second to be new.
void next_second() {
  const std::time_t now = std::time(nullptr);
  while (std::time(nullptr) == now) sleep_real_ms(kPollMs);
}

std::string profile_with_status(const std::string& folder, const std::string& code) {
  auto text = platform::fs::read_file(std::string(zentari_test::kInstalledDirectory) + "/pjlsim-profiles/mono-laser.profile");
  std::string profile = text ? *text : std::string();
  for (auto at = profile.find("CODE=10001"); at != std::string::npos; at = profile.find("CODE=10001", at)) {
    profile.replace(at, 10, "CODE=" + code);
  }
  const std::string path = platform::fs::join(folder, "status-" + code + ".profile");
  platform::fs::write_file_atomic(path, profile);
  return path;
}

TEST(MailerEndToEnd, ErrorResolvedAndReportMailsFromSimulatedPrinters) {
  Installation installation;
  SmtpSink sink;
  installation.write_file("Dovrin.ini",
                          "[SMTPSERVER]\r\nSMTP Server Address=127.0.0.1\r\nSMTP Server Port Number=" +
                              std::to_string(sink.port()) +
                              "\r\nFrom Address=zentari@pc.test\r\n"
                              "[NOTIFICATION]\r\nNotification=ON\r\nEmail Address=admin@site.test\r\n"
                              "[REPORT]\r\nEmail Report=ON\r\nEmail Address=admin@site.test\r\nReport Format=XML\r\n"
                              "Subject=[Zentari] Local Devices Report %FILEFORMAT%\r\n");
  // A trace library beside the programs: the mailer's trace lines go through it into a file.
  platform::fs::write_file_atomic(installation.path(platform::library_file_name("VmLogAPI")),
                                  zentari_test::read_text_file(ZENTARI_TEST_TRACE_LIBRARY));
  const std::string trace_record = installation.path("trace.txt");
  ScopedEnvironmentVariable record_variable("ZENTARI_TRACE_RECORD", trace_record);
  const std::string jam = profile_with_status(installation.folder(), "40022");
  installation.add_printer("LPT1:", installation.start_printers({jam})[0], "Velmora LX-4200");

  auto mails = collect_and_mail(installation, sink, "Notification");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"admin@site.test"});
  EXPECT_EQ(mails[0].subject, "[Zentari] Printer alert: Paper Jam");
  EXPECT_NE(mails[0].body.find("Problem:        Paper Jam"), std::string::npos) << mails[0].body;
  EXPECT_NE(mails[0].body.find("Port: LPT1:"), std::string::npos) << mails[0].body;
  EXPECT_NE(mails[0].body.find("Serial number:  VLX4200A0012345"), std::string::npos) << mails[0].body;

  const std::string trace = zentari_test::read_text_file(trace_record);
  EXPECT_NE(trace.find("new trace ZNML 40000 ZNML -------------Log Start-------------\n|"), std::string::npos) << trace;
  EXPECT_NE(trace.find("new trace ZNML 40000 ZNML SendMailCommon status = 0 \n|"), std::string::npos) << trace;

  // The jam stays: no second mail.
  next_second();
  EXPECT_EQ(collect_and_mail(installation, sink, "Notification").size(), 1u);

  // The jam is cleared: the printer answers Ready again.
  installation.move_port("LPT1:", installation.start_printers({"mono-laser"})[0]);
  next_second();
  mails = collect_and_mail(installation, sink, "Notification");
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[1].subject, "[Zentari] Resolved: Paper Jam");

  next_second();
  mails = collect_and_mail(installation, sink, "Ravlin");
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[2].subject, "[Zentari] Local Devices Report (XML Format)");
  ASSERT_EQ(mails[2].attachment_names, std::vector<std::string>{"localdevice_log.xml"});
  EXPECT_NE(mails[2].attachments[0].find("<qmsdm:SerialNumber>VLX4200A0012345</qmsdm:SerialNumber>"),
            std::string::npos)
      << mails[2].attachments[0];
  EXPECT_NE(mails[2].attachments[0].find("<qmsdm:Status>Ready</qmsdm:Status>"), std::string::npos);
}

}  // namespace
