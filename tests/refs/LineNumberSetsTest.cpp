// The two sets that steer pass 2: the references and the protected numbers,
// both asked by lookup.
#include <gtest/gtest.h>

#include <vector>

#include "refs/ProtectSet.h"
#include "refs/ReferenceSet.h"

namespace gronch {
namespace {

ReferenceSet referencesOf(const std::vector<LineNumber>& values) {
  ReferenceSet r;
  for (LineNumber v : values) r.add(v);
  return r;
}

std::vector<LineNumber> slotsOf(const ReferenceSet& r) {
  std::vector<LineNumber> v;
  for (int i = 1; i <= r.count(); ++i) v.push_back(r.slot(i));
  return v;
}

TEST(ReferenceSet, KeepsFirstOccurrenceOrderUntilOrderedLargestFirst) {
  ReferenceSet r = referencesOf({500, 100, 300});
  EXPECT_EQ(slotsOf(r), (std::vector<LineNumber>{500, 100, 300}));
  EXPECT_TRUE(r.contains(100));
  EXPECT_FALSE(r.contains(200));
  r.orderDescending();
  EXPECT_EQ(slotsOf(r), (std::vector<LineNumber>{500, 300, 100}));
  EXPECT_EQ(r.count(), 3);
}

TEST(ReferenceSet, OrdersNegativeAndFractionalValuesToo) {
  ReferenceSet r = referencesOf({2.5, -5, 1000, 2, 0});
  r.orderDescending();
  EXPECT_EQ(slotsOf(r), (std::vector<LineNumber>{1000, 2.5, 2, 0, -5}));
}

// Pass 2 asks by membership: in any order, as often as it likes, so lines
// out of order and repeated numbers are answered as well.
TEST(ReferenceSet, AnswersByMembershipInAnyOrder) {
  ReferenceSet r = referencesOf({100, 250, 0, 2.5, 65535, 70000});
  r.orderDescending();
  for (LineNumber line : {250.0, 100.0, 100.0, 0.0, 2.5, 65535.0, 70000.0, 250.0})
    EXPECT_TRUE(r.isReferenced(line)) << line;
  for (LineNumber line : {200.0, 1.0, 2.0, -1.0, 65534.0, 300.0}) EXPECT_FALSE(r.isReferenced(line)) << line;
  EXPECT_EQ(r.count(), 6);
}

TEST(ReferenceSet, KeepsTheLinesThatNothingMayBeJoinedBehindApart) {
  ReferenceSet r = referencesOf({30, 1010});
  r.addLineEnd(30);
  r.addLineEnd(0.5);
  EXPECT_TRUE(r.endsLine(30));
  EXPECT_TRUE(r.endsLine(0.5));
  EXPECT_FALSE(r.endsLine(1010));
  EXPECT_FALSE(r.contains(0.5));  // an end is no reference by itself
  r.clear();
  EXPECT_FALSE(r.endsLine(30));
  EXPECT_FALSE(r.isReferenced(30));
}

TEST(ReferenceSet, GrowsPastTwoThousandValues) {
  ReferenceSet r;
  for (int v = 1; v <= 5000; ++v) r.add(v);
  EXPECT_EQ(r.count(), 5000);
  r.orderDescending();
  EXPECT_EQ(r.slot(1), 5000);
  EXPECT_EQ(r.slot(5000), 1);
  for (int line = 1; line <= 5000; ++line) ASSERT_TRUE(r.isReferenced(line)) << line;
  r.clear();
  EXPECT_EQ(r.count(), 0);
  EXPECT_FALSE(r.contains(1));
}

// The dialog stores 30, 10, 20 and then the 0 that ends the list.
ProtectSet enteredAsThirtyTenTwentyZero() {
  ProtectSet p;
  p.store(0, 30);
  p.store(1, 10);
  p.store(2, 20);
  p.store(3, 0);
  p.setAcceptedCount(3);
  return p;
}

TEST(ProtectSet, OrdersTheAcceptedNumbersAndLeavesTheEndValueOutside) {
  ProtectSet p = enteredAsThirtyTenTwentyZero();
  p.orderAscending();
  EXPECT_EQ(p.acceptedCount(), 3);
  EXPECT_EQ(p.slot(0), 10);
  EXPECT_EQ(p.slot(1), 20);
  EXPECT_EQ(p.slot(2), 30);
  EXPECT_EQ(p.slot(3), 0);
}

TEST(ProtectSet, AnswersByLookupWhetherOrderedOrNot) {
  for (bool ordered : {false, true}) {
    ProtectSet p = enteredAsThirtyTenTwentyZero();
    if (ordered) p.orderAscending();
    // Asked in any order and as often as wanted; the end value 0 is not protected.
    for (LineNumber line : {30, 10, 30, 20, 10})
      EXPECT_EQ(p.protectStep(line), Protection::Protected) << line << " ordered " << ordered;
    for (LineNumber line : {0, 5, 15, 25, 40})
      EXPECT_EQ(p.protectStep(line), Protection::NotProtected) << line << " ordered " << ordered;
  }
}

// Numbers of lines that do not exist must not hide a real protected line, as
// they would from a cursor that moves one entry per character.
TEST(ProtectSet, NumbersOfMissingLinesDoNotHideALaterOne) {
  ProtectSet p;
  const std::vector<LineNumber> entered{1, 2, 3, 4, 5, 6, 7, 8, 40};
  for (size_t i = 0; i < entered.size(); ++i) p.store(static_cast<int>(i), entered[i]);
  p.setAcceptedCount(static_cast<int>(entered.size()));
  p.orderAscending();
  EXPECT_EQ(p.protectStep(40), Protection::Protected);
}

TEST(ProtectSet, ASingleNumberAndDuplicatesAreHonoured) {
  ProtectSet p;
  p.store(0, 70);
  p.setAcceptedCount(1);
  p.orderAscending();
  EXPECT_EQ(p.protectStep(70), Protection::Protected);
  EXPECT_EQ(p.protectStep(71), Protection::NotProtected);

  ProtectSet twice;
  twice.store(0, 50);
  twice.store(1, 50);
  twice.setAcceptedCount(2);
  twice.orderAscending();
  EXPECT_EQ(twice.protectStep(50), Protection::Protected);
}

TEST(ProtectSet, FollowsChangesMadeAfterOrdering) {
  ProtectSet p = enteredAsThirtyTenTwentyZero();
  p.orderAscending();
  // More numbers appended after the first attempt (the missing-file path).
  p.store(3, 5);
  p.store(4, 0);
  p.setAcceptedCount(4);
  EXPECT_EQ(p.protectStep(5), Protection::Protected);
  p.store(0, 7);  // overwrites the 10 among the accepted ones
  EXPECT_EQ(p.protectStep(7), Protection::Protected);
  EXPECT_EQ(p.protectStep(10), Protection::NotProtected);
  p.orderAscending();
  EXPECT_EQ(p.protectStep(7), Protection::Protected);
  EXPECT_EQ(p.protectStep(30), Protection::Protected);
}

TEST(ProtectSet, NothingIsProtectedWithNoAcceptedNumbers) {
  ProtectSet p;
  p.store(0, 0);
  EXPECT_EQ(p.protectStep(0), Protection::NotProtected);
  p.orderAscending();
  EXPECT_EQ(p.protectStep(0), Protection::NotProtected);
  EXPECT_THROW(p.store(1001, 5), std::out_of_range);
}

// Ranges hold both ends and everything between, fractional numbers too;
// overlapping and nested ranges merge without losing a number.
TEST(ProtectSet, RangesProtectEveryNumberBetweenTheirEnds) {
  for (bool ordered : {false, true}) {
    ProtectSet p;
    p.protectRange(300, 350);
    p.protectRange(100, 100);
    p.protectRange(320, 400);
    p.protectRange(330, 340);
    p.protectRange(0, 0);
    if (ordered) p.orderAscending();
    for (LineNumber line : {0.0, 100.0, 300.0, 325.5, 350.0, 399.0, 400.0})
      EXPECT_EQ(p.protectStep(line), Protection::Protected) << line << " ordered " << ordered;
    for (LineNumber line : {1.0, 99.0, 101.0, 299.0, 400.5, 65529.0})
      EXPECT_EQ(p.protectStep(line), Protection::NotProtected) << line << " ordered " << ordered;
  }
}

}  // namespace
}  // namespace gronch
