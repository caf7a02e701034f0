// What the monitor makes of page counts, status lists, error history and the maker's blocks.
#include <gtest/gtest.h>

#include "pjl_parsers.h"

namespace orvek {
namespace {

TEST(Regrouping, WritesEachGroupOnceThenAppendsTheRest) {
  const std::string full =
      "A4=1,LETTER=2,LEGAL=3,A4LONG=4,FOLIO=5,EXECUTIVE=6,ISOB5=7,JISB5=8,DL=9,DLL=10,MONARC=11,COM-10=12,C5=13,"
      "A5=14,OTHER=15";
  EXPECT_EQ(regroup_page_counts(full),
            "A4/LETTER=1,LEGAL/A4LONG/FOLIO=3,B5/EXECUTIVE=6,ENVELOPE=9,A5=14,OTHER=15");
  // the list ends before an entry outside the known sizes: the value stays as it was
  EXPECT_EQ(regroup_page_counts(full.substr(0, full.find(",A5="))), std::nullopt);
  // names compare without regard to case; an unknown size before the groups are complete is dropped
  EXPECT_EQ(regroup_page_counts("letter=2,X=0,legal=3,jisb5=8,c5=13,a5=14"),
            "A4/LETTER=2,LEGAL/A4LONG/FOLIO=3,B5/EXECUTIVE=8,ENVELOPE=13,a5=14");
  EXPECT_EQ(regroup_page_counts("A4=1,LEGAL=" + std::string(32, '9') + ",EXECUTIVE=1,DL=1,A5=1"), std::nullopt);
  EXPECT_EQ(regroup_page_counts(""), std::nullopt);
}

TEST(PageCounts, SizeCountsSummaryAndLines) {
  const std::string value = widen_legal_folio("A4/LETTER=10,LEGAL/FOLIO=2,B5/EXECUTIVE=123456789,OTHER=4");
  EXPECT_EQ(value, "A4/LETTER=10,LEGAL/A4LONG/FOLIO=2,B5/EXECUTIVE=123456789,OTHER=4");
  const SizeCounts counts = find_size_counts(value);
  EXPECT_EQ(page_count_summary(counts), "A4/Letter=10,Legal/Folio=2,B5/Exe=1234567,Envelopes=0,A5/A5 L=0,Others=4");
  EXPECT_EQ(page_count_lines(counts),
            (std::vector<std::string>{"PRINT_PAGE_COUNT_A4_LETTER,\"10\",", "PRINT_PAGE_COUNT_LEGAL_FOLIO,\"2\",",
                                      "PRINT_PAGE_COUNT_B5_EXE,\"1234567\",", "PRINT_PAGE_COUNT_OTHERS,\"4\","}));
  EXPECT_EQ(page_count_summary(find_size_counts("TOTAL=5")),
            "A4/Letter=0,Legal/Folio=0,B5/Exe=0,Envelopes=0,A5/A5 L=0,Others=0");
  EXPECT_TRUE(page_count_lines(find_size_counts("")).empty());
}

const std::string kMultistatus = "@PJL INFO MULTISTATUS\r\nCODE=10001\r\nCODE=40000\r\nDISPLAY=Ready\r\nONLINE=TRUE\r\n\f";

TEST(Multistatus, ThreeForms) {
  EXPECT_EQ(multistatus_list(kMultistatus), "\"Status1=10001\",\"Status2=40000\"");
  EXPECT_EQ(multistatus_status_lines(kMultistatus),
            (std::vector<std::string>{"STATUS1,\"10001\"", "STATUS2,\"40000\""}));
  EXPECT_EQ(multistatus_divided_lines(kMultistatus),
            (std::vector<std::string>{"STATUS1,\"CODE=10001\",", "STATUS2,\"CODE=40000\","}));
}

TEST(Multistatus, LinesThatAreNotStatuses) {
  // a reply starting with FF, lines after FF, lines without CR LF and overlong lines are no statuses
  EXPECT_EQ(multistatus_list("\fCODE=1\r\n"), "");
  EXPECT_EQ(multistatus_list("X\r\nCODE=1\r\n\fCODE=2\r\n"), "\"Status1=1\"");
  EXPECT_EQ(multistatus_list("X\nCODE=1\nCODE=2\r\nCODE=3"), "\"Status1=2\"");
  EXPECT_EQ(multistatus_list("X\r\nCODE=" + std::string(27, '1') + "\r\n"), "");
  EXPECT_EQ(multistatus_list("X\r\nCODE=" + std::string(26, '1') + "\r\n"), "\"Status1=" + std::string(26, '1') + "\"");
  // the divided form needs six characters of the reply from the line's CR on
  EXPECT_TRUE(multistatus_divided_lines("X\r\nCODE=1\r\n\f").empty());
  EXPECT_EQ(multistatus_divided_lines("X\r\nCODE=1\r\nA=1\r\n\f").size(), 1u);
  // a line that holds "CODE=" without beginning with it is no status
  const std::string holding = "X\r\nXCODE=1\r\nDISPLAY=\"CODE=5\"\r\nCODE=7\r\nA=1\r\n\f";
  EXPECT_EQ(multistatus_list(holding), "\"Status1=7\"");
  EXPECT_EQ(multistatus_status_lines(holding), (std::vector<std::string>{"STATUS1,\"7\""}));
  EXPECT_EQ(multistatus_divided_lines(holding), (std::vector<std::string>{"STATUS1,\"CODE=7\","}));
}

TEST(Multistatus, ListIsCutAt1999Characters) {
  std::string reply = "@PJL INFO MULTISTATUS\r\n";
  for (int i = 0; i < 200; ++i) reply += "CODE=10001\r\n";
  EXPECT_EQ(multistatus_list(reply).size(), kMaxParsedListChars);
}

TEST(ErrorHistory, BothForms) {
  const std::string reply = "@PJL INFO ERRORHISTORYUSER\r\n\t1\t5016\t120\r\n\t2\t5017\t130\r\n\f";
  const auto plain = error_history_items(reply, HistoryForm::Plain);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->size(), 4u);
  EXPECT_EQ((*plain)[0].name, "Error History11(pageCount)");
  EXPECT_EQ((*plain)[0].value, "\"120\"");
  EXPECT_EQ((*plain)[1].name, "Error History1");
  EXPECT_EQ((*plain)[1].value, "\"5016\"");
  EXPECT_EQ((*plain)[3].value, "\"5017\"");

  const auto divided = error_history_items(reply, HistoryForm::Divided);
  ASSERT_TRUE(divided);
  ASSERT_EQ(divided->size(), 4u);
  EXPECT_EQ((*divided)[0].name, "ERROR_HISTORY1_PAGECOUNT");
  EXPECT_EQ((*divided)[0].value, "\"120\",");
  EXPECT_EQ((*divided)[1].name, "ERROR_HISTORY1");
  EXPECT_EQ((*divided)[1].value, "\"5016\",");

  EXPECT_EQ(error_history_items("@PJL INFO ERRORHISTORYUSER\r\n?\r\n\f", HistoryForm::Divided), std::nullopt);
}

TEST(ErrorHistory, ValuesEndAtALineBreak) {
  // A value carrying a line break and a forged data-file line: the value ends at the break.
  for (const char* line_break : {"\r\n", "\r", "\n"}) {
    const std::string reply = std::string("\t1\tE1") + line_break + "TOTAL_PAGE_COUNT,\"0\"" + line_break + "\t100\r\n";
    const auto items = error_history_items(reply, HistoryForm::Plain);
    ASSERT_EQ(items->size(), 2u) << line_break;
    EXPECT_EQ((*items)[0].value, "\"100\"");
    EXPECT_EQ((*items)[1].value, "\"E1\"");
  }
}

TEST(ErrorHistory, StopsAtIncompleteEntriesAndCutsValues) {
  // the tokens run out in the second entry
  EXPECT_EQ(error_history_items("\t1\t5016\t120\r\n\t2\t5017", HistoryForm::Plain)->size(), 2u);
  // a token that begins with CR ends the walk
  EXPECT_EQ(error_history_items("\t1\t5016\t\r\n", HistoryForm::Plain)->size(), 0u);
  // the divided form stops at a one-character number followed by an empty first value
  EXPECT_EQ(error_history_items("\t1\t\t5016\t120\r\n", HistoryForm::Divided)->size(), 0u);
  const std::string long_value(200, 'v');
  const auto plain = error_history_items("\t1\t" + long_value + "\t" + long_value + "\r\n", HistoryForm::Plain);
  EXPECT_EQ((*plain)[0].value, "\"" + std::string(31, 'v') + "\"");
  EXPECT_EQ((*plain)[1].value, "\"" + std::string(63, 'v') + "\"");
  const auto divided = error_history_items("\t1\t" + long_value + "\t" + long_value + "\r\n", HistoryForm::Divided);
  EXPECT_EQ((*divided)[1].value, "\"" + std::string(127, 'v') + "\",");
}

TEST(VendorBlocks, Maintenance) {
  EXPECT_EQ(maintenance_line(""), "VMMAINTENANCEINFO,\"FF\",");
  EXPECT_EQ(maintenance_line("@PJL X\r\nDATA=\"AB,CD\"\r\nDATA=\"12\"\r\n\f"), "VMMAINTENANCEINFO,\"ABCD12FF\",");
  // an unclosed quote runs to the reply's end without taking its line ends along
  EXPECT_EQ(maintenance_line("DATA=\"AB\r\nCD"), "VMMAINTENANCEINFO,\"ABCDFF\",");
  EXPECT_EQ(maintenance_line("DATA"), "VMMAINTENANCEINFO,\"FF\",");
  std::string many;
  for (int i = 0; i < 300; ++i) many += "DATA=\"ABCDEFGH\"";
  EXPECT_EQ(maintenance_line(many).size(), kMaxMaintenanceLineChars);
}

TEST(VendorBlocks, MeterAndModel) {
  EXPECT_EQ(meter_block("@PJL INFO VMMETERREAD\r\nMODEL=\"X1\",\"A\"\r\nTOTAL=\"5\"\r\n\f"),
            "MODEL,\"X1\"\",\"A\"\r\nTOTAL,\"5\"\r\n\f");
  EXPECT_EQ(meter_block("no model here"), std::nullopt);
  // A line break inside an entry (an open quote, or a next line that is no entry) is a blank.
  EXPECT_EQ(meter_block("MODEL=\"X\"\r\nTOTAL=\"12\r\nFORGED,\"0\"\r\n34\"\nA=1\rFORGED\rB=\"2\"\r\n\f"),
            "MODEL,\"X\"\r\nTOTAL,\"12 FORGED\",\"0\" 34\"\r\nA=1 FORGED\r\nB,\"2\"\r\n\f");
  EXPECT_EQ(engine_type_line("@PJL\r\nENGINETYPE=\"LASER\" X\r\n"), "ENGINETYPE,\"LASER\"");
  EXPECT_EQ(engine_type_line("ENGINETYPE=\"LAS"), "ENGINETYPE,\"LAS");
  EXPECT_EQ(engine_type_line("ENGINE"), std::nullopt);
}

}  // namespace
}  // namespace orvek
