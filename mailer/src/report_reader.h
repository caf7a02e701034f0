#pragma once
// The report reader: ".\Ravlin.dat" into ReportData, the PC's items and per printer its items,
// with the packed counter blocks decoded into named counters and status codes into texts.
#include <string>
#include <string_view>
#include <vector>

#include "device_records.h"
#include "printer_text.h"
#include "status_text.h"

namespace dovrin {

inline constexpr const char* kReportDataFile = ".\\Ravlin.dat";

// Engine types: the status text table's columns.
inline constexpr int kEngineInk = 1;
inline constexpr int kEngineLaser = 2;
inline constexpr int kEngineTarvo = 3;

struct ReportReaderTables {
  const ErrorCodeToString& status_texts;
  const PrinterTextConverter& printer_text;
  // IP_ADDRESS, MAC_ADDRESS, LOCATION, CONTACT: the PC's items that precede the file's own.
  std::vector<ReportItem> pc_items;
};

// `text` is the file as read in text mode.
void ReadReportData(std::string_view text, const ReportReaderTables& tables, ReportData& data);
// False only when the file cannot be opened.
bool ReadReportFile(const std::string& path, const ReportReaderTables& tables, ReportData& data);

}  // namespace dovrin
