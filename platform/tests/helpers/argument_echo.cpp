// Writes what it received into "arguments.txt" in its working folder: one line per argv[i]
// (i >= 1), then a line "TEXT:" followed by its argument text.
#include <string>

#include "platform/fs.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  std::string report;
  for (int i = 1; i < argc; ++i) report += std::string(argv[i]) + "\n";
  report += "TEXT:" + platform::program_argument_text(argc, argv) + "\n";
  return platform::fs::write_file_atomic("arguments.txt", report) ? 0 : 1;
}
