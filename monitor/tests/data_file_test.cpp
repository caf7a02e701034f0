// The device data file: line forms, the ILLEGALDATA rule, cuts, the plug-in's write gate,
// folder creation, publishing and the port line.
#include <gtest/gtest.h>

#include <functional>

#include "data_file.h"
#include "platform/fs.h"
#include "script_engine_fakes.h"

namespace orvek {
namespace {

// The fixture puts both paths in a temporary folder. file_ is declared last, so it is built from
// settings_ and hooks_. It reads settings_ when it writes, so a test may change paths or the mode
// after construction.
class DataFileTest : public ::testing::Test {
 protected:
  DataFileTest() {
    settings_.data_path = dir_.path() + "/result.csv";
    settings_.temp_path = dir_.path() + "/result.tmp";
  }
  std::string written() { return platform::fs::read_file(settings_.temp_path).value_or("<none>"); }

  platform::fs::TempDirectory dir_;
  DataFileSettings settings_;
  test_support::RecordingHooks hooks_;
  DataFile file_{settings_, hooks_};
};

struct ItemCase {
  const char* name;
  bool list;
  // Mode 2 drops items whose value is "?" in quotes; mode 0 writes them, wrapping the value's own
  // quotes in one more pair.
  int mode;  // ILLEGALDATA mode
  std::string label;
  std::string value;
  std::string form;
  std::string suffix;
  std::string expected;  // "" when nothing is written
};

class ItemForms : public DataFileTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemForms, WritesTheLine) {
  const ItemCase& c = GetParam();
  settings_.illegal_data_mode = c.mode;
  if (c.list) {
    file_.write_list_item(c.label, c.value, c.form, c.suffix);
  } else {
    file_.write_item(c.label, c.value, c.form, c.suffix);
  }
  // An empty expectation means the writer never created the temporary file at all.
  EXPECT_EQ(written(), c.expected.empty() ? "<none>" : c.expected);
}

// Values and suffixes are trimmed of blanks, tabs and line ends before writing. Form "2" quotes
// the value, and any other form writes it plain. List values are split at commas and each entry is
// quoted on its own, with its leading blanks kept. An empty name still produces a line end.
INSTANTIATE_TEST_SUITE_P(
    Forms, ItemForms,
    ::testing::Values(
        ItemCase{"QuotedTrimsValue", false, 2, "SERIAL", "  ABC123\r", "2", "", "SERIAL,\"ABC123\"\r\n"},
        ItemCase{"PlainWithSuffix", false, 2, "COUNT", "123", "1", "pages", "COUNT,123,pages\r\n"},
        ItemCase{"OtherFormIsPlain", false, 2, "COUNT", "1", "9", "", "COUNT,1\r\n"},
        ItemCase{"SuffixTrimmed", false, 2, "A", "1\t", "2", "s \r", "A,\"1\",s\r\n"},
        ItemCase{"UnknownSuppressed", false, 2, "X", "\"?\"", "2", "", ""},
        ItemCase{"UnknownAfterModeChange", false, 0, "X", "\"?\"", "2", "", "X,\"\"?\"\"\r\n"},
        ItemCase{"EmptyNameIsEmptyLine", false, 2, "", "v", "2", "", "\r\n"},
        ItemCase{"ListQuotesEachEntry", true, 2, "PAGES", "A4=1,LEGAL=2", "2", "", "PAGES,\"A4=1\",\"LEGAL=2\"\r\n"},
        ItemCase{"ListKeepsLeadingBlanks", true, 2, "L", " a,b", "2", "x", "L,\" a\",\"b\",x\r\n"},
        ItemCase{"ListFormOneIsPlain", true, 2, "PAGES", "A4=1,LEGAL=2", "1", "", "PAGES,A4=1,LEGAL=2\r\n"},
        ItemCase{"ListUnknownSuppressed", true, 2, "L", "\"?\"\r", "2", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(DataFileTest, ItemLinesAreCutAt1023AndListLinesAt8188) {
  file_.write_item("N", std::string(2000, 'v') + "  ", "2");
  file_.write_list_item("L", std::string(9000, 'w'), "2");
  const std::string text = written();
  const std::size_t first_end = text.find("\r\n");
  // After the three-character "N,\"" prefix, kMaxItemLineChars - 3 value characters remain, and
  // the closing quote is still added after the cut.
  EXPECT_EQ(text.substr(0, first_end), "N,\"" + std::string(kMaxItemLineChars - 3, 'v') + "\"");
  // Takes the second line without the CR LF that ends each of the two lines: size - (first_end +
  // 2) - 2 characters.
  const std::string list_line = text.substr(first_end + 2, text.size() - first_end - 4);
  EXPECT_EQ(list_line, "L,\"" + std::string(kMaxListLineChars - 3, 'w') + "\"");  // cut, and still closed
}

// Printer text that would break the file's shape: the writer keeps every line one line, ended by
// CR LF, with its quotes paired, whichever way the text reaches it.
struct ShapeCase {
  const char* name;
  // A callable, so that each case can use a different writer method.
  std::function<void(DataFile&)> write;
  std::string expected;
};

class FileShape : public DataFileTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(FileShape, HoldsWhateverTheText) {
  GetParam().write(file_);
  EXPECT_EQ(written(), GetParam().expected);
}

// A CR, an LF or a CR LF pair inside a value becomes one blank, and an odd quote count gets one
// more quote. write_block turns each line end into CR LF, closes the quotes of each line and adds
// one more CR LF. append_raw keeps the reply's bytes and adds CR LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileShape,
    ::testing::Values(
        ShapeCase{"QuotedValueWithCrLf", [](DataFile& f) { f.write_item("E", "E1\r\nTOTAL_PAGE_COUNT,\"0\"", "2"); },
                  "E,\"E1 TOTAL_PAGE_COUNT,\"0\"\"\r\n"},
        ShapeCase{"PlainValueWithBareCr", [](DataFile& f) { f.write_item("E", "\"a\rB,\"1\"\"", "1"); },
                  "E,\"a B,\"1\"\"\r\n"},
        ShapeCase{"ListValueWithLf", [](DataFile& f) { f.write_list_item("L", "A=1\nX,B=2", "2"); },
                  "L,\"A=1 X\",\"B=2\"\r\n"},
        ShapeCase{"OddQuoteClosed", [](DataFile& f) { f.write_item("D", "\"Ready", "2"); }, "D,\"\"Ready\"\"\r\n"},
        ShapeCase{"ZeroByteIsBlank", [](DataFile& f) { f.write_line(std::string("A\0B", 3)); }, "A B\r\n"},
        ShapeCase{"LineWithBreaks", [](DataFile& f) { f.write_line("ENGINETYPE,\"LA\r\nSER\""); },
                  "ENGINETYPE,\"LA SER\"\r\n"},
        ShapeCase{"BlockLineEndsBecomeCrLf", [](DataFile& f) { f.write_block("MODEL,X\rA,\"1\nB,\"2\"\r\n"); },
                  "MODEL,X\r\nA,\"1\"\r\nB,\"2\"\r\n\r\n"},
        ShapeCase{"RawBlockAsReceived", [](DataFile& f) { f.append_raw("@PJL INFO X\r\nA=1\r\n\f"); },
                  "@PJL INFO X\r\nA=1\r\n\f\r\n"}),
    [](const auto& info) { return info.param.name; });

// A line that cannot be written (here: the temporary file's name is taken by a folder, so every
// append fails as it does on a full disk) leaves the temporary file incomplete: it must not
// replace the last complete data file.
TEST_F(DataFileTest, ALostLineKeepsTheLastCompleteDataFile) {
  // A known old data file, to check that it survives the failed run.
  ASSERT_TRUE(platform::fs::write_file_atomic(settings_.data_path, "good\r\n"));
  // A folder at the temporary path makes every append fail.
  ASSERT_TRUE(platform::fs::make_directory(settings_.temp_path));
  file_.write_line("A");
  // The lost-line flag stays set after later writes succeed, so publish can still tell that the
  // file is incomplete.
  EXPECT_TRUE(settings_.line_lost);
  platform::fs::remove_tree(settings_.temp_path);
  file_.write_line("B");  // the next line gets through, but the file already misses one
  // Incomplete leaves the data file untouched but still removes the partial temporary file.
  EXPECT_EQ(file_.publish(), PublishResult::Incomplete);
  EXPECT_EQ(platform::fs::read_file(settings_.data_path), "good\r\n");
  EXPECT_FALSE(platform::fs::exists(settings_.temp_path));

  // The Published result below shows that reset also clears the lost-line flag.
  file_.reset();  // a new run starts whole
  file_.write_line("C");
  EXPECT_EQ(file_.publish(), PublishResult::Published);
  EXPECT_EQ(platform::fs::read_file(settings_.data_path), "C\r\n");
}

TEST_F(DataFileTest, PluginGateStopsEveryLineButTheRawCopy) {
  // With the plug-in refusing writes, item and line writes produce no file at all.
  hooks_.writing = false;
  file_.write_item("A", "1", "2");
  file_.write_line("B");
  EXPECT_EQ(written(), "<none>");
  // The raw copy ignores the gate and gets a CR LF appended.
  file_.append_raw("raw\r\nreply");
  EXPECT_EQ(written(), "raw\r\nreply\r\n");
}

TEST_F(DataFileTest, CreatesTheDataFileFolderOneLevel) {
  settings_.data_path = dir_.path() + "/out/result.csv";
  settings_.temp_path = dir_.path() + "/out/result.tmp";
  file_.write_line("A");
  EXPECT_EQ(written(), "A\r\n");
  settings_.data_path = dir_.path() + "/a/b/result.csv";  // parents are not created
  settings_.temp_path = dir_.path() + "/a/b/result.tmp";
  file_.write_line("B");
  // Only the last folder is ever created, so a path two levels deep writes nothing and leaves no
  // partial parent.
  EXPECT_FALSE(platform::fs::exists(dir_.path() + "/a"));
}

TEST_F(DataFileTest, PublishReplacesTheDataFileAndResetStartsOver) {
  ASSERT_TRUE(platform::fs::write_file_atomic(settings_.data_path, "old"));
  file_.write_line("new");
  EXPECT_EQ(file_.publish(), PublishResult::Published);
  EXPECT_EQ(platform::fs::read_file(settings_.data_path), "new\r\n");
  EXPECT_FALSE(platform::fs::exists(settings_.temp_path));

  file_.write_line("stale");
  // reset deletes the temporary file, so the stale line is gone.
  file_.reset();
  EXPECT_FALSE(platform::fs::exists(settings_.temp_path));
  // With no temporary file, publish deletes the old data file instead of keeping it.
  EXPECT_EQ(file_.publish(), PublishResult::NothingWritten);  // the old data file disappears
  EXPECT_FALSE(platform::fs::exists(settings_.data_path));
}

// The line holds the index after "Port", the port, the spooler status and the flags as eight hex
// digits, the printer, the port type from `usable`, each flag name followed by a blank, and the
// device ID.
TEST(PortLine, FormatsTheEntryAndItsFlagNames) {
  PortRecord record;
  record.port_name = "USB001";
  record.printer_name = "Laser";
  record.spooler_status = 0x400;
  record.port_flags = port_flag::kPaused | port_flag::kOffline;
  record.device_id = "MFG:V;CMD:PJL;";
  EXPECT_EQ(port_line_name(2, record, false),
            "Port2,USB001,0x00000400,0x00c00000,Laser,PORTTYPE_NOTAVAILABLE,PAUSED OFFLINE ,MFG:V;CMD:PJL;");
  PortRecord empty;
  empty.port_name = "COM1:";
  // A default record shows spooler status 0xffffffff, and its empty flags are named UNKNOWNERR.
  EXPECT_EQ(port_line_name(0, empty, false),
            "Port0,COM1:,0xffffffff,0x00000000,,PORTTYPE_NOTAVAILABLE,UNKNOWNERR ,");
  empty.port_flags = port_flag::kAvailable;
  // The usable argument, not the flag, chooses PORTTYPE_AVAILABLE.
  EXPECT_EQ(port_line_name(0, empty, true), "Port0,COM1:,0xffffffff,0x00000001,,PORTTYPE_AVAILABLE,AVAILABLE ,");
}

}  // namespace
}  // namespace orvek
