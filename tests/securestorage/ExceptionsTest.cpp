// The library's assertion, checked in every build type.

#include <gtest/gtest.h>

#include "stExceptions.h"

#include <string>

using namespace Kvarn::SecureStorage;

namespace {

TEST(AssertTest, AFalseConditionRaisesWithItsPlaceInEveryBuild) {
  EXPECT_NO_THROW(Assert(true, "never"));
  // The message carries the line of the Assert call, two below this one. The distance must stay 2
  // when lines are added.
  const int line = __LINE__ + 2;
  try {
    Assert(false, "Key too short");
    ADD_FAILURE() << "no exception";
  } catch (const eAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()), "Key too short (" __FILE__ ", line " + std::to_string(line) + ")");
  }
  // The message may be left out, and eException catches the failure too.
  EXPECT_THROW(Assert(false), eException);
}

}  // namespace
