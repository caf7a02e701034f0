// Moving the old mail values from the registry into the mailer settings file, and the start-up
// step that makes the installation folder current.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "settings_fixture.h"
#include "settings_migration.h"
#include "startup.h"
#include "support/scoped_environment.h"

namespace zencfg {
namespace {

using test_support::SettingsFixture;
using Migration = SettingsFixture;

// One port case: the registry number to store, the file value to preload (nullopt means none), and
// what the file must hold afterwards, where nullopt means the key stays absent.
struct PortCase {
  const char* name;
  std::optional<std::uint32_t> registry;
  std::optional<const char*> file;
  std::optional<const char*> result;
};

// A registry port is copied only when it is valid and the file has no valid one: 0 gives the
// default 25, as does 70000 when the file holds 0, while a valid file value such as 2525 wins over
// 587.
TEST_F(Migration, SmtpPortIsCopiedOnlyWhenTheFileHasNoValidOne) {
  const PortCase cases[] = {
      {"registry 587, file empty", 587, std::nullopt, "587"},
      {"registry 0, file empty", 0, std::nullopt, "25"},
      {"registry 70000, file 0", 70000, "0", "25"},
      {"registry 587, file 2525", 587, "2525", "2525"},
      {"no registry value", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the file isolates the cases; the registry needs no reset because each migration
    // deletes the value, as the loop's last check confirms.
    platform::fs::remove_file(mailer_path_);
    if (c.registry) set_reg_number("SMTP Server Port Number", *c.registry);
    if (c.file) set_file_value("SMTPSERVER", "SMTP Server Port Number", *c.file);
    migrate_registry_mail_settings(settings_, mailer_);
    EXPECT_EQ(file_value("SMTPSERVER", "SMTP Server Port Number"),
              c.result ? std::optional<std::string>(*c.result) : std::nullopt);
    EXPECT_FALSE(reg("SMTP Server Port Number").ok());
  }
}

struct SwitchCase {
  const char* registry;
  std::optional<const char*> file;
  const char* result;
};

// Only the exact text ON migrates as ON; on, OFF and empty all become OFF, and a value already in
// the file, even OFF against a registry ON, is kept.
TEST_F(Migration, SwitchesAreOnOnlyForUpperCaseOn) {
  const SwitchCase cases[] = {
      {"ON", std::nullopt, "ON"}, {"on", std::nullopt, "OFF"}, {"OFF", std::nullopt, "OFF"},
      {"ON", "OFF", "OFF"},       {"", std::nullopt, "OFF"},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.registry);
    platform::fs::remove_file(mailer_path_);
    // Both switches take the same registry text, so one case covers both sections.
    set_reg_string("Notification", c.registry);
    set_reg_string("Email Report", c.registry);
    if (c.file) {
      set_file_value("NOTIFICATION", "Notification", *c.file);
      set_file_value("REPORT", "Email Report", *c.file);
    }
    migrate_registry_mail_settings(settings_, mailer_);
    EXPECT_EQ(file_value("NOTIFICATION", "Notification"), c.result);
    EXPECT_EQ(file_value("REPORT", "Email Report"), c.result);
    EXPECT_FALSE(reg("Notification").ok());
    EXPECT_FALSE(reg("Email Report").ok());
  }
}

// One registry notification address fills both file addresses when both are empty; the format is
// not copied because the file already holds XML, yet all three registry values are deleted.
TEST_F(Migration, AddressesServerAndFormatGoWhereTheFileIsEmpty) {
  set_reg_string("Notification Email Address", "ops@example.com");
  set_reg_string("SMTP Server Address", "mail.example.com");
  set_reg_string("Report Format", "CSV");
  set_file_value("REPORT", "Report Format", "XML");
  migrate_registry_mail_settings(settings_, mailer_);
  EXPECT_EQ(file_value("NOTIFICATION", "Email Address"), "ops@example.com");
  EXPECT_EQ(file_value("REPORT", "Email Address"), "ops@example.com");
  EXPECT_EQ(file_value("SMTPSERVER", "SMTP Server Address"), "mail.example.com");
  EXPECT_EQ(file_value("REPORT", "Report Format"), "XML");
  for (const char* name : {"Notification Email Address", "SMTP Server Address", "Report Format"}) {
    EXPECT_FALSE(reg(name).ok()) << name;
  }
}

// A set report address also blocks copying into the notification address, and the registry value
// is still deleted.
TEST_F(Migration, AddressIsNotCopiedWhenEitherFileAddressIsSet) {
  set_reg_string("Notification Email Address", "ops@example.com");
  set_file_value("REPORT", "Email Address", "boss@example.com");
  migrate_registry_mail_settings(settings_, mailer_);
  EXPECT_FALSE(file_value("NOTIFICATION", "Email Address").has_value());
  EXPECT_EQ(file_value("REPORT", "Email Address"), "boss@example.com");
  EXPECT_FALSE(reg("Notification Email Address").ok());
}

// None of the three bad values reaches the file, and the CR LF in the address adds no REPORT key;
// the wrong-typed port is the value checked to remain in the registry.
TEST_F(Migration, DamagedRegistryValuesWriteNothing) {
  set_reg_string("SMTP Server Port Number", "587");           // wrong type: not present
  set_reg_string("SMTP Server Address", "a\r\n[REPORT]\r\nx=y");  // would add lines: refused by the file
  set_reg_string("Report Format", std::string(400, 'X'));     // too long for its buffer: not present
  migrate_registry_mail_settings(settings_, mailer_);
  EXPECT_FALSE(file_value("SMTPSERVER", "SMTP Server Port Number").has_value());
  EXPECT_FALSE(file_value("SMTPSERVER", "SMTP Server Address").has_value());
  EXPECT_FALSE(file_value("REPORT", "x").has_value());
  EXPECT_FALSE(file_value("REPORT", "Report Format").has_value());
  EXPECT_TRUE(reg("SMTP Server Port Number").ok());
}

TEST_F(Migration, InstallDirBecomesTheCurrentFolderOnlyFromAnExistingKey) {
  // The step changes this process's current folder; the test gives it back.
  zentari_test::ScopedCurrentDirectory keep(platform::fs::current_directory());
  // The first call fails because there is no key, and the key exists afterwards; an empty path
  // then also fails, and only a real folder succeeds and becomes current.
  EXPECT_FALSE(enter_install_dir(settings_)) << "the key did not exist";
  EXPECT_TRUE(registry_->key_exists(ravlin::kSettingsRoot, ravlin::kSettingsKeyPath));
  set_reg_string("Install Dir", "");
  EXPECT_FALSE(enter_install_dir(settings_));
  set_reg_string("Install Dir", dir_.path());
  EXPECT_TRUE(enter_install_dir(settings_));
  EXPECT_EQ(platform::fs::current_directory(), dir_.path());
}

}  // namespace
}  // namespace zencfg
