#include "ListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Kvarn;

namespace {
struct Listener {
  int calls = 0;
  std::function<void()> onNotify;
  void Notified() {
    ++calls;
    if (onNotify) onNotify();
  }
};
}  // namespace

TEST(ListenerList, ChangesDuringNotificationAreSafe) {
  TVeskListenerList<Listener> list;
  Listener first, second, third, late;
  list.Add(&first);
  list.Add(&second);
  list.Add(&third);
  list.Add(&first);  // once only
  EXPECT_EQ(list.Count(), 3);

  // The first removes itself and the third, and adds another: the third is
  // not called, the new one waits for the next notification.
  first.onNotify = [&] {
    list.Remove(&first);
    list.Remove(&third);
    list.Add(&late);
  };
  list.Notify([](Listener& l) { l.Notified(); });
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(third.calls, 0);
  EXPECT_EQ(late.calls, 0);

  list.Notify([](Listener& l) { l.Notified(); });
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 2);
  EXPECT_EQ(late.calls, 1);
}
