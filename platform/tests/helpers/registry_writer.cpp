// Test helper: writer argv[2] puts argv[3] values into the registry of the machine in argv[1],
// all under one shared key, and creates shared sub-keys as it goes, so several writers started
// at once contend for the same rows. Exits 0 when every write succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/machine.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: registry_writer MACHINE WRITER COUNT\n");
    return 2;
  }
  const std::string writer = argv[2];
  const int count = std::atoi(argv[3]);
  auto opened = platform::Machine(argv[1]).open_registry();
  if (!opened) {
    std::fprintf(stderr, "registry_writer: %s\n", opened.status().message().c_str());
    return 1;
  }
  platform::Registry& registry = **opened;
  for (int i = 0; i < count; ++i) {
    const std::string name = "w" + writer + "-" + std::to_string(i);
    platform::Status written = registry.set_dword(platform::RootKey::LocalMachine, "Software\\Concurrent", name,
                                                  static_cast<std::uint32_t>(i));
    if (written) {
      written = registry.set_string(platform::RootKey::LocalMachine,
                                    "Software\\Concurrent\\Shared " + std::to_string(i % 10), name, writer);
    }
    if (!written) {
      std::fprintf(stderr, "registry_writer: %s\n", written.message().c_str());
      return 1;
    }
  }
  return 0;
}
