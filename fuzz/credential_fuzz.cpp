// The mailer settings file's credential decoder on any stored text, and its round trip: a clear
// text that fits is encoded and decoded back unchanged. The crypto library loads from the
// installation folder, where the fuzz targets are built.
#include <fuzzer/FuzzedDataProvider.h>

#include "common/mailer_ini.h"
#include "fuzz_check.h"
#include "platform/library.h"

using namespace zentari;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The mailer loads and releases the crypto library on every call; held here for the whole run,
  // it stays mapped, as the fuzzer's coverage counters inside it must.
  static const auto held = platform::Library::load(kCryptoLibraryName);
  zentari_fuzz::require(held.ok(), "the crypto library loads");
  FuzzedDataProvider input(data, size);
  static const CMailerIni mailer_ini("fuzz-unused.ini");
  const bool user_name = input.ConsumeBool();
  const char* key = user_name ? kUserNameCredentialKey : kPassWordCredentialKey;
  const std::string clear = input.ConsumeRandomLengthString(300);
  const std::string stored = input.ConsumeRemainingBytesAsString();

  std::string decoded;
  mailer_ini.DecryptCredential(stored, key, decoded);
  zentari_fuzz::require(decoded.size() < kCredentialBufferSize, "a decoded credential fits its buffer");

  std::string encoded;
  if (mailer_ini.EncryptCredential(clear, key, encoded) != CredentialResult::Ok) return 0;
  std::string back;
  zentari_fuzz::require(mailer_ini.DecryptCredential(encoded, key, back) == CredentialResult::Ok,
                        "an encoded credential decodes");
  if (clear.find('\0') == std::string::npos) zentari_fuzz::require(back == clear, "the round trip keeps the text");
  return 0;
}
