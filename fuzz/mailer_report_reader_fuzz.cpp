// Fuzz target: the report reader over any file text, then both report writers over what it read.
// No value carries a double quote or a line end, so no report line can be split or unbalanced.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report_builder.h"
#include "report_reader.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const auto status_texts = dovrin::ErrorCodeToString::FromText("c,i,l,t\n10001,Ready,Ready,Ready\n40000-40999,W,W,W\n");
  static const dovrin::PrinterTextConverter printer_text(437, 1252);
  dovrin::ReportReaderTables tables{status_texts, printer_text, {{"MAC_ADDRESS", ""}}};
  dovrin::ReportData report;
  dovrin::ReadReportData(text, tables, report);
  for (const auto& printer : report.printers) {
    for (const auto& item : printer.items()) {
      zentari_fuzz::require(!(item.value.find_first_of("\"\n") != std::string::npos), "broken: item.value.find_first_of(\"\\\"\\n\") != std::string::npos");
    }
  }
  const std::string csv = dovrin::FormatCsvReport(report, {{"ID", "No."}, {"STATUS1", "Status"}, {"SERIAL_NUMBER", "S"}}, ",");
  std::size_t lines = 0;
  for (char c : csv) lines += c == '\n';
  zentari_fuzz::require(!(lines != report.printers.size() + 1), "broken: lines != report.printers.size() + 1");
  dovrin::FormatXmlReport(report, "<a xmlns:qmsdm=\"http://h/vmx/mailreports/1.00\">\n<s>[]STATUS1[]</s>\n");
  return 0;
}
