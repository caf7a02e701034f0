// The filter plug-in binding against real plug-in files: what each entry point receives, the
// missing-entry rule, and a plug-in that fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "filter_plugin.h"
#include "platform/environment.h"
#include "platform/fs.h"

namespace orvek {
namespace {

// The test plug-ins are looked for in tests/plugins under the parent folder of the install
// directory macro.
std::string plugin_folder() { return platform::fs::directory_of(ZENTARI_INSTALL_DIR) + "/tests/plugins"; }

// Splits on '\n'; a trailing newline adds no empty line, and an unterminated last line is still
// kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class FilterPluginTest : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir{"orvek-plugin"};
  std::string log_path = platform::fs::join(dir.path(), "calls.txt");

  void SetUp() override {
    // recorded() reads from log_path, the file named in this variable; the write-flag variable is
    // cleared so a value set by an earlier test does not carry over.
    platform::set_environment_variable("ORVEK_TEST_PLUGIN_LOG", log_path);
    platform::set_environment_variable("ORVEK_TEST_PLUGIN_WRITE_FLAG", std::nullopt);
  }
  // Cleared after each test so later tests do not log into a folder that has already been removed.
  void TearDown() override { platform::set_environment_variable("ORVEK_TEST_PLUGIN_LOG", std::nullopt); }

  // A log that was never written reads as no lines.
  std::vector<std::string> recorded() const { return lines_of(platform::fs::read_file(log_path).value_or("")); }
};

TEST_F(FilterPluginTest, PathIsFolderAndProfileWithDll) {
  EXPECT_EQ(FilterPlugin::plugin_path("C:\\Zentari", "Ravlin"), "C:\\Zentari\\Ravlin.dll");
}

TEST_F(FilterPluginTest, EveryHookReachesItsEntryPointWithItsArguments) {
  FilterPlugin plugin;
  ASSERT_TRUE(plugin.load(plugin_folder(), "recording_plugin"));

  PortRecord record;
  record.port_name = "USB001";
  record.printer_name = "Laser";
  const std::string id = "MFG:X;CMD:PJL;MDL:Y;";
  record.device_id_buffer[0] = 0;
  // The two-byte length header, high byte first, sits ahead of the 20 ID bytes.
  record.device_id_buffer[1] = static_cast<unsigned char>(id.size());
  std::copy(id.begin(), id.end(), record.device_id_buffer.begin() + 2);
  record.device_id = id;
  record.model = "Y";
  record.spooler_status = 0x400;
  record.port_flags = 1;
  record.port_handle = 42;

  plugin.open_filter("C:\\z\\Ravlin.csv", "C:\\z\\Ravlin.ini", ".\\Ravlin.dat");
  plugin.write_command_line(3, "*NULLMARK,-\r\n");
  plugin.write_result_pc(309, "*TIME", "2026/01/01 00:00:00", "DATE", "2");
  plugin.write_ieee1284_id(record.device_id_buffer.data(), static_cast<std::uint32_t>(id.size()));
  plugin.set_parameters(record, "Laser");
  plugin.open_printer_config("Y", record);
  plugin.write_tx_raw_data("@PJL INFO ID\n");
  plugin.write_rx_raw_data("@PJL INFO ID\r\n");
  plugin.write_result_pr(100, "PJL_INFO", "ID", "ID", "\"Y\"", "MODEL", "2");
  EXPECT_TRUE(plugin.write_enabled());
  plugin.close_printer_config();
  plugin.close_filter();

  // The plug-in's view of the record: port, printer, ID, model, the record's size, status and
  // flags as eight hex digits, handle 42, and the ID length 20.
  const std::string record_text = "USB001,Laser,MFG:X;CMD:PJL;MDL:Y;,Y," + std::to_string(sizeof(OrvekPortRecord)) +
                                  ",00000400,00000001,42,20";
  // Control characters come back escaped as backslash sequences, and the PC result carries two
  // empty fields between the key and the value.
  EXPECT_EQ(recorded(), (std::vector<std::string>{
                            "OpenFilter|C:\\z\\Ravlin.csv|C:\\z\\Ravlin.ini|.\\Ravlin.dat",
                            "WriteCommandLineToFilter|3|*NULLMARK,-\\r\\n",
                            "WriteResultToFilterPC|309|*TIME|||2026/01/01 00:00:00|DATE|2",
                            "WriteIEEE1284ID|MFG:X;CMD:PJL;MDL:Y;|20",
                            "SetParametersToFilter|" + record_text + "|Laser",
                            "OpenPrinterConfig|Y|" + record_text,
                            "WriteTxRawDataToFilter|@PJL INFO ID\\n",
                            "WriteRxRawDataToFilter|@PJL INFO ID\\r\\n",
                            "WriteResultToFilterPR|100|PJL_INFO|ID|ID|\"Y\"|MODEL|2",
                            "GetWriteEnabelFlag",
                            "ClosePrinterConfig",
                            "CloseFilter",
                        }));
}

TEST_F(FilterPluginTest, WriteFlagZeroStopsWriting) {
  FilterPlugin plugin;
  ASSERT_TRUE(plugin.load(plugin_folder(), "recording_plugin"));
  platform::set_environment_variable("ORVEK_TEST_PLUGIN_WRITE_FLAG", "0");
  EXPECT_FALSE(plugin.write_enabled());
  platform::set_environment_variable("ORVEK_TEST_PLUGIN_WRITE_FLAG", "7");
  // Only zero disables writing, so 7 counts as enabled.
  EXPECT_TRUE(plugin.write_enabled()) << "any non-zero result means write";
}

TEST_F(FilterPluginTest, LongTextsOfThePortRecordAreCutToTheirFields) {
  FilterPlugin plugin;
  ASSERT_TRUE(plugin.load(plugin_folder(), "recording_plugin"));
  PortRecord record;
  record.port_name = std::string(400, 'p');
  record.printer_name = "Laser";
  plugin.set_parameters(record, "Laser");
  const std::vector<std::string> lines = recorded();
  ASSERT_EQ(lines.size(), 1u);
  // The 22 characters of "SetParametersToFilter|" come first, then the port name cut to 259
  // characters, then ",Laser," (7).
  EXPECT_EQ(lines[0].substr(0, 22 + 259 + 7), "SetParametersToFilter|" + std::string(259, 'p') + ",Laser,");
}

TEST_F(FilterPluginTest, PluginWithOnlyTheWriteFlagSkipsTheRest) {
  FilterPlugin plugin;
  // This plug-in exports only the write flag, so every other hook is skipped without error, no log
  // file appears, and write_enabled returns the plug-in's false.
  ASSERT_TRUE(plugin.load(plugin_folder(), "write_disabled_plugin"));
  PortRecord record;
  plugin.open_filter("a", "b", "c");
  plugin.write_command_line(0, "*PORTENUM\r\n");
  plugin.write_result_pc(1, "k", "v", "l", "2");
  plugin.write_result_pr(1, "k", "p", "r", "v", "l", "2");
  plugin.set_parameters(record, "x");
  plugin.open_printer_config("m", record);
  plugin.close_printer_config();
  plugin.write_ieee1284_id(record.device_id_buffer.data(), 0);
  plugin.write_tx_raw_data("tx");
  plugin.write_rx_raw_data("rx");
  EXPECT_FALSE(plugin.write_enabled());
  plugin.close_filter();
  EXPECT_FALSE(platform::fs::exists(log_path));
}

TEST_F(FilterPluginTest, MissingPluginMeansNoPlugin) {
  FilterPlugin plugin;
  EXPECT_FALSE(plugin.load(plugin_folder(), "no_such_plugin"));
  // An empty profile name fails to load as well.
  EXPECT_FALSE(plugin.load(plugin_folder(), ""));
  EXPECT_FALSE(plugin.loaded());
  plugin.open_filter("a", "b", "c");
  // With nothing loaded, hooks do nothing and writing stays enabled.
  EXPECT_TRUE(plugin.write_enabled());
}

TEST_F(FilterPluginTest, UnloadedPluginIsNoLongerCalled) {
  FilterPlugin plugin;
  ASSERT_TRUE(plugin.load(plugin_folder(), "recording_plugin"));
  plugin.close_filter();
  plugin.unload();
  plugin.close_filter();
  // Only the close made before unload reaches the plug-in.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"CloseFilter"}));
}

TEST_F(FilterPluginTest, ExceptionFromThePluginStaysAtTheBoundary) {
  FilterPlugin plugin;
  ASSERT_TRUE(plugin.load(plugin_folder(), "recording_plugin"));
  // "THROW" makes the plug-in throw; the exception does not reach the caller, nothing is recorded
  // for it, and the next call still goes through.
  EXPECT_NO_THROW(plugin.write_tx_raw_data("THROW"));
  plugin.write_tx_raw_data("after");
  EXPECT_EQ(recorded(), (std::vector<std::string>{"WriteTxRawDataToFilter|after"}));
}

}  // namespace
}  // namespace orvek
