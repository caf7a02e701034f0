// Writes keys <prefix>0 .. <prefix><count-1> into one section of an INI file, one write each.
// Usage: ini_key_writer <path> <section> <prefix> <count>. Exit 0 when every write succeeded.
#include <cstdlib>
#include <string>

#include "platform/ini.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string path = argv[1], section = argv[2], prefix = argv[3];
  const int count = std::atoi(argv[4]);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    if (!platform::ini::write_string(path, section, prefix + std::to_string(i), "value-" + std::to_string(i))) {
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
