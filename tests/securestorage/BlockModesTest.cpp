// The block-cipher modes over Blowfish: against references built from
// OpenSSL's Blowfish ECB, piece by piece, positioned, cloned and misused.

#include <gtest/gtest.h>

#include "CipherTestSupport.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// A 16-byte key and an 8-byte vector, the length of one Blowfish block.
const tBytes kKey = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
const tBytes kIV = FromHex("FEDCBA9876543210");

// The bare block function from an independent library, under the same key. The tests build each
// mode's expected output from it, so callers pass whole 8-byte blocks.
tBytes PeerECB(const tBytes& aBlocks) { return OpenSSLBlowfish("BF-ECB", kKey, {}, aBlocks, true); }

// The result has the length of the first argument, and the second must be at least as long.
tBytes Xor(tBytes a, const tBytes& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

// Works in place on its own copy and cuts it to the count the cipher reports. The cipher keeps its
// state, so a second call on the same object continues the message.
tBytes Crypt(iCipher& aCipher, tBytes aData, bool aDecrypt = false) {
  std::int32_t count = std::int32_t(aData.size());
  EXPECT_TRUE(aDecrypt ? aCipher.Decrypt(aData.data(), count) : aCipher.Encrypt(aData.data(), count));
  aData.resize(std::size_t(count));
  return aData;
}

// The key is always kKey. A ratio of 0 means that SetModeRatio is not called and the class keeps
// its own segment length.
template <class T>
tRef<T> Keyed(const tBytes& aIV, std::int32_t aModeRatio = 0) {
  tRef<T> cipher = Make<T>(kKey);
  if (aModeRatio) cipher->SetModeRatio(aModeRatio);
  cipher->SetIVector(aIV);
  return cipher;
}

TEST(BlockModesTest, CounterModesEncryptTheCounterBlocksAsOpenSSLsECBDoes) {
  // The low half is one below its maximum, so the second counter block of CTR, and the third of
  // the SSH fill, carries into the high half.
  const tBytes iv = FromHex("00000000FFFFFFFE");
  // 45 bytes are five blocks and 5 bytes more, so six counter blocks are needed and the last is
  // used in part.
  const tBytes plain = RandomBytes(45, 1);
  // Counter blocks from the vector + 1 (CTR) and from the vector itself
  // (SSH counter fill), the carry crossing the 32-bit words.
  tBytes fromNext, fromVector;
  // Writes each counter with its highest byte first. For i = 1 the first list gets
  // 0000000100000000 and the second 00000000FFFFFFFF.
  for (std::uint64_t i = 0; i < 6; ++i) {
    for (int k = 7; k >= 0; --k) fromNext.push_back(std::uint8_t((0x00000000FFFFFFFFull + i) >> (8 * k)));
    for (int k = 7; k >= 0; --k) fromVector.push_back(std::uint8_t((0x00000000FFFFFFFEull + i) >> (8 * k)));
  }
  tBytes ctrStream = PeerECB(fromNext);
  ctrStream.resize(plain.size());
  EXPECT_EQ(ToHex(Crypt(*Keyed<tBlowFish_CTR>(iv), plain)), ToHex(Xor(plain, ctrStream)));

  tRef<tBlowFish_SSHCTR> ssh = Make<tBlowFish_SSHCTR>(kKey);
  ssh->SetVectorBuf(iv.data(), 8);
  tRef<iSecretKey> stream = ssh->GenerateKeyStream(45);
  tBytes expected = PeerECB(fromVector);
  expected.resize(45);
  EXPECT_EQ(ToHex(stream->GetKeyBytes()), ToHex(expected));
  // In this mode the stream is also queued in the cipher, besides being returned.
  EXPECT_EQ(ssh->PendingKeyStreams(), 1u);
}

TEST(BlockModesTest, ZeroVectorsStartCTRAtOneAndTheSSHFillAtZero) {
  const tBytes zero(8, 0);
  tBytes one(8, 0);
  one[7] = 1;
  // Encrypting zeros yields the key stream itself. CTR raises the counter before its first use, so
  // a zero vector gives the encryption of block 1, while the SSH fill below uses the vector as it
  // is.
  EXPECT_EQ(ToHex(Crypt(*Keyed<tBlowFish_CTR>(zero), zero)), ToHex(PeerECB(one)));
  tRef<tBlowFish_SSHCTR> ssh = Make<tBlowFish_SSHCTR>(kKey);
  ssh->SetState(zero);
  EXPECT_EQ(ToHex(ssh->GenerateKeyStream(8)->GetKeyBytes()), ToHex(PeerECB(zero)));
}

TEST(BlockModesTest, CFBInOneByteSegmentsFollowsTheShiftRegister) {
  const tBytes plain = RandomBytes(37, 2);
  tBytes reference, r = kIV;
  // Each step encrypts the register, takes the first byte of the result as key stream, then drops
  // the register's oldest byte and appends the new ciphertext byte. Decryption needs the same
  // register, so it too must append the ciphertext byte, not the plain one.
  for (std::uint8_t p : plain) {
    const std::uint8_t c = p ^ PeerECB(r)[0];
    reference.push_back(c);
    r.erase(r.begin());
    r.push_back(c);
  }
  EXPECT_EQ(ToHex(Crypt(*Keyed<tBlowFish_CFB>(kIV, 1), plain)), ToHex(reference));
  EXPECT_EQ(ToHex(Crypt(*Keyed<tBlowFish_CFB>(kIV, 1), reference, true)), ToHex(plain));
}

TEST(BlockModesTest, ABCFollowsItsEquationsAndDecryptsBack) {
  const tBytes iv = RandomBytes(16, 3);
  const tBytes plain = RandomBytes(40, 4);
  // C(i) = E(C(i-1) xor H(i)) xor H(i-1), H(i) = H(i-1) xor P(i).
  tBytes h(iv.begin(), iv.begin() + 8), c(iv.begin() + 8, iv.end()), reference;
  for (std::size_t i = 0; i < plain.size(); i += 8) {
    // H(i-1) is needed once more after h is replaced, as the last term of the ciphertext.
    const tBytes previous = h;
    h = Xor(h, tBytes(plain.begin() + i, plain.begin() + i + 8));
    c = Xor(PeerECB(Xor(c, h)), previous);
    reference.insert(reference.end(), c.begin(), c.end());
  }
  EXPECT_EQ(ToHex(Crypt(*Keyed<tBlowFish_ABC>(iv), plain)), ToHex(reference));
  EXPECT_EQ(ToHex(Crypt(*Keyed<tBlowFish_ABC>(iv), reference, true)), ToHex(plain));
}

// Every mode as one class and segment length.
struct tModeCase {
  const char* Name;
  // Each call gives a new cipher in the same starting state, so results of separate runs can be
  // compared.
  std::function<tRef<tBlockCipher>()> Make;
};

template <class T>
tModeCase ModeCase(const char* aName, std::int32_t aModeRatio = 0) {
  return {aName, [aModeRatio] {
            // ABC takes two blocks of vector, so all modes are given 16 bytes.
            tRef<T> cipher = Keyed<T>(RandomBytes(16, 5), aModeRatio);
            return tRef<tBlockCipher>(cipher.Get());
          }};
}

// Segments of 3 and 5 bytes do not divide the 8-byte block, so segment and block boundaries drift
// apart.
const std::vector<tModeCase> kModeCases = {
    ModeCase<tBlowFish_ECB>("ECB"), ModeCase<tBlowFish_CBC>("CBC"),    ModeCase<tBlowFish_CFB>("CFB"),
    ModeCase<tBlowFish_CFB>("CFB3", 3), ModeCase<tBlowFish_OFB>("OFB"), ModeCase<tBlowFish_OFB>("OFB5", 5),
    ModeCase<tBlowFish_CTR>("CTR"), ModeCase<tBlowFish_CTR>("CTR3", 3), ModeCase<tBlowFish_ABC>("ABC")};

// The message through EncryptToBuf (or DecryptToBuf) in pieces of the
// given sizes, cycling; the whole output.
tBytes InPieces(tBlockCipher& aCipher, const tBytes& aData, const std::vector<int>& aSizes, bool aDecrypt) {
  tBytes out(aData.size());
  std::size_t read = 0, written = 0;
  for (std::size_t k = 0; read < aData.size(); ++k) {
    // The sizes repeat until the data ends, and the last piece is cut to what remains. With 1, 3,
    // 5, 7, 11 and 296 bytes, ten rounds take 270, the next four pieces 16, and the last is 10
    // instead of 11. Sizes must be positive, or the loop would not advance.
    const std::int32_t n = std::int32_t(std::min<std::size_t>(aSizes[k % aSizes.size()], aData.size() - read));
    // Goes in as the room left and comes back as the bytes written. A block mode holds back
    // partial blocks, so the written count can lag behind the read count until a block is full.
    std::int32_t count = std::int32_t(out.size() - written);
    const bool done = aDecrypt ? aCipher.DecryptToBuf(aData.data() + read, n, out.data() + written, count)
                               : aCipher.EncryptToBuf(aData.data() + read, n, out.data() + written, count);
    EXPECT_TRUE(done);
    read += std::size_t(n);
    written += std::size_t(count);
  }
  EXPECT_EQ(written, aData.size());
  return out;
}

TEST(BlockModesTest, EveryModeGivesTheSameBytesWhateverThePieces) {
  // A whole number of blocks, so the block modes hold nothing back at the end and the output is as
  // long as the input.
  const tBytes plain = RandomBytes(8 * 37, 6);
  const std::vector<std::vector<int>> pieces = {{int(plain.size())}, {1}, {3}, {5}, {1, 3, 5, 7, 11}, {8, 16, 13}};
  for (const tModeCase& mode : kModeCases) {
    SCOPED_TRACE(mode.Name);
    const tBytes whole = InPieces(*mode.Make(), plain, pieces[0], false);
    // Guards against a cipher that merely copies, which would pass all the comparisons below.
    EXPECT_NE(ToHex(whole), ToHex(plain));
    for (const auto& sizes : pieces) {
      EXPECT_EQ(ToHex(InPieces(*mode.Make(), plain, sizes, false)), ToHex(whole)) << sizes.size();
      EXPECT_EQ(ToHex(InPieces(*mode.Make(), whole, sizes, true)), ToHex(plain)) << sizes.size();
    }
    // The raw in-place operation gives the same bytes.
    tRef<tBlockCipher> raw = mode.Make();
    EXPECT_EQ(ToHex(Crypt(*raw, plain)), ToHex(whole));
  }
}

TEST(BlockModesTest, ResetContinuesTheStreamModesAtThatPosition) {
  const tBytes plain = RandomBytes(40, 7);
  for (const tModeCase& mode : {ModeCase<tBlowFish_CTR>("CTR"), ModeCase<tBlowFish_OFB>("OFB")}) {
    const tBytes whole = Crypt(*mode.Make(), plain);
    // 8 and 16 are block boundaries; 10 and 23 lie 2 and 7 bytes into a block, where the cipher
    // must also skip the start of that block's key stream.
    for (const std::int64_t position : {8, 10, 16, 23}) {
      SCOPED_TRACE(std::string(mode.Name) + " at " + std::to_string(position));
      tRef<tBlockCipher> cipher = mode.Make();
      // Leaves the cipher inside its first block, so Reset must also drop the unused key stream
      // there.
      Crypt(*cipher, RandomBytes(3, 8));
      EXPECT_TRUE(cipher->Reset(position, false));
      const tBytes rest = Crypt(*cipher, tBytes(plain.begin() + position, plain.end()));
      EXPECT_EQ(ToHex(rest), ToHex(tBytes(whole.begin() + position, whole.end())));
    }
  }
}

TEST(BlockModesTest, ResetToAnotherPositionInECBOrCBCChangesNothing) {
  tRef<tBlowFish_CBC> cbc = Keyed<tBlowFish_CBC>(kIV);
  // Moves the chaining state away from the vector, so the checks can tell an untouched state from
  // one that was set back.
  Crypt(*cbc, RandomBytes(16, 9));
  const tBytes state = cbc->GetState();
  EXPECT_FALSE(cbc->Reset(8, false));
  EXPECT_EQ(cbc->GetState(), state);
  EXPECT_TRUE(cbc->Reset(0, false));
  EXPECT_EQ(cbc->GetState(), kIV);
  EXPECT_FALSE(Keyed<tBlowFish_ECB>({})->Reset(16, false));
}

TEST(BlockModesTest, ACloneMadeInTheMiddleOfCBCContinuesTheChaining) {
  const tBytes plain = RandomBytes(64, 10);
  tRef<tBlowFish_CBC> source = Keyed<tBlowFish_CBC>(kIV);
  // After three blocks the chaining value is the third ciphertext block, which the clone must take
  // over instead of the original vector.
  const tBytes first = Crypt(*source, tBytes(plain.begin(), plain.begin() + 24));
  tRef<iCipher> clone = source->Clone();
  EXPECT_EQ(clone->GetCipherClass(), &tBlowFish_CBC::Class);
  EXPECT_TRUE(clone->GetCipherOID().empty());
  const tBytes rest(plain.begin() + 24, plain.end());
  // Both continue with the same bytes. If they shared their state, whichever ran second would give
  // another result.
  EXPECT_EQ(ToHex(Crypt(*clone, rest)), ToHex(Crypt(*source, rest)));
}

TEST(BlockModesTest, EdgeCasesOfCountsStatesAndSegments) {
  tBytes twenty = RandomBytes(20, 11);
  std::int32_t count = 20;
  EXPECT_TRUE(Make<tBlowFish_ECB>(kKey)->Encrypt(twenty.data(), count));
  // The raw call handles whole blocks only: of 20 bytes it encrypts 16 and says so in the count.
  EXPECT_EQ(count, 16);

  tRef<tBlowFish_CFB> cfb = Make<tBlowFish_CFB>(kKey);
  // Ratios 1 to 7 are kept; zero, negative values and those above the block length become the full
  // 8 bytes.
  struct {
    std::int32_t Given, Stored;
  } const ratios[] = {{0, 8}, {8, 8}, {-3, 8}, {9, 8}, {3, 3}, {1, 1}, {7, 7}};
  for (const auto& ratio : ratios) {
    cfb->SetModeRatio(ratio.Given);
    EXPECT_EQ(cfb->ModeRatio(), ratio.Stored) << ratio.Given;
  }

  tRef<tBlowFish_ABC> abc = Make<tBlowFish_ABC>(kKey);
  // The state is 16 bytes long, and the 10 bytes given are filled up with zeros.
  abc->SetState(FromHex("FFFFFFFFFFFFFFFFFFFF"));
  EXPECT_EQ(ToHex(abc->GetState()), "FFFFFFFFFFFFFFFFFFFF000000000000");
  tBytes vector(20, 0xEE);
  // More is asked for than there is: 16 bytes are copied and the last four keep their EE.
  abc->GetVectorBuf(vector.data(), 20);
  EXPECT_EQ(ToHex(vector), "FFFFFFFFFFFFFFFFFFFF000000000000EEEEEEEE");
}

TEST(BlockModesTest, KeyMaterialCarriesTheVectorInFront) {
  const tBytes material = FromHex("00112233445566778899AABBCCDDEEFF");
  // With true, the first 8 bytes are taken as the vector and the other 8 as the key. The cipher
  // set up in two steps below must therefore encrypt alike.
  tRef<tBlowFish_CBC> keyed = Make<tBlowFish_CBC>(material, true);
  EXPECT_EQ(ToHex(keyed->GetState()), "0011223344556677");
  tRef<tBlowFish_CBC> separate = Make<tBlowFish_CBC>(FromHex("8899AABBCCDDEEFF"));
  separate->SetVectorBuf(material.data(), 8);
  const tBytes data = RandomBytes(24, 12);
  EXPECT_EQ(ToHex(Crypt(*keyed, data)), ToHex(Crypt(*separate, data)));
  // 24 bytes less the vector leave a 16-byte key, and the identifier follows that key size, not
  // the length of the whole material.
  EXPECT_EQ(Make<tBlowFish_CBC>(RandomBytes(24, 13), true)->GetCipherOID(), std::string(kLibraryOIDArc) + ".1.115");

  // Positions count from the vector that came with the key.
  const tBytes ctrMaterial = RandomBytes(24, 32);
  const tBytes plain = RandomBytes(30, 33);
  const tBytes whole = Crypt(*Make<tBlowFish_CTR>(ctrMaterial, true), plain);
  tRef<tBlowFish_CTR> ctr = Make<tBlowFish_CTR>(ctrMaterial, true);
  Crypt(*ctr, plain);
  EXPECT_TRUE(ctr->Reset(10, false));
  // Skips 20 hex digits, which are the first 10 bytes.
  EXPECT_EQ(ToHex(Crypt(*ctr, tBytes(plain.begin() + 10, plain.end()))), ToHex(whole).substr(20));
  EXPECT_TRUE(ctr->Reset(0, false));
  EXPECT_EQ(ToHex(ctr->GetState()), ToHex(tBytes(ctrMaterial.begin(), ctrMaterial.begin() + 8)));

  // Material no longer than the vector gets the message that names both lengths. 12 bytes leave 4
  // for the key, which is too short, and that message gives the minimum for both together.
  struct {
    std::size_t Bytes;
    const char* Message;
  } const refused[] = {
      {8, "The IVLength for tBlowFish_CBC is 8 bytes and the key is 8 bytes. Cannot initialize."},
      {12, "The minimum key and IV size for tBlowFish_CBC is 16 bytes."},
      {0, "The IVLength for tBlowFish_CBC is 8 bytes and the key is 0 bytes. Cannot initialize."}};
  for (const auto& c : refused) {
    try {
      Make<tBlowFish_CBC>(RandomBytes(c.Bytes, 14), true);
      ADD_FAILURE() << c.Bytes;
    } catch (const eException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(BlockModesTest, KeyedVectorIdentifiersLieUnderTheLibrarysArc) {
  struct {
    const tCipherClassDescriptor* Class;
    const char* For16;
    const char* For56;
  } const cases[] = {{&tBlowFish_CTR::Class, "91", "96"},   {&tBlowFish_ABC::Class, "97", "102"},
                     {&tBlowFish_CBC::Class, "115", "120"}, {&tBlowFish_OFB::Class, "121", "126"},
                     {&tBlowFish_CFB::Class, "127", "132"}, {&tBlowFish_ECB::Class, "", ""},
                     {&tBlowFish_SSH::Class, "", ""},       {&tBlowFish_SSHCTR::Class, "", ""}};
  const std::string arc = std::string(kLibraryOIDArc) + ".1.";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Class->ClassName()));
    // An entry without a number expects an empty result, not the bare arc.
    EXPECT_EQ(c.Class->KeyedIVOID(16), *c.For16 ? arc + c.For16 : "");
    EXPECT_EQ(c.Class->KeyedIVOID(56), *c.For56 ? arc + c.For56 : "");
    for (const std::int32_t size : {0, 8, 20, 64}) EXPECT_EQ(c.Class->KeyedIVOID(size), "") << size;
    EXPECT_EQ(c.Class->OID(16), "");
  }
}

TEST(BlockModesTest, RefusedCallsLeaveTheDataAlone) {
  tRef<tBlowFish_CTR> ctr = Keyed<tBlowFish_CTR>(kIV);
  const tBytes source = RandomBytes(16, 15);
  tBytes destination(16, 0xAB);
  // One byte short of what the mode would write; the call must fail before it writes any of it.
  std::int32_t room = 15;
  EXPECT_FALSE(ctr->EncryptToBuf(source.data(), 16, destination.data(), room));
  EXPECT_EQ(destination, tBytes(16, 0xAB));
  std::int32_t negative = 16;
  EXPECT_FALSE(ctr->EncryptToBuf(source.data(), -1, destination.data(), negative));

  tBytes buffer = source;
  // A negative offset, a range that ends at 17 of 16 bytes, a length beyond the buffer, and a
  // negative length.
  for (const auto& [offset, length] : {std::pair{-1, 4}, {14, 3}, {0, 17}, {4, -2}}) {
    // The calls take these by reference, so each round works on its own copies.
    std::int32_t at = offset, n = length;
    EXPECT_FALSE(ctr->EncryptBytes(buffer, at, n)) << offset << " " << length;
    EXPECT_FALSE(ctr->DecryptBytes(buffer, at, n)) << offset << " " << length;
  }
  EXPECT_EQ(buffer, source);
  std::int32_t at = 4, n = 8;
  EXPECT_TRUE(ctr->EncryptBytes(buffer, at, n));
  // On success the offset moves past the bytes done, from 4 to 12, ready for the next call.
  EXPECT_EQ(at, 12);

  // Raw calls in SSH counter mode are not served; SSH mode has no padding
  // class in this program.
  tRef<tBlowFish_SSHCTR> sshctr = Make<tBlowFish_SSHCTR>(kKey);
  std::int32_t count = 16;
  EXPECT_FALSE(sshctr->Encrypt(buffer.data(), count));
  EXPECT_EQ(buffer.size(), source.size());
  tRef<tBlowFish_SSH> ssh = Make<tBlowFish_SSH>(kKey);
  EXPECT_THROW(ssh->Encrypt(buffer.data(), count), eClassRegistration);
  // CBC gathering: a destination that cannot take the whole blocks.
  tRef<tBlowFish_CBC> cbc = Keyed<tBlowFish_CBC>(kIV);
  room = 8;
  EXPECT_FALSE(cbc->EncryptToBuf(source.data(), 16, destination.data(), room));
}

TEST(BlockModesTest, AnEmptyBlowfishKeyIsRefused) {
  EXPECT_THROW(Make<tBlowFish_ECB>({}), eException);
  // Material that is all vector leaves no bytes for the key.
  EXPECT_THROW(Make<tBlowFish_CBC>(FromHex("0011223344556677"), true), eException);
}

TEST(BlockModesTest, KeyStreamsAreQueuedOnlyWhereTheyAreTaken) {
  tRef<tBlowFish_OFB> ofb = Keyed<tBlowFish_OFB>(kIV);
  tRef<iSecretKey> stream = ofb->GenerateKeyStream(20);
  ASSERT_TRUE(stream);
  // The key stream equals the encryption of zeros from the same vector. Unlike in SSH counter
  // mode, it is handed out without being queued.
  EXPECT_EQ(ToHex(stream->GetKeyBytes()), ToHex(Crypt(*Keyed<tBlowFish_OFB>(kIV), tBytes(20, 0))));
  EXPECT_EQ(ofb->PendingKeyStreams(), 0u);
  tRef<tBlowFish_CTR> ctr = Keyed<tBlowFish_CTR>(kIV);
  EXPECT_TRUE(ctr->GenerateKeyStream(8));
  EXPECT_EQ(ctr->PendingKeyStreams(), 0u);
  // CBC has no key stream to give, so the result is null.
  EXPECT_FALSE(Keyed<tBlowFish_CBC>(kIV)->GenerateKeyStream(8));
}

TEST(BlockModesTest, TheNonePaddingHoldsBackAPartialBlockAndSaysSo) {
  tRef<tBlowFish_CBC> cbc = Keyed<tBlowFish_CBC>(kIV);
  const tBytes data = RandomBytes(13, 16);
  tBytes out(16);
  std::int32_t room = 16;
  EXPECT_TRUE(cbc->EncryptToBuf(data.data(), 13, out.data(), room));
  // Of 13 bytes one block is written and 5 are held back. The length of -1 below marks an ending
  // that cannot be made from them.
  EXPECT_EQ(room, 8);
  EXPECT_EQ(cbc->GetFinalLen(), -1);
  EXPECT_FALSE(cbc->CanEncrypt());
  try {
    cbc->GetFinal();
    ADD_FAILURE();
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "Unable to process pending input");
  }
  // With bytes held back, the rest cannot be encrypted over itself.
  tBytes inPlace = RandomBytes(16, 34);
  room = 16;
  // The first output block would be made of the 5 held bytes and 3 new ones, and writing its 8
  // bytes here would overwrite 5 input bytes not yet read.
  EXPECT_FALSE(cbc->EncryptToBuf(inPlace.data(), 16, inPlace.data(), room));
  EXPECT_TRUE(cbc->Reset(0, false));
  EXPECT_TRUE(cbc->CanEncrypt());
  EXPECT_EQ(cbc->GetFinalLen(), 0);
  // Whole blocks round-trip through the byte-string forms.
  const tBytes blocks = RandomBytes(24, 17);
  const tBytes sealed = Keyed<tBlowFish_CBC>(kIV)->EncryptStr(blocks);
  EXPECT_EQ(sealed.size(), 24u);
  EXPECT_EQ(Keyed<tBlowFish_CBC>(kIV)->DecryptStr(sealed), blocks);
  // The byte-string form also ends the message, so the 5 bytes left over from 13 raise the error
  // at once.
  EXPECT_THROW(Keyed<tBlowFish_CBC>(kIV)->EncryptStr(data), ePaddingError);
}

// An identity transform with 32-byte blocks in ABC mode.
class tWideABC final : public tBlockCipher {
  KVARN_CIPHER_CLASS(tWideABC)
public:
  static tCipherMode Mode() { return tCipherMode::cmABC; }
  static std::int32_t BlockSize() { return 32; }
  static std::int32_t BlockVectorSize() { return 2; }
  // There is no key schedule, so this class can be made with an empty key, which Blowfish refuses.
  void SetUp(const void*, std::int32_t) override {}
  void EncryptBlock(void*) override {}
  void DecryptBlock(void*) override {}

private:
  // The vector storage is part of the object, so fIV is valid for as long as the object lives.
  tWideABC() { fIV = fVector; }
  std::uint8_t fVector[96] = {};
};
const tCipherClassOf<tWideABC> tWideABC::Class("tWideABC");

TEST(BlockModesTest, ABCDecryptsOnlyBlocksOf8Or16Bytes) {
  tRef<tWideABC> wide = Make<tWideABC>({});
  tBytes data = RandomBytes(64, 18);
  std::int32_t count = 64;
  // Encryption accepts the 32-byte blocks; only the decryption below depends on the block length.
  EXPECT_TRUE(wide->Encrypt(data.data(), count));
  try {
    wide->Decrypt(data.data(), count);
    ADD_FAILURE();
  } catch (const eModeError& e) {
    EXPECT_STREQ(e.what(), "Block length not supported by ABC mode");
  }
}

TEST(BlockModesTest, PaddingsCheckTheirCipher) {
  try {
    tBlockPaddingNone::Class.Create(nullptr);
    ADD_FAILURE();
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "BlockEncryptor must be assigned");
  }
  // The identity cipher of the SSH mode copies once a padding is given.
  tRef<tBlockCipherNoneSSH> none = Make<tBlockCipherNoneSSH>({});
  // The returned padding is not kept here. The cipher itself holds it, as the mode check and the
  // successful call below show.
  tBlockPaddingNone::Class.Create(none.Get());
  EXPECT_EQ(none->GetBlockPaddingMode(), tBlockPaddingMode::bpmNone);
  const tBytes data = RandomBytes(16, 19);
  tBytes out(16);
  std::int32_t room = 16;
  EXPECT_TRUE(none->EncryptToBuf(data.data(), 16, out.data(), room));
  EXPECT_EQ(out, data);
  EXPECT_EQ(room, 16);

  // A padding's second cipher: the same class with its own key.
  tRef<iBlockEncryptor> other = Make<tBlowFish_CBC>(kKey)->CreateBlockEncryptor(kIV.data(), 8, false);
  EXPECT_EQ(other->GetMode(), tCipherMode::cmCBC);
  tBytes block = kKey;
  block.resize(8);
  // Encrypts one block without chaining, so the result matches plain ECB although the mode is CBC.
  other->EncryptBlock(block.data());
  EXPECT_EQ(ToHex(block), ToHex(OpenSSLBlowfish("BF-ECB", kIV, {}, tBytes(kKey.begin(), kKey.begin() + 8), true)));
}

}  // namespace
