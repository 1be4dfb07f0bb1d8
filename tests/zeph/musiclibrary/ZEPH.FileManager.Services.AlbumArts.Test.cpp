/*
 * Checks the album-art search options, the receiver that takes an answer, and how a shown cover is
 * opened in the shell. A fake service registered with the core answers inside the request or from
 * a worker held at a gate. The fixture points TMPDIR at the scratch folder and records shell
 * launches instead of making them. Both settings hold for the whole process, so TearDown puts them
 * back. Launches are queued to the main thread, so a test must run that queue before it looks at
 * them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ServicesFixtures.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.Helpers.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.h"

namespace {
// An album-art service that answers every request with Image and Container, at once (inside the
// request) or later (from a worker, once the gate opens).
class TFakeAlbumArtService : public TZEPHAbstractExtraFileInfoServiceImpl, public IZEPHServiceAlbumArtImpl {
  ZCL_CLASS(TFakeAlbumArtService, TZEPHAbstractExtraFileInfoServiceImpl)
  RTL_INTERFACES(TZEPHAbstractExtraFileInfoServiceImpl, IZEPHServiceAlbumArtImpl)
 public:
  bool HasProviders(Integer) override { return true; }
  TObjHandle RequestByFileInfo(IZEPHFileInfo*, IZEPHAlbumArtReceiver* Receiver, TZEPHAlbumArtSearchOptions*) override {
    return Answer(Receiver);
  }
  TObjHandle RequestByFileName(const String& FileName, IZEPHFileInfo*, IZEPHAlbumArtReceiver* Receiver,
                               TZEPHAlbumArtSearchOptions* Options, Integer) override {
    // Requests by file information are not recorded, so an empty Names means no request by file
    // name.
    Names.push_back(FileName);
    // Without options LocalFile keeps the value of the request before.
    if (Options) LocalFile = Options->GetLocalFile();
    return Answer(Receiver);
  }

  bool Later = false;
  TTestGate Gate;
  IPtr<IZEPHImage> Image;
  IPtr<IZEPHImageContainer> Container;
  std::vector<String> Names;
  bool LocalFile = false;

 private:
  // Returns 0 when the answer was given inside the call, otherwise the handle of the worker that
  // will give it.
  TObjHandle Answer(IZEPHAlbumArtReceiver* Receiver) {
    // Holds a counted reference, which the worker's copy carries on until the answer is given.
    IPtr<IZEPHAlbumArtReceiver> receiver(Receiver);
    if (!Later) {
      receiver->Receive(Image.get(), Container.get());
      return 0;
    }
    // Copied on the requesting thread, so the worker does not depend on what the test puts in the
    // fields later.
    IPtr<IZEPHImage> image = Image;
    IPtr<IZEPHImageContainer> container = Container;
    return TaskDispatcher()->Run([this, receiver, image, container](const TZCLTaskCancelCallback&) {
      // Without an owner the wait does not notice a cancelled task. The answer is still sent after
      // a cancel, and the receiver itself has to drop it.
      Gate.Wait(nullptr);
      receiver->Receive(image.get(), container.get());
    });
  }
};

// The array must hold width times height pixels, here 2 * 2 = 4.
IPtr<IZEPHImage> MakeImage() {
  IPtr<IZEPHImage2> image(static_cast<IZEPHImage2*>(Create<TZEPHImageAdapter>()));
  const Cardinal pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  image->LoadFromBits(pixels, 2, 2);
  return image;
}

class AlbumArts : public TServicesTest {
 protected:
  void SetUp() override {
    // Comes first because Core and Dir, used below, are set there.
    TServicesTest::SetUp();
    const char* old = std::getenv("TMPDIR");
    // Copied, since the pointer from getenv may not survive the setenv below. HadTmp tells an
    // unset variable from an empty one.
    OldTmp = old ? old : "";
    HadTmp = old != nullptr;
    ::setenv("TMPDIR", StringToUTF8(Dir).c_str(), 1);
    // The folder the covers are expected in, named after the user id: "zephse-1000/" for user
    // 1000.
    Private = Dir + u"zephse-" + IntToStr(static_cast<Integer>(::getuid())) + u"/";
    // The plain pointer gives the tests the fake's fields; ServiceRef is what keeps the object
    // alive.
    Service = Create<TFakeAlbumArtService>();
    ServiceRef = IPtr<IInterface>(static_cast<IZEPHServiceAlbumArtImpl*>(Service));
    Core->RegisterService(ServiceRef.get());
    detail::SetShellLauncher([this](const String& Name, const String&) {
      Opened.push_back(Name);
      return true;
    });
  }
  void TearDown() override {
    // The launcher captured this fixture, so it must not outlive it.
    detail::SetShellLauncher(nullptr);
    Core->UnregisterService(ServiceRef.get());
    // Lets a worker still held at the gate go on. This needs the object, so it comes before
    // ServiceRef is released.
    Service->Gate.Open();
    ServiceRef = nullptr;
    if (HadTmp)
      ::setenv("TMPDIR", OldTmp.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  // The shell calls are queued to the main thread.
  std::vector<String> TakeOpened() {
    TZCLMainThread::CheckSynchronize();
    std::vector<String> opened;
    // Swapping empties the record, so each call returns just the launches since the last one.
    opened.swap(Opened);
    return opened;
  }
  // Reads bytes unchanged; a file that cannot be opened gives an empty string.
  static std::string Read(const String& Path) {
    std::ifstream in(StringToUTF8(Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TFakeAlbumArtService* Service = nullptr;
  IPtr<IInterface> ServiceRef;
  std::vector<String> Opened;
  String Private;
  std::string OldTmp;
  bool HadTmp = false;
};
}  // namespace

TEST(AlbumArtOptions, SettersDefaultsAndSettings) {
  TZEPHAlbumArtRootSearchOptions options;
  options.SetFindInFolderMasks(u"*front*\r\n*cover*");
  EXPECT_EQ(options.GetFindInFolderMasks(), u"*front*;*cover*");
  // A negative size is raised to 0, which differs from the default 524288 and so must survive
  // saving and loading below.
  options.SetFindInInternetMaxFileSize(-5);
  EXPECT_EQ(options.GetFindInInternetMaxFileSize(), 0);

  TZCLIniFile ini;
  TZEPHAlbumArtRootSearchOptions defaults;
  defaults.SaveSettings(&ini);
  // Options still at their defaults write nothing.
  EXPECT_EQ(ini.ReadSection(u"AlbumArtManager"), u"");
  options.SetCachingMaxAge(7);
  options.SaveSettings(&ini);
  TZEPHAlbumArtRootSearchOptions loaded;
  loaded.LoadSettings(&ini);
  EXPECT_EQ(loaded.GetFindInFolderMasks(), u"*front*;*cover*");
  EXPECT_EQ(loaded.GetCachingMaxAge(), 7);
  EXPECT_EQ(loaded.GetFindInInternetMaxFileSize(), 0);
  TZCLIniFile empty;
  // A setting missing from the file returns to its default instead of keeping the value loaded
  // before.
  loaded.LoadSettings(&empty);
  EXPECT_EQ(loaded.GetFindInFolderExts(), u"*.bmp;*.png;*.jpeg;*.jpg;*.gif;*.webp;");
  EXPECT_EQ(loaded.GetFindInInternetMaxFileSize(), 524288);
  EXPECT_EQ(loaded.GetCachingMaxAge(), 30);
  EXPECT_TRUE(loaded.GetFindInTags());

  // New per-request options start from the global defaults as they are now.
  GlobalAlbumArtSearchOptions()->SetCaching(false);
  GlobalAlbumArtSearchOptions()->SetFindInInternet(true);
  TZEPHAlbumArtSearchOptions request;
  EXPECT_TRUE(request.GetFindInInternet());
  EXPECT_FALSE(request.GetUseCache());
  // The global options are shared by the whole process, so they are put back for the tests that
  // follow.
  GlobalAlbumArtSearchOptions()->Reset();
  request.ResetDisabled();
  EXPECT_FALSE(request.GetFindInTags() || request.GetFindInFolder() || request.GetFindInInternet() ||
               request.GetUseCache());
}

// Needs no album-art service in the core, hence no fixture. The request then throws instead of
// returning a handle.
TEST(AlbumArtOptions, MissingServiceNamesTheClass) {
  try {
    TZEPHServiceAlbumArts::RequestByFileName(u"a.mp3", nullptr, nullptr, nullptr, 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage(), u"The TZEPHServiceAlbumArts service is not available");
  }
}

// The receiver hears an answer given at once and one given later, unless cancelled first.
TEST_F(AlbumArts, ReceiverAtOnceAndLater) {
  Service->Image = MakeImage();
  for (bool later : {false, true}) {
    for (bool cancel : {false, true}) {
      Service->Later = later;
      Service->Gate.Close();  // opened by the case before: a later answer could beat the cancel
      // Adds 1 for an answer with an image and 100 for one without, so a wrong answer cannot pass
      // for the expected count.
      std::atomic<int> heard{0};
      IPtr<TZEPHAlbumArtReceiver> receiver(
          Create<TZEPHAlbumArtReceiver>([&](IZEPHImage* Image, IZEPHImageContainer*) { heard += Image ? 1 : 100; }));
      // With Later off the receiver is called inside this request, before there is anything to
      // cancel, so that answer counts even in the cancel case.
      const TObjHandle task = TZEPHServiceAlbumArts::RequestByFileInfo(nullptr, receiver.get(), nullptr);
      receiver->SetTaskHandle(task);
      if (cancel) receiver->Cancel();
      Service->Gate.Open();
      // The worker must have finished before the count is read; otherwise a late answer to a
      // cancelled receiver would go unnoticed.
      TaskDispatcher()->WaitFor(task);
      EXPECT_EQ(heard, cancel && later ? 0 : 1) << later << cancel;
    }
  }
}

TEST_F(AlbumArts, CoverWithItsOwnFileOpensWithoutRequest) {
  WriteFile(u"cover.png", "png");
  IPtr<IZBLImage> pixels;
  ASSERT_TRUE(Supports(MakeImage().get(), pixels));
  // Built from the pixels together with a path, so this image knows the file it came from.
  IPtr<IZEPHImage> image(static_cast<IZEPHImage*>(Create<TZEPHImageAdapter>(pixels.get(), Dir + u"cover.png")));
  ShowAlbumArt(u"song.mp3", nullptr, image.get());
  EXPECT_EQ(TakeOpened(), std::vector<String>{Dir + u"cover.png"});
  EXPECT_TRUE(Service->Names.empty());
  ShowAlbumArt(u"song.mp3", nullptr, nullptr);  // no cover shown: nothing
  EXPECT_TRUE(Service->Names.empty());
}

// A received cover is written to a new file of the private folder, never through a name taken
// already; unknown data falls back to the image as PNG.
TEST_F(AlbumArts, ReceivedCoverGoesToANewPrivateFile) {
  Service->Image = MakeImage();
  ShowAlbumArt(u"/music/song.mp3", nullptr, MakeImage().get());
  ASSERT_EQ(Service->Names, std::vector<String>{u"/music/song.mp3"});
  EXPECT_TRUE(Service->LocalFile);
  std::vector<String> opened = TakeOpened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], Private + u"song.png");
  // The first byte of a PNG signature is no letter, so the name is compared from index 1.
  EXPECT_EQ(Read(opened[0]).substr(1, 3), "PNG");
  struct stat info;
  ASSERT_EQ(::stat(StringToUTF8(Private).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The name is taken (by the last cover, or by a planted link): a new name, the old file kept.
  const std::string victim = StringToUTF8(Dir) + "victim";
  std::ofstream(victim) << "keep";
  const std::string link = StringToUTF8(Private) + "linked.jpg";
  // A cover for linked.flac would naturally be named linked.jpg, which is this link. Writing
  // through it would replace the text in victim.
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  // The leading bytes mark the data as JPEG, which is enough for the .jpg extension; the rest is
  // no real picture.
  const std::string jpeg = "\xFF\xD8\xFF\xE0jpegdata";
  IPtr<IZEPHImageContainer> container(static_cast<IZEPHImageContainer*>(Create<TZEPHImageContainerAdapter>()));
  // The size is set first, so that GetData has room for the bytes copied next.
  container->SetDataSize(static_cast<Integer>(jpeg.size()));
  std::memcpy(container->GetData(), jpeg.data(), jpeg.size());
  Service->Container = container;
  Service->Later = true;
  ShowAlbumArt(u"/music/linked.flac", nullptr, MakeImage().get());
  Service->Gate.Open();
  PumpUntil([&] { return !Opened.empty(); });
  opened = TakeOpened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0], UTF8ToString(link));
  EXPECT_EQ(opened[0].substr(0, Private.size()), Private);
  EXPECT_EQ(opened[0].substr(opened[0].size() - 4), u".jpg");
  // The container's bytes are stored as they are, although the service also supplies an image.
  EXPECT_EQ(Read(opened[0]), jpeg);
  EXPECT_EQ(Read(UTF8ToString(victim)), "keep");
}
