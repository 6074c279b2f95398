// The cipher and hash bases: their base behaviour through a small stream
// cipher and a hash of the tests' own, their reference counting, their
// memory lock, and the keyed hash against OpenSSL's HMAC.

#include <gtest/gtest.h>

#include "CipherTestSupport.h"
#include "FreedMemoryWatch.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// XORs every byte with the first key byte; a 4-byte vector; leaves the
// ToBuf operations to the base.
class tXorCipher final : public tCipher {
  KVARN_CIPHER_CLASS(tXorCipher)
public:
  static std::string OID(std::int32_t aKeySize) { return "1.2.3." + std::to_string(aKeySize); }
  static std::string KeyedIVOID(std::int32_t aKeySize) { return "1.2.4." + std::to_string(aKeySize); }
  template <class T>
  static std::int32_t IVLengthOf() {
    return 4;
  }
  void CleanUp() override { fKey = 0; }
  // The state is stored but plays no part in the XOR, so the tests can read from it exactly what
  // the base wrote there.
  tBytes GetState() override { return fState; }
  void SetState(const tBytes& aValue) override { fState = aValue; }
  void SetUp(const void* aKey, std::int32_t aCount) override {
    // The key pointer is read only when there is at least one byte; an empty key becomes 0, which
    // leaves data unchanged.
    fKey = aCount > 0 ? *static_cast<const std::uint8_t*>(aKey) : 0;
    fKeyLength = aCount;
  }
  bool Encrypt(void* aBuf, std::int32_t& aCount) override {
    for (std::int32_t i = 0; i < aCount; ++i) static_cast<std::uint8_t*>(aBuf)[i] ^= fKey;
    return true;
  }
  // XOR with the same byte undoes itself, so one loop serves both directions.
  bool Decrypt(void* aBuf, std::int32_t& aCount) override { return Encrypt(aBuf, aCount); }
  std::int32_t fKeyLength = 0;

private:
  tXorCipher() = default;
  std::uint8_t fKey = 0;
  tBytes fState;
};
const tCipherClassOf<tXorCipher> tXorCipher::Class("tXorCipher");

tRef<tXorCipher> MakeXor(const tBytes& aKey = {0x5A}) { return Make<tXorCipher>(aKey); }

TEST(CipherBaseTest, VectorsStatesAndPositionsOfTheBase) {
  tRef<tXorCipher> cipher = MakeXor();
  const tBytes vector = {1, 2, 3, 4};
  // A vector of the wrong length is refused as a whole: nothing of it is kept, as the still empty
  // vector shows.
  EXPECT_FALSE(cipher->SetVectorBuf(vector.data(), 3));
  EXPECT_TRUE(cipher->GetIVector().empty());
  EXPECT_TRUE(cipher->SetVectorBuf(vector.data(), 4));
  EXPECT_EQ(cipher->GetIVector(), vector);
  EXPECT_EQ(cipher->GetState(), vector);
  tBytes out(6, 0xEE);
  cipher->GetVectorBuf(out.data(), 6);
  // Only the vector's four bytes are copied into the larger buffer; the 0xEE filling shows that
  // the two bytes behind them stay untouched.
  EXPECT_EQ(out, (tBytes{1, 2, 3, 4, 0xEE, 0xEE}));
  EXPECT_FALSE(cipher->Reset(5, false));
  EXPECT_FALSE(cipher->Reset(0, true));
  // The state is changed first so that Reset has something to undo; otherwise the comparison below
  // would hold even if Reset did nothing.
  cipher->SetState({9});
  EXPECT_TRUE(cipher->Reset(0, false));
  EXPECT_EQ(cipher->GetState(), vector);
}

TEST(CipherBaseTest, FrontEndsOfTheBase) {
  tRef<tXorCipher> cipher = MakeXor();
  const tBytes source = {1, 2, 3};
  tBytes destination(3, 0xEE);
  // Room for two bytes cannot take three. The call has to fail before it writes, which the
  // untouched 0xEE filling proves.
  std::int32_t room = 2;
  EXPECT_FALSE(cipher->EncryptToBuf(source.data(), 3, destination.data(), room));
  EXPECT_EQ(destination, tBytes(3, 0xEE));
  room = 3;
  EXPECT_TRUE(cipher->EncryptToBuf(source.data(), 3, destination.data(), room));
  // With the key byte 0x5A: 1 gives 0x5B, 2 gives 0x58 and 3 gives 0x59.
  EXPECT_EQ(destination, (tBytes{0x5B, 0x58, 0x59}));
  EXPECT_TRUE(cipher->EncryptStr({}).empty());
  EXPECT_EQ(cipher->DecryptStr(cipher->EncryptStr(source)), source);

  tRef<iSecretKey> key = tSecretKey::CreateBytes(tBytes{7, 7});
  EXPECT_TRUE(cipher->EncryptIntf(key.Get()));
  // EncryptIntf works on the key object itself, so its bytes change in place: 7 XOR 0x5A is 0x5D.
  EXPECT_EQ(key->GetKeyBytes(), (tBytes{0x5D, 0x5D}));
  // ECB leaves out a partial block and trims the key to what it did.
  tRef<iSecretKey> twenty = tSecretKey::CreateBytes(RandomBytes(20, 20));
  EXPECT_TRUE(Make<tBlowFish_ECB>(RandomBytes(16, 21))->EncryptIntf(twenty.Get()));
  // Blowfish's block has 8 bytes, so 20 bytes hold two whole blocks and 4 bytes over; 2 * 8 = 16
  // remain.
  EXPECT_EQ(twenty->GetKeyLen(), 16);
}

TEST(CipherBaseTest, KeyObjectsChooseBetweenAPlainKeyAndAVectorInFront) {
  struct {
    std::string Algorithm;
    std::int32_t KeyLength;  // what SetUp received
  } const accepted[] = {{"", 6}, {"1.2.3.6", 6}, {"1.2.4.2", 2}};
  for (const auto& c : accepted) {
    tRef<iSecretKey> key = tSecretKey::Create(c.Algorithm);
    key->SetKey(RandomBytes(6, 22).data(), 6, 0);
    tRef<tXorCipher> cipher(dynamic_cast<tXorCipher*>(tXorCipher::Class.CreateIntf(key.Get(), false, true)));
    EXPECT_EQ(cipher->fKeyLength, 6) << c.Algorithm;
    // A key that names no algorithm still leads to an identifier, the plain one for its six bytes.
    // A key that names one gets the same name back from the cipher.
    EXPECT_EQ(cipher->GetCipherOID(), c.Algorithm.empty() ? "1.2.3.6" : c.Algorithm);
  }
  // The vector rides in front of a Blowfish key named by its identifier.
  tRef<iSecretKey> keyed = tSecretKey::Create(std::string(kLibraryOIDArc) + ".1.115");
  keyed->SetKey(RandomBytes(24, 23).data(), 24, 0);
  tRef<iCipher> cbc(tBlowFish_CBC::Class.CreateIntf(keyed.Get(), false, true));
  // Of the 24 bytes the first 8, one Blowfish block, become the chaining state, which leaves 16
  // for the key.
  EXPECT_EQ(ToHex(cbc->GetState()), ToHex(tBytes(keyed->GetKey(), keyed->GetKey() + 8)));

  // This identifier fits neither of the two forms tXorCipher builds, so both ways of keying a
  // cipher from a key object have to refuse it.
  tRef<iSecretKey> other = tSecretKey::Create("1.2.840.113549.3.7");
  other->SetKey("abcdefgh", 8, 0);
  // The exception is caught by hand because its text is checked too; ADD_FAILURE is reached only
  // if nothing was thrown.
  try {
    tXorCipher::Class.CreateIntf(other.Get(), false, true);
    ADD_FAILURE();
  } catch (const eAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("TCipher.CreateIntf: Algorithm mismatch (" ), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("stSecUtils"), std::string::npos) << e.what();
  }
  try {
    MakeXor()->SetUpIntf(other.Get());
    ADD_FAILURE();
  } catch (const eAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("tCipher.SetUpIntf: Algorithm mismatch"), std::string::npos);
  }
}

TEST(CipherBaseTest, ClonesOfClassesWithoutOneAreRefused) {
  tRef<tBlowFish_CBC> blowfish = Make<tBlowFish_CBC>(RandomBytes(16, 24));
  tRef<tXorCipher> xorCipher = MakeXor();
  // Each class is asked to clone an object of the other. The message has to name both, the class
  // asked first and the source's own class second.
  const struct {
    const tCipherClassDescriptor* Class;
    tCipher* Source;
    const char* Message;
  } cases[] = {
      {&tXorCipher::Class, blowfish.Get(), "CreateClone not implemented for class tXorCipher with source tBlowFish_CBC"},
      {&tBlowFish_CBC::Class, xorCipher.Get(), "CreateClone not implemented for class tBlowFish_CBC with source tXorCipher"}};
  for (const auto& c : cases) {
    try {
      c.Class->CreateClone(*c.Source);
      ADD_FAILURE() << c.Message;
    } catch (const eException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(CipherBaseTest, ACipherMadeNotCountedOutlivesItsLastReference) {
  // The last argument, false, turns reference counting off. The raw pointer therefore stays valid
  // after the reference in the inner block has gone, and the test has to free the object itself.
  tCipher* cipher = tBlowFish_CBC::Class.Create(RandomBytes(16, 25).data(), 16, false, false);
  { tRef<iCipher> reference(cipher); }
  EXPECT_EQ(cipher->GetAlgorithmName(), "BlowFish");
  cipher->Free();

  tRef<iCipher> counted(tBlowFish_CBC::Class.Create(RandomBytes(16, 26).data(), 16, false, true));
  try {
    // A counted cipher belongs to its references, so freeing it by hand is refused with an
    // exception. It stays alive, and the reference still releases it at the end of the test.
    dynamic_cast<tCipher*>(counted.Get())->Free();
    ADD_FAILURE();
  } catch (const eException& e) {
    EXPECT_STREQ(e.what(), "Invalid pointer operation");
  }
}

TEST(CipherBaseTest, ACipherKeepsAllOfItsMemoryLockedWhileItLives) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer turns mlock into nothing";
#endif
  // The ciphers' own pages are looked at, not the process's total: other
  // threads lock and unlock theirs meanwhile. A page that an older object
  // shares with a cipher stays locked after the cipher.
  constexpr std::size_t kSize = sizeof(tBlowFish_CBC);
  // The set algorithm needs both inputs sorted, which std::set guarantees.
  const auto minus = [](const std::set<std::uintptr_t>& a, const std::set<std::uintptr_t>& b) {
    std::set<std::uintptr_t> rest;
    std::ranges::set_difference(a, b, std::inserter(rest, rest.end()));
    return rest;
  };
  // Pages that were locked before the first cipher existed are subtracted at the end, since its
  // release need not unlock them.
  const std::set<std::uintptr_t> lockedBefore = LockedPages();
  const void* firstStart = nullptr;
  {
    tRef<tBlowFish_CBC> first = Make<tBlowFish_CBC>(RandomBytes(16, 27));
    // A dynamic_cast to void yields the start of the complete object, even where the pointer
    // refers to a base part inside it. The page range would otherwise begin at the wrong address.
    firstStart = dynamic_cast<const void*>(first.Get());
    // Every page of the object, tables and all, is locked (a lock of the
    // base's size alone would take one page of the two or more).
    const std::set<std::uintptr_t> firstPages = PagesOf(firstStart, kSize);
    // On a single page, a lock of the whole object could not be told from a lock of its first
    // part, so the test stops here if the object does not span two.
    ASSERT_GE(firstPages.size(), 2u);
    EXPECT_EQ(LockedPagesOf(firstStart, kSize), firstPages);
    // Taken while the first cipher lives and before the second is made, so that pages the two
    // share are not expected to be unlocked when the second goes.
    const std::set<std::uintptr_t> lockedWithFirst = LockedPages();
    tRef<tBlowFish_CBC> second = Make<tBlowFish_CBC>(RandomBytes(16, 28));
    const void* const secondStart = dynamic_cast<const void*>(second.Get());
    EXPECT_EQ(LockedPagesOf(secondStart, kSize), PagesOf(secondStart, kSize));
    // Dropping the only reference destroys the second cipher. From here on secondStart is just a
    // number to look up pages with and must not be dereferenced.
    second = nullptr;
    EXPECT_EQ(minus(LockedPagesOf(secondStart, kSize), lockedWithFirst), std::set<std::uintptr_t>());
    // The pages it shared with the first stay locked.
    EXPECT_EQ(LockedPagesOf(firstStart, kSize), firstPages);
  }
  EXPECT_EQ(minus(LockedPagesOf(firstStart, kSize), lockedBefore), std::set<std::uintptr_t>());
}

TEST(CipherBaseTest, NoBlockACipherGivesUpHoldsItsVector) {
  // Sixteen characters fill two 8-byte Blowfish blocks, the vector used here for ABC mode, and
  // form a text that can be recognised in freed memory.
  const std::string secret = "vector-secret-16";
  const tBytes vector(secret.begin(), secret.end());
  tFreedMemoryWatch watch(secret);
  {
    tRef<tBlowFish_ABC> cipher = Make<tBlowFish_ABC>(RandomBytes(16, 35));
    cipher->SetIVector(vector);
    tRef<iCipher> clone = cipher->Clone();
    tBytes state = clone->GetState();
    EXPECT_EQ(state, vector);
    // This copy belongs to the test. Left unwiped, it would be freed with the secret still in it
    // and be counted against the ciphers.
    WipeBytes(state);
  }
  // The watch has to stop before the test returns, because the strings and arrays that hold the
  // secret here are freed then without being wiped.
  watch.Stop();
  EXPECT_EQ(watch.UnwipedBlocks(), 0);
  EXPECT_EQ(watch.BlocksHoldingTheSecret(), 0);
}

// SHA-256 from OpenSSL as a concrete hash of the base.
class tTestSHA256 final : public tHash {
public:
  tTestSHA256(const void* aData, std::int64_t aCount) {
    // SetUp is called from this constructor because virtual calls made while a base is under
    // construction do not reach the overrides here. The context already exists: member
    // initializers run before the constructor's body.
    SetUp();
    HashData(aData, aCount);
  }
  tTestSHA256() { SetUp(); }
  ~tTestSHA256() override { EVP_MD_CTX_free(fContext); }
  tBytes GetDigest() override { return {}; }
  void Compress() override {
    // 64 bytes are one full block of SHA-256.
    const std::uint8_t block[64] = {};
    HashData(block, 64);
  }
  void CleanUp() override {}
  // Starting again on the same context discards whatever was hashed before, so one object can go
  // through several hashes in turn.
  void Init() override { EVP_DigestInit_ex(fContext, EVP_sha256(), nullptr); }
  void Finish(void* aDigest) override { EVP_DigestFinal_ex(fContext, static_cast<unsigned char*>(aDigest), nullptr); }
  tHashAlgorithm Algorithm() const override { return tHashAlgorithm::haSHA256; }
  std::int32_t DigestSize() const override { return 32; }
  void GetContext(void*) override {}
  void HashData(const void* aData, std::int64_t aCount) override {
    EVP_DigestUpdate(fContext, aData, std::size_t(aCount));
  }
  void SetUpContext(const void*) override {}

private:
  EVP_MD_CTX* fContext = EVP_MD_CTX_new();
};

tBytes Sha256(const tBytes& aData) {
  tBytes digest(32);
  EVP_Digest(aData.data(), aData.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
  return digest;
}

TEST(CipherBaseTest, TheKeyedHashIsHMACOrTheSSL3Mix) {
  const tBytes message = RandomBytes(100, 29);
  // The lengths surround the 64-byte block: no key at all, a short key, one that fills the block
  // exactly, one a single byte too long, and one of several blocks.
  for (const std::size_t keyLength : {0, 20, 64, 65, 200}) {
    SCOPED_TRACE(keyLength);
    const tBytes keyBytes = RandomBytes(keyLength, 30);
    tRef<iSecretKey> key = keyLength ? tSecretKey::CreateBytes(keyBytes) : nullptr;
    tTestSHA256 hash;
    hash.SetKey(key);
    // The constructor already began a hash without a key. It has to begin again now that the key
    // is set, because HMAC hashes the padded key ahead of the message.
    hash.SetUp();
    hash.HashBytes(message);
    tBytes digest;
    hash.DoneBytes(digest);
    tBytes expected(32);
    if (keyLength) {
      HMAC(EVP_sha256(), keyBytes.data(), int(keyBytes.size()), message.data(), message.size(), expected.data(),
           nullptr);
      // A long key is replaced in the hash, never in the caller's object.
      EXPECT_EQ(key->GetKeyBytes(), keyBytes);
      // Keys of 65 and 200 bytes shrink to their 32-byte SHA-256 digest, while one of 64 still
      // fits the block and is kept.
      EXPECT_EQ(hash.Key()->GetKeyLen(), keyLength > 64 ? 32 : std::int32_t(keyLength));
    } else {
      expected = Sha256(message);
    }
    EXPECT_EQ(ToHex(digest), ToHex(expected));
  }

  // SSL 3.0: the key replaces the start of each pad.
  const tBytes keyBytes = RandomBytes(20, 31);
  tTestSHA256 ssl3;
  ssl3.SetKeyedHashMethod(tKeyedHashMethod::khmSSL3);
  ssl3.SetKey(tSecretKey::CreateBytes(keyBytes));
  ssl3.SetUp();
  ssl3.HashBytes(message);
  tBytes digest;
  ssl3.DoneBytes(digest);
  // The expected value is built by hand: 20 key bytes and 44 bytes of 0x36 make the first 64-byte
  // block, followed by the message. The outer hash takes the same key with 0x5C and then the inner
  // digest. HMAC would XOR the key into the pad instead.
  tBytes inner = keyBytes, outer = keyBytes;
  inner.resize(64, 0x36);
  inner.insert(inner.end(), message.begin(), message.end());
  outer.resize(64, 0x5C);
  const tBytes innerDigest = Sha256(inner);
  outer.insert(outer.end(), innerDigest.begin(), innerDigest.end());
  EXPECT_EQ(ToHex(digest), ToHex(Sha256(outer)));
  // Keying the hash does not change its identifier, which is still that of plain SHA-256.
  EXPECT_EQ(ssl3.OID(), "2.16.840.1.101.3.4.2.1");
  (void)tHash::CyclesOfCompress<tTestSHA256>();
}

}  // namespace
