/*
 * Checks how a lyrics controller turns a playing position into a current line, and how two
 * services present it: one gives the whole text with that line marked, the other the line alone.
 * The lyrics belong to the file-information provider, and the tests fill them directly without
 * loading a file. Index -1 means no current line.
 */
#include <gtest/gtest.h>

#include "FileInfoTestSupport.h"
#include "zse/providers/ZSE.Providers.LiveLyrics.h"

namespace {

// The controller and its services over a plain file-information provider's lyrics.
class LiveLyrics : public TPlayerFixture {
 protected:
  void SetUp() override {
    TPlayerFixture::SetUp();
    Provider.reset(Create<TZSEProviderFileInfo>(nullptr));
    Controller = Create<TZSEProviderPlayingFileInfoLyricsController>(Provider.get());
    Provider->GetBinding()->RegisterService(u"LiveLyrics", new TZSEProviderPlayingFileInfoLyrics(Controller));
    Provider->GetBinding()->RegisterService(u"LiveLyricsCurrentLine",
                                            new TZSEProviderPlayingFileInfoLyricsCurrentLine(Controller));
  }
  void TearDown() override {
    // The services registered with the provider refer to the controller, so the provider is
    // released before it.
    Provider.reset();
    Free(Controller);
    TPlayerFixture::TearDown();
  }
  String Text(const String& Service, const String& Template = String()) {
    // The leading :: is needed because the parameter hides the function of the same name.
    return ::Service<IZSEBindingServiceDataTextEx>(Provider.get(), Service)->GetValue(Template);
  }
  bool Accessible(const String& Service) {
    return ::Service<IZSEBindingServiceAccessibility>(Provider.get(), Service)->GetAccessible();
  }
  // Parts a, b, c at 1 s, 2 s and 3 s; the last ends at 4 s.
  void LoadABC() {
    // The first two parts end 1 ms before the next one starts, so they never overlap.
    TZBLSubTitles* lyrics = Provider->GetLyrics();
    lyrics->Add(u"a", 1000, 1999);
    lyrics->Add(u"b", 2000, 2999);
    lyrics->Add(u"c", 3000, 4000);
  }

  TOwned<TZSEProviderFileInfo> Provider{nullptr, &Free};
  TZSEProviderPlayingFileInfoLyricsController* Controller = nullptr;
};

TEST_F(LiveLyrics, EmptyLyricsAnswerNothing) {
  TAttached client(Provider.get());
  // With no lines the index stays at -1 and nothing is announced.
  Controller->SetCurrentIndex(5);
  EXPECT_EQ(Controller->GetCurrentIndex(), -1);
  EXPECT_TRUE(client.Take().empty());
  EXPECT_FALSE(Accessible(u"LiveLyrics"));
  EXPECT_FALSE(Accessible(u"LiveLyricsCurrentLine"));
  EXPECT_EQ(Text(u"LiveLyrics"), u"");
}

TEST_F(LiveLyrics, MarkedTextAndCurrentLine) {
  LoadABC();
  // U+200B, a zero-width space, marks the current line. At index -1 the first line carries it,
  // although the current-line service isn't accessible. The last line ends with a line break too.
  EXPECT_EQ(Text(u"LiveLyrics"), u"\u200Ba\r\nb\r\nc\r\n");
  EXPECT_FALSE(Accessible(u"LiveLyricsCurrentLine"));
  Controller->SetCurrentIndex(1);
  // The template is applied to the current line alone, and the marker stays in front of its
  // result.
  EXPECT_EQ(Text(u"LiveLyrics", u"[%v]"), u"a\r\n\u200B[b]\r\nc\r\n");
  EXPECT_EQ(Text(u"LiveLyrics"), u"a\r\n\u200Bb\r\nc\r\n");
  EXPECT_EQ(Text(u"LiveLyricsCurrentLine", u"[%v]"), u"[b]");
  // An index past the end is limited to the last line.
  Controller->SetCurrentIndex(7);
  EXPECT_EQ(Controller->GetCurrentIndex(), 2);
}

TEST_F(LiveLyrics, PositionsMoveTheCurrentLine) {
  LoadABC();
  TAttached client(Provider.get());
  struct TCase {
    Single Seconds;
    Integer Index;
    size_t Announcements;
  };
  // The positions run in order; a changed line gives two announcements, an unchanged one none.
  // 2.9994 s still counts as 2999 ms, the end of b, and 4.0 s is still inside c because the end
  // belongs to the part.
  const TCase cases[] = {
      {0.5f, -1, 0}, {1.0f, 0, 2}, {1.5f, 0, 0}, {2.9994f, 1, 2}, {3.5f, 2, 2}, {4.0f, 2, 0}, {4.5f, -1, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Seconds);
    Controller->UpdatePosition(c.Seconds);
    EXPECT_EQ(Controller->GetCurrentIndex(), c.Index);
    EXPECT_EQ(client.Take().size(), c.Announcements);
  }
  // The offset is added to the position: 500 ms + 500 ms reaches the start of a.
  Provider->GetLyrics()->SetOffset(500);
  Controller->UpdatePosition(0.5f);
  EXPECT_EQ(Controller->GetCurrentIndex(), 0);
}

}  // namespace
