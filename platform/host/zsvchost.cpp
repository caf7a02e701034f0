// zsvchost: the emulated machine's host of one running service (see platform/service_host.h).
#include "platform/service_host.h"
#include "platform/guarded_main.h"

int main(int argc, char** argv) {
  return platform::guarded_main("zsvchost", 1, [&] { return platform::service_host_main(argc, argv); });
}
