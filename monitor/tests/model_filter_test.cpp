// Which printers a script line applies to.
#include <gtest/gtest.h>

#include <string>

#include "model_filter.h"

namespace orvek {
namespace {

// Each case pairs a filter string and a device ID string with whether the filter should apply to
// that device.
struct FilterCase {
  std::string filter;
  const char* device_id;
  bool applies;
};

class ModelFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ModelFilter, Matches) {
  EXPECT_EQ(model_filter_matches(GetParam().filter, GetParam().device_id), GetParam().applies)
      << "filter " << GetParam().filter << " id " << GetParam().device_id;
}

// Going by the cases: an empty or "*" filter applies to all; names split at backslashes and match
// as case-sensitive substrings; a "*-" prefix excludes the names that follow; surrounding quotes
// are dropped first.
INSTANTIATE_TEST_SUITE_P(
    Rules, ModelFilter,
    ::testing::Values(FilterCase{"", "MDL:X1", true},
                      FilterCase{"*", "MDL:X1", true},
                      FilterCase{",AB", "MDL:X1", true},
                      FilterCase{"AB\\CD", "MDL:xCDx", true},
                      FilterCase{"AB\\CD", "MDL:ABx", true},
                      FilterCase{"AB\\CD", "MDL:X1", false},
                      FilterCase{"ab", "MDL:ABx", false},  // case-sensitive
                      FilterCase{"*-AB\\CD", "MDL:X1", true},
                      FilterCase{"*-AB\\CD", "MDL:CD", false},
                      FilterCase{"*-", "MDL:X1", true},
                      FilterCase{"*-*", "MDL:X1", true},
                      FilterCase{"\"AB\\CD\"", "MDL:CD", true},
                      FilterCase{"\"*-AB\"", "MDL:AB", false},
                      // a doubled or trailing backslash adds no name that matches everything
                      FilterCase{"AB\\", "MDL:X1", false},
                      FilterCase{"*-AB\\\\CD", "MDL:X1", true}));

TEST(ModelFilter, ExaminesAtMost64NamesOf63Characters) {
  std::string filter;
  // Builds 64 names "N0\" through "N63\", so a following TARGET is the 65th name.
  for (int i = 0; i < 64; ++i) filter += "N" + std::to_string(i) + "\\";
  EXPECT_FALSE(model_filter_matches(filter + "TARGET", "MDL:TARGET"));  // the 65th name
  // Dropping "N0\" (three characters) moves TARGET to the 64th name, which is still examined.
  EXPECT_TRUE(model_filter_matches(filter.substr(3) + "TARGET", "MDL:TARGET"));

  // The name is cut to 63 characters, so only the run of L's must appear in the device ID.
  const std::string long_name = std::string(63, 'L') + "TAIL";
  EXPECT_TRUE(model_filter_matches(long_name, std::string(63, 'L')));
}

}  // namespace
}  // namespace orvek
