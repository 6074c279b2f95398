// Blowfish's published known answers, read from vectors/blowfish.txt: each
// case through the library (both ways) and through OpenSSL's Blowfish.

#include <gtest/gtest.h>

#include "CipherTestSupport.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

struct tVector {
  int Line;
  std::string Mode;
  tBytes Key, IV, Plain, Cipher;
};

std::vector<tVector> ReadVectors(const std::string& aPath) {
  std::ifstream file(aPath);
  std::vector<tVector> vectors;
  std::string line;
  // The number counts skipped lines too, so Line is the position in the file and a failure's trace
  // leads to the case.
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string mode, key, iv, plain, cipher;
    // A line with fewer than five fields leaves the rest as empty strings, which FromHex turns
    // into empty arrays, just as it does "-".
    fields >> mode >> key >> iv >> plain >> cipher;
    vectors.push_back({number, mode, FromHex(key), FromHex(iv), FromHex(plain), FromHex(cipher)});
  }
  return vectors;
}

struct tModeOf {
  const tCipherClassDescriptor* Class;
  const char* OpenSSLName;
};
const std::map<std::string, tModeOf> kModes = {{"ECB", {&tBlowFish_ECB::Class, "BF-ECB"}},
                                               {"CBC", {&tBlowFish_CBC::Class, "BF-CBC"}},
                                               {"CFB", {&tBlowFish_CFB::Class, "BF-CFB"}},
                                               {"OFB", {&tBlowFish_OFB::Class, "BF-OFB"}}};

// The raw in-place operation of a fresh cipher.
tBytes RunCase(const tVector& aVector, bool aEncrypt) {
  // Each call makes its own cipher, so the chaining state left by an encryption cannot reach the
  // decryption after it. A mode missing from kModes makes at() throw, which fails the test.
  tRef<iCipher> cipher(kModes.at(aVector.Mode).Class->Create(aVector.Key.data(), std::int32_t(aVector.Key.size()),
                                                             false, true));
  if (!aVector.IV.empty()) {
    EXPECT_TRUE(cipher->SetVectorBuf(aVector.IV.data(), std::int32_t(aVector.IV.size())));
  }
  tBytes data = aEncrypt ? aVector.Plain : aVector.Cipher;
  // The cipher takes the count by reference and may lower it when it leaves out a partial block;
  // equal counts afterwards show that all the data was processed.
  std::int32_t count = std::int32_t(data.size());
  EXPECT_TRUE(aEncrypt ? cipher->Encrypt(data.data(), count) : cipher->Decrypt(data.data(), count));
  EXPECT_EQ(count, std::int32_t(data.size()));
  return data;
}

TEST(BlowFishVectorsTest, EveryPublishedAnswerComesOutOfTheLibraryAndOfOpenSSL) {
  const std::vector<tVector> vectors = ReadVectors(KVARN_SOURCE_DIR "/tests/securestorage/vectors/blowfish.txt");
  // A file that cannot be opened yields no vectors, and the loop would then pass without checking
  // anything. The number has to change with the file.
  ASSERT_EQ(vectors.size(), 61u);
  for (const tVector& v : vectors) {
    SCOPED_TRACE("vectors/blowfish.txt line " + std::to_string(v.Line));
    EXPECT_EQ(ToHex(RunCase(v, true)), ToHex(v.Cipher));
    EXPECT_EQ(ToHex(RunCase(v, false)), ToHex(v.Plain));
    EXPECT_EQ(ToHex(OpenSSLBlowfish(kModes.at(v.Mode).OpenSSLName, v.Key, v.IV, v.Plain, true)), ToHex(v.Cipher));
  }
}

}  // namespace
