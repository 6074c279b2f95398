// The block paddings and authenticated modes: against OpenSSL's paddings,
// CMAC and CCM, against references built from OpenSSL's ECB, in round
// trips fed in pieces, at the edges the paddings promise, and with bad
// input of every kind (run under AddressSanitizer too).

#include <gtest/gtest.h>

#include "CipherTestSupport.h"
#include "stLifecycle.h"

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

// Keys and vector have 16 bytes each. Ciphers with a shorter vector take its first bytes, so the
// references for Blowfish use the first 8. The second key serves as the wrong one in the bad-input
// cases.
const tBytes kPadKey = FromHex("00112233445566778899AABBCCDDEEFF");
const tBytes kPadKey2 = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F");
const tBytes kPadIV = FromHex("0F1E2D3C4B5A69788796A5B4C3D2E1F0");

// Makes a cipher that is ready for a message: key, then vector if the mode has one, then padding.
// Sender and receiver made this way start from the same state.
template <class T>
tRef<tBlockCipher> Padded(tBlockPaddingMode aPadding, const tBytes& aKey = kPadKey) {
  tRef<T> cipher = Make<T>(aKey);
  const std::int32_t n = T::Class.IVLength();
  // Never copies more than the 16 bytes that kPadIV holds.
  if (n > 0) cipher->SetVectorBuf(kPadIV.data(), std::min<std::int32_t>(n, std::int32_t(kPadIV.size())));
  cipher->SetBlockPaddingMode(aPadding);
  return tRef<tBlockCipher>(cipher);
}

// The cast to a reference throws std::bad_cast for a cipher without these parameters, so no null
// check is needed.
iSSHParameters& Compound(tBlockCipher& aCipher) { return dynamic_cast<iSSHParameters&>(aCipher); }

// Every byte through EncryptToBuf in pieces, then the final buffer.
tBytes Seal(tBlockCipher& aCipher, const tBytes& aData, std::uint32_t aSeed) {
  tBytes out;
  for (const tBytes& piece : Pieces(aData, aSeed)) {
    // A call may return more than it was given, because bytes held back from an earlier piece can
    // complete a block. The 64 spare bytes leave room for that.
    tBytes part(piece.size() + 64);
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    std::int32_t count = std::int32_t(part.size());
    EXPECT_TRUE(aCipher.EncryptToBuf(piece.data(), std::int32_t(piece.size()), part.data(), count));
    out.insert(out.end(), part.begin(), part.begin() + count);
  }
  // Asked after the last piece, since the length depends on what is still held back. It can be -1,
  // as for CTS with less than a block, and the clamp below keeps that from becoming a huge vector
  // size.
  const std::int32_t length = aCipher.GetFinalLen();
  tBytes final(std::size_t(std::max(length, 0)));
  aCipher.GetFinalBuf(final.data(), length);
  out.insert(out.end(), final.begin(), final.end());
  return out;
}

// Whole blocks of the first half through DecryptToBuf in pieces, the rest
// (with the tag of `aTagLength` bytes) through VerifyFinalBuf.
bool Open(tBlockCipher& aCipher, const tBytes& aData, std::int32_t aTagLength, std::uint32_t aSeed, tBytes& aPlain) {
  const std::int32_t b = aCipher.GetBlockSize();
  // Input shorter than its tag gives a body of 0, so everything goes to the final check, which has
  // to refuse it.
  const std::int32_t body = std::max<std::int32_t>(std::int32_t(aData.size()) - aTagLength, 0);
  // Rounds half of the body down to whole blocks. For a body of 21 bytes and a block of 8, 21 / 2
  // is 10 and 10 / 8 * 8 is 8. With a block of 16 the result is 0 and nothing is decrypted ahead.
  const std::size_t first = std::size_t(body / 2 / b * b);
  aPlain.clear();
  for (const tBytes& piece : Pieces(tBytes(aData.begin(), aData.begin() + std::ptrdiff_t(first)), aSeed)) {
    tBytes part(piece.size() + 64);
    std::int32_t count = std::int32_t(part.size());
    if (!aCipher.DecryptToBuf(piece.data(), std::int32_t(piece.size()), part.data(), count)) return false;
    aPlain.insert(aPlain.end(), part.begin(), part.begin() + count);
  }
  // Holds at least the second half of the body and the whole tag, because the final check needs
  // the tag in its own input.
  const tBytes rest(aData.begin() + std::ptrdiff_t(first), aData.end());
  tBytes tail(rest.size() + 64);
  std::int32_t count = std::int32_t(tail.size());
  const bool ok = aCipher.VerifyFinalBuf(rest.data(), std::int32_t(rest.size()), tail.data(), count);
  // The tail is appended even if the check failed, so a caller has to look at the result before
  // using aPlain.
  aPlain.insert(aPlain.end(), tail.begin(), tail.begin() + std::max(count, 0));
  return ok;
}

using tMakePadded = std::function<tRef<tBlockCipher>(tBlockPaddingMode)>;

// Pairs a cipher with its block length. Make returns a new cipher at each call, which matters
// because a final call ends the message and the cipher then needs its state set again.
struct tPaddedMode {
  const char* Name;
  std::int32_t Block;
  tMakePadded Make;
};

template <class T>
tPaddedMode PaddedMode(const char* aName) {
  // The lambda takes only the padding, so the key is always kPadKey. A test that wants another one
  // has to set it afterwards, as OpenExact does.
  return {aName, T::BlockSize(), [](tBlockPaddingMode aPadding) { return Padded<T>(aPadding); }};
}

// The Blowfish entries have blocks of 8 bytes and the AES entries blocks of 16. The lengths and
// byte offsets in the tests below count on this.
const tPaddedMode kBF_ECB = PaddedMode<tBlowFish_ECB>("BF-ECB");
const tPaddedMode kBF_CBC = PaddedMode<tBlowFish_CBC>("BF-CBC");
const tPaddedMode kBF_ABC = PaddedMode<tBlowFish_ABC>("BF-ABC");
const tPaddedMode kBF_CFB = PaddedMode<tBlowFish_CFB>("BF-CFB");
const tPaddedMode kBF_OFB = PaddedMode<tBlowFish_OFB>("BF-OFB");
const tPaddedMode kBF_CTR = PaddedMode<tBlowFish_CTR>("BF-CTR");
const tPaddedMode kAES_CBC = PaddedMode<tTestAES_CBC>("AES-CBC");
const tPaddedMode kAES_ABC = PaddedMode<tTestAES_ABC>("AES-ABC");
const tPaddedMode kAES_CCM = PaddedMode<tTestAES_CCM>("AES-CCM");
const tPaddedMode kAES_EAX = PaddedMode<tTestAES_EAX>("AES-EAX");

// A message for the padding: Zeroes would strip a trailing zero byte.
tBytes MessageOf(std::size_t aLength, std::uint32_t aSeed) {
  tBytes data = RandomBytes(aLength, aSeed);
  // Setting the lowest bit makes the last byte odd and so never zero: 0x00 becomes 0x01 and 0x42
  // becomes 0x43. An empty message has no last byte to change.
  if (!data.empty()) data.back() |= 1;
  return data;
}

// -- The class table -----------------------------------------------------------

TEST(PaddingsTest, EachClassAnswersItsModeNameAndCipherModes) {
  using M = tCipherMode;
  // The refusals are checked against this list too, so a mode left out of it would go unchecked
  // for each padding.
  const std::vector<M> all = {M::cmECB, M::cmCFB,    M::cmCBC, M::cmOFB, M::cmPCFB, M::cmPipedPCFB, M::cmABC,
                              M::cmCTR, M::cmAESWrap, M::cmCCM, M::cmEAX, M::cmSSH,  M::cmSSHCTR};
  struct tRow {
    const tBlockPaddingClassDescriptor* Class;
    tBlockPaddingMode Mode;
    const char* Name;
    std::vector<M> Modes;
  };
  const std::vector<M> blocks = {M::cmECB, M::cmCBC, M::cmABC};
  const tRow rows[] = {
      {&tBlockPaddingZeroes::Class, tBlockPaddingMode::bpmZeroes, "Zeroes", blocks},
      {&tBlockPadding10s::Class, tBlockPaddingMode::bpm10s, "10s", blocks},
      {&tBlockPaddingOMAC::Class, tBlockPaddingMode::bpmOMAC, "OMAC 1", {M::cmCBC, M::cmABC}},
      {&tBlockPaddingXCBCMAC::Class, tBlockPaddingMode::bpmXCBCMAC, "XCBC MAC", {M::cmCBC, M::cmABC}},
      {&tBlockPaddingQuorvel::Class, tBlockPaddingMode::bpmQuorvel, "Quorvel", {M::cmCBC, M::cmPipedPCFB, M::cmABC}},
      {&tBlockPaddingPKCS5::Class, tBlockPaddingMode::bpmPKCS5, "PKCS#5", blocks},
      {&tBlockPaddingSSL3::Class, tBlockPaddingMode::bpmSSL3, "SSL 3.0", blocks},
      {&tBlockPaddingCTS::Class,
       tBlockPaddingMode::bpmCTS,
       "CTS",
       {M::cmECB, M::cmCFB, M::cmCBC, M::cmOFB, M::cmPCFB, M::cmPipedPCFB, M::cmABC, M::cmCTR, M::cmAESWrap}},
      {&tBlockPaddingCCM::Class, tBlockPaddingMode::bpmCCM, "CCM", {M::cmCCM}},
      {&tBlockPaddingEAX::Class, tBlockPaddingMode::bpmEAX, "EAX", {M::cmEAX}},
  };
  for (const tRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(row.Class->Mode(), row.Mode);
    EXPECT_EQ(row.Class->ModeName(), row.Name);
    for (M mode : all) {
      const bool listed = std::find(row.Modes.begin(), row.Modes.end(), mode) != row.Modes.end();
      // Compares in both directions: a listed mode that is refused fails, and so does an unlisted
      // mode that is accepted.
      EXPECT_EQ(row.Class->SupportsCipherMode(mode), listed) << int(mode);
    }
  }
}

TEST(PaddingsTest, CreationNeedsACipherOfASupportedModeAndTheRightBlock) {
  tSecureStorageGuard guard;
  try {
    tBlockPaddingPKCS5::Class.Create(nullptr);
    // Reached only if nothing was thrown. The same pattern is used below wherever the message of
    // the error is checked as well as its type.
    ADD_FAILURE() << "no cipher accepted";
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "BlockEncryptor must be assigned");
  }
  tRef<tBlowFish_ECB> ecb = Make<tBlowFish_ECB>(kPadKey);
  // Creating a padding for a cipher also installs it. Padding() then returns this very object, and
  // the test does not delete it, since it belongs to the cipher.
  tBlockPadding* made = tBlockPaddingSSL3::Class.CreateForCipher(ecb.Get());
  EXPECT_EQ(&ecb->Padding(), made);
  EXPECT_EQ(ecb->GetBlockPaddingMode(), tBlockPaddingMode::bpmSSL3);
  EXPECT_THROW(tBlockPaddingSSL3::Class.CreateForCipher(nullptr), ePaddingError);
  tRef<tBlowFish_CFB> cfb = Make<tBlowFish_CFB>(kPadKey);
  try {
    cfb->SetBlockPaddingMode(tBlockPaddingMode::bpmPKCS5);
    ADD_FAILURE() << "PKCS#5 accepted CFB";
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "Unsupported mode");
  }
  // An 8-byte block: XCBC refuses it and the cipher keeps its padding.
  tRef<tBlowFish_CBC> cbc = Make<tBlowFish_CBC>(kPadKey);
  // Sets a padding that is known to fit, so that the check after the refused change has something
  // to compare with.
  cbc->SetBlockPaddingMode(tBlockPaddingMode::bpmOMAC);
  try {
    cbc->SetBlockPaddingMode(tBlockPaddingMode::bpmXCBCMAC);
    ADD_FAILURE() << "XCBC accepted an 8-byte block";
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "Block Transform not supported by XCBC MAC");
  }
  EXPECT_EQ(cbc->GetBlockPaddingMode(), tBlockPaddingMode::bpmOMAC);
}

// -- Against OpenSSL ------------------------------------------------------------------

TEST(PaddingsTest, PKCS5MatchesOpenSSLsOwnCBCPaddingWithBothBlockLengths) {
  tSecureStorageGuard guard;
  struct tPeer {
    const tPaddedMode& Mode;
    const char* OpenSSLName;
    tBytes IV;
  };
  // OpenSSL takes a vector of exactly one block, hence only the first 8 bytes for Blowfish.
  const tPeer peers[] = {{kAES_CBC, "AES-128-CBC", kPadIV}, {kBF_CBC, "BF-CBC", tBytes(kPadIV.begin(), kPadIV.begin() + 8)}};
  for (const tPeer& peer : peers) {
    const std::int32_t b = peer.Mode.Block;
    // Covers each remainder of the block length, the empty message and the whole multiples. A
    // multiple gets a full block of padding: 16 bytes under Blowfish become 24.
    for (std::int32_t length = 0; length <= 3 * b; ++length) {
      SCOPED_TRACE(std::string(peer.Mode.Name) + " length " + std::to_string(length));
      const tBytes data = RandomBytes(std::size_t(length), std::uint32_t(length));
      const tBytes sealed = Seal(*peer.Mode.Make(tBlockPaddingMode::bpmPKCS5), data, std::uint32_t(length));
      EXPECT_EQ(ToHex(sealed), ToHex(OpenSSLCrypt(peer.OpenSSLName, kPadKey, peer.IV, data, true, true)));
    }
  }
}

TEST(PaddingsTest, OMAC1OverBlowfishMatchesOpenSSLsCMACOverBFCBC) {
  tSecureStorageGuard guard;
  // Several keys, so that the subkeys' doublings carry out of the block.
  for (std::uint32_t k = 0; k < 6; ++k) {
    const tBytes key = RandomBytes(16, 900u + k);
    // CMAC treats a whole last block and a partial one with different subkeys. Lengths from 0 to
    // 24 reach both, with one to three blocks.
    for (std::int32_t length = 0; length <= 24; ++length) {
      SCOPED_TRACE("key " + std::to_string(k) + ", length " + std::to_string(length));
      const tBytes data = RandomBytes(std::size_t(length), 100u + std::uint32_t(length));
      // Not made through Padded, which would set kPadIV. CMAC starts its chain from a zero block,
      // so the vector is left as the cipher was made.
      tRef<tBlowFish_CBC> cipher = Make<tBlowFish_CBC>(key);
      cipher->SetBlockPaddingMode(tBlockPaddingMode::bpmOMAC);
      // EncryptToNil feeds the data without giving cipher text back. The MAC comes from GetFinal
      // alone.
      for (const tBytes& piece : Pieces(data, std::uint32_t(length)))
        ASSERT_TRUE(cipher->EncryptToNil(piece.data(), std::int32_t(piece.size())));
      EXPECT_EQ(ToHex(cipher->GetFinal()), ToHex(OpenSSLCMAC("BF-CBC", key, data)));
    }
  }
}

TEST(PaddingsTest, CCMMatchesOpenSSLsAESCCMForEachWayOfFormingTheNonce) {
  tSecureStorageGuard guard;
  // Set arranges the nonce through the parameters, and Nonce spells out the same bytes for
  // OpenSSL: the message counter first, then the bytes given by SetN.
  struct tNonceForm {
    const char* Name;
    std::function<void(iSSHParameters&)> Set;
    tBytes Nonce;  // as OpenSSL takes it
    int MacLength;
  };
  const tBytes n13 = FromHex("101112131415161718191A1B1C");
  const tBytes n4 = FromHex("A0A1A2A3");
  // Counter, nonce part and length field share 15 bytes. The first form has 7 + 0 + 8, the second
  // 0 + 13 + 2, the third 8 + 4 + 3. OpenSSL's nonce is the first two together, so 7, 13 and 12
  // bytes.
  const tNonceForm forms[] = {
      {"7-byte counter", [](iSSHParameters&) {}, FromHex("00000000000000"), 16},
      {"13-byte nonce, 8-byte MAC", [&](iSSHParameters& c) { c.SetN(n13); c.SetMACLength(8); }, n13, 8},
      {"8-byte counter, 4-byte nonce, 3-byte length",
       [&](iSSHParameters& c) {
         c.SetN(n4);
         dynamic_cast<tBlockPaddingCCM&>(dynamic_cast<tBlockCipher&>(c).Padding()).SetLengthLength(3);
         // Two different bytes in the counter show its byte order: 0x0102 must appear as 01 02 at
         // the end of the 8 counter bytes, just before A0.
         c.SetMessageCounter(0x0102);
         c.SetMACLength(10);
       },
       FromHex("0000000000000102A0A1A2A3"), 10},
  };
  for (const tNonceForm& form : forms) {
    // The lengths lie on and around the ends of the 16-byte blocks, and 0 gives a message that
    // consists of its tag alone.
    for (std::int32_t length : {0, 1, 15, 16, 17, 31, 32, 48, 50}) {
      SCOPED_TRACE(std::string(form.Name) + ", length " + std::to_string(length));
      const tBytes data = RandomBytes(std::size_t(length), 200u + std::uint32_t(length));
      tRef<tBlockCipher> cipher = kAES_CCM.Make(tBlockPaddingMode::bpmCCM);
      iSSHParameters& ccm = Compound(*cipher);
      form.Set(ccm);
      // CCM puts the message length into the first block it authenticates, so the length must be
      // set before StartMessage.
      ccm.SetMessageLength(length);
      ccm.StartMessage();
      EXPECT_EQ(ToHex(Seal(*cipher, data, std::uint32_t(length))), ToHex(OpenSSLCCM(kPadKey, form.Nonce, data, form.MacLength)));
    }
  }
}

TEST(PaddingsTest, TheCCMCounterAdvancesAtTheFinalCallAndAtNewMessageAndFormsTheNextNonce) {
  tSecureStorageGuard guard;
  tRef<tBlockCipher> cipher = kAES_CCM.Make(tBlockPaddingMode::bpmCCM);
  iSSHParameters& ccm = Compound(*cipher);
  const tBytes data = RandomBytes(20, 7);
  struct tStep {
    bool NewMessageAfter;
    std::int64_t CounterAfter;
  };
  std::int64_t counter = 0;
  // The final call adds one and NewMessage adds one more. The counter goes from 0 to 1, then to 2
  // and by NewMessage to 3, then to 4.
  for (const tStep& step : {tStep{false, 1}, tStep{true, 3}, tStep{false, 4}}) {
    SCOPED_TRACE(counter);
    ccm.SetMessageLength(20);
    ccm.StartMessage();
    tBytes nonce = FromHex("00000000000000");
    // The counter is written with its highest byte first, so a small value changes only the last
    // of the seven bytes.
    nonce.back() = std::uint8_t(counter);
    EXPECT_EQ(ToHex(Seal(*cipher, data, 1)), ToHex(OpenSSLCCM(kPadKey, nonce, data, 16)));
    if (step.NewMessageAfter) ccm.NewMessage();
    EXPECT_EQ(ccm.GetMessageCounter(), step.CounterAfter);
    counter = step.CounterAfter;
  }
}

// Nothing in the library declares associated data; a descendant of the
// padding does, as a caller of the padding itself would.
class tCCMWithHeader : public tBlockPaddingCCM {
  KVARN_PADDING_CLASS(tCCMWithHeader)
  void SetAdditionalDataLength(std::int64_t aValue) { fAdditionalDataLength = aValue; }
};
const tBlockPaddingClassOf<tCCMWithHeader> tCCMWithHeader::Class("tCCMWithHeader");

TEST(PaddingsTest, CCMWithAssociatedDataOfEachLengthEncodingMatchesOpenSSL) {
  tSecureStorageGuard guard;
  const tBytes nonce = FromHex("101112131415161718191A1B1C");
  // CCM writes the length of the associated data in front of it, in two bytes below 0xFF00 and in
  // six from there on. With two bytes, a header of 14 exactly fills a block of 16, while 1, 16 and
  // 40 leave a partial block.
  for (std::size_t length : {1u, 14u, 16u, 40u, 0xFF00u}) {
    SCOPED_TRACE("associated data of " + std::to_string(length));
    const tBytes header = RandomBytes(length, 400u + std::uint32_t(length));
    const tBytes data = RandomBytes(19, 401);
    tRef<tTestAES_CCM> cipher = Make<tTestAES_CCM>(kPadKey);
    // Create puts the padding into the cipher, which is why the calls on the cipher below use it.
    // The static_cast holds because this descriptor makes exactly this class.
    auto* ccm = static_cast<tCCMWithHeader*>(tCCMWithHeader::Class.Create(cipher.Get()));
    ccm->SetN(nonce);
    ccm->SetAdditionalDataLength(std::int64_t(length));
    ccm->SetMessageLength(19);
    ccm->StartMessage();
    tBytes out(8);
    std::int32_t count = 8;
    // Message data is refused with false while the declared header is still outstanding.
    EXPECT_FALSE(cipher->EncryptToBuf(data.data(), 8, out.data(), count));  // the header first
    for (const tBytes& piece : Pieces(header, 8)) ASSERT_TRUE(cipher->EncryptToNil(piece.data(), std::int32_t(piece.size())));
    // The extra byte must be refused without entering the MAC, as the comparison with OpenSSL on
    // the next line proves.
    EXPECT_FALSE(cipher->EncryptToNil(header.data(), 1));  // beyond its declared length
    EXPECT_EQ(ToHex(Seal(*cipher, data, 9)), ToHex(OpenSSLCCM(kPadKey, nonce, data, 16, header)));
  }
}

// -- Against references from ECB -------------------------------------------------------

tBytes BFBlock(const tBytes& aBlock) { return OpenSSLBlowfish("BF-ECB", kPadKey, {}, aBlock, true); }

// Runs over the length of the first argument, so the second must be at least as long. CTS relies
// on this when it combines a short tail with a whole block.
tBytes XorBytes(tBytes a, const tBytes& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

// CBC over the whole blocks; the chaining value after them goes to aLast.
tBytes CBCReference(const tBytes& aData, std::size_t aBlocks, tBytes& aLast) {
  tBytes out;
  // With no whole block the chaining value stays the vector. For Quorvel this means that a message
  // under 8 bytes is combined with the encrypted vector.
  aLast = Slice(kPadIV, 0, 8);
  for (std::size_t i = 0; i < aBlocks; ++i) {
    // The cipher text of one block is the chaining value for the next one.
    aLast = BFBlock(XorBytes(Slice(aData, 8 * i, 8), aLast));
    out.insert(out.end(), aLast.begin(), aLast.end());
  }
  return out;
}

TEST(PaddingsTest, CTSAndQuorvelMatchReferencesBuiltFromECB) {
  tSecureStorageGuard guard;
  for (std::size_t length = 0; length <= 32; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const tBytes data = RandomBytes(length, 300u + std::uint32_t(length));
    // For 21 bytes there are 2 whole blocks and a tail of 5.
    const std::size_t whole = length / 8, r = length % 8;
    tBytes v;
    // Quorvel: the tail XOR E(last cipher block), no expansion.
    tBytes quorvel = CBCReference(data, whole, v);
    const tBytes stream = BFBlock(v);
    // Only as many bytes of the encrypted chaining value are used as the tail has. With no tail
    // nothing is added, and the result is plain CBC.
    for (std::size_t i = 0; i < r; ++i) quorvel.push_back(data[8 * whole + i] ^ stream[i]);
    EXPECT_EQ(ToHex(Seal(*kBF_CBC.Make(tBlockPaddingMode::bpmQuorvel), data, 3)), ToHex(quorvel));
    // CTS needs at least one whole block, so the shorter lengths are compared for Quorvel only.
    if (length < 8) continue;
    // CTS: X = the last whole block in CBC; X[0..r) then E(X[r..8) ‖ tail XOR X[0..r)).
    tBytes cts = CBCReference(data, r ? whole - 1 : whole, v);
    if (r) {
      // Here v is the chaining value before the last whole block, because the reference stopped
      // one block early when there is a tail.
      const tBytes x = BFBlock(XorBytes(Slice(data, 8 * (whole - 1), 8), v));
      // The last 8 - r bytes of x are not sent in the clear but go into the final block, ahead of
      // the tail. For 21 bytes, 3 bytes of x and 5 of the tail make 8.
      tBytes last = Slice(x, r, 8 - r);
      const tBytes tail = XorBytes(Slice(data, 8 * whole, r), x);
      last.insert(last.end(), tail.begin(), tail.end());
      // The sizes add up to the message: for 21 bytes, one CBC block of 8, then 5 bytes of x, then
      // the final 8.
      cts.insert(cts.end(), x.begin(), x.begin() + std::ptrdiff_t(r));
      const tBytes y = BFBlock(last);
      cts.insert(cts.end(), y.begin(), y.end());
    }
    EXPECT_EQ(ToHex(Seal(*kBF_CBC.Make(tBlockPaddingMode::bpmCTS), data, 5)), ToHex(cts));
  }
}

// -- Round trips ---------------------------------------------------------------------------

TEST(PaddingsTest, EveryPaddingRoundTripsInEachModeItSupportsForLengthsUpToThreeBlocks) {
  tSecureStorageGuard guard;
  using P = tBlockPaddingMode;
  // MinBlocks is the shortest message in blocks. It is 1 for CTS, which cannot close a message of
  // less than one block, and 0 for the others.
  struct tCase {
    P Padding;
    std::vector<const tPaddedMode*> Modes;
    std::int32_t MinBlocks;
  };
  const std::vector<const tPaddedMode*> blocks = {&kBF_ECB, &kBF_CBC, &kBF_ABC, &kAES_CBC};
  const tCase cases[] = {
      {P::bpmPKCS5, blocks, 0},
      {P::bpmZeroes, blocks, 0},
      {P::bpm10s, blocks, 0},
      {P::bpmSSL3, blocks, 0},
      {P::bpmQuorvel, {&kBF_CBC, &kBF_ABC, &kAES_ABC}, 0},
      {P::bpmCTS, {&kBF_ECB, &kBF_CBC, &kBF_ABC, &kBF_CFB, &kBF_OFB, &kBF_CTR, &kAES_CBC}, 1},
      {P::bpmCCM, {&kAES_CCM}, 0},
      {P::bpmEAX, {&kAES_EAX}, 0},
  };
  for (const tCase& c : cases) {
    for (const tPaddedMode* mode : c.Modes) {
      const std::int32_t b = mode->Block;
      for (std::int32_t length = c.MinBlocks * b; length <= 3 * b; ++length) {
        SCOPED_TRACE(std::string(mode->Name) + " padding " + std::to_string(int(c.Padding)) + " length " +
                     std::to_string(length));
        // The padding is part of the seed, so two paddings do not simply repeat the same message
        // at the same length.
        const tBytes data = MessageOf(std::size_t(length), std::uint32_t(length) * 31u + std::uint32_t(c.Padding));
        const bool compound = c.Padding == P::bpmCCM || c.Padding == P::bpmEAX;
        tRef<tBlockCipher> sender = mode->Make(c.Padding);
        // Sender and receiver are separate ciphers, so the receiver has nothing but the sealed
        // bytes and the shared settings to work from.
        tRef<tBlockCipher> receiver = mode->Make(c.Padding);
        for (tBlockCipher* cipher : {sender.Get(), receiver.Get()}) {
          // Only CCM and EAX have a message length to declare and a message to start. The block
          // paddings work straight after creation.
          if (!compound) continue;
          Compound(*cipher).SetMessageLength(length);
          Compound(*cipher).StartMessage();
        }
        const tBytes sealed = Seal(*sender, data, std::uint32_t(length));
        tBytes plain;
        // The seed differs from the sender's by one, so the receiver does not depend on getting
        // the data in the sender's pieces. CCM and EAX carry a tag of 16 bytes, their MAC length
        // here.
        EXPECT_TRUE(Open(*receiver, sealed, compound ? 16 : 0, std::uint32_t(length) + 1u, plain));
        EXPECT_EQ(ToHex(plain), ToHex(data));
        // These two paddings promise that the cipher text is no longer than the message.
        if (c.Padding == P::bpmQuorvel || c.Padding == P::bpmCTS) {
          EXPECT_EQ(sealed.size(), data.size());
        }
      }
    }
  }
}

TEST(PaddingsTest, AMessageIsRefusedAfterTheFinalCallUntilTheStateIsSetAgain) {
  tSecureStorageGuard guard;
  using P = tBlockPaddingMode;
  for (P padding : {P::bpmPKCS5, P::bpmZeroes, P::bpm10s, P::bpmSSL3, P::bpmQuorvel, P::bpmCTS}) {
    SCOPED_TRACE(int(padding));
    tRef<tBlockCipher> cipher = kBF_CBC.Make(padding);
    // Thirteen bytes are one block and a tail of 5, so each padding has a partial block to handle.
    const tBytes data = MessageOf(13, 9);
    const tBytes first = Seal(*cipher, data, 2);
    // The final call leaves the padding waiting for a new state. Until that comes, data is refused
    // with false and not with an exception.
    EXPECT_TRUE(cipher->Padding().MustInitialize());
    tBytes out(64);
    std::int32_t count = 64;
    EXPECT_FALSE(cipher->EncryptToBuf(data.data(), 13, out.data(), count));
    // Sets the same 8 vector bytes that the cipher was made with, so sealing the same data again
    // must give the same bytes.
    cipher->SetState(Slice(kPadIV, 0, 8));
    EXPECT_FALSE(cipher->Padding().MustInitialize());
    EXPECT_EQ(ToHex(Seal(*cipher, data, 2)), ToHex(first));
  }
  // The MACs: no more data after the final call.
  tRef<tBlockCipher> mac = kAES_CBC.Make(P::bpmXCBCMAC);
  ASSERT_TRUE(mac->EncryptToNil(kPadKey.data(), 16));
  const tBytes tag = mac->GetFinal();
  EXPECT_FALSE(mac->EncryptToNil(kPadKey.data(), 16));
  // An AES cipher takes all 16 bytes here. With the starting vector back in place, the tag of the
  // same block has to come out unchanged.
  mac->SetState(Slice(kPadIV, 0, 16));
  ASSERT_TRUE(mac->EncryptToNil(kPadKey.data(), 16));
  EXPECT_EQ(ToHex(mac->GetFinal()), ToHex(tag));
}

// -- Edge cases ------------------------------------------------------------------------------

TEST(PaddingsTest, TheLastBlockPaddingsFillTheLastBlockAsPromised) {
  tSecureStorageGuard guard;
  // LastBlock holds the last sealed block after a raw decryption, so the padding bytes themselves
  // are compared and not just their removal.
  struct tEdge {
    tBlockPaddingMode Padding;
    tBytes Data;
    std::size_t SealedLength;
    std::string LastBlock;  // decrypted, in hexadecimal
  };
  // PKCS#5 and 10s add a whole block to full data: 16 bytes become 24, and 8 become 16. Under SSL
  // 3.0 three data bytes leave five to fill, and the value is 4, because the last byte counts the
  // padding bytes before it. PKCS#5 would write 5 there.
  const tEdge edges[] = {
      {tBlockPaddingMode::bpmPKCS5, RandomBytes(16, 1), 24, "0808080808080808"},
      {tBlockPaddingMode::bpmSSL3, FromHex("A1A2A3"), 8, "A1A2A30404040404"},
      {tBlockPaddingMode::bpm10s, FromHex("A1A2A3A4A5A6A7A8"), 16, "8000000000000000"},
      {tBlockPaddingMode::bpmZeroes, FromHex("A1A2"), 8, "A1A2000000000000"},
  };
  for (const tEdge& e : edges) {
    SCOPED_TRACE(int(e.Padding));
    const tBytes sealed = Seal(*kBF_ECB.Make(e.Padding), e.Data, 4);
    ASSERT_EQ(sealed.size(), e.SealedLength);
    // In ECB a block does not depend on its neighbours, so the last one can be decrypted alone.
    const tBytes last = OpenSSLBlowfish("BF-ECB", kPadKey, {}, Slice(sealed, sealed.size() - 8, 8), false);
    EXPECT_EQ(ToHex(last), e.LastBlock);
  }
  // Zeroes cannot tell the data's own trailing zeros from the pad.
  const tBytes zeros = FromHex("A1000000");
  tBytes plain;
  // The four bytes are filled up to eight, and the receiver strips all seven zeros behind A1. The
  // check still succeeds, so a caller gets no sign that data bytes were lost.
  EXPECT_TRUE(Open(*kBF_CBC.Make(tBlockPaddingMode::bpmZeroes),
                   Seal(*kBF_CBC.Make(tBlockPaddingMode::bpmZeroes), zeros, 1), 0, 1, plain));
  EXPECT_EQ(ToHex(plain), "A1");
}

TEST(PaddingsTest, CTSOfOneBlockIsThatBlockEncryptedAndOfLessIsRefused) {
  tSecureStorageGuard guard;
  const tBytes block = RandomBytes(8, 3);
  // With nothing to steal from, a single block is encrypted as it is.
  EXPECT_EQ(ToHex(Seal(*kBF_ECB.Make(tBlockPaddingMode::bpmCTS), block, 1)), ToHex(BFBlock(block)));
  tRef<tBlockCipher> cipher = kBF_CBC.Make(tBlockPaddingMode::bpmCTS);
  tBytes out(16);
  std::int32_t count = 16;
  // The seven bytes are accepted, because more could follow. That they are too few shows only at
  // the end, as a length of -1 and then as an exception.
  ASSERT_TRUE(cipher->EncryptToBuf(block.data(), 7, out.data(), count));
  EXPECT_EQ(cipher->GetFinalLen(), -1);
  try {
    cipher->GetFinalBuf(out.data(), 16);
    ADD_FAILURE() << "seven bytes stolen";
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "Too little input for CTS padding");
  }
}

TEST(PaddingsTest, CCMChecksItsParametersAndRefusesAnEightByteBlock) {
  tSecureStorageGuard guard;
  tRef<tBlockCipher> cipher = kAES_CCM.Make(tBlockPaddingMode::bpmCCM);
  iSSHParameters& ccm = Compound(*cipher);
  auto& padding = dynamic_cast<tBlockPaddingCCM&>(cipher->Padding());
  // The defaults fill the 15 bytes with 7 for the counter and 8 for the length field, which leaves
  // none for N.
  EXPECT_EQ(ccm.GetMessageCounterLength(), 7);
  EXPECT_EQ(padding.GetLengthLength(), 8);
  EXPECT_EQ(ccm.GetNLength(), 0);
  EXPECT_EQ(ccm.GetMACLength(), 16);
  EXPECT_EQ(ccm.GetModeValue(), -1);
  // CCM allows even tag lengths from 4 to 16. These four values are ignored without an error, so a
  // caller has to read the length back to know whether it was taken.
  for (std::int32_t wrong : {0, 3, 5, 18}) ccm.SetMACLength(wrong);
  EXPECT_EQ(ccm.GetMACLength(), 16);
  // Counter, nonce part and length field always fill 15 bytes.
  padding.SetLengthLength(16);
  EXPECT_EQ(padding.GetLengthLength(), 8);
  // Ten bytes for N leave five. The counter gives up its room first and goes to 0, and the length
  // field shrinks from 8 to 5.
  ccm.SetNLength(10);
  EXPECT_EQ(ccm.GetMessageCounterLength(), 0);
  EXPECT_EQ(padding.GetLengthLength(), 5);
  // A smaller length field returns its room to the counter: 15 - 10 - 2 is 3. N keeps its length.
  padding.SetLengthLength(2);
  EXPECT_EQ(ccm.GetMessageCounterLength(), 3);
  EXPECT_EQ(ccm.GetNLength(), 10);
  try {
    // SetNLength has only reserved the room. Without the bytes themselves no message can start.
    ccm.StartMessage();
    ADD_FAILURE() << "started without its nonce";
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "Nonce N is not set");
  }
  ccm.SetN(RandomBytes(10, 4));
  ccm.SetMessageLength(5);
  ccm.StartMessage();
  tBytes out(8), tag(16);
  std::int32_t count = 8;
  EXPECT_FALSE(cipher->EncryptToBuf(kPadKey.data(), 6, out.data(), count));  // beyond the declared length
  // Set anew before each call, because the call before may have changed it.
  count = 8;
  // Four of the five declared bytes. The refused call above must have taken none of its six, or
  // these would no longer fit.
  ASSERT_TRUE(cipher->EncryptToBuf(kPadKey.data(), 4, out.data(), count));
  // Returns the text of the padding error, or an empty string if the final call went through.
  auto finalMessage = [&](std::int32_t aCount) {
    try {
      cipher->GetFinalBuf(tag.data(), aCount);
    } catch (const ePaddingError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // Neither of the two refusals ends the message. The buffer of 8 is too small for the 16-byte
  // tag, then one byte is still missing, and after that byte the same call succeeds.
  EXPECT_EQ(finalMessage(8), "Buffer too small");
  EXPECT_EQ(finalMessage(16), "The length of the input data does not match the parameters");
  count = 8;
  ASSERT_TRUE(cipher->EncryptToBuf(kPadKey.data(), 1, out.data(), count));
  EXPECT_EQ(finalMessage(16), "");
  // Only the successful final call has moved the counter; the refused ones have not.
  EXPECT_EQ(ccm.GetMessageCounter(), 1);

  // A one-byte counter wraps after 255 and takes the nonce with it.
  ccm.SetMessageCounterLength(1);
  // Changing the counter's length changes the room for N, so the new length is asked for instead
  // of worked out here.
  ccm.SetN(RandomBytes(std::size_t(ccm.GetNLength()), 5));
  ccm.SetMessageCounter(255);
  // A message without data is allowed and yields just its tag.
  ccm.SetMessageLength(0);
  ccm.StartMessage();
  cipher->GetFinalBuf(tag.data(), 16);
  // From 255 a one-byte counter returns to 0, and with the same N the nonces would begin to
  // repeat. N is therefore dropped, and StartMessage refuses to go on until a new one is set.
  EXPECT_EQ(ccm.GetMessageCounter(), 0);
  EXPECT_TRUE(ccm.GetN().empty());
  EXPECT_THROW(ccm.StartMessage(), ePaddingError);

  try {
    Make<tTestBlowFish_CCM>(kPadKey)->Padding();
    ADD_FAILURE() << "CCM over an 8-byte block";
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "Block Transform not supported by CCM");
  }
}

TEST(PaddingsTest, EAXWithoutStartMessageNeitherChecksNorGivesATag) {
  tSecureStorageGuard guard;
  tRef<tBlockCipher> cipher = kAES_EAX.Make(tBlockPaddingMode::bpmEAX);
  tBytes input = RandomBytes(20, 6), out(20);
  std::int32_t count = 20;
  // Checking without a started message answers false, while asking for a tag throws. The receiving
  // side thus treats it like any other failed check.
  EXPECT_FALSE(cipher->VerifyFinalBuf(input.data(), 20, out.data(), count));
  try {
    cipher->GetFinalBuf(out.data(), 16);
    ADD_FAILURE() << "a tag without a message";
  } catch (const ePaddingError& e) {
    EXPECT_STREQ(e.what(), "EAX mode not initialized");
  }
  EXPECT_THROW(cipher->GetFinalBuf(out.data(), 15), ePaddingError);  // "Buffer too small"
}

TEST(PaddingsTest, EAXKeepsTheHeaderOfAnEarlierMessageWhenNoNewOneComes) {
  tSecureStorageGuard guard;
  const tBytes header = RandomBytes(21, 7), data = RandomBytes(9, 8);
  // Returns the last of up to two messages. The first always has the header; the last has it only
  // if aWithHeader is set.
  auto seal = [&](bool aWithHeader, std::int64_t aCounter) {
    tRef<tBlockCipher> cipher = kAES_EAX.Make(tBlockPaddingMode::bpmEAX);
    iSSHParameters& eax = Compound(*cipher);
    // Only the call with (false, 0) skips the first message, so that its cipher has never seen a
    // header.
    if (aWithHeader || aCounter > 0) {
      eax.StartMessage();
      EXPECT_TRUE(cipher->EncryptToNil(header.data(), 21));
      Seal(*cipher, data, 1);
    }
    // Sets the counter explicitly, so that two results compared with each other do not differ
    // merely because of their nonces.
    eax.SetMessageCounter(aCounter);
    eax.StartMessage();
    if (aWithHeader) {
      EXPECT_TRUE(cipher->EncryptToNil(header.data(), 21));
    }
    return Seal(*cipher, data, 2);
  };
  // Equal results mean that the header of the first message also counts for the second when none
  // is given. The next line is the control: a cipher without any header must give something else.
  EXPECT_EQ(ToHex(seal(false, 1)), ToHex(seal(true, 1)));
  EXPECT_NE(ToHex(seal(false, 0)), ToHex(seal(true, 0)));
}

TEST(PaddingsTest, TheCompoundModeOperationsNeedACompoundModePadding) {
  tSecureStorageGuard guard;
  tRef<iSSHParameters> ssh = Supports<iSSHParameters>(Make<tBlowFish_SSH>(kPadKey));
  tRef<iSSHParameters> sshctr = Supports<iSSHParameters>(Make<tBlowFish_SSHCTR>(kPadKey));
  ASSERT_TRUE(ssh && sshctr);
  EXPECT_TRUE(static_cast<bool>(Supports<iCompoundMode>(ssh)));
  EXPECT_THROW(ssh->GetMACLength(), eClassRegistration);  // no padding class for the SSH mode
  // This mode does get a padding, but not one with the compound-mode operations, so the cast to
  // them fails.
  EXPECT_THROW(sshctr->GetMACLength(), std::bad_cast);
  EXPECT_THROW(sshctr->NewMessage(), std::bad_cast);

  tRef<tBlockCipher> cipher = kAES_CCM.Make(tBlockPaddingMode::bpmCCM);
  iSSHParameters& ccm = Compound(*cipher);
  ccm.SetHashAlg(tHashAlgorithm::haSHA256);
  // A null hash class is accepted and leaves the algorithm set just before as it was.
  ccm.SetHashClass(nullptr);
  tRef<iSecretKey> key = tSecretKey::CreateBytes(kPadKey);
  ccm.SetHMACKey(key);
  EXPECT_EQ(ccm.GetHashAlg(), tHashAlgorithm::haSHA256);
  EXPECT_EQ(ccm.GetHMACKey(), key);
  EXPECT_FALSE(ccm.GetPRNG());
}

// -- Bad input ---------------------------------------------------------------------------------

enum class tOutcome { False, Error, Crash };

// Crash stands for a call that returned true, meaning that bad input was accepted. An exception of
// another type is not caught here and fails the test by itself.
tOutcome Outcome(const std::function<bool()>& aCall) {
  try {
    return aCall() ? tOutcome::Crash : tOutcome::False;
  } catch (const ePaddingError&) {
    return tOutcome::Error;
  }
}

// The last block `aBlock` (plaintext) encrypted raw, then checked.
bool UnpadRaw(tBlockPaddingMode aPadding, const char* aBlock) {
  // Encrypts the block without any padding step. The receiver, in ECB, decrypts exactly the bytes
  // written in the case and judges them as a last block.
  const tBytes sealed = BFBlock(FromHex(aBlock));
  tRef<tBlockCipher> cipher = kBF_ECB.Make(aPadding);
  tBytes out(sealed.size());
  std::int32_t count = std::int32_t(out.size());
  return cipher->VerifyFinalBuf(sealed.data(), std::int32_t(sealed.size()), out.data(), count);
}

// Takes its argument by value, so the sealed bytes shared by the cases stay intact.
tBytes Flip(tBytes a, std::size_t aAt) {
  a[aAt] ^= 0x01;
  return a;
}

// The sealed bytes checked by a fresh receiver into a destination of
// exactly `aRoom` bytes.
bool OpenExact(const tPaddedMode& aMode, tBlockPaddingMode aPadding, const tBytes& aSealed, std::int32_t aRoom,
               std::int64_t aLength = -1, const tBytes& aKey = kPadKey) {
  tRef<tBlockCipher> cipher = aMode.Make(aPadding);
  // The maker always uses kPadKey, so a different key is put in its place before the message
  // starts.
  if (aKey != kPadKey) cipher->SetUp(aKey.data(), std::int32_t(aKey.size()));
  // The default of -1 marks the block paddings, which have no length to declare. A length of 0
  // would still start a message.
  if (aLength >= 0) {
    Compound(*cipher).SetMessageLength(aLength);
    Compound(*cipher).StartMessage();
  }
  // The vector has exactly the room that is announced, so a write past it is seen as well. A room
  // of 0 gives no usable buffer at all.
  tBytes out(std::size_t(std::max(aRoom, 0)));
  tBytes in = aSealed;  // exactly sized, so that a read past it is seen
  std::int32_t count = aRoom;
  return cipher->VerifyFinalBuf(in.data(), std::int32_t(in.size()), out.data(), count);
}

// Uses the form of the check without a destination: the input is the data with its MAC behind it,
// and nothing is returned but the verdict.
bool CheckMac(const tPaddedMode& aMode, tBlockPaddingMode aPadding, const tBytes& aSigned) {
  tRef<tBlockCipher> cipher = aMode.Make(aPadding);
  tBytes in = aSigned;
  return cipher->VerifyFinalBuf(in.data(), std::int32_t(in.size()));
}

TEST(PaddingsTest, BadInputIsFalseOrAPaddingErrorAndNeverReadsOutside) {
  tSecureStorageGuard guard;
  using P = tBlockPaddingMode;
  // Leaves a tail of 5 bytes with either block length: 21 is 2 * 8 + 5 and also 16 + 5.
  const tBytes data = MessageOf(21, 10);
  auto sealedBy = [&](const tPaddedMode& aMode, P aPadding) {
    tRef<tBlockCipher> cipher = aMode.Make(aPadding);
    if (aPadding == P::bpmCCM || aPadding == P::bpmEAX) {
      Compound(*cipher).SetMessageLength(21);
      Compound(*cipher).StartMessage();
    }
    return Seal(*cipher, data, 11);
  };
  // Joins the data and its MAC in the layout that CheckMac passes on: 21 bytes of data at 0 to 20,
  // then 16 bytes of MAC at 21 to 36.
  auto signedBy = [&](const tPaddedMode& aMode, P aPadding) {
    tRef<tBlockCipher> cipher = aMode.Make(aPadding);
    EXPECT_TRUE(cipher->EncryptToNil(data.data(), 21));
    tBytes out = data;
    const tBytes mac = cipher->GetFinal();
    out.insert(out.end(), mac.begin(), mac.end());
    return out;
  };
  // The lengths matter for the offsets used below: 24 bytes for PKCS#5, 21 for CTS and Quorvel,
  // and 37 for the four that carry a tag or MAC.
  const tBytes pkcs = sealedBy(kBF_CBC, P::bpmPKCS5), cts = sealedBy(kBF_CBC, P::bpmCTS),
               quorvel = sealedBy(kBF_CBC, P::bpmQuorvel), ccm = sealedBy(kAES_CCM, P::bpmCCM),
               eax = sealedBy(kAES_EAX, P::bpmEAX), omac = signedBy(kAES_CBC, P::bpmOMAC),
               xcbc = signedBy(kAES_CBC, P::bpmXCBCMAC);
  // The intact input passes, so that each case below fails for its own fault.
  ASSERT_TRUE(OpenExact(kBF_CBC, P::bpmPKCS5, pkcs, 21));
  // A room of exactly 21 is enough, so the cases with a room of 20 fail for that one byte.
  ASSERT_TRUE(OpenExact(kAES_CCM, P::bpmCCM, ccm, 21, 21));
  ASSERT_TRUE(OpenExact(kAES_EAX, P::bpmEAX, eax, 21, 21));
  ASSERT_TRUE(CheckMac(kAES_CBC, P::bpmOMAC, omac));
  ASSERT_TRUE(CheckMac(kAES_CBC, P::bpmXCBCMAC, xcbc));

  struct tBad {
    const char* Name;
    std::function<bool()> Call;
    tOutcome Expected;
  };
  const auto F = tOutcome::False, E = tOutcome::Error;
  // Byte 15 of the PKCS#5 text lies in the block before the last, so in CBC the flip turns the
  // last padding byte from 03 into 02, which no longer matches the 03 before it. With 37 bytes, a
  // flip at 30 or 36 hits the tag, and a cut to 36 removes its last byte. A destination that is
  // too small is an error for PKCS#5, CTS and Quorvel but false for CCM and EAX; for PKCS#5 a room
  // of 0 is false too.
  const tBad cases[] = {
      {"PKCS#5 pad of 0", [] { return UnpadRaw(P::bpmPKCS5, "A1A2A3A4A5A6A700"); }, F},
      {"PKCS#5 pad above the block", [] { return UnpadRaw(P::bpmPKCS5, "A1A2A3A4A5A6A709"); }, F},
      {"PKCS#5 pad bytes differing", [] { return UnpadRaw(P::bpmPKCS5, "A1A2A3A4A5030203"); }, F},
      {"SSL 3.0 pad of the block", [] { return UnpadRaw(P::bpmSSL3, "A1A2A3A4A5A6A708"); }, F},
      {"SSL 3.0 pad bytes differing", [] { return UnpadRaw(P::bpmSSL3, "A1A2A3A4A5020302"); }, F},
      {"10s all zeros", [] { return UnpadRaw(P::bpm10s, "0000000000000000"); }, F},
      {"10s without its 80", [] { return UnpadRaw(P::bpm10s, "A1A2A3A4A5A60100"); }, F},
      {"Zeroes ending in data", [] { return UnpadRaw(P::bpmZeroes, "A1A2A3A4A5A6A7A8"); }, F},
      {"PKCS#5 flipped bit in the pad", [&] { return OpenExact(kBF_CBC, P::bpmPKCS5, Flip(pkcs, 15), 24); }, F},
      {"PKCS#5 cut final block", [&] { return OpenExact(kBF_CBC, P::bpmPKCS5, Slice(pkcs, 0, 23), 24); }, F},
      {"PKCS#5 empty input", [&] { return OpenExact(kBF_CBC, P::bpmPKCS5, {}, 24); }, F},
      {"PKCS#5 destination too small", [&] { return OpenExact(kBF_CBC, P::bpmPKCS5, pkcs, 20); }, E},
      {"PKCS#5 no destination", [&] { return OpenExact(kBF_CBC, P::bpmPKCS5, pkcs, 0); }, F},
      {"CTS too short", [&] { return OpenExact(kBF_CBC, P::bpmCTS, Slice(cts, 0, 7), 21); }, F},
      {"CTS empty input", [&] { return OpenExact(kBF_CBC, P::bpmCTS, {}, 21); }, F},
      {"CTS destination too small", [&] { return OpenExact(kBF_CBC, P::bpmCTS, cts, 12); }, E},
      {"Quorvel destination too small", [&] { return OpenExact(kBF_CBC, P::bpmQuorvel, quorvel, 17); }, E},
      {"OMAC flipped bit in the MAC", [&] { return CheckMac(kAES_CBC, P::bpmOMAC, Flip(omac, 30)); }, F},
      {"OMAC flipped bit in the data", [&] { return CheckMac(kAES_CBC, P::bpmOMAC, Flip(omac, 3)); }, F},
      {"OMAC cut MAC", [&] { return CheckMac(kAES_CBC, P::bpmOMAC, Slice(omac, 0, 36)); }, F},
      {"OMAC shorter than a block", [&] { return CheckMac(kAES_CBC, P::bpmOMAC, Slice(omac, 0, 15)); }, F},
      {"XCBC flipped bit in the MAC", [&] { return CheckMac(kAES_CBC, P::bpmXCBCMAC, Flip(xcbc, 36)); }, F},
      {"XCBC flipped bit in the data", [&] { return CheckMac(kAES_CBC, P::bpmXCBCMAC, Flip(xcbc, 20)); }, F},
      {"CCM flipped bit in the cipher text", [&] { return OpenExact(kAES_CCM, P::bpmCCM, Flip(ccm, 2), 21, 21); }, F},
      {"CCM flipped bit in the tag", [&] { return OpenExact(kAES_CCM, P::bpmCCM, Flip(ccm, 30), 21, 21); }, F},
      {"CCM wrong key", [&] { return OpenExact(kAES_CCM, P::bpmCCM, ccm, 21, 21, kPadKey2); }, F},
      {"CCM cut tag", [&] { return OpenExact(kAES_CCM, P::bpmCCM, Slice(ccm, 0, 36), 21, 21); }, F},
      {"CCM shorter than the tag", [&] { return OpenExact(kAES_CCM, P::bpmCCM, Slice(ccm, 0, 9), 21, 21); }, F},
      {"CCM destination too small", [&] { return OpenExact(kAES_CCM, P::bpmCCM, ccm, 20, 21); }, F},
      {"EAX flipped bit in the cipher text", [&] { return OpenExact(kAES_EAX, P::bpmEAX, Flip(eax, 20), 21, 21); }, F},
      {"EAX flipped bit in the tag", [&] { return OpenExact(kAES_EAX, P::bpmEAX, Flip(eax, 36), 21, 21); }, F},
      {"EAX wrong key", [&] { return OpenExact(kAES_EAX, P::bpmEAX, eax, 21, 21, kPadKey2); }, F},
      {"EAX empty input", [&] { return OpenExact(kAES_EAX, P::bpmEAX, {}, 21, 21); }, F},
      {"EAX destination too small", [&] { return OpenExact(kAES_EAX, P::bpmEAX, eax, 20, 21); }, F},
  };
  // Each case builds its own cipher, so one that fails does not disturb the next, and the name
  // tells which it was.
  for (const tBad& c : cases) EXPECT_EQ(Outcome(c.Call), c.Expected) << c.Name;
}

}  // namespace
