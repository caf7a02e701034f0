// Named mutexes of the emulated machine: existence while held, across processes, abandonment
// when the holder dies, and the name space.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_test_support.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace {

using platform::NamedMutex;

// Gives every test its own freshly initialised scratch machine.
class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const platform::Status status = platform::initialise_machine(machine());
    ASSERT_TRUE(status.ok()) << status.message();
  }
  const platform::Machine& machine() const { return scratch_.machine(); }

  // Starts the named_mutex_holder helper with the machine directory and a mutex name, then waits
  // for its first line, "existed=0" or "existed=1". If the helper ends or times out before writing
  // one, the report is "no report". The helper keeps running until the returned object is
  // destroyed, which kills it.
  std::unique_ptr<machine_test::BackgroundProgram> start_holder(const std::string& name, std::string* report) {
    auto holder = std::make_unique<machine_test::BackgroundProgram>(machine_test::helper_path("named_mutex_holder"),
                                                                    std::vector<std::string>{machine().directory(), name});
    *report = holder->read_line().value_or("no report");
    return holder;
  }

  // Holds the scratch machine for the test's lifetime; its directory is removed when the fixture
  // is destroyed.
  machine_test::ScratchMachine scratch_;
};

// The mutex exists while any handle is open. already_existed tells the first handle apart from
// later ones.
TEST_F(NamedMutexTest, ExistsWhileAnyHandleIsOpen) {
  EXPECT_FALSE(NamedMutex::exists(machine(), "Zentari"));
  auto first = NamedMutex::create(machine(), "Zentari", true);
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE(first->already_existed());
  EXPECT_TRUE(NamedMutex::exists(machine(), "Zentari"));

  auto second = NamedMutex::create(machine(), "Zentari", false);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(second->already_existed());

  first->close();
  EXPECT_TRUE(NamedMutex::exists(machine(), "Zentari")) << "the second handle still holds it";
  second->close();
  EXPECT_FALSE(NamedMutex::exists(machine(), "Zentari"));
  // After the last handle closes, a new create starts over and does not see an earlier mutex.
  EXPECT_FALSE(NamedMutex::create(machine(), "Zentari", true)->already_existed());
}

// "Global\\" and "Local\\" prefixes share one namespace. Otherwise names must match exactly:
// letter case counts, and '/' is neither '\\', an escape sequence, nor a space turned into '_'.
TEST_F(NamedMutexTest, NamesShareOneNamespaceAndCompareWithRegardToCase) {
  struct Case {
    std::string created;
    std::string asked;
    bool same;
  };
  const std::vector<Case> cases = {
      {"Global\\Zentari-Monitor", "Zentari-Monitor", true},
      {"Zentari-Monitor", "Global\\Zentari-Monitor", true},
      {"Local\\DovrinMutex", "Global\\DovrinMutex", true},
      {"RavlinMutex", "ravlinmutex", false},
      {"a/b", "a\\b", false},
      {"a/b", "a%2Fb", false},
      {"a b", "a_b", false},
  };
  // Each case's handle is released at the end of its iteration, before the next case is created.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.created + " / " + c.asked);
    auto held = NamedMutex::create(machine(), c.created, true);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(NamedMutex::exists(machine(), c.asked), c.same);
    EXPECT_EQ(NamedMutex::create(machine(), c.asked, false)->already_existed(), c.same);
  }
}

TEST_F(NamedMutexTest, AnyNameStaysInsideTheObjectsFolder) {
  // These include path-like names and two 400-character names that differ only in their last
  // character; they must not collide.
  const std::vector<std::string> names = {"..", "../../escape", "/tmp/x", ".namespace-guard", std::string(400, 'n'),
                                          std::string(399, 'n') + "m"};
  // Keeps every handle open so all the names can still be checked after the loop.
  std::vector<platform::Result<NamedMutex>> held;
  for (const std::string& name : names) {
    held.push_back(NamedMutex::create(machine(), name, true));
    EXPECT_TRUE(held.back().ok()) << name;
    EXPECT_FALSE(held.back()->already_existed()) << name << ": long names must not collide";
  }
  for (const std::string& name : names) EXPECT_TRUE(NamedMutex::exists(machine(), name)) << name;
  // If "../../escape" were used as a path, a file would appear in the scratch folder or the
  // machine directory.
  EXPECT_FALSE(platform::fs::exists(scratch_.folder() + "/escape"));
  EXPECT_FALSE(platform::fs::exists(scratch_.machine().directory() + "/escape"));
}

TEST_F(NamedMutexTest, EmptyNameCannotBeShared) {
  // Both names are empty once the prefix is removed, and both are rejected with InvalidArgument.
  for (const char* name : {"", "Global\\"}) {
    const auto mutex = NamedMutex::create(machine(), name, true);
    ASSERT_FALSE(mutex) << name;
    EXPECT_EQ(mutex.status().code(), platform::Status::Code::InvalidArgument) << mutex.status().message();
  }
  EXPECT_FALSE(NamedMutex::exists(machine(), ""));
}

// Moving hands over the hold, and move assignment first closes the mutex the target held.
TEST_F(NamedMutexTest, MovingHandsTheHoldOver) {
  auto created = NamedMutex::create(machine(), "Moved", true);
  ASSERT_TRUE(created) << created.status().message();
  NamedMutex original = std::move(*created);
  NamedMutex moved(std::move(original));
  original.close();  // NOLINT(bugprone-use-after-move): the moved-from handle holds nothing to close
  EXPECT_TRUE(NamedMutex::exists(machine(), "Moved"));

  auto other = NamedMutex::create(machine(), "Other", true);
  ASSERT_TRUE(other) << other.status().message();
  *other = std::move(moved);  // closes "Other"
  EXPECT_FALSE(NamedMutex::exists(machine(), "Other"));
  EXPECT_TRUE(NamedMutex::exists(machine(), "Moved"));
  other->close();
  EXPECT_FALSE(NamedMutex::exists(machine(), "Moved"));
}

TEST_F(NamedMutexTest, HeldByAnotherProcessUntilItIsKilled) {
  std::string report;
  auto holder = start_holder("Global\\Zentari-Monitor", &report);
  // ASSERT stops the test if the helper did not start or report.
  ASSERT_EQ(report, "existed=0");

  EXPECT_TRUE(NamedMutex::exists(machine(), "Zentari-Monitor"));
  {
    auto mine = NamedMutex::create(machine(), "Global\\Zentari-Monitor", true);
    ASSERT_TRUE(mine.ok());
    EXPECT_TRUE(mine->already_existed());
  }
  // Our handle was closed at the end of the block, yet the holder's handle keeps the mutex alive.
  EXPECT_TRUE(NamedMutex::exists(machine(), "Zentari-Monitor")) << "closing our handle leaves the holder's";

  holder->kill_and_wait();
  // Once the holder is killed and reaped, its hold is gone without any close call.
  EXPECT_FALSE(NamedMutex::exists(machine(), "Zentari-Monitor")) << "a killed holder abandons the mutex";
  auto fresh = NamedMutex::create(machine(), "Global\\Zentari-Monitor", true);
  EXPECT_FALSE(fresh->already_existed());
}

// mine stays open while the helper starts, so the helper must report that the mutex existed.
TEST_F(NamedMutexTest, AnotherProcessSeesOurMutexAsExisting) {
  auto mine = NamedMutex::create(machine(), "DovrinMutex", true);
  std::string report;
  auto holder = start_holder("DovrinMutex", &report);
  EXPECT_EQ(report, "existed=1");
}

// A program started while we hold a mutex must not keep that mutex alive after we close our
// handle.
TEST_F(NamedMutexTest, StartedProgramsDoNotInheritTheHold) {
  auto mine = NamedMutex::create(machine(), "RavlinMutex", true);
  std::string report;
  auto child = start_holder("SomethingElse", &report);  // started while we hold RavlinMutex
  ASSERT_EQ(report, "existed=0");
  mine->close();
  EXPECT_FALSE(NamedMutex::exists(machine(), "RavlinMutex")) << "the child must not keep our lock alive";
}

// This test has no fixture and no initialisation, so only the machine directory exists and its
// objects folder is absent; create must still succeed.
TEST(NamedMutexMachineTest, WorksOnAMachineWhoseObjectsFolderIsMissing) {
  machine_test::ScratchMachine scratch;
  ASSERT_TRUE(platform::fs::make_directories(scratch.machine().directory()));
  auto mutex = NamedMutex::create(scratch.machine(), "Zentari", true);
  EXPECT_TRUE(mutex.ok());
  EXPECT_TRUE(NamedMutex::exists(scratch.machine(), "Zentari"));
}

}  // namespace
