#pragma once
// The device report: a CSV file with the columns of "logitem.csv" and an XML file after the
// template ".\xmltemp.dat", both written on every report run; one of them is mailed.
#include <string>
#include <string_view>
#include <vector>

#include "device_records.h"
#include "mailer_context.h"
#include "mailer_settings.h"
#include "report_reader.h"
#include "smtp_binding.h"

namespace dovrin {

inline constexpr const char* kColumnFile = "logitem.csv";
inline constexpr const char* kXmlTemplateFile = ".\\xmltemp.dat";
inline constexpr const char* kXmlClosingTag = "</xqmsdManagedInfos:xqmsdManagedInfo>";
inline constexpr const char* kApplicationName = "Zentari";
// An XML item line is built in 1024 bytes: it holds at most 1023 characters and is cut there.
inline constexpr std::size_t kXmlLineBufferSize = 1024;

struct ReportColumn {
  std::string key;
  std::string title;
};

struct ReportFiles {
  std::string data = kReportDataFile;
  std::string columns = kColumnFile;
  std::string xml_template = kXmlTemplateFile;
};

std::vector<ReportColumn> ParseColumns(std::string_view text);
std::string CsvEscape(std::string_view value);
std::string XmlEscape(std::string_view value);
// The CSV separator of a "Column" setting: "," when empty; backslash-t stands for a tab.
std::string CsvSeparator(const std::string& setting);
// The report's text (LF line ends) from data that has been read.
std::string FormatCsvReport(const ReportData& data, const std::vector<ReportColumn>& columns,
                            const std::string& separator);
std::string FormatXmlReport(const ReportData& data, std::string_view xml_template);
// The attachment name: every '.' standing before the last four characters is removed with the
// character after it (".\localdevice_log.csv" gives "localdevice_log.csv").
std::string ReportMailFileName(std::string path);
// The subject with its first "%FILEFORMAT%" replaced by "(XML Format)" or "(CSV Format)".
std::string ReportSubject(std::string subject, bool xml);

class ReportBuilder {
 public:
  ReportBuilder(MailerContext& context, const ReportSettings& settings, ReportFiles files = {})
      : context_(context), settings_(settings), files_(std::move(files)) {}

  std::string CsvPath() const { return settings_.file_base + ".csv"; }
  std::string XmlPath() const { return settings_.file_base + ".xml"; }
  // 0 on success, -1 on failure; both read the device data afresh.
  int WriteCsvReport();
  int WriteXmlReport();

 private:
  bool read_data(ReportData& data);
  MailerContext& context_;
  const ReportSettings& settings_;
  ReportFiles files_;
};

// The report run: 0 when it went through to the sending step, -1 when it stopped before.
int RunReport(MailerContext& context, const ReportSettings& settings, const SmtpAccount& account, SmtpLibrary& smtp,
              const ReportFiles& files = {});

}  // namespace dovrin
