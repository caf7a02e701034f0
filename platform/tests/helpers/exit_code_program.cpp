// Ends with the exit code given as its first argument; "forever" never ends.
#include <cstdlib>
#include <string>

#include "platform/clock.h"

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  if (std::string(argv[1]) == "forever") {
    for (;;) platform::system_clock().sleep_ms(1000);
  }
  return std::atoi(argv[1]);
}
