/*
 * Pins down the edge cases of the free string functions: one-based positions, trimming, case
 * mapping, comparison, replacing, quoting, hexadecimal output, identifiers and line breaks. Many
 * checks set an ASCII or ordinal function against its locale-aware counterpart, because the two
 * differ on accented letters and on order. The locale-aware results depend on ICU's default
 * locale, which one test changes for the whole process and then restores. Tables hold the inputs
 * whose limits matter, such as indexes before the start or past the end.
 */
#include "rtl/RTL.Strings.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {
std::string U8(StringView S) { return StringToUTF8(S); }
}  // namespace

TEST(Strings, OneBasedPositionsClamp) {
  // Positions count from 1, which leaves 0 to mean not found; an empty search text is also not
  // found.
  EXPECT_EQ(Pos(u"lo", u"hello"), 4);
  EXPECT_EQ(Pos(u"", u"hello"), 0);
  EXPECT_EQ(Pos(u"x", u"hello"), 0);
  // The start position is included in the search: from 4 the second "l" is found, from 5 nothing
  // is. A start outside 1 to 5 gives 0.
  EXPECT_EQ(Pos(u"l", u"hello", 4), 4);
  EXPECT_EQ(Pos(u"l", u"hello", 5), 0);
  EXPECT_EQ(Pos(u"h", u"hello", 0), 0);
  EXPECT_EQ(Pos(u"h", u"hello", 6), 0);
  EXPECT_EQ(Pos(u'e', u"hello"), 2);
  EXPECT_EQ(PosEx(u"l", u"hello", 3), 3);
  // Looks for any one of the given characters and returns the last hit, here the backslash at 4
  // and not the slash at 2.
  EXPECT_EQ(LastDelimiter(u"/\\", u"a/b\\c.txt"), 4);
  EXPECT_EQ(LastDelimiter(u".", u"abc"), 0);

  struct CopyCase {
    Integer index, count;
    const char16_t* expected;
  };
  // An index below 1 counts as 1 without shortening the count, so (0, 2) still gives two
  // characters. A count past the end stops there, and zero or less gives an empty string.
  const CopyCase copies[] = {{1, 2, u"ab"}, {0, 2, u"ab"}, {-5, 1, u"a"}, {2, 99, u"bc"},
                             {4, 1, u""},   {5, 1, u""},   {2, 0, u""},   {2, -1, u""}};
  for (const auto& c : copies) EXPECT_EQ(Copy(u"abc", c.index, c.count), c.expected) << c.index << "," << c.count;
  EXPECT_EQ(Copy(u"abc", 2), u"bc");

  struct DeleteCase {
    Integer index, count;
    const char16_t* expected;
  };
  // Unlike Copy, Delete does nothing for an index below 1: (0, 2) leaves all of "abcd".
  const DeleteCase deletes[] = {{2, 1, u"acd"}, {0, 2, u"abcd"}, {5, 1, u"abcd"},
                                {3, 99, u"ab"}, {1, 0, u"abcd"}, {2, -3, u"abcd"}};
  for (const auto& c : deletes) {
    String s = u"abcd";
    Delete(s, c.index, c.count);
    EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
  }

  // Insert moves the index into range at both ends, so 99 appends, and 0 or -4 puts the text in
  // front.
  const std::pair<Integer, const char16_t*> inserts[] = {{1, u"XYab"}, {2, u"aXYb"}, {3, u"abXY"},
                                                          {99, u"abXY"}, {0, u"XYab"}, {-4, u"XYab"}};
  for (const auto& [index, expected] : inserts) {
    String s = u"ab";
    Insert(u"XY", s, index);
    EXPECT_EQ(s, expected) << index;
  }
}

TEST(Strings, TrimAndRepeat) {
  // The length is given because the literal starts with a NUL. Trimming strips it too, as it drops
  // every character up to and including the space.
  const String s = String(u"\0 \t x y\r\n", 9);
  EXPECT_EQ(Trim(s), u"x y");
  EXPECT_EQ(TrimLeft(s), u"x y\r\n");
  EXPECT_EQ(TrimRight(s), String(u"\0 \t x y", 7));
  EXPECT_EQ(Trim(u" \t "), u"");
  EXPECT_EQ(Trim(u"\u00A0x"), u"\u00A0x");  // only characters up to space
  EXPECT_EQ(StringOfChar(u'-', 3), u"---");
  EXPECT_EQ(StringOfChar(u'-', -1), u"");
  EXPECT_EQ(DupeString(u"ab", 3), u"ababab");
  EXPECT_EQ(DupeString(u"ab", 0), u"");
}

TEST(Strings, CaseMapping) {
  EXPECT_EQ(UpperCase(u"abc\u00E9z"), u"ABC\u00E9Z");  // ASCII only
  EXPECT_EQ(LowerCase(u"ABC\u00C9Z"), u"abc\u00C9z");
  EXPECT_EQ(AnsiUpperCase(u"abc\u00E9\u0444"), u"ABC\u00C9\u0424");
  EXPECT_EQ(AnsiLowerCase(u"ABC\u00C9\u0424"), u"abc\u00E9\u0444");
  // One ß becomes two letters, so six characters turn into seven; a result can't be assumed to fit
  // in the room of its source.
  EXPECT_EQ(AnsiUpperCase(u"stra\u00DFe"), u"STRASSE");  // may grow
  EXPECT_EQ(UpCase(u'q'), u'Q');
  EXPECT_EQ(ToUpper(u'\u00E9'), u'\u00C9');
  EXPECT_EQ(ToLower(u'\u0424'), u'\u0444');
}

TEST(Strings, CaseMappingOfPlainAsciiFollowsTheLocale) {
  EXPECT_EQ(AnsiUpperCase(u"item 9, z!"), u"ITEM 9, Z!");
  EXPECT_EQ(AnsiLowerCase(u"ITEM 9, Z!"), u"item 9, z!");
  // Turkish maps i and I to the dotted capital and the dotless small letter.
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  // True when the current locale maps the text just as plain ASCII rules would. The same text
  // gives false under Turkish rules because it holds an "i".
  EXPECT_TRUE(AnsiCaseMapsAsAscii(u"item 9, Z!"));
  EXPECT_FALSE(AnsiCaseMapsAsAscii(u"stra\u00DFe"));
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  EXPECT_EQ(AnsiUpperCase(u"i"), u"\u0130");
  EXPECT_EQ(AnsiLowerCase(u"I"), u"\u0131");
  EXPECT_FALSE(AnsiCaseMapsAsAscii(u"item 9, Z!"));
  // Only i and I map otherwise there.
  EXPECT_TRUE(AnsiCaseMapsAsAscii(u"Key 9, z!"));
  EXPECT_EQ(AnsiUpperCase(u"Key 9, z!"), u"KEY 9, Z!");
  EXPECT_EQ(AnsiLowerCase(u"KEY 9, Z!"), u"key 9, z!");
  icu::Locale::setDefault(saved, status);
  // Shows that the mapping follows the locale back again; a result kept from the Turkish rules
  // would fail here.
  EXPECT_EQ(AnsiUpperCase(u"i"), u"I");
}

TEST(Strings, OrdinalComparison) {
  EXPECT_LT(CompareStr(u"a", u"b"), 0);
  // Only the sign of the result counts. "a" is 0x61 and "B" is 0x42, so the capital comes first.
  EXPECT_GT(CompareStr(u"a", u"B"), 0);  // code units: "B" < "a"
  EXPECT_LT(CompareStr(u"ab", u"abc"), 0);
  EXPECT_EQ(CompareStr(u"", u""), 0);
  EXPECT_EQ(CompareText(u"Hello", u"hELLO"), 0);
  // Folding case makes this a comparison of a with b; by code units "Banana" would come first.
  EXPECT_LT(CompareText(u"apple", u"Banana"), 0);
  EXPECT_NE(CompareText(u"\u00E9", u"\u00C9"), 0);  // ASCII folding only
  EXPECT_TRUE(SameText(u"ZePh", u"zEpH"));
  EXPECT_FALSE(SameText(u"abc", u"abcd"));
  EXPECT_TRUE(SameStr(u"a", u"a"));
}

TEST(Strings, LocaleComparison) {
  // Orderings every collation agrees on.
  EXPECT_EQ(AnsiCompareText(u"\u00C9t\u00E9", u"\u00E9T\u00C9"), 0);
  EXPECT_TRUE(AnsiSameText(u"Stra\u00DFe", u"STRA\u00DFE"));
  EXPECT_FALSE(AnsiSameText(u"e", u"\u00E9"));  // accents are not case
  EXPECT_LT(AnsiCompareText(u"apple", u"Banana"), 0);
  EXPECT_LT(AnsiCompareStr(u"a", u"b"), 0);
  // The letters decide first, and case only separates strings that are otherwise equal, as the
  // next check shows.
  EXPECT_GT(AnsiCompareStr(u"b", u"A"), 0);  // letters before case
  EXPECT_NE(AnsiCompareStr(u"a", u"A"), 0);
  // é sorts between e and f, although its code unit 0xE9 lies above all ASCII letters.
  EXPECT_LT(AnsiCompareStr(u"e", u"\u00E9"), 0);
  EXPECT_LT(AnsiCompareStr(u"\u00E9", u"f"), 0);
  EXPECT_TRUE(AnsiSameStr(u"x", u"x"));
  EXPECT_EQ(AnsiCompareText(u"", u""), 0);
  EXPECT_LT(AnsiCompareText(u"", u"a"), 0);
}

TEST(Strings, PrefixSuffixContains) {
  EXPECT_TRUE(StartsStr(u"ab", u"abc"));
  EXPECT_FALSE(StartsStr(u"AB", u"abc"));
  EXPECT_TRUE(StartsText(u"AB", u"abc"));
  // Folds case beyond ASCII, which CompareText does not. The part sought comes first and the text
  // second.
  EXPECT_TRUE(EndsText(u"\u00C9T\u00C9", u"\u00E9t\u00E9"));
  // A suffix longer than the text can't match, even though the text ends the same way.
  EXPECT_FALSE(EndsText(u"abcd", u"bcd"));
  EXPECT_TRUE(EndsStr(u"", u"x"));
  EXPECT_TRUE(ContainsText(u"Hello World", u"o w"));
  EXPECT_FALSE(ContainsStr(u"Hello World", u"o w"));
}

TEST(Strings, StringReplace) {
  struct Case {
    const char16_t *text, *from, *to;
    TReplaceFlags flags;
    const char16_t* expected;
  };
  // Without rfReplaceAll only the first match changes. An empty search text leaves the string
  // alone, as it would otherwise match everywhere. In "aaaa" the matches at 1 and 3 give "aa";
  // scanning the result again would shrink it to "a".
  const Case cases[] = {
      {u"aaa", u"a", u"b", {rfReplaceAll}, u"bbb"},
      {u"aaa", u"a", u"b", {}, u"baa"},
      {u"Abc abc", u"ABC", u"x", {rfReplaceAll, rfIgnoreCase}, u"x x"},
      {u"Abc abc", u"ABC", u"x", {rfReplaceAll}, u"Abc abc"},
      {u"abc", u"", u"x", {rfReplaceAll}, u"abc"},
      {u"aaaa", u"aa", u"a", {rfReplaceAll}, u"aa"},  // no rescan of replaced text
      {u"x.y.z", u".", u"", {rfReplaceAll}, u"xyz"},
      {u"\u00C9t\u00E9 \u00E9t\u00E9", u"\u00E9T\u00C9", u"summer", {rfReplaceAll, rfIgnoreCase}, u"summer summer"},
      // Folding keeps positions: "ß" stays one code unit and the text around it is intact.
      {u"Gro\u00DF gross", u"GROSS", u"big", {rfReplaceAll, rfIgnoreCase}, u"Gro\u00DF big"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(c.text, c.from, c.to, c.flags), c.expected) << U8(c.text);
}

TEST(Strings, Quoting) {
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  EXPECT_EQ(QuotedStr(u""), u"''");
  EXPECT_EQ(AnsiQuotedStr(u"say \"hi\"", u'"'), u"\"say \"\"hi\"\"\"");
  EXPECT_EQ(AnsiDequotedStr(u"'it''s'", u'\''), u"it's");
  EXPECT_EQ(AnsiDequotedStr(u"plain", u'\''), u"plain");
  // The text comes back unchanged unless the quotes enclose all of it, so an open quote, a tail
  // after the closing quote and a lone quote are all left as they are.
  EXPECT_EQ(AnsiDequotedStr(u"'open", u'\''), u"'open");
  EXPECT_EQ(AnsiDequotedStr(u"'a' tail", u'\''), u"'a' tail");
  EXPECT_EQ(AnsiDequotedStr(u"''", u'\''), u"");
  EXPECT_EQ(AnsiDequotedStr(u"'", u'\''), u"'");

  // The view is advanced past what was read: to just after the closing quote, or to the end if
  // there is none. A text that doesn't start with the quote yields an empty result and leaves the
  // view where it was.
  StringView src = u"'a''b' rest";
  EXPECT_EQ(AnsiExtractQuotedStr(src, u'\''), u"a'b");
  EXPECT_EQ(src, u" rest");
  StringView open = u"'unterminated";
  EXPECT_EQ(AnsiExtractQuotedStr(open, u'\''), u"unterminated");
  EXPECT_TRUE(open.empty());
  StringView none = u"x'y'";
  EXPECT_EQ(AnsiExtractQuotedStr(none, u'\''), u"");
  EXPECT_EQ(none, u"x'y'");
}

TEST(Strings, IntToHex) {
  // The second argument is a minimum number of digits and never cuts the value. Negative numbers
  // show the full width of their type, so -1 gives 8 digits as an Integer and 16 as an Int64.
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(255, 0), u"FF");
  EXPECT_EQ(IntToHex(0, 1), u"0");
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(-1), 2), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(UInt64(0xABCDEF0123456789ull), 20), u"0000ABCDEF0123456789");
  EXPECT_EQ(IntToHex(0xFF000000u, 6), u"FF000000");  // Cardinal stays 32 bits wide
}

TEST(Strings, IdentifiersAndCharacterClasses) {
  // Letters beyond ASCII are allowed, a digit may not come first, and a dot is refused unless
  // dotted names are asked for.
  const std::pair<const char16_t*, bool> plain[] = {
      {u"Name", true}, {u"_x1", true}, {u"\u00E9t\u00E9", true}, {u"1x", false}, {u"", false},
      {u"a b", false}, {u"a.b", false}, {u"a-b", false}};
  for (const auto& [text, ok] : plain) EXPECT_EQ(IsValidIdent(text), ok) << U8(text);
  // Each part between the dots must be a valid identifier by itself, which rules out empty parts
  // and "a.1".
  const std::pair<const char16_t*, bool> dotted[] = {
      {u"a.b", true}, {u"a.b.c1", true}, {u".a", false}, {u"a.", false}, {u"a..b", false}, {u"a.1", false}};
  for (const auto& [text, ok] : dotted) EXPECT_EQ(IsValidIdent(text, true), ok) << U8(text);

  EXPECT_TRUE(CharInSet(u',', u",;"));
  EXPECT_FALSE(CharInSet(u'.', u",;"));
  EXPECT_TRUE(IsDigit(u'7'));
  EXPECT_TRUE(IsDigit(u'\u0663'));  // Arabic-Indic three
  EXPECT_FALSE(IsDigit(u'x'));
  EXPECT_TRUE(IsLetter(u'\u00E9'));
  EXPECT_FALSE(IsLetter(u'_'));
  // Half of a surrogate pair is no character on its own, so it is not a letter.
  EXPECT_FALSE(IsLetter(u'\xD800'));
  EXPECT_TRUE(IsWhiteSpace(u'\u00A0'));
  EXPECT_TRUE(IsUpper(u'\u00C9'));
  EXPECT_TRUE(IsLower(u'a'));
  EXPECT_TRUE(IsLetterOrDigit(u'5'));
}

TEST(Strings, AdjustLineBreaks) {
  // CR LF has to be taken as one break, or "a" and "b" would end up with an empty line between
  // them. The style used by default here is a single LF.
  EXPECT_EQ(AdjustLineBreaks(u"a\r\nb\rc\nd"), u"a\nb\nc\nd");
  EXPECT_EQ(AdjustLineBreaks(u"a\r\nb\rc\nd", TTextLineBreakStyle::tlbsCRLF), u"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(AdjustLineBreaks(u"\n\r", TTextLineBreakStyle::tlbsCRLF), u"\r\n\r\n");  // LF CR is two breaks
}
