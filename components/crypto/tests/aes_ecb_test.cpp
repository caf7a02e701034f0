#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "crypto/crypto_abi.h"

namespace {

constexpr char kKey[] = "RELAY_LOGIN";
constexpr int kKeyLength = sizeof kKey - 1;

// Three blocks of text and one guard block that no call may touch.
struct Buffers {
  std::array<unsigned char, 64> in{};
  std::array<unsigned char, 64> out{};
  Buffers() {
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>('A' + i % 26);
    out.fill(0xEE);
  }
};

TEST(AesEcb, WritesExactlyTheBlocksAndRoundTrips) {
  Buffers b;
  ASSERT_EQ(EncryptAES_ECB(128, b.in.data(), b.out.data(), 3, kKey, kKeyLength), CRYPTO_AES_OK);
  EXPECT_NE(std::memcmp(b.in.data(), b.out.data(), 48), 0);
  for (std::size_t i = 48; i < 64; ++i) EXPECT_EQ(b.out[i], 0xEE) << i;

  std::array<unsigned char, 64> back{};
  back.fill(0xEE);
  ASSERT_EQ(DecryptAES_ECB(128, b.out.data(), back.data(), 3, kKey, kKeyLength), CRYPTO_AES_OK);
  EXPECT_EQ(std::memcmp(b.in.data(), back.data(), 48), 0);
  EXPECT_EQ(back[48], 0xEE);
}

TEST(AesEcb, EqualBlocksGiveEqualCipherBlocksAndWorkInPlace) {
  std::array<unsigned char, 32> data{};  // two zero blocks
  ASSERT_EQ(EncryptAES_ECB(128, data.data(), data.data(), 2, kKey, kKeyLength), CRYPTO_AES_OK);
  EXPECT_EQ(std::memcmp(data.data(), data.data() + 16, 16), 0);
  ASSERT_EQ(DecryptAES_ECB(128, data.data(), data.data(), 2, kKey, kKeyLength), CRYPTO_AES_OK);
  EXPECT_EQ(data, (std::array<unsigned char, 32>{}));
}

TEST(AesEcb, KeyStringBytesSelectTheKey) {
  Buffers a, b, c;
  ASSERT_EQ(EncryptAES_ECB(128, a.in.data(), a.out.data(), 1, "MSSPJ_SJWHBSG", 13), CRYPTO_AES_OK);
  ASSERT_EQ(EncryptAES_ECB(128, b.in.data(), b.out.data(), 1, "MSSPJ_SJWHBSG", 12), CRYPTO_AES_OK);
  ASSERT_EQ(EncryptAES_ECB(128, c.in.data(), c.out.data(), 1, kKey, kKeyLength), CRYPTO_AES_OK);
  EXPECT_NE(std::memcmp(a.out.data(), b.out.data(), 16), 0);
  EXPECT_NE(std::memcmp(a.out.data(), c.out.data(), 16), 0);
}

TEST(AesEcb, RejectsBadArgumentsWithoutWriting) {
  struct Case {
    const char* what;
    int bits;
    bool null_in;
    bool null_out;
    int blocks;
    bool null_key;
    int key_length;
  };
  const Case cases[] = {
      {"256 bits", 256, false, false, 1, false, kKeyLength},
      {"0 bits", 0, false, false, 1, false, kKeyLength},
      {"null input", 128, true, false, 1, false, kKeyLength},
      {"null output", 128, false, true, 1, false, kKeyLength},
      {"no blocks", 128, false, false, 0, false, kKeyLength},
      {"negative blocks", 128, false, false, -1, false, kKeyLength},
      {"null key", 128, false, false, 1, true, kKeyLength},
      {"negative key length", 128, false, false, 1, false, -1},
  };
  for (const Case& c : cases) {
    for (auto* call : {&EncryptAES_ECB, &DecryptAES_ECB}) {
      Buffers b;
      const int result = call(c.bits, c.null_in ? nullptr : b.in.data(), c.null_out ? nullptr : b.out.data(),
                              c.blocks, c.null_key ? nullptr : kKey, c.key_length);
      EXPECT_NE(result, CRYPTO_AES_OK) << c.what;
      for (unsigned char byte : b.out) EXPECT_EQ(byte, 0xEE) << c.what;
    }
  }
}

}  // namespace
