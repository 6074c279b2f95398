// The DER header: encoding and decoding against OpenSSL's own header
// routines, the checks against an expected header, bad input, counting and
// the image.

#include <gtest/gtest.h>

#include "MappedTestClasses.h"
#include "stDERUtils.h"
#include "stReadStrm.h"

#include <openssl/asn1.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

using tOctets = std::vector<std::uint8_t>;

// Holds one reference for the test.
struct tHeld {
  // CreateTag hands the header over with a count of 0, so this tRef takes the first reference and
  // its release at the end of the scope frees the header.
  explicit tHeld(tBaseDERHeader* aHeader) : Ref(aHeader) {}
  // The cast is unchecked. It holds as long as Ref keeps what the constructor put in, which can be
  // nothing but a tBaseDERHeader.
  tBaseDERHeader* operator->() const { return static_cast<tBaseDERHeader*>(Ref.Get()); }
  tRef<iBaseInterface> Ref;
};

// With the defaults the header expects nothing and takes whatever is decoded into it. The name
// matters only for failure messages, where it shows up as "elem".
tHeld NewHeader(std::uint8_t aCls = 0, bool aConstructed = false, std::uint32_t aTag = tBaseDERHeader::kAnyTag,
                bool aCheckType = false, const std::string& aName = "elem") {
  return tHeld(tBaseDERHeader::CreateTag(aCls, aConstructed, aTag, aCheckType, aName));
}

// Room for 16 octets is more than any case needs: the longest, tag and length both 0x7FFFFFFF,
// takes 6 octets of tag and 5 of length.
tOctets Encode(std::uint8_t aCls, bool aConstructed, std::uint32_t aTag, std::int64_t aLength) {
  tHeld header = NewHeader(aCls, aConstructed, aTag);
  header->SetLength(aLength);
  tOctets out(16);
  std::int64_t position = 0, remaining = 16;
  EXPECT_TRUE(header->EncodeHeader(out, position, remaining));
  // What the header takes moves from remaining to position, so their sum stays 16 and position
  // ends up as the encoded size.
  EXPECT_EQ(position + remaining, 16);
  out.resize(std::size_t(position));
  return out;
}

tOctets OpenSSLEncode(std::uint8_t aCls, bool aConstructed, std::uint32_t aTag, std::int64_t aLength) {
  // ASN1_put_object has no negative length. It is asked for the indefinite form with 2 as the
  // constructed argument, which also sets the constructed bit, so -1 is only comparable with our
  // encoding of a constructed header.
  const int constructed = aLength < 0 ? 2 : aConstructed ? 1 : 0;
  const int length = aLength < 0 ? 0 : int(aLength);
  tOctets out(16);
  unsigned char* p = out.data();
  // The call checks no bounds and moves p past the octets it wrote, which is how the size is
  // found.
  ASN1_put_object(&p, constructed, length, int(aTag), aCls);
  // The indefinite form ends with its two end-of-contents octets, which a
  // header does not hold.
  out.resize(std::size_t(p - out.data()));
  return out;
}

// Gives the message of the eInvalidTag that the action raised, or "no failure" when it ended
// normally.
std::string InvalidTagOf(const std::function<void()>& aAction) { return FailureOf<eInvalidTag>(aAction); }

// Every test must leave the live objects and the references as it found them. The tests' tHeld
// locals are gone by the time TearDown runs, so a difference there is a leaked header or an
// unbalanced count.
class DERHeaderTest : public testing::Test {
protected:
  void SetUp() override {
    fLiveBefore = tMappedObject::LiveCount();
    fReferencesBefore = tBaseDERHeader::GlobalRefCount();
    RegisterMappedClass(&tBaseDERHeader::Class, true);
  }
  void TearDown() override {
    EXPECT_EQ(tMappedObject::LiveCount(), fLiveBefore) << "headers left alive";
    EXPECT_EQ(tBaseDERHeader::GlobalRefCount(), fReferencesBefore);
  }

private:
  std::int32_t fLiveBefore = 0, fReferencesBefore = 0;
};

// One header and its octets. A Length of -1 stands for the indefinite form.
struct tEncodingCase {
  std::uint8_t Cls;
  bool Constructed;
  std::uint32_t Tag;
  std::int64_t Length;
  tOctets Expected;  // empty: OpenSSL's encoding is the reference
};

TEST_F(DERHeaderTest, EncodingsMatchOpenSSLAndDecodeBack) {
  // Many cases sit on either side of a change of size. Tag 30 fits the first octet while 31 needs
  // a second; length 127 is one octet while 128 needs the count octet 0x81 and then 0x80. Tag 200
  // is 1 * 128 + 72, hence 0x81 0x48 after a first octet of 0x40 | 0x1F = 0x5F.
  const tEncodingCase cases[] = {
      {0x00, false, 30, 0, {0x1E, 0x00}},
      {0x00, false, 31, 0, {0x1F, 0x1F, 0x00}},
      {0x00, false, 2, 127, {0x02, 0x7F}},
      {0x00, false, 2, 128, {0x02, 0x81, 0x80}},
      {0x00, false, 2, 256, {0x02, 0x82, 0x01, 0x00}},
      {0x00, true, 16, -1, {0x30, 0x80}},
      {0x00, true, 16, 3, {0x30, 0x03}},
      {0x40, false, 200, 5, {0x5F, 0x81, 0x48, 0x05}},
      {0x80, true, 0, 0x1000000, {0xA0, 0x84, 0x01, 0x00, 0x00, 0x00}},
      {0xC0, false, 0x3FFF, 65535, {}},
      {0x80, false, 0x4000, 0xFFFFFF, {}},
      {0x40, true, 0x1FFFFF, 1, {}},
      {0x00, false, 0x200000, 70000, {}},
      {0xC0, true, 0x7FFFFFFF, 0x7FFFFFFF, {}},
      // Beyond what OpenSSL's int arguments carry.
      {0x00, false, 4, 0xFFFFFFFF, {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x00, false, 4, 0x100000000, {0x04, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {0x00, false, 4, INT64_MAX, {0x04, 0x88, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x80, false, 0xFFFFFFFE, 0, {0x9F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7E, 0x00}},
  };
  for (const tEncodingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.Tag << " length " << c.Length);
    const tOctets ours = Encode(c.Cls, c.Constructed, c.Tag, c.Length);
    // The int arguments end at 0x7FFFFFFF. A length of -1 passes this test too, as OpenSSLEncode
    // turns it into the indefinite form.
    const bool openSSLCarries = c.Tag <= 0x7FFFFFFF && c.Length <= 0x7FFFFFFF;
    if (openSSLCarries) {
      EXPECT_EQ(ours, OpenSSLEncode(c.Cls, c.Constructed, c.Tag, c.Length));
    }
    if (!c.Expected.empty()) {
      EXPECT_EQ(ours, c.Expected);
    }

    if (c.Length > 0xFFFFFFFF) continue;  // more length octets than the decoder takes
    // A header without expectations, so that the fields compared below can only come from the
    // octets.
    tHeld header = NewHeader();
    std::int64_t position = 0, remaining = std::int64_t(ours.size());
    ASSERT_TRUE(header->DecodeHeader(ours, position, remaining));
    EXPECT_EQ(position, std::int64_t(ours.size()));
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(header->Cls(), c.Cls);
    EXPECT_EQ(header->Constructed(), c.Constructed);
    EXPECT_EQ(header->Tag(), c.Tag);
    // The indefinite form comes back as -1, the same value that SetLength took.
    EXPECT_EQ(header->Length(), c.Length);
    EXPECT_FALSE(header->Modified());

    if (!openSSLCarries) continue;
    // OpenSSL reads a header only with content octets after it; it flags a
    // length longer than they are but reads the header all the same.
    tOctets padded = ours;
    padded.resize(ours.size() + 16);
    const unsigned char* p = padded.data();
    long length = 0;
    int tag = 0, xclass = 0;
    // Only the constructed bit of the flags is compared. The 0x80 bit, set for a length beyond the
    // padding, and the low bit, set for the indefinite form, are expected in some cases.
    const int flags = ASN1_get_object(&p, &length, &tag, &xclass, long(padded.size()));
    EXPECT_EQ(p - padded.data(), std::ptrdiff_t(ours.size()));
    EXPECT_EQ(tag, int(c.Tag));
    EXPECT_EQ(xclass, c.Cls);
    EXPECT_EQ((flags & V_ASN1_CONSTRUCTED) != 0, c.Constructed);
    // OpenSSL tells the indefinite form by a flag and not by a length of -1, so there is no length
    // to compare.
    if (c.Length >= 0) {
      EXPECT_EQ(length, long(c.Length));
    }
  }
}

// The class, form and tag given to CreateTag are what decoding expects, but only with the check on
// and a tag other than kAnyTag. Otherwise the decoded values simply replace them.
TEST_F(DERHeaderTest, DecodingChecksTheExpectedHeader) {
  const tOctets tag4 = {0x04, 0x01};
  {
    tHeld header = NewHeader(0x00, false, 2, true, "version");
    std::int64_t position = 0, remaining = 2;
    EXPECT_EQ(InvalidTagOf([&] { header->DecodeHeader(tag4, position, remaining); }),
              "Wrong format: version\r\nTag: 4 - 2 expected");
  }
  {
    // The same octets as above with the check off: tag 4 takes the place of 2.
    tHeld header = NewHeader(0x00, false, 2, false, "version");
    std::int64_t position = 0, remaining = 2;
    EXPECT_TRUE(header->DecodeHeader(tag4, position, remaining));
    EXPECT_EQ(header->Tag(), 4u);
  }
  {
    // A constructed element where a primitive one is expected.
    tHeld header = NewHeader(0x00, false, 16, true, "seq");
    const tOctets constructed = {0x30, 0x00};
    std::int64_t position = 0, remaining = 2;
    // The tags agree, 16 on both sides, so the message ends after the name and has no line about
    // tags.
    EXPECT_EQ(InvalidTagOf([&] { header->DecodeHeader(constructed, position, remaining); }), "Wrong format: seq");
  }
  {
    // The any-tag value expects nothing.
    tHeld header = NewHeader(0x80, true, tBaseDERHeader::kAnyTag, true, "any");
    const tOctets octets = {0x02, 0x00};
    std::int64_t position = 0, remaining = 2;
    EXPECT_TRUE(header->DecodeHeader(octets, position, remaining));
    EXPECT_EQ(header->Cls(), 0x00);
    EXPECT_EQ(header->Tag(), 2u);
  }
}

// A header cut short is reported by false. The exception is kept for fields whose size alone rules
// them out, however many octets follow.
TEST_F(DERHeaderTest, RunningOutGivesFalseAndOverlongFieldsFail) {
  struct tCase {
    tOctets Octets;
    std::int64_t Remaining;  // -1: the buffer's size
    bool Whole;
    std::string Failure;
  };
  // At most four length octets are taken. 0x85 announces five, 5 * 8 = 40 bits, and 0xFF announces
  // 127, 1016 bits; both fail on the count octet itself, before the missing rest could give false.
  // The groups of the last case make 0x10 * 2^28 + 0x7F = 2^32 + 127, which in 32 bits would read
  // as tag 127.
  const tCase cases[] = {
      {{}, -1, false, ""},
      {{0x30}, -1, false, ""},
      {{0x02, 0x82, 0x01}, -1, false, ""},  // two octets of a longer header
      {{0x1F, 0x81}, -1, false, ""},
      {{0x02, 0x84, 0x01, 0x02, 0x03, 0x04}, -1, true, ""},
      {{0x02, 0x84, 0x01, 0x02, 0x03, 0x04}, 3, false, ""},  // the count bounds the buffer
      {{0x02, 0x85, 0x01}, -1, false, "Too large field: elem\r\n~2^40 octets - 02 85"},
      {{0x02, 0xFF}, -1, false, "Too large field: elem\r\n~2^1016 octets - 02 FF"},
      // A tag of more than 32 bits would wrap around to any value.
      {{0x1F, 0x90, 0x80, 0x80, 0x80, 0x7F, 0x00}, -1, false, "Wrong format: elem"},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case of " << c.Octets.size() << " octets, remaining " << c.Remaining);
    tHeld header = NewHeader();
    std::int64_t position = 0, remaining = c.Remaining < 0 ? std::int64_t(c.Octets.size()) : c.Remaining;
    bool whole = false;
    // When the decoding raises, the assignment never happens, so whole is compared only for the
    // cases without a failure.
    const std::string failure = InvalidTagOf([&] { whole = header->DecodeHeader(c.Octets, position, remaining); });
    if (c.Failure.empty()) {
      EXPECT_EQ(failure, "no failure");
      EXPECT_EQ(whole, c.Whole);
    } else {
      EXPECT_EQ(failure, c.Failure);
    }
  }
}

TEST_F(DERHeaderTest, TheStreamKeepsTheOctetsItRead) {
  {
    tSecureMemoryStream stream;
    // Three octets of tag 200, three of length 256, then 0xAA as content, which must stay unread:
    // the position ends at 6.
    const tOctets octets = {0x5F, 0x81, 0x48, 0x82, 0x01, 0x00, 0xAA};
    stream.Write(octets.data(), std::int32_t(octets.size()));
    stream.SetPosition(0);
    tHeld header = NewHeader();
    // Marks the header as modified first, so that the load can be seen to clear the mark.
    header->SetVarName("x");
    EXPECT_TRUE(header->Modified());
    EXPECT_TRUE(header->LoadHeaderFromStream(stream));
    EXPECT_EQ(header->Tag(), 200u);
    EXPECT_EQ(header->Length(), 256);
    EXPECT_EQ(tOctets(header->Header().begin(), header->Header().end()), tOctets(octets.begin(), octets.end() - 1));
    EXPECT_FALSE(header->Modified());
    EXPECT_EQ(stream.GetPosition(), 6);
    // Any change drops them.
    header->SetLength(3);
    EXPECT_TRUE(header->Header().empty());
    EXPECT_TRUE(header->Modified());
  }
  {
    // Kept once the first length octet is in, also when the rest is missing.
    tSecureMemoryStream stream;
    // The count octet announces two length octets and the stream holds one.
    const tOctets octets = {0x02, 0x82, 0x01};
    stream.Write(octets.data(), 3);
    stream.SetPosition(0);
    tHeld header = NewHeader();
    EXPECT_FALSE(header->LoadHeaderFromStream(stream));
    EXPECT_EQ(tOctets(header->Header().begin(), header->Header().end()), octets);
  }
  {
    // The stream's length error is the plain silent abort.
    tSecureMemoryStream stream;
    // Six length octets announced, 6 * 8 = 48 bits. The message has the size but not the octets
    // that DecodeHeader adds to its own.
    const tOctets octets = {0x02, 0x86};
    stream.Write(octets.data(), 2);
    stream.SetPosition(0);
    tHeld header = NewHeader();
    std::string message;
    bool invalidTag = false;
    // Were an eInvalidTag also an eAbort, the second handler would take it. The order of the
    // handlers keeps the two apart.
    try {
      header->LoadHeaderFromStream(stream);
    } catch (const eInvalidTag&) {
      invalidTag = true;
    } catch (const eAbort& e) {
      message = e.what();
    }
    EXPECT_FALSE(invalidTag);
    EXPECT_EQ(message, "Too large field: elem\r\n~2^48 octets");
  }
  {
    tSecureMemoryStream stream;
    tHeld header = NewHeader(0x40, true, 200);
    // 300 is 0x012C, so the length takes 0x82 and two octets. The first octet is 0x40 | 0x20 |
    // 0x1F = 0x7F.
    header->SetLength(300);
    header->SaveHeaderToStream(stream);
    EXPECT_EQ(stream.GetSize(), 6);
    EXPECT_EQ(tOctets(stream.Memory(), stream.Memory() + 6), (tOctets{0x7F, 0x81, 0x48, 0x82, 0x01, 0x2C}));
  }
}

TEST_F(DERHeaderTest, BadInputNeverReadsPastItsSource) {
  std::vector<tOctets> sources = {{0x30, 0x82, 0x01, 0x00},
                                  {0x5F, 0x81, 0x48, 0x84, 0xFF, 0xFF, 0xFF, 0xFF},
                                  {0x9F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7E, 0x81, 0x80},
                                  {0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}};
  // The fixed seed makes the same sources on every run, so a failure can be repeated.
  std::mt19937 random(20261217);
  for (int i = 0; i < 3000; ++i) {
    tOctets octets(std::size_t(random() % 12));
    for (std::uint8_t& o : octets) o = std::uint8_t(random());
    sources.push_back(std::move(octets));
  }
  for (const tOctets& source : sources) {
    // The bound is inclusive: the cuts run from the empty prefix to the whole source.
    for (std::size_t cut = 0; cut <= source.size(); ++cut) {
      // Exactly the prefix on the heap, so that a read past it shows.
      const tOctets prefix(source.begin(), source.begin() + std::ptrdiff_t(cut));
      for (bool check : {false, true}) {
        tHeld header = NewHeader(0x00, true, 16, check);
        // The count promises 8 octets that do not exist, so only the buffer's own size can stop
        // the decoder.
        std::int64_t position = 0, remaining = std::int64_t(prefix.size()) + 8;  // more than there is
        // Refusing the octets is a valid result here. An exception of another type would still
        // fail the test.
        try {
          header->DecodeHeader(prefix, position, remaining);
        } catch (const eInvalidTag&) {
        }
        EXPECT_LE(position, std::int64_t(prefix.size()));
        tSecureMemoryStream stream;
        if (!prefix.empty()) stream.Write(prefix.data(), std::int32_t(prefix.size()));
        stream.SetPosition(0);
        try {
          // The same header goes on to the stream with whatever the decoding left in it.
          header->LoadHeaderFromStream(stream);
        } catch (const eAbort&) {
        }
        EXPECT_LE(header->Header().size(), prefix.size());
      }
    }
  }
}

TEST_F(DERHeaderTest, SettersInvalidateAndRefuseUnknownClasses) {
  tHeld header = NewHeader(0x80, false, 3, true, "field");
  EXPECT_FALSE(header->Modified());
  header->SetTag(3);
  EXPECT_FALSE(header->Modified());  // the same value changes nothing
  // A class is the top two bits alone, and 0x41 has a bit below them. The refused call marks the
  // header as modified all the same, while the class stays 0x80.
  EXPECT_EQ(InvalidTagOf([&] { header->SetCls(0x41); }), "Unknown Cls value");
  EXPECT_TRUE(header->Modified());
  EXPECT_EQ(header->Cls(), 0x80);
  header->SetTypeName("");
  EXPECT_EQ(header->NamePath(), "field");
  // The check follows the type name: with "Version" it is on, and taking the name away turns it
  // off.
  header->SetTypeName("Version");
  EXPECT_TRUE(header->CheckType());
  header->SetTypeName("");
  EXPECT_FALSE(header->CheckType());
  // CreateTag refuses the class as well, and TearDown then shows that no half-made header stays
  // alive.
  EXPECT_EQ(InvalidTagOf([] { tBaseDERHeader::CreateTag(0x01, false, 1, false, "x"); }), "Unknown Cls value");
}

TEST_F(DERHeaderTest, CountsReferencesAndRefusesDeadOrHeldHeaders) {
  const std::int32_t before = tBaseDERHeader::GlobalRefCount();
  // A bare pointer, since a tHeld would add a reference of its own to the exact counts below.
  tBaseDERHeader* header = tBaseDERHeader::CreateTag(0, false, 1, false, "h");
  EXPECT_EQ(header->RefCount(), 0);
  EXPECT_EQ(tBaseDERHeader::AddRef(header), 1);
  EXPECT_EQ(header->_AddRef(), 2);
  EXPECT_EQ(tBaseDERHeader::GlobalRefCount(), before + 2);
  // Free is for headers that nobody holds. With two references out it raises and leaves the header
  // and its counts alone.
  EXPECT_EQ(FailureOf<eException>([&] { header->Free(); }), "Invalid pointer operation");
  EXPECT_EQ(header->_Release(), 1);
  EXPECT_EQ(header->_Release(), 0);  // freed
  EXPECT_EQ(tBaseDERHeader::GlobalRefCount(), before);
  // The address is asked of the live set; the freed memory is not read.
  EXPECT_EQ(FailureOf<eException>([&] { tBaseDERHeader::AddRef(header); }), "Invalid pointer operation");

  // A header never referenced has no release to free it, so it takes an explicit Free.
  tBaseDERHeader* unheld = tBaseDERHeader::CreateTag(0, false, 1, false, "u");
  unheld->Free();
}

TEST_F(DERHeaderTest, TheImageKeepsEveryField) {
  // The values differ from NewHeader's defaults, so a field lost on the way to the image or the
  // copy would show.
  tHeld header = NewHeader(0x40, true, 200, true, "name");
  tSecureMemoryStream raw;
  const tOctets octets = {0x7F, 0x81, 0x48, 0x81, 0x90};
  raw.Write(octets.data(), 5);
  raw.SetPosition(0);
  ASSERT_TRUE(header->LoadHeaderFromStream(raw));
  // The load cleared the mark. It is set again to be seen in the image, and unlike SetLength it
  // leaves the kept octets in place.
  header->SetModified(true);

  tSecureMemoryStream image;
  tMemoryMapWriter(image).Write(header.Ref->GetMappedObject());
  image.SetPosition(0);
  tMemoryMapReader reader(image);
  reader.Read();
  // The object read must be held like a new one, or it would outlive the test.
  tHeld read(static_cast<tBaseDERHeader*>(reader.TopObject()));
  EXPECT_EQ(read->Cls(), 0x40);
  EXPECT_TRUE(read->Constructed());
  EXPECT_TRUE(read->CheckType());
  EXPECT_EQ(read->Tag(), 200u);
  EXPECT_EQ(read->Length(), 0x90);
  EXPECT_EQ(read->VarName(), "name");
  EXPECT_TRUE(read->Modified());
  EXPECT_EQ(tOctets(read->Header().begin(), read->Header().end()), octets);

  // A copy is never modified.
  tHeld copy = NewHeader();
  copy.Ref->Assign(header.Ref->GetMappedObject());
  EXPECT_EQ(copy->Tag(), 200u);
  EXPECT_FALSE(copy->Modified());
}

}  // namespace
