/*
 * Checks the table that gives texts numeric ids, and the binary form in which it is saved. Texts
 * go in through AddString and come back through GetString; counting uses and then sorting
 * renumbers them, and both lookups must follow the new ids. Saved symbols are loaded back from
 * streams and files, including damaged ones. The fixture collects what the table reports through
 * its debug callback, because several failures show up as a message and not as an exception.
 */
#include "VeskXmlErrors.h"
#include "VeskXmlStreams.h"
#include "VeskXmlSymbols.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

using namespace Kvarn;

namespace {

class XmlSymbolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    table.SetOnDebugOut([this](TsdObject*, TsdWarnStyle style, const QByteArray& message) {
      messages.push_back({style, message});
    });
  }
  TsdSymbolTable table;
  std::vector<std::pair<TsdWarnStyle, QByteArray>> messages;
};

TEST_F(XmlSymbolsTest, EqualTextsShareTheirFirstIdAndIdsStayDense) {
  // Texts of equal length with equal ends that differ in the middle are the
  // hard cases of any index over bytes.
  std::mt19937 random(42);
  // A plain map serves as the model: it holds the id each text got when it first appeared, and the
  // table must agree at every step.
  std::unordered_map<std::string, std::int32_t> expected;
  std::int32_t next = 1;
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    if (i % 3 == 0) {
      // About 33000 draws from 5000 numbers, so most of these texts come up again and must return
      // their old id.
      text = "ab" + std::to_string(random() % 5000) + "yz";
    } else {
      const int length = 1 + int(random() % 12);
      // One byte in four may have any value, zero and non-ASCII included; the others are a, b or
      // c, which makes short texts collide often.
      for (int k = 0; k < length; ++k) text += char(random() % 4 == 0 ? random() % 256 : 'a' + random() % 3);
    }
    const std::int32_t id = table.AddString(QByteArray::fromStdString(text));
    // emplace leaves an existing entry untouched, so the number advances only for a new text. A
    // table that skipped or reused an id would fail the comparison below.
    const auto [it, fresh] = expected.emplace(text, next);
    if (fresh) ++next;
    ASSERT_EQ(id, it->second) << "text #" << i;
  }
  EXPECT_EQ(table.SymbolCount(), next - 1);
  for (const auto& [text, id] : expected) ASSERT_EQ(table.GetString(id), QByteArray::fromStdString(text));
  EXPECT_TRUE(messages.empty());
}

// Id 0 stands for the empty text, which takes no place in the table. Zero and negative ids quietly
// give an empty text, while a positive id beyond the last symbol gives one with a warning.
TEST_F(XmlSymbolsTest, EmptyTextAndUnknownIds) {
  EXPECT_EQ(table.AddString(""), 0);
  EXPECT_EQ(table.SymbolCount(), 0);
  EXPECT_EQ(table.GetString(0), "");
  EXPECT_EQ(table.GetString(-3), "");
  EXPECT_TRUE(messages.empty());
  table.AddString("a");
  EXPECT_EQ(table.GetString(2), "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, TsdWarnStyle::Warn);
  EXPECT_EQ(messages[0].second, "string ID not found");
}

TEST_F(XmlSymbolsTest, SortByFrequencyRenumbersByDescendingUse) {
  const std::int32_t once = table.AddString("once");     // 1, used 3 times
  const std::int32_t twice = table.AddString("twice");   // 2, used once
  const std::int32_t thrice = table.AddString("thrice"); // 3, used twice
  for (int i = 0; i < 3; ++i) table.IncrementFrequency(once);
  table.IncrementFrequency(twice);
  for (int i = 0; i < 2; ++i) table.IncrementFrequency(thrice);
  table.IncrementFrequency(99);  // ignored

  // The result is indexed by old id and holds the new one; slot 0 stays 0. Here 2 becomes 3 and 3
  // becomes 2, and callers holding old ids must translate them through it.
  const std::vector<std::int32_t> newIDs = table.SortByFrequency();
  EXPECT_EQ(newIDs, (std::vector<std::int32_t>{0, 1, 3, 2}));
  // Counts the symbols used more than once: "once" with 3 uses and "thrice" with 2.
  EXPECT_EQ(table.PluralSymbolCount(), 2);
  EXPECT_EQ(table.GetString(1), "once");
  EXPECT_EQ(table.GetString(2), "thrice");
  EXPECT_EQ(table.GetString(3), "twice");
  // The symbol object carries its own id, which must change along with its place.
  EXPECT_EQ(table.Symbol(2)->ID(), 2);
  // The index follows the new numbering.
  EXPECT_EQ(table.AddString("twice"), 3);
  EXPECT_EQ(table.SymbolCount(), 3);
}

// With equal counts the order is left open. The test asks only that the new ids are a permutation
// of 1 to 5 and that each text is found under its translated id.
TEST_F(XmlSymbolsTest, SortByFrequencyOfEqualUseKeepsEveryText) {
  for (const char* text : {"a", "b", "c", "d", "e"}) table.IncrementFrequency(table.AddString(text));
  const std::vector<std::int32_t> newIDs = table.SortByFrequency();
  ASSERT_EQ(newIDs.size(), 6u);
  EXPECT_EQ(table.PluralSymbolCount(), 0);
  std::vector<bool> taken(6, false);
  for (int old = 1; old <= 5; ++old) {
    const std::int32_t id = newIDs[old];
    ASSERT_GE(id, 1);
    ASSERT_LE(id, 5);
    EXPECT_FALSE(taken[id]);
    taken[id] = true;
    // The texts were added in order as ids 1 to 5, so old id 3 was "c".
    EXPECT_EQ(table.GetString(id), QByteArray(1, char('a' + old - 1)));
  }
  table.ClearFrequency();
  EXPECT_EQ(table.Symbol(1)->Freq(), 0u);
}

TEST_F(XmlSymbolsTest, SavedSymbolsLoadBackAndADuplicateGetsASecondId) {
  table.AddString("alpha");
  table.AddString(QByteArray("b\0c", 3));
  TsdFastMemStream stream;
  table.SaveToStream(stream, table.SymbolCount());
  // Count 2; style 0, length 5, "alpha"; style 0, length 3, "b\0c".
  EXPECT_EQ(QByteArray(stream.Memory(), qsizetype(stream.Size())),
            QByteArray("\x02\x00\x05" "alpha" "\x00\x03" "b\0c", 13));

  TsdSymbolTable loaded;
  // Saving left the position at the end, so the stream goes back to its start before it is read.
  stream.Seek(0, TsdStream::SeekOrigin::Beginning);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.SymbolCount(), 2);
  EXPECT_EQ(loaded.GetString(2), QByteArray("b\0c", 3));

  TsdFastMemStream again;
  // A single symbol is written without a count in front. Loading it into the same table keeps the
  // repeated text as symbol 3 and reports it, but a lookup by text still finds id 1.
  table.SaveSymbol(again, 1);
  again.Seek(0, TsdStream::SeekOrigin::Beginning);
  EXPECT_EQ(table.LoadSymbol(again), 3);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], std::make_pair(TsdWarnStyle::Fail, QByteArray("duplicate symbol!")));
  EXPECT_EQ(table.GetString(3), "alpha");
  EXPECT_EQ(table.AddString("alpha"), 1);
}

// Only id 1 exists. Ids on either side of it write nothing and are reported with different
// messages; no exception is raised.
TEST_F(XmlSymbolsTest, SaveSymbolRefusesIdsOutsideTheTable) {
  table.AddString("x");
  TsdFastMemStream stream;
  table.SaveSymbol(stream, 0);
  table.SaveSymbol(stream, 2);
  EXPECT_EQ(stream.Size(), 0);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], std::make_pair(TsdWarnStyle::Fail, QByteArray("symbol ID <= 0")));
  EXPECT_EQ(messages[1], std::make_pair(TsdWarnStyle::Fail, QByteArray("symbol ID not found")));
}

TEST_F(XmlSymbolsTest, FilesRoundTripAndATruncatedStreamRaises) {
  QTemporaryDir dir;
  const QString path = dir.filePath("symbols.bin");
  table.AddString("one");
  table.AddString("two");
  table.SaveToFile(path);
  TsdSymbolTable loaded;
  // The load must discard this text. Otherwise "one" would not get id 1.
  loaded.AddString("stale");
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.SymbolCount(), 2);
  EXPECT_EQ(loaded.GetString(1), "one");
  EXPECT_EQ(loaded.AddString("two"), 2);

  // One symbol is announced with length 9, but three bytes follow. The count itself fits the data,
  // so the failure comes while reading the text.
  TsdStringStream truncated(QByteArray("\x01\x00\x09" "abc", 6));
  EXPECT_THROW(loaded.LoadFromStream(truncated), EsdFileFormatError);
}

TEST_F(XmlSymbolsTest, ACountOrASymbolBeyondTheDataLoadsNoSymbolThatIsNotThere) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int symbols;  // loaded, the table refused or the reading raised
    bool raises;
    std::vector<std::pair<TsdWarnStyle, QByteArray>> messages;
  };
  const std::pair<TsdWarnStyle, QByteArray> beyond{TsdWarnStyle::Fail, "symbol count beyond the data"};
  // A symbol takes at least two bytes, style and length. Three symbols would need six where three
  // are left, so the count is refused. Two symbols fit four bytes, so that case starts loading,
  // keeps "a" and then raises. In the last case the second symbol is empty and still counts,
  // unlike an empty text given to AddString.
  const Case cases[] = {
      {"the largest count and nothing after it", QByteArray("\xFF\xFF\xFF\xFF\x0F", 5), 0, false, {beyond}},
      {"three symbols announced in three bytes", QByteArray("\x03\x00\x01" "a", 4), 0, false, {beyond}},
      {"the second symbol cut before its length", QByteArray("\x02\x00\x01" "a\x00", 5), 1, true, {}},
      {"no count at all", QByteArray(), 0, true, {}},
      {"two symbols, both there", QByteArray("\x02\x00\x01" "a\x00\x00", 6), 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    // The table is shared by the cases, so this also shows that a refused or failed load empties
    // it first.
    table.AddString("stale");
    TsdStringStream stream(c.bytes);
    // A refused count is a message and a normal return; data that ends too early is an exception.
    if (c.raises)
      EXPECT_THROW(table.LoadFromStream(stream), EsdFileFormatError);
    else
      table.LoadFromStream(stream);
    EXPECT_EQ(table.SymbolCount(), c.symbols);
    EXPECT_EQ(messages, c.messages);
  }
}

}  // namespace
