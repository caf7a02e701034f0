// Fuzz target: the mail template renderer. The input is cut at its first NUL into a template and
// a text table; every body line renders within its 512-byte buffer or fails, and never loops.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mail_template.h"
#include "text_table.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\0');
  const std::string_view template_text = input.substr(0, cut);
  const std::string_view table_text = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const auto texts = dovrin::TextTable::FromText(table_text);
  const auto mail_template = dovrin::MailTemplate::FromText(template_text);
  for (int type : {dovrin::kErrorMailType, dovrin::kResolvedMailType}) {
    const dovrin::MailType* mail = mail_template.Type(type);
    if (mail == nullptr) continue;
    for (const std::string& line : mail->body_lines) {
      auto rendered = dovrin::MailTemplate::RenderBodyLine(line, texts, 1, "MES000090002");
      zentari_fuzz::require(!(rendered && rendered->size() > dovrin::kBodyLineBufferSize - 1), "broken: rendered && rendered->size() > dovrin::kBodyLineBufferSize - 1");
    }
  }
  return 0;
}
