// Given a profile name as its argument text, opens "<own folder>/<name>.csv" without regard to case
// as the monitor does. Exit 0 when the file was found and opened, 3 when not.
#include <cstdio>
#include <string>

#include "platform/fs.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const std::string name = platform::program_argument_text(argc, argv);
  const std::string path = platform::fs::resolve(platform::fs::join(platform::fs::executable_directory(), name + ".csv"));
  if (!platform::fs::read_file(path)) {
    std::printf("not found: %s\n", path.c_str());
    return 3;
  }
  std::printf("opened: %s\n", path.c_str());
  return 0;
}
