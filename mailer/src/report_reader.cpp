// The report reader (see report_reader.h). Before the first "<Printer>" marker lines are PC items;
// inside a printer a dedicated rule (packed tables, error history, identity) or the generic rule
// turns each line into items.
#include "report_reader.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "date_text.h"
#include "packed_block.h"
#include "platform/fs.h"
#include "text_fields.h"

namespace dovrin {
namespace {

// One named counter of a table: `id` is matched as text against a block entry's id, `item` is the
// key written, and `hundredths` writes the value divided by 100.
struct TableEntry {
  const char* id;
  const char* item;
  bool hundredths = false;
};
using PackedTable = std::vector<TableEntry>;

// Names for VMINFOCOUNTER, which is read as a typed packed block; a block id with no entry here is
// dropped.
const PackedTable kCounterTable = {
    {"00", "TOTAL_PAGE_COUNT"}, {"01", "MONO_PAGE_COUNT"}, {"02", "COLOR_PAGE_COUNT"},
    {"06", "TOTAL_2-SIDED_PRINT_COUNT"}, {"12", "IMAGECOUNT_BLACK"}, {"19", "IMAGECOUNT_CYAN"},
    {"14", "IMAGECOUNT_MAGENTA"}, {"15", "IMAGECOUNT_YELLOW"}, {"16", "IMAGECOUNT_TOTAL"},
    {"21", "IMAGECOUNT_OFTHISDRUM"}, {"60", "TOTAL_PRINT_LENGTH"}, {"D0", "TOTAL_CUT_COUNT"},
    {"D1", "TOTAL_HALF_CUT_COUNT"}, {"D2", "TOTAL_FULL_CUT_COUNT"}};
// Used for both VMINFOMAINTENANCE and VMINFOMAINTENANCE2; the toner entries are written in
// hundredths.
const PackedTable kMaintenanceTable = {
    {"11", "DRUM_COUNT"}, {"7E", "DRUM_COUNT_BK"}, {"73", "DRUM_COUNT_C"}, {"74", "DRUM_COUNT_M"},
    {"75", "DRUM_COUNT_Y"}, {"6F", "BK_TONER_INK_REMAINING_LIFE", true}, {"70", "C_TONER_INK_REMAINING_LIFE", true},
    {"71", "M_TONER_INK_REMAINING_LIFE", true}, {"72", "Y_TONER_INK_REMAINING_LIFE", true}};
const PackedTable kRemainingLifeTable = {
    {"82", "DRUM_UNIT_REMAINING_LIFE"}, {"A4", "DRUM_UNIT_C_REMAINING_LIFE"}, {"A5", "DRUM_UNIT_M_REMAINING_LIFE"},
    {"A6", "DRUM_UNIT_Y_REMAINING_LIFE"}, {"A7", "DRUM_UNIT_BK_REMAINING_LIFE"}, {"88", "BELT_UNIT_REMAINING_LIFE"},
    {"89", "LASER_UNIT_REMAINING_LIFE"}, {"C1", "PICKUP_ROLLER_REMAINING_LIFE"},
    {"C2", "SEPARATION_PAD_REMAINING_LIFE"}, {"C3", "REVERSE_ROLLER_REMAINING_LIFE"},
    {"73", "FUSER_UNIT_REMAINING_LIFE"}, {"77", "PAPER_FEEDING_KIT_1_REMAINING_LIFE"},
    {"78", "PAPER_FEEDING_KIT_2_REMAINING_LIFE"}, {"79", "PAPER_FEEDING_KIT_3_REMAINING_LIFE"},
    {"84", "PAPER_FEEDING_KIT_4_REMAINING_LIFE"}, {"90", "PAPER_FEEDING_KIT_5_REMAINING_LIFE"},
    {"86", "PAPER_FEEDING_KIT_MP_REMAINING_LIFE"}};
// Read as an untyped block, and every entry is written in hundredths.
const PackedTable kCoverageTable = {{"00", "BK_COVERAGE", true}, {"01", "C_COVERAGE", true},
                                    {"02", "M_COVERAGE", true}, {"03", "Y_COVERAGE", true}};
// Read as an untyped block with the record's last value left out, as kJamTable is.
const PackedTable kReplacementTable = {
    {"A0", "BK_TONER_INK_REPLACE_COUNT"}, {"A1", "C_TONER_INK_REPLACE_COUNT"}, {"A2", "M_TONER_INK_REPLACE_COUNT"},
    {"A3", "Y_TONER_INK_REPLACE_COUNT"}, {"82", "DRUM_UNIT_REPLACE_COUNT"}, {"A7", "DRUM_UNIT_BK_REPLACE_COUNT"},
    {"A4", "DRUM_UNIT_C_REPLACE_COUNT"}, {"A5", "DRUM_UNIT_M_REPLACE_COUNT"}, {"A6", "DRUM_UNIT_Y_REPLACE_COUNT"},
    {"77", "PAPER_FEEDING_KIT1_REPLACE_COUNT"}, {"78", "PAPER_FEEDING_KIT2_REPLACE_COUNT"},
    {"79", "PAPER_FEEDING_KIT3_REPLACE_COUNT"}, {"84", "PAPER_FEEDING_KIT4_REPLACE_COUNT"},
    {"90", "PAPER_FEEDING_KIT5_REPLACE_COUNT"}, {"86", "PAPER_FEEDING_KIT_MP_REPLACE_COUNT"},
    {"73", "FUSER_UNIT_REPLACE_COUNT"}, {"87", "WASTE_TONER_BOX_WASTE_TANK_REPLACE_COUNT"},
    {"88", "BELT_UNIT_REPLACE_COUNT"}, {"89", "LASER_UNIT_REPLACE_COUNT"}};
const PackedTable kJamTable = {
    {"00", "JAM_MP_MANUAL"}, {"01", "JAM_TRAY1"}, {"02", "JAM_TRAY2"}, {"03", "JAM_TRAY3"}, {"04", "JAM_TRAY4"},
    {"05", "JAM_TRAY5"}, {"21", "JAM_INSIDE"}, {"22", "JAM_REAR"}, {"23", "JAM_2-SIDED"},
    {"24", "JAM_MAILBOX_JAM_OP_OUTPUT_TRAY"}, {"25", "JAM_ADF_1-SIDED"}, {"26", "JAM_ADF_2-SIDED"},
    {"30", "JAM_MX_REAR_COVER"}, {"31", "JAM_MX1"}, {"32", "JAM_MX2"}, {"33", "JAM_MX3"}, {"34", "JAM_MX4"},
    {"A1", "JAM_TOTAL"}};
// This table, kScanTable and kPaperSizeTable are read as id/value pairs taken straight from the
// record's values, not as packed blocks.
const PackedTable kFunctionPageTable = {
    {"1", "TOTAL_PAGES_PRINTED_PC_PRINT"}, {"2", "TOTAL_PAGES_PRINTED_FAX"}, {"3", "TOTAL_PAGES_PRINTED_COPY"},
    {"4", "TOTAL_PAGES_PRINTED_COLOR_COPY"}, {"5", "TOTAL_PAGES_PRINTED_COLOR_PC_PRINT"},
    {"6", "TOTAL_PAGES_PRINTED_COLOR_FAX"}, {"7", "TOTAL_PAGES_PRINTED_MONO_PC_PRINT"},
    {"8", "TOTAL_PAGES_PRINTED_MONO_FAX"}, {"9", "TOTAL_PAGES_PRINTED_MONO_COPY"},
    {"11", "TOTAL_PAGES_PRINTED_2-SIDED_PC_PRINT"}, {"12", "TOTAL_PAGES_PRINTED_2-SIDED_COPY"},
    {"13", "TOTAL_PAGES_PRINTED_2-SIDED_FAX"}, {"14", "TOTAL_PAGES_PRINTED_MONO_2-SIDED_PC_PRINT"},
    {"15", "TOTAL_PAGES_PRINTED_COLOR_2-SIDED_PC_PRINT"}, {"16", "TOTAL_PAGES_PRINTED_MONO_2-SIDED_COPY"},
    {"17", "TOTAL_PAGES_PRINTED_COLOR_2-SIDED_COPY"}, {"91", "TOTAL_PAGES_PRINTED_OTHER_PRINT"},
    {"92", "TOTAL_PAGES_PRINTED_MONO_OTHER_PRINT"}, {"93", "TOTAL_PAGES_PRINTED_COLOR_OTHER_PRINT"},
    {"94", "TOTAL_PAGES_PRINTED_2-SIDED_OTHER_PRINT"}, {"95", "TOTAL_PAGES_PRINTED_MONO_2-SIDED_OTHER_PRINT"},
    {"96", "TOTAL_PAGES_PRINTED_COLOR_2-SIDED_OTHER_PRINT"}};
const PackedTable kScanTable = {{"1", "TOTAL_PAGES_SCANNED_ADF_1-SIDED"}, {"2", "TOTAL_PAGES_SCANNED_FLATBED"},
                                {"3", "TOTAL_PAGES_SCANNED_ADF_2-SIDED"}, {"4", "TOTAL_PAGES_SCANNED"}};
const PackedTable kPaperSizeTable = {
    {"25", "PRINT_PAGE_COUNT_A5_A5L"}, {"898", "PRINT_PAGE_COUNT_A4_LETTER"}, {"899", "PRINT_PAGE_COUNT_B5_EXE"},
    {"909", "PRINT_PAGE_COUNT_LEGAL_FOLIO"}, {"900", "PRINT_PAGE_COUNT_ENVELOPES"}, {"999", "PRINT_PAGE_COUNT_OTHERS"},
    {"700", "PRINT_PAGE_COUNT_A3_LEDGER_MONO"}, {"701", "PRINT_PAGE_COUNT_A3_LEDGER_COLOR"},
    {"702", "PRINT_PAGE_COUNT_OTHER_SIZE_MONO"}, {"703", "PRINT_PAGE_COUNT_OTHER_SIZE_COLOR"}};

// %Lg keeps six significant digits: 1234 gives "12.34", 5000 gives "50", and 123456789 gives
// "1.23457e+06".
std::string hundredths_text(std::uint32_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%Lg", static_cast<long double>(value) * 0.01L);
  return buffer;
}

// A linear search by exact text, so "1" and "01" are different ids; the first match wins, and
// nullptr means the id has no name.
const TableEntry* entry_for(const PackedTable& table, const std::string& id) {
  for (const TableEntry& entry : table) {
    if (id == entry.id) return &entry;
  }
  return nullptr;
}

// Joins the first `end` values, or fewer if there are not that many: {"ab","cd","ef"} with end 2
// gives "abcd", or "ab,cd" with ",".
std::string joined(const std::vector<std::string>& values, std::size_t end, const char* separator = "") {
  std::string out;
  for (std::size_t i = 0; i < end && i < values.size(); ++i) {
    if (i > 0) out += separator;
    out += values[i];
  }
  return out;
}

// Walks the data once. Lines before the first printer marker fill the PC items. Each marker opens
// a printer that starts as a copy of the PC items, so every printer also carries the PC's keys,
// and printer_ stays engaged from the first marker to the end.
class Reader {
 public:
  Reader(const ReportReaderTables& tables, ReportData& data) : tables_(tables), data_(data) {}

  void read(std::string_view text) {
    data_.printers.clear();
    data_.pc_items = ItemList();
    // The caller's PC items go in before the file's own.
    for (const ReportItem& item : tables_.pc_items) data_.pc_items.add_keeping(item.key, item.value);
    for (std::string_view line : lines_of(text)) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      read_line(split(line, ','));
    }
    if (printer_) {
      close_printer();
    } else {
      data_.printers.emplace_back(data_.pc_items);  // a file without any marker: one empty printer
    }
  }

 private:
  // Lines of fewer than two fields and "<Client PC>" lines are skipped, and "<Printer>" anywhere
  // in the first field starts a printer. Because two fields are required, `values` is never empty,
  // which the rules below rely on.
  void read_line(const std::vector<std::string>& fields) {
    if (fields.size() < 2) return;
    const std::string& name = fields[0];
    if (contains(name, "<Client PC>")) return;
    if (contains(name, "<Printer>")) {
      if (printer_) close_printer();
      printer_ = data_.pc_items;
      return;
    }
    if (!printer_) {
      std::string value = without_quotes(fields[1]);
      // Only the DATE item is reformatted; other PC values keep their text without quotes.
      if (name == "DATE") value = calendar_text(parse_date_text(value));
      data_.pc_items.add_keeping(name, std::move(value));
      return;
    }
    // A printer line whose first value is exactly two quote characters is skipped whole, whatever
    // values follow it.
    if (fields[1] == "\"\"") return;
    std::vector<std::string> values;
    values.reserve(fields.size() - 1);
    for (std::size_t i = 1; i < fields.size(); ++i) values.push_back(without_quotes(fields[i]));
    if (!dedicated_rule(name, values)) generic_rule(name, values);
  }

  void close_printer() {
    // A printer that reported only STATUS has it moved to STATUS1; one that already has STATUS1
    // keeps both keys as they are.
    if (printer_->find("STATUS1") == nullptr && printer_->find("STATUS") != nullptr) printer_->rename("STATUS", "STATUS1");
    data_.printers.push_back(std::move(*printer_));
    printer_.reset();
  }

  // The text comes from the column of the current engine type; when Lookup does not return 0, the
  // fallback is used.
  std::string status_text(long long code, const std::string& fallback) const {
    std::string text;
    return tables_.status_texts.Lookup(code, engine_type_, text) == 0 ? text : fallback;
  }

  // A later entry with the same id overwrites the item of an earlier one.
  void add_table(const PackedTable& table, const std::string& block, bool typed) {
    for (const PackedEntry& entry : ParsePackedBlock(block, typed)) {
      if (const TableEntry* named = entry_for(table, entry.id)) {
        printer_->add_overwriting(named->item, named->hundredths ? hundredths_text(entry.value) : entry.value_text);
      }
    }
  }

  void add_pairs(const PackedTable& table, const std::vector<std::string>& values) {
    // values is never empty here, so end cannot wrap. With {"1","120","2","30","E"}, end is 4 and
    // ids 1 and 2 are read; an id left without a value is dropped.
    const std::size_t end = values.size() - 1;  // the last value is the block's end mark
    for (std::size_t i = 0; i + 1 < end; i += 2) {
      if (const TableEntry* named = entry_for(table, values[i])) printer_->add_overwriting(named->item, values[i + 1]);
    }
  }

  // When every second field is all digits, the fields are message and page-count pairs; otherwise
  // each field is a message alone. {"Jam","120","","0"} gives ERROR_HISTORY1 "Jam" with page count
  // 120, then stops at the empty message with count 0.
  void add_error_history(const std::vector<std::string>& values) {
    const std::vector<std::string> fields = split(joined(values, values.size() - 1, ","), ',');
    bool pairs = fields.size() >= 2;
    for (std::size_t i = 1; i < fields.size() && pairs; i += 2) pairs = all_digits(fields[i]);
    const std::size_t step = pairs ? 2 : 1;
    int j = 1;
    for (std::size_t i = 0; i < fields.size(); i += step, ++j) {
      const std::string& message = fields[i];
      const std::string page_count = pairs && i + 1 < fields.size() ? fields[i + 1] : std::string();
      if (pairs && message.empty() && page_count == "0") break;
      const std::string key = "ERROR_HISTORY" + std::to_string(j);
      printer_->add_overwriting(key, tables_.printer_text.ConvertPrinterText(message));
      if (pairs) printer_->add_overwriting(key + "_PAGECOUNT", page_count);
    }
  }

  // MODEL, SERIAL and MAINVERSION match anywhere in the name and are tested first, while the other
  // names must match exactly. Every rule here overwrites an item with the same key, and false
  // hands the line to the generic rule.
  bool dedicated_rule(const std::string& name, const std::vector<std::string>& values) {
    const std::size_t all = values.size();
    const std::size_t but_last = all - 1;
    if (contains(name, "MODEL")) {
      printer_->add_overwriting("DEVICE_TYPE", std::string("Velmora ") + values[0]);
    } else if (contains(name, "SERIAL")) {
      printer_->add_overwriting("SERIAL_NUMBER", values[0]);
    } else if (contains(name, "MAINVERSION")) {
      printer_->add_overwriting("ROM_VERSION", values[0]);
    } else if (name == "CODE") {
      for (std::size_t k = 0; k < all; ++k) {
        // Value k becomes STATUS(k+1): values {"10001","20002"} give STATUS1 and STATUS2, each the
        // status text of its leading number, or the raw value when the lookup fails.
        printer_->add_overwriting("STATUS" + std::to_string(k + 1), status_text(leading_decimal(values[k]), values[k]));
      }
    } else if (name == "VMINFOCOUNTER") {
      add_table(kCounterTable, joined(values, all), true);
    } else if (name == "VMINFOMAINTENANCE" || name == "VMINFOMAINTENANCE2") {
      add_table(kMaintenanceTable, joined(values, all), true);
    } else if (name == "VMINFONEXTCARE") {
      add_table(kRemainingLifeTable, joined(values, all), true);
    } else if (name == "VMINFOCOVERAGE") {
      add_table(kCoverageTable, joined(values, all), false);
    } else if (name == "VMINFOREPLACECOUNT") {
      // These two records leave their last value out of the block, while the four above join every
      // value.
      add_table(kReplacementTable, joined(values, but_last), false);
    } else if (name == "VMINFOJAMCOUNT") {
      add_table(kJamTable, joined(values, but_last), false);
    } else if (name == "VMPRINTPAGESFUNCCOUNT") {
      add_pairs(kFunctionPageTable, values);
    } else if (name == "VMSCANCOUNT") {
      add_pairs(kScanTable, values);
    } else if (name == "VMPRINTPAGES") {
      add_pairs(kPaperSizeTable, values);
    } else if (name == "ERRORHISTORYUSER") {
      add_error_history(values);
    } else {
      return false;
    }
    return true;
  }

  // Most names store only their first value, and every branch here uses add_keeping.
  void generic_rule(const std::string& name, const std::vector<std::string>& values) {
    const std::string& value = values[0];
    if (contains(name, "STATUS")) {
      // A value such as "S=10001" gives the status text of 10001, or the whole value when the
      // lookup fails; a value without exactly one '=' stores an empty text.
      const auto parts = split(value, '=');
      printer_->add_keeping(name, parts.size() == 2 ? status_text(leading_decimal(parts[1]), value) : std::string());
    } else if (contains(name, "ROM_VERSION")) {
      const auto parts = split(value, '=');
      printer_->add_keeping(name, parts.size() == 2 ? parts[1] : value);
    } else if (contains(name, "IEEE1284_ID")) {
      // The ID is rebuilt from all the values, since its own commas split it when the line was
      // read.
      printer_->add_keeping(name, joined(values, values.size(), ","));
    } else if (contains(name, "ENGINETYPE")) {
      // No item is stored; any text other than INK or TARVO selects laser. The type is not reset
      // between printers, and it affects only status lines read after it.
      engine_type_ = value == "INK" ? kEngineInk : value == "TARVO" ? kEngineTarvo : kEngineLaser;
    } else if (contains(name, "ERROR_HISTORY") && !contains(name, "_PAGECOUNT")) {
      // Page-count items keep their text, while messages are converted to the ANSI code page.
      printer_->add_keeping(name, tables_.printer_text.ConvertPrinterText(value));
    } else {
      printer_->add_keeping(name, value);
    }
  }

  const ReportReaderTables& tables_;
  ReportData& data_;
  std::optional<ItemList> printer_;
  int engine_type_ = kEngineLaser;
};

}  // namespace

// A temporary reader; `data` is cleared and then refilled.
void ReadReportData(std::string_view text, const ReportReaderTables& tables, ReportData& data) {
  Reader(tables, data).read(text);
}

// Once the file is read, parsing cannot fail, so false means only that read_file returned nothing.
bool ReadReportFile(const std::string& path, const ReportReaderTables& tables, ReportData& data) {
  auto bytes = platform::fs::read_file(path);
  if (!bytes) return false;
  ReadReportData(platform::fs::text_from_disk(*bytes), tables, data);
  return true;
}

}  // namespace dovrin
