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
      const unsigned char lead = static_cast<unsigned char>(*in_ptr);
      size_t skip = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (skip > in_left) skip = in_left;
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
