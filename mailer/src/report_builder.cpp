// The report builder (see report_builder.h).
#include "report_builder.h"

#include <climits>
#include <cstdio>

#include "platform/fs.h"
#include "text_fields.h"

namespace dovrin {
namespace {

// A template line with exactly two of these markers is an item line: the text between them is the
// item key and the text around them is kept, so "<sn>[]SERIAL_NUMBER[]</sn>" gives before "<sn>",
// key "SERIAL_NUMBER" and after "</sn>".
constexpr std::string_view kItemMarker = "[]";
// The first line holding this attribute, with kNamespaceEnd after it, ends the template's header;
// header lines are written for the first printer only.
constexpr std::string_view kNamespaceAttribute = "xmlns:qmsdm=\"";
constexpr std::string_view kNamespaceEnd = "/vmx/mailreports/1.00\">";

// The end text is searched from the attribute's start, so a line where it appears only before the
// attribute does not count.
bool is_namespace_line(std::string_view line) {
  const auto at = line.find(kNamespaceAttribute);
  return at != std::string_view::npos && line.find(kNamespaceEnd, at) != std::string_view::npos;
}

// The cut keeps the first 1023 characters, so a long value can also drop the text after it: 10
// characters before plus a 2000-character value leaves no closing text.
std::string item_line(const std::string& before, std::string_view value, const std::string& after) {
  std::string line = before;
  line += value;
  line += after;
  if (line.size() > kXmlLineBufferSize - 1) line.resize(kXmlLineBufferSize - 1);
  return line;
}

}  // namespace

// Only lines of exactly four comma fields make a column, field 1 as key and field 3 as title, in
// file order; "a,SERIAL_NUMBER,b,Serial" gives key SERIAL_NUMBER and title Serial, and other lines
// are skipped.
std::vector<ReportColumn> ParseColumns(std::string_view text) {
  std::vector<ReportColumn> columns;
  for (std::string_view line : lines_of(text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto fields = split(line, ',');
    if (fields.size() == 4) columns.push_back({fields[1], fields[3]});
  }
  return columns;
}

// Quotes are doubled and commas get a backslash, so a"b,c becomes a""b\,c; the caller wraps the
// result in quotes.
std::string CsvEscape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '"') out += "\"\"";
    else if (c == ',') out += "\\,";
    else out += c;
  }
  return out;
}

std::string XmlEscape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  // Bytes from 0x80 up are kept: the control test casts to unsigned char, so a negative char does
  // not count as a control character.
  for (char c : value) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        // A line feed, and every other control character that XML 1.0 cannot carry, becomes a blank.
        out += (static_cast<unsigned char>(c) < 0x20 && c != '\t') ? ' ' : c;
    }
  }
  return out;
}

std::string CsvSeparator(const std::string& setting) {
  std::string separator = setting.empty() ? std::string(",") : setting;
  // The search resumes one past the tab just written, so a setting of backslash-t twice gives two
  // tabs.
  for (std::size_t at = separator.find("\\t"); at != std::string::npos; at = separator.find("\\t", at + 1)) {
    separator.replace(at, 2, "\t");
  }
  return separator;
}

// Titles are quoted but not escaped. Rows number the printers from 1 and put the separator after
// every cell, the last one included, while the header row has none there.
std::string FormatCsvReport(const ReportData& data, const std::vector<ReportColumn>& columns,
                            const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += separator;
    out += "\"" + columns[i].title + "\"";
  }
  out += "\n";
  int number = 0;
  for (const ItemList& printer : data.printers) {
    ++number;
    for (const ReportColumn& column : columns) {
      bool wrote = false;
      // A column keyed ID gets the printer's number; a printer item with that key would add a
      // second cell after it.
      if (column.key == "ID") {
        out += "\"" + std::to_string(number) + "\"" + separator;
        wrote = true;
      }
      if (const ReportItem* item = printer.find(column.key)) {
        out += "\"" + CsvEscape(item->value) + "\"" + separator;
        wrote = true;
      }
      // A missing item leaves an empty cell: with columns ID, SERIAL_NUMBER, MODEL and ",", a
      // printer without MODEL gives "1","X1",, on its row.
      if (!wrote) out += separator;
    }
    out += "\n";
  }
  return out;
}

// The first printer gets every template line and later ones start after the header, so the header
// appears once. Closing-tag lines are dropped for every printer, and one closing tag is appended
// at the end; with no printers that tag is the whole output.
std::string FormatXmlReport(const ReportData& data, std::string_view xml_template) {
  std::vector<std::string> lines;
  for (std::string_view line : lines_of(xml_template)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  // Stays 0 when no line is a namespace line, and then every printer repeats the whole template.
  std::size_t header_end = 0;  // lines before it are the header
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_namespace_line(lines[i])) {
      header_end = i + 1;
      break;
    }
  }
  std::string out;
  bool first = true;
  for (const ItemList& printer : data.printers) {
    for (std::size_t i = first ? 0 : header_end; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (contains(line, kXmlClosingTag)) continue;
      std::vector<std::string> parts;
      std::size_t start = 0;
      for (auto at = line.find(kItemMarker); at != std::string::npos; at = line.find(kItemMarker, start)) {
        parts.push_back(line.substr(start, at - start));
        start = at + kItemMarker.size();
      }
      parts.push_back(line.substr(start));
      // Lines with no marker, one marker or more than two are copied unchanged.
      if (parts.size() != 3) {
        out += line + "\n";
        continue;
      }
      const std::string& key = parts[1];
      bool wrote = false;
      // APPLI_NAME takes kApplicationName unescaped; a printer item with that key would add a
      // second line.
      if (key == "APPLI_NAME") {
        out += item_line(parts[0], kApplicationName, parts[2]) + "\n";
        wrote = true;
      }
      if (const ReportItem* item = printer.find(key)) {
        out += item_line(parts[0], XmlEscape(item->value), parts[2]) + "\n";
        wrote = true;
      }
      // A key the printer lacks still writes the line, with nothing between before and after.
      if (!wrote) out += item_line(parts[0], "", parts[2]) + "\n";
    }
    first = false;
  }
  out += std::string(kXmlClosingTag) + "\n";
  return out;
}

std::string ReportMailFileName(std::string path) {
  std::size_t i = 0;
  // The size check keeps size() - 4 from wrapping below zero. After an erase, i stays put, so the
  // character moved into place is checked too, and the bound shrinks with the path.
  while (path.size() >= 4 && i < path.size() - 4) {
    if (path[i] == '.') path.erase(i, 2);
    else ++i;
  }
  return path;
}

std::string ReportSubject(std::string subject, bool xml) {
  replace_first(subject, "%FILEFORMAT%", xml ? "(XML Format)" : "(CSV Format)");
  return subject;
}

// PC items go in this order: the IP address (only when the host reports one), the MAC address,
// then Location and Contact when a settings reader is set and yields them.
bool ReportBuilder::read_data(ReportData& data) {
  ReportReaderTables tables{context_.tables.status_texts, context_.tables.printer_text, {}};
  if (auto ip = context_.host.IpAddress(false)) tables.pc_items.push_back({"IP_ADDRESS", *ip});
  tables.pc_items.push_back({"MAC_ADDRESS", context_.host.MacAddress()});
  if (context_.settings_value) {
    if (auto location = context_.settings_value("Location")) tables.pc_items.push_back({"LOCATION", *location});
    if (auto contact = context_.settings_value("Contact")) tables.pc_items.push_back({"CONTACT", *contact});
  }
  return ReadReportFile(files_.data, tables, data);
}

// Each write reads the data file again; it returns -1 when the data or column file cannot be read
// or the result cannot be written.
int ReportBuilder::WriteCsvReport() {
  ReportData data;
  if (!read_data(data)) return -1;
  auto column_text = platform::fs::read_file(files_.columns);
  if (!column_text) return -1;
  const auto columns = ParseColumns(platform::fs::text_from_disk(*column_text));
  const std::string text = FormatCsvReport(data, columns, CsvSeparator(settings_.separator));
  return platform::fs::write_text_atomic(CsvPath(), text) ? 0 : -1;
}

int ReportBuilder::WriteXmlReport() {
  ReportData data;
  if (!read_data(data)) return -1;
  auto xml_template = platform::fs::read_file(files_.xml_template);
  if (!xml_template) return -1;
  const std::string text = FormatXmlReport(data, platform::fs::text_from_disk(*xml_template));
  return platform::fs::write_text_atomic(XmlPath(), text) ? 0 : -1;
}

// Both report files are written before the account is checked, so they stay on disk even when
// nothing is sent. Every return after WinsockStart passes through WinsockClose.
int RunReport(MailerContext& context, const ReportSettings& settings, const SmtpAccount& account, SmtpLibrary& smtp,
              const ReportFiles& files) {
  const Tracer& trace = context.trace;
  trace("%s CheckEmailReport()\n");
  smtp.WinsockStart();
  ReportBuilder builder(context, settings, files);
  if (builder.WriteCsvReport() != 0 || builder.WriteXmlReport() != 0) {
    std::fprintf(stderr, "dovrin: the report files cannot be made from %s, %s and %s; no report is sent\n",
                 files.data.c_str(), files.columns.c_str(), files.xml_template.c_str());
    smtp.WinsockClose();
    return -1;
  }
  const int check = smtp.CheckMailServerEx(account);
  trace("%s SMTPCheckMailServerEx() status = %d \n", check);
  if (check != 0) {
    std::fprintf(stderr, "dovrin: the SMTP account check failed (result %d); no report is sent\n", check);
    smtp.WinsockClose();
    return -1;
  }
  // The mailed report is read back from disk rather than taken from memory, and each of its lines
  // is followed by a LF in the body.
  const std::string path = settings.xml ? builder.XmlPath() : builder.CsvPath();
  auto bytes = platform::fs::read_file(path);
  if (!bytes) {
    smtp.WinsockClose();
    return -1;
  }
  std::string body;
  const std::string text = platform::fs::text_from_disk(*bytes);
  for (std::string_view line : lines_of(text)) {
    body += line;
    body += '\n';
  }
  const std::string file_name = ReportMailFileName(path);
  const std::string subject = ReportSubject(settings.subject, settings.xml);
  // Computed in 64 bits and capped at INT_MAX; a 10000-byte body gives 9 × 10000 + 16384 = 106384.
  const long long hint = 9LL * static_cast<long long>(body.size()) + 16384;
  const int size_hint = hint > INT_MAX ? INT_MAX : static_cast<int>(hint);
  // An empty body sends nothing, yet the run still returns 0.
  if (!body.empty()) {
    for (const std::string& recipient : settings.recipients) {
      const int status = smtp.SendMailEx(body, subject, recipient, context.language, account, file_name, size_hint);
      // The trace shows 1 for an accepted mail and 0 otherwise; a refused recipient is reported
      // and the remaining recipients are still tried.
      trace("%s SendMailCommon_forrep To:%s status = %d \n", recipient.c_str(), status == 0 ? 1 : 0);
      if (status != 0) std::fprintf(stderr, "dovrin: the report to \"%s\" was not accepted (result %d)\n", recipient.c_str(), status);
    }
  }
  smtp.WinsockClose();
  return 0;
}

}  // namespace dovrin
