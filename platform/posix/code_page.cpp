// Code page conversion through iconv.
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace platform {

std::optional<std::string> utf8_to_code_page(std::string_view utf8, int code_page) {
  const std::string target = "CP" + std::to_string(code_page);
  iconv_t cd = ::iconv_open(target.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(utf8);
  std::string out(in.size() * 2 + 16, '\0');
  char* in_ptr = in.data();
  size_t in_left = in.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  bool ok = true;
  while (in_left > 0) {
    if (::iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) continue;
    if (errno == EILSEQ && in_left > 0) {
      // A character the code page lacks (or a byte that is not UTF-8): one '?' for it.
      // The lead byte and the continuation bytes that follow it, at most as many as it announces.
      const unsigned char lead = static_cast<unsigned char>(*in_ptr);
      const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                            : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
      size_t skip = 1;
      while (skip < length && skip < in_left && (static_cast<unsigned char>(in_ptr[skip]) & 0xC0) == 0x80) ++skip;
      in_ptr += skip;
      in_left -= skip;
      if (out_left == 0) { ok = false; break; }
      *out_ptr++ = '?';
      --out_left;
    } else {
      ok = false;  // cut input or no room (cannot happen with twice the input's size)
      break;
    }
  }
  ::iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace platform
