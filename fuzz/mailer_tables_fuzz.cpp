// Fuzz target: the mailer's installation tables as hostile text: "ntfcode.dat" (error groups) and
// "err2str.csv" (status texts), then lookups in both.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error_groups.h"
#include "status_text.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dovrin::ErrorGroupTable groups;
  // The same fuzz bytes are read both as the error-group table here and as the status-text table
  // below, so one input exercises both parsers.
  groups.Load(text);
  std::string name;
  // Edge codes are zero, a negative code and one beyond the 32-bit range, beside two ordinary
  // five-digit codes.
  for (long long code : {0LL, 10001LL, 40022LL, -1LL, 99999999999LL}) {
    const int group = groups.Classify(code, name);
    // Classify may answer -1 or a group from 0 to 15, and the name it fills must stay within
    // kMaxGroupNameChars whatever the table held.
    zentari_fuzz::require(!(group < -1 || group > 15 || name.size() > dovrin::kMaxGroupNameChars), "broken: group < -1 || group > 15 || name.size() > dovrin::kMaxGroupNameChars");
  }
  const auto table = dovrin::ErrorCodeToString::FromText(text);
  std::string status;
  for (int column = 0; column < 5; ++column) {
    // A return of 0 counts as a found entry, and only then is the text's length checked, strictly
    // below kStatusTextBufferSize.
    zentari_fuzz::require(!(table.Lookup(40022, column, status) == 0 && status.size() >= dovrin::kStatusTextBufferSize), "broken: table.Lookup(40022, column, status) == 0 && status.size() >= dovrin::kStatusTextBufferSize");
  }
  return 0;
}
