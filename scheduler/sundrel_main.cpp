// sundrel: the service host that keeps the scheduler running as the service "KalviSvc".
#include "sundrel_service.h"
#include "platform/guarded_main.h"

int main() {
  return platform::guarded_main("sundrel", 1, [&] { return scheduler::run_sundrel(); });
}
