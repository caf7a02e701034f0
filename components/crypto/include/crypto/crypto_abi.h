/* The crypto library's entry points, as the settings program and the mailer bind them by name
   from "RIRARER". C linkage; no exception leaves them.

   Both calls work on whole 16-byte blocks with AES-128 in ECB mode and no padding: `in` holds
   block_count * 16 bytes and exactly that many bytes are written to `out` (which may be `in`).
   `key` is a key string of key_length bytes, not an AES key: the library derives the AES key
   from it (see the library's source). `bits` must be 128.
   Result 0 means success; any other value means nothing usable was written. */
#ifndef ZENTARI_CRYPTO_ABI_H
#define ZENTARI_CRYPTO_ABI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define CRYPTO_AES_OK 0
#define CRYPTO_AES_BAD_ARGUMENT 1 /* bits other than 128, a null pointer, a bad count or length */
#define CRYPTO_AES_FAILED 2       /* the cipher itself failed */

#define CRYPTO_AES_BLOCK_SIZE 16

#if defined(_WIN32)
#define CRYPTO_AES_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define CRYPTO_AES_EXPORT __attribute__((visibility("default")))
#else
#define CRYPTO_AES_EXPORT
#endif

typedef int (*EncryptAES_ECBFn)(int bits, const unsigned char* in, unsigned char* out, int block_count,
                                const char* key, int key_length);
typedef int (*DecryptAES_ECBFn)(int bits, const unsigned char* in, unsigned char* out, int block_count,
                                const char* key, int key_length);

CRYPTO_AES_EXPORT int EncryptAES_ECB(int bits, const unsigned char* in, unsigned char* out, int block_count, const char* key,
                   int key_length);
CRYPTO_AES_EXPORT int DecryptAES_ECB(int bits, const unsigned char* in, unsigned char* out, int block_count, const char* key,
                   int key_length);

#ifdef __cplusplus
}
#endif

#endif
