// Stored SMTP credentials: the clear text is zero-padded to whole 16-byte blocks, encrypted by the
// crypto library (loaded by name for each call and released after it) and kept as lowercase
// hexadecimal text, two digits per byte, high nibble first.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "common/mailer_ini.h"
#include "crypto/crypto_abi.h"
#include "platform/library.h"

namespace zentari {

namespace {

constexpr int kAesBits = 128;
constexpr std::size_t kMaxClearTextLength = kCredentialBufferSize - 1;  // a zero byte always ends it
constexpr char kHexDigits[] = "0123456789abcdef";

using CredentialBuffer = std::array<unsigned char, kCredentialBufferSize>;

std::size_t block_count_for(std::size_t byte_count) {
  return (byte_count + kCredentialBlockSize - 1) / kCredentialBlockSize;
}

std::string to_hex(const unsigned char* bytes, std::size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0f];
  }
  return text;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a hexadecimal text (either case); nullopt when the text has an odd number of
// characters or anything but hexadecimal digits, i.e. when the stored value is damaged.
std::optional<std::string> from_hex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_value(text[i]);
    const int low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>((high << 4) | low);
  }
  return bytes;
}

// The library with both entry points, or nullptr when either is missing.
struct CryptoLibrary {
  std::optional<platform::Library> library;
  EncryptAES_ECBFn encrypt = nullptr;
  DecryptAES_ECBFn decrypt = nullptr;
};

std::optional<CryptoLibrary> load_crypto(const std::string& name) {
  CryptoLibrary crypto;
  auto loaded = platform::Library::load(name);
  if (!loaded) return std::nullopt;
  crypto.library = std::move(*loaded);
  crypto.encrypt = crypto.library->function<EncryptAES_ECBFn>("EncryptAES_ECB");
  crypto.decrypt = crypto.library->function<DecryptAES_ECBFn>("DecryptAES_ECB");
  if (crypto.encrypt == nullptr || crypto.decrypt == nullptr) return std::nullopt;
  return crypto;
}

}  // namespace

CredentialResult CMailerIni::EncryptCredential(const std::string& clear_text, const std::string& key_string,
                                               std::string& out) const {
  out.clear();
  // The clear text is a C text in every program: it ends at its first zero byte, which is also
  // where decryption ends it.
  const std::size_t length = std::min(clear_text.find('\0'), clear_text.size());
  if (length == 0) return CredentialResult::Ok;
  if (length > kMaxClearTextLength) return CredentialResult::TooLong;

  CredentialBuffer clear{};
  std::copy_n(clear_text.begin(), length, clear.begin());
  const std::size_t blocks = block_count_for(length);

  const std::optional<CryptoLibrary> crypto = load_crypto(crypto_library_);
  if (!crypto) return CredentialResult::LibraryMissing;
  CredentialBuffer cipher{};
  if (crypto->encrypt(kAesBits, clear.data(), cipher.data(), static_cast<int>(blocks), key_string.c_str(),
                      static_cast<int>(key_string.size())) != 0)
    return CredentialResult::CipherFailed;
  out = to_hex(cipher.data(), blocks * kCredentialBlockSize);
  return CredentialResult::Ok;
}

CredentialResult CMailerIni::DecryptCredential(const std::string& stored_text, const std::string& key_string,
                                               std::string& out) const {
  out.clear();
  if (stored_text.empty()) return CredentialResult::Ok;
  const std::optional<std::string> bytes = from_hex(stored_text);
  if (!bytes) return CredentialResult::Damaged;
  if (bytes->size() > kCredentialBufferSize) return CredentialResult::TooLong;

  // A last block that the stored value does not fill is completed with zero bytes.
  CredentialBuffer cipher{};
  std::copy(bytes->begin(), bytes->end(), cipher.begin());
  const std::size_t blocks = block_count_for(bytes->size());

  const std::optional<CryptoLibrary> crypto = load_crypto(crypto_library_);
  if (!crypto) return CredentialResult::LibraryMissing;
  CredentialBuffer clear{};
  if (crypto->decrypt(kAesBits, cipher.data(), clear.data(), static_cast<int>(blocks), key_string.c_str(),
                      static_cast<int>(key_string.size())) != 0)
    return CredentialResult::CipherFailed;
  // The zero bytes that padded the last block end the clear text; a value that decrypts without
  // one is cut so that the text always fits the credential buffer with its terminator.
  const auto* begin = reinterpret_cast<const char*>(clear.data());
  const std::size_t available = std::min(blocks * kCredentialBlockSize, kMaxClearTextLength);
  out.assign(begin, std::find(begin, begin + available, '\0'));
  return CredentialResult::Ok;
}

}  // namespace zentari
