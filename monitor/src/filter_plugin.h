#pragma once
// The profile's filter plug-in: "<monitor folder>\<profile>.dll" when that file loads. Each of the
// thirteen entry points (filter_plugin_abi.h) is looked up by name and may be missing; a missing
// one is skipped and counts as "go on". Without a loaded plug-in every hook does nothing and
// writing stays enabled. No exception crosses the boundary in either direction.
#include <memory>
#include <optional>
#include <string>

#include "filter_hooks.h"
#include "filter_plugin_abi.h"
#include "platform/library.h"

namespace orvek {

class FilterPlugin : public FilterHooks {
 public:
  FilterPlugin();
  ~FilterPlugin() override;
  FilterPlugin(const FilterPlugin&) = delete;
  FilterPlugin& operator=(const FilterPlugin&) = delete;

  // "%s\\%s.dll" of the folder and the profile name.
  static std::string plugin_path(const std::string& folder, const std::string& profile);

  // Loads the plug-in of this profile; false (and no plug-in) when the profile is empty or the
  // file does not load.
  bool load(const std::string& folder, const std::string& profile);
  bool load_file(const std::string& path);
  // Releases the plug-in; the hooks do nothing afterwards.
  void unload();
  bool loaded() const { return library_.has_value(); }

  void open_filter(const std::string& script_path, const std::string& settings_path,
                   const std::string& data_file_path) override;
  void close_filter() override;
  void write_command_line(int line_number, const std::string& line_text) override;
  void write_result_pc(int command_code, const std::string& keyword, const std::string& value,
                       const std::string& label, const std::string& value_form) override;
  void write_result_pr(int command_code, const std::string& keyword, const std::string& parameter,
                       const std::string& reply_key, const std::string& value, const std::string& label,
                       const std::string& value_form) override;
  void set_parameters(const PortRecord& record, const std::string& printer_name) override;
  void open_printer_config(const std::string& model, const PortRecord& record) override;
  void close_printer_config() override;
  void write_ieee1284_id(const unsigned char* buffer, std::uint32_t length) override;
  void write_tx_raw_data(const std::string& text) override;
  void write_rx_raw_data(const char* text) override;
  bool write_enabled() override;

 private:
  struct EntryPoints {
    OrvekOpenFilterFn open_filter = nullptr;
    OrvekCloseFilterFn close_filter = nullptr;
    OrvekWriteCommandLineToFilterFn write_command_line = nullptr;
    OrvekWriteResultToFilterPCFn write_result_pc = nullptr;
    OrvekWriteResultToFilterPRFn write_result_pr = nullptr;
    OrvekSetParametersToFilterFn set_parameters = nullptr;
    OrvekOpenPrinterConfigFn open_printer_config = nullptr;
    OrvekClosePrinterConfigFn close_printer_config = nullptr;
    OrvekWriteIEEE1284IDFn write_ieee1284_id = nullptr;
    OrvekWriteTxRawDataToFilterFn write_tx_raw_data = nullptr;
    OrvekWriteRxRawDataToFilterFn write_rx_raw_data = nullptr;
    OrvekGetWriteEnabelFlagFn get_write_enabled_flag = nullptr;
    OrvekWriteOtherDataFn write_other_data = nullptr;  // looked up, never called
  };

  std::optional<platform::Library> library_;
  EntryPoints entry_{};
};

// The port record as the plug-in sees it: a copy, every text cut to fit its field.
OrvekPortRecord to_plugin_record(const PortRecord& record);

}  // namespace orvek
