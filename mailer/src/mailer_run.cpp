// dovrin's run (see mailer_run.h).
#include "mailer_run.h"

#include <cstdio>

#include "agent/settings_registry.h"
#include "common/mailer_ini.h"
#include "date_text.h"
#include "mail_composer.h"
#include "notification_engine.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "report_builder.h"
#include "text_fields.h"

namespace dovrin {
namespace {

using namespace zentari::mailer_entry;

constexpr const char* kCodePageKey = "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
constexpr std::size_t kInstallDirBufferSize = 511;
constexpr int kDefaultSmtpPort = 25;

// Wraps ReadString so an entry can be tested inside an expression.
std::string entry_text(const zentari::CMailerIni& ini, int entry) {
  std::string out;
  ini.ReadString(entry, out);
  return out;
}

// Moves the mail settings older programs kept in the registry into the settings file, where the
// file has none yet; every value read is then deleted from the registry.
void hand_over(const zentari::CMailerIni& ini, ravlin::SettingsRegistry& registry, const Tracer& trace) {
  // Returns true once the value is read, whether or not deleting it works. The trace line is
  // written only after a successful delete.
  auto take_string = [&](const char* name, std::string& out) {
    if (!registry.ReadString(name, kHandOverBufferSize, out)) return false;
    if (registry.DeleteValue(name)) trace("%s RegDelete SUCCESS\n");
    return true;
  };
  std::string text;
  // The registry address is taken only when both the notification and the report address are
  // empty, and it then fills both.
  if (entry_text(ini, kNotificationEmailAddress).empty() && entry_text(ini, kReportEmailAddress).empty() &&
      take_string("Notification Email Address", text)) {
    ini.WriteString(kNotificationEmailAddress, text);
    ini.WriteString(kReportEmailAddress, text);
  }
  if (entry_text(ini, kSmtpServerAddress).empty() && take_string("SMTP Server Address", text)) {
    ini.WriteString(kSmtpServerAddress, text);
  }
  int port = 0;
  ini.ReadInt(kSmtpServerPortNumber, port);
  // Outside 1 to 65535, the registry's port is read. A failed read or a value outside that range
  // writes 25, so a port of 0 in both places becomes 25.
  if (port < 1 || port > 65535) {
    std::uint32_t stored = 0;
    // The port is deleted only after it has been read.
    if (registry.ReadNumber("SMTP Server Port Number", stored) && registry.DeleteValue("SMTP Server Port Number")) {
      trace("%s RegDelete SUCCESS\n");
    }
    ini.WriteInt(kSmtpServerPortNumber, stored >= 1 && stored <= 65535 ? static_cast<int>(stored) : kDefaultSmtpPort);
  }
  if (entry_text(ini, kNotification).empty() && take_string("Notification", text)) {
    // Only the exact text "ON" turns the switch on; anything else writes off.
    ini.WriteBool(kNotification, text == "ON" ? 1 : 0);
  }
  if (entry_text(ini, kEmailReport).empty() && take_string("Email Report", text)) {
    ini.WriteBool(kEmailReport, text == "ON" ? 1 : 0);
  }
  if (entry_text(ini, kReportFormat).empty() && take_string("Report Format", text)) {
    ini.WriteString(kReportFormat, text);
  }
}

// "-i": the registry's values overwrite the settings file's; nothing is deleted.
void forced_copy(const zentari::CMailerIni& ini, ravlin::SettingsRegistry& registry, const Tracer& trace) {
  trace("%s RegistryData write to iniFile\n");
  std::string text;
  // Unlike hand_over, the on/off texts are copied as strings and the port is written as read.
  if (registry.ReadString("Notification", kForcedCopyBufferSize, text)) ini.WriteString(kNotification, text);
  if (registry.ReadString("Notification Email Address", kForcedCopyBufferSize, text)) {
    ini.WriteString(kNotificationEmailAddress, text);
    ini.WriteString(kReportEmailAddress, text);
  }
  if (registry.ReadString("SMTP Server Address", kForcedCopyBufferSize, text)) ini.WriteString(kSmtpServerAddress, text);
  std::uint32_t port = 0;
  if (registry.ReadNumber("SMTP Server Port Number", port)) ini.WriteInt(kSmtpServerPortNumber, static_cast<int>(port));
  if (registry.ReadString("Email Report", kForcedCopyBufferSize, text)) ini.WriteString(kEmailReport, text);
  if (registry.ReadString("Report Format", kForcedCopyBufferSize, text)) ini.WriteString(kReportFormat, text);
}

int code_page(platform::Registry& registry, const char* name, int fallback) {
  auto value = registry.get_value(platform::RootKey::LocalMachine, kCodePageKey, name);
  if (!value) return fallback;
  // A value that parses to zero or less also falls back, so "0" gives the fallback.
  const int number = decimal_int(value->as_string());
  return number > 0 ? number : fallback;
}

// The folder of the text table: the management product's installation folder when it is known,
// else the program folder.
std::string text_table_folder(platform::Registry& registry) {
  const platform::Result<bool> created = registry.create_key(platform::RootKey::LocalMachine, kMeridaneKeyPath);
  // Any of these gives the program folder: a failure or a true result from create_key, a missing
  // or non-string value, an empty folder, or a folder of 511 characters or more. A 510-character
  // folder is still used.
  if (!created || *created) return ".\\";
  auto value = registry.get_value(platform::RootKey::LocalMachine, kMeridaneKeyPath, "Install Dir");
  if (!value || value->type != platform::ValueType::String) return ".\\";
  const std::string folder = value->as_string();
  if (folder.empty() || folder.size() + 1 > kInstallDirBufferSize) return ".\\";
  return folder + "\\";
}

// Adapts MailComposer to the NotificationSender interface that RunNotification takes, forwarding
// each call unchanged.
class ComposerSender : public NotificationSender {
 public:
  explicit ComposerSender(MailComposer& composer) : composer_(composer) {}
  int SendErrorMail(const std::string& id, const NotifiedDevice& device, bool with_suffix, int index) override {
    return composer_.SendErrorMail(id, device, with_suffix, index);
  }
  int SendResolvedMail(int group, const NotifiedDevice& device, bool with_suffix, int index) override {
    return composer_.SendResolvedMail(group, device, with_suffix, index);
  }

 private:
  MailComposer& composer_;
};

}  // namespace

Switches ParseSwitches(const std::string& command_line) {
  Switches switches;
  // Each switch is a substring test anywhere in the command line. "-i" and "-s" can be given
  // together or apart, and "-notification" wins over "-all" when both appear.
  switches.copy_registry = contains(command_line, "-i");
  switches.send_after_copy = contains(command_line, "-s");
  if (contains(command_line, "-notification")) switches.mode = RunMode::Notification;
  else if (contains(command_line, "-all")) switches.mode = RunMode::All;
  return switches;
}

bool WaitForFreshData(const std::string& data_path, platform::Clock& clock, std::int64_t time_scale,
                      const Tracer& trace) {
  const zentari::CMailerIni ini;
  const std::int64_t last_update = parse_date_text(entry_text(ini, kLastUpdate));
  std::string last_date_text;
  bool date_seen = false;
  bool fresh = false;
  const std::int64_t start = clock.monotonic_ms();
  // A scale below 1 counts as 1. A larger scale makes each elapsed millisecond count that many
  // times, so with scale 10 the wait ends after a tenth of kFreshDataWaitMs.
  const std::int64_t scale = time_scale < 1 ? 1 : time_scale;
  do {
    auto bytes = platform::fs::read_file(data_path);
    // A file that cannot be read ends the wait at once, with no fresh data.
    if (!bytes) break;
    const std::string text = platform::fs::text_from_disk(*bytes);
    for (std::string_view line : lines_of(text)) {
      // Takes the text after the first six characters and drops the last one, so a line DATE,"x"
      // gives x. The first date newer than the stored one stops the scan.
      if (!contains(line, "DATE,\"") || line.size() < 7) continue;
      last_date_text = std::string(line.substr(6, line.size() - 7));
      date_seen = true;
      if (parse_date_text(last_date_text) > last_update) {
        fresh = true;
        break;
      }
    }
    // Otherwise the loop sleeps kFreshDataPollMs and reads the file again.
    if (fresh) break;
    clock.sleep_ms(kFreshDataPollMs);
  } while ((clock.monotonic_ms() - start) * scale < kFreshDataWaitMs);
  trace("%s UPdate = %s\n", fresh ? "TURE" : "FALSE");
  // The last date text seen is stored even when it was not newer, so the next run compares against
  // it.
  if (date_seen) ini.WriteString(kLastUpdate, last_date_text);
  return fresh;
}

int RunMailer(const std::string& command_line, MailerEnvironment& environment) {
  // The current folder is set first because the template and error group files are opened by
  // relative paths.
  if (!environment.program_directory.empty() && !platform::fs::set_current_directory(environment.program_directory)) {
    std::fprintf(stderr, "dovrin: cannot make %s the current folder\n", environment.program_directory.c_str());
    return 0;
  }
  const Tracer trace(environment.trace);
  trace("%s -------------Log Start-------------\n");
  trace("%s CmdLine:%s\n", command_line.c_str());

  const zentari::CMailerIni ini;
  auto opened = environment.machine.open_registry();
  if (!opened) std::fprintf(stderr, "dovrin: registry not available: %s\n", opened.status().message().c_str());
  // A failed open is reported, and the run goes on with what registry_or_unavailable returns.
  const auto registry_owner = platform::registry_or_unavailable(std::move(opened));
  platform::Registry& registry = *registry_owner;
  ravlin::SettingsRegistry settings_key(registry);
  const bool key_existed = registry.key_exists(ravlin::kSettingsRoot, ravlin::kSettingsKeyPath).ok();
  // The hand-over runs before the switches are read, so even a "-i" run first moves the values the
  // settings file lacks.
  if (key_existed) hand_over(ini, settings_key, trace);

  const Switches switches = ParseSwitches(command_line);
  if (switches.copy_registry) {
    // "-i" alone copies and ends the run; with "-s" the run goes on to mail.
    if (key_existed) forced_copy(ini, settings_key, trace);
    if (!switches.send_after_copy) {
      trace("%s not Mail send - \"-s\" NOTHING\n");
      return 0;
    }
  }

  auto mutex = platform::NamedMutex::create(environment.machine, kMailerMutexName, false);
  if (!mutex) {
    std::fprintf(stderr, "dovrin: the mutex %s cannot be created: %s\n", kMailerMutexName,
                 mutex.status().message().c_str());
    return 0;
  }
  // The registry copy above runs even when another mailer holds the mutex; only the mailing is
  // refused.
  if (mutex->already_existed()) {
    std::fprintf(stderr, "dovrin: another mailer is running; this run ends without mailing\n");
    return 0;
  }

  int language = 1;
  ini.ReadInt(kLanguageId, language);
  const NotificationSettings notification = ReadNotificationSettings(ini);
  const ReportSettings report = ReadReportSettings(ini);

  // "-all" skips waiting for fresh data. The other modes need data newer than the last mailed
  // date.
  if (switches.mode != RunMode::All) {
    const char* data = switches.mode == RunMode::Notification ? kNotificationModeData : kReportModeData;
    if (!WaitForFreshData(data, environment.clock, environment.time_scale, trace)) {
      std::fprintf(stderr, "dovrin: %s is missing or holds nothing newer than the data already mailed\n", data);
      return 0;
    }
  }
  // When both are off, the run ends after the wait, which has already stored the date.
  if (!notification.on && !report.on) return 0;

  std::string error;
  auto smtp = BindSmtpLibrary(environment.smtp_library, &error);
  if (!smtp) {
    trace("%s DuDEDO.dll cannot open\n");
    std::fprintf(stderr, "dovrin: the SMTP library cannot be loaded: %s\n", error.c_str());
    return 0;
  }
  const SmtpAccount account = ReadSmtpAccount(ini);

  // settings_key outlives context within this function, so the reader captured by reference stays
  // valid for both runs below.
  MailerContext context{environment.clock, trace, environment.host, {}, language, {}};
  context.settings_value = [&settings_key](const std::string& name) -> std::optional<std::string> {
    std::string value;
    if (!settings_key.ReadString(name, kHandOverBufferSize, value)) return std::nullopt;
    return value;
  };
  const int oem = code_page(registry, "OEMCP", 437);
  const int ansi = code_page(registry, "ACP", 1252);
  // Status texts and the printer text converter are loaded for both modes. The text table,
  // template and error groups are loaded only when notification mails are sent.
  context.tables.status_texts = ErrorCodeToString::FromFile(kStatusTextFile);
  context.tables.printer_text = PrinterTextConverter(oem, ansi, environment.utf8_to_code_page);

  if (switches.mode != RunMode::Report) {
    if (notification.on) {
      context.tables.texts = TextTable::FromFile(text_table_folder(registry) + kTextTableFile);
      context.tables.mail_template = MailTemplate::FromFile(kMailTemplateFile);
      // The run goes on whatever LoadFile returns; groups it did not read stay empty and match no
      // code.
      context.tables.error_groups.LoadFile(kErrorGroupFile);
      MailComposer composer(context, notification, account, *smtp);
      ComposerSender sender(composer);
      RunNotification(context, notification, account, *smtp, sender);
    } else {
      trace("%s _Notification cannot send\n");
    }
  }
  if (switches.mode != RunMode::Notification) {
    if (report.on) {
      RunReport(context, report, account, *smtp);
    } else {
      trace("%s _Report cannot send\n");
    }
  }
  // The SMTP library is released while the mutex is still held, so another run finds the mutex
  // until the library is gone.
  smtp.reset();
  mutex->close();
  trace("%s ------------Log End------------\n\n");
  // Every path through RunMailer returns 0; outcomes show only in the trace and on standard error.
  return 0;
}

}  // namespace dovrin
