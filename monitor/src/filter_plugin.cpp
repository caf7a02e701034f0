/*
 * Forwards the monitor's hooks to a profile plug-in loaded at run time. load_file looks up each
 * entry point by name into entry_, and every hook hands its arguments on as zero-terminated texts
 * and 32-bit numbers through call_entry, which turns a missing entry point or an escaping
 * exception into the result 1. Port records reach the plug-in only as fixed-size copies made by
 * to_plugin_record. A plug-in must be loaded before the hooks do anything, and after unload every
 * hook returns at once.
 */
#include "filter_plugin.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <utility>

#include "platform/library.h"

namespace orvek {

namespace {

// Calls an entry point when the plug-in has it. A missing entry point counts as "go on" (1), and
// so does one that lets an exception escape: nothing thrown by the plug-in reaches the monitor.
template <typename Fn, typename... Args>
std::int32_t call_entry(Fn fn, const char* name, Args... args) noexcept {
  // A null entry point is never called, so write_enabled reports true for a plug-in without
  // GetWriteEnabelFlag.
  if (fn == nullptr) return 1;
  try {
    // The texts are c_str pointers of strings owned by the caller, so they stay valid for the
    // whole call.
    return fn(args...);
  } catch (...) {
    std::fputs("orvek: filter plug-in entry point ", stderr);
    std::fputs(name, stderr);
    std::fputs(" failed with an exception; ignored\n", stderr);
    return 1;
  }
}

// Copies at most N - 1 characters and always writes the terminating zero: with N = 260, a
// 300-character name keeps its first 259 characters, and an empty text leaves a lone zero.
template <std::size_t N>
void copy_text(char (&field)[N], const std::string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

// Value-initialised, so the bytes after each text's zero are zero as well; struct_size lets a
// plug-in check which record layout it was given.
OrvekPortRecord to_plugin_record(const PortRecord& record) {
  OrvekPortRecord out{};
  out.struct_size = sizeof(OrvekPortRecord);
  copy_text(out.port_name, record.port_name);
  copy_text(out.printer_name, record.printer_name);
  static_assert(sizeof(out.device_id) == kDeviceIdBufferSize);
  // The device ID buffer is copied whole, prefix and unused bytes included; the static_assert ties
  // the field's size to kDeviceIdBufferSize, which this copy depends on.
  std::memcpy(out.device_id, record.device_id_buffer.data(), sizeof(out.device_id));
  copy_text(out.device_id_text, record.device_id);
  copy_text(out.model, record.model);
  out.spooler_status = record.spooler_status;
  out.port_flags = record.port_flags;
  out.port_handle = record.port_handle;
  return out;
}

FilterPlugin::FilterPlugin() = default;
FilterPlugin::~FilterPlugin() = default;

// For folder "C:\mon" and profile "A" this gives "C:\mon\A.dll".
std::string FilterPlugin::plugin_path(const std::string& folder, const std::string& profile) {
  return folder + "\\" + profile + ".dll";
}

bool FilterPlugin::load(const std::string& folder, const std::string& profile) {
  // An empty profile also drops any plug-in loaded before.
  if (profile.empty()) {
    unload();
    return false;
  }
  return load_file(plugin_path(folder, profile));
}

bool FilterPlugin::load_file(const std::string& path) {
  // Unloading first means a failed load leaves no plug-in at all, not the previous one.
  unload();
  if (path.empty()) return false;
  auto library = platform::Library::load(path);
  if (!library) return false;
  // Each lookup may give null; that hook is then skipped for the whole run.
  entry_.open_filter = library->function<OrvekOpenFilterFn>("OpenFilter");
  entry_.close_filter = library->function<OrvekCloseFilterFn>("CloseFilter");
  entry_.write_command_line = library->function<OrvekWriteCommandLineToFilterFn>("WriteCommandLineToFilter");
  entry_.write_result_pc = library->function<OrvekWriteResultToFilterPCFn>("WriteResultToFilterPC");
  entry_.write_result_pr = library->function<OrvekWriteResultToFilterPRFn>("WriteResultToFilterPR");
  entry_.set_parameters = library->function<OrvekSetParametersToFilterFn>("SetParametersToFilter");
  entry_.open_printer_config = library->function<OrvekOpenPrinterConfigFn>("OpenPrinterConfig");
  entry_.close_printer_config = library->function<OrvekClosePrinterConfigFn>("ClosePrinterConfig");
  entry_.write_ieee1284_id = library->function<OrvekWriteIEEE1284IDFn>("WriteIEEE1284ID");
  entry_.write_tx_raw_data = library->function<OrvekWriteTxRawDataToFilterFn>("WriteTxRawDataToFilter");
  entry_.write_rx_raw_data = library->function<OrvekWriteRxRawDataToFilterFn>("WriteRxRawDataToFilter");
  entry_.get_write_enabled_flag = library->function<OrvekGetWriteEnabelFlagFn>("GetWriteEnabelFlag");
  entry_.write_other_data = library->function<OrvekWriteOtherDataFn>("WriteOtherData");
  // The library is stored only after all lookups; from here on loaded() reports true.
  library_ = std::move(*library);
  return true;
}

void FilterPlugin::unload() {
  // The entry points are cleared before the library is released, so a hook called later finds null
  // and returns instead of calling into a released library.
  entry_ = EntryPoints{};
  library_.reset();
}

void FilterPlugin::open_filter(const std::string& script_path, const std::string& settings_path,
                               const std::string& data_file_path) {
  // The plug-in's result is ignored here, as for every hook except write_enabled.
  call_entry(entry_.open_filter, "OpenFilter", script_path.c_str(), settings_path.c_str(), data_file_path.c_str());
}

void FilterPlugin::close_filter() { call_entry(entry_.close_filter, "CloseFilter"); }

void FilterPlugin::write_command_line(int line_number, const std::string& line_text) {
  call_entry(entry_.write_command_line, "WriteCommandLineToFilter", static_cast<std::int32_t>(line_number),
             line_text.c_str());
}

void FilterPlugin::write_result_pc(int command_code, const std::string& keyword, const std::string& value,
                                   const std::string& label, const std::string& value_form) {
  // The run-level items have no parameter and no reply key: two empty texts stand in their place.
  call_entry(entry_.write_result_pc, "WriteResultToFilterPC", static_cast<std::int32_t>(command_code),
             keyword.c_str(), "", "", value.c_str(), label.c_str(), value_form.c_str());
}

void FilterPlugin::write_result_pr(int command_code, const std::string& keyword, const std::string& parameter,
                                   const std::string& reply_key, const std::string& value,
                                   const std::string& label, const std::string& value_form) {
  call_entry(entry_.write_result_pr, "WriteResultToFilterPR", static_cast<std::int32_t>(command_code),
             keyword.c_str(), parameter.c_str(), reply_key.c_str(), value.c_str(), label.c_str(),
             value_form.c_str());
}

void FilterPlugin::set_parameters(const PortRecord& record, const std::string& printer_name) {
  // Checking first avoids building the record copy of well over 1800 bytes when the plug-in lacks
  // this entry point.
  if (entry_.set_parameters == nullptr) return;
  const OrvekPortRecord copy = to_plugin_record(record);
  call_entry(entry_.set_parameters, "SetParametersToFilter", &copy, printer_name.c_str());
}

void FilterPlugin::open_printer_config(const std::string& model, const PortRecord& record) {
  if (entry_.open_printer_config == nullptr) return;
  const OrvekPortRecord copy = to_plugin_record(record);
  call_entry(entry_.open_printer_config, "OpenPrinterConfig", model.c_str(), &copy);
}

void FilterPlugin::close_printer_config() { call_entry(entry_.close_printer_config, "ClosePrinterConfig"); }

void FilterPlugin::write_ieee1284_id(const unsigned char* buffer, std::uint32_t length) {
  call_entry(entry_.write_ieee1284_id, "WriteIEEE1284ID", buffer, length);
}

void FilterPlugin::write_tx_raw_data(const std::string& text) {
  call_entry(entry_.write_tx_raw_data, "WriteTxRawDataToFilter", text.c_str());
}

void FilterPlugin::write_rx_raw_data(const char* text) {
  // A null text reaches the plug-in as an empty text, so it always gets a zero-terminated string.
  call_entry(entry_.write_rx_raw_data, "WriteRxRawDataToFilter", text != nullptr ? text : "");
}

bool FilterPlugin::write_enabled() {
  // Any nonzero result keeps the line; a missing entry point or an exception gives 1 and therefore
  // true.
  return call_entry(entry_.get_write_enabled_flag, "GetWriteEnabelFlag") != 0;
}

}  // namespace orvek
