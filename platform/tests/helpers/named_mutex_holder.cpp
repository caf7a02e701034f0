// Test helper: creates the named mutex argv[2] on the machine in argv[1], reports
// "existed=0|1" (or "invalid") on one line and holds it until killed.
#include <unistd.h>

#include <cstdio>

#include "platform/machine.h"
#include "platform/named_mutex.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: named_mutex_holder MACHINE NAME\n");
    return 2;
  }
  auto mutex = platform::NamedMutex::create(platform::Machine(argv[1]), argv[2], true);
  std::printf(mutex ? (mutex->already_existed() ? "existed=1\n" : "existed=0\n") : "invalid\n");
  std::fflush(stdout);
  while (true) ::pause();
}
