// sundrel: the service host that keeps the scheduler running as the service "KalviSvc".
#include <exception>
#include <iostream>

#include "sundrel_service.h"

int main() {
  try {
    return scheduler::run_sundrel();
  } catch (const std::exception& error) {
    std::cerr << "sundrel: " << error.what() << "\n";
  } catch (...) {
    std::cerr << "sundrel: unexpected failure\n";
  }
  return 1;
}
