/*
 * Checks how a debug message finds its listener: it climbs from an object through its owners to
 * the first handler and stops there. Recorder makes handlers that store what arrives, and without
 * one on the path the message is dropped quietly.
 */
#include "VeskXmlDebug.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kvarn;

namespace {

struct Received {
  TsdObject* sender;
  TsdWarnStyle style;
  QByteArray message;
};

// The handler holds a reference to `into`, so the vector must exist as long as messages can be
// sent.
TsdDebugEvent Recorder(std::vector<Received>& into) {
  return [&into](TsdObject* sender, TsdWarnStyle style, const QByteArray& message) {
    into.push_back({sender, style, message});
  };
}

TEST(XmlDebugTest, TheFirstListenerUpTheOwnerChainReceivesTheMessage) {
  TDebugComponent top;
  TDebugComponent middle(&top);
  TDebugComponent bottom(&middle);
  TDebugPersistent leaf(&bottom);
  std::vector<Received> atTop, atMiddle;
  EXPECT_FALSE(leaf.Listened());
  top.SetOnDebugOut(Recorder(atTop));
  EXPECT_TRUE(leaf.Listened());
  EXPECT_TRUE(middle.Listened());

  leaf.DoDebugOut(&leaf, TsdWarnStyle::Warn, "w");
  ASSERT_EQ(atTop.size(), 1u);
  EXPECT_EQ(atTop[0].sender, &leaf);
  EXPECT_EQ(atTop[0].style, TsdWarnStyle::Warn);
  EXPECT_EQ(atTop[0].message, "w");

  // Now the nearest handler above `bottom`, so `top` keeps its single message.
  middle.SetOnDebugOut(Recorder(atMiddle));
  bottom.DoDebugOut(&bottom, TsdWarnStyle::Fail, "f");
  EXPECT_EQ(atMiddle.size(), 1u);
  EXPECT_EQ(atTop.size(), 1u);
}

TEST(XmlDebugTest, WithoutListenerOrOwnerTheMessageIsDropped) {
  TDebugComponent alone;
  alone.DoDebugOut(&alone, TsdWarnStyle::Info, "dropped");
  TDebugPersistent orphan(nullptr);
  orphan.DoDebugOut(&orphan, TsdWarnStyle::Hint, "dropped");
  EXPECT_FALSE(alone.Listened());
  EXPECT_FALSE(orphan.Listened());
}

}  // namespace
