// The process environment: values set, read back and removed, names that cannot be set, and
// the scoped variable every room's tests use giving back exactly what was there.
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_environment.h"

namespace {

using platform::environment_variable;
using platform::set_environment_variable;
using zentari_test::ScopedEnvironmentVariable;

// A name used only by these tests; each test's scoped variable puts back what it held before.
constexpr const char* kName = "ZENTARI_ENVIRONMENT_TEST";

TEST(Environment, SetReadBackAndRemoved) {
  ScopedEnvironmentVariable start(kName, std::nullopt);
  EXPECT_EQ(environment_variable(kName), std::nullopt);
  // An empty value is a value: it reads back as "" rather than absent, and blanks, ';', '=' and
  // backslashes are kept as given.
  for (const char* value : {"a value with blanks", "", "C:\\Zentari;x=y"}) {
    ASSERT_TRUE(set_environment_variable(kName, value).ok());
    EXPECT_EQ(environment_variable(kName), value) << "an empty value is set, not removed";
  }
  // Passing no value removes the variable, and removing it again still succeeds.
  ASSERT_TRUE(set_environment_variable(kName, std::nullopt).ok());
  EXPECT_EQ(environment_variable(kName), std::nullopt);
  EXPECT_TRUE(set_environment_variable(kName, std::nullopt).ok()) << "removing what is not there";
}

TEST(Environment, WhatCannotBeSetIsRefusedAndChangesNothing) {
  ScopedEnvironmentVariable start(kName, "kept");
  // Empty names and names holding '=' or an embedded NUL are refused with InvalidArgument, each
  // with a one-line message.
  const std::string names[] = {"", "A=B", std::string(kName) + "=", std::string("A\0B", 3)};
  for (const std::string& name : names) {
    const platform::Status status = set_environment_variable(name, "changed");
    EXPECT_EQ(status.code(), platform::Status::Code::InvalidArgument) << name;
    EXPECT_EQ(status.message().find('\n'), std::string::npos);
  }
  // A NUL inside a value would cut it short at the system level, so the value is refused and
  // "kept" stays.
  const platform::Status cut = set_environment_variable(kName, std::string("before\0after", 12));
  EXPECT_EQ(cut.code(), platform::Status::Code::InvalidArgument) << "a value the system would cut short";
  EXPECT_EQ(environment_variable(kName), "kept");
}

TEST(Environment, ScopedVariableGivesBackTheValueOrTheAbsence) {
  using Value = std::optional<std::string>;
  // Three starting states (a value, empty, absent) times two scoped states (a value, absent) check
  // all six restorations.
  for (const Value& before : {Value("old"), Value(""), Value()}) {
    ASSERT_TRUE(set_environment_variable(kName, before).ok());
    for (const Value& during : {Value("new"), Value()}) {
      {
        ScopedEnvironmentVariable variable(kName, during);
        EXPECT_EQ(environment_variable(kName), during);
      }
      EXPECT_EQ(environment_variable(kName), before);
    }
  }
  // Leaves the test variable absent after the loops.
  set_environment_variable(kName, std::nullopt);
}

}  // namespace
