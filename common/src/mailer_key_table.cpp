// The key table of the mailer settings file: fixed for the life of every program.
#include "common/mailer_ini.h"

namespace zentari {

namespace {
// These short aliases keep each table row on one line.
constexpr auto kMailer = MailerSection::Mailer;
constexpr auto kSmtp = MailerSection::SmtpServer;
constexpr auto kNotify = MailerSection::Notification;
constexpr auto kReport = MailerSection::Report;
constexpr auto kText = MailerValueType::String;
constexpr auto kSwitch = MailerValueType::Switch;
constexpr auto kInt = MailerValueType::Integer;

// The array is indexed by the MailerSection value, so the enumerator order must match this order
// of names.
constexpr std::array<const char*, kMailerSectionCount> kSectionNames = {"MAILER", "SMTPSERVER", "NOTIFICATION",
                                                                         "REPORT"};
}  // namespace

// Row i must carry entry i, because lookups index this table by entry number. A row's section and
// key together make its INI location, which is why "Email Address" and "Subject" can each appear
// in two sections. The last field is the default text: "1.0" reads as the integer 1, the empty
// port default reads as 0, and the switch default "0" of Email Send reads as on.
const std::array<MailerKey, kMailerKeyCount> kMailerKeys = {{
    {kMailer, 0, "Version", kInt, "1.0"},
    {kMailer, 1, "LanguageID", kInt, "1"},
    {kMailer, 2, "LastUpdate", kText, ""},
    {kSmtp, 3, "SMTP Server Port Number", kInt, ""},
    {kSmtp, 4, "SMTP Server Address", kText, ""},
    {kSmtp, 5, "Auth Type", kInt, "0"},
    {kSmtp, 6, "User Name", kText, ""},
    {kSmtp, 7, "Pass Word", kText, ""},
    {kSmtp, 8, "Domain Name", kText, ""},
    {kSmtp, 9, "Use NTLM", kInt, "0"},
    {kSmtp, 10, "Encryption Type", kInt, "0"},
    {kSmtp, 11, "Use Certificate", kInt, "0"},
    {kSmtp, 12, "From Address", kText, ""},
    {kNotify, 13, "Notification", kSwitch, ""},
    {kNotify, 14, "Email Address", kText, ""},
    {kNotify, 15, "Resolved Email", kSwitch, "ON"},
    {kNotify, 16, "Ignore Sleep Message", kSwitch, "ON"},
    {kNotify, 17, "Replace Count Check", kSwitch, "ON"},
    {kNotify, 18, "Subject", kText, "[Zentari]"},
    {kNotify, 19, "Resolved Email Subject", kText, "[Zentari]"},
    {kNotify, 20, "Serial ADD Subject", kSwitch, "OFF"},
    {kNotify, 21, "Error Name", kText, ""},
    {kNotify, 22, "Email Send", kSwitch, "0"},
    {kNotify, 23, "Email Delay", kInt, "0"},
    {kNotify, 24, "Email Send Once", kSwitch, "ON"},
    {kReport, 25, "Email Report", kSwitch, ""},
    {kReport, 26, "Email Address", kText, ""},
    {kReport, 27, "Report Format", kText, ""},
    {kReport, 28, "Subject", kText, "[Zentari] Local Devices Report"},
    {kReport, 29, "Report Filename", kText, ".\\localdevice_log"},
    {kReport, 30, "Column", kText, ","},
}};

// There is no range check, so the section must be one of the kMailerSectionCount enumerators.
const char* MailerSectionName(MailerSection section) {
  return kSectionNames[static_cast<std::size_t>(section)];
}

}  // namespace zentari
