// The report files from small fixtures, compared whole, and the rules of the report mail.
#include <gtest/gtest.h>

#include "mailer_settings.h"
#include "platform/fs.h"
#include "report_builder.h"

namespace dovrin {
namespace {

// Each printer starts as a copy of the PC items, so PC_NAME is in every printer's list. The first
// printer's panel text holds a comma, quotes and XML-special characters.
ReportData two_printers() {
  ReportData data;
  data.pc_items.add_keeping("PC_NAME", "VM");
  for (int i = 0; i < 2; ++i) {
    ItemList printer = data.pc_items;
    printer.add_keeping("DEVICE_TYPE", i == 0 ? "Velmora QZ-481" : "Velmora CX-5300");
    printer.add_keeping("DISPLAY", i == 0 ? "Jam, \"tray\" <2> & more" : "Ready");
    data.printers.push_back(printer);
  }
  return data;
}

TEST(ReportBuilder, CsvReportWhole) {
  // A column line is number, key, a third field and a title. CR before LF is accepted, and
  // "bad,line" is dropped, which leaves 4 columns.
  const auto columns = ParseColumns("1,ID,0,No.\n2,DEVICE_TYPE,0,Model\r\n3,DISPLAY,0,Panel\nbad,line\n4,NONE,0,Empty\n");
  ASSERT_EQ(columns.size(), 4u);
  // Titles and values are quoted, with quotes doubled and commas escaped by a backslash. ID is the
  // printer's 1-based position, and the unknown key NONE gives an empty unquoted field. Data rows
  // end with a separator, but the title row does not.
  EXPECT_EQ(FormatCsvReport(two_printers(), columns, CsvSeparator("")),
            "\"No.\",\"Model\",\"Panel\",\"Empty\"\n"
            "\"1\",\"Velmora QZ-481\",\"Jam\\, \"\"tray\"\" <2> & more\",,\n"
            "\"2\",\"Velmora CX-5300\",\"Ready\",,\n");
  // Columns can be given directly and in any order. The separator text "\t" (a backslash and t)
  // becomes a real tab.
  EXPECT_EQ(FormatCsvReport(two_printers(), {{"DISPLAY", "Panel"}, {"ID", "No."}}, CsvSeparator("\\t")),
            "\"Panel\"\t\"No.\"\n\"Jam\\, \"\"tray\"\" <2> & more\"\t\"1\"\t\n\"Ready\"\t\"2\"\t\n");
}

TEST(ReportBuilder, XmlReportWhole) {
  const std::string xml_template =
      "<?xml version=\"1.0\"?>\r\n"
      "<xqmsdManagedInfos:xqmsdManagedInfo xmlns:qmsdm=\"http://h.example/vmx/mailreports/1.00\">\r\n"
      "  <qmsdm:Device>\r\n"
      "    <qmsdm:App>[]APPLI_NAME[]</qmsdm:App>\r\n"
      "    <qmsdm:Model>[]DEVICE_TYPE[]</qmsdm:Model>\r\n"
      "    <qmsdm:Panel>[]DISPLAY[]</qmsdm:Panel>\r\n"
      "    <qmsdm:None>[]NOTHING[]</qmsdm:None>\r\n"
      "  </qmsdm:Device>\r\n"
      "</xqmsdManagedInfos:xqmsdManagedInfo>\r\n";
  // CRLF in the template becomes LF. The Device section repeats once per printer, while the lines
  // around it appear once. APPLI_NAME is filled in although no item has that key, and the unknown
  // NOTHING gives an empty value.
  EXPECT_EQ(FormatXmlReport(two_printers(), xml_template),
            "<?xml version=\"1.0\"?>\n"
            "<xqmsdManagedInfos:xqmsdManagedInfo xmlns:qmsdm=\"http://h.example/vmx/mailreports/1.00\">\n"
            "  <qmsdm:Device>\n"
            "    <qmsdm:App>Zentari</qmsdm:App>\n"
            "    <qmsdm:Model>Velmora QZ-481</qmsdm:Model>\n"
            "    <qmsdm:Panel>Jam, &quot;tray&quot; &lt;2&gt; &amp; more</qmsdm:Panel>\n"
            "    <qmsdm:None></qmsdm:None>\n"
            "  </qmsdm:Device>\n"
            "  <qmsdm:Device>\n"
            "    <qmsdm:App>Zentari</qmsdm:App>\n"
            "    <qmsdm:Model>Velmora CX-5300</qmsdm:Model>\n"
            "    <qmsdm:Panel>Ready</qmsdm:Panel>\n"
            "    <qmsdm:None></qmsdm:None>\n"
            "  </qmsdm:Device>\n"
            "</xqmsdManagedInfos:xqmsdManagedInfo>\n");
  // A newline and a control byte each become a space, and the apostrophe is kept.
  EXPECT_EQ(XmlEscape("a\nb'\x01"), "a b' ");
  // An item line longer than its buffer is cut, not refused.
  ReportData long_value;
  ItemList printer;
  printer.add_keeping("K", std::string(2000, 'v'));
  long_value.printers.push_back(printer);
  // The filled line is cut to kXmlLineBufferSize - 1 characters: "<x>" plus kXmlLineBufferSize - 4
  // v's. The closing tag is lost, and the root closing tag follows.
  EXPECT_EQ(FormatXmlReport(long_value, "<x>[]K[]</x>\n"), "<x>" + std::string(kXmlLineBufferSize - 4, 'v') + "\n" +
                                                               "</xqmsdManagedInfos:xqmsdManagedInfo>\n");
}

TEST(ReportBuilder, MailFileNameSubjectAndRecipients) {
  // The leading ".\" of the path is removed.
  EXPECT_EQ(ReportMailFileName(".\\localdevice_log.csv"), "localdevice_log.csv");
  EXPECT_EQ(ReportMailFileName(".\\reports\\.x.my.report.xml"), "reports\\yeport.xml");
  // Only the first %FILEFORMAT% is replaced: by "(CSV Format)" when the flag is false and "(XML
  // Format)" when it is true.
  EXPECT_EQ(ReportSubject("[Zentari] Report %FILEFORMAT% %FILEFORMAT%", false),
            "[Zentari] Report (CSV Format) %FILEFORMAT%");
  EXPECT_EQ(ReportSubject("%FILEFORMAT%", true), "(XML Format)");
  // A trailing semicolon yields an empty last recipient, blanks after a semicolon are dropped, and
  // an empty list text yields no recipients.
  EXPECT_EQ(SplitRecipients("a@x.test;b@x.test;"), (std::vector<std::string>{"a@x.test", "b@x.test", ""}));
  EXPECT_EQ(SplitRecipients("a@x.test; b@x.test"), (std::vector<std::string>{"a@x.test", "b@x.test"}));
  EXPECT_EQ(SplitRecipients("a@x.test"), std::vector<std::string>{"a@x.test"});
  EXPECT_TRUE(SplitRecipients("").empty());
}

TEST(ReportBuilder, SettingsOfTheReport) {
  platform::fs::TempDirectory folder("zentari-report");
  const std::string path = platform::fs::join(folder.path(), "Dovrin.ini");
  struct Case {
    const char* format;
    bool xml;
  };
  // Only the exact upper-case "XML" selects XML. The subject, the file base and the separator keep
  // their defaults in every case, because the file sets nothing else.
  for (const Case c : {Case{"XML", true}, Case{"xml", false}, Case{"CSV", false}, Case{"", false}}) {
    platform::fs::write_file_atomic(path, std::string("[REPORT]\r\nReport Format=") + c.format + "\r\n");
    const ReportSettings settings = ReadReportSettings(zentari::CMailerIni(path));
    EXPECT_EQ(settings.xml, c.xml) << c.format;
    EXPECT_EQ(settings.subject, "[Zentari] Local Devices Report");
    EXPECT_EQ(settings.file_base, ".\\localdevice_log");
    EXPECT_EQ(CsvSeparator(settings.separator), ",");
  }
}

}  // namespace
}  // namespace dovrin
