// Stand-in for the maker's status monitor. Appends the argument text it was started with to
// "starts.txt" beside itself; when "hang" exists there it keeps running for as long as that file
// does (at most 30 s), so a test ends it by removing the file or its whole folder.
#include <string>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const std::string folder = platform::fs::executable_directory();
  platform::fs::append_file(platform::fs::join(folder, "starts.txt"), platform::program_argument_text(argc, argv) + "\n");
  const std::string hang = platform::fs::join(folder, "hang");
  if (platform::fs::exists(hang)) {
    for (int waited = 0; waited < 30000 && platform::fs::exists(hang); waited += 10) {
      platform::system_clock().sleep_ms(10 * platform::time_scale());
    }
  }
  return 0;
}
