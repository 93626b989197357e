// SPDX-License-Identifier: MIT
// The two sets that steer pass 2: the references and the protected numbers,
// both asked by lookup.
#include <gtest/gtest.h>

#include <vector>

#include "passes/ProtectSet.h"
#include "passes/ReferenceSet.h"

namespace gronch {
namespace {

ReferenceSet referencesOf(const std::vector<LineNumber>& values) {
  ReferenceSet r;
  for (LineNumber v : values) r.add(v);
  return r;
}

TEST(ReferenceSet, HoldsEachNumberOnceWhateverItsKind) {
  ReferenceSet r = referencesOf({500, 100, 2.5, -5, 0, 65535, 70000});
  for (LineNumber v : {500.0, 100.0, 2.5, -5.0, 0.0, 65535.0, 70000.0})
    EXPECT_TRUE(r.contains(v)) << v;
  for (LineNumber v : {200.0, 2.0, 3.0, -4.0, 65534.0, 1.0}) EXPECT_FALSE(r.contains(v)) << v;
  EXPECT_EQ(r.count(), 7);
  // A number held already is not added or counted again.
  for (LineNumber v : {500.0, 2.5, -5.0, 0.0, 70000.0}) EXPECT_FALSE(r.add(v)) << v;
  EXPECT_TRUE(r.add(200));
  EXPECT_EQ(r.count(), 8);
}

// Pass 2 asks by membership: in any order, as often as it likes, so lines
// out of order and repeated numbers are answered as well.
TEST(ReferenceSet, AnswersByMembershipInAnyOrder) {
  ReferenceSet r = referencesOf({100, 250, 0, 2.5, 65535, 70000});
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
}

TEST(ReferenceSet, GrowsPastTwoThousandValues) {
  ReferenceSet r;
  for (int v = 1; v <= 5000; ++v) r.add(v);
  EXPECT_EQ(r.count(), 5000);
  for (int line = 1; line <= 5000; ++line) ASSERT_TRUE(r.isReferenced(line)) << line;
  EXPECT_FALSE(r.isReferenced(5001));
}

// As typed at the prompt: 30, 10, 20 and the 0 that ends the list.
ProtectSet enteredAsThirtyTenTwentyZero() {
  ProtectSet p;
  for (LineNumber v : {30, 10, 20}) EXPECT_TRUE(p.offer(v)) << v;
  EXPECT_FALSE(p.offer(0));
  return p;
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

// The prompt ends at the first number that is not above 0; that number is
// not protected, nor is anything typed after it.
TEST(ProtectSet, TheFirstNumberNotAbove0EndsTheList) {
  for (LineNumber end : {0.0, -5.0, -0.5}) {
    ProtectSet p;
    EXPECT_TRUE(p.offer(2.5));
    EXPECT_FALSE(p.offer(end)) << end;
    p.orderAscending();
    EXPECT_EQ(p.protectStep(2.5), Protection::Protected);
    EXPECT_EQ(p.protectStep(end), Protection::NotProtected) << end;
  }
}

// 1000 numbers are accepted and the prompt asks once more: the 1001st
// number is taken but not accepted, and ends the list.
TEST(ProtectSet, AcceptsAThousandNumbersAndEndsAtThe1001st) {
  ProtectSet p;
  for (int v = 1000; v >= 1; --v) ASSERT_TRUE(p.offer(10 * v)) << v;
  EXPECT_FALSE(p.offer(10010));
  p.orderAscending();
  for (int v = 1; v <= 1000; ++v)
    ASSERT_EQ(p.protectStep(10 * v), Protection::Protected) << 10 * v;
  EXPECT_EQ(p.protectStep(10010), Protection::NotProtected);
  EXPECT_EQ(p.protectStep(5), Protection::NotProtected);
}

// Numbers of lines that do not exist must not hide a real protected line, as
// they would from a cursor that moves one entry per character.
TEST(ProtectSet, NumbersOfMissingLinesDoNotHideALaterOne) {
  ProtectSet p;
  for (LineNumber v : {1, 2, 3, 4, 5, 6, 7, 8, 40}) p.offer(v);
  p.orderAscending();
  EXPECT_EQ(p.protectStep(40), Protection::Protected);
}

TEST(ProtectSet, ARepeatedNumberIsHonoured) {
  ProtectSet p;
  p.offer(50);
  p.offer(50);
  p.orderAscending();
  EXPECT_EQ(p.protectStep(50), Protection::Protected);
  EXPECT_EQ(p.protectStep(51), Protection::NotProtected);
}

// The missing-file path asks for more numbers after the list was ordered.
TEST(ProtectSet, FollowsNumbersOfferedAfterOrdering) {
  ProtectSet p = enteredAsThirtyTenTwentyZero();
  p.orderAscending();
  EXPECT_TRUE(p.offer(5));
  EXPECT_FALSE(p.offer(0));
  for (LineNumber line : {5, 10, 20, 30})
    EXPECT_EQ(p.protectStep(line), Protection::Protected) << line;
  p.orderAscending();
  for (LineNumber line : {5, 10, 20, 30})
    EXPECT_EQ(p.protectStep(line), Protection::Protected) << line;
  EXPECT_EQ(p.protectStep(0), Protection::NotProtected);
}

TEST(ProtectSet, NothingIsProtectedWithNoAcceptedNumbers) {
  ProtectSet p;
  EXPECT_FALSE(p.offer(0));
  EXPECT_EQ(p.protectStep(0), Protection::NotProtected);
  p.orderAscending();
  EXPECT_EQ(p.protectStep(0), Protection::NotProtected);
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
