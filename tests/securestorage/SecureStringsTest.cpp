// The secure string list: its operations, modes and events, and the texts
// it gives up.

#include <gtest/gtest.h>

#include "FreedMemoryWatch.h"
#include "stExceptions.h"
#include "stSecStr.h"

#include <functional>
#include <string>
#include <vector>

using namespace Kvarn::SecureStorage;
using namespace Kvarn::Testing;

namespace {

std::vector<std::u16string> Texts(const tSecureStrings& aList) {
  std::vector<std::u16string> texts;
  for (std::int32_t i = 0; i < aList.GetCount(); ++i) texts.emplace_back(aList.Get(i));
  return texts;
}

// Only the list's own exception becomes text; another type escapes and fails the test. The marker
// for a call that did not throw matches none of the expected messages, so a missing refusal shows
// up in the comparison.
std::string ErrorOf(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const eStringListError& e) {
    return e.what();
  }
  return "<no exception>";
}

TEST(SecureStringsTest, DeletingWipesBothBytesOfEveryCharacter) {
  // Characters whose two bytes are both non-zero.
  static const char16_t kText[] = u"\u4142\u4344\u4546";
  tFreedMemoryWatch watch({});
  {
    tSecureStrings list;
    list.Add(u"x");
    list.Add(kText);
    // Taken after both adds, so that what the list wiped while it grew does not count towards the
    // deletion.
    const std::size_t before = watch.WipedBytes();
    list.Delete(1);
    // Three characters of two bytes each make 6; a wipe that took the character count for a byte
    // count would stop at 3.
    EXPECT_EQ(watch.WipedBytes() - before, 6u);
    EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"x"});
  }
  EXPECT_EQ(watch.UnwipedBlocks(), 0);
}

TEST(SecureStringsTest, NoFreedBlockKeepsATextWhateverTheListDoes) {
  // The secret's bytes as they lie in memory: UTF-16, low byte first.
  const std::u16string secret = u"secret-text-of-the-list";
  const std::string bytes(reinterpret_cast<const char*>(secret.data()), secret.size() * 2);
  tFreedMemoryWatch watch(bytes);
  for (const bool noClear : {false, true}) {
    tSecureStrings list;
    list.SetNoClear(noClear);
    for (int i = 0; i < 100; ++i) list.Add(secret);  // the item array grows many times
    // Source and target are the same item, the case in which wiping the old text too early could
    // spoil the new one.
    list.Put(3, list.Get(3));
    list.Exchange(0, 99);
    list.Delete(50);
    list.SetSorted(true);
    list.SetCapacity(list.GetCount());
    // In the round with the flag set, the 99 remaining texts are left for the destructor to wipe;
    // in the other, Clear has to do it.
    if (!noClear) list.Clear();
  }
  watch.Stop();
  // The two rounds add 100 texts each, which makes 200; blocks given up besides, such as outgrown
  // item arrays, take the count past that.
  EXPECT_GT(watch.WipedBlocks(), 200);
  EXPECT_EQ(watch.UnwipedBlocks(), 0);
  EXPECT_EQ(watch.BlocksHoldingTheSecret(), 0);
}

TEST(SecureStringsTest, TheListGrowsByFourThenSixteenThenAQuarter) {
  tSecureStrings list;
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 80; ++i) {
    list.Add(u"a");
    // A capacity is noted only when it differs from the last one, so the vector holds the growth
    // steps and not 80 entries.
    if (capacities.empty() || capacities.back() != list.GetCapacity()) capacities.push_back(list.GetCapacity());
  }
  // Steps of 4 lead to 12, steps of 16 from there to 76, and the 77th add then asks for a quarter
  // more: 76 + 19 = 95.
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
  // 79 is one less than the 80 items held: a capacity may not cut items off.
  EXPECT_EQ(ErrorOf([&] { list.SetCapacity(79); }), "List capacity out of bounds (79)");
  list.Clear();
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(SecureStringsTest, RefusalsAndTheirMessages) {
  tSecureStrings list;
  list.Add(u"b");
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // With one item the only valid index is 0. Insert is tried with 2 because 1 would still mean
  // appending.
  const Case unsorted[] = {
      {[&] { list.Insert(2, u"c"); }, "List index out of bounds (2)"},
      {[&] { list.Insert(-1, u"c"); }, "List index out of bounds (-1)"},
      {[&] { list.Delete(1); }, "List index out of bounds (1)"},
      {[&] { list.Put(5, u"c"); }, "List index out of bounds (5)"},
      {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {[&] { list.GetObject(1); }, "List index out of bounds (1)"},
      {[&] { list.Exchange(0, 1); }, "List index out of bounds (1)"},
  };
  // These run before the list is sorted, since a sorted list refuses Insert and Put for its mode,
  // even at a valid index.
  for (const Case& c : unsorted) EXPECT_EQ(ErrorOf(c.call), c.message);
  list.SetSorted(true);
  list.SetDuplicates(tDuplicates::dupError);
  const Case sorted[] = {
      {[&] { list.Insert(0, u"a"); }, "Operation not allowed on sorted list"},
      {[&] { list.Put(0, u"a"); }, "Operation not allowed on sorted list"},
      {[&] { list.Add(u"B"); }, "String list does not allow duplicates"},
  };
  for (const Case& c : sorted) EXPECT_EQ(ErrorOf(c.call), c.message);
  // None of the ten refused calls may leave a trace in the list.
  EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"b"});
}

TEST(SecureStringsTest, ASortedListPlacesFindsAndCountsDuplicatesByItsMode) {
  tSecureStrings list;
  for (const char16_t* t : {u"pomme", u"Banane", u"cerise"}) list.Add(t);
  // Switching the mode on sorts the items already present; later adds are placed one by one.
  list.SetSorted(true);
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"Banane", u"cerise", u"pomme"}));
  // Add returns the place the text was given. Lower-case "abricot" lands before "Banane", which it
  // would not do by code units.
  EXPECT_EQ(list.Add(u"abricot"), 0);
  EXPECT_EQ(list.Add(u"CERISE"), 2);  // dupIgnore: the index of the one present
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.IndexOf(u"POMME"), 3);
  EXPECT_EQ(list.IndexOf(u"kiwi"), -1);

  list.SetDuplicates(tDuplicates::dupAccept);
  list.Add(u"Cerise");
  list.Add(u"cerise");
  std::int32_t index = -1;
  EXPECT_TRUE(list.Find(u"cErIsE", index));
  EXPECT_EQ(index, 2);  // the first of the three
  // A failed search still sets the index, to the place where the text would go: after "abricot",
  // "Banane" and the three spellings of "cerise", so 5.
  EXPECT_FALSE(list.Find(u"datte", index));
  EXPECT_EQ(index, 5);
}

TEST(SecureStringsTest, BinarySortComparesCodeUnitsAndTheListStaysSearchable) {
  tSecureStrings list;
  list.SetBinarySort(true);
  for (const char16_t* t : {u"b", u"B", u"a", u"A"}) list.Add(t);
  list.SetSorted(true);
  // By code units the capitals 0x41 and 0x42 come before 0x61 and 0x62; an order without regard to
  // case would put "A" and "a" side by side.
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"A", u"B", u"a", u"b"}));
  // Find has to compare by the same rule as the sort, or its search would turn the wrong way in
  // this order and miss items.
  for (const char16_t* t : {u"A", u"B", u"a", u"b"}) {
    std::int32_t index;
    EXPECT_TRUE(list.Find(t, index)) << std::string(t, t + 1);
  }
  EXPECT_EQ(list.IndexOf(u"c"), -1);
}

TEST(SecureStringsTest, AnUnsortedListSearchesWithoutRegardToCaseAndKeepsItsObjects) {
  tSecureStrings list;
  int one = 1, two = 2;
  list.Add(u"Un");
  list.Insert(0, u"deux");
  // The insertion at 0 has moved "Un" to index 1, so the objects are attached in that order. They
  // point to local variables, which the list must not free.
  list.PutObject(0, &two);
  list.PutObject(1, &one);
  EXPECT_EQ(list.IndexOf(u"UN"), 1);
  list.Exchange(0, 1);
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"Un", u"deux"}));
  EXPECT_EQ(list.GetObject(0), &one);
  list.Put(1, u"trois");
  // Put replaces the text alone; the object stays with the index, whereas Exchange moves both.
  EXPECT_EQ(list.GetObject(1), &two);
  EXPECT_EQ(list.Get(1), u"trois");
}

TEST(SecureStringsTest, AnyComparisonSortsWithinTheList) {
  tSecureStrings list;
  for (int i = 0; i < 50; ++i) list.Add(std::u16string(1, char16_t(u'A' + i % 26)));
  unsigned state = 7;
  // The answers are -1, 0 or 1 without regard to the items, so they contradict each other. The
  // sort must still end and stay within the list's bounds. The fixed start value makes each run
  // repeat the same answers.
  list.CustomSort([&](tSecureStrings&, std::int32_t, std::int32_t) {
    state = state * 1103515245 + 12345;
    return int(state >> 16) % 3 - 1;
  });
  EXPECT_EQ(list.GetCount(), 50);
  // The comparison gets indices, not texts, and reads the items through the list. The minus sign
  // turns the order round, so the single "Z" comes first and the two "A" last.
  list.CustomSort([](tSecureStrings& l, std::int32_t a, std::int32_t b) { return -l.Get(a).compare(l.Get(b)); });
  EXPECT_EQ(list.Get(0), u"Z");
  EXPECT_EQ(list.Get(49), u"A");
}

TEST(SecureStringsTest, EveryChangeIsAnnouncedBeforeAndAfterExceptWithinAnUpdate) {
  tSecureStrings list;
  std::string events;
  list.OnChanging = [&](tSecureStrings& l) { events += "<" + std::to_string(l.GetCount()); };
  list.OnChange = [&](tSecureStrings& l) { events += ">" + std::to_string(l.GetCount()); };
  list.Add(u"a");
  list.Add(u"b");
  list.Delete(0);
  EXPECT_EQ(events, "<0>1<1>2<2>1");
  events.clear();
  // A refused deletion must announce nothing: only the first Clear shows up in the events.
  ErrorOf([&] { list.Delete(4); });
  list.Clear();
  list.Clear();  // already empty: no change
  EXPECT_EQ(events, "<1>0");
  events.clear();
  // Updates nest. The outermost begin announces the count 0 and the last end the count 2; the
  // inner end and both adds stay silent.
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(u"c");
  list.EndUpdate();
  list.Add(u"d");
  list.EndUpdate();
  EXPECT_EQ(events, "<0>2");
}

}  // namespace
