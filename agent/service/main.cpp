// RavlinSvc: the agent service that answers the management server over UDP.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "service_frame.h"

int main(int argc, char** argv) {
  try {
    return ravlin::RunRavlinSvc(std::vector<std::string>(argv + 1, argv + argc), stdout);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "RavlinSvc: %s\n", error.what());
  }
  return 0;
}
