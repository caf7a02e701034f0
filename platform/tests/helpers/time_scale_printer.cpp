// Prints the time scale in force (ZENTARI_TIME_SCALE as the system clock reads it).
#include <cstdio>

#include "platform/clock.h"

int main() {
  std::printf("%lld\n", static_cast<long long>(platform::time_scale()));
  return 0;
}
