/*
 * Checks the string builder, the string routines, the hex and base64 codecs, the time format, the
 * word search and the version text against fixed expected results. Many tests walk a table of
 * cases and print the case's text when one fails. Builders and search objects come from Create and
 * are given back by hand with Free, or with Release when the builder pool is under test. That pool
 * outlives a single test, so its test empties it before and after. Where a number has decimals,
 * the expected text takes its separator from the global FormatSettings.
 */
#include "zcl/base/ZCL.Utils.Strings.h"

#include <gtest/gtest.h>

#include <vector>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Base.TestUtil.h"

namespace {
// Results are compared as UTF-8 std::string because gtest prints those as readable text on a
// failure.
std::string U8(const String& S) { return StringToUTF8(S); }
}  // namespace

TEST(StringBuilder, AppendsGrowAndRangeErrors) {
  TZCLStringBuilder* b = Create<TZCLStringBuilder>(2);
  // Starting from a capacity of 2, these appends reach 12 characters, so the buffer has to grow on
  // the way. In the call with 2 and -1, copying starts at index 2 and -1 means up to the end:
  // "abcdef" gives "cdef".
  b->Append(u"ab").Append(u'c').Append(42).Append(u"abcdef", 2, -1).AppendFormat(u"<%d>", {7});
  EXPECT_EQ(U8(b->ToString()), "abc42cdef<7>");
  EXPECT_GE(b->GetCapacity(), b->GetLength());
  // Start is counted from 0: in "abc42cdef<7>" index 3 holds the 4, and two characters from there
  // give "42".
  EXPECT_EQ(U8(b->ToString(3, 2)), "42");
  b->SetLength(0);
  // The smallest Integer is written as -MaxInt - 1 because its positive counterpart does not fit
  // the type, which also makes it the hard case for code that negates before it prints. The final
  // 0 follows without a space, hence the text ends in "36480".
  b->Append(-7).Append(u' ').Append(MaxInt).Append(u' ').Append(-MaxInt - 1).Append(0);
  EXPECT_EQ(U8(b->ToString()), "-7 2147483647 -21474836480");
  EXPECT_EQ(RaisedMessage<ERangeError>([&] { b->Append(u"abc", 5, 3); }), "List index out of bounds (5)");
  // Start 1 lies inside "abc", but three characters from there would need index 3, and the last
  // one is 2.
  EXPECT_EQ(RaisedMessage<ERangeError>([&] { b->Append(u"abc", 1, 3); }), "List index out of bounds (3)");
  EXPECT_EQ(RaisedMessage<ERangeError>([&] { b->Insert(-1, u"x"); }), "Parameter Index cannot be a negative value");
  EXPECT_EQ(RaisedMessage<ERangeError>([&] { b->SetLength(-1); }), "Parameter Value cannot be a negative value");
  EXPECT_EQ(RaisedMessage<ERangeError>([&] { b->ToString(0, -1); }), "Parameter ACount cannot be a negative value");
  EXPECT_EQ(RaisedMessage<ERangeError>([&] { b->Insert(99, u"x"); }), "List index out of bounds (99)");
  // The builder was filled with 26 characters above, so a capacity of 1 could not hold its text
  // and is refused instead of cutting it.
  EXPECT_EQ(RaisedMessage<ERangeError>([&] { b->SetCapacity(1); }), "List capacity out of bounds (1)");
  Free(b);
}

TEST(StringBuilder, InsertIntoFullBuilderAndTrim) {
  TZCLStringBuilder* b = Create<TZCLStringBuilder>(3);
  // Three characters fill the capacity of 3 exactly, so the first Insert below has to make room
  // before it can shift the text.
  b->Append(u"abc");
  // Each index refers to the text as the call before left it: "abc" becomes "-abc", then "-abc!"
  // since index 4 is the end, then "-a..bc!".
  b->Insert(0, u"-").Insert(4, u"!").Insert(2, u"..");
  EXPECT_EQ(U8(b->ToString()), "-a..bc!");
  b->SetLength(0);
  b->Append(u" \t  ");
  EXPECT_EQ(b->ToTrimmedString(), u"");
  // The blanks appended before are still there, so the text now has white space on both sides.
  // Only the ends are trimmed; the space between x and y stays.
  b->Append(u"x y\r\n");
  EXPECT_EQ(b->ToTrimmedString(), u"x y");
  Free(b);
}

TEST(StringBuilder, PoolKeepsNewestFourAndDropsHuge) {
  // Builders left in the pool by earlier tests would be handed out below and upset the pointer
  // comparisons.
  TZCLStringBuilder::ClearPool();
  TZCLStringBuilder* b[5];
  for (auto*& x : b) x = Create<TZCLStringBuilder>(8);
  for (auto* x : b) TZCLStringBuilder::Release(x);  // the fifth release drops b[0]
  // The pool hands out the builder released last first, so the pointers come back as b[4], b[3],
  // b[2], b[1].
  for (int i = 4; i >= 1; --i) {
    TZCLStringBuilder* got = TZCLStringBuilder::Get(5);
    EXPECT_EQ(got, b[i]);
    EXPECT_EQ(got->GetLength(), 0);
    // The builders were made with a capacity of 8; Get brings the reused one to the capacity asked
    // for.
    EXPECT_EQ(got->GetCapacity(), 5);
    b[i] = got;
  }
  // Starts at 1 because b[0] went to the pool and was dropped there, so its pointer no longer
  // belongs to this test.
  for (int i = 1; i <= 4; ++i) Free(b[i]);
  TZCLStringBuilder* huge = Create<TZCLStringBuilder>(1 << 20);
  TZCLStringBuilder::Release(huge);  // freed, not pooled
  TZCLStringBuilder* fresh = TZCLStringBuilder::Get(4);
  EXPECT_LT(fresh->GetCapacity(), 1 << 20);
  TZCLStringBuilder::Release(fresh);
  TZCLStringBuilder::ClearPool();
}

TEST(StringRoutines, Explode) {
  struct {
    const char16_t* text;
    std::vector<std::string> parts;
  } cases[] = {{u"a,b", {"a", "b"}}, {u"a,", {"a", ""}}, {u",a", {"", "a"}}, {u"a,,b", {"a", "", "b"}},
               {u"a;b,c", {"a", "b", "c"}}};
  for (const auto& c : cases) {
    std::vector<String> parts;
    // Each character of the second argument is a separator by itself, so "a;b,c" splits into three
    // parts. Separators at the ends or side by side produce empty parts.
    EXPECT_EQ(zcExplodeString(c.text, u",;", parts), static_cast<Integer>(c.parts.size()));
    std::vector<std::string> got;
    for (auto& p : parts) got.push_back(U8(p));
    EXPECT_EQ(got, c.parts) << U8(c.text);
  }
  std::vector<String> parts;
  // An empty text counts as 0 parts, yet the vector receives one entry. Callers must not take the
  // result for the vector's size in this case.
  EXPECT_EQ(zcExplodeString(u"", u",", parts), 0);
  ASSERT_EQ(parts.size(), 1u);
  // The callback stops the split by clearing goOn. At "a" seen becomes 1 and the split goes on, at
  // "b" it becomes 2 and the split ends; the part that stopped it is counted, so the result is 2.
  int seen = 0;
  EXPECT_EQ(zcExplodeString(u"a,b,c", u",", [&](const Char*, const Char*, bool& goOn) { goOn = ++seen < 2; }), 2);
}

TEST(StringRoutines, ExplodeAsIntegers) {
  // Each part is a whole number or 0; the count tells how many parts were stored, up to the room.
  struct {
    const char16_t* text;
    // The number of slots the routine may fill. It must not exceed 4, the size of the array in the
    // loop below.
    Integer room;
    std::vector<Integer> stored;
  } cases[] = {{u"10, 20,30,40", 3, {10, 0, 30}},
               {u"", 4, {}},
               {u"7", 4, {7}},
               {u"1,", 4, {1, 0}},
               {u",", 4, {0, 0}},
               {u"-5,x,,9", 4, {-5, 0, 0, 9}},
               {u"1,2,3", 1, {1}},
               {u"1;2", 2, {0}},
               {u"1,2", 0, {}}};
  for (const auto& c : cases) {
    // The -1 marks slots that were not written. No case expects -1 as a stored value, so a stray
    // write shows up in the last loop.
    Integer ints[4] = {-1, -1, -1, -1};
    const Integer n = zcExplodeStringAsIntegerArray(c.text, u',', ints, c.room);
    // For "10, 20,30,40" with room for 3 this compares {10, 0, 30}: the space makes " 20" no whole
    // number, so it is stored as 0, and 40 finds no room.
    EXPECT_EQ(std::vector<Integer>(ints, ints + n), c.stored) << U8(c.text);
    for (Integer i = n; i < 4; ++i) EXPECT_EQ(ints[i], -1) << U8(c.text) << " wrote past its parts";
  }
}

TEST(StringRoutines, LogicalCompare) {
  struct {
    const char16_t *a, *b;
    // The sign of the comparison, with runs of digits taken as numbers: "file2" comes before
    // "file10" because 2 < 10, and "a01" equals "a1". Full-width digits count as digits too, so
    // the 12 written with them is greater than 9.
    Integer expected;
  } cases[] = {{u"file2", u"file10", -1},
               {u"a01", u"a1", 0},
               {u"", u"a", -1},
               {u"a", u"", 1},
               {u"abc", u"ABD", -1},
               {u"x\uFF11\uFF12", u"x9", 1},
               // Digit runs beyond 64 bits compare by value, not by a wrapped difference.
               {u"n99999999999999999999", u"n100000000000000000000", -1},
               {u"n18446744073709551617", u"n1", 1},
               {u"n9223372036854775807", u"n9223372036854775808", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(zcLogicalCompare(c.a, c.b, true), c.expected) << U8(c.a) << " vs " << U8(c.b);
    // Swapping the arguments must flip the sign; a sort relies on that to give a stable order.
    EXPECT_EQ(zcLogicalCompare(c.b, c.a, true), -c.expected) << U8(c.b) << " vs " << U8(c.a);
  }
}

TEST(StringRoutines, PosWholeWordsAndReplace) {
  // Positions count from 1 and 0 means not found. The five-argument form takes ignore case, whole
  // words and the start position; the four-argument form used below has no whole-word flag.
  EXPECT_EQ(zcPos(u"cat", u"a cat.", false, true, 1), 3);
  EXPECT_EQ(zcPos(u"cat", u"concat", false, true, 1), 0);
  EXPECT_EQ(zcPos(u"cat", u"cats", false, true, 1), 0);
  EXPECT_EQ(zcPos(u"cat", u"cat", false, true, 1), 1);
  // The hit at 1 is rejected because an s follows it, and the search goes on to the separate word
  // at 6.
  EXPECT_EQ(zcPos(u"cat", u"cats cat", false, true, 1), 6);
  EXPECT_EQ(zcPos(u"CAT", u"a cat", true, 1), 3);
  // Positions are those of the text itself, whatever case mapping does to its length.
  EXPECT_EQ(zcPos(u"x", u"\u00dfx", true, 1), 2);
  // The sharp s is one character, which puts the x at 8. Searching an upper-cased copy with SS in
  // its place would report 9.
  EXPECT_EQ(zcPos(u"X", u"stra\u00dfe x", true, true, 1), 8);
  // The start position is 2, so the a at 1 is skipped, while the result still counts from the
  // beginning of the text.
  EXPECT_EQ(zcPos(u"a", u"aba", false, 2), 3);
  EXPECT_EQ(zcStringReplace(u"aaa", u"a", u"b"), u"bbb");
  EXPECT_EQ(zcStringReplace(u"Abc abc", u"ABC", u"x", true), u"x x");
  EXPECT_EQ(zcStringReplace(u"\u00df ab", u"AB", u"x", true), u"\u00df x");
  // An empty search text matches nothing, so the text comes back unchanged.
  EXPECT_EQ(zcStringReplace(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(zcStringReplace(u"cat concat cat", u"cat", u"dog", false, true), u"dog concat dog");
  // The replacement contains the search text. It must not be searched again, or the replacing
  // would not end.
  EXPECT_EQ(zcStringReplace(u"xay", u"a", u"aa"), u"xaay");
}

TEST(StringRoutines, EditingAndCase) {
  // The length is given because the literal holds a NUL in the middle, where a conversion by
  // terminator would stop. The NULs are trimmed together with blanks and line ends.
  EXPECT_EQ(zcTrim(String(u" \t\0x y\r\n\0", 9)), u"x y");
  EXPECT_EQ(zcTrim(u" \t "), u"");
  // Not all marked letters are reduced: the N with tilde stays as it is, while the other three
  // lose their marks.
  EXPECT_EQ(zcRemoveAccents(u"\u00CBl\u00EFse \u00D1 \u0159"), u"Elise \u00D1 r");
  EXPECT_EQ(zcCapitalizeWords(u"hello world-wide"), u"Hello World-Wide");
  // A hyphen starts a new word but an apostrophe does not, so the n of "o'neil" stays small.
  EXPECT_EQ(zcCapitalizeWords(u"o'neil rock-n-roll"), u"O'neil Rock-N-Roll");
  EXPECT_EQ(zcSentenceCase(u"12 ABC"), u"12 Abc");
  // The capital goes to the first letter, not to the first character, so brackets and digits in
  // front are passed over. The letters after it become small.
  EXPECT_EQ(zcSentenceCase(u"(beta) TOOLS"), u"(Beta) tools");
  EXPECT_EQ(zcDupeString(u"ab", 3), u"ababab");
  EXPECT_EQ(zcDupeString(u"ab", 0), u"");
  EXPECT_EQ(zcRemoveChar(u"a-b-c", u'-'), u"abc");
  EXPECT_EQ(zcReplaceChars(u"a-b_c", u"-_", u' '), u"a b c");
  EXPECT_TRUE(zcBeginsWith(u"Hello", u"he", true));
  // The prefix is longer than the text, which must give false without comparing beyond the text's
  // end.
  EXPECT_FALSE(zcBeginsWith(u"He", u"Hello"));
  EXPECT_TRUE(zcEndsWith(u"Hello", u"LO", true));
  EXPECT_TRUE(zcSameTextOneOf(u"b", {u"A", u"B"}));
  EXPECT_EQ(zcMakeString(u"abc", 0), u"");
}

TEST(StringRoutines, TextFormsOfValues) {
  // The fourth number is missing and is read as 0. A part that is no number, such as the x of the
  // point below, gives 0 as well.
  const TRect r = zcStringToRect(u"1,2,3");
  EXPECT_EQ(zcRectToString(r), u"1,2,3,0");
  EXPECT_EQ(zcRectToString(zcStringToRect(u"")), u"0,0,0,0");
  EXPECT_EQ(zcPointToString(zcStringToPoint(u"-4,x")), u"-4,0");
  String name;
  Integer color, height, style;
  // The fields are name, color, height and style. The fifth one is ignored and does not appear
  // when the values are turned back into text.
  zcStringToFont(u"Segoe UI,255,-12,3,extra", name, color, height, style);
  EXPECT_EQ(name, u"Segoe UI");
  EXPECT_EQ(color, 255);
  EXPECT_EQ(height, -12);
  EXPECT_EQ(style, zcFontStyleItalic | zcFontStyleBold);
  EXPECT_EQ(zcFontToString(name, color, height, style), u"Segoe UI,255,-12,3");
  zcStringToFont(u"Arial", name, color, height, style);
  EXPECT_EQ(name, u"Arial");
  // The variable held 255 from the call before, so a missing field is set to 0 and not left alone.
  EXPECT_EQ(color, 0);
}

// The font forms swap the italic and bold bits between the style code and the style set.
TEST(StringRoutines, FontObjectsInTextForm) {
  TFont font;
  zcStringToFont(u"Segoe UI,255,-12,3", &font);
  EXPECT_EQ(font.GetName(), u"Segoe UI");
  EXPECT_EQ(font.GetColor(), TColor(255));
  EXPECT_EQ(font.GetHeight(), -12);
  EXPECT_EQ(font.GetStyle(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(zcFontToString(&font), u"Segoe UI,255,-12,3");
  struct {
    TFontStyles Styles;
    // The last number is the style code: 1 is italic, 2 is bold, and 12 covers underline and
    // strikeout together.
    const char16_t* Text;
  } cases[] = {{TFontStyles{fsBold}, u"Arial,0,-10,2"},
               {TFontStyles{fsItalic}, u"Arial,0,-10,1"},
               {TFontStyles{fsUnderline, fsStrikeOut}, u"Arial,0,-10,12"}};
  for (const auto& c : cases) {
    // The same font serves all cases, so a style left over from the case before would make the
    // comparison fail.
    zcStringToFont(c.Text, &font);
    EXPECT_EQ(font.GetStyle(), c.Styles) << StringToUTF8(c.Text);
    EXPECT_EQ(zcFontToString(&font), c.Text);
  }
}

TEST(StringRoutines, StrPLCopyAlwaysTerminates) {
  Char buf[4];
  // The size of 4 includes the terminator, which leaves room for three characters of "abcdef".
  zcStrPLCopy(buf, u"abcdef", 4);
  EXPECT_EQ(String(buf, 4), String(u"abc\0", 4));
  // The buffer still holds "abc" here. Comparing all four characters proves that the rest is
  // filled with NULs and not just ended after the a.
  zcStrPLCopy(buf, u"a", 4);
  EXPECT_EQ(String(buf, 4), String(u"a\0\0\0", 4));
}

TEST(StringRoutines, NumbersAndSizes) {
  struct {
    // Full-width digits are read like plain ones. A leading plus or blank and a lone minus are
    // refused.
    const char16_t* text;
    bool ok;
    Int64 value;
  } cases[] = {{u"-123", true, -123}, {u"\uFF11\uFF12", true, 12}, {u"", false, 0},
               {u"-", false, 0},      {u"+1", false, 0},           {u" 1", false, 0}};
  for (const auto& c : cases) {
    Int64 v = 0;
    const StringView s(c.text);
    EXPECT_EQ(zcTryStrToInt64(s.data(), static_cast<Integer>(s.size()), v), c.ok) << U8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  EXPECT_EQ(zcFormatSize(0), u"0 B");
  EXPECT_EQ(zcFormatSize(1023), u"1023 B");
  EXPECT_EQ(zcFormatSize(1024), u"1" + String(1, FormatSettings.DecimalSeparator) + u"00 KB");
  EXPECT_EQ(zcFormatSize(-2048), u"-2" + String(1, FormatSettings.DecimalSeparator) + u"00 KB");
  // With false as the last argument the size is not shown in a unit above MB: 2147483648 / 1048576
  // = 2048. The separator is read from the settings so that the test passes under any locale.
  EXPECT_EQ(zcFormatSize(Int64(2) << 30, false), u"2048" + String(1, FormatSettings.DecimalSeparator) + u"00 MB");
  EXPECT_EQ(zcIntToTwoDigits(7), u"07");
  // The true asks for a plus sign on positive values. 1.25 is exact in binary, so this is a real
  // tie, and it is rounded up to 1.3.
  EXPECT_EQ(zcFormatFloat(u"0.0", 1.25, true), u"+1.3");
}

TEST(StringRoutines, FindBytes) {
  const char buf[] = "xxabcabd";
  Integer pos = -1;
  EXPECT_TRUE(zcFindAnsiString("abd", buf, 8, 0, pos));
  EXPECT_EQ(pos, 5);
  EXPECT_FALSE(zcFindAnsiString("abd", buf, 7, 0, pos));  // would run past the length
  EXPECT_FALSE(zcFindAnsiString("", buf, 8, 0, pos));
  // Starting at offset 3 skips the "ab" at 2, so the next one at 5 is found.
  EXPECT_TRUE(zcFindAnsiString("ab", buf, 8, 3, pos));
  EXPECT_EQ(pos, 5);
  const String wide = u"hello";
  // Length and position are in bytes here: five characters of two bytes make 10, and the "ll" at
  // character 2 lies at byte 4.
  EXPECT_TRUE(zcFindString(u"ll", wide.data(), 10, 0, pos));
  EXPECT_EQ(pos, 4);
}

TEST(Hexcode, EncodeDecode) {
  const Byte bytes[] = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(TZCLHexcode::Encode(bytes, 3), u"00abff");
  // Both digit cases are accepted, even mixed: 10 * 16 + 15 = 175. A character that is no hex
  // digit makes the whole byte 0, as the next check shows.
  EXPECT_EQ(TZCLHexcode::DecodeByte(u'A', u'f'), 175);
  EXPECT_EQ(TZCLHexcode::DecodeByte(u'g', u'0'), 0);
  Char word[4];
  // The returned pointer stands right after the four digits, so calls can be chained to fill a
  // longer buffer.
  EXPECT_EQ(TZCLHexcode::EncodeWord(0x12ab, word), word + 4);
  EXPECT_EQ(String(word, 4), u"12ab");
  TMemoryStream s;
  s.WriteBuffer("\x01\x02\x03\x04", 4);
  // Decoding writes at the current position: AB CD replace the bytes 02 03 and leave the position
  // at 3. EncodeStream then covers the stream from its beginning, not from that position.
  s.SetPosition(1);
  EXPECT_TRUE(TZCLHexcode::Decode(u"AbCd", &s));
  EXPECT_EQ(s.GetPosition(), 3);
  EXPECT_EQ(TZCLHexcode::EncodeStream(&s), u"01abcd04");
  // A failed decode leaves the stream as it was.
  for (StringView bad : {StringView(u"00zz"), StringView(u"abc"), StringView(u"")}) {
    // "00zz" starts with a valid pair. If it were written before the rest was checked, the byte at
    // position 1 would have changed from ab to 00.
    s.SetPosition(1);
    EXPECT_FALSE(TZCLHexcode::Decode(bad, &s));
    EXPECT_EQ(s.GetPosition(), 1);
    EXPECT_EQ(TZCLHexcode::EncodeStream(&s), u"01abcd04");
  }
}

TEST(Mimecode, Rfc4648Vectors) {
  const char* vectors[][2] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
                              {"foo", "Zm9v"},     {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}, {"M", "TQ=="},      {"Man", "TWFu"}};
  for (auto& v : vectors) {
    const std::string plain = v[0];
    // Three bytes become four characters, and a shorter rest is padded with equals signs. For "M"
    // (01001101) the groups 010011 and 010000 are 19 and 16, which gives "TQ==".
    EXPECT_EQ(TZCLMimecode::EncodeToString(plain.data(), static_cast<Integer>(plain.size())), v[1]);
    TMemoryStream out;
    ASSERT_TRUE(TZCLMimecode::Decode(v[1], &out)) << v[1];
    // Decoding ends with the stream back at its start, ready to be read by the caller.
    EXPECT_EQ(out.GetPosition(), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(out.GetMemory()), static_cast<size_t>(out.GetSize())), plain);
  }
  // This form returns a new stream that belongs to the caller, hence the Free below.
  TMemoryStream* enc = TZCLMimecode::Encode("Ma", 2);
  EXPECT_EQ(std::string(static_cast<const char*>(enc->GetMemory()), static_cast<size_t>(enc->GetSize())), "TWE=");
  EXPECT_EQ(enc->GetPosition(), 0);
  Free(enc);
}

TEST(Mimecode, RejectsMalformedText) {
  for (const char* bad : {"Zg=", "Z", "Zm9", "Z=g=", "=Zg=", "Zg==Zg==", "Zm9v!A==", "Zg===", "===="}) {
    TMemoryStream out;
    // The stream has contents beforehand to show that a failed decode empties it. This differs
    // from the hex decoder, which leaves its stream alone.
    out.WriteBuffer("junk", 4);
    EXPECT_FALSE(TZCLMimecode::Decode(bad, &out)) << bad;
    EXPECT_EQ(out.GetSize(), 0) << bad;
  }
}

TEST(TimeFormat, FormatRoundsUpToSmallestPart) {
  const TZCLTimeParts hms = TimePart(tpHours) | TimePart(tpMinutes) | TimePart(tpSeconds);
  // 3725.4 seconds are 1:02:05.4. Seconds are the smallest part shown, so the fraction lifts them
  // to 06; with milliseconds included, the line below keeps 05.
  EXPECT_EQ(TZCLTimeFormat::Format(3725.4f, hms, u":", false), u"01:02:06");
  EXPECT_EQ(TZCLTimeFormat::Format(3725.4f, hms | TimePart(tpMilliseconds), u":", false), u"01:02:05.400");
  // The true drops the empty hours and the leading zero of the minutes. With false all requested
  // parts appear with two digits.
  EXPECT_EQ(TZCLTimeFormat::Format(65, hms, true), u"1:05");
  EXPECT_EQ(TZCLTimeFormat::Format(-65, hms, false), u"-00:01:05");
  // With minutes as the only part, 61 seconds do not fit into one minute and are shown as two.
  EXPECT_EQ(TZCLTimeFormat::Format(61, TimePart(tpMinutes), false), u"02");
  // The pattern lists the parts, then the separator, then options, divided by semicolons. Z drops
  // leading zeros; without it the next line keeps two digits. The part letters must be capitals,
  // so "hms" names none and gives an empty text.
  EXPECT_EQ(TZCLTimeFormat::FormatWithPattern(3725, u"HMS;:;Z"), u"1:02:05");
  EXPECT_EQ(TZCLTimeFormat::FormatWithPattern(3725, u"HMS;-"), u"01-02-05");
  EXPECT_EQ(TZCLTimeFormat::FormatWithPattern(3725, u"hms"), u"");
}

TEST(TimeFormat, Parse) {
  struct {
    const char16_t* text;
    bool ok;
    double seconds;
    // How far the pointer has moved after a success. In "0:01.5 x" parsing stops at the blank at
    // index 6, and a letter directly after the digits would make it fail.
    size_t stop;
  } cases[] = {{u"3:25", true, 205, 4},          {u"01:02:03.250]", true, 3723.25, 12},
               {u"0:01.5 x", true, 1.5, 6},      {u"0:00.34", true, 0.34, 7},
               {u"1:2", false, 0, 0},            {u"12:34x", false, 0, 0},
               {u"1:23:4", false, 0, 0},         {u"1:23.", false, 0, 0},
               {u"x1:23", false, 0, 0}};
  for (const auto& c : cases) {
    const Char* p = c.text;
    double seconds = -1;
    EXPECT_EQ(TZCLTimeFormat::Parse(p, seconds), c.ok) << U8(c.text);
    if (c.ok) {
      EXPECT_NEAR(seconds, c.seconds, 1e-9) << U8(c.text);
      EXPECT_EQ(static_cast<size_t>(p - c.text), c.stop) << U8(c.text);
    } else {
      // On failure the pointer stays where it was, so the caller can try to read something else
      // from the same place.
      EXPECT_EQ(p, c.text);
    }
  }
}

TEST(SearchString, AllWordsEachStretchOnce) {
  const struct {
    const char16_t* mask;
    const char16_t* text;
    // Words may stand in any order and inside longer words, but each needs a stretch of its own:
    // "a a" fails on "a" and matches "a ba". Quotes keep words together as one phrase.
    bool match;
  } cases[] = {{u"rock roll", u"Roll the rock", true},
               {u"rock roll", u"rock only", false},
               {u"Rock-n-Roll", u"rocknroll band", true},
               {u"\"rock roll\"", u"roll rock", false},
               {u"\"rock roll\"", u"Rock Roll!", true},
               {u"a a", u"a", false},
               {u"a a", u"a ba", true},
               {u"rock", u"ROCKET", true},
               {u"\u00E9l\u00E8ve", u"ELEVE", true},
               {u"", u"anything", true},
               // Punctuation of the text: dropped, '_' a space, '&' a word of its own.
               {u"rock roll", u"ROCK_ROLL", true},
               {u"rock & roll", u"Rock&Roll", true},
               {u"dont", u"Don't-stop", true},
               {u"abc", u"a.b-c", true},
               {u"ab", u"a_b", false},
               {u"caf\u00E9", u"CAFE_au_lait", true},
               {u"cafe", u"caf\u00E9", true},
               // Longer texts, read in blocks: what the blocks after the first hold still counts.
               {u"zeta", u"alpha beta gamma delta zeta", true},
               {u"zeta", u"alpha beta gamma delta zet", false},
               {u"aab", u"aaaaaaaaaaaaaaaaab", true},
               {u"dont stop now", u"Greatest hits: Don't-stop-me-NOW", true},
               {u"rock & roll", u"The best of ROCK&ROLL, vol. 2", true},
               {u"ab", u"xxxxxxxxxxxxxxa_b", false},
               {u"eleve journal", u"Le journal d'un \u00E9l\u00E8ve", true},
               {u"a a", u"banana split and a", true},
               {u"a a", u"bnn split and x y z", false},
               {u"cdefghijk", u"ab.cdefghijk", true},
               {u"fgh ij", u"abcdefg.hij", true},
               {u"k", u"abcdefghij", false}};
  for (const auto& c : cases) {
    TZCLSearchString* s = Create<TZCLSearchString>(c.mask, true);
    EXPECT_EQ(s->Compare(c.text), c.match) << U8(c.mask) << " / " << U8(c.text);
    Free(s);
  }
  // Case kept: ASCII texts are not upper-cased.
  TZCLSearchString* exact = Create<TZCLSearchString>(u"Rock", false);
  EXPECT_TRUE(exact->Compare(u"Rock-n-Roll"));
  EXPECT_FALSE(exact->Compare(u"rock"));
  // A near miss early in the text must not end the search: ROCK fails when case counts, and the
  // later Rock still matches.
  EXPECT_TRUE(exact->Compare(u"the ROCK and the Rock"));
  EXPECT_FALSE(exact->Compare(u"the ROCK and the rock"));
  Free(exact);
  TZCLSearchString* s = Create<TZCLSearchString>(u"rock roll", true);
  s->BeginCompare();
  // Words found in one CompareCore call are kept for the next, so the two halves of the mask may
  // come from different texts, such as several fields of one item.
  s->CompareCore(u"rock");
  s->CompareCore(u"and roll");
  EXPECT_TRUE(s->EndCompare());
  // Items one after another in one bracket: each starts with no word found.
  s->BeginCompare();
  s->CompareCore(u"rock and roll");
  EXPECT_TRUE(s->GetAllFound());
  s->RestartCompare();
  s->CompareCore(u"rock");
  EXPECT_FALSE(s->GetAllFound());
  s->CompareCore(u"roll");
  EXPECT_TRUE(s->GetAllFound());
  // After the restart no text is compared, so the words found before must not count and the result
  // is false.
  s->RestartCompare();
  EXPECT_FALSE(s->EndCompare());
  EXPECT_FALSE(s->IsNumeric());
  s->SetValue(u"42");
  EXPECT_TRUE(s->IsNumeric());
  Free(s);
}

TEST(AppVersion, TextForms) {
  EXPECT_EQ(TZCLAppVersion::Create(5400, 0, u"", 0).ToString(), u"5.40");
  EXPECT_EQ(TZCLAppVersion::Create(5400, 0, u"", 0).ToDisplayString(), u"v5.40");
  EXPECT_EQ(TZCLAppVersion::Create(5400, 1430, u"", 0).ToString(), u"5.40.1430");
  // The first number holds the major version in its thousands, and its last digit is not shown:
  // 5419 gives 5.41. A build number, suffix or date that is zero or empty is left out of the text.
  EXPECT_EQ(TZCLAppVersion::Create(5419, 7, u"beta", 0).ToString(), u"5.41.7 beta");
  EXPECT_EQ(TZCLAppVersion::Create(5400, 0, u"", EncodeDate(2024, 3, 9).Value).ToDisplayString(),
            u"v5.40 (09.03.2024)");
}

TEST(StringRoutines, ExtractBetween) {
  struct {
    const char16_t *Text, *Start, *End, *Expected;
  } cases[] = {
      {u"TITLE \"Song\" rest", u"title \"", u"\"", u"Song"},  // start marker ignores case
      {u"<a>one<a>two</a>", u"<a>", u"</a>", u"one<a>two"},   // first start, next end
      {u"key=value", u"KEY=", u";", u"value"},                // no end marker: to the end
      {u"no marker here", u"[", u"]", u""},
      {u"x[]y", u"[", u"]", u""},
  };
  // The pointer difference is the index of the case, which identifies it in the message.
  for (const auto& c : cases) EXPECT_EQ(zcExtractBetween(c.Text, c.Start, c.End), c.Expected) << "case " << (&c - cases);
}

TEST(ReadLineAndToken, SplitRunsAtEveryTerminator) {
  const String text = u"a\r\nbc\rd\n\nlast";
  const Char* cur = text.data();
  Integer left = static_cast<Integer>(text.size());
  StringView line;
  std::vector<std::pair<std::string, bool>> got;
  // The loop runs on the remaining length and not on the result, because zcReadLine also returns
  // false for an empty line in the middle. Each call moves cur past the line and its terminator
  // and lowers left; the pair \r\n counts as one terminator.
  while (left > 0) {
    const bool ok = zcReadLine(cur, left, line);
    got.emplace_back(U8(String(line)), ok);
  }
  const std::vector<std::pair<std::string, bool>> want = {
      {"a", true}, {"bc", true}, {"d", true}, {"", false}, {"last", true}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(zcReadLine(cur, left, line));
  EXPECT_EQ(left, 0);

  const String fields = u"x||yz";
  cur = fields.data();
  left = static_cast<Integer>(fields.size());
  StringView part;
  EXPECT_TRUE(zcReadToken(cur, left, part, u'|'));
  EXPECT_EQ(U8(String(part)), "x");
  // The token between the two bars is empty, so the result is false although text remains. Only
  // left tells this apart from the end.
  EXPECT_FALSE(zcReadToken(cur, left, part, u'|'));
  EXPECT_TRUE(zcReadToken(cur, left, part, u'|'));
  EXPECT_EQ(U8(String(part)), "yz");
  EXPECT_EQ(left, 0);
  EXPECT_FALSE(zcReadToken(cur, left, part, u'|'));
}
