#pragma once
// Conversion of text between character sets named by Windows code page numbers.
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace platform {

// UTF-8 text in the given code page (932, 936, 949, 950, 125x, ...); nullopt when the code page
// is unknown or the text is not valid UTF-8. Characters the code page lacks become '?'.
ZENTARI_PLATFORM_API std::optional<std::string> utf8_to_code_page(std::string_view utf8, int code_page);

}  // namespace platform
