// The launcher's choice of directly attached ports, for both system generations.
#include <gtest/gtest.h>

#include "direct_port.h"

namespace launcher {
namespace {

struct PortCase {
  const char* name;
  bool old_generation;
  bool current_generation;
};

const PortCase kPortCases[] = {
    {"LPT1:", true, true},
    {"LPT2:", true, true},
    {"lPt1:", true, true},     // "L" and "T" in either case
    {"LpT1:", false, false},   // "P" upper case only
    {"LPT3:", false, false},   // only the first two parallel ports
    {"LPT1", false, false},    // the colon (or another character above "9") is required
    {"LPT10", false, false},   // ... and a digit does not sort above "9"
    {"LPT1::", false, false},  // nothing after it
    {"USB001", false, true},
    {"usb001", false, true},
    {"USB0001", false, false},
    {"USB01", false, false},
    {"USB00A", false, false},
    {"VMUSB", true, false},
    {"vmusb", true, false},
    {"VMUSB_002", true, false},
    {"VmUsb_", true, false},
    {"VMUSB2", false, false},
    {"IP_192.168.1.9", false, false},
    {"", false, false},
};

TEST(DirectPortTest, AcceptsTheParallelAndUsbNamesOfEachGeneration) {
  for (const PortCase& c : kPortCases) {
    EXPECT_EQ(is_direct_port(c.name, SystemGeneration::Old), c.old_generation) << c.name;
    EXPECT_EQ(is_direct_port(c.name, SystemGeneration::Current), c.current_generation) << c.name;
  }
}

TEST(DirectPortTest, OnlyAFourWithAMinorVersionIsTheOldGeneration) {
  EXPECT_EQ(generation_of({4, 10, 2222}), SystemGeneration::Old);
  EXPECT_EQ(generation_of({4, 0, 1381}), SystemGeneration::Current);
  EXPECT_EQ(generation_of({5, 1, 2600}), SystemGeneration::Current);
  EXPECT_EQ(generation_of({10, 0, 19045}), SystemGeneration::Current);
}

}  // namespace
}  // namespace launcher
