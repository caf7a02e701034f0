// AES-128-ECB over whole blocks, for the stored SMTP credentials.
//
// Key derivation (fixed; changing it makes every stored credential unreadable): the AES-128 key
// is the first 16 bytes of the SHA-256 digest of the key string's key_length bytes, taken as
// they are (no terminator, no character-set conversion).
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <climits>
#include <cstddef>
#include <memory>

#include "crypto/crypto_abi.h"

namespace {

constexpr int kSupportedBits = 128;
constexpr std::size_t kAesKeyBytes = 16;
constexpr int kMaxBlockCount = INT_MAX / CRYPTO_AES_BLOCK_SIZE;

using AesKey = std::array<unsigned char, kAesKeyBytes>;

AesKey derive_key(const char* key, int key_length) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(key), static_cast<std::size_t>(key_length), digest.data());
  AesKey aes_key{};
  for (std::size_t i = 0; i < aes_key.size(); ++i) aes_key[i] = digest[i];
  return aes_key;
}

bool arguments_valid(int bits, const unsigned char* in, const unsigned char* out, int block_count,
                     const char* key, int key_length) {
  return bits == kSupportedBits && in != nullptr && out != nullptr && key != nullptr && key_length >= 0 &&
         block_count > 0 && block_count <= kMaxBlockCount;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

int run_cipher(bool encrypt, int bits, const unsigned char* in, unsigned char* out, int block_count,
               const char* key, int key_length) noexcept {
  try {
    if (!arguments_valid(bits, in, out, block_count, key, key_length)) return CRYPTO_AES_BAD_ARGUMENT;
    const AesKey aes_key = derive_key(key, key_length);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context) return CRYPTO_AES_FAILED;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, aes_key.data(), nullptr, encrypt ? 1 : 0) != 1)
      return CRYPTO_AES_FAILED;
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    const int length = block_count * CRYPTO_AES_BLOCK_SIZE;
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out, &written, in, length) != 1 || written != length)
      return CRYPTO_AES_FAILED;
    // Without padding and on whole blocks nothing is held back; finishing only confirms that.
    int tail = 0;
    if (EVP_CipherFinal_ex(context.get(), out + written, &tail) != 1 || tail != 0) return CRYPTO_AES_FAILED;
    return CRYPTO_AES_OK;
  } catch (...) {
    return CRYPTO_AES_FAILED;
  }
}

}  // namespace

extern "C" CRYPTO_AES_EXPORT int EncryptAES_ECB(int bits, const unsigned char* in, unsigned char* out,
                                                int block_count, const char* key, int key_length) {
  return run_cipher(true, bits, in, out, block_count, key, key_length);
}

extern "C" CRYPTO_AES_EXPORT int DecryptAES_ECB(int bits, const unsigned char* in, unsigned char* out,
                                                int block_count, const char* key, int key_length) {
  return run_cipher(false, bits, in, out, block_count, key, key_length);
}
