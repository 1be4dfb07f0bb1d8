/*
 * Checks the base layer that other run-time code stands on: conversion between UTF-8 and UTF-16,
 * exceptions, the starting and finishing of units, and embedded resources. The unit tests follow
 * the order of events by letting each unit append its mark to a shared log, "+" when it starts and
 * "-" when it finishes. Units stay started after a test ends, so every table uses unit names of
 * its own.
 */
#include "rtl/RTL.Types.h"

#include <gtest/gtest.h>

#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"

TEST(Utf, RoundTripsEveryPlane) {
  // One character for each UTF-8 length from one to four bytes; the last needs a surrogate pair in
  // UTF-16.
  String text = u"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(StringToUTF8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(UTF8ToString(StringToUTF8(text)), text);
}

TEST(Utf, MalformedInputNeverYieldsBrokenUtf16) {
  // The number of U+FFFD matters. A byte that cannot lead a sequence is replaced alone, and so is
  // each stray byte after it, so F5 80 80 80 gives four. A sequence with a possible lead byte is
  // replaced as a whole, so ED A0 80 gives one.
  struct Case {
    const char* input;
    String expected;
  } cases[] = {
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong lead byte is invalid on its own
      {"\xE0\x80\xAF", u"\uFFFD"},            // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},        // above U+10FFFF
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xE2\x82", u"\uFFFD"},                // truncated
      {"a\xFF" "b", u"a\uFFFDb"},
  };
  for (const auto& c : cases) EXPECT_EQ(UTF8ToString(c.input), c.expected) << c.input;
  // An unpaired surrogate in UTF-16 encodes as U+FFFD.
  EXPECT_EQ(StringToUTF8(String(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(Utf, EncodesEveryFormAtEitherEndOfAText) {
  // A long run in which each UTF-16 unit grows to three bytes, 900 in all.
  const String wide(300, u'\u20ac');
  struct Case {
    String input;
    std::string expected;
  } cases[] = {
      {String(), ""},
      {u"/music/a.mp3", "/music/a.mp3"},
      {u"\u007f\u0080\u07ff\u0800\uffff", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {String(1, char16_t(0xDBFF)) + String(1, char16_t(0xDFFF)), "\xF4\x8F\xBF\xBF"},
      {u"a" + String(1, char16_t(0xD83D)), "a\xEF\xBF\xBD"},      // a high surrogate ending the text
      {String(1, char16_t(0xDE00)) + u"b", "\xEF\xBF\xBD" "b"},   // a low one starting it
      {String(2, char16_t(0xD83D)), "\xEF\xBF\xBD\xEF\xBF\xBD"},  // two highs pair with nothing
      {wide, [] {
         std::string s;
         for (int i = 0; i < 300; ++i) s += "\xE2\x82\xAC";
         return s;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToUTF8(c.input), c.expected) << c.expected;
}

TEST(Exceptions, CarryMessageClassNameAndTrace) {
  try {
    throw EListError(u"List index out of bounds (%d)", {5});
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage(), u"List index out of bounds (5)");
    EXPECT_EQ(e.ClassName(), u"EListError");
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    EXPECT_FALSE(e.GetStackTrace().empty());
  }
  // Abort raises its own exception class, EAbort.
  EXPECT_THROW(Abort(), EAbort);
  try {
    RaiseLastOSError(2);
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 2);
    EXPECT_NE(e.GetMessage().find(u"Code: 2."), String::npos);
  }
}

TEST(Units, InitializeInOrderAndFinalizeInReverse) {
  // Static, since the lambdas below capture nothing and could not use a local variable.
  static std::string log;
  static const TUnit units[] = {
      {"Test.A", [] { log += "+A"; }, [] { log += "-A"; }},
      {"Test.B", [] { log += "+B"; }, [] { log += "-B"; }},
  };
  // Test.C starts before Test.D throws, so the rollback has one unit to undo.
  static const TUnit failing[] = {
      {"Test.C", [] { log += "+C"; }, [] { log += "-C"; }},
      {"Test.D", [] { throw EAbort(u""); }, nullptr},
  };
  InitializeUnits(units);
  InitializeUnits(units);  // a second call does nothing
  EXPECT_EQ(log, "+A+B");
  EXPECT_THROW(InitializeUnits(failing), EAbort);
  EXPECT_EQ(log, "+A+B+C-C");  // a failed list undoes only its own units
  EXPECT_FALSE(IsUnitInitialized("Test.C"));
  EXPECT_TRUE(IsUnitInitialized("Test.B"));
}

namespace UsesCase {
std::string log;
// Declared ahead because the tables name these functions before they are defined, and GLoop even
// names its own.
TUnitList Base();
TUnitList Left();
TUnitList Right();
TUnitList Top();
TUnitList Loop();
const TUnit GBase[] = {{"Uses.Base", [] { log += "+Base"; }, [] { log += "-Base"; }}};
const TUnit GLeft[] = {UsesUnits(Base), {"Uses.Left", [] { log += "+Left"; }, [] { log += "-Left"; }}};
const TUnit GRight[] = {UsesUnits(Base), {"Uses.Right", [] { log += "+Right"; }, [] { log += "-Right"; }}};
const TUnit GTop[] = {UsesUnits(Left), UsesUnits(Right), {"Uses.Top", [] { log += "+Top"; }, nullptr}};
// Uses itself, so it can never be resolved; Top comes first so that something precedes the loop.
const TUnit GLoop[] = {UsesUnits(Top), UsesUnits(Loop)};
TUnitList Base() { return GBase; }
TUnitList Left() { return GLeft; }
TUnitList Right() { return GRight; }
TUnitList Top() { return GTop; }
TUnitList Loop() { return GLoop; }
}  // namespace UsesCase

// A list starts what it stands on first, a shared list once; finalizing undoes it in reverse; a
// failure rolls back what the failed call started, the lists it used included.
TEST(Units, UsesStartsWhatAListStandsOnOnceAndInOrder) {
  using namespace UsesCase;
  static const TUnit failing[] = {UsesUnits(Top), {"Uses.Failing", [] { throw EAbort(u""); }, nullptr}};
  EXPECT_THROW(InitializeUnits(failing), EAbort);
  // Base is used by both Left and Right but starts once. Top has no finalizer, so the rollback
  // begins with Right.
  EXPECT_EQ(log, "+Base+Left+Right+Top-Right-Left-Base");
  EXPECT_FALSE(IsUnitInitialized("Uses.Base"));
  log.clear();
  InitializeUnits(Top());
  EXPECT_EQ(log, "+Base+Left+Right+Top");
  EXPECT_TRUE(IsUnitInitialized("Uses.Right"));
  EXPECT_THROW(InitializeUnits(Loop()), EInvalidOperation);
  EXPECT_TRUE(IsUnitInitialized("Uses.Top"));  // started before the loop: the failure keeps them
}

TEST(Resources, EmbeddedFilesAreFoundByNameAndType) {
  // Name and type are given in lower case here and in capitals below, as lookup ignores case.
  const TEmbeddedResource* r = FindEmbeddedResource(u"zephse_selftest", u"rcdata");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->Data), r->Size), "ZEPHSE embedded resource self-test\n");
  // The name alone is not enough: the type must match as well.
  EXPECT_EQ(FindEmbeddedResource(u"ZEPHSE_SELFTEST", u"BITMAP"), nullptr);
}
