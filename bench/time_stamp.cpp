// Appends the machine's local time now, in milliseconds of the scheduler's local ticks, to the
// file named by its argument: the command a benchmark's rule starts, to see when it started.
#include <fstream>

#include "calendar.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const scheduler::Ticks now = scheduler::ticks_of(platform::system_clock().local_now());
  std::ofstream(argv[1], std::ios::app) << now / scheduler::kTicksPerMillisecond << "\n";
  return 0;
}
