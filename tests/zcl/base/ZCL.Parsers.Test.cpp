/*
 * Runs the parser and the free scanning functions over short literals and compares the text and
 * type of each token. Tokens starts the parser afresh on each text but leaves its option flags
 * alone, so within a test an expectation depends on the flags set above it. The three constructor
 * sets are, in order, delimiters, quotes and spaces. The last two tests cover token comparison,
 * which ignores case for ASCII letters alone.
 */
#include "zcl/base/ZCL.Parsers.h"

#include <gtest/gtest.h>

namespace {
using TTokens = std::vector<std::pair<std::string, Integer>>;

TTokens Tokens(TZCLParser& Parser, const String& Text) {
  Parser.Initialize(Text);
  TTokens out;
  TZCLParserToken token;
  while (Parser.GetToken(token)) out.emplace_back(StringToUTF8(token.ToString()), token.TokenType);
  return out;
}
}  // namespace

TEST(Parser, SetsAndSkipping) {
  TZCLParser p(u"+- ", u"'\"", u" ");
  EXPECT_EQ(Tokens(p, u"a + b"), (TTokens{{"a", ttText}, {"b", ttText}}));
  p.SkipDelimiters = false;
  // The space is a space first, never a delimiter.
  EXPECT_EQ(Tokens(p, u"a + b"), (TTokens{{"a", ttText}, {"+", ttDelimiter}, {"b", ttText}}));
  EXPECT_EQ(Tokens(p, u""), TTokens{});
  TZCLParser noSpaceDelimiter(u"+-", u"", u" ");
  // The space is no delimiter here, so it cannot end a text: "a " runs on to the plus sign, while
  // the space ahead of b is skipped as leading space.
  EXPECT_EQ(Tokens(noSpaceDelimiter, u"a + b"), (TTokens{{"a ", ttText}, {"b", ttText}}));
  TZCLParser comma(u",", u"", u" ");
  comma.SkipDelimiters = false;
  EXPECT_EQ(Tokens(comma, u"a b,c"), (TTokens{{"a b", ttText}, {",", ttDelimiter}, {"c", ttText}}));
}

TEST(Parser, QuotedText) {
  TZCLParser p(u" ", u"'", u" ");
  p.QuotedTextAsSingleToken = true;
  EXPECT_EQ(Tokens(p, u"'x y' z"), (TTokens{{"x y", ttQuotedText}, {"z", ttText}}));
  EXPECT_EQ(Tokens(p, u"''"), (TTokens{{"", ttQuotedText}}));
  EXPECT_EQ(Tokens(p, u"'abc"), (TTokens{{"'", ttQuoteChar}, {"abc", ttText}}));
  p.QuotedTextAsSingleTokenUnquote = false;
  EXPECT_EQ(Tokens(p, u"'x y'"), (TTokens{{"'x y'", ttQuotedText}}));
  p.QuotedTextAsSingleToken = false;
  p.SkipQuotes = true;
  // A quote ends a text token only when it is also a delimiter.
  EXPECT_EQ(Tokens(p, u"'ab'"), (TTokens{{"ab'", ttText}}));
}

TEST(Parser, ScanningRoutines) {
  const String text = u"a\r\nb\rc\n\nd";
  const Char* scan = text.data();
  Integer count = static_cast<Integer>(text.size());
  TZCLParserToken t;
  std::vector<std::string> lines;
  // zcParseLine returns false for an empty line, so only count may end the loop. A CR LF pair is
  // one break, and the two LFs after c yield one empty line.
  while (count > 0) {
    const bool has = zcParseLine(scan, count, t);
    lines.push_back(has ? StringToUTF8(t.ToString()) : "<empty>");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "<empty>", "d"}));
  const String kv = u"key=value";
  scan = kv.data();
  count = static_cast<Integer>(kv.size());
  EXPECT_TRUE(zcParseUntil(scan, count, t, u'='));
  EXPECT_TRUE(t.Compare(u"KEY", true));
  EXPECT_FALSE(t.Compare(u"KEY"));
  EXPECT_TRUE(t.StartsWith(u"ke"));
  // The separator is consumed as well: of 9 units, 3 for the key and 1 for the equals sign leave
  // count at 5.
  EXPECT_EQ(String(scan, count), u"value");

  EXPECT_EQ(zcExtractTextBetween(u"<B>bold</b> rest", u"<b>", u"</B>"), u"bold");
  EXPECT_EQ(zcExtractTextBetween(u"x<b>tail", u"<b>", u""), u"tail");
  Integer start = -1, end = -1;
  EXPECT_EQ(zcExtractTextBetween(u"x<b>tail", u"<b>", u"</b>", start, end), u"");
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(zcExtractTextBetween(u"none", u"<b>", u"</b>"), u"");
  String q = u"\"a\"";
  EXPECT_TRUE(RemoveQuotes(q));
  EXPECT_EQ(q, u"a");
  // Mismatched quotes and a lone quote, which would be its own partner, are refused and the string
  // stays as it was.
  for (String s : {String(u"'a\""), String(u"\"")}) {
    const String before = s;
    EXPECT_FALSE(RemoveQuotes(s));
    EXPECT_EQ(s, before);
  }
}

TEST(Parser, TokenComparerFoldsAsciiOnly) {
  TZCLTokenComparer c;
  EXPECT_TRUE(c.Equals(u"abc", u"ABC"));
  EXPECT_FALSE(c.Equals(u"\u00E9", u"\u00C9"));
  EXPECT_FALSE(c.Equals(u"ab", u"abc"));
  EXPECT_EQ(c.GetHashCode(u"abc"), c.GetHashCode(u"ABC"));
  EXPECT_EQ(c.GetHashCode(u"ABC"), 0x4563u);
}

// Whole runs of equal units are skipped at once: a difference is found wherever it lies, and only
// a-z against A-Z is forgiven.
TEST(Parser, SameTokenTextAtEveryPosition) {
  // Three pairs differ by 0x20, just as a and A do, without being ASCII letters: @ (0x40) and the
  // backquote (0x60), 1 (0x31) and 0x11, and é (0xE9) and É (0xC9). A comparison that merely
  // masked that bit would accept them.
  const struct {
    const char16_t* A;
    const char16_t* B;
    bool Same;
  } cases[] = {{u"", u"", true},
               {u"abc", u"ABC", true},
               {u"abcd", u"abcd", true},
               {u"abcd", u"abcD", true},
               {u"abcd", u"abce", false},
               {u"fontname", u"FontName", true},
               {u"fontname", u"fontnamf", false},
               {u"fontnames", u"fontnameS", true},
               {u"fontnames", u"fontnamez", false},
               {u"fontnames", u"gontnames", false},
               {u"font@name", u"font`name", false},
               {u"font\u00E9name", u"font\u00C9name", false},
               {u"font1name", u"font\u0011name", false},
               {u"abc", u"abcd", false}};
  for (const auto& c : cases) {
    const StringView a(c.A), b(c.B);
    EXPECT_EQ(SameTokenText(a.data(), b.data(), Integer(a.size()), Integer(b.size())), c.Same) << StringToUTF8(a);
    // The arguments are swapped, so each pair is also tried the other way round.
    EXPECT_EQ(TZCLTokenComparer().Equals(b, a), c.Same) << StringToUTF8(a);
  }
}
