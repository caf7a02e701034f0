#pragma once
// The body of every program's main: no exception leaves the program unreported. One that escapes
// `body` is told on stderr as one line with the program's name, and the program ends with
// `failure_code` (each program's own "nothing done" code).
#include <cstdio>
#include <exception>

namespace platform {

template <typename Body>
int guarded_main(const char* program, int failure_code, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unexpected failure\n", program);
  }
  return failure_code;
}

}  // namespace platform
