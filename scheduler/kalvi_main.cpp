// kalvi: the scheduler. Starts the command lines of the rules file at their times.
#include <exception>
#include <iostream>

#include "kalvi_program.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  try {
    return scheduler::run_kalvi(platform::program_argument_text(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << "kalvi: " << error.what() << "\n";
  } catch (...) {
    std::cerr << "kalvi: unexpected failure\n";
  }
  return 0;
}
