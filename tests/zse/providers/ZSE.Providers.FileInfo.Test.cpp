/*
 * Loads one playing-file record into a file-information provider and checks what its named
 * services then answer: stream values, source, lyrics, cover and mark. The tests alter the record
 * or the fake cover source first and call LoadFileInfo afterwards, since loading is what makes the
 * provider read them. A cover may arrive inside that call or later through the task dispatcher, so
 * the cover tests control its timing with a gate. Temporary files, the shell launcher, the log
 * file and the music library are replaced for a test and put back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileInfoTestSupport.h"
#include "zse/providers/ZSE.Providers.FileInfo.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"

namespace {

// Gives each test a provider and a filled record that are not yet connected, so a test decides
// when the first load happens and can attach a client before it.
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
    // The provider goes first because it was handed the record as a plain pointer; both go before
    // the base fixture they were built on.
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
  // Sample rates lose their remainder and are padded to three digits, so 44100 gives 44 and "044".
  // A negative bit depth means floating-point samples, and 0 gives an empty text. Durations are
  // milliseconds cut to whole seconds: 205999 gives 205, shown as 3 minutes 25, and 999 gives 0.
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
    // The same record object is loaded on each pass, so the provider has to read it again even
    // though the pointer hasn't changed.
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

TEST_F(FileInfoProvider, EachServiceHasItsOwnClass) {
  // Classes are compared by position with the service names. The two don't always match in
  // wording: CoverArt is served by the AlbumArt class and SampleRate by the Freq class, so
  // renaming a class means changing the list here too.
  EXPECT_EQ(
      ServiceClasses(Provider.get(), {u"FileInfo", u"Bitrate", u"Duration", u"CoverArt", u"SampleRate", u"BitDepth",
                                      u"Mark", u"MarkAvailable", u"Source"}),
      (TNames{u"TZSEProviderFileInfo", u"TZSEProviderFileInfoBitrateService", u"TZSEProviderFileInfoDurationService",
              u"TZSEProviderFileInfoAlbumArtService", u"TZSEProviderFileInfoFreqService",
              u"TZSEProviderFileInfoBitDepthService", u"TZSEProviderFileInfoMarkService",
              u"TZSEProviderFileInfoMarkAvailableService", u"TZSEProviderFileInfoSourceService"}));
}

TEST_F(FileInfoProvider, SourceTitleAndTextOfTheLoadedFile) {
  // Before the first load a template has no file to draw on and gives an empty text.
  EXPECT_EQ(Provider->FormatText(u"%Title"), u"");
  Provider->LoadFileInfo(Record.get());
  // The record was given no title, so the file name without its folder and extension stands in.
  EXPECT_EQ(Provider->FormatText(u"%Title"), u"a");
  EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"Source")->GetIntegerValue(), 0);
  EXPECT_EQ(Provider->GetLyrics()->Count(), 1);
  Record->SetFileName(u"http://radio.example/stream");
  Provider->LoadFileInfo(Record.get());
  // A local path reads as source 0 and an http address as 2; the stream also has no mark to offer.
  EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"Source")->GetIntegerValue(), 2);
  EXPECT_FALSE(Get<IZSEBindingServiceDataBoolean>(u"MarkAvailable")->GetBooleanValue());
  // Loading null unloads: the file and its lyrics are both gone afterwards.
  Provider->LoadFileInfo(nullptr);
  EXPECT_FALSE(Provider->HasFile());
  EXPECT_EQ(Provider->GetLyrics()->Count(), 0);
}

TEST_F(FileInfoProvider, CoverDeliveredInsideTheRequest) {
  TAttached client(Provider.get());
  Provider->LoadFileInfo(Record.get());
  EXPECT_EQ(Arts->Requests, 1);
  // The cover came during LoadFileInfo, so no request is left pending when it returns.
  EXPECT_FALSE(Provider->HasAlbumArtRequest());
  ASSERT_NE(Provider->GetAlbumArt(), nullptr);
  EXPECT_TRUE(Get<IZSEBindingServiceImage>(u"CoverArt")->GetAccessible());
  // Loading announces other services too, hence the search for one name instead of a comparison of
  // the whole list.
  const TNames names = client.Take();
  EXPECT_NE(std::find(names.begin(), names.end(), u"CoverArt"), names.end());
}

TEST_F(FileInfoProvider, CoverDeliveredLaterAndCancelledByTheNextFile) {
  // The cover source now waits at its gate, which leaves the request pending until Open is called.
  Arts->Later = true;
  TAttached client(Provider.get());
  Provider->LoadFileInfo(Record.get());
  EXPECT_TRUE(Provider->HasAlbumArtRequest());
  EXPECT_EQ(Provider->GetAlbumArt(), nullptr);
  Arts->Gate->Open();
  // Delivery needs the main thread to process its queue, so the wait pumps it.
  PumpUntil([&] { return !Provider->HasAlbumArtRequest(); });
  EXPECT_NE(Provider->GetAlbumArt(), nullptr);

  // A second file whose result arrives after a third was loaded: the late cover reaches nobody.
  Arts->Gate = std::make_shared<TGate>();
  Provider->LoadFileInfo(Record.get());
  // The previous file's cover is dropped as soon as the next load starts, before the new result is
  // there.
  EXPECT_EQ(Provider->GetAlbumArt(), nullptr);
  // The third load is answered at once and without a picture. Any cover seen afterwards could
  // therefore come only from the second, late request.
  Arts->Later = false;
  Arts->Image = nullptr;
  Provider->LoadFileInfo(Record.get());
  Arts->Gate->Open();
  // The provider no longer has a request to wait for, so the wait is for the dispatcher to run
  // dry; by then the late result has had its chance to arrive.
  PumpUntil([&] { return TaskDispatcher()->GetActiveCount() == 0 && TaskDispatcher()->GetQueuedCount() == 0; });
  EXPECT_EQ(Provider->GetAlbumArt(), nullptr);
  EXPECT_FALSE(Get<IZSEBindingServiceImage>(u"CoverArt")->GetAccessible());
}

TEST_F(FileInfoProvider, CoverArtActionOpensThePictureAndItsSizeIsKnown) {
  // mkdtemp writes the final name into this array, so it can't be a pointer to a literal.
  char pattern[] = "/tmp/zse-cover-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const String file = UTF8ToString(std::string(pattern) + "/cover.png");
  ASSERT_GE(MakeCover()->SaveToFile(MakePluginString(file).get(), 4), 0);
  // Loading the picture back from disk ties it to a file, and that file is what the action is
  // expected to open.
  IPtr<IZEPHImage> picture(static_cast<IZEPHImage*>(Create<TZEPHImageAdapter>()));
  ASSERT_GE(picture->LoadFromFile(MakePluginString(file).get()), 0);
  std::vector<String> opened;
  // Launches are recorded instead of starting a program. The previous launcher is kept and put
  // back below, before the vector the lambda refers to goes away.
  detail::TShellLauncher old = detail::SetShellLauncher([&](const String& Name, const String&) {
    opened.push_back(Name);
    return true;
  });
  // Without a cover the size is 0 by 0 and the action opens nothing.
  const struct {
    IPtr<IZEPHImage> Cover;
    Integer Size;
    std::vector<String> Opened;
  } cases[] = {{picture, 2, {file}}, {nullptr, 0, {}}};
  for (const auto& c : cases) {
    Arts->Image = c.Cover;
    Provider->LoadFileInfo(Record.get());
    EXPECT_EQ(Provider->GetAlbumArtSize().cx, c.Size);
    EXPECT_EQ(Provider->GetAlbumArtSize().cy, c.Size);
    Get<IZSEBindingServiceAction>(u"CoverArt")->Execute();
    // Runs calls queued for the main thread, so that a launch posted there is recorded before the
    // comparison.
    TZCLMainThread::CheckSynchronize();
    EXPECT_EQ(opened, c.Opened);
    opened.clear();
  }
  detail::SetShellLauncher(old);
  std::filesystem::remove_all(pattern);
}

TEST_F(FileInfoProvider, RequestsAreTraced) {
  char pattern[] = "/tmp/zse-log-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string log = std::string(pattern) + "/debug.log";
  const String oldLog = DefaultLogFile();
  SetDefaultLogFile(UTF8ToString(log));
  // The gate stays closed, so the first cover is still pending when the null load cancels it.
  Arts->Later = true;
  Provider->LoadFileInfo(Record.get());
  Provider->LoadFileInfo(nullptr);  // cancels the pending cover
  Arts->Later = false;
  Provider->LoadFileInfo(Record.get());
  // The old log file is restored before reading, so nothing more is written to this one.
  SetDefaultLogFile(oldLog);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const size_t tag = line.find("D/prvFileInfo:\t");
    // The tag is 15 characters long. Text from tag + 15 up to the last character that isn't a
    // carriage return has a length of last - tag - 14.
    if (tag != std::string::npos) lines.push_back(line.substr(tag + 15, line.find_last_not_of('\r') - tag - 14));
  }
  // The null load fetches no cover, and the cancelled request leaves no AlbumArtReceived line; the
  // last load is answered at once and does.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"LoadInfo(/music/a.flac)", "FetchAlbumArt(/music/a.flac)", "LoadInfo(nil)",
                                      "CancelAlbumArtRequest", "CancelAlbumArtRequest.Done", "LoadInfo(/music/a.flac)",
                                      "FetchAlbumArt(/music/a.flac)", "AlbumArtReceived(True)"}));
  std::filesystem::remove_all(pattern);
}

TEST_F(FileInfoProvider, FiveCoverSizesKeepFourBuffers) {
  Provider->LoadFileInfo(Record.get());
  // Five different sizes are asked for, one more than the cache holds, so a buffer has to give way
  // while each request still succeeds.
  for (Integer size = 10; size <= 50; size += 10) EXPECT_NE(Provider->GetCoverBuffer(TRect(0, 0, size, size)), nullptr);
  EXPECT_EQ(Provider->GetCoverCacheCount(), 4);
  TZSERenderBuffer* again = Provider->GetCoverBuffer(TRect(0, 0, 50, 50));
  // A repeated size returns the very same buffer instead of drawing another.
  EXPECT_EQ(Provider->GetCoverBuffer(TRect(0, 0, 50, 50)), again);
  // Unloading empties the cache, and without a cover no buffer is made.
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
  // A name differing only in case is another file.
  const TCase cases[] = {
      {u"/MUSIC/A.FLAC", 4, 0}, {u"/music/a.flac", 4, 4}, {u"/music/b.flac", 2, 4}, {u"/music/a.flac", 0, 0}};
  // The cases run in order on one provider, so a message for another file must leave the previous
  // stars alone: /music/b.flac with 2 keeps the 4 set just before it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    String name = c.Name;
    HRESULT result = E_NOTIMPL;
    Provider->CoreMessage(8204, c.Mark, const_cast<Char*>(name.c_str()), result);
    EXPECT_EQ(Get<IZSEBindingServiceDataInteger>(u"Mark")->GetIntegerValue(), c.Stars);
  }
  client.Take();
  HRESULT result = E_NOTIMPL;
  // This message names no file, and Mark is still announced.
  Provider->CoreMessage(8206, 0, nullptr, result);
  const TNames names = client.Take();
  EXPECT_NE(std::find(names.begin(), names.end(), u"Mark"), names.end());
}

// The store's marks, and the marks asked to be stored.
class TMarkStore : public TInterfacedObject, public IZEPHMusicLibrary {
  RTL_INTERFACES(TInterfacedObject, IZEPHMusicLibrary)
 public:
  bool FillFileInfo(const String&, TZBLCustomFileInfo*) override { return false; }
  bool GetLibraryText(const String&, String&) override { return false; }
  // Answers with the same mark for whatever file is asked about, so a case needs to set just one
  // field.
  bool GetFileMark(const String&, TZEPHFileMark& Mark) override {
    Mark = Stored;
    return true;
  }
  bool GetFileStatistics(const String&, TZEPHFileStatistics&) override { return false; }
  bool SetLibraryText(const String&, const String&) override { return false; }
  // Records the request but leaves Stored alone, so a write doesn't change what later reads
  // return.
  bool SetFileMark(const String&, TZEPHFileMark Mark) override {
    Written.push_back(Mark);
    return true;
  }
  void UpdateFileInfo(TZBLCustomFileInfo*) override {}
  TZEPHFileMark Stored = 0;
  std::vector<TZEPHFileMark> Written;
};

// A rating click stores its mark unless the file has that very mark: half stars count.
TEST_F(FileInfoProvider, ARatingStoresAnyMarkButTheFilesOwn) {
  auto* store = Create<TMarkStore>();
  GetFileManager()->SetMusicLibrary(IPtr<IZEPHMusicLibrary>(store));
  // Takes the store out of the file manager however the test ends, so later tests don't meet it.
  TScopeGuard restore([] { GetFileManager()->SetMusicLibrary(nullptr); });
  // Flag is part of the mark: a file at 4 with the flag set differs from a plain 4, so clicking 4
  // stores. A file at 4.5 clicked at 4 stores too, while an identical mark writes nothing.
  struct TCase {
    Single Mark;
    bool Flag;
    Single Clicked;
    bool Stored;
  } cases[] = {{4.5f, false, 4, true}, {4, false, 4, false}, {4, true, 4, true}, {4.5f, false, 4.5f, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Mark << (c.Flag ? "+" : "") << " clicked " << c.Clicked);
    // Set before the load, so that the provider finds it as the file's own mark.
    store->Stored = FileMarkFromFloat(c.Mark, c.Flag);
    store->Written.clear();
    Provider->LoadFileInfo(Record.get());
    Get<IZSEBindingServiceRating>(u"Mark")->SetValue(c.Clicked);
    // A click yields a mark without the flag, whatever the file had before.
    EXPECT_EQ(store->Written, c.Stored ? std::vector<TZEPHFileMark>{FileMarkFromFloat(c.Clicked, false)}
                                       : std::vector<TZEPHFileMark>{});
  }
}

}  // namespace
