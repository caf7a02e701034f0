// A filter plug-in for tests that exports only GetWriteEnabelFlag, returning 0: the monitor must
// skip the twelve missing entry points and write no data-file line.
#include "filter_plugin_abi.h"

extern "C" int32_t GetWriteEnabelFlag(void) { return 0; }
