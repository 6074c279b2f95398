/*
 * Feeds byte strings to an XML document class and checks three things: a text dump of the
 * resulting tree, the messages raised while reading, and the text written back. The fixture's
 * document and its list of diagnostics are shared by the steps of a test; the load helpers clear
 * the list first, so a comparison of messages covers the last reading. Input goes in whole, in
 * chunks of a chosen size, or from a stream, a file or a local server. Later tests compare the
 * tokens with those of Qt's stream reader, then try damaged, very deep and very long input.
 * Options are set on the document before the reading or writing they affect.
 */
#include "VeskXmlDoc.h"
#include "VeskXmlErrors.h"
#include "VeskXmlParser.h"
#include "VeskXmlStreams.h"

#include "TestServer.h"
#include "VeskSettings.h"
#include "TestSupport.h"
#include "VeskXmlNodeTestSupport.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

using namespace Kvarn;
using Kvarn::Testing::Diagnostic;
using Kvarn::Testing::Dump;
using Kvarn::Testing::TreeIsSound;
using Kvarn::Testing::Visible;

namespace {

// Joins the messages at or above a level into one string, a line for each, so that a whole list
// can be compared with a literal. With the default level, an info message is left out and a hint
// stays.
std::string Messages(const std::vector<Diagnostic>& diagnostics, TsdWarnStyle least = TsdWarnStyle::Hint) {
  std::string out;
  for (const Diagnostic& d : diagnostics) {
    // The comparison and the index into the table below both rest on the order of the enumeration:
    // info, hint, warn, fail, counted from 0. A level added or moved there needs the same change
    // in the table.
    if (d.style < least) continue;
    static const char* const styles[] = {"info", "hint", "warn", "fail"};
    out += std::string(styles[int(d.style)]) + ": " + d.message.toStdString() + "\n";
  }
  return out;
}

// Warnings and failures, but for the absence of a mark and a declaration.
std::string Problems(const std::vector<Diagnostic>& diagnostics) {
  std::vector<Diagnostic> kept;
  for (const Diagnostic& d : diagnostics)
    if (d.message != "unknown encoding") kept.push_back(d);
  // The level is raised to Warn because blanks in tags give hints even in sound documents. An
  // empty result therefore means that the reading went through without a complaint that matters.
  return Messages(kept, TsdWarnStyle::Warn);
}

// A stream that gives at most `step` bytes a read, as a network or a pipe
// may.
class TrickleStream : public TsdStringStream {
public:
  TrickleStream(QByteArrayView text, std::int64_t step) : TsdStringStream(text), m_step(step) {}
  // Shortens a request before passing it on: with a step of 3, a request for 4096 bytes yields at
  // most 3. The caller has to go on asking until the text is used up, instead of taking a short
  // read for its end.
  std::int64_t Read(void* buffer, std::int64_t count) override {
    return TsdStringStream::Read(buffer, std::min(count, m_step));
  }

private:
  std::int64_t m_step;
};

class XmlParserTest : public Kvarn::Testing::XmlDocFixture {
protected:
  // Reads through the document's public entry point. The list is emptied before the reading, not
  // after, so the messages of this reading are there for the test to inspect. Options such as the
  // repair of structural errors stay as the test set them.
  void Load(QByteArrayView text) {
    diagnostics.clear();
    doc.ReadFromString(text);
  }
  // Reads with the given chunk size straight through the parser.
  void LoadInChunks(QByteArrayView text, std::int64_t chunkSize) {
    diagnostics.clear();
    // This path goes round ReadFromString, so the nodes and the symbol table of the former reading
    // are emptied by hand. The parser then starts from a document without content, and two trees
    // read one after the other can be compared.
    doc.RootNodes().Clear();
    doc.SymbolTable().Clear();
    TsdStringStream stream(text);
    TsdXmlParser parser(stream, chunkSize, &doc);
    parser.ReadDocument(doc);
  }
};

// One row of the table: the input, whether structural errors are to be repaired, and the expected
// tree and messages. Many inputs stand in two rows, once with and once without repair, so that the
// difference between the two trees can be read off side by side.
struct ParseCase {
  const char* name;
  QByteArray input;
  bool fix;
  std::string tree;
  std::string messages;  // hints and above
};

// Pins the exact tree and messages for small inputs, most of them malformed. A change in the
// wording of a message, in a position or in the order of messages fails here, so a deliberate
// change in the parser means editing the rows concerned.
TEST_F(XmlParserTest, EachMarkupReadsAsItsRuleSays) {
  // In the dumps a child is indented by two blanks, "/" marks an element written as a single tag,
  // and "v" gives the index of the child that holds the element's value. For "<a b=c d='e'>x</a>"
  // that is v2, as two attributes come before the text. Lines count from 0. A mismatch gives the
  // position after the end tag: 8 for "<a>x</b>". Repair looks up through the ancestors: in
  // "<a><b><c>x</a>" the end tag matches the parent of b, so b, c and the text all end up side by
  // side under a.
  const ParseCase cases[] = {
      {"single element", "<root/>", false, "E root /\n", "warn: unknown encoding\n"},
      {"four bytes", "<a/>", false, "", "warn: stream terminated prematurely at pos 4\n"},
      {"mismatched end tag", "<a>x</b>", false, "E a v0\n  T[x]\n",
       "warn: unknown encoding\nwarn: begin and end tag mismatch: \"a\" and \"b\" at line 0 (pos 8)\n"},
      {"mismatch at the root, repaired", "<a>x</b>", true, "E a v0\n  T[x]\n",
       "warn: unknown encoding\nwarn: begin and end tag mismatch: \"a\" and \"b\" at line 0 (pos 8)\n"},
      {"unclosed line break", "<p><br>text</p>", false, "E p\n  E br v0\n    T[text]\n",
       "warn: unknown encoding\nwarn: begin and end tag mismatch: \"br\" and \"p\" at line 0 (pos 15)\n"
       "fail: stream terminated prematurely at pos 15\n"},
      {"unclosed line break, repaired", "<p><br>text</p>", true, "E p\n  E br\n  T[text]\n",
       "warn: unknown encoding\nwarn: begin and end tag mismatch: \"br\" and \"p\" at line 0 (pos 15)\n"
       "hint: parent0 = \"p\", this endtag = \"p\": maybe \"br\" should be closed\n"
       "warn: level mismatch between subnode \"br\" and endnode \"p\" at line 0 (pos 15)\n"},
      {"two open levels", "<a><b><c>x</a>", false, "E a\n  E b\n    E c v0\n      T[x]\n",
       "warn: unknown encoding\nwarn: begin and end tag mismatch: \"c\" and \"a\" at line 0 (pos 14)\n"
       "fail: stream terminated prematurely at pos 14\n"
       "warn: level mismatch between subnode \"b\" and endnode \"nil\" at line 0 (pos 14)\n"},
      {"two open levels, repaired", "<a><b><c>x</a>", true, "E a\n  E b\n  E c\n  T[x]\n",
       "warn: unknown encoding\nwarn: begin and end tag mismatch: \"c\" and \"a\" at line 0 (pos 14)\n"
       "hint: parent1 = \"a\", this endtag = \"a\": maybe \"c\" should be closed\n"
       "warn: level mismatch between subnode \"c\" and endnode \"a\" at line 0 (pos 14)\n"
       "warn: level mismatch between subnode \"b\" and endnode \"a\" at line 0 (pos 14)\n"},
      {"stray end tag", "<a><b>x</c></a>", false, "E a\n  E b v0\n    T[x]\n",
       "warn: unknown encoding\nwarn: begin and end tag mismatch: \"b\" and \"c\" at line 0 (pos 11)\n"},
      {"stray end tag, repaired", "<a><b>x</c></a>", true, "E a\n  E b v0\n    T[x]\n",
       "warn: unknown encoding\nwarn: begin and end tag mismatch: \"b\" and \"c\" at line 0 (pos 11)\n"
       "warn: level mismatch between subnode \"b\" and endnode \"a\" at line 0 (pos 11)\n"
       "warn: unsupported tag (\"EndTag\") at pos 11\n"},
      {"text at the root", "text<root/>more", false, "T[text]\nE root /\nT[more]\n", "warn: unknown encoding\n"},
      {"several roots", "<a/><b/>", false, "E a /\nE b /\n", "warn: unknown encoding\n"},
      {"attribute without value", "<a b></a>", false, "E a\n  A b[]\n",
       "warn: unknown encoding\nwarn: quote char expected at pos 4\n"},
      {"attribute without value, closed", "<a b/>", false, "E a /\n  A b[]\n",
       "warn: unknown encoding\nwarn: quote char expected at pos 4\n"},
      {"unquoted value", "<a b=c d='e'>x</a>", false, "E a v2\n  A b[]\n  A d[e]\n  T[x]\n",
       "warn: unknown encoding\nwarn: quote char expected at pos 6\n"},
      {"unquoted value, repaired", "<a b=c d='e'>x</a>", true, "E a v2\n  A b[c]\n  A d[e]\n  T[x]\n",
       "warn: unknown encoding\nwarn: quote char expected at pos 6\n"},
      {"unquoted value before the tag end, repaired", "<a b=c>x</a>", true, "E a v1\n  A b[c]\n  T[x]\n",
       "warn: unknown encoding\nwarn: quote char expected at pos 6\n"},
      {"quote among attributes", "<a \"b='1'/>", false, "E a /\n  A b[1]\n",
       "warn: unknown encoding\nwarn: illegal quote at pos 4\n"},
      // A character that no quoted text begins with: the entity takes it
      // and reads on to its end.
      {"entity without quotes", "<!DOCTYPE d [<!ENTITY e ?>]><d/>", false, "DOCTYPE d [][]\n  DtdEntity e\n    Q[]\nE d /\n",
       "warn: unknown encoding\nwarn: quote char expected at pos 25\n"},
      {"entity without quotes, repaired", "<!DOCTYPE d [<!ENTITY e ?>]><d/>", true,
       "DOCTYPE d [][]\n  DtdEntity e\n    Q[?]\nE d /\n", "warn: unknown encoding\nwarn: quote char expected at pos 25\n"},
      {"stray characters in the subset", "<!DOCTYPE r [ > / ]><r/>", false, "DOCTYPE r [][]\nE r /\n",
       "warn: unknown encoding\nwarn: illegal tag (\">\") at pos 15\nwarn: illegal tag (\"/\") at pos 17\n"},
      {"instruction named like a declaration", "<?xml-model href='x'?><r/>", false,
       "P[xml-model href='x']\nE r /\n", ""},
      {"element at the root's end", "<r>xyz", false, "E r v0\n  T[xyz]\n",
       "warn: unknown encoding\nfail: stream terminated prematurely at pos 6\n"},
      {"comment cut", "<r><!-- x", false, "E r\n  C[]\n",
       "warn: unknown encoding\nwarn: stream terminated prematurely at pos 9\n"
       "fail: stream terminated prematurely at pos 9\n"},
      // The element ends at what it cannot hold; the root level reads on
      // and stops at the end tag left over.
      {"illegal markup", "<r><!x/></r>", false, "E r\nT[/>]\n",
       "warn: unknown encoding\nfail: illegal tag (\"x\") at pos 6\nwarn: illegal tag (\"Error\") at pos 3\n"
       "warn: unsupported tag (\"EndTag\") at pos 8\n"},
      {"illegal markup at the root", "<!x><r/>", false, "",
       "warn: unknown encoding\nfail: illegal tag (\"x\") at pos 3\nwarn: illegal tag (\"<\") at pos 0\n"},
      {"doctype inside an element", "<r><!DOCTYPE x></r>", false, "E r\nT[ x>]\n",
       "warn: unknown encoding\nwarn: illegal tag (\"DocType\") at pos 3\n"
       "warn: unsupported tag (\"EndTag\") at pos 15\n"},
      {"declaration without encoding", "<?xml version='1.0'?><r>\xC3\xA9</r>", false,
       "X\n  A version[1.0]\nE r v0\n  T[\xC3\xA9]\n", ""},
      {"blanks in tags", "<r\n  a='1'  >\n <b\t/></r>", false,
       "E r\n  W[\\n  ]\n  A a[1]\n  W[  ]\n  W[\\n ]\n  E b /\n    W[\\t]\n",
       "warn: unknown encoding\nhint: non-default chardata at line 1 (pos 6)\n"
       "hint: non-default chardata at line 1 (pos 13)\nhint: non-default chardata at line 2 (pos 19)\n"},
      {"doctype with every declaration",
       "<!DOCTYPE r PUBLIC \"p\" 's' [\n<!ELEMENT r (#PCDATA)>\n<!ATTLIST r a CDATA \">\">\n<!ENTITY e \"v\">\n"
       "<!NOTATION n SYSTEM \"x\">\n]>\n<r a='1'>&e;</r>",
       false,
       "DOCTYPE r PUBLIC[p][s]\n  W[\\n]\n  DtdElement r\n    T[(#PCDATA)]\n  W[\\n]\n  DtdAttList r\n"
       "    T[a CDATA \">\"]\n  W[\\n]\n  DtdEntity e\n    Q[v]\n  W[\\n]\n  DtdNotation n\n    T[SYSTEM \"x\"]\n"
       "  W[\\n]\nT[\\n]\nE r v1\n  A a[1]\n  T[&e;]\n",
       "warn: unknown encoding\n"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each row, also when false, because the document is shared by the loop and would
    // otherwise keep the choice of the row before.
    doc.SetFixStructuralErrors(c.fix);
    Load(c.input);
    EXPECT_EQ(Dump(doc), c.tree);
    EXPECT_EQ(Messages(diagnostics), c.messages);
    // The links of the tree have to hold after malformed input too, since a partial tree is handed
    // to the caller like a complete one.
    EXPECT_TRUE(TreeIsSound(doc));
  }
}

// Blanks other than a single space between the parts of a tag raise a hint with a line number. The
// test checks that the numbers stay right over line breaks inside tags, over chunk borders and
// over very many lines.
TEST_F(XmlParserTest, TheHintsOfTagsOnManyLinesNameTheirLines) {
  const auto hintLines = [this] {
    std::vector<int> lines;
    const QByteArray head = "non-default chardata at line ";
    for (const Diagnostic& d : diagnostics)
      if (d.style == TsdWarnStyle::Hint && d.message.startsWith(head))
        lines.push_back(d.message.mid(head.size(), d.message.indexOf(" (pos") - head.size()).toInt());
    return lines;
  };
  // The blanks before x, y, z, "/>" and w; CR LF is one line break.
  const QByteArray text = "<r>\n<a\n x='1'\r\n y='2'>\n<b\n\n z='3'\n/></a>\n<c\tw='4'/></r>";
  for (const std::int64_t chunk : {1, 3, 256}) {
    SCOPED_TRACE(chunk);
    LoadInChunks(text, chunk);
    EXPECT_EQ(hintLines(), std::vector<int>({2, 3, 6, 7, 8}));
  }
  // One start tag of 80,000 lines, after three: a hint at each.
  const int count = 80000;
  QByteArray tall = "<r>\n\n\n<e";
  for (int i = 0; i < count; ++i) tall += "\n a" + QByteArray::number(i) + "='1'";
  tall += "\n/></r>";
  Load(tall);
  EXPECT_EQ(doc.Root()->FindNode("e")->AttributeCount(), count);
  std::vector<int> expected(count + 1);
  std::iota(expected.begin(), expected.end(), 4);
  EXPECT_EQ(hintLines(), expected);
}

// Looks at what repair leaves in the written text: an element that was opened but not closed comes
// out as an empty tag, and what had been read into it follows as its sibling.
TEST_F(XmlParserTest, RepairedSingleTagsAreWrittenEmpty) {
  doc.SetFixStructuralErrors(true);
  Load("<p><br>text</p>");
  EXPECT_EQ(doc.WriteToLocalString(), "<p><br/>text</p>");
  // Messages of level Info are left out by the helpers above, so they are looked up in the list
  // itself. The comparison takes in both the level and the whole text.
  EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(),
                      Diagnostic{TsdWarnStyle::Info, "correctly closed node \"br\" at pos 0"}),
            diagnostics.end());
  Load("<a><b><c>x</a>");
  EXPECT_EQ(doc.WriteToLocalString(), "<a><b/><c/>x</a>");
  // The end tag names a, two levels above c. So c first leaves b for a, and b can then be closed
  // as empty too, which gives "<b/><c/>x" in the order of the source.
  EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(),
                      Diagnostic{TsdWarnStyle::Info, "moving node \"c\" from parent \"b\" to grandparent \"a\""}),
            diagnostics.end());
}

TEST_F(XmlParserTest, TheByteOrderMarkAndTheDeclarationGiveTheEncodingAndSavingKeepsIt) {
  struct Case {
    const char* name;
    QByteArray bytes;
    TsdStringEncoding encoding;
    QByteArray firstMessage;
  };
  // The lengths are given because the bytes contain zeros, at which a byte array made from a bare
  // literal would end. After the mark come ten units of two bytes; U+1F600 takes two of them, D83D
  // and DE00, stored here with the low byte first.
  const QByteArray utf16le = QByteArray("\xFF\xFE", 2) +
                             QByteArray("<\0r\0>\0\xE9\0\x3D\xD8\x00\xDE<\0/\0r\0>\0", 20);
  const QByteArray utf16be = QByteArray("\xFE\xFF", 2) +
                             QByteArray("\0<\0r\0>\0\xE9\xD8\x3D\xDE\x00\0<\0/\0r\0>", 20);
  const Case cases[] = {
      {"utf-8 mark", "\xEF\xBB\xBF<r>\xC3\xA9\xF0\x9F\x98\x80</r>", TsdStringEncoding::UTF8, "BOM with encoding utf-8"},
      {"utf-16le mark", utf16le, TsdStringEncoding::UTF16LE, "BOM with encoding utf-16"},
      {"utf-16be mark", utf16be, TsdStringEncoding::UTF16BE, "BOM with encoding unicodeFFFE"},
      {"no mark, no declaration", "<r>\xC3\xA9\xF0\x9F\x98\x80</r>", TsdStringEncoding::UTF8, "unknown encoding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.bytes);
    // Stops the test before front() is called on an empty list, which would be undefined.
    ASSERT_FALSE(diagnostics.empty());
    // What was found out about the encoding has to be the first message, before those of the
    // markup.
    EXPECT_EQ(diagnostics.front().message, c.firstMessage);
    EXPECT_EQ(doc.ExternalEncoding(), c.encoding);
    EXPECT_EQ(doc.Root()->ValueUnicode(), QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80"));
    TsdStringStream saved;
    doc.SaveToStream(saved);
    // The UTF-8 mark is not written back, so its three bytes are cut from the expected text. The
    // UTF-16 marks are kept, as a reader needs them to know the byte order.
    const QByteArray expected = c.bytes.startsWith("\xEF\xBB\xBF") ? c.bytes.mid(3) : c.bytes;
    EXPECT_EQ(saved.DataString().toHex(' '), expected.toHex(' '));
    // Both functions return the text without a mark, whatever the external encoding is. That
    // encoding governs the bytes given to a stream, not the strings handed to the program.
    EXPECT_EQ(doc.WriteToString(), QString::fromUtf8("<r>\xC3\xA9\xF0\x9F\x98\x80</r>"));
    EXPECT_EQ(doc.WriteToLocalString(), "<r>\xC3\xA9\xF0\x9F\x98\x80</r>");
  }
}

// In Windows-1252 the byte 80 is the euro sign and E9 is é. The tree holds both as UTF-8, and
// saving turns them back into single bytes, so the saved text equals the input.
TEST_F(XmlParserTest, AnAnsiDeclarationReadsAndWritesItsCodePage) {
  Load("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<r a=\"\x80\">\xE9</r>");
  EXPECT_EQ(doc.ExternalEncoding(), TsdStringEncoding::Ansi);
  EXPECT_EQ(doc.ExternalCodepage(), 1252);
  EXPECT_EQ(doc.Root()->Value(), "\xC3\xA9");
  EXPECT_EQ(doc.Root()->AttributeValueByName("a"), "\xE2\x82\xAC");
  EXPECT_EQ(doc.RootNodeCount(), 2);  // nothing between the declaration and the root
  TsdStringStream saved;
  doc.SaveToStream(saved);
  // The CR LF after the declaration comes from the writer, as the tree holds no node for it.
  // Keeping such a node as well would double the break.
  EXPECT_EQ(saved.DataString(), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<r a=\"\x80\">\xE9</r>");
  EXPECT_EQ(doc.WriteToString().toStdString(), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                                              "<r a=\"\xE2\x82\xAC\">\xC3\xA9</r>");

  diagnostics.clear();
  // U+221E has no place in the page. Saving goes on with a question mark in its stead and warns,
  // so the loss shows in the messages, not as a failure.
  doc.Root()->SetValue("\xE2\x88\x9E");  // no byte for it in 1252
  TsdStringStream substituted;
  doc.SaveToStream(substituted);
  EXPECT_TRUE(substituted.DataString().endsWith("<r a=\"\x80\">?</r>"));
  EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(),
                      Diagnostic{TsdWarnStyle::Warn, "default char used for codepage substitution"}),
            diagnostics.end());
}

TEST_F(XmlParserTest, ATextWithoutDeclarationAfterItsFirstTagIsReadAsUtf8AndWrittenInTheAnsiPage) {
  // "<?xm" reads as ANSI without a page: its bytes are taken as UTF-8. The
  // page, 0, is the system's ANSI page, which is Windows-1252 here.
  const QByteArray text = "<?xml-model href='m'?><r a=\"\xC3\xA9\">\xE2\x82\xAC</r>";
  Load(text);
  EXPECT_EQ(doc.ExternalEncoding(), TsdStringEncoding::Ansi);
  EXPECT_EQ(doc.ExternalCodepage(), 0);
  EXPECT_EQ(doc.Root()->Value(), "\xE2\x82\xAC");
  TsdStringStream saved;
  doc.SaveToStream(saved);
  // The two- and three-byte characters of the input come out as the single bytes E9 and 80. The
  // saved bytes therefore differ from those read, although the text is the same.
  EXPECT_EQ(saved.DataString(), "<?xml-model href='m'?><r a=\"\xE9\">\x80</r>");
  // Asked for as a string, the text does not pass through the ANSI page, so it equals the input.
  EXPECT_EQ(doc.WriteToString(), QString::fromUtf8(text));

  diagnostics.clear();
  doc.Root()->SetValue("\xE2\x88\x9E");  // no byte for it in 1252
  TsdStringStream substituted;
  doc.SaveToStream(substituted);
  EXPECT_EQ(substituted.DataString(), "<?xml-model href='m'?><r a=\"\xE9\">?</r>");
  EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(),
                      Diagnostic{TsdWarnStyle::Warn, "default char used for codepage substitution"}),
            diagnostics.end());
}

// The text was already decoded by its units when the declaration is reached. Obeying the
// declaration would read the zero bytes of UTF-16 as characters, so it is ignored with a warning.
TEST_F(XmlParserTest, TheUnitsOfUtf16WinOverADeclarationNamingAnotherEncoding) {
  const QByteArray text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xE9</r>";
  QByteArray bytes("\xFF\xFE", 2);
  // Widens each byte to a unit with a zero high byte. This is right for code points up to FF: the
  // byte E9 becomes U+00E9, which the tree then holds as C3 A9.
  for (const char c : text) bytes += QByteArray(1, c) + QByteArray(1, '\0');
  Load(bytes);
  EXPECT_EQ(doc.ExternalEncoding(), TsdStringEncoding::UTF16LE);
  EXPECT_EQ(doc.Root()->Value(), "\xC3\xA9");
  EXPECT_NE(Messages(diagnostics).find("warn: declaration with encoding \"windows-1252\" ignored"), std::string::npos);
}

// The size of the chunks is a detail of reading and must not show in the tree, in the messages or
// in the positions the messages name.
TEST_F(XmlParserTest, ChunkSizesGiveTheSameTreeAndTheSameMessages) {
  // A CR at byte 255 and its LF at 256; multi-byte characters and, in UTF-16,
  // a surrogate pair cut by the small chunks.
  QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root a=\"1\">\r\n  <b>";
  // Fills up with x to 255 bytes, so that the CR appended next is the last byte of the first chunk
  // of 256 and its LF the first of the second. A longer opening text would upset this, which the
  // assertion below catches.
  text += QByteArray(255 - text.size(), 'x');
  text += "\r\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</b>\r\n  <c x='\xC3\xA9'>t<!--c--></c><d></e></root>";
  ASSERT_EQ(text.at(255), '\r');
  QByteArray wide("\xFF\xFE", 2);
  const QString unicode = QString::fromUtf8(text);
  // A QChar is one UTF-16 unit, so a character beyond FFFF passes here as two units. Each unit is
  // written low byte first, to agree with the mark FF FE.
  for (const QChar c : unicode) {
    wide += char(c.unicode() & 0xFF);
    wide += char(c.unicode() >> 8);
  }
  for (const QByteArray& input : {text, wide}) {
    LoadInChunks(input, 256);
    const std::string tree = Dump(doc);
    const std::string messages = Messages(diagnostics, TsdWarnStyle::Info);
    // Makes sure that the text really brings the four-byte character and a mismatch into the
    // comparison. Without this, trees and messages that were equally empty would pass.
    ASSERT_NE(tree.find("\xF0\x9F\x98\x80"), std::string::npos) << tree;
    ASSERT_NE(messages.find("begin and end tag mismatch"), std::string::npos) << messages;
    // The odd sizes cut within characters and within UTF-16 units, and size 1 cuts everywhere.
    // 4096 takes either input in one piece.
    for (const std::int64_t size : {1, 2, 3, 5, 7, 4096}) {
      SCOPED_TRACE(size);
      LoadInChunks(input, size);
      EXPECT_EQ(Dump(doc), tree);
      EXPECT_EQ(Messages(diagnostics, TsdWarnStyle::Info), messages);
    }
    // A source that gives fewer bytes than asked reads the same.
    diagnostics.clear();
    TrickleStream trickle(input, 3);
    doc.LoadFromStream(trickle);
    EXPECT_EQ(Dump(doc), tree);
  }
}

// Covers what a reader could lose without changing the meaning: two blanks before an attribute, a
// line break inside a tag, both kinds of quotes, a numeric reference and the breaks between the
// elements.
TEST_F(XmlParserTest, PreserveWritesAnIndentedDocumentBackByteForByte) {
  const QByteArray text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<!-- head -->\r\n"
      "<VeskLocalization>\r\n"
      "  <CaptionsRes  kind=\"x\"\r\n      other='y'>\r\n"
      "    <String>\r\n      <Nom>STRa</Nom>\r\n      <Fr>l&#8217;essai &amp; &lt;b&gt;</Fr>\r\n"
      "      <En/>\r\n    </String>\r\n"
      "    <![CDATA[ raw <x> ]]>\r\n"
      "    <?pi target &amp;?>\r\n"
      "  </CaptionsRes>\r\n"
      "</VeskLocalization>\r\n";
  Load(text);
  EXPECT_TRUE(TreeIsSound(doc));
  EXPECT_EQ(Problems(diagnostics), "");
  EXPECT_EQ(doc.WriteToLocalString(), text);
  // References are kept in the tree as they were written and resolved when the value is asked for,
  // which is why the same node gives back "&#8217;" above and the character here. The literal is
  // split because the "e" of "essai" would otherwise be read as part of the hex escape.
  EXPECT_EQ(doc.Root()->FindNode("Fr")->Value(), "l\xE2\x80\x99" "essai & <b>");
}

// With indentation, an element that holds just text stays on one line, while the children of an
// element with mixed content each get their own. The default closing style keeps the form that was
// read: "<c/>" stays single and "<e></e>" stays a pair.
TEST_F(XmlParserTest, ReadableIndentsElementsAndClosesEmptyOnesAsTheStyleSays) {
  doc.SetXmlFormat(TVeskXMLFormatType::Readable);
  doc.SetNodeClosingStyle(TsdNodeClosingStyle::Default);
  Load("<a k=\"v\"><b><c/></b><d>text</d><e></e>mixed<!--n--></a>");
  EXPECT_EQ(doc.WriteToLocalString(),
            "<a k=\"v\">\r\n"
            "\t<b>\r\n"
            "\t\t<c/>\r\n"
            "\t</b>\r\n"
            "\t<d>text</d>\r\n"
            "\t<e></e>\r\n"
            "\tmixed\r\n"
            "\t<!--n-->\r\n"
            "</a>\r\n");
  TVeskXMLDoc built(nullptr, false, false, true, "r");
  built.SetXmlFormat(TVeskXMLFormatType::Readable);
  built.SetNodeClosingStyle(TsdNodeClosingStyle::Default);
  built.Root()->NodeNew("x");
  built.Root()->NodeNew("y")->SetValue("1 < 2");
  // A node made by the program has no form to keep from a source. Under the default style it is
  // written as a pair of tags, unlike the "<c/>" read above. The "<" of the value is escaped on
  // writing.
  EXPECT_EQ(built.WriteToLocalString(), "<r>\r\n\t<x></x>\r\n\t<y>1 &lt; 2</y>\r\n</r>\r\n");
}

TEST_F(XmlParserTest, NewDocumentsWriteWhatTheirConstructorsMade) {
  // The root of a fresh document has no name yet, so its single tag consists of "<", an empty name
  // and "/>".
  EXPECT_EQ(doc.WriteToLocalString(), "</>");
  TsdStringStream stream;
  // The document is a temporary, which lives to the end of the full expression and thus through
  // the call. The saved bytes start with the declaration: no UTF-8 mark is put before it.
  TVeskXMLDoc::CreateName("r")->SaveToStream(stream);
  EXPECT_EQ(stream.DataString(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<r/>");
  const std::unique_ptr<TVeskXMLDoc> wide = TVeskXMLDoc::CreateName("r");
  wide->SetExternalEncoding(TsdStringEncoding::UTF16LE);
  // Changing the external encoding changes the declaration too, even where the result is a string
  // of single bytes that are not UTF-16. The string shows what a saved file will declare.
  EXPECT_EQ(wide->WriteToLocalString(), "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<r/>");
  TsdStringStream wideStream;
  wide->SaveToStream(wideStream);
  // Eight bytes are compared: the mark and the three characters "<?x" at two bytes each. The
  // length is given because of the zeros among them.
  EXPECT_TRUE(wideStream.DataString().startsWith(QByteArray("\xFF\xFE<\0?\0x\0", 8)));
  EXPECT_EQ(wide->WriteToString(), QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<r/>"));
}

// Texts set by the program may contain the very characters that end their markup. A CDATA section
// can be split to hold them, while an instruction has no way to express them and refuses.
TEST_F(XmlParserTest, TextsThatWouldEndTheirMarkupAreWrittenSafely) {
  TsdElement* root = Root();
  root->SetName("r");
  auto* cdata = new TsdCData(&doc);
  cdata->SetValue("a]]>b");
  root->NodeAdd(cdata);
  auto* instruction = new TsdInstruction(&doc);
  // The value contains "?>", which would end the instruction early, so setting it throws.
  // MessageOf gives "<no exception>" when nothing was thrown, and the test checks that the result
  // is something else.
  EXPECT_NE(Kvarn::Testing::MessageOf([&] { instruction->SetValue("pi x?>y"); }), "<no exception>");
  instruction->SetValue("pi a&b");
  root->NodeAdd(instruction);
  const QByteArray written = doc.WriteToLocalString();
  // The section is split inside "]]>": the first part holds "a]]" and the second ">b", so neither
  // contains the full end mark.
  EXPECT_EQ(written, "<r><![CDATA[a]]]]><![CDATA[>b]]><?pi a&amp;b?></r>");
  Load(written);
  EXPECT_EQ(doc.WriteToLocalString(), written);
  // Reading back leaves two sections, not one. The text is whole again when their values are
  // joined, which matters to code that looks at one node alone.
  EXPECT_EQ(doc.Root()->Nodes(0)->Value() + doc.Root()->Nodes(1)->Value(), "a]]>b");
}

// The quoted ">" in the attribute list does not end the declaration. A scan for the next ">"
// without regard to quotes would cut it short and leave the rest as stray characters.
TEST_F(XmlParserTest, DtdDeclarationsReadAsTheirTextAndWriteItBack) {
  Load("<!DOCTYPE r SYSTEM \"r.dtd\" [<!ATTLIST r a CDATA \">\"><!ENTITY e \"v\" 'w'>]><r>&e;</r>");
  const TsdDocType* docType = doc.DocType();
  ASSERT_NE(docType, nullptr);
  ASSERT_EQ(docType->NodeCount(), 2);
  EXPECT_EQ(docType->Nodes(0)->Value(), "a CDATA \">\"");
  EXPECT_EQ(docType->Nodes(0)->Content(), "a CDATA \">\"");
  // The blank between the two quoted parts of the entity is not stored, so the declaration is
  // written back without it. This is the one difference between the text read and the text
  // written.
  EXPECT_EQ(docType->Nodes(1)->Value(), "\"v\"'w'");
  EXPECT_EQ(docType->Nodes(1)->WriteToString(), "<!ENTITY e \"v\"'w'>");
  // A document does not resolve "&e;" by itself here; the caller passes the entity nodes to use.
  // The reference becomes the first quoted part, v, and the second part plays no role.
  EXPECT_EQ(static_cast<const TsdCharData*>(doc.Root()->Nodes(0))->GetValueUsingReferences(
                std::vector<TVeskXMLNode*>{docType->Nodes(1)}),
            "v");
  EXPECT_EQ(doc.WriteToLocalString(),
            "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ATTLIST r a CDATA \">\"><!ENTITY e \"v\"'w'>]><r>&e;</r>");
}

// The option concerns comments at the root level. The one inside the element stays, and dropping
// the other is reported at level Info.
TEST_F(XmlParserTest, CommentsBeforeTheRootAreDroppedOnRequestAndKeptInside) {
  doc.SetDropCommentsOnParse(true);
  Load("<!--a--><r><!--b--></r>");
  EXPECT_EQ(Dump(doc), "E r\n  C[b]\n");
  EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(),
                      Diagnostic{TsdWarnStyle::Info, "option DropCommentsOnParse is true, deleting comment"}),
            diagnostics.end());
}

TEST_F(XmlParserTest, ProgressAndNodeEventsFollowTheReading) {
  std::vector<QByteArray> events;
  doc.SetOnNodeNew([&](TsdObject*, TVeskXMLNode* node) { events.push_back("new " + node->Name()); });
  doc.SetOnNodeLoaded([&](TsdObject*, TVeskXMLNode* node) { events.push_back("loaded " + node->Name()); });
  std::vector<std::int64_t> positions;
  doc.SetOnProgress([&](TsdObject*, std::int64_t position) { positions.push_back(position); });
  Load("<r a='1'><b/></r>");
  // The event for a new attribute comes before its name is read, hence the empty name, while an
  // element already has its name at that point. A node's loaded event follows those of its
  // children, so r is last.
  EXPECT_EQ(events, (std::vector<QByteArray>{"new r", "new ", "loaded a", "new b", "loaded b", "loaded r"}));
  // Progress is reported after an element is complete: "<r a='1'>" takes 9 bytes and "<b/>" 4,
  // which gives 13; the end tag brings 17. The second 17 comes at the end of the document.
  EXPECT_EQ(positions, (std::vector<std::int64_t>{13, 17, 17}));
  positions.clear();
  doc.WriteToLocalString();
  // Writing also reports the start and the point after the attributes, 8 being the length of "<r
  // a='1'" without its bracket. The later values match those of reading, as the text written is
  // the same.
  EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 8, 13, 17, 17}));
}

TEST_F(XmlParserTest, SubstitutedTextIsReadIntoTheParentWhereTheNodeStood) {
  Load("<r><k/><old/><k/></r>");
  // The old node is removed and the nodes read from the text take its place between the two
  // neighbours. The first of them is returned. The blanks round "a &amp; b" are not part of the
  // node's text.
  TVeskXMLNode* first = doc.ParseSubstituteContentFromNode(doc.Root()->Nodes(1), " a &amp; b <n x='1'>t</n>");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Value(), "a & b");
  EXPECT_EQ(Dump(doc), "E r\n  E k /\n  T[a &amp; b]\n  E n v1\n    A x[1]\n    T[t]\n  E k /\n");
  // The root has no parent that could take the new nodes, so nothing is read and the result is
  // null.
  EXPECT_EQ(doc.ParseSubstituteContentFromNode(doc.Root(), "<x/>"), nullptr);

  // Markup that makes no node ends the reading, after what was read before it.
  const struct {
    QByteArray substitute;
    Diagnostic said;
    std::string tree;
  } stops[] = {
      {"a<!x>b", {TsdWarnStyle::Warn, "illegal tag (\"<\") at pos 1"}, "E r\n  T[a]\n  E k /\n"},
      {"a</k>b", {TsdWarnStyle::Warn, "unsupported tag (\"EndTag\") at pos 1"}, "E r\n  T[a]\n  E k /\n"},
  };
  for (const auto& c : stops) {
    SCOPED_TRACE(c.substitute.constData());
    Load("<r><old/><k/></r>");
    TVeskXMLNode* read = doc.ParseSubstituteContentFromNode(doc.Root()->Nodes(0), c.substitute);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Value(), "a");
    EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(), c.said), diagnostics.end());
    EXPECT_EQ(Dump(doc), c.tree);
  }
}


// A failed save must leave the former file as it was. The old content is therefore put there first
// and checked again after a save that cannot succeed.
TEST_F(XmlParserTest, SavingToAFileReplacesItOnlyWhenTheWholeTextIsWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("doc.xml"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("<old/>");
  old.close();
  // Opens the file anew at each call, so the content is what stands on the disk at that moment.
  // The fallback text tells a file that is gone from one that is empty.
  const auto content = [&] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  };

  Load("<r>\xC3\xA9</r>");
  doc.SetExternalEncoding(TsdStringEncoding::UTF32LE);
  // The encoding is refused by an exception, and the old text is still there afterwards. Opening
  // the target for writing before the text is complete would have emptied it.
  EXPECT_EQ(Kvarn::Testing::MessageOf([&] { doc.SaveToFile(path); }), "unsupported encoding (utf-32)");
  EXPECT_EQ(content(), "<old/>");
  EXPECT_NE(Kvarn::Testing::MessageOf([&] { doc.SaveToFile(dir.filePath(QStringLiteral("no/such/doc.xml"))); }),
            "<no exception>");

  doc.SetExternalEncoding(TsdStringEncoding::UTF16BE);
  doc.SaveToFile(path);
  EXPECT_TRUE(content().startsWith("\xFE\xFF"));
  // A second document does the reading, so its encoding must have come from the mark in the file
  // and not from what was set on the first one.
  TVeskXMLDoc reread;
  reread.LoadFromFile(path);
  EXPECT_EQ(reread.Root()->Value(), "\xC3\xA9");
  EXPECT_EQ(reread.ExternalEncoding(), TsdStringEncoding::UTF16BE);
  EXPECT_NE(Kvarn::Testing::MessageOf([&] { reread.LoadFromFile(dir.filePath(QStringLiteral("none.xml"))); }),
            "<no exception>");
}

// Over HTTPS only, as every web request of the program.
TEST_F(XmlParserTest, ADocumentIsLoadedFromALocalServer) {
  const QString pem = Kvarn::Testing::LoopbackCertificate().pemFile;
  // The settings source is static, shared by the whole test program, and is reset at the end of
  // the test. It gives the local server's certificate as the one to trust; other settings count as
  // not set.
  TVeskSettings::SetSource([pem](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String("WEB_CA_CERTIFICATES_FILE")) return pem;
    return std::nullopt;
  });
  Kvarn::Testing::TestServer server(Kvarn::Testing::TestServer::Mode::Tls);
  Kvarn::Testing::TestReply reply{"200 OK", {}, "<r a=\"1\">x</r>"};
  // The handler holds the reply by reference, so changing the status further down changes what the
  // running server answers.
  server.handler = [&](const Kvarn::Testing::TestRequest&) { return reply; };
  EXPECT_EQ(doc.LoadFromURL(server.Url(QStringLiteral("/doc.xml"))), reply.body.size());
  EXPECT_EQ(doc.Root()->Value(), "x");
  ASSERT_EQ(server.requests.size(), 1);
  EXPECT_EQ(server.requests[0].Header("User-Agent"), "nativexml");

  // Port 0 lets the system choose a free port. Closing the listener right after its number was
  // read gives an address at which a connection is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString url = QStringLiteral("https://127.0.0.1:%1/doc.xml").arg(closed.serverPort());
  closed.close();
  // The state to compare with after each failed load: a document that cannot be fetched must not
  // empty the one already there.
  const std::string before = Dump(doc);
  diagnostics.clear();
  EXPECT_EQ(doc.LoadFromURL(url), 0);
  EXPECT_EQ(diagnostics, (std::vector<Diagnostic>{{TsdWarnStyle::Fail, "Cannot open URL " + url.toUtf8()}}));
  EXPECT_EQ(Dump(doc), before);

  Kvarn::Testing::TestServer plain;
  // The plain server would give the same good answer if it were asked. The empty list of requests
  // below thus shows that the address was refused before anything was sent.
  plain.handler = server.handler;
  reply.status = "404 Not Found";
  EXPECT_EQ(doc.LoadFromURL(server.Url(QStringLiteral("/doc.xml"))), 0);
  // The good status is restored first, so that the zeros that follow stem from the addresses and
  // not from a 404.
  reply.status = "200 OK";
  for (const QString& other : {plain.Url(QStringLiteral("/doc.xml")), QStringLiteral("file:///etc/hostname"),
                               QStringLiteral("ftp://127.0.0.1/doc.xml"), QStringLiteral("doc.xml")}) {
    EXPECT_EQ(doc.LoadFromURL(other), 0) << other.toStdString();
  }
  EXPECT_TRUE(plain.requests.isEmpty());
  EXPECT_EQ(Dump(doc), before);
  TVeskSettings::SetSource({});
}

// The tokens a reader reports, in one normalised form for both readers:
// whitespace-only text left out, adjacent texts joined, attribute blanks as
// the XML rules normalise them.
std::vector<QByteArray> PeerTokens(QByteArrayView text) {
  std::vector<QByteArray> tokens;
  QXmlStreamReader reader(text.toByteArray());
  QByteArray pendingText;
  // Text is gathered until other markup follows, because the two readers may divide it
  // differently, for instance at a CDATA section. It is trimmed for the test of emptiness but kept
  // with its blanks.
  auto flush = [&] {
    if (!pendingText.trimmed().isEmpty()) tokens.push_back("T " + pendingText);
    pendingText.clear();
  };
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        flush();
        tokens.push_back("E " + reader.name().toUtf8());
        for (const QXmlStreamAttribute& attribute : reader.attributes())
          tokens.push_back("A " + attribute.qualifiedName().toUtf8() + "=" + attribute.value().toUtf8());
        break;
      case QXmlStreamReader::EndElement: flush(); tokens.push_back("/"); break;
      case QXmlStreamReader::Characters: pendingText += reader.text().toUtf8(); break;
      case QXmlStreamReader::Comment: flush(); tokens.push_back("C " + reader.text().toUtf8()); break;
      case QXmlStreamReader::ProcessingInstruction:
        flush();
        // Target and data are joined by one blank, as the other side has them in one stored
        // string. An instruction without data would leave a trailing blank here, so the test
        // documents give each one some data.
        tokens.push_back("P " + reader.processingInstructionTarget().toUtf8() + " " +
                         reader.processingInstructionData().toUtf8());
        break;
      default: break;
    }
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " in " << text.toByteArray().constData();
  return tokens;
}

// Gives the same form from our tree. It walks with a stack of its own, where each frame remembers
// the next child to visit; the end token is made when a frame has run out of children.
std::vector<QByteArray> OurTokens(const TVeskXMLDoc& document) {
  std::vector<QByteArray> tokens;
  QByteArray pendingText;
  auto flush = [&] {
    if (!pendingText.trimmed().isEmpty()) tokens.push_back("T " + pendingText);
    pendingText.clear();
  };
  struct Frame {
    const TVeskXMLNode* node;
    int next;
  };
  for (int r = 0; r < document.RootNodeCount(); ++r) {
    const TVeskXMLNode* root = document.RootNodes().Items(r);
    // Of the other nodes at the root, comments and instructions give tokens. The declaration and
    // the blanks between the nodes give none, just as on the other side.
    if (root->ElementType() != TsdElementType::Element) {
      if (root->ElementType() == TsdElementType::Comment) tokens.push_back("C " + root->Value());
      if (root->ElementType() == TsdElementType::Instruction)
        tokens.push_back("P " + static_cast<const TsdCharData*>(root)->StoredValue());
      continue;
    }
    std::vector<Frame> stack{{root, 0}};
    tokens.push_back("E " + root->Name());
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next >= frame.node->NodeCount()) {
        // Text at the end of an element is still waiting at this point and has to come out before
        // the end token.
        flush();
        tokens.push_back("/");
        stack.pop_back();
        continue;
      }
      // The index moves on before the child is handled. Pushing a frame below may move the stack's
      // storage and leave the reference to this frame dangling, so nothing may touch it after
      // that.
      const TVeskXMLNode* child = frame.node->Nodes(frame.next++);
      switch (child->ElementType()) {
        case TsdElementType::Attribute: {
          QByteArray value = child->Value();
          // An XML reader turns tabs and line breaks in attribute values into blanks, while our
          // tree keeps them. A value of CR LF and a tab becomes two blanks on both sides, given
          // that the line ends are read as LF.
          value.replace('\t', ' ').replace('\n', ' ');
          tokens.push_back("A " + child->Name() + "=" + value);
          break;
        }
        case TsdElementType::CharData:
        case TsdElementType::WhiteSpace:
        case TsdElementType::CData: pendingText += child->Value(); break;
        case TsdElementType::Comment: flush(); tokens.push_back("C " + child->Value()); break;
        case TsdElementType::Instruction:
          flush();
          tokens.push_back("P " + static_cast<const TsdCharData*>(child)->StoredValue());
          break;
        case TsdElementType::Element:
          flush();
          tokens.push_back("E " + child->Name());
          stack.push_back({child, 0});
          break;
        default: break;
      }
    }
  }
  return tokens;
}


// A well-formed document of elements, attributes, text with references,
// comments, CDATA sections and instructions.
QByteArray RandomDocument(std::mt19937& random, int pieces) {
  const char* const names[] = {"a", "Nom", "caption-x", "r\xC3\xA9", "_n.1"};
  // The texts hold quotes as references, never as bare characters, so that any of them can stand
  // in an attribute value with either kind of quote.
  const char* const texts[] = {"plain", "a &amp; b", "&lt;tag&gt;", "&#233;t&#xE9;", "l\xE2\x80\x99" "essai",
                               "1 &quot;q&quot; &apos;s&apos;", "  spaced  ", "\r\n\t"};
  // The table is taken by reference to keep its array type; passed as a pointer, it would have no
  // size to ask for.
  auto pick = [&](const auto& table) { return QByteArray(table[random() % std::size(table)]); };
  QByteArray out = "<?xml version=\"1.0\"?>\n<!-- top -->\n<root>";
  std::vector<QByteArray> open{"root"};
  for (int i = 0; i < pieces; ++i) {
    switch (random() % 8) {
      case 0:
      case 1: {
        const QByteArray name = pick(names);
        out += "<" + name;
        const int attributes = int(random() % 3);
        for (int a = 0; a < attributes; ++a) {
          const char quote = random() % 2 ? '"' : '\'';
          // Numbered names keep the attributes of one element distinct, as a repeated name would
          // not be well-formed.
          out += " k" + QByteArray::number(a) + "=" + quote + pick(texts) + quote;
        }
        if (random() % 3 == 0) {
          out += "/>";
        } else {
          out += ">";
          open.push_back(name);
        }
        break;
      }
      case 2:
        // The root is left open here and closed after the loop. Closing it earlier would allow
        // further elements or text at the root level, which a strict reader rejects.
        if (open.size() > 1) {
          out += "</" + open.back() + ">";
          open.pop_back();
        }
        break;
      case 3:
      case 4: out += pick(texts); break;
      // The blank after the single hyphen matters: two hyphens in a row are not allowed inside a
      // comment.
      case 5: out += "<!-- c" + QByteArray::number(i) + " - -->"; break;
      case 6: out += "<![CDATA[ x < y & z ]]>"; break;
      default: out += "<?pi data " + QByteArray::number(i) + "?>"; break;
    }
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out + "\n<?tail end?>\n";
}

TEST_F(XmlParserTest, WellFormedDocumentsReadAsTheStreamReaderReadsThem) {
  // XML has a reader report line ends as LF. Our values have to come in the same form, or the
  // texts with CR LF would differ.
  doc.SetEolStyle(TsdEolStyle::LF);
  std::mt19937 random(20240305);
  std::vector<QByteArray> documents{
      "<r a=\"1\" b='x&amp;y'>t<!--c--><?p d?><![CDATA[<raw>]]>&#x20AC;<e/></r>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VeskLocalization>\r\n  <CaptionsRes>\r\n"
      "    <String><Nom>STRa</Nom><Fr>l\xE2\x80\x99\xC3\xA9t\xC3\xA9</Fr><En>summer</En></String>\r\n"
      "  </CaptionsRes>\r\n</VeskLocalization>\r\n"};
  for (int i = 0; i < 40; ++i) documents.push_back(RandomDocument(random, 60));
  for (const QByteArray& text : documents) {
    SCOPED_TRACE(text.constData());
    Load(text);
    EXPECT_EQ(Problems(diagnostics), "");
    const std::vector<QByteArray> peer = PeerTokens(text);
    EXPECT_EQ(OurTokens(doc), peer);
    // What we write reads back the same, in every format.
    EXPECT_EQ(PeerTokens(doc.WriteToLocalString()), peer);
    doc.SetXmlFormat(TVeskXMLFormatType::Readable);
    // The tokens are not compared here, since indentation adds blanks round mixed text. What
    // counts is the check inside the function that the result can be read without error.
    PeerTokens(doc.WriteToLocalString());
    // The document serves the whole loop, and the comparison for the next text needs the format
    // that adds nothing.
    doc.SetXmlFormat(TVeskXMLFormatType::Preserve);
  }
}

// Reads several thousand damaged texts. There is no expected tree for them: the links must be
// sound, and writing the partial tree must come to an end as well.
TEST_F(XmlParserTest, BadInputGivesMessagesAndAPartialTreeNeverACrash) {
  std::mt19937 random(7);
  // The doctype stands behind the root on purpose of coverage: with it at the end, the cuts and
  // edits also reach every kind of declaration it holds.
  const QByteArray rich = RandomDocument(random, 40) +
                          "<!DOCTYPE r PUBLIC \"p\" \"s\" [<!ELEMENT r ANY><!ATTLIST r a CDATA '>'>"
                          "<!ENTITY e \"v\"><!NOTATION n SYSTEM \"x\"><!-- c -->]>";
  std::vector<QByteArray> inputs;
  // Takes each beginning of the text, from the empty one to the whole, so that the input ends once
  // at every possible place.
  for (qsizetype cut = 0; cut <= rich.size(); ++cut) inputs.push_back(rich.left(cut));
  const char alphabet[] = "<>/!?[]-\"'= &;#x\r\n\t\0\xC3\xA9\xFF\xFE";
  for (int i = 0; i < 3000; ++i) {
    QByteArray mutated = rich;
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      const qsizetype at = qsizetype(random() % std::uint32_t(mutated.size()));
      // One is taken from the size for the literal's closing zero. The zero written inside the
      // literal stays, so NUL bytes are among those put in.
      const char c = alphabet[random() % (sizeof(alphabet) - 1)];
      switch (random() % 3) {
        case 0: mutated[at] = c; break;
        case 1: mutated.insert(at, c); break;
        default: mutated.remove(at, 1); break;
      }
    }
    inputs.push_back(mutated);
  }
  // These few are written by hand, because chance would rarely hit on them: stray characters in a
  // subset, a missing value, and declarations that contradict the bytes or name an unknown page.
  inputs.push_back("<!DOCTYPE r [ > ]><r/>");
  inputs.push_back("<!DOCTYPE r [ / [ ]><r/>");
  inputs.push_back("<a b=>x</a>");
  inputs.push_back("<a b=/>");
  inputs.push_back("<?xml encoding=\"utf-16\"?><r/>");
  inputs.push_back("<?xml encoding=\"no-such-page\"?><r/>");
  inputs.push_back("<r>\xE9\xC3</r><?xml version='1.0' encoding='windows-1252'?>\xC3\xA9");
  int round = 0;
  for (const QByteArray& input : inputs) {
    // Repair alternates by 2, the format by 3 and the chunk size by 7. These have no common
    // factor, so all 42 combinations come up in turn, with chunks of 1 to 7 bytes.
    doc.SetFixStructuralErrors(round % 2 == 1);
    doc.SetXmlFormat(round % 3 == 0 ? TVeskXMLFormatType::Compact : TVeskXMLFormatType::Preserve);
    ++round;
    LoadInChunks(input, 1 + round % 7);
    // Stops at the first unsound tree and prints the input as hex, since it may hold zeros and
    // bytes that are no valid text.
    ASSERT_TRUE(TreeIsSound(doc)) << input.toHex().constData();
    doc.WriteToLocalString();
  }
}

TEST_F(XmlParserTest, DeepNestingStopsReadingAtTheLimit) {
  // 200,000 levels would exhaust the call stack of a parser that calls itself for each level
  // without a limit.
  const QByteArray deep = QByteArray("<a>").repeated(200000) + "x" + QByteArray("</a>").repeated(200000);
  Load(deep);
  const QByteArray limit = "elements nested deeper than 1024 levels at pos ";
  const std::string problems = Problems(diagnostics);
  // Compares the text up to the position, which is left open; the 6 is the length of "fail: ". The
  // limit stands in this literal as a number, so changing the constant means changing the message
  // here too.
  EXPECT_EQ(problems.substr(0, limit.size() + 6), "fail: " + limit.toStdString()) << problems;
  // One line means one message. Stopping at the limit must not bring a mismatch for each of the
  // elements still open.
  EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 1);
  int depth = 0;
  // Goes down along the first child until there is none. The chain has one node more than the
  // limit, whereas the text written holds exactly as many start tags as the limit allows.
  for (TVeskXMLNode* node = doc.Root(); node; node = node->Nodes(0)) ++depth;
  EXPECT_EQ(depth, TsdXmlParser::kMaxDepth + 1);
  EXPECT_EQ(doc.WriteToLocalString().count("<a>"), TsdXmlParser::kMaxDepth);
}

TEST_F(XmlParserTest, AFiftyMegabyteTextIsReadWhole) {
  const qsizetype size = 50 * 1024 * 1024;
  QByteArray text = "<r>";
  text += QByteArray(size, 'x');
  text += "</r>";
  Load(text);
  EXPECT_EQ(Problems(diagnostics), "");
  // The text holds no references, so the value must be as long as the input, 52,428,800 bytes. A
  // lost or repeated piece at a chunk border would change that length.
  EXPECT_EQ(doc.Root()->Value().size(), size);
}

}  // namespace
