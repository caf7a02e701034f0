// kalvi: the scheduler. Starts the command lines of the rules file at their times.
#include "kalvi_program.h"
#include "platform/process.h"
#include "platform/guarded_main.h"

int main(int argc, char** argv) {
  return platform::guarded_main("kalvi", 0,
                                [&] { return scheduler::run_kalvi(platform::program_argument_text(argc, argv)); });
}
