// A filter plug-in for tests: every entry point appends one line with its name and arguments to
// the file named by ORVEK_TEST_PLUGIN_LOG (CR, LF and FF in texts recorded as \r, \n and \f). GetWriteEnabelFlag returns the number in
// ORVEK_TEST_PLUGIN_WRITE_FLAG (1 when unset). WriteTxRawDataToFilter throws when the text is
// "THROW", to show that the monitor keeps a misbehaving plug-in's exception to itself.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "filter_plugin_abi.h"

namespace {

void record(const std::string& line) {
  const char* path = std::getenv("ORVEK_TEST_PLUGIN_LOG");
  if (path == nullptr) return;
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
  }
}

// Line ends and form feeds are recorded as escapes, so that one call stays one line.
std::string text(const char* s) {
  if (s == nullptr) return "<null>";
  std::string out;
  for (; *s != '\0'; ++s) {
    switch (*s) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      default: out += *s;
    }
  }
  return out;
}

std::string record_text(const OrvekPortRecord* r) {
  if (r == nullptr) return "<null>";
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%u,%08x,%08x,%ld,%u", r->struct_size, r->spooler_status, r->port_flags,
                static_cast<long>(r->port_handle), (r->device_id[0] << 8) | r->device_id[1]);
  return text(r->port_name) + "," + text(r->printer_name) + "," + text(r->device_id_text) + "," + text(r->model) +
         "," + numbers;
}

}  // namespace

extern "C" {

int32_t OpenFilter(const char* script_path, const char* settings_path, const char* data_file_path) {
  record("OpenFilter|" + text(script_path) + "|" + text(settings_path) + "|" + text(data_file_path));
  return 1;
}

int32_t CloseFilter(void) {
  record("CloseFilter");
  return 1;
}

int32_t WriteCommandLineToFilter(int32_t line_number, const char* line_text) {
  record("WriteCommandLineToFilter|" + std::to_string(line_number) + "|" + text(line_text));
  return 1;
}

int32_t WriteResultToFilterPC(int32_t command_code, const char* keyword, const char* parameter, const char* reply_key,
                              const char* value, const char* label, const char* value_form) {
  record("WriteResultToFilterPC|" + std::to_string(command_code) + "|" + text(keyword) + "|" + text(parameter) + "|" +
         text(reply_key) + "|" + text(value) + "|" + text(label) + "|" + text(value_form));
  return 1;
}

int32_t WriteResultToFilterPR(int32_t command_code, const char* keyword, const char* parameter, const char* reply_key,
                              const char* value, const char* label, const char* value_form) {
  record("WriteResultToFilterPR|" + std::to_string(command_code) + "|" + text(keyword) + "|" + text(parameter) + "|" +
         text(reply_key) + "|" + text(value) + "|" + text(label) + "|" + text(value_form));
  return 1;
}

int32_t SetParametersToFilter(const OrvekPortRecord* port_record, const char* printer_name) {
  record("SetParametersToFilter|" + record_text(port_record) + "|" + text(printer_name));
  return 1;
}

int32_t OpenPrinterConfig(const char* model, const OrvekPortRecord* port_record) {
  record("OpenPrinterConfig|" + text(model) + "|" + record_text(port_record));
  return 1;
}

int32_t ClosePrinterConfig(void) {
  record("ClosePrinterConfig");
  return 1;
}

int32_t WriteIEEE1284ID(const unsigned char* buffer, uint32_t length) {
  const std::string id =
      buffer == nullptr ? "<null>" : text(std::string(reinterpret_cast<const char*>(buffer) + 2, length).c_str());
  record("WriteIEEE1284ID|" + id + "|" + std::to_string(length));
  return 1;
}

int32_t WriteTxRawDataToFilter(const char* data) {
  if (text(data) == "THROW") throw std::runtime_error("plug-in failure");
  record("WriteTxRawDataToFilter|" + text(data));
  return 1;
}

int32_t WriteRxRawDataToFilter(const char* data) {
  record("WriteRxRawDataToFilter|" + text(data));
  return 1;
}

int32_t GetWriteEnabelFlag(void) {
  record("GetWriteEnabelFlag");
  const char* flag = std::getenv("ORVEK_TEST_PLUGIN_WRITE_FLAG");
  return flag == nullptr ? 1 : std::atoi(flag);
}

int32_t WriteOtherData(void) {
  record("WriteOtherData");
  return 1;
}

}  // extern "C"
