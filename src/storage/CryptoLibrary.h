#pragma once

// The cryptographic library of the encrypted pages (the system's OpenSSL
// libcrypto), opened the first time a key, a temporary file or the start-up
// warm-up needs it rather than when the program starts: most of a start
// goes by before the first database is opened, and the library is large.
//
// The functions keep their library names; a call reads
// `Crypto().EVP_EncryptUpdate(...)`. An entry point of the encrypted pages
// (a key, a temporary file) asks `LoadCryptoLibrary` first and fails as a
// failed cipher does when the library cannot be opened; the code behind it
// uses `Crypto()`.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstddef>

namespace Kvarn::Storage {

#define KVARN_CRYPTO_FUNCTIONS(X)                                                                                  \
  X(OPENSSL_init_crypto)                                                                                           \
  X(CRYPTO_memcmp)                                                                                                 \
  X(RAND_bytes)                                                                                                    \
  X(RAND_status)                                                                                                   \
  X(EVP_MD_fetch)                                                                                                  \
  X(EVP_MD_free)                                                                                                   \
  X(EVP_CIPHER_fetch)                                                                                              \
  X(EVP_CIPHER_free)                                                                                               \
  X(EVP_CIPHER_CTX_new)                                                                                            \
  X(EVP_CIPHER_CTX_free)                                                                                           \
  X(EVP_CIPHER_CTX_set_padding)                                                                                    \
  X(EVP_CipherInit_ex)                                                                                             \
  X(EVP_EncryptInit_ex)                                                                                            \
  X(EVP_EncryptUpdate)                                                                                             \
  X(EVP_DecryptUpdate)                                                                                             \
  X(EVP_aes_128_ecb)                                                                                               \
  X(EVP_aes_192_ecb)                                                                                               \
  X(EVP_aes_256_ecb)                                                                                               \
  X(EVP_aes_128_cbc)                                                                                               \
  X(EVP_aes_192_cbc)                                                                                               \
  X(EVP_aes_256_cbc)                                                                                               \
  X(EVP_aes_128_ctr)                                                                                               \
  X(EVP_aes_192_ctr)                                                                                               \
  X(EVP_aes_256_ctr)                                                                                               \
  X(EVP_sha256)                                                                                                    \
  X(EVP_md5)                                                                                                       \
  X(EVP_MD_CTX_new)                                                                                                \
  X(EVP_MD_CTX_free)                                                                                               \
  X(EVP_DigestInit_ex)                                                                                             \
  X(EVP_DigestUpdate)                                                                                              \
  X(EVP_DigestFinal_ex)                                                                                            \
  X(EVP_Digest)

/// The library's functions that the encrypted pages call.
struct TCryptoLibrary {
#define KVARN_CRYPTO_POINTER(name) decltype(&::name) name = nullptr;
  KVARN_CRYPTO_FUNCTIONS(KVARN_CRYPTO_POINTER)
#undef KVARN_CRYPTO_POINTER
};

/// The library, opened on the first call (from any thread; a call made
/// while another thread opens it waits for it); null when it cannot be
/// opened or lacks a function, which is logged once.
const TCryptoLibrary* LoadCryptoLibrary();

/// The library that `LoadCryptoLibrary` opened; only behind a successful
/// `LoadCryptoLibrary`.
const TCryptoLibrary& Crypto();

/// Overwrites `size` bytes at `data` with zeros, in a way the compiler keeps
/// (key material, derived keys).
void SecureZero(void* data, std::size_t size);

}  // namespace Kvarn::Storage
