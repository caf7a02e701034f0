// The emulated registry: value encoding, names without regard to case, enumeration, deletion,
// damaged databases, and several processes reading and writing one database.
#include "platform/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine_test_support.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "test_registry.h"

namespace {

using platform::Registry;
using platform::Status;
using platform::RegistryValue;
using platform::RootKey;
using platform::ValueType;
using machine_test::listed;
using ::testing::ElementsAre;

// Short alias for the root used by most tests.
constexpr RootKey HKLM = RootKey::LocalMachine;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine folder must exist before its registry can be opened.
    ASSERT_TRUE(platform::fs::make_directories(scratch_.machine().directory()));
    registry_ = machine_test::open_test_registry(scratch_.machine());
    ASSERT_TRUE(registry_);
  }

  // Valid only after SetUp's ASSERT passed, since registry_ is null otherwise.
  Registry& registry() { return *registry_; }

  // Declared before registry_, so members are destroyed in reverse: the registry closes before the
  // scratch machine goes.
  machine_test::ScratchMachine scratch_;
  std::unique_ptr<Registry> registry_;
};

TEST_F(RegistryTest, StringsKeepTheirTerminatorAndDwordsAreFourLittleEndianBytes) {
  ASSERT_TRUE(registry().set_string(HKLM, "Software\\Test", "Text", "abc"));
  ASSERT_TRUE(registry().set_string(HKLM, "Software\\Test", "Empty", ""));
  ASSERT_TRUE(registry().set_dword(HKLM, "Software\\Test", "Number", 0x11223344u));
  RegistryValue binary{ValueType::Binary, std::string("\x00\x01\xFF\x00", 4)};
  ASSERT_TRUE(registry().set_value(HKLM, "Software\\Test", "Bytes", binary));

  auto text = registry().get_value(HKLM, "Software\\Test", "Text");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->type, ValueType::String);
  // Strings are stored with their terminating zero: "abc" takes 4 bytes and "" takes a single zero
  // byte.
  EXPECT_EQ(text->data, std::string("abc\0", 4));
  EXPECT_EQ(text->as_string(), "abc");

  auto empty = registry().get_value(HKLM, "Software\\Test", "Empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->data, std::string(1, '\0'));

  auto number = registry().get_value(HKLM, "Software\\Test", "Number");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->type, ValueType::Dword);
  // 0x11223344 is stored little-endian as bytes 44 33 22 11.
  EXPECT_EQ(number->data, "\x44\x33\x22\x11");
  EXPECT_EQ(number->as_dword(), 0x11223344u);

  auto bytes = registry().get_value(HKLM, "Software\\Test", "Bytes");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->type, ValueType::Binary);
  EXPECT_EQ(bytes->data, binary.data);
  // as_dword reads any 4-byte value little-endian, whatever its type. Bytes 00 01 FF 00 give
  // 0x00FF0100.
  EXPECT_EQ(bytes->as_dword(), 0x00FF0100u);
  EXPECT_FALSE(empty->as_dword()) << "a DWORD needs exactly 4 bytes";
}

TEST_F(RegistryTest, KeysAndValueNamesCompareWithoutRegardToCase) {
  ASSERT_TRUE(registry().set_dword(HKLM, "Software\\Velmora\\Settings", "Port Number", 11562));
  EXPECT_TRUE(registry().key_exists(HKLM, "SOFTWARE\\velmora\\SETTINGS"));
  auto value = registry().get_value(HKLM, "software\\VELMORA\\settings", "port NUMBER");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->as_dword(), 11562u);

  // Writing through another spelling replaces the value and keeps the names as first created.
  ASSERT_TRUE(registry().set_dword(HKLM, "SOFTWARE\\VELMORA\\SETTINGS", "PORT NUMBER", 9100));
  EXPECT_EQ(registry().get_value(HKLM, "Software\\Velmora\\Settings", "Port Number")->as_dword(), 9100u);
  EXPECT_THAT(listed(registry().value_names(HKLM, "Software\\Velmora\\Settings")), ElementsAre("Port Number"));
  EXPECT_THAT(listed(registry().sub_keys(HKLM, "software")), ElementsAre("Velmora"));

  // create_key reports whether it made a new key: false for the existing key reached through
  // another spelling, true for New.
  auto created = registry().create_key(HKLM, "software\\velmora");
  ASSERT_TRUE(created);
  EXPECT_FALSE(*created);
  created = registry().create_key(HKLM, "software\\velmora\\New");
  ASSERT_TRUE(created);
  EXPECT_TRUE(*created);
}

TEST_F(RegistryTest, EmptyAndDoubledSeparatorsNameTheSameKey) {
  // Leading, trailing and doubled backslashes are ignored, so this is the same key as
  // "Software\\Velmora".
  ASSERT_TRUE(registry().set_string(HKLM, "\\Software\\\\Velmora\\", "Name", "x"));
  EXPECT_TRUE(registry().get_value(HKLM, "Software\\Velmora", "Name"));
  EXPECT_THAT(listed(registry().sub_keys(HKLM, "Software")), ElementsAre("Velmora"));
}

TEST_F(RegistryTest, DefaultValueIsTheEmptyNameAndEnumeratesFirst) {
  ASSERT_TRUE(registry().set_string(HKLM, "Software\\Test", "", "default"));
  ASSERT_TRUE(registry().set_string(HKLM, "Software\\Test", "Named", "named"));
  EXPECT_EQ(registry().get_value(HKLM, "Software\\Test", "")->as_string(), "default");
  EXPECT_EQ(registry().get_value(HKLM, "Software\\Test", "Named")->as_string(), "named");
  // The empty name is the default value and is listed first.
  EXPECT_THAT(listed(registry().value_names(HKLM, "Software\\Test")), ElementsAre("", "Named"));
}

TEST_F(RegistryTest, EnumerationListsDirectChildrenInCreatedCaseSortedWithoutRegardToCase) {
  for (const char* key : {"Software\\Test\\beta", "Software\\Test\\Alpha\\Deeper", "Software\\Test\\gamma"}) {
    ASSERT_TRUE(registry().create_key(HKLM, key));
  }
  for (const char* name : {"zeta", "Eta", "alpha"}) ASSERT_TRUE(registry().set_dword(HKLM, "Software\\Test", name, 1));

  // Only direct children are listed (Deeper is not), in the case they were created with, ordered
  // ignoring case.
  EXPECT_THAT(listed(registry().sub_keys(HKLM, "Software\\Test")), ElementsAre("Alpha", "beta", "gamma"));
  EXPECT_THAT(listed(registry().value_names(HKLM, "Software\\Test")), ElementsAre("alpha", "Eta", "zeta"));
  EXPECT_THAT(listed(registry().sub_keys(HKLM, "")), ElementsAre("Software"));
  // A missing key lists nothing rather than failing.
  EXPECT_TRUE(listed(registry().sub_keys(HKLM, "Software\\Missing")).empty());
  EXPECT_TRUE(listed(registry().value_names(HKLM, "Software\\Missing")).empty());
}

TEST_F(RegistryTest, RootKeysAreSeparate) {
  ASSERT_TRUE(registry().set_string(HKLM, "Software\\Test", "Where", "machine"));
  ASSERT_TRUE(registry().set_string(RootKey::CurrentUser, "Software\\Test", "Where", "user"));
  // Deleting under CurrentUser must leave the same path under LocalMachine untouched.
  ASSERT_TRUE(registry().delete_key(RootKey::CurrentUser, "Software"));
  EXPECT_EQ(registry().get_value(HKLM, "Software\\Test", "Where")->as_string(), "machine");
  EXPECT_FALSE(registry().get_value(RootKey::CurrentUser, "Software\\Test", "Where"));
  EXPECT_FALSE(registry().key_exists(RootKey::ClassesRoot, "Software\\Test"));
}

TEST_F(RegistryTest, DeletingAKeyTakesItsValuesAndSubKeysButNotItsNeighbours) {
  ASSERT_TRUE(registry().set_string(HKLM, "A\\B", "v", "1"));
  ASSERT_TRUE(registry().set_string(HKLM, "A\\B\\C\\D", "v", "1"));
  // Neighbours whose names start like the deleted key, with characters that sort on either
  // side of the separator.
  const std::vector<std::string> neighbours = {"A\\B!", "A\\B x", "A\\Bx", "A\\B[", "A\\B]", "A\\b c\\d", "B\\B"};
  for (const std::string& key : neighbours) ASSERT_TRUE(registry().set_string(HKLM, key, "v", "1"));

  // Deleted through a lower-case spelling, which must still match.
  ASSERT_TRUE(registry().delete_key(HKLM, "a\\b"));
  EXPECT_FALSE(registry().key_exists(HKLM, "A\\B"));
  EXPECT_FALSE(registry().key_exists(HKLM, "A\\B\\C"));
  EXPECT_FALSE(registry().get_value(HKLM, "A\\B\\C\\D", "v"));
  EXPECT_FALSE(registry().get_value(HKLM, "A\\B", "v"));
  for (const std::string& key : neighbours) EXPECT_TRUE(registry().get_value(HKLM, key, "v")) << key;

  // Re-created, the key starts empty.
  ASSERT_TRUE(registry().create_key(HKLM, "A\\B"));
  // No sub-key or value of the deleted key may come back with the new one.
  EXPECT_TRUE(listed(registry().sub_keys(HKLM, "A\\B")).empty());
  EXPECT_TRUE(listed(registry().value_names(HKLM, "A\\B")).empty());
}

TEST_F(RegistryTest, WhatIsNotThereIsNotFoundRatherThanAnError) {
  ASSERT_TRUE(registry().set_string(HKLM, "Software\\Test", "Name", "x"));
  ASSERT_TRUE(registry().delete_value(HKLM, "software\\test", "NAME"));
  EXPECT_FALSE(registry().get_value(HKLM, "Software\\Test", "Name"));
  EXPECT_TRUE(registry().key_exists(HKLM, "Software\\Test")) << "deleting a value keeps its key";

  // Each missing thing reports NotFound, so callers can tell absence from a real failure.
  EXPECT_EQ(registry().delete_value(HKLM, "Software\\Test", "Name").code(), Status::Code::NotFound);
  EXPECT_EQ(registry().delete_key(HKLM, "Software\\Missing").code(), Status::Code::NotFound);
  EXPECT_EQ(registry().get_value(HKLM, "Software\\Test", "Name").status().code(), Status::Code::NotFound);
  EXPECT_EQ(registry().key_exists(HKLM, "Software\\Missing").code(), Status::Code::NotFound);
}

TEST_F(RegistryTest, RootKeyCannotBeDeleted) {
  ASSERT_TRUE(registry().set_string(HKLM, "Software", "Name", "x"));
  // Both "" and "\\" name the root itself, which is refused. The value below it must survive.
  EXPECT_EQ(registry().delete_key(HKLM, "").code(), Status::Code::InvalidArgument);
  EXPECT_EQ(registry().delete_key(HKLM, "\\").code(), Status::Code::InvalidArgument);
  EXPECT_TRUE(registry().get_value(HKLM, "Software", "Name"));
}

TEST_F(RegistryTest, ValuesSurviveTheWriterAndAreSeenByAnotherProcess) {
  // The helper is given the machine folder, a writer name and a count. The reads expect dwords
  // 0..4 under "wsolo-0" to "wsolo-4" in Software\\Concurrent.
  machine_test::BackgroundProgram writer(machine_test::helper_path("registry_writer"),
                                         {scratch_.machine().directory(), "solo", "5"});
  ASSERT_TRUE(writer.started());
  // The writer has exited before the reader opens, so the values must have reached the database
  // file.
  ASSERT_EQ(writer.wait(), 0);

  std::unique_ptr<Registry> reader = machine_test::open_test_registry(scratch_.machine());
  ASSERT_TRUE(reader);
  for (int i = 0; i < 5; ++i) {
    auto value = reader->get_value(HKLM, "Software\\Concurrent", "wsolo-" + std::to_string(i));
    ASSERT_TRUE(value) << i;
    EXPECT_EQ(value->as_dword(), static_cast<std::uint32_t>(i));
  }
}

TEST(RegistryConcurrencyTest, SeveralProcessesWritingAtOnceLoseNothing) {
  // The writers start on a machine without a database, so they also race to create it.
  machine_test::ScratchMachine scratch;
  ASSERT_TRUE(platform::fs::make_directories(scratch.machine().directory()));
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 100;
  std::vector<std::unique_ptr<machine_test::BackgroundProgram>> writers;
  // Each writer w stores dword i under "w<w>-<i>" and the text of w under "Shared <i%10>". For
  // example, writer 2 with i = 37 writes 37 to "w2-37" and "2" under "Shared 7".
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<machine_test::BackgroundProgram>(
        machine_test::helper_path("registry_writer"),
        std::vector<std::string>{scratch.machine().directory(), std::to_string(w), std::to_string(kValuesEach)}));
    ASSERT_TRUE(writers.back()->started());
  }
  // All writers must finish before the count is checked.
  for (auto& writer : writers) EXPECT_EQ(writer->wait(), 0);

  std::unique_ptr<Registry> opened = machine_test::open_test_registry(scratch.machine());
  ASSERT_TRUE(opened);
  Registry& registry = *opened;
  // 4 writers × 100 values gives 400 distinct names.
  EXPECT_EQ(listed(registry.value_names(HKLM, "Software\\Concurrent")).size(),
            static_cast<std::size_t>(kWriters * kValuesEach));
  // i % 10 spans 0..9, so the shared sub-keys are exactly "Shared 0" to "Shared 9".
  EXPECT_EQ(listed(registry.sub_keys(HKLM, "Software\\Concurrent")).size(), 10u);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
      auto number = registry.get_value(HKLM, "Software\\Concurrent", name);
      ASSERT_TRUE(number) << name;
      EXPECT_EQ(number->as_dword(), static_cast<std::uint32_t>(i));
      auto text = registry.get_value(HKLM, "Software\\Concurrent\\Shared " + std::to_string(i % 10), name);
      ASSERT_TRUE(text) << name;
      EXPECT_EQ(text->as_string(), std::to_string(w));
    }
  }
}

// Several processes open a machine whose database does not exist yet at the same instant. A
// database that has just been read by one opener and is being switched to WAL mode by another
// answers "database is locked" at once instead of calling the busy wait; every step of opening
// must wait that out like any other statement. Each round is a fresh database.
TEST(RegistryConcurrencyTest, OpenersMeetingANewDatabaseAllStart) {
  constexpr int kRounds = 15;
  constexpr int kOpeners = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    machine_test::ScratchMachine scratch;
    ASSERT_TRUE(platform::fs::make_directories(scratch.machine().directory()));
    // Passed to every opener and written only after all six are running. This lets them reach the
    // new database together.
    const std::string start_file = scratch.machine().directory() + "/go";
    std::vector<std::unique_ptr<machine_test::BackgroundProgram>> openers;
    for (int i = 0; i < kOpeners; ++i) {
      openers.push_back(std::make_unique<machine_test::BackgroundProgram>(
          machine_test::helper_path("registry_opener"), std::vector<std::string>{scratch.machine().directory(), start_file}));
      ASSERT_TRUE(openers.back()->started());
    }
    ASSERT_TRUE(platform::fs::write_file_atomic(start_file, ""));
    for (auto& opener : openers) EXPECT_EQ(opener->wait(), 0);
  }
}

TEST(RegistryDamageTest, FileThatIsNotADatabaseGivesAClearErrorAndNoCrash) {
  struct Case {
    const char* what;
    std::string contents;
  };
  std::string random_block(4096, '\0');
  // Deterministic bytes below 251, the same on every run. For example, i = 1 gives 7932 % 251 =
  // 151.
  for (std::size_t i = 0; i < random_block.size(); ++i) random_block[i] = static_cast<char>((i * 7919 + 13) % 251);
  const std::vector<Case> cases = {
      {"short text", "this is not a registry\n"},
      {"a block of noise", random_block},
      {"a database header over noise", std::string("SQLite format 3\0", 16) + random_block},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::fs::TempDirectory folder;
    const platform::Machine machine(folder.path());
    const std::string path = machine.registry_path();
    ASSERT_TRUE(platform::fs::write_file_atomic(path, c.contents));

    auto registry = machine.open_registry();
    ASSERT_FALSE(registry);
    // The error must name the file and its state on one line, so it can be logged as is.
    EXPECT_EQ(registry.status().code(), Status::Code::Corrupt);
    EXPECT_THAT(registry.status().message(), ::testing::HasSubstr(path));
    EXPECT_THAT(registry.status().message(), ::testing::HasSubstr("corrupt or not a database"));
    EXPECT_EQ(registry.status().message().find('\n'), std::string::npos);
    // A program that goes on without its registry is refused every call with that reason, so
    // nothing reads as merely absent.
    std::unique_ptr<Registry> unavailable = platform::registry_or_unavailable(machine.open_registry());
    EXPECT_EQ(unavailable->get_value(HKLM, "Software", "Name").status().code(), Status::Code::Corrupt);
    EXPECT_EQ(unavailable->key_exists(HKLM, "Software").code(), Status::Code::Corrupt);
    EXPECT_EQ(unavailable->set_string(HKLM, "Software", "Name", "x").code(), Status::Code::Corrupt);
    EXPECT_EQ(unavailable->sub_keys(HKLM, "").status().code(), Status::Code::Corrupt);
    EXPECT_EQ(platform::fs::read_file(path), c.contents) << "a damaged file is left as it was";
  }
}

TEST(RegistryDamageTest, DatabaseThatCannotBeOpenedNamesItsPath) {
  platform::fs::TempDirectory folder;
  // A machine whose folder does not exist cannot open its database. The error still names the path
  // it tried.
  const platform::Machine machine(folder.path() + "/missing-folder");
  auto registry = machine.open_registry();
  ASSERT_FALSE(registry);
  EXPECT_NE(registry.status().code(), Status::Code::Ok);
  EXPECT_THAT(registry.status().message(), ::testing::HasSubstr(machine.registry_path()));
}

TEST(RootKeyNameTest, AcceptsShortAndLongNamesInAnyCase) {
  const std::vector<std::pair<std::string, std::optional<RootKey>>> cases = {
      {"HKLM", RootKey::LocalMachine},         {"hkey_local_machine", RootKey::LocalMachine},
      {"HKCR", RootKey::ClassesRoot},          {"HKEY_CLASSES_ROOT", RootKey::ClassesRoot},
      {"hkcu", RootKey::CurrentUser},          {"HKEY_CURRENT_USER", RootKey::CurrentUser},
      {"HKU", RootKey::Users},                 {"HKEY_USERS", RootKey::Users},
      {"HKEY_LOCAL", std::nullopt},            {"", std::nullopt},
  };
  // Short and long names match in any case. A partial name ("HKEY_LOCAL") and the empty name match
  // nothing.
  for (const auto& [name, expected] : cases) EXPECT_EQ(platform::root_key_from_name(name), expected) << name;
  for (RootKey root : {RootKey::LocalMachine, RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::Users}) {
    // root_key_name must give back a name that root_key_from_name maps to the same root, for all
    // four roots.
    EXPECT_EQ(platform::root_key_from_name(platform::root_key_name(root)), root);
  }
}

}  // namespace
