// The mailer's two runs over generated data files of 100, 1,000 and 10,000 printers, with the
// shipped installation data and without SMTP (a library double accepts every mail):
//   NotificationRun: read notification.dat and the state file, classify, merge, the resolved and
//                    error passes with every mail composed, write the state file;
//   ReportRun:       write the CSV and the XML report (each reads Ravlin.dat) and read the chosen
//                    report back as the mail body.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "mail_composer.h"
#include "mailer_context.h"
#include "notification_engine.h"
#include "notification_reader.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "report_builder.h"
#include "state_file.h"

namespace {

using namespace dovrin;

// ZENTARI_INSTALL_DIR is a build-time macro naming the folder with the shipped data files.
std::string installed(const char* name) { return platform::fs::join(ZENTARI_INSTALL_DIR, name); }

// Every third printer has a paper jam, every fifth a low cyan toner.
std::string notification_data(int printers) {
  // This is the header, followed by one CR LF block per printer, each ending in a blank line.
  // Serials run from VCX100000 upward, so all 10,000 differ. Printer 0 and printer 15 get both
  // faults, printer 3 only the status code 40022, and printer 5 only the 02 maintenance byte.
  std::string text = "NAME,\"PC-ONE\"\r\nNUMBER_OF_PRINTER,\"" + std::to_string(printers) +
                     "\"\r\nDATE,\"2026/12/08 11:40:48\"\r\n";
  for (int i = 0; i < printers; ++i) {
    const std::string serial = "VCX" + std::to_string(100000 + i);
    text += "<Printer>,\"\"\r\nPORTNAME,\"USB" + std::to_string(i) + "\"\r\n"
            "IEEE1284_ID,\"MFG:Velmora;CMD:PJL,PCL;MDL:Velmora CX-5300 Series;\"\r\n"
            "DEVICE_TYPE,\"Velmora CX-5300 Series\"\r\nSERIAL_NUMBER," + serial + "\r\n"
            "STATUS,\"CODE=" + (i % 3 == 0 ? "40022" : "10001") + "\"\r\n"
            "NOTIFICATIONGROUPID,\"NOTIFICATIONGROUPID=0\"\r\nTOTAL_PAGE_COUNT,127634\r\n"
            "VMMAINTENANCEINFO,\"31010101320101" + (i % 5 == 0 ? "02" : "01") +
            "330101013401010176010101FF\",\r\n"
            "BK_TONER_INK_REPLACE_COUNT,4\r\nC_TONER_INK_REPLACE_COUNT,2\r\n\r\n";
  }
  return text;
}

std::string report_data(int printers) {
  // Every block differs only in index, port and serial, and ends with a form-feed line.
  std::string text = "<Client PC>,\"\"\r\nPC_NAME,\"PC-ONE\"\r\nDATE,\"2026/12/08 11:40:48\"\r\nNUMBER_OF_PRINTER,\"" +
                     std::to_string(printers) + "\"\r\n";
  for (int i = 0; i < printers; ++i) {
    text += "<Printer>,\"\"\r\nPRINTER_INDEX," + std::to_string(i) + "\r\nPORTNAME,\"USB" + std::to_string(i) +
            "\"\r\nDEVICE_TYPE,\"Velmora CX-5300 Series\"\r\nSERIAL_NUMBER,VCX" + std::to_string(100000 + i) +
            "\r\nROM_MAINVERSION,2.11\r\nENGINETYPE,\"LED\"\r\nCODE,10001\r\n"
            "MULTISTATUS,\"Status1=10001\",\"Status2=40038\",\"Status3=40610\"\r\nDISPLAY,\"Ready\"\r\n"
            "TOTAL_PAGE_COUNT,127634\r\nPRINT_PAGE_COUNT_A4_LETTER,\"98120\",\r\n"
            "VMINFOCOUNTER,00010400001F2920101040000B54E02010400013D44,FF\r\n"
            "VMINFOREPLACECOUNT,A00104A10102A20101A30101,FF\r\nTONER_LEVEL,\"41\"\r\n"
            "VMMAINTENANCEINFO,\"6F0102100470010204B07101021A2C7201022260FF\",\r\n"
            "ERROR_HISTORY1_PAGECOUNT,\"120\",\r\nERROR_HISTORY1,\"5016\",\r\n"
            "MODEL,\"CX-5300\"\r\nSERIAL,\"VCX" + std::to_string(100000 + i) + "\"\r\n\f\r\n";
  }
  return text;
}

// Every call succeeds without any network use. bytes adds up mail body sizes over all iterations,
// and the counters divide the total by the iteration count.
class AcceptingSmtp : public SmtpLibrary {
 public:
  void WinsockStart() override {}
  void WinsockClose() override {}
  int CheckMailServerEx(const SmtpAccount&) override { return 0; }
  int SendMailEx(const std::string& body, const std::string&, const std::string&, int, const SmtpAccount&,
                 const std::string&, int) override {
    bytes += body.size();
    return 0;
  }
  std::size_t bytes = 0;
};

// Both kinds of mail are forwarded to the MailComposer, so composing each mail is part of the
// measured run.
class ComposingSender : public NotificationSender {
 public:
  explicit ComposingSender(MailComposer& composer) : composer_(composer) {}
  int SendErrorMail(const std::string& id, const NotifiedDevice& d, bool s, int i) override {
    return composer_.SendErrorMail(id, d, s, i);
  }
  int SendResolvedMail(int g, const NotifiedDevice& d, bool s, int i) override {
    return composer_.SendResolvedMail(g, d, s, i);
  }

 private:
  MailComposer& composer_;
};

struct Tables {
  // The installed tables are loaded once per benchmark invocation, outside the timed loop. They
  // are filled in after context exists, because members are built before the constructor body
  // runs.
  Tables() {
    context.tables.status_texts = ErrorCodeToString::FromFile(installed("err2str.csv"));
    context.tables.texts = TextTable::FromFile(installed("string.csv"));
    context.tables.mail_template = MailTemplate::FromFile(installed("mailsrc.dat"));
    context.tables.error_groups.LoadFile(installed("ntfcode.dat"));
  }
  platform::VirtualClock clock;
  SilentTrace trace;
  UnknownHost host;
  // This is declared after clock, trace and host, which it is built from.
  MailerContext context{clock, Tracer(trace), host, {}, 1, {}};
};

void NotificationRun(benchmark::State& state) {
  // The printer count comes from Arg: 100, 1,000 or 10,000.
  const int printers = static_cast<int>(state.range(0));
  platform::fs::TempDirectory folder("zentari-bench");
  NotificationFiles files{platform::fs::join(folder.path(), "notification.dat"),
                          platform::fs::join(folder.path(), "zentarinotif.dat")};
  platform::fs::write_file_atomic(files.data, notification_data(printers));
  Tables tables;
  NotificationSettings settings;
  // Turning every send flag and resolved mails on means every mail path is taken.
  settings.on = true;
  settings.recipients = {"admin@site.test"};
  settings.subject = "[Zentari]";
  settings.send.fill(true);
  settings.resolved_mails = true;
  SmtpAccount account;
  AcceptingSmtp smtp;
  MailComposer composer(tables.context, settings, account, smtp);
  ComposingSender sender(composer);
  for (auto _ : state) {
    // Every run starts without a state file, so every error is mailed in every iteration.
    state.PauseTiming();
    // Removing the state file is left out of the timing, so each iteration starts with no earlier
    // state.
    platform::fs::remove_file(files.state);
    state.ResumeTiming();
    // DoNotOptimize keeps the result so the call cannot be dropped.
    benchmark::DoNotOptimize(RunNotification(tables.context, settings, account, smtp, sender, files));
  }
  // The printer count is the N for the O(N) fit requested at registration.
  state.SetComplexityN(printers);
  // Mail bytes per iteration, from the running total in smtp.bytes.
  state.counters["mail_bytes"] = benchmark::Counter(static_cast<double>(smtp.bytes) / state.iterations());
}
// Three sizes, reported in milliseconds, fitted to a linear complexity curve.
BENCHMARK(NotificationRun)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void ReportRun(benchmark::State& state) {
  const int printers = static_cast<int>(state.range(0));
  platform::fs::TempDirectory folder("zentari-bench");
  // The data file is generated into the temporary folder, while the report templates come from the
  // installed files.
  ReportFiles files{platform::fs::join(folder.path(), "Ravlin.dat"), installed("logitem.csv"), installed("xmltemp.dat")};
  platform::fs::write_file_atomic(files.data, report_data(printers));
  Tables tables;
  ReportSettings settings;
  settings.on = true;
  settings.recipients = {"admin@site.test"};
  settings.subject = "[Zentari] Local Devices Report %FILEFORMAT%";
  // The reports are written into the temporary folder under this base name, and each iteration
  // writes them again.
  settings.file_base = platform::fs::join(folder.path(), "localdevice_log");
  SmtpAccount account;
  AcceptingSmtp smtp;
  // There is no state to reset between runs, so the whole iteration is timed.
  for (auto _ : state) benchmark::DoNotOptimize(RunReport(tables.context, settings, account, smtp, files));
  state.SetComplexityN(printers);
  state.counters["report_bytes"] = benchmark::Counter(static_cast<double>(smtp.bytes) / state.iterations());
}
BENCHMARK(ReportRun)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

// BENCHMARK_MAIN supplies main, which runs the registered benchmarks and handles the benchmark
// command-line flags.
BENCHMARK_MAIN();
