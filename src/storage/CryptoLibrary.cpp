#include "CryptoLibrary.h"

#include "DevLog.h"

#include <openssl/opensslv.h>

#include <QString>

#include <dlfcn.h>
#include <type_traits>
#include <string.h>

namespace Kvarn::Storage {
namespace {

#define KVARN_STRINGIFY_(x) #x
#define KVARN_STRINGIFY(x) KVARN_STRINGIFY_(x)
// The library of the major version the program is built against, found by
// the system's loader as any library the program links.
constexpr const char* kLibraryName = "libcrypto.so." KVARN_STRINGIFY(OPENSSL_VERSION_MAJOR);

struct TLoaded {
  TCryptoLibrary functions;
  bool complete = false;
};

TLoaded Open() {
  TLoaded loaded;
  // Local: its symbols stay out of the program's global scope. Never closed.
  void* handle = dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    Morvex::DevLog::Error(QStringLiteral("Cipher: %1 cannot be loaded: %2")
                              .arg(QString::fromLatin1(kLibraryName), QString::fromLocal8Bit(why ? why : "")));
    return loaded;
  }
  bool complete = true;
  auto resolve = [&](auto& pointer, const char* name) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(handle, name));
    if (!pointer) {
      complete = false;
      Morvex::DevLog::Error(
          QStringLiteral("Cipher: %1 lacks %2").arg(QString::fromLatin1(kLibraryName), QString::fromLatin1(name)));
    }
  };
#define KVARN_CRYPTO_RESOLVE(name) resolve(loaded.functions.name, #name);
  KVARN_CRYPTO_FUNCTIONS(KVARN_CRYPTO_RESOLVE)
#undef KVARN_CRYPTO_RESOLVE
  loaded.complete = complete;
  return loaded;
}

const TLoaded& Loaded() {
  static const TLoaded loaded = Open();
  return loaded;
}

}  // namespace

const TCryptoLibrary* LoadCryptoLibrary() {
  const TLoaded& loaded = Loaded();
  return loaded.complete ? &loaded.functions : nullptr;
}

const TCryptoLibrary& Crypto() { return Loaded().functions; }

void SecureZero(void* data, std::size_t size) { explicit_bzero(data, size); }

}  // namespace Kvarn::Storage
