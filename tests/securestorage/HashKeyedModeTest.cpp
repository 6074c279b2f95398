// tHash's keyed mode with the test SHA-1 against HMAC-SHA1's published
// answers (vectors/hmac-sha1.txt).

#include <gtest/gtest.h>

#include "CipherTestSupport.h"
#include "YarrowTestSupport.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// Line is the vector's place in the file, for the trace of a failure.
struct tHmacVector {
  int Line;
  tBytes Key, Data, Digest;
};

std::vector<tHmacVector> ReadHmacVectors(const std::string& aPath) {
  std::ifstream file(aPath);
  std::vector<tHmacVector> vectors;
  std::string line;
  // The count goes up for skipped lines too, so it matches what an editor shows.
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key, data, digest;
    fields >> key >> data >> digest;
    vectors.push_back({number, FromHex(key), FromHex(data), FromHex(digest)});
  }
  return vectors;
}

tRef<iSecretKey> KeyOf(const tBytes& aBytes) {
  tRef<iSecretKey> key = tSecretKey::Create("");
  key->SetKey(aBytes.data(), std::int32_t(aBytes.size()), 0);
  return key;
}

TEST(HashKeyedModeTest, MatchesThePublishedHmacSha1Answers) {
  const std::vector<tHmacVector> vectors = ReadHmacVectors(KVARN_SOURCE_DIR "/tests/securestorage/vectors/hmac-sha1.txt");
  // A file that cannot be opened gives an empty list, and the loop below would then pass without
  // testing anything.
  ASSERT_EQ(vectors.size(), 7u);
  for (const tHmacVector& v : vectors) {
    SCOPED_TRACE("line " + std::to_string(v.Line));
    std::unique_ptr<tHash> hash = kTestSHA1.Create();
    // HMAC hashes a block made from the key ahead of the data, so the key and then SetUp must come
    // before the first HashBytes.
    hash->SetKey(KeyOf(v.Key));
    hash->SetUp();
    hash->HashBytes(v.Data);
    tBytes digest;
    hash->DoneBytes(digest);
    EXPECT_EQ(ToHex(digest), ToHex(v.Digest));
  }
}

TEST(HashKeyedModeTest, AKeyLongerThanABlockIsReplacedByItsDigest) {
  struct tCase {
    std::size_t Length;
    bool Replaced;
  };
  // SHA-1 works on blocks of 64 bytes. A key of 64 fits and is kept as it is; one of 65 gives way
  // to its digest of 20 bytes.
  for (const tCase& c : {tCase{64, false}, tCase{65, true}}) {
    SCOPED_TRACE(c.Length);
    const tBytes bytes = RandomBytes(c.Length, 3);
    std::unique_ptr<tHash> hash = kTestSHA1.Create();
    const tRef<iSecretKey> key = KeyOf(bytes);
    hash->SetKey(key);
    // A second hash without a key gives the plain digest to compare with.
    std::unique_ptr<tHash> plain = kTestSHA1.Create();
    plain->HashBytes(bytes);
    tBytes digest;
    plain->DoneBytes(digest);
    const tBytes expected = c.Replaced ? digest : bytes;
    // Read back from the hash's own key, which shows the replacement directly and not only through
    // a digest.
    const tBytes held(hash->Key()->GetKey(), hash->Key()->GetKey() + hash->Key()->GetKeyLen());
    EXPECT_EQ(ToHex(held), ToHex(expected));
    // The caller's key object keeps its bytes.
    EXPECT_EQ(key->GetKeyLen(), std::int32_t(c.Length));
  }
}

}  // namespace
