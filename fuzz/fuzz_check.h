#pragma once
// The check that ends a fuzz run when a property of the code under test does not hold.
#include <cstdio>
#include <cstdlib>

namespace zentari_fuzz {

// A property the input broke: say which and stop, so libFuzzer keeps the input as a crash.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: property broken: %s\n", what);
  std::abort();
}

}  // namespace zentari_fuzz
