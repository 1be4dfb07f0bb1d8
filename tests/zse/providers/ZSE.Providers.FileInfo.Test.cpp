#include <gtest/gtest.h>

#include "FileInfoTestSupport.h"
#include "zse/providers/ZSE.Providers.FileInfo.h"

namespace {

class FileInfoProvider : public TAlbumArtFixture {
 protected:
  void SetUp() override {
    TAlbumArtFixture::SetUp();
    Provider.reset(Create<TZSEProviderFileInfo>(nullptr));
    Record.reset(Create<TZBLPlayingFileInfo>());
    Record->SetFileName(u"/music/a.flac");
    // Lyrics from the tags: no lyrics request runs.
    Record->SetValue(fitLyrics, u"[00:01.00]one");
  }
  void TearDown() override {
    Provider.reset();
    Record.reset();
    TAlbumArtFixture::TearDown();
  }
  template <InterfaceType I>
  IPtr<I> Get(const String& Name) {
    return Service<I>(Provider.get(), Name);
  }

  TOwned<TZSEProviderFileInfo> Provider{nullptr, &Free};
  TOwned<TZBLPlayingFileInfo> Record{nullptr, &Free};
};

TEST_F(FileInfoProvider, StreamValuesAsNumbersAndTexts) {
  struct TCase {
    Cardinal SampleRate;
    SmallInt BitDepth;
    Cardinal Duration;
    Integer Rate;
    const Char* RateText;
    Integer Depth;
    const Char* DepthText;
    Integer Seconds;
    const Char* Time;
  };
  const TCase cases[] = {
      {8000, -32, 205999, 8, u"008", 32, u"32 bit float", 205, u"00:03:25"},
      {44100, 24, 999, 44, u"044", 24, u"24 bit", 0, u"00:00:00"},
      {192000, 0, 3723000, 192, u"192", 0, u"", 3723, u"01:02:03"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SampleRate);
    TZBLStreamInfo stream;
    stream.SampleRate = c.SampleRate;
    stream.BitDepth = c.BitDepth;
    stream.Duration = c.Duration;
    stream.Bitrate = 320;
    Record->SetStreamInfo(stream);
    Provider->LoadFileInfo(Record.get());
    EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"SampleRate")->GetIntegerValue(), c.Rate);
    EXPECT_EQ(Get<IZSEBindingServiceDataText>(u"SampleRate")->GetTextValue(), c.RateText);
    EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"BitDepth")->GetIntegerValue(), c.Depth);
    EXPECT_EQ(Get<IZSEBindingServiceDataText>(u"BitDepth")->GetTextValue(), c.DepthText);
    EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"Duration")->GetIntegerValue(), c.Seconds);
    EXPECT_EQ(Get<IZSEBindingServiceDataText>(u"Duration")->GetTextValue(), c.Time);
    EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"Bitrate")->GetIntegerValue(), 320);
  }
}

TEST_F(FileInfoProvider, SourceTitleAndTextOfTheLoadedFile) {
  EXPECT_EQ(Provider->FormatText(u"%Title"), u"");
  Provider->LoadFileInfo(Record.get());
  EXPECT_EQ(Provider->FormatText(u"%Title"), u"a");
  EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"Source")->GetIntegerValue(), 0);
  EXPECT_EQ(Provider->GetLyrics()->Count(), 1);
  Record->SetFileName(u"http://radio.example/stream");
  Provider->LoadFileInfo(Record.get());
  EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"Source")->GetIntegerValue(), 2);
  EXPECT_FALSE(Get<IZSEBindingServiceDataBoolean>(u"MarkAvailable")->GetBooleanValue());
  Provider->LoadFileInfo(nullptr);
  EXPECT_FALSE(Provider->HasFile());
  EXPECT_EQ(Provider->GetLyrics()->Count(), 0);
}

TEST_F(FileInfoProvider, CoverDeliveredInsideTheRequest) {
  TAttached client(Provider.get());
  Provider->LoadFileInfo(Record.get());
  EXPECT_EQ(Arts->Requests, 1);
  EXPECT_FALSE(Provider->HasAlbumArtRequest());
  ASSERT_NE(Provider->GetAlbumArt(), nullptr);
  EXPECT_TRUE(Get<IZSEBindingServiceImage>(u"CoverArt")->GetAccessible());
  const TNames names = client.Take();
  EXPECT_NE(std::find(names.begin(), names.end(), u"CoverArt"), names.end());
}

TEST_F(FileInfoProvider, CoverDeliveredLaterAndCancelledByTheNextFile) {
  Arts->Later = true;
  TAttached client(Provider.get());
  Provider->LoadFileInfo(Record.get());
  EXPECT_TRUE(Provider->HasAlbumArtRequest());
  EXPECT_EQ(Provider->GetAlbumArt(), nullptr);
  Arts->Gate->Open();
  PumpUntil([&] { return !Provider->HasAlbumArtRequest(); });
  EXPECT_NE(Provider->GetAlbumArt(), nullptr);

  // A second file whose result arrives after a third was loaded: the late cover reaches nobody.
  Arts->Gate = std::make_shared<TGate>();
  Provider->LoadFileInfo(Record.get());
  EXPECT_EQ(Provider->GetAlbumArt(), nullptr);
  Arts->Later = false;
  Arts->Image = nullptr;
  Provider->LoadFileInfo(Record.get());
  Arts->Gate->Open();
  PumpUntil([&] { return TaskDispatcher()->GetActiveCount() == 0 && TaskDispatcher()->GetQueuedCount() == 0; });
  EXPECT_EQ(Provider->GetAlbumArt(), nullptr);
  EXPECT_FALSE(Get<IZSEBindingServiceImage>(u"CoverArt")->GetAccessible());
}

TEST_F(FileInfoProvider, FiveCoverSizesKeepFourBuffers) {
  Provider->LoadFileInfo(Record.get());
  for (Integer size = 10; size <= 50; size += 10) EXPECT_NE(Provider->GetCoverBuffer(TRect(0, 0, size, size)), nullptr);
  EXPECT_EQ(Provider->GetCoverCacheCount(), 4);
  TZSERenderBuffer* again = Provider->GetCoverBuffer(TRect(0, 0, 50, 50));
  EXPECT_EQ(Provider->GetCoverBuffer(TRect(0, 0, 50, 50)), again);
  Provider->LoadFileInfo(nullptr);
  EXPECT_EQ(Provider->GetCoverCacheCount(), 0);
  EXPECT_EQ(Provider->GetCoverBuffer(TRect(0, 0, 50, 50)), nullptr);
}

TEST_F(FileInfoProvider, MarkMessagesOfTheLoadedFileOnly) {
  Provider->LoadFileInfo(Record.get());
  TAttached client(Provider.get());
  EXPECT_EQ(Provider->GetMark(), 128);  // no mark store: a present mark of 0
  struct TCase {
    const Char* Name;
    Integer Mark;
    Integer Stars;
  };
  const TCase cases[] = {{u"/MUSIC/A.FLAC", 4, 4}, {u"/music/b.flac", 2, 4}, {u"/music/a.flac", 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    String name = c.Name;
    HRESULT result = E_NOTIMPL;
    Provider->CoreMessage(8204, c.Mark, const_cast<Char*>(name.c_str()), result);
    EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"Mark")->GetIntegerValue(), c.Stars);
  }
  client.Take();
  HRESULT result = E_NOTIMPL;
  Provider->CoreMessage(8206, 0, nullptr, result);
  const TNames names = client.Take();
  EXPECT_NE(std::find(names.begin(), names.end(), u"Mark"), names.end());
}

}  // namespace
