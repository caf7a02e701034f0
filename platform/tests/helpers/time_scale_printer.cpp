// Prints the time scale in force (ZENTARI_TIME_SCALE times the machine clock's rate, as the
// system clock reads them) and, on a second line, the system clock's Unix time.
#include <cstdio>

#include "platform/clock.h"

int main() {
  std::printf("%lld\n", static_cast<long long>(platform::time_scale()));
  std::printf("%lld\n", static_cast<long long>(platform::system_clock().unix_now()));
  return 0;
}
