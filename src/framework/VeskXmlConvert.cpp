/*
 * Converts text between UTF-8, UTF-16 and code pages, and looks up code pages by name and number.
 * Block conversions keep what a block's end cut, and the last line break, in a state or in the
 * converter object, so one text needs one such state or object, fed in order and then finished
 * where a finishing call exists. The decoder and encoder each own one page converter: a 256-entry
 * table for single-byte pages, an iconv handle for the rest. Decoding writes UTF-8 through the
 * line-break rule; encoding first splits UTF-8 into characters, then looks up or converts each.
 */
#include "VeskXmlConvert.h"

#include "AnsiCodec.h"
#include "VeskXmlErrors.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <iconv.h>

namespace Kvarn::inline Framework {

// ---- UTF-8 and UTF-16 ------------------------------------------------------

namespace {

// Lies above U+10FFFF, so it cannot be confused with a character that the decoder delivers.
constexpr char32_t kIllFormed = 0xFFFFFFFF;
constexpr char32_t kReplacementChar = 0xFFFD;

// Feeds `count` bytes of UTF-8 to `deliver`, one call per character, kIllFormed
// for a sequence that gives nothing. A sequence cut by the end of the block
// waits in `state`.
template <typename Emit>
void DecodeUtf8Block(const char* src, qsizetype count, TsdConvertState& state, Emit deliver) {
  // Smallest code that needs a sequence of each length, indexed by that length, so overlong forms
  // can be told. The bytes E0 80 80 give code 0 with length 3; 0 is below 0x800, so the sequence
  // is ill-formed.
  static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  for (qsizetype i = 0; i < count; ++i) {
    const auto b = static_cast<unsigned char>(src[i]);
    // A sequence is under way, perhaps since an earlier block. With E2 82 ending one block and AC
    // starting the next, partialCode goes from 0x02 to 0x82 and then to 0x20AC, which is delivered
    // in the second block.
    if (state.partialMissing > 0) {
      if ((b & 0xC0) == 0x80) {
        state.partialCode = (state.partialCode << 6) | (b & 0x3F);
        if (--state.partialMissing == 0) {
          const char32_t code = state.partialCode;
          // The check waits for the last byte, so a complete but invalid sequence such as ED A0
          // 80, a surrogate, is reported once and not once per byte.
          const bool valid = code >= kMinimum[state.partialLength] && code <= 0x10FFFF &&
                             !(code >= 0xD800 && code <= 0xDFFF);
          deliver(valid ? code : kIllFormed);
        }
        continue;
      }
      // The byte that broke the sequence is read again as a start of its own.
      state.partialMissing = 0;
      // Control falls through from here on purpose: for E2 41 the cut sequence is reported first
      // and 41 is then delivered as "A". Skipping to the next byte would lose that letter.
      deliver(kIllFormed);
    }
    // Start bytes C0 and C1 could only begin overlong forms, and F5 and above only codes beyond
    // U+10FFFF, so they end in the last branch together with stray continuation bytes. Each of
    // these gives one kIllFormed at once, without waiting for more bytes.
    if (b < 0x80) {
      deliver(char32_t(b));
    } else if (b >= 0xC2 && b <= 0xDF) {
      state.partialCode = b & 0x1F;
      state.partialLength = 2;
      state.partialMissing = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      state.partialCode = b & 0x0F;
      state.partialLength = 3;
      state.partialMissing = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      state.partialCode = b & 0x07;
      state.partialLength = 4;
      state.partialMissing = 3;
    } else {
      deliver(kIllFormed);
    }
  }
}

// Appends one character under the line-break rule.
inline void PutLineBroken(QByteArray& out, char32_t code, bool& lastWasCR) {
  // The LF is written at once, without waiting to see whether another follows, so nothing is held
  // back when a block ends on a CR. A second CR in a row gives a second LF.
  if (code == '\r') {
    out.append('\n');
    lastWasCR = true;
    return;
  }
  // Clearing the flag here makes a CR swallow one LF at most: CR LF LF comes out as two line
  // breaks, not one.
  if (code == '\n' && lastWasCR) {
    lastWasCR = false;
    return;
  }
  lastWasCR = false;
  AppendUtf8(out, code);
}

}  // namespace

// Picks the shortest form by range, so the output holds no overlong sequences. U+20AC takes the
// three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Line breaks are not
// touched here; callers that need the rule go through PutLineBroken.
void AppendUtf8(QByteArray& out, char32_t code) {
  // The replacement happens before the length is chosen, so it is written as the ordinary
  // three-byte character EF BF BD.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacementChar;
  if (code < 0x80) {
    out.append(static_cast<char>(code));
  } else if (code < 0x800) {
    const char bytes[2] = {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
    out.append(bytes, 2);
  } else if (code < 0x10000) {
    const char bytes[3] = {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
    out.append(bytes, 3);
  } else {
    const char bytes[4] = {char(0xF0 | (code >> 18)), char(0x80 | ((code >> 12) & 0x3F)),
                           char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
    out.append(bytes, 4);
  }
}

// A high surrogate is held in the state until the next unit, which may come in the next block,
// shows whether it has a partner. After the last block WideToUtf8Finish must be called, or a high
// surrogate at the very end disappears.
void WideToUtf8(const char16_t* src, qsizetype count, QByteArray& out, TsdConvertState& state) {
  out.reserve(out.size() + count);
  for (qsizetype i = 0; i < count; ++i) {
    const char16_t unit = src[i];
    if (state.pendingHigh != 0) {
      const char16_t high = state.pendingHigh;
      state.pendingHigh = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // This path goes past PutLineBroken, so it has to clear the flag itself. Otherwise a CR, a
        // surrogate pair and an LF would lose the LF.
        state.lastWasCR = false;
        // Each surrogate carries ten bits of the code less 0x10000. For D83D DE00 that is 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      // The waiting high surrogate had no partner. Its replacement is written before the present
      // unit, which is then handled on its own and may itself be a high surrogate that starts to
      // wait.
      PutLineBroken(out, kReplacementChar, state.lastWasCR);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      state.pendingHigh = unit;
    } else {
      // A low surrogate without a high one before it also arrives here and becomes U+FFFD inside
      // AppendUtf8.
      PutLineBroken(out, unit, state.lastWasCR);
    }
  }
}

// Clears the waiting surrogate but leaves lastWasCR as it stands, so a state used again for an
// unrelated text would still drop a leading LF after a final CR.
void WideToUtf8Finish(QByteArray& out, TsdConvertState& state) {
  if (state.pendingHigh != 0) {
    state.pendingHigh = 0;
    PutLineBroken(out, kReplacementChar, state.lastWasCR);
  }
}

QByteArray WideToUtf8(QStringView text) {
  QByteArray out;
  TsdConvertState state;
  WideToUtf8(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), out, state);
  WideToUtf8Finish(out, state);
  return out;
}

// Unlike the conversions to UTF-8, this one leaves CR and LF as they are. A sequence still
// incomplete after the last block stays in the state and adds nothing to the output.
void Utf8ToWide(const char* src, qsizetype count, QString& out, TsdConvertState& state) {
  out.reserve(out.size() + count);
  DecodeUtf8Block(src, count, state, [&out](char32_t code) {
    if (code == kIllFormed) return;
    if (code >= 0x10000) {
      // The reverse of the pairing in WideToUtf8: 0x1F600 less 0x10000 is 0xF600, whose upper ten
      // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
      out.append(QChar(char16_t(0xD800 + ((code - 0x10000) >> 10))));
      out.append(QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF))));
    } else {
      out.append(QChar(char16_t(code)));
    }
  });
}

QString Utf8ToWide(QByteArrayView text) {
  QString out;
  TsdConvertState state;
  Utf8ToWide(text.data(), text.size(), out, state);
  return out;
}

// ---- Encodings and the code-page table ---------------------------------------

namespace {

struct EncodingRow {
  const char* name;
  int codepage;
};
// Indexed by the numeric value of TsdStringEncoding, so the rows must stay in the order of the
// enumerators, and a new enumerator needs its row at the same place.
constexpr EncodingRow kEncodings[] = {
    {"ansi", 0},      {"utf-8", 65001},    {"unicodeFFFE", 1201}, {"utf-16", 1200},   {"utf-32BE", 12001},
    {"utf-32", 12000}, {"ucs4_2143", 0},  {"ucs4_3412", 0},      {"ebcdic", 0},
};

// Order matters where a name or a number occurs twice, since both searches stop at the first hit.
// "iso-2022-jp" gives 50220 and not 50222, "euc-jp" in any letter case gives 20932, and page 709
// is named "ASMO-449+". A row here does not mean that the page can be converted: 710 and 720, for
// instance, have names but no route.
constexpr TsdCodepageRow kCodepages[] = {
    {"IBM037", 37}, {"IBM437", 437}, {"IBM500", 500}, {"ASMO-708", 708}, {"ASMO-449+", 709}, {"BCON V4", 709},
    {"Arabic", 710}, {"DOS-720", 720}, {"ibm737", 737}, {"ibm775", 775}, {"ibm850", 850}, {"ibm852", 852},
    {"IBM855", 855}, {"ibm857", 857}, {"IBM00858", 858}, {"IBM860", 860}, {"ibm861", 861}, {"DOS-862", 862},
    {"IBM863", 863}, {"IBM864", 864}, {"IBM865", 865}, {"cp866", 866}, {"ibm869", 869}, {"IBM870", 870},
    {"windows-874", 874}, {"cp875", 875}, {"shift_jis", 932}, {"gb2312", 936}, {"ks_c_5601-1987", 949},
    {"big5", 950}, {"IBM1026", 1026}, {"IBM01047", 1047}, {"IBM01140", 1140}, {"IBM01141", 1141},
    {"IBM01142", 1142}, {"IBM01143", 1143}, {"IBM01144", 1144}, {"IBM01145", 1145}, {"IBM01146", 1146},
    {"IBM01147", 1147}, {"IBM01148", 1148}, {"IBM01149", 1149}, {"utf-16", 1200}, {"unicodeFFFE", 1201},
    {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256}, {"windows-1257", 1257},
    {"windows-1258", 1258}, {"Johab", 1361}, {"macintosh", 10000}, {"x-mac-japanese", 10001},
    {"x-mac-chinesetrad", 10002}, {"x-mac-korean", 10003}, {"x-mac-arabic", 10004}, {"x-mac-hebrew", 10005},
    {"x-mac-greek", 10006}, {"x-mac-cyrillic", 10007}, {"x-mac-chinesesimp", 10008}, {"x-mac-romanian", 10010},
    {"x-mac-ukrainian", 10017}, {"x-mac-thai", 10021}, {"x-mac-ce", 10029}, {"x-mac-icelandic", 10079},
    {"x-mac-turkish", 10081}, {"x-mac-croatian", 10082}, {"utf-32", 12000}, {"utf-32BE", 12001},
    {"x-Chinese_CNS", 20000}, {"x-cp20001", 20001}, {"x_Chinese-Eten", 20002}, {"x-cp20003", 20003},
    {"x-cp20004", 20004}, {"x-cp20005", 20005}, {"x-IA5", 20105}, {"x-IA5-German", 20106},
    {"x-IA5-Swedish", 20107}, {"x-IA5-Norwegian", 20108}, {"us-ascii", 20127}, {"x-cp20261", 20261},
    {"x-cp20269", 20269}, {"IBM273", 20273}, {"IBM277", 20277}, {"IBM278", 20278}, {"IBM280", 20280},
    {"IBM284", 20284}, {"IBM285", 20285}, {"IBM290", 20290}, {"IBM297", 20297}, {"IBM420", 20420},
    {"IBM423", 20423}, {"IBM424", 20424}, {"x-EBCDIC-KoreanExtended", 20833}, {"IBM-Thai", 20838},
    {"koi8-r", 20866}, {"IBM871", 20871}, {"IBM880", 20880}, {"IBM905", 20905}, {"IBM00924", 20924},
    {"EUC-JP", 20932}, {"x-cp20936", 20936}, {"x-cp20949", 20949}, {"cp1025", 21025}, {"koi8-u", 21866},
    {"iso-8859-1", 28591}, {"iso-8859-2", 28592}, {"iso-8859-3", 28593}, {"iso-8859-4", 28594},
    {"iso-8859-5", 28595}, {"iso-8859-6", 28596}, {"iso-8859-7", 28597}, {"iso-8859-8", 28598},
    {"iso-8859-9", 28599}, {"iso-8859-13", 28603}, {"iso-8859-15", 28605}, {"x-Europa", 29001},
    {"iso-8859-8-i", 38598}, {"iso-2022-jp", 50220}, {"csISO2022JP", 50221}, {"iso-2022-jp", 50222},
    {"iso-2022-kr", 50225}, {"x-cp50227", 50227}, {"euc-jp", 51932}, {"EUC-CN", 51936}, {"euc-kr", 51949},
    {"hz-gb-2312", 52936}, {"GB18030", 54936}, {"x-iscii-de", 57002}, {"x-iscii-be", 57003},
    {"x-iscii-ta", 57004}, {"x-iscii-te", 57005}, {"x-iscii-as", 57006}, {"x-iscii-or", 57007},
    {"x-iscii-ka", 57008}, {"x-iscii-ma", 57009}, {"x-iscii-gu", 57010}, {"x-iscii-pa", 57011},
    {"utf-7", 65000}, {"utf-8", 65001},
};
static_assert(std::size(kCodepages) == 143);

// Folds only the letters A to Z, so the result does not depend on the locale, and bytes from 0x80
// up must match exactly. `a` is bounded by its size and `b` by its terminating zero.
bool SameTextIgnoringCase(QByteArrayView a, const char* b) {
  const auto length = qsizetype(std::strlen(b));
  if (a.size() != length) return false;
  for (qsizetype i = 0; i < length; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

QByteArray EncodingName(TsdStringEncoding encoding) {
  // A value outside the enumeration, for example one cast from a stored number, fails the bound
  // check and gives an empty name instead of reading past the table.
  const auto index = static_cast<std::size_t>(encoding);
  return index < std::size(kEncodings) ? QByteArray(kEncodings[index].name) : QByteArray();
}

int EncodingCodepage(TsdStringEncoding encoding) {
  const auto index = static_cast<std::size_t>(encoding);
  return index < std::size(kEncodings) ? kEncodings[index].codepage : 0;
}

// The table is static, so the pointer stays valid and the caller frees nothing. `count` may be
// null.
const TsdCodepageRow* CodepageTable(qsizetype* count) {
  if (count) *count = qsizetype(std::size(kCodepages));
  return kCodepages;
}

int CodepageByName(QByteArrayView name, int defaultCodepage) {
  for (const TsdCodepageRow& row : kCodepages) {
    if (SameTextIgnoringCase(name, row.name)) return row.codepage;
  }
  return defaultCodepage;
}

QByteArray CodepageName(int codepage) {
  for (const TsdCodepageRow& row : kCodepages) {
    if (row.codepage == codepage) return QByteArray(row.name);
  }
  return {};
}

TsdStringEncoding EncodingByName(QByteArrayView name) {
  // The default of 65001 is what turns an unknown name into UTF8. A known name with a page other
  // than the three listed, such as "windows-1251", gives Ansi, so the page number itself has to be
  // kept elsewhere if it is needed.
  switch (CodepageByName(name, 65001)) {
    case 1200: return TsdStringEncoding::UTF16LE;
    case 1201: return TsdStringEncoding::UTF16BE;
    case 65001: return TsdStringEncoding::UTF8;
    default: return TsdStringEncoding::Ansi;
  }
}

// ---- Code-page converters -----------------------------------------------------

namespace {

// How the C library names each page it converts. Single-byte pages are read
// byte by byte into a table, so that every byte gives one character and every
// character one byte, as on the system's own platform (the C library composes
// and decomposes the combining marks of 1255 and 1258 otherwise). Multi-byte
// and stateful pages are converted in runs, their state kept between blocks.
// A page missing here, or that the C library cannot open, is refused.
struct PageRoute {
  int codepage;
  const char* iconvName;
  bool singleByte;
};
// Several pages may share one converter name: 50220, 50221 and 50222 all open "ISO-2022-JP", so
// they convert alike here. The singleByte flag decides which of the two mechanisms in
// TsdCodepageConverter serves the page.
constexpr PageRoute kRoutes[] = {
    {37, "IBM037", true}, {437, "IBM437", true}, {500, "IBM500", true}, {708, "ASMO-708", true},
    {709, "ASMO_449", true}, {737, "CP737", true}, {775, "CP775", true}, {850, "CP850", true},
    {852, "CP852", true}, {855, "CP855", true}, {857, "CP857", true}, {858, "CP858", true},
    {860, "CP860", true}, {861, "CP861", true}, {862, "CP862", true}, {863, "CP863", true},
    {864, "CP864", true}, {865, "CP865", true}, {866, "CP866", true}, {869, "CP869", true},
    {870, "IBM870", true}, {874, "CP874", true}, {875, "IBM875", true}, {932, "CP932", false},
    {936, "CP936", false}, {949, "CP949", false}, {950, "CP950", false}, {1026, "IBM1026", true},
    {1047, "IBM1047", true}, {1140, "IBM1140", true}, {1141, "IBM1141", true}, {1142, "IBM1142", true},
    {1143, "IBM1143", true}, {1144, "IBM1144", true}, {1145, "IBM1145", true}, {1146, "IBM1146", true},
    {1147, "IBM1147", true}, {1148, "IBM1148", true}, {1149, "IBM1149", true}, {1200, "UTF-16LE", false},
    {1201, "UTF-16BE", false}, {1250, "CP1250", true}, {1251, "CP1251", true}, {1252, "CP1252", true},
    {1253, "CP1253", true}, {1254, "CP1254", true}, {1255, "CP1255", true}, {1256, "CP1256", true},
    {1257, "CP1257", true}, {1258, "CP1258", true}, {1361, "JOHAB", false}, {10000, "MACINTOSH", true},
    {10007, "MAC-CYRILLIC", true}, {10017, "MAC-UK", true}, {10029, "MAC-CENTRALEUROPE", true},
    {10079, "MAC-IS", true}, {12000, "UTF-32LE", false}, {12001, "UTF-32BE", false},
    {20106, "DIN_66003", true}, {20107, "SEN_850200_B", true}, {20108, "NS_4551-1", true},
    {20127, "ASCII", true}, {20261, "T.61-8BIT", false}, {20269, "ISO_6937", false}, {20273, "IBM273", true},
    {20277, "IBM277", true}, {20278, "IBM278", true}, {20280, "IBM280", true}, {20284, "IBM284", true},
    {20285, "IBM285", true}, {20290, "IBM290", true}, {20297, "IBM297", true}, {20420, "IBM420", true},
    {20423, "IBM423", true}, {20424, "IBM424", true}, {20866, "KOI8-R", true}, {20871, "IBM871", true},
    {20880, "IBM880", true}, {20905, "IBM905", true}, {20932, "EUC-JP", false}, {20936, "EUC-CN", false},
    {20949, "EUC-KR", false}, {21025, "IBM1025", true}, {21866, "KOI8-U", true}, {28591, "ISO-8859-1", true},
    {28592, "ISO-8859-2", true}, {28593, "ISO-8859-3", true}, {28594, "ISO-8859-4", true},
    {28595, "ISO-8859-5", true}, {28596, "ISO-8859-6", true}, {28597, "ISO-8859-7", true},
    {28598, "ISO-8859-8", true}, {28599, "ISO-8859-9", true}, {28603, "ISO-8859-13", true},
    {28605, "ISO-8859-15", true}, {38598, "ISO-8859-8", true}, {50220, "ISO-2022-JP", false},
    {50221, "ISO-2022-JP", false}, {50222, "ISO-2022-JP", false}, {50225, "ISO-2022-KR", false},
    {50227, "ISO-2022-CN", false}, {51932, "EUC-JP", false}, {51936, "EUC-CN", false},
    {51949, "EUC-KR", false}, {54936, "GB18030", false}, {65000, "UTF-7", false}, {65001, "UTF-8", false},
};

// Bytes where the C library's table is another revision than the vendor's
// table of the page (Microsoft's for 875 and 1026, Apple's for the Macintosh
// pages, the current IBM ones for 273 and 424): the vendor's character wins.
struct ByteOverride {
  int codepage;
  unsigned char byte;
  char32_t code;
};
// Applied by BuildTable after the C library has filled the table, so rows take effect for
// single-byte pages alone and also fill bytes that the library left unmapped. Both directions
// follow them, because the encoder's map is built from the finished table.
constexpr ByteOverride kOverrides[] = {
    {875, 0x6A, 0x7C}, {875, 0x74, 0xA0}, {875, 0xDC, 0x1A}, {875, 0xDD, 0x387}, {875, 0xE1, 0x1A},
    {875, 0xEC, 0x1A}, {875, 0xED, 0x1A}, {875, 0xFC, 0x1A}, {875, 0xFD, 0x1A},
    {1026, 0x9D, 0xB8}, {1026, 0xBC, 0xAF},
    {10000, 0xC6, 0x2206}, {10000, 0xF0, 0xF8FF},
    {10007, 0xFF, 0x20AC},
    {10079, 0xA0, 0xDD}, {10079, 0xC6, 0x2206}, {10079, 0xD0, 0x2013}, {10079, 0xD1, 0x2014},
    {10079, 0xD7, 0x25CA}, {10079, 0xDB, 0x20AC}, {10079, 0xDC, 0xD0}, {10079, 0xDD, 0xF0},
    {10079, 0xE0, 0xFD}, {10079, 0xF0, 0xF8FF}, {10079, 0xF6, 0x2C6}, {10079, 0xF7, 0x2DC},
    {20273, 0xBC, 0x203E},
    {20424, 0x78, 0x2017}, {20424, 0x8F, 0xB1},
};

const PageRoute* RouteOf(int codepage) {
  for (const PageRoute& route : kRoutes) {
    if (route.codepage == codepage) return &route;
  }
  return nullptr;
}

// iconv_open reports failure with this value and not with null, so it also serves as the mark for
// "no handle open".
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Characters pass to and from the C library as "UTF-32LE" arrays of char32_t.
static_assert(std::endian::native == std::endian::little);

[[noreturn]] void RaiseUnsupported(int codepage) {
  throw EsdUnsupportedEncoding(QStringLiteral("unsupported encoding (code page %1)").arg(codepage));
}

}  // namespace

// One code page in one direction: a table for single-byte pages, an open
// converter of the C library for the others.
class TsdCodepageConverter {
public:
  // Outside the range of Unicode, so a table entry holding it cannot be mistaken for a real
  // character.
  static constexpr char32_t kUnmapped = 0xFFFFFFFF;

  // Throws EsdUnsupportedEncoding when the page has no route or the C library cannot open it.
  // `toUtf8` fixes the direction: the reverse map is filled, or the handle opened towards the
  // page, only when it is false.
  TsdCodepageConverter(int codepage, bool toUtf8) {
    if (codepage == 0) {
      // The system's ANSI page is the program's one Windows-1252 codec.
      const QByteArray all = AllBytes();
      const QString text = Ansi::ToUnicode(all);
      // Relies on the codec giving exactly one UTF-16 unit for each byte, so that the index in the
      // text equals the byte value.
      for (int b = 0; b < 256; ++b) m_table[b] = text[b].unicode();
      m_singleByte = true;
    } else {
      const PageRoute* route = RouteOf(codepage);
      if (!route) RaiseUnsupported(codepage);
      m_singleByte = route->singleByte;
      if (m_singleByte) {
        BuildTable(codepage, route->iconvName);
      } else {
        // Decoding goes straight to UTF-8, the form in which the output is wanted. Encoding starts
        // from UTF-32, where each character takes four bytes, so that EncodeRun can step over one
        // that the page lacks.
        m_cd = toUtf8 ? iconv_open("UTF-8", route->iconvName) : iconv_open(route->iconvName, "UTF-32LE");
        if (m_cd == kNoConverter) RaiseUnsupported(codepage);
      }
    }
    if (m_singleByte && !toUtf8) {
      // The first byte of a character wins, as the table rows do.
      for (int b = 255; b >= 0; --b) {
        // Running downwards lets a lower byte overwrite a higher one with the same character. On
        // page 875 the overrides give 0x1A to 0xDC, 0xE1 and others; 0xDC replaces those above it,
        // and a still lower byte with 0x1A would replace 0xDC in turn.
        if (m_table[b] != kUnmapped) m_bytes[m_table[b]] = static_cast<unsigned char>(b);
      }
    }
  }
  ~TsdCodepageConverter() {
    if (m_cd != kNoConverter) iconv_close(m_cd);
  }
  // The object owns its iconv handle; a copy would close the same handle a second time.
  TsdCodepageConverter(const TsdCodepageConverter&) = delete;
  TsdCodepageConverter& operator=(const TsdCodepageConverter&) = delete;

  bool SingleByte() const { return m_singleByte; }
  // Meaningful for single-byte pages only; for the others the table is left at zeros and Handle is
  // to be used.
  char32_t CharOf(unsigned char byte) const { return m_table[byte]; }
  // The byte of `code`, or -1 when the page has none.
  int ByteOf(char32_t code) const {
    const auto it = m_bytes.find(code);
    return it == m_bytes.end() ? -1 : it->second;
  }
  iconv_t Handle() const { return m_cd; }

private:
  static QByteArray AllBytes() {
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    return all;
  }

  // Asks the C library about each of the 256 byte values separately and stores the single
  // character it gives, then lays the overrides on top. The handle is needed only while the table
  // is built and is closed here, so m_cd stays unset for single-byte pages.
  void BuildTable(int codepage, const char* iconvName) {
    const iconv_t cd = iconv_open("UTF-32LE", iconvName);
    if (cd == kNoConverter) RaiseUnsupported(codepage);
    for (int b = 0; b < 256; ++b) {
      // Returns the converter to its initial state, so that nothing kept from the previous byte
      // can combine with this one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char in = static_cast<char>(b);
      // Room for four characters, so that a byte yielding more than one shows up as a longer
      // result rather than as a full buffer.
      char32_t result[4] = {};
      char* inPtr = &in;
      std::size_t inLeft = 1;
      char* outPtr = reinterpret_cast<char*>(result);
      std::size_t outLeft = sizeof result;
      const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
      // Pages that keep a character back to combine it with the next one
      // give it up on the flush.
      if (done != std::size_t(-1)) iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
      const std::size_t produced = sizeof result - outLeft;
      // Exactly four bytes means exactly one character. A byte that is refused, incomplete, silent
      // or expands to several characters is marked unmapped, which keeps the rule of one character
      // per byte.
      m_table[b] = (done != std::size_t(-1) && produced == 4) ? result[0] : kUnmapped;
    }
    iconv_close(cd);
    for (const ByteOverride& o : kOverrides) {
      if (o.codepage == codepage) m_table[o.byte] = o.code;
    }
  }

  bool m_singleByte = false;
  char32_t m_table[256] = {};
  std::unordered_map<char32_t, unsigned char> m_bytes;
  iconv_t m_cd = kNoConverter;
};

// Finds out by building a real converter in the decoding direction, so each call costs a table or
// an iconv_open; callers that ask often should keep the answer.
bool CodepageSupported(int codepage) {
  try {
    TsdCodepageConverter probe(codepage, true);
    return true;
  } catch (const EsdUnsupportedEncoding&) {
    return false;
  }
}

// Reads the route table only and opens nothing. True therefore does not promise that the C library
// has the page, and false covers unknown pages as well as multi-byte ones; CodepageSupported
// answers the other question.
bool CodepageIsSingleByte(int codepage) {
  if (codepage == 0) return true;
  const PageRoute* route = RouteOf(codepage);
  return route && route->singleByte;
}

TsdAnsiDecoder::TsdAnsiDecoder(int codepage)
    : m_page(std::make_unique<TsdCodepageConverter>(codepage, true)),
      m_unitSize(codepage == 1200 || codepage == 1201 ? 2 : codepage == 12000 || codepage == 12001 ? 4 : 1) {}

TsdAnsiDecoder::~TsdAnsiDecoder() = default;

// Works on single bytes of UTF-8, which is enough because CR and LF do not occur inside a
// multi-byte sequence. The flag is a member, so a CR at the end of one buffer or block still
// swallows an LF at the start of the next.
void TsdAnsiDecoder::AppendLineBroken(const char* utf8, qsizetype count, QByteArray& out) {
  for (qsizetype i = 0; i < count; ++i) {
    const char c = utf8[i];
    if (c == '\r') {
      out.append('\n');
      m_lastWasCR = true;
    } else if (c == '\n' && m_lastWasCR) {
      m_lastWasCR = false;
    } else {
      m_lastWasCR = false;
      out.append(c);
    }
  }
}

void TsdAnsiDecoder::Convert(const char* src, qsizetype count, QByteArray& out) {
  if (m_page->SingleByte()) {
    out.reserve(out.size() + count);
    for (qsizetype i = 0; i < count; ++i) {
      const char32_t code = m_page->CharOf(static_cast<unsigned char>(src[i]));
      PutLineBroken(out, code == TsdCodepageConverter::kUnmapped ? U'?' : code, m_lastWasCR);
    }
    return;
  }
  // The bytes held back from the previous block go in front, so the converter sees the cut
  // character whole. The copy also gives iconv the writable pointer that its interface asks for.
  QByteArray input = m_carry;
  input.append(src, count);
  m_carry.clear();
  char* inPtr = input.data();
  std::size_t inLeft = std::size_t(input.size());
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(m_page->Handle(), &inPtr, &inLeft, &outPtr, &outLeft);
    // Read straight after the call, since later calls may change errno.
    const int error = done == std::size_t(-1) ? errno : 0;
    // Characters converted before an error are already in the buffer; writing them first puts a
    // "?" for the bad unit in its right place.
    AppendLineBroken(buffer, qsizetype(sizeof buffer - outLeft), out);
    if (error == EILSEQ) {
      AppendLineBroken("?", 1, out);
      // Skipping a whole unit keeps UTF-16 and UTF-32 input aligned; a step of one byte would
      // shift all that follows. For other pages the unit is one byte, and the reading resumes at
      // the next.
      const std::size_t skip = std::min(std::size_t(m_unitSize), inLeft);
      inPtr += skip;
      inLeft -= skip;
    } else if (error == EINVAL) {
      // EINVAL means that the input ends inside a character. The rest waits for the next Convert,
      // or for Finish, which turns it into one "?" however many bytes it holds. A full buffer,
      // E2BIG, simply goes round the loop again.
      m_carry = QByteArray(inPtr, qsizetype(inLeft));
      break;
    } else if (error != 0 && error != E2BIG) {
      break;
    }
  }
}

void TsdAnsiDecoder::Finish(QByteArray& out) {
  if (m_page->SingleByte()) return;
  if (!m_carry.isEmpty()) {
    m_carry.clear();
    AppendLineBroken("?", 1, out);
  }
  char buffer[64];
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  // With no input, iconv writes out any character it still holds and returns to its initial state,
  // so this must follow the last Convert.
  iconv(m_page->Handle(), nullptr, nullptr, &outPtr, &outLeft);
  AppendLineBroken(buffer, qsizetype(sizeof buffer - outLeft), out);
}

TsdAnsiEncoder::TsdAnsiEncoder(int codepage) : m_page(std::make_unique<TsdCodepageConverter>(codepage, false)) {}

TsdAnsiEncoder::~TsdAnsiEncoder() = default;

// Converts whole characters, never part of one, so no carry is needed on the input side. The shift
// state stays in the handle from one run to the next.
void TsdAnsiEncoder::EncodeRun(const char32_t* codes, qsizetype count, QByteArray& out) {
  static const char32_t kQuestion = U'?';
  char* inPtr = reinterpret_cast<char*>(const_cast<char32_t*>(codes));
  std::size_t inLeft = std::size_t(count) * sizeof(char32_t);
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(m_page->Handle(), &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = done == std::size_t(-1) ? errno : 0;
    out.append(buffer, qsizetype(sizeof buffer - outLeft));
    if (error == EILSEQ) {
      // The "?" goes through the converter too, so that a stateful page
      // first returns to the state in which it is a "?".
      inPtr += sizeof(char32_t);
      // iconv stops with the input at the character it refused, so one step of four bytes passes
      // exactly that character.
      inLeft -= sizeof(char32_t);
      m_replaced = true;
      char* qPtr = reinterpret_cast<char*>(const_cast<char32_t*>(&kQuestion));
      std::size_t qLeft = sizeof kQuestion;
      outPtr = buffer;
      outLeft = sizeof buffer;
      iconv(m_page->Handle(), &qPtr, &qLeft, &outPtr, &outLeft);
      out.append(buffer, qsizetype(sizeof buffer - outLeft));
    } else if (error != 0 && error != E2BIG) {
      break;
    }
  }
}

void TsdAnsiEncoder::Convert(const char* src, qsizetype count, QByteArray& out) {
  if (m_page->SingleByte()) {
    out.reserve(out.size() + count);
    DecodeUtf8Block(src, count, m_utf8, [this, &out](char32_t code) {
      // ByteOf gives -1 for a character that the page lacks, and an ill-formed sequence is treated
      // the same way: one "?" and the replaced flag set, which stays set for the life of the
      // encoder.
      const int byte = code == kIllFormed ? -1 : m_page->ByteOf(code);
      if (byte < 0) m_replaced = true;
      out.append(byte < 0 ? '?' : static_cast<char>(byte));
    });
    return;
  }
  // The block is gathered as UTF-32 first, so iconv is given runs of complete characters. A
  // sequence cut by the block's end stays in m_utf8 and joins the run of the next block.
  std::vector<char32_t> codes;
  codes.reserve(std::size_t(count));
  DecodeUtf8Block(src, count, m_utf8, [this, &codes](char32_t code) {
    if (code == kIllFormed) {
      m_replaced = true;
      code = U'?';
    }
    codes.push_back(code);
  });
  EncodeRun(codes.data(), qsizetype(codes.size()), out);
}

void TsdAnsiEncoder::Finish(QByteArray& out) {
  if (m_utf8.partialMissing > 0) {
    // Cleared before the call below: Convert would otherwise take its "?" as the byte that broke
    // the sequence and write two of them.
    m_utf8.partialMissing = 0;
    m_replaced = true;
    Convert("?", 1, out);
  }
  if (m_page->SingleByte()) return;
  char buffer[64];
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  // Has to come after the "?" above, since it writes the bytes that lead back to the initial shift
  // state, such as the return to ASCII at the end of ISO-2022-JP text.
  iconv(m_page->Handle(), nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, qsizetype(sizeof buffer - outLeft));
}

QByteArray AnsiToUtf8Text(QByteArrayView text, int codepage) {
  TsdAnsiDecoder decoder(codepage);
  QByteArray out;
  decoder.Convert(text.data(), text.size(), out);
  decoder.Finish(out);
  return out;
}

QByteArray Utf8ToAnsiText(QByteArrayView text, int codepage, bool* replacementUsed) {
  TsdAnsiEncoder encoder(codepage);
  QByteArray out;
  encoder.Convert(text.data(), text.size(), out);
  encoder.Finish(out);
  // Asked after Finish, because a character cut at the end of the text is counted as replaced only
  // there.
  if (replacementUsed) *replacementUsed = encoder.ReplacementUsed();
  return out;
}

}  // namespace Kvarn::Framework
