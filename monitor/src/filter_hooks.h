#pragma once
// What the monitor tells an observer of its run: the profile's filter plug-in, when it has one.
// The engine calls these hooks; FilterPlugin (filter_plugin.h) forwards them to the plug-in's entry
// points, and NoFilter does nothing. A missing entry point counts as "go on" (1).
#include <cstdint>
#include <string>

#include "port_record.h"

namespace orvek {

class FilterHooks {
 public:
  virtual ~FilterHooks() = default;
  virtual void open_filter(const std::string& script_path, const std::string& settings_path,
                           const std::string& data_file_path) = 0;
  virtual void close_filter() = 0;
  // A recognised script line, with its line end.
  virtual void write_command_line(int line_number, const std::string& line_text) = 0;
  // An item written by the run-level pass.
  virtual void write_result_pc(int command_code, const std::string& keyword, const std::string& value,
                               const std::string& label, const std::string& value_form) = 0;
  // An item written by a printer pass.
  virtual void write_result_pr(int command_code, const std::string& keyword, const std::string& parameter,
                               const std::string& reply_key, const std::string& value, const std::string& label,
                               const std::string& value_form) = 0;
  virtual void set_parameters(const PortRecord& record, const std::string& printer_name) = 0;
  virtual void open_printer_config(const std::string& model, const PortRecord& record) = 0;
  virtual void close_printer_config() = 0;
  // The device ID buffer (2-byte prefix, then the text) and the length the port library returned.
  virtual void write_ieee1284_id(const unsigned char* buffer, std::uint32_t length) = 0;
  virtual void write_tx_raw_data(const std::string& text) = 0;
  virtual void write_rx_raw_data(const char* text) = 0;
  // False when the plug-in asks that the next data-file line not be written.
  virtual bool write_enabled() = 0;
};

class NoFilter : public FilterHooks {
 public:
  void open_filter(const std::string&, const std::string&, const std::string&) override {}
  void close_filter() override {}
  void write_command_line(int, const std::string&) override {}
  void write_result_pc(int, const std::string&, const std::string&, const std::string&, const std::string&) override {}
  void write_result_pr(int, const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&) override {}
  void set_parameters(const PortRecord&, const std::string&) override {}
  void open_printer_config(const std::string&, const PortRecord&) override {}
  void close_printer_config() override {}
  void write_ieee1284_id(const unsigned char*, std::uint32_t) override {}
  void write_tx_raw_data(const std::string&) override {}
  void write_rx_raw_data(const char*) override {}
  bool write_enabled() override { return true; }
};

}  // namespace orvek
