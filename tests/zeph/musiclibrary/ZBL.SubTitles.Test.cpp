/*
 * Checks how timed text is read, edited, searched and written in the LRC, SRT and TXT formats.
 * Most tests load a string with one format class, then compare the parts, flattened to one string
 * by Texts or Times, or the text saved again with a format class. Times are milliseconds, and a
 * finish of -1 marks an open end. Parts are kept by start time, whatever order they came in.
 */
#include <gtest/gtest.h>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zeph/musiclibrary/ZBL.SubTitles.h"

namespace {
// Puts '|' before each part, so an empty part still shows: the texts "a" and "" give "|a|", while
// a list without parts gives an empty string.
String Texts(const TZBLSubTitles& S) {
  String all;
  for (Integer i = 0; i < S.Count(); ++i) all += u"|" + S.Parts(i)->Text;
  return all;
}

// An open end reads as a double dash: start 5000 and finish -1 give "5000--1".
String Times(const TZBLSubTitles& S) {
  String all;
  for (Integer i = 0; i < S.Count(); ++i)
    all += u"|" + IntToStr(S.Parts(i)->Start) + u"-" + IntToStr(S.Parts(i)->Finish);
  return all;
}
}  // namespace

// Two digits after the point count hundredths, but a single digit counts milliseconds: .34 adds
// 340 and .5 adds 5. Minutes may pass 59 (123 * 60000 = 7380000), seconds may not. A refused stamp
// gives -1, also when the minutes are too many for the result: 99999999 of them are about 6 *
// 10^12 ms.
TEST(SubTitles, TimeStamps) {
  struct TCase {
    const Char* Stamp;
    Integer Ms;
  } cases[] = {
      {u"00:12.5", 12005},   {u"00:12.34", 12340}, {u"00:12.345", 12345}, {u"01:02", 62000}, {u"00:60.00", -1},
      {u"00:59.999", 59999}, {u"123:00", 7380000}, {u"12", -1},           {u"a:01", -1},     {u"00:01.", -1},
      {u"00:01.1000", -1},   {u"-1:00", -1},       {u"99999999:00", -1},  {u":01", -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TZBLSubTitlesFormatLRC::ParseTimeStamp(c.Stamp), c.Ms) << StringToUTF8(c.Stamp);
}

// One text read in one format and written in another: stamps, tags and their order, SRT
// numbering from 0 and open ends.
TEST(SubTitles, ReadAndWrite) {
  // Format classes are passed as values, so one table can pair any reader with any writer.
  const TZBLSubTitlesFormatClass lrc = TZBLSubTitlesFormatLRC::Class(), srt = TZBLSubTitlesFormatSRT::Class(),
                                 txt = TZBLSubTitlesFormatTXT::Class();
  // An open end is written to SRT as 00:00:00,-001 and read back from it as -1. "[00:60.00]a"
  // holds no valid stamp, so the whole line is text and comes out unchanged. SRT numbers are not
  // kept: blocks 5 and 6 are written as 0 and 1.
  struct TCase {
    TZBLSubTitlesFormatClass From;
    const Char* Text;
    TZBLSubTitlesFormatClass To;
    const Char* Written;
  } cases[] = {
      {lrc, u"[00:12.5]a", srt, u"0\r\n00:00:12,005 --> 00:00:00,-001\r\na\r\n\r\n"},
      {lrc, u"[00:12.34]a", srt, u"0\r\n00:00:12,340 --> 00:00:00,-001\r\na\r\n\r\n"},
      {lrc, u"[00:12.345]a", srt, u"0\r\n00:00:12,345 --> 00:00:00,-001\r\na\r\n\r\n"},
      {lrc, u"[01:02]a", srt, u"0\r\n00:01:02,000 --> 00:00:00,-001\r\na\r\n\r\n"},
      {lrc, u"[00:60.00]a", lrc, u"[00:60.00]a"},
      {lrc, u"[ve:V]\n[re:R]\n[by:B]\n[offset:+500]\n[ar:L]\n[al:A]\n[ti:T]\n[00:01.00]x", lrc,
       u"[ti:T]\r\n[al:A]\r\n[ar:L]\r\n[offset:500]\r\n[by:B]\r\n[re:R]\r\n[ve:V]\r\n[00:01.00]x\r\n"},
      {srt, u"1\n00:00:01,000 --> 00:00:00,-001\nx", lrc, u"[00:01.00]x\r\n"},
      {srt, u"5\n00:00:01,000 --> 00:00:02,000\nx\n\n6\n00:00:03,000 --> 00:00:04,000\ny", srt,
       u"0\r\n00:00:01,000 --> 00:00:02,000\r\nx\r\n\r\n1\r\n00:00:03,000 --> 00:00:04,000\r\ny\r\n\r\n"},
      {txt, u"a", txt, u"a\r\n"},
  };
  for (const TCase& c : cases) {
    TZBLSubTitles s;
    s.LoadFromString(c.Text, c.From);
    EXPECT_EQ(s.SaveToString(c.To), c.Written) << StringToUTF8(c.Text);
  }
}

// Each LRC text with the parts (start-finish and text) it reads to.
TEST(SubTitles, LrcReading) {
  // Adjoining stamps repeat their line, and a part without its own end finishes where the next one
  // starts: Chorus at 1000 and 5000 with Verse at 3000 gives 1000-3000, 3000-5000 and 5000 with an
  // open end. Stamps further along a line are dropped from the text, other brackets stay. A tag
  // after the first stamped line is text, and lines before the first stamp form a part that starts
  // at 0.
  struct TCase {
    const Char* Lrc;
    const Char* Times;
    const Char* Texts;
  } cases[] = {
      {u"[00:01.00][00:05.00]Chorus\r\n[00:03.00]Verse", u"|1000-3000|3000-5000|5000--1", u"|Chorus|Verse|Chorus"},
      {u"[00:01.00] [00:05.00]Chorus", u"|1000--1", u"| Chorus"},
      {u"[00:01.00]Hello [00:02.00]World", u"|1000--1", u"|Hello World"},
      {u"[00:01.00]Hello <00:01.50>World", u"|1000--1", u"|Hello World"},
      {u"[00:01.00]a\n[00:02.00]", u"|1000-2000|2000--1", u"|a|"},
      {u"[00:01.00]a\n[ar:Someone]", u"|1000--1", u"|a\n[ar:Someone]"},
      {u"[AR:x]\n[00:01.00]a", u"|1000--1", u"|a"},
      {u"one\ntwo\n[00:01.00]a\nb\n[00:02.00]c", u"|0-1000|1000-2000|2000--1", u"|one\ntwo|a\nb|c"},
      {u"[00:01.00]a [b] <c", u"|1000--1", u"|a [b] <c"},
      {u"plain \u200Btext  \r\n", u"|0--1", u"|plain text"},
  };
  for (const TCase& c : cases) {
    TZBLSubTitles s;
    s.LoadFromString(c.Lrc, TZBLSubTitlesFormatLRC::Class());
    EXPECT_EQ(Times(s), c.Times) << StringToUTF8(c.Lrc);
    EXPECT_EQ(Texts(s), c.Texts) << StringToUTF8(c.Lrc);
  }
}

TEST(SubTitles, LrcTagsAndOffset) {
  TZBLSubTitles s;
  s.LoadFromString(
      u"[ti:T]\r\n[al:A]\r\n[ar:L]\r\n[by:B]\r\n[re:R]\r\n[ve:V:2]\r\n[offset:+500]\r\n[xx:y]\r\n"
      u"[00:00.00]zero\r\n[00:01.40]one\r\n[00:01.60]two",
      TZBLSubTitlesFormatLRC::Class());
  EXPECT_EQ(s.GetTitle(), u"T");
  EXPECT_EQ(s.GetAlbum(), u"A");
  EXPECT_EQ(s.GetLyricist(), u"L");
  EXPECT_EQ(s.GetCreator(), u"B");
  EXPECT_EQ(s.GetCreatorApp(), u"R");
  // The first colon alone splits a tag, so the value keeps the second one.
  EXPECT_EQ(s.GetCreatorAppVersion(), u"V:2");
  EXPECT_EQ(s.GetOffset(), 500);
  EXPECT_EQ(Texts(s), u"|zero|one|two");
  // 1000 ms is looked up as 1500 ms.
  EXPECT_EQ(s.FindIndex(1000), 1);
  // Without the offset 1000 ms lies before "one" at 1400, so "zero" is still current. A time ahead
  // of the first part finds nothing and gives -1.
  s.SetOffset(0);
  EXPECT_EQ(s.FindIndex(1000), 0);
  EXPECT_EQ(s.FindIndex(-5), -1);

  // Written in the order ti, al, ar, offset, by, re, ve, brackets of values as '_'.
  s.SetTitle(u"[T]");
  // The offset goes into its tag with the minus sign; the stamps are written unshifted.
  s.SetOffset(-20);
  EXPECT_EQ(s.SaveToString(TZBLSubTitlesFormatLRC::Class()),
            u"[ti:_T_]\r\n[al:A]\r\n[ar:L]\r\n[offset:-20]\r\n[by:B]\r\n[re:R]\r\n[ve:V:2]\r\n"
            u"[00:00.00]zero\r\n[00:01.40]one\r\n[00:01.60]two\r\n");
}

TEST(SubTitles, LrcWriting) {
  TZBLSubTitles s;
  // A single part from 0 with an open end has no timing to tell, so LRC writes the bare text,
  // without even a line break.
  s.Add(u"plain", 0, -1);
  EXPECT_EQ(s.SaveToString(TZBLSubTitlesFormatLRC::Class()), u"plain");
  EXPECT_EQ(s.SaveToString(TZBLSubTitlesFormatTXT::Class()), u"plain\r\n");
  s.Clear();
  s.Add(u"b", 2000, 2500);  // ends before the next: a closing stamp
  s.Add(u"a", 1000, 2000);  // ends where the next starts: none
  // Stamps are cut to hundredths, not rounded: 6000099 ms is 100 minutes and 99 ms, written as
  // 100:00.09.
  s.Add(u"c", 6000099, 6000999);
  EXPECT_EQ(s.SaveToString(TZBLSubTitlesFormatLRC::Class()),
            u"[00:01.00]a\r\n[00:02.00]b\r\n[00:02.50]\r\n[100:00.09]c\r\n[100:00.99]\r\n");
}

TEST(SubTitles, SrtRoundTrip) {
  TZBLSubTitles s;
  s.LoadFromString(
      u"1\r\n00:00:02,500 --> 00:00:03,000\r\nsecond\r\nline\r\n\r\n\r\n\r\n"
      u"7\n00:00:01,000 --> 00:00:00,-001\nfirst\n\n"
      u"x\r00:00:04,000 --> 1:2\rbad end\r\n",
      TZBLSubTitlesFormatSRT::Class());
  // The block numbered 7 comes first because its start is the earliest. The end "1:2" is no SRT
  // stamp and reads as 0, not as the open -1.
  EXPECT_EQ(Times(s), u"|1000--1|2500-3000|4000-0");
  // A line break inside a text is held as a lone CR, whatever it was in the input, and is written
  // that way too.
  EXPECT_EQ(Texts(s), u"|first|second\rline|bad end");
  EXPECT_EQ(s.SaveToString(TZBLSubTitlesFormatSRT::Class()),
            u"0\r\n00:00:01,000 --> 00:00:00,-001\r\nfirst\r\n\r\n"
            u"1\r\n00:00:02,500 --> 00:00:03,000\r\nsecond\rline\r\n\r\n"
            u"2\r\n00:00:04,000 --> 00:00:00,000\r\nbad end\r\n\r\n");
  TZBLSubTitles back;
  back.LoadFromString(s.SaveToString(TZBLSubTitlesFormatSRT::Class()), TZBLSubTitlesFormatSRT::Class());
  EXPECT_EQ(Times(back), Times(s));
  EXPECT_EQ(Texts(back), Texts(s));
}

TEST(SubTitles, OrderAssignAndStreams) {
  TZBLSubTitles s;
  s.Add(u"b", 1000, -1);
  s.Add(u"a", 0, -1);
  // Same start as "b": parts with equal starts stay in the order they were added.
  s.Add(u"b2", 1000, -1);
  EXPECT_EQ(Texts(s), u"|a|b|b2");
  EXPECT_FALSE(TZBLSubTitles().HasTimestamps());
  EXPECT_TRUE(s.HasTimestamps());
  s.SetLyricist(u"L");

  TZBLSubTitles copy;
  copy.Assign(&s);
  EXPECT_EQ(Texts(copy), u"|a|b|b2");
  EXPECT_EQ(copy.Parts(2)->Order, 2);
  EXPECT_EQ(copy.GetLyricist(), u"L");
  // A source of an unrelated class neither throws nor empties the copy.
  TPersistent other;
  copy.Assign(&other);  // ignored
  EXPECT_EQ(copy.Count(), 3);
  // The copy has parts of its own: s still saves all three below.
  copy.Delete(0);
  EXPECT_EQ(Texts(copy), u"|b|b2");

  TMemoryStream stream;
  s.SaveToStream(&stream, TZBLSubTitlesFormatLRC::Class());
  const auto* bytes = static_cast<const Byte*>(stream.GetMemory());
  // Asserted, because the next lines read three bytes straight from the stream's memory.
  ASSERT_GE(stream.GetSize(), 3);
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(bytes[1], 0xBB);
  EXPECT_EQ(bytes[2], 0xBF);
  // Writing moved the position past the text, so the stream is rewound before loading.
  stream.SetPosition(0);
  TZBLSubTitles back;
  back.LoadFromStream(&stream, TZBLSubTitlesFormatLRC::Class());
  EXPECT_EQ(Texts(back), u"|a|b|b2");
  EXPECT_EQ(back.GetLyricist(), u"L");

  // Without a byte-order mark the bytes are UTF-8.
  const std::string utf8 = "[00:01.00]\xC3\xA9t\xC3\xA9";
  TMemoryStream plain;
  plain.WriteBuffer(utf8.data(), static_cast<Integer>(utf8.size()));
  plain.SetPosition(0);
  back.LoadFromStream(&plain, TZBLSubTitlesFormatLRC::Class());
  EXPECT_EQ(Texts(back), u"|\u00E9t\u00E9");
  // The lyricist "L" of the load before is gone: loading replaces the tags along with the parts.
  EXPECT_EQ(back.GetLyricist(), u"");
}

TEST(SubTitles, Repository) {
  ASSERT_EQ(TZBLSubTitlesFormatRepository::Count(), 3);
  String order;
  for (Integer i = 0; i < 3; ++i) {
    order += TZBLSubTitlesFormatRepository::Items(i)->GetExtension();
    order += TZBLSubTitlesFormatRepository::Items(i)->GetDescription();
  }
  // Extensions and descriptions are joined in index order, so a changed order of the formats fails
  // here too.
  EXPECT_EQ(order, u".lrcLyrics.srtSubrip Subtitles.txtText Files");
}
