#pragma once
// The framing of the printer job language shared by the device channels, the monitor and the
// printer simulator: the Universal Exit Language sequence that starts and ends every PJL job.
#include <string_view>

// The sequence as a string literal, so fixed jobs can be written as one literal whose length the
// compiler counts: ZENTARI_PJL_UEL "@PJL\r\n" ZENTARI_PJL_UEL.
#define ZENTARI_PJL_UEL "\x1B%-12345X"

namespace platform::pjl {

inline constexpr std::string_view kUel = ZENTARI_PJL_UEL;
static_assert(kUel.size() == 9);

}  // namespace platform::pjl
