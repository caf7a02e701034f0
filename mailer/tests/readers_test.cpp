// The device data readers: the line grammar, packed blocks, status texts, printer texts and the
// two readers over small data files written the way the monitor writes them.
#include <gtest/gtest.h>

#include "date_text.h"
#include "platform/code_page.h"
#include "notification_reader.h"
#include "packed_block.h"
#include "printer_text.h"
#include "report_reader.h"
#include "status_text.h"

namespace dovrin {
namespace {

// Each case feeds one text to parse_date_text; a time counts as valid when the result differs from
// kInvalidTime, and calendar_text turns a valid time back into text.
TEST(DateText, PartsOfTheWrongLengthMakeTheTimeInvalid) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Year parts need four digits, while month, day and time parts may have one or two; a trailing
  // quote is accepted, but a three-digit month or missing seconds make the time invalid.
  const Case cases[] = {{"2026/12/08 11:40:48", true},  {"2026/1/8 9:05:07", true},   {"26/12/08 11:40:48", false},
                        {"2026/123/08 11:40:48", false}, {"2026/12/08 11:40", false}, {"", false},
                        {"2026/12/08 11:40:48\"", true}, {"2026/0/08 11:40:48", true}};
  for (const Case& c : cases) EXPECT_EQ(parse_date_text(c.text) != kInvalidTime, c.valid) << c.text;
  // One second later in the text gives a result exactly 1 larger, so the result counts whole
  // seconds.
  EXPECT_EQ(parse_date_text("2026/12/08 11:40:49") - parse_date_text("2026/12/08 11:40:48"), 1);
  EXPECT_EQ(parse_date_text("2026/0/08 11:40:48"), parse_date_text("2026/1/08 11:40:48"));  // month 0 is January
  // The day stays zero-padded to two digits in the calendar text, and an invalid time gives an
  // empty string.
  EXPECT_EQ(calendar_text(parse_date_text("2026/12/08 11:40:48")), "Tue Dec 08 11:40:48 2026");
  EXPECT_EQ(calendar_text(kInvalidTime), "");
}

// Untyped entries are an id byte, a length byte and that many value bytes, all in hexadecimal. For
// example, "A00104" gives id A0 with value 4, and "A101FF" gives A1 with 255.
TEST(PackedBlock, EntriesAreReadUntilFFAndBadValuesAreSkipped) {
  struct Case {
    const char* name;
    const char* block;
    bool typed;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  // Typed entries carry a type byte after the id. In the second case, "3102 01AA" is passed over
  // by its length, while "6F 01 02 1838" gives 0x1838 = 6200.
  const Case cases[] = {
      {"typed", "310101027F010100FF3201010", true, {{"31", "2"}, {"7F", "0"}}},
      {"another type is passed over by its length", "310201AA320101036F01021838", true, {{"32", "3"}, {"6F", "6200"}}},
      {"untyped", "A00104A10102", false, {{"A0", "4"}, {"A1", "2"}}},
      {"length 0", "A000A101FF", false, {{"A0", "0"}, {"A1", "255"}}},
      {"not hexadecimal: skipped", "A001ZZA10102", false, {{"A1", "2"}}},
      {"wider than 32 bits: skipped", "A0050100000000A10102", false, {{"A1", "2"}}},
      {"cut entry ends the block", "A00104A1010", false, {{"A0", "4"}}},
      {"length not a number ends the block", "A0X104A10102", false, {}},
      {"empty", "", true, {}},
  };
  // Only the id and the decimal value text of each entry are compared, in the order the parser
  // returns them.
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const PackedEntry& e : ParsePackedBlock(c.block, c.typed)) got.emplace_back(e.id, e.value_text);
    EXPECT_EQ(got, c.entries) << c.name;
  }
}

// Lookup takes the code, a column counted from 1 past the code column (1 Ink, 2 Laser, 3 TARVO)
// and an output text, and returns 0 or one of the status constants.
TEST(StatusText, CodesAndRangesPerEngineColumn) {
  // The table text mixes CRLF rows, a quoted field holding a comma, doubled quotes, a code range,
  // a malformed row, an empty row and a row with a 300-character code field.
  const auto table = ErrorCodeToString::FromText(
      "Code,Ink,Laser,TARVO\r\n10001,Ready,Ready,Ready\r\n40000-40099,\"Low, ink\",\"Toner \"\"low\"\"\",T\r\n"
      "bad,row\r\n40050,Never,Never,Never\r\n,\r\n" + std::string(300, 'x') + ",a,b,c\r\n");
  std::string text;
  // Code 40050 matches both the range row and the later exact row. The range row wins because it
  // comes first.
  EXPECT_EQ(table.Lookup(40050, 1, text), 0);
  EXPECT_EQ(text, "Low, ink");  // the first row that holds the code wins
  EXPECT_EQ(table.Lookup(40000, 2, text), 0);
  EXPECT_EQ(text, "Toner \"low\"");
  // 40100 is one past the range 40000-40099 and is in no other row.
  EXPECT_EQ(table.Lookup(40100, 2, text), kStatusCodeNotFound);
  // Column 4 is beyond the three text columns, and a default-constructed table reports that
  // nothing is loaded.
  EXPECT_EQ(table.Lookup(10001, 4, text), kStatusColumnBeyondTable);
  EXPECT_EQ(ErrorCodeToString().Lookup(10001, 1, text), kStatusTableNotLoaded);
  // A second table checks that a stored text of 300 characters is refused by Lookup rather than
  // returned.
  const auto long_text = ErrorCodeToString::FromText("1,a\n2," + std::string(300, 'y') + "\n");
  EXPECT_EQ(long_text.Lookup(2, 1, text), kStatusTextTooLong);
}

// Each case converts printer text from the given OEM code page into ANSI code page 1252 and
// compares it byte for byte.
TEST(PrinterText, TablesByOemCodePageAndTheUtf8Path) {
  struct Case {
    int oem;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {437, "Jam `A`\xA1\xC5\xCF\xF6\x80\x8C\xFC", "Jam \x91" "A\x91\xC0\xE9\xFC-\x20\x8C\x20"},
      {866, "\xB0\xEF\xA3\x85", "\xC0\xFF\x83\x20"},
      {1254, "\xA6\xB6\xBC\xDD\x90", "\x8A\x9A\x9F\xDD\x20"},
      {852, "\xA1\xB1\xA0", "\xA5\xB9\x20"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrinterTextConverter(c.oem, 1252).ConvertPrinterText(c.in), c.out) << c.oem;

  std::string seen;
  // With ANSI code page 932 the converter hands the text to this callback together with the target
  // code page. The callback records what it got and returns a fixed string.
  PrinterTextConverter japanese(932, 932, [&](std::string_view utf8, int code_page) -> std::optional<std::string> {
    seen = std::string(utf8) + "@" + std::to_string(code_page);
    return std::string("converted");
  });
  EXPECT_EQ(japanese.ConvertPrinterText("\xE7\xB4\x99"), "converted");
  EXPECT_EQ(seen, "\xE7\xB4\x99@932");
  EXPECT_EQ(japanese.ConvertPrinterText(std::string(5000, 'a')), "converted");
  // The 5000-character input reaches the callback cut to kMaxUtf8PrinterText characters. The
  // recorded text is 4 longer because of the appended "@932".
  EXPECT_EQ(seen.size(), kMaxUtf8PrinterText + 4);
}

TEST(PrinterText, Utf8IntoTheAnsiCodePage) {
  // The platform conversion is used as the callback here. A byte that is not valid UTF-8 comes out
  // as "?", and an unknown code page gives nullopt.
  PrinterTextConverter japanese(932, 932, platform::utf8_to_code_page);
  EXPECT_EQ(japanese.ConvertPrinterText("\xE7\xB4\x99 jam"), "\x8E\x86 jam");
  EXPECT_EQ(japanese.ConvertPrinterText("bad \xFF byte"), "bad ? byte");
  EXPECT_EQ(platform::utf8_to_code_page("caf\xC3\xA9", 1252), std::optional<std::string>("caf\xE9"));
  EXPECT_EQ(platform::utf8_to_code_page("x", 99999), std::nullopt);
}

// A notification data file as the monitor writes it (read in text mode).
std::string notification_file(const std::string& printers, const std::string& count = "2") {
  // This builds the header block of the PC name, the printer count (default 2) and the data date.
  // The printer blocks follow unchanged.
  return "NAME,\"PC-ONE\"\nNUMBER_OF_PRINTER,\"" + count + "\"\nDATE,\"2026/12/08 11:40:48\"\n" + printers;
}

// The two printer blocks use different spellings for the same data: SERIAL_NUMBER or SERIAL,
// STATUS "CODE=" or CODE, NOTIFICATIONGROUPID or GROUPID, and VMMAINTENANCEINFO or
// VMINFOMAINTENANCE.
TEST(NotificationReader, RecordsFromTheMonitorsLines) {
  std::vector<NotifiedDevice> devices;
  ASSERT_TRUE(ReadNotificationData(
      notification_file("<Printer>,\"\"\nPORTNAME,\"LPT1:\"\nDEVICE_TYPE,\"Velmora QZ-481 Series\"\nMODEL,\"QZ-481\"\n"
                        "SERIAL_NUMBER,E12345\nSTATUS,\"CODE=40022\"\nNOTIFICATIONGROUPID,\"NOTIFICATIONGROUPID=0\"\n"
                        "TOTAL_PAGE_COUNT,48211\nVMMAINTENANCEINFO,\"310101027F010101FF\",\n"
                        "BK_TONER_INK_REPLACE_COUNT,3\n\n"
                        "<Printer>,\"\"\nMODEL,\"CX-5300\"\nDEVICE_TYPE,\"Velmora CX-5300 Series\"\nSERIAL,\"S2\"\n"
                        "CODE,10001\nGROUPID,9\nVMINFOCOUNTER,0001040000BC53,FF\n"
                        "VMINFOREPLACECOUNT,A00104A10102A20101A30101,FF\n"
                        "VMINFOMAINTENANCE,3101010232010101,33010103340101017F010100,FF\n"),
      devices));
  ASSERT_EQ(devices.size(), 2u);
  const NotifiedDevice& mono = devices[0];
  EXPECT_EQ(mono.device_id, "Velmora QZ-481E12345");  // MODEL wins over DEVICE_TYPE, no blank before the serial
  EXPECT_EQ(mono.port_name, "LPT1:");
  EXPECT_EQ(mono.status_code, 40022);
  EXPECT_EQ(mono.error_group, 0);
  EXPECT_EQ(mono.page_count, "48211");
  EXPECT_TRUE(mono.toner_valid);  // one toner: a mono printer
  EXPECT_EQ(mono.toner_count, 1);
  // The 31 entry of the maintenance block has value 2, which becomes the first toner state.
  EXPECT_EQ(mono.toner_state[0], 2);
  EXPECT_TRUE(mono.drum_valid);
  // Only the black count line is present, so the other three colours keep -1.
  EXPECT_EQ((std::array<int, 4>{3, -1, -1, -1}), mono.replace_count);
  EXPECT_EQ(mono.header_name, "PC-ONE");
  EXPECT_EQ(mono.data_time, parse_date_text("2026/12/08 11:40:48"));

  const NotifiedDevice& colour = devices[1];
  EXPECT_EQ(colour.device_id, "Velmora CX-5300S2");  // MODEL first, DEVICE_TYPE does not replace it
  EXPECT_EQ(colour.error_group, 9);
  // The colour printer has no TOTAL_PAGE_COUNT line. Its count comes from the typed counter entry
  // with value 0000BC53, which is 48211.
  EXPECT_EQ(colour.page_count, "48211");
  // The replace count block is untyped: A0 to A3 give 4, 2, 1 and 1 in that order.
  EXPECT_EQ((std::array<int, 4>{4, 2, 1, 1}), colour.replace_count);
  // The toner states are read across both maintenance blocks: 31 and 32 from the first, 33 and 34
  // from the second.
  EXPECT_EQ((std::array<int, 4>{2, 1, 3, 1}), colour.toner_state);
  EXPECT_TRUE(colour.toner_valid);
  EXPECT_EQ(colour.toner_count, 4);
}

// Each case gives the reader's result, how many records survive, and the toner count and validity
// of the first record.
TEST(NotificationReader, CountsAndDroppedRecords) {
  struct Case {
    const char* name;
    std::string file;
    bool result;
    std::size_t devices;
    int toner_count;
    bool toner_valid;
  };
  // A minimal printer block with a model and a serial. The count passed to notification_file
  // decides how many blocks the reader expects.
  const std::string one = "<Printer>,\"\"\nMODEL,\"A\"\nSERIAL_NUMBER,S1\n";
  const Case cases[] = {
      {"printer count 0", notification_file(one, "0"), false, 0, 0, false},
      {"printer count missing", "DATE,\"2026/12/08 11:40:48\"\n" + one, false, 0, 0, false},
      {"no serial: dropped", notification_file("<Printer>,\"\"\nMODEL,\"A\"\n", "1"), true, 0, 0, false},
      {"two toners: not valid", notification_file(one + "VMMAINTENANCEINFO,\"3101010232010101\"\n", "1"), true, 1, 2, false},
      {"fewer blocks than counted", notification_file(one, "3"), true, 1, 0, false},
  };
  // A zero or missing printer count makes the read fail. A block without a serial is dropped
  // without failing. Fewer blocks than counted still return the blocks found.
  for (const Case& c : cases) {
    std::vector<NotifiedDevice> devices;
    EXPECT_EQ(ReadNotificationData(c.file, devices), c.result) << c.name;
    ASSERT_EQ(devices.size(), c.devices) << c.name;
    if (!devices.empty()) {
      EXPECT_EQ(devices[0].toner_count, c.toner_count) << c.name;
      EXPECT_EQ(devices[0].toner_valid, c.toner_valid) << c.name;
    }
  }
  std::vector<NotifiedDevice> devices;
  // A file that cannot be opened makes the read fail.
  EXPECT_FALSE(ReadNotificationFile("no-such-file.dat", devices));
}

class ReportReaderTest : public ::testing::Test {
 protected:
  ReportData read(const std::string& text) {
    ReportReaderTables tables{status_texts_, printer_text_, {{"IP_ADDRESS", "192.0.2.7"}, {"MAC_ADDRESS", ""}}};
    ReportData data;
    ReadReportData(text, tables, data);
    return data;
  }
  static std::string value(const ItemList& items, const std::string& key) {
    const ReportItem* item = items.find(key);
    return item ? item->value : "<absent>";
  }
  ErrorCodeToString status_texts_ = ErrorCodeToString::FromText(
      "Code,Ink,Laser,TARVO\n10001,Ready (ink),Ready,Ready (T)\n40022,Jam (ink),Paper jam,Jam (T)\n");
  PrinterTextConverter printer_text_{437, 1252};
};

TEST_F(ReportReaderTest, PcItemsPrintersAndDedicatedRules) {
  // The first printer names engine type INK, so status codes are looked up in the Ink column. The
  // second printer names no engine type.
  const ReportData data = read(
      "<Client PC>,\"\"\nPC_NAME,\"VM\"\nDATE,\"2026/12/08 11:40:48\"\nIP_ADDRESS,\"10.0.0.1\"\n"
      "<Printer>,\"\"\nMODEL,\"QZ-481\"\nSERIAL,\"E1\"\nROM_MAINVERSION,1.04\nENGINETYPE,\"INK\"\nCODE,10001,40022,77\n"
      "VMINFOCOVERAGE,010204D2\nVMINFOMAINTENANCE,6F010201F4,FF\nVMINFOCOUNTER,0001040000BC53,FF\n"
      "VMPRINTPAGES,898,41020,25,2104,FF\nDISPLAY,\"\"\nIEEE1284_ID,\"MFG:Velmora;CMD:PJL,PCL;\"\n"
      "ERRORHISTORYUSER,Jam\xA1,120,Cover,98,,0,Late,7,FF\n"
      "<Printer>,\"\"\nSTATUS,\"CODE=40022\"\nMULTISTATUS,\"Status1=10001\",\"Status2=40022\"\n");
  EXPECT_EQ(value(data.pc_items, "IP_ADDRESS"), "192.0.2.7");  // the PC's own items come first, kept
  EXPECT_EQ(value(data.pc_items, "DATE"), "Tue Dec 08 11:40:48 2026");
  ASSERT_EQ(data.printers.size(), 2u);
  const ItemList& first = data.printers[0];
  EXPECT_EQ(value(first, "PC_NAME"), "VM");
  EXPECT_EQ(value(first, "DEVICE_TYPE"), "Velmora QZ-481");
  EXPECT_EQ(value(first, "SERIAL_NUMBER"), "E1");
  EXPECT_EQ(value(first, "ROM_VERSION"), "1.04");
  // The three codes of the CODE line become STATUS1 to STATUS3. 77 has no table row and stays as
  // the number.
  EXPECT_EQ(value(first, "STATUS1"), "Ready (ink)");
  EXPECT_EQ(value(first, "STATUS2"), "Jam (ink)");
  EXPECT_EQ(value(first, "STATUS3"), "77");
  // Coverage entry 01 has the two-byte value 04D2 = 1234, which is shown as 12.34.
  EXPECT_EQ(value(first, "C_COVERAGE"), "12.34");
  // Entry 6F holds 01F4 = 500, and the expected life text is 5.
  EXPECT_EQ(value(first, "BK_TONER_INK_REMAINING_LIFE"), "5");
  EXPECT_EQ(value(first, "TOTAL_PAGE_COUNT"), "48211");
  // Of the four page counts in VMPRINTPAGES, the second gives A4/Letter and the fourth gives A5.
  EXPECT_EQ(value(first, "PRINT_PAGE_COUNT_A4_LETTER"), "41020");
  EXPECT_EQ(value(first, "PRINT_PAGE_COUNT_A5_A5L"), "2104");
  EXPECT_EQ(value(first, "DISPLAY"), "<absent>");  // a value of two quotes is skipped
  EXPECT_EQ(value(first, "IEEE1284_ID"), "MFG:Velmora;CMD:PJL,PCL;");
  // History messages pass through the printer text converter of code page 437. Each message is
  // paired with the page count that follows it.
  EXPECT_EQ(value(first, "ERROR_HISTORY1"), "Jam\xC0");
  EXPECT_EQ(value(first, "ERROR_HISTORY1_PAGECOUNT"), "120");
  EXPECT_EQ(value(first, "ERROR_HISTORY2"), "Cover");
  // The pair of an empty message and page 0 ends the history, so "Late,7" after it is not read.
  EXPECT_EQ(value(first, "ERROR_HISTORY3"), "<absent>");  // an empty message at page 0 ends the list
  // The engine type stays from the previous printer; STATUS becomes STATUS1.
  const ItemList& second = data.printers[1];
  EXPECT_EQ(value(second, "STATUS1"), "Jam (ink)");
  EXPECT_EQ(value(second, "STATUS"), "<absent>");
  // Each MULTISTATUS value has the form StatusN=code, and only the first one's text is expected
  // under MULTISTATUS.
  EXPECT_EQ(value(second, "MULTISTATUS"), "Ready (ink)");
}

TEST_F(ReportReaderTest, InvalidDateAndAFileWithoutPrinters) {
  // A two-digit year makes the date invalid. The DATE item stays but is empty.
  const ReportData data = read("PC_NAME,\"VM\"\nDATE,\"26/12/08 11:40:48\"\n");
  EXPECT_EQ(value(data.pc_items, "DATE"), "");
  ASSERT_EQ(data.printers.size(), 1u);  // the printer being read at the end is always closed
  EXPECT_EQ(value(data.printers[0], "PC_NAME"), "VM");
}

}  // namespace
}  // namespace dovrin
