/*
 * Checks the provider that describes the file being played: macros in templates, the chapter, the
 * running line and the lyrics. SetUp fills a record with a file name, tags, lyrics and a station
 * name, and each test hands it over with LoadFileInfo. That call refreshes the shared running line
 * and starts the lyrics anew.
 */
#include <gtest/gtest.h>

#include "FileInfoTestSupport.h"
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"
#include "zse/providers/ZSE.Providers.RunningLine.h"

namespace {

class PlayingFileInfoProvider : public TAlbumArtFixture {
 protected:
  void SetUp() override {
    // The base fixture comes up first and goes down last, so the provider lives wholly inside it.
    TAlbumArtFixture::SetUp();
    Provider.reset(Create<TZSEProviderPlayingFileInfo>(nullptr));
    Record.reset(Create<TZBLPlayingFileInfo>());
    Record->SetFileName(u"/music/a.flac");
    Record->SetValue(fitArtist, u"Art");
    Record->SetValue(fitLyrics, u"[00:01.00]one\r\n[00:02.00]two");
    Record->SetText(6, u"Radio One");
  }
  void TearDown() override {
    Provider.reset();
    Record.reset();
    TAlbumArtFixture::TearDown();
  }
  String Preview(const String& Template) { return FormatPreview(Template, Provider->GetPreviewFormatter()); }

  TOwned<TZSEProviderPlayingFileInfo> Provider{nullptr, &Free};
  TOwned<TZBLPlayingFileInfo> Record{nullptr, &Free};
};

TEST_F(PlayingFileInfoProvider, MacrosWithAndWithoutProvider) {
  Provider->LoadFileInfo(Record.get());
  Provider->SetChapter(u"Intro");
  // The third macro resolves to the artist here; the preview has no file to ask and shows
  // placeholders.
  EXPECT_EQ(Provider->FormatText(u"%Chapter - %StationName - %UserTemplate2"), u"Intro - Radio One - Art");
  EXPECT_EQ(Preview(u"%Chapter - %StationName - %UserTemplate2"), u"Chapter - Station - <?>");
}

TEST_F(PlayingFileInfoProvider, ChapterAnnouncesOnceAndRefreshesTheRunningLine) {
  Provider->LoadFileInfo(Record.get());
  // The running line is shared by the process; emptied first, it can only get the chapter from the
  // call below.
  TZSERunningLineController::Instance()->SetText(u"");
  TAttached client(Provider.get());
  Provider->SetChapter(u"Part 2");
  EXPECT_FALSE(client.Take().empty());
  EXPECT_NE(TZSERunningLineController::Instance()->GetText().find(u"Part 2"), String::npos);
  Provider->SetChapter(u"Part 2");
  EXPECT_TRUE(client.Take().empty());
}

TEST_F(PlayingFileInfoProvider, URLsShowTheirOwnTemplate) {
  Record->SetFileName(u"http://radio.example/stream");
  Record->SetValue(fitTitle, u"News");
  Provider->LoadFileInfo(Record.get());
  EXPECT_EQ(TZSERunningLineController::Instance()->GetText().substr(0, 6), u"[URL] ");
}

TEST_F(PlayingFileInfoProvider, PositionMovesTheLiveLyricsLine) {
  Provider->LoadFileInfo(Record.get());
  EXPECT_EQ(Provider->GetLyricsController()->GetCurrentIndex(), -1);
  Player->SetFloat(4113, 2.5f);
  HRESULT result = E_NOTIMPL;
  Provider->CoreMessage(8213, 0, nullptr, result);
  // At 2.5 s the line stamped 2.00 has begun, and lines count from 0, so the index is 1. Before
  // the first line it is -1.
  EXPECT_EQ(Provider->GetLyricsController()->GetCurrentIndex(), 1);
  // New lyrics start from the top.
  Provider->LoadFileInfo(Record.get());
  EXPECT_EQ(Provider->GetLyricsController()->GetCurrentIndex(), -1);
}

}  // namespace
