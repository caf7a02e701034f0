// Rewrites one large value of an INI file forever, until it is killed: the value is <size> copies
// of one letter, the letter changing on every round; the key "complete" follows it.
// Usage: ini_value_rewriter <path> <size>
#include <cstdlib>
#include <string>

#include "platform/ini.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string path = argv[1];
  const std::size_t size = static_cast<std::size_t>(std::atol(argv[2]));
  for (unsigned round = 0;; ++round) {
    const std::string value(size, static_cast<char>('A' + round % 26));
    if (!platform::ini::write_string(path, "Data", "Value", value)) return 1;
    if (!platform::ini::write_string(path, "Data", "Complete", "yes")) return 1;
  }
}
