// Test helper: waits until the file argv[2] exists, then opens the registry of the machine in
// argv[1] and writes one value, so that several openers started together meet a database that
// does not exist yet at the same instant. Exits 0 when the registry opened and took the value.
#include <cstdio>
#include <string>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: registry_opener MACHINE START-FILE\n");
    return 2;
  }
  // Spins rather than sleeps: the point is to start as close together as possible.
  while (!platform::fs::exists(argv[2])) {
  }
  auto registry = platform::Machine(argv[1]).open_registry();
  if (!registry) {
    std::fprintf(stderr, "registry_opener: %s\n", registry.status().message().c_str());
    return 1;
  }
  platform::Status written = (*registry)->set_string(platform::RootKey::LocalMachine, "Software\\Opened", argv[2], "1");
  if (!written) {
    std::fprintf(stderr, "registry_opener: %s\n", written.message().c_str());
    return 1;
  }
  return 0;
}
