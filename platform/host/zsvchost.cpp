// zsvchost: the emulated machine's host of one running service (see platform/service_host.h).
#include <exception>
#include <cstdio>

#include "platform/service_host.h"

int main(int argc, char** argv) {
  try {
    return platform::service_host_main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zsvchost: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "zsvchost: unexpected failure\n");
  }
  return 1;
}
