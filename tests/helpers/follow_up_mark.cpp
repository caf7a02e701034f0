// A follow-up program for the cross-program tests: appends its argument text as one line to
// "marks.txt" beside itself, so a test sees which entries of a list ran and in what order.
#include <string>

#include "platform/fs.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const std::string marks = platform::fs::join(platform::fs::executable_directory(), "marks.txt");
  return platform::fs::append_file(marks, platform::program_argument_text(argc, argv) + "\n") ? 0 : 1;
}
