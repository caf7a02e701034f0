#pragma once
// The printer pass: runs the command script against one printer. It opens a PJL conversation,
// executes the printer-pass lines one by one, turns each answer into data-file items, reports
// them to the filter plug-in, and closes the conversation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pjl.h"
#include "run_state.h"

namespace orvek {

// Fixed jobs sent to the printer.
inline constexpr std::string_view kOpeningJob1 = ZENTARI_PJL_UEL "@PJL\n";
inline constexpr std::string_view kOpeningJob2 = "@PJL USTATUS DEVICE=OFF\n";
inline constexpr std::string_view kReadyJob = ZENTARI_PJL_UEL "@PJL\r\n" ZENTARI_PJL_UEL;
// The PCL wake-up job ends with a zero byte of its own: the literal's terminator is sent too.
inline constexpr char kPclWakeUpJobText[] = ZENTARI_PJL_UEL "@PJL \n@PJL ENTER LANGUAGE=PCL\n\x1B*b1030M" ZENTARI_PJL_UEL;
inline constexpr std::string_view kPclWakeUpJob{kPclWakeUpJobText, sizeof kPclWakeUpJobText};
static_assert(kPclWakeUpJob.size() == 57 && kPclWakeUpJob.back() == '\0');

// A query is asked up to this many times until it gives a value.
inline constexpr int kQueryAttempts = 4;
// "*READYDELAY" waits: seconds 1 to 1000, anything else means 30.
inline constexpr long kMinReadySeconds = 1;
inline constexpr long kMaxReadySeconds = 1000;
inline constexpr long kDefaultReadySeconds = 30;
// "*NULLMARK" keeps at most this many characters; "*FIXPAGECOUNT" at most 255.
inline constexpr std::size_t kMaxNullMarkChars = 9;
inline constexpr std::size_t kMaxFixPageCountChars = 255;
// Printers of other makers end their pass at "IEEE1284ID" unless "*SUPPORTOTHERVENDOR" allows them.
inline constexpr std::string_view kOwnMakerName = "velmora";

void run_printer_pass(PortRecord& record, RunState& state, const EngineContext& context);

// The leading decimal number of a field (as the C library reads it), or `fallback` without one.
long leading_number(const std::string& text, long fallback);

}  // namespace orvek
