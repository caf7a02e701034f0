#pragma once
// Printer texts (error history messages) turned into the PC's ANSI code page. Printers send
// their texts in the character set of their panel: UTF-8 where the PC's OEM code page is an East
// Asian one, otherwise an ISO 8859 set or HP Roman-8, mapped byte by byte through one of four
// tables chosen by the OEM code page.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dovrin {

// Longest text taken on the UTF-8 path.
inline constexpr std::size_t kMaxUtf8PrinterText = 4096;

// Converts UTF-8 into a code page; nullopt when it cannot.
using Utf8ToCodePage = std::function<std::optional<std::string>(std::string_view utf8, int code_page)>;

class PrinterTextConverter {
 public:
  PrinterTextConverter(int oem_code_page, int ansi_code_page, Utf8ToCodePage utf8_to_code_page = {});
  std::string ConvertPrinterText(std::string_view text) const;

 private:
  int oem_code_page_;
  int ansi_code_page_;
  Utf8ToCodePage utf8_to_code_page_;
  const unsigned char* table_ = nullptr;  // nullptr: the UTF-8 path
};

}  // namespace dovrin
