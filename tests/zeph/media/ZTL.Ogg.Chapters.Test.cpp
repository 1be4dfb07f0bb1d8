/*
 * Checks how chapters travel between the custom fields of a file's tag and a chapter list. Loading
 * reads numbered CHAPTER fields and their NAME partners, and takes a missing end time from the
 * next chapter or from the stream's duration, which therefore has to be set first. Saving replaces
 * the old chapter fields, and loading those again must give an equal list.
 */
#include <gtest/gtest.h>

#include "zeph/media/ZTL.Ogg.Chapters.h"

namespace {

// Keeps the order and any duplicates, so a comparison also shows where saved fields were placed.
std::vector<std::pair<std::string, std::string>> Fields(const TZBLFileInfo& Info) {
  std::vector<std::pair<std::string, std::string>> out;
  for (Integer i = 0; i < Info.GetCustomFields()->GetCount(); ++i)
    out.emplace_back(Info.GetCustomFields()->GetItem(i)->Name, Info.GetCustomFields()->GetItem(i)->Value);
  return out;
}

}  // namespace

TEST(OggChapters, LoadsAndSavesChapterComments) {
  TZBLFileInfo info;
  // In milliseconds, while chapter times are in seconds: the last chapter ends at 200.
  info.GetStreamInfo().Duration = 200000;
  // Numbering may start at 001 and the name may be in lower case.
  info.GetCustomFields()->Add("chapter001", "00:00:00.000");
  info.GetCustomFields()->Add("CHAPTER001NAME", "Intro \xC3\xA9");
  info.GetCustomFields()->Add("CHAPTER002", "00:01:30.500");
  info.GetCustomFields()->Add("CHAPTER002NAME", "Main");
  info.GetCustomFields()->Add("ChapterInfo", "x");
  info.GetCustomFields()->Add("Other", "y");
  TZBLChapters chapters;
  TZBLOggChapters::LoadChapters(&chapters, &info);
  ASSERT_EQ(chapters.GetCount(), 2);
  EXPECT_EQ(chapters[0]->Title, u"Intro \u00E9");
  EXPECT_DOUBLE_EQ(chapters[0]->Start, 0);
  // No end time is given, so the start of the next chapter, 1:30.5, serves as the end.
  EXPECT_DOUBLE_EQ(chapters[0]->Finish, 90.5);
  EXPECT_DOUBLE_EQ(chapters[1]->Start, 90.5);
  EXPECT_DOUBLE_EQ(chapters[1]->Finish, 200);

  TZBLOggChapters::SaveChapters(&info, &chapters);
  using F = std::pair<std::string, std::string>;
  // Saving numbers from 000, writes both times and appends after the fields it keeps. ChapterInfo
  // is gone as well, although it has no number.
  EXPECT_EQ(Fields(info), (std::vector<F>{{"Other", "y"},
                                          {"CHAPTER000", "00:00:00.000-->00:01:30.500"},
                                          {"CHAPTER000NAME", "Intro \xC3\xA9"},
                                          {"CHAPTER001", "00:01:30.500-->00:03:20.000"},
                                          {"CHAPTER001NAME", "Main"}}));
  TZBLChapters again;
  TZBLOggChapters::LoadChapters(&again, &info);
  EXPECT_TRUE(again.Equals(&chapters));
}

TEST(OggChapters, SkipsTimesThatDoNotParse) {
  TZBLFileInfo info;
  info.GetStreamInfo().Duration = 10000000;
  info.GetCustomFields()->Add("CHAPTER000", "1:02:03");
  info.GetCustomFields()->Add("CHAPTER001", "abc");
  info.GetCustomFields()->Add("CHAPTER002", "1:10:00-->1:20:00.25");
  // The duration of 10,000 s lies beyond this start, so only the missing CHAPTER003 keeps it out.
  info.GetCustomFields()->Add("CHAPTER004", "2:00:00");  // after a gap: not read
  TZBLChapters chapters;
  TZBLOggChapters::LoadChapters(&chapters, &info);
  ASSERT_EQ(chapters.GetCount(), 2);
  EXPECT_DOUBLE_EQ(chapters[0]->Start, 3723);
  // CHAPTER001 was skipped, so the end comes from CHAPTER002, at 1:10:00 = 4,200 s.
  EXPECT_DOUBLE_EQ(chapters[0]->Finish, 4200);
  EXPECT_DOUBLE_EQ(chapters[1]->Finish, 4800.25);
}

TEST(OggChapters, ATimeFollowedByABlankStillParses) {
  TZBLFileInfo info;
  info.GetStreamInfo().Duration = 600000;
  info.GetCustomFields()->Add("CHAPTER001", "00:01:30.500 ");
  info.GetCustomFields()->Add("CHAPTER002", "00:02:00.000 -->00:03:00.000 ");
  // A field that exists but does not parse is passed over without ending the search, unlike a
  // missing number.
  info.GetCustomFields()->Add("CHAPTER003", "00:04:00x");  // no time: skipped
  info.GetCustomFields()->Add("CHAPTER004", "00:05:00");
  TZBLChapters chapters;
  TZBLOggChapters::LoadChapters(&chapters, &info);
  ASSERT_EQ(chapters.GetCount(), 3);
  EXPECT_DOUBLE_EQ(chapters[0]->Start, 90.5);
  EXPECT_DOUBLE_EQ(chapters[1]->Start, 120);
  // An end time given in the field wins over the next chapter's start, which would be 300.
  EXPECT_DOUBLE_EQ(chapters[1]->Finish, 180);
  EXPECT_DOUBLE_EQ(chapters[2]->Start, 300);
}

// Rounding to milliseconds comes before the split into parts, so 59.9996 carries into the minute
// instead of showing 60 seconds. Hours run past 99, and a minus sign stands in front of the whole
// text.
TEST(OggChapters, FormatsTimes) {
  const struct {
    Double Seconds;
    const char16_t* Text;
  } cases[] = {{0, u"00:00:00.000"},
               {59.9996, u"00:01:00.000"},
               {3723.004, u"01:02:03.004"},
               {360000, u"100:00:00.000"},
               {-1.5, u"-00:00:01.500"}};
  for (const auto& c : cases) EXPECT_EQ(TZBLOggChapters::FormatTime(c.Seconds), c.Text) << c.Seconds;
}
