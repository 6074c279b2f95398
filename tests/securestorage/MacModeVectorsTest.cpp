// The published answers of the MACs and authenticated modes, read from
// vectors/cmac.txt, xcbc.txt and eax.txt: each case through the paddings
// (the data fed in pieces, then checked on the receiving side) and, for
// the MACs, through the unit's MAC routine.

#include <gtest/gtest.h>

#include "CipherTestSupport.h"
#include "stLifecycle.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

struct tModeVector {
  std::string Where;
  std::string Kind;
  std::vector<tBytes> Fields;
};

// Takes the first word of a line as the kind and decodes the rest from hex into Fields. Blank
// lines and lines starting with # are skipped but still counted, so Where names the true line in
// the file. A file that cannot be opened gives an empty vector, not a failure.
std::vector<tModeVector> ReadModeVectors(const std::string& aName) {
  std::ifstream file(KVARN_SOURCE_DIR "/tests/securestorage/vectors/" + aName);
  std::vector<tModeVector> vectors;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    tModeVector v{aName + " line " + std::to_string(number), {}, {}};
    words >> v.Kind;
    for (std::string word; words >> word;) v.Fields.push_back(FromHex(word));
    vectors.push_back(v);
  }
  return vectors;
}

// Fields are key, message and expected MAC. The same answer is asked for three times: from the
// padding's final buffer, from the check on the receiving side and from BlockMAC. aMode and aRule
// must name the same algorithm, since one steers the padding and the other the routine.
void MacOfVector(const tModeVector& v, tBlockPaddingMode aMode, tMACRule aRule) {
  SCOPED_TRACE(v.Where);
  const tBytes& key = v.Fields[0];
  const tBytes& message = v.Fields[1];
  const tBytes& expected = v.Fields[2];
  tRef<tTestAES_CBC> cipher = Make<tTestAES_CBC>(key);
  cipher->SetBlockPaddingMode(aMode);
  ASSERT_EQ(cipher->GetBlockPaddingMode(), aMode);
  // EncryptToNil hands back no ciphertext; the message matters here just for the chaining state
  // that the MAC is made from.
  for (const tBytes& piece : Pieces(message, 7)) ASSERT_TRUE(cipher->EncryptToNil(piece.data(), std::int32_t(piece.size())));
  tBytes mac(16);
  cipher->GetFinalBuf(mac.data(), 16);
  EXPECT_EQ(ToHex(mac), ToHex(expected));

  // Starts the second pass from a fresh state; without it the chaining left by the first message
  // would enter this check.
  cipher->SetState({});
  tBytes signedMessage = message;
  signedMessage.insert(signedMessage.end(), expected.begin(), expected.end());
  EXPECT_TRUE(cipher->VerifyFinalBuf(signedMessage.data(), std::int32_t(signedMessage.size())));

  tBytes state(16), routine(16);
  BlockMAC(*cipher, message.data(), std::int32_t(message.size()), state.data(), aRule, routine.data(), 16);
  EXPECT_EQ(ToHex(routine), ToHex(expected));
}

TEST(MacModeVectorsTest, OMAC1OverCBCWithAZeroVectorGivesTheCMACAnswers) {
  tSecureStorageGuard guard;
  const auto vectors = ReadModeVectors("cmac.txt");
  // The fixed count catches a missing or shortened file, over which the loop below would pass
  // without checking anything.
  ASSERT_EQ(vectors.size(), 4u);
  for (const auto& v : vectors) MacOfVector(v, tBlockPaddingMode::bpmOMAC, tMACRule::mrOMAC);
}

TEST(MacModeVectorsTest, XCBCMACGivesItsPublishedAnswers) {
  tSecureStorageGuard guard;
  const auto vectors = ReadModeVectors("xcbc.txt");
  ASSERT_EQ(vectors.size(), 7u);
  for (const auto& v : vectors) MacOfVector(v, tBlockPaddingMode::bpmXCBCMAC, tMACRule::mrXCBC);
}

TEST(MacModeVectorsTest, EAXGivesThePublishedExamplesBothWays) {
  tSecureStorageGuard guard;
  const auto vectors = ReadModeVectors("eax.txt");
  ASSERT_EQ(vectors.size(), 10u);
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.Where);
    // expected is the ciphertext with the 16-byte tag behind it, which is why out gets the tag
    // appended before the comparison.
    const tBytes &key = v.Fields[0], &nonce = v.Fields[1], &header = v.Fields[2], &message = v.Fields[3],
                 &expected = v.Fields[4];
    tRef<tTestAES_EAX> cipher = Make<tTestAES_EAX>(key);
    cipher->SetN(nonce);
    cipher->StartMessage();
    // The header enters the tag alone and yields no output, so it goes through EncryptToNil, after
    // StartMessage and before the first byte of the message.
    for (const tBytes& piece : Pieces(header, 3)) ASSERT_TRUE(cipher->EncryptToNil(piece.data(), std::int32_t(piece.size())));
    tBytes out;
    for (const tBytes& piece : Pieces(message, 5)) {
      tBytes part(piece.size());
      std::int32_t count = std::int32_t(part.size());
      ASSERT_TRUE(cipher->EncryptToBuf(piece.data(), std::int32_t(piece.size()), part.data(), count));
      // A count equal to the input means that no bytes are held back to fill a block.
      ASSERT_EQ(count, std::int32_t(piece.size()));
      out.insert(out.end(), part.begin(), part.end());
    }
    tBytes tag(16);
    cipher->GetFinalBuf(tag.data(), 16);
    out.insert(out.end(), tag.begin(), tag.end());
    EXPECT_EQ(ToHex(out), ToHex(expected));

    // A counter of no bytes wraps at once: the nonce must be given again.
    EXPECT_TRUE(cipher->GetN().empty());
    cipher->SetN(nonce);
    cipher->StartMessage();
    ASSERT_TRUE(cipher->EncryptToNil(header.data(), std::int32_t(header.size())));
    // Sized for ciphertext and tag; count comes back 16 less, as the message's length, and trims
    // the buffer.
    tBytes plain(expected.size());
    std::int32_t count = std::int32_t(plain.size());
    EXPECT_TRUE(cipher->VerifyFinalBuf(expected.data(), std::int32_t(expected.size()), plain.data(), count));
    plain.resize(std::size_t(count));
    EXPECT_EQ(ToHex(plain), ToHex(message));
  }
}

}  // namespace
