/*
 * Tests credential encryption in CMailerIni against the built crypto library. It covers stored
 * length per block, round trips, lowercase hexadecimal output, key selection and uppercase input.
 * It also checks the results for empty text, a missing library, and damaged, oversized or cut
 * stored values. The tests that fail a value start out as "stale" and require it to end empty. The
 * tests without the fixture point at a library file that does not exist.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/mailer_ini.h"
#include "platform/fs.h"

namespace zentari {
namespace {

// The crypto library as built into the installation folder.
const std::string kBuiltCryptoLibrary = std::string(ZENTARI_INSTALL_DIR) + "/RIRARER.dll";

bool is_lowercase_hex(const std::string& text) {
  // This checks only the set of characters, so an empty text also passes.
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class MailerCredentialTest : public ::testing::Test {
 protected:
  platform::fs::TempDirectory dir_{"credential"};
  CMailerIni mailer_{platform::fs::join(dir_.path(), "Dovrin.ini"), kBuiltCryptoLibrary};
};

TEST_F(MailerCredentialTest, StoredLengthIsThirtyTwoDigitsPerBlockAndRoundTrips) {
  struct Case {
    std::string clear;
    std::size_t digits;
  };
  // Each 16-byte block takes 32 digits. 16 characters fill one block, 17 need two, and 255
  // characters, the longest accepted, need 16 blocks or 512 digits. The last case holds bytes
  // above 0x7f to show that such bytes survive the round trip.
  const Case cases[] = {
      {"a", 32},
      {std::string(16, 'u'), 32},
      {std::string(17, 'u'), 64},
      {std::string(32, 'p'), 64},
      {std::string(255, 'z'), 512},
      {"p\xe4ss w\xf6rd", 32},
  };
  for (const Case& c : cases) {
    std::string stored;
    ASSERT_EQ(mailer_.EncryptCredential(c.clear, kUserNameCredentialKey, stored), CredentialResult::Ok);
    EXPECT_EQ(stored.size(), c.digits) << c.clear.size();
    EXPECT_TRUE(is_lowercase_hex(stored)) << stored;

    // Starting from "stale" shows that decryption replaces out rather than appending to it.
    std::string clear = "stale";
    ASSERT_EQ(mailer_.DecryptCredential(stored, kUserNameCredentialKey, clear), CredentialResult::Ok);
    EXPECT_EQ(clear, c.clear);
  }
}

TEST_F(MailerCredentialTest, KeyStringSelectsTheKey) {
  std::string as_user, as_password;
  ASSERT_EQ(mailer_.EncryptCredential("secret", kUserNameCredentialKey, as_user), CredentialResult::Ok);
  ASSERT_EQ(mailer_.EncryptCredential("secret", kPassWordCredentialKey, as_password), CredentialResult::Ok);
  EXPECT_NE(as_user, as_password);

  std::string clear;
  ASSERT_EQ(mailer_.DecryptCredential(as_password, kPassWordCredentialKey, clear), CredentialResult::Ok);
  EXPECT_EQ(clear, "secret");
  ASSERT_EQ(mailer_.DecryptCredential(as_password, kUserNameCredentialKey, clear), CredentialResult::Ok);
  // Decrypting with the other key still returns Ok but gives different text, so the result does
  // not reveal that the key was wrong.
  EXPECT_NE(clear, "secret");
}

TEST_F(MailerCredentialTest, UppercaseDigitsDecodeAsWell) {
  std::string stored;
  ASSERT_EQ(mailer_.EncryptCredential("relay-user", kUserNameCredentialKey, stored), CredentialResult::Ok);
  // Every digit is uppercased before decrypting, which from_hex accepts as well.
  for (char& c : stored) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string clear;
  EXPECT_EQ(mailer_.DecryptCredential(stored, kUserNameCredentialKey, clear), CredentialResult::Ok);
  EXPECT_EQ(clear, "relay-user");
}

TEST(MailerCredentialEmpty, EmptyTextStaysEmptyWithoutTheLibrary) {
  // Empty input returns Ok before any library load, so the nonexistent library path never matters.
  CMailerIni mailer("", "/nonexistent/RIRARER.dll");
  std::string out = "stale";
  EXPECT_EQ(mailer.EncryptCredential("", kPassWordCredentialKey, out), CredentialResult::Ok);
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_EQ(mailer.DecryptCredential("", kPassWordCredentialKey, out), CredentialResult::Ok);
  EXPECT_EQ(out, "");
}

TEST(MailerCredentialMissingLibrary, BothDirectionsYieldEmptyText) {
  platform::fs::TempDirectory dir("no-crypto");
  // The temporary folder holds no library file, so loading fails in both directions.
  CMailerIni mailer("", platform::fs::join(dir.path(), "RIRARER.dll"));
  std::string out = "stale";
  EXPECT_EQ(mailer.EncryptCredential("user", kUserNameCredentialKey, out), CredentialResult::LibraryMissing);
  EXPECT_EQ(out, "");
  out = "stale";
  // 32 'a' digits are valid hexadecimal for one block, so the failure comes from the library and
  // not from the text.
  EXPECT_EQ(mailer.DecryptCredential(std::string(32, 'a'), kUserNameCredentialKey, out),
            CredentialResult::LibraryMissing);
  EXPECT_EQ(out, "");
}

TEST_F(MailerCredentialTest, DamagedOrOversizedValuesYieldEmptyText) {
  struct Case {
    std::string stored;
    CredentialResult expected;
  };
  // 31 digits is an odd count, and 'z' and 'g' are not digits. The NUL case is 32 characters with
  // one non-digit. 514 digits are 257 bytes, one more than the 16-block buffer.
  const Case cases[] = {
      {std::string(31, 'a'), CredentialResult::Damaged},           // odd number of digits
      {"zz" + std::string(30, '0'), CredentialResult::Damaged},    // not hexadecimal
      {std::string(30, '0') + "0g", CredentialResult::Damaged},    // bad digit at the very end
      {std::string(31, '0') + '\0', CredentialResult::Damaged},    // a NUL inside the text
      {std::string(514, '0'), CredentialResult::TooLong},          // more than 16 blocks
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(mailer_.DecryptCredential(c.stored, kPassWordCredentialKey, out), c.expected) << c.stored;
    EXPECT_EQ(out, "");
  }

  std::string out = "stale";
  // 256 characters exceed the 255-character limit, which is one below the buffer size, so
  // encryption refuses before loading the library.
  EXPECT_EQ(mailer_.EncryptCredential(std::string(256, 'x'), kPassWordCredentialKey, out),
            CredentialResult::TooLong);
  EXPECT_EQ(out, "");
}

// A stored value that is not a whole number of blocks (cut by hand) still decrypts without
// reading past it: the last block is completed with zero bytes, and the text stays in bounds.
TEST_F(MailerCredentialTest, PartialLastBlockDecryptsWithinBounds) {
  std::string stored;
  // Twenty characters need two blocks, 64 digits.
  ASSERT_EQ(mailer_.EncryptCredential(std::string(20, 'q'), kPassWordCredentialKey, stored), CredentialResult::Ok);
  std::string clear;
  // The first 40 digits are 20 bytes: one full block and four bytes of the second block, which
  // decryption pads with zero bytes.
  EXPECT_EQ(mailer_.DecryptCredential(stored.substr(0, 40), kPassWordCredentialKey, clear), CredentialResult::Ok);
  // Only the intact first block decrypts to known text. The padded second block decrypts to
  // unpredictable bytes, so only the length bound is checked for it.
  EXPECT_EQ(clear.substr(0, 16), std::string(16, 'q'));
  EXPECT_LE(clear.size(), 32u);
}

}  // namespace
}  // namespace zentari
