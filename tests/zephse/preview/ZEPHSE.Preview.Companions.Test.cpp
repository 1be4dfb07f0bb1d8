/*
 * Tests what surrounds the emulated player: the recorded visualization data, the built-in
 * visualization, album covers, the music library and waveform answers, and the drawing plugin. The
 * fixture tests on visualization and covers move the player between states and then ask a provider
 * or service directly, so the answers depend on the last SetPlayerState. The visualization
 * provider is kept in the fixture, which frees it before the base teardown. The plugin test needs
 * no player and reads pixels back from a bitmap.
 */
#include <cstring>

#include "PreviewTestSupport.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zephse/preview/ZEPHSE.Preview.Companions.h"

namespace {

constexpr Integer kFrameSize = sizeof(TZEPHVisualData);

// Frame Index of the recording as stored.
TZEPHVisualData RecordedFrame(Integer Index) {
  // Opens the resource afresh, so the position of the provider's own stream is not disturbed.
  TResourceStream stream(u"DEFAULTVISUALDATA", RT_RCDATA);
  TZEPHVisualData frame{};
  stream.SetPosition(static_cast<Int64>(Index) * kFrameSize);
  EXPECT_EQ(stream.Read(&frame, kFrameSize), kFrameSize);
  return frame;
}

// Compares raw bytes, padding included, so both frames must match exactly.
bool SameFrame(const TZEPHVisualData& A, const TZEPHVisualData& B) { return std::memcmp(&A, &B, kFrameSize) == 0; }

class PreviewCompanions : public TPreviewFixture {
 protected:
  void TearDown() override {
    Free(Provider);
    TPreviewFixture::TearDown();
  }
  TZEPHSEVisualProvider* Provider = nullptr;
};

// A fetch while playing reads the next whole frame. Construction reads frame 0, the first fetch
// gives frame 1, and 103 more reach frame 104; what remains of the stream is shorter than a frame,
// so the next fetch starts over at frame 0.
TEST_F(PreviewCompanions, TheRecordingPlaysOnlyWhilePlayingAndWrapsAfterItsLastWholeFrame) {
  Provider = Create<TZEPHSEVisualProvider>(nullptr);
  ASSERT_EQ(TZEPHSEProviders::VisualProvider(), Provider);
  EXPECT_EQ(Provider->GetStream()->GetSize(), 919040);
  // Before the first tick a client reads frame 0 of the recording.
  TZSEProviderVisualFrame shown;
  ASSERT_TRUE(Provider->GetData(0, &shown));
  EXPECT_TRUE(SameFrame(shown.Data, RecordedFrame(0)));
  const TZEPHVisualData silent{};
  TZEPHVisualData frame;
  for (Byte state : {PreviewStateStopped, PreviewStatePaused}) {
    TZEPHSEProviders::SetPlayerState(state);
    // Filled with a non-zero pattern, so a FetchFrame that wrote nothing could not pass for
    // silence.
    std::memset(&frame, 0x5A, kFrameSize);
    Provider->FetchFrame(Provider, frame, 0);
    EXPECT_TRUE(SameFrame(frame, silent)) << int(state);
    EXPECT_EQ(Provider->GetStream()->GetPosition(), kFrameSize);  // creation took frame 0
  }
  TZEPHSEProviders::SetPlayerState(PreviewStatePlaying);
  Provider->FetchFrame(Provider, frame, 0);
  EXPECT_TRUE(SameFrame(frame, RecordedFrame(1)));
  for (Integer i = 2; i <= 104; ++i) Provider->FetchFrame(Provider, frame, 0);
  EXPECT_TRUE(SameFrame(frame, RecordedFrame(104)));
  Provider->FetchFrame(Provider, frame, 0);  // the short remainder gives way to the first frame
  EXPECT_TRUE(SameFrame(frame, RecordedFrame(0)));
  Provider->FetchFrame(Provider, frame, 0);
  EXPECT_TRUE(SameFrame(frame, RecordedFrame(1)));
}

// Pausing from stop is enough to create the visualization, frozen; playing thaws the same object,
// and stopping removes it together with the plugin.
TEST_F(PreviewCompanions, TheBuiltInVisualizationComesWithPlaybackAndGoesWithStop) {
  Provider = Create<TZEPHSEVisualProvider>(nullptr);
  EXPECT_EQ(Provider->GetVisualization(), nullptr);
  TZEPHSEProviders::SetPlayerState(PreviewStatePaused);
  TZEPHEmbeddedVisualization* shown = Provider->GetVisualization();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(TZEPHSEProviders::VisualPlugin(), nullptr);
  EXPECT_TRUE(Provider->GetFrozen());
  TZEPHSEProviders::SetPlayerState(PreviewStatePlaying);
  EXPECT_EQ(Provider->GetVisualization(), shown);  // kept, only unfrozen
  EXPECT_FALSE(Provider->GetFrozen());
  TZEPHSEProviders::SetPlayerState(PreviewStateStopped);
  EXPECT_EQ(Provider->GetVisualization(), nullptr);
  EXPECT_EQ(TZEPHSEProviders::VisualPlugin(), nullptr);
  TZEPHSEProviders::SetPlayerState(PreviewStatePlaying);
  Free(Provider);  // stops first: nothing is left behind
  // TearDown frees Provider too, so the pointer must be cleared after an early free.
  Provider = nullptr;
  EXPECT_EQ(TZEPHSEProviders::VisualProvider(), nullptr);
  EXPECT_EQ(TZEPHSEProviders::VisualPlugin(), nullptr);
  // The player was playing when the provider was freed, so the stop came from freeing it.
  EXPECT_EQ(Emulator()->GetState(), PreviewStateStopped);
}

// Counts the answers and keeps the last container; an answer without one sets Last back to null.
class TCoverReceiver : public TInterfacedObject, public IZEPHAlbumArtReceiver {
  ZCL_CLASS(TCoverReceiver, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHAlbumArtReceiver)
 public:
  void Receive(IZEPHImage* Image, IZEPHImageContainer* Container) override {
    ++Calls;
    Images += Image ? 1 : 0;
    Last = IPtr<IZEPHImageContainer>(Container);
  }
  Integer Calls = 0;
  Integer Images = 0;
  IPtr<IZEPHImageContainer> Last;
};

TEST_F(PreviewCompanions, CoversAreAnsweredAtOnceUnlessStopped) {
  IPtr<IZEPHServiceAlbumArtImpl> service;
  ASSERT_TRUE(Supports(TZEPHCore::Instance()->FindService(IZEPHServiceAlbumArtImpl::IID).get(),
                       IZEPHServiceAlbumArtImpl::IID, service));
  IPtr<TCoverReceiver> receiver(Create<TCoverReceiver>());
  // The order matters: Last is not reset between rounds, so null after the stopped round proves
  // that the empty answer replaced the cover kept from playing.
  for (Byte state : {PreviewStatePaused, PreviewStatePlaying, PreviewStateStopped}) {
    SCOPED_TRACE(int(state));
    TZEPHSEProviders::SetPlayerState(state);
    receiver->Calls = 0;
    EXPECT_EQ(service->RequestByFileName(u"any.mp3", nullptr, receiver.get(), nullptr, 0), 0u);
    EXPECT_EQ(service->RequestByFileInfo(nullptr, receiver.get(), nullptr), 0u);
    // Both answers have arrived without any clock advance, so the receiver is called during the
    // request itself.
    EXPECT_EQ(receiver->Calls, 2);
    if (state == PreviewStateStopped) {
      EXPECT_EQ(receiver->Last, nullptr);
      continue;
    }
    ASSERT_NE(receiver->Last, nullptr);
    EXPECT_EQ(receiver->Last.get(), TZEPHSEAlbumArtManagerEmulator::Cover());  // one shared picture
    TSize size{};
    Integer format = -1;
    EXPECT_EQ(receiver->Last->GetInfo(size, format), S_OK);
    EXPECT_EQ(size.cx, 256);
    EXPECT_EQ(size.cy, 256);
    EXPECT_EQ(format, 4);
  }
  EXPECT_EQ(receiver->Images, 0);
}

TEST_F(PreviewCompanions, FileManagerAndWaveformGetFixedAndRandomAnswers) {
  IPtr<IZEPHMusicLibrary> library = GetFileManager()->GetMusicLibrary();
  ASSERT_NE(library, nullptr);
  TZEPHFileMark mark = 0;
  EXPECT_TRUE(library->GetFileMark(u"x.mp3", mark));
  EXPECT_EQ(mark, FileMarkFromFloat(4.5f, true));
  // Nothing is stored: a mark set is refused and the fixed one stays.
  EXPECT_FALSE(library->SetFileMark(u"x.mp3", FileMarkFromFloat(2, false)));
  EXPECT_TRUE(library->GetFileMark(u"x.mp3", mark));
  EXPECT_EQ(mark, FileMarkFromFloat(4.5f, true));
  TZEPHFileStatistics statistics;
  EXPECT_TRUE(library->GetFileStatistics(u"x.mp3", statistics));
  EXPECT_NEAR(statistics.LastPlayDate.Value - statistics.AddedDate.Value, 0.8, 1e-9);
  EXPECT_EQ(statistics.PlayCount, 80);
  EXPECT_DOUBLE_EQ(statistics.Rating, 0.8);
  // A non-empty start value shows that the failed lookup clears the text.
  String text = u"old";
  EXPECT_FALSE(library->GetLibraryText(u"x.mp3", text));
  EXPECT_TRUE(text.empty());

  TZEPHSEWaveformProvider* provider = Create<TZEPHSEWaveformProvider>();
  IPtr<IZEPHExtensionWaveformProvider> waveform(provider);
  std::vector<Word> buffer(202, 0xFFFF);  // 65535 is never drawn: every untouched value shows
  // A count of 100 fills 200 words, two for each unit of the count; the last two elements of the
  // buffer are guards that must stay untouched.
  EXPECT_EQ(waveform->Calculate(nullptr, nullptr, buffer.data(), 100), S_OK);
  for (size_t i = 0; i < 200; ++i) ASSERT_NE(buffer[i], 0xFFFF) << i;
  EXPECT_EQ(buffer[200], 0xFFFF);
  EXPECT_EQ(buffer[201], 0xFFFF);
}

TEST(PreviewVisualPlugin, DrawsOneLinePointPerPixelColumnOverATranslucentGround) {
  std::vector<ShortInt> left(512);
  for (size_t i = 0; i < left.size(); ++i) left[i] = static_cast<ShortInt>(i % 2 ? -127 : 127);
  // 512 samples over 256 columns put two in each column. Only the even one counts, so 127 gives Y
  // = 48 in a picture 64 high, and the alternating -127 leaves no trace.
  const std::vector<TPoint> points = TZEPHSEVisualPlugin::WaveformPoints(256, 64, left.data());
  ASSERT_EQ(points.size(), 256u);
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].X, static_cast<Integer>(i));
    EXPECT_EQ(points[i].Y, 32 + 16);  // the odd samples share a column with the one before
  }
  // When the picture is wider than the data, the line has one point per sample: 512, not 1024.
  EXPECT_EQ(TZEPHSEVisualPlugin::WaveformPoints(1024, 64, left.data()).size(), 512u);

  auto* plugin = Create<TZEPHSEVisualPlugin>();
  auto* bitmap = Create<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetSize(256, 64);
  auto pixel = [&](Integer X, Integer Y) { return static_cast<Cardinal*>(bitmap->ScanLine(Y))[X]; };
  TZEPHVisualData frame{};
  HDC dc = bitmap->GetCanvas()->GetHandle();
  plugin->Draw(dc, &frame);  // no size yet: nothing is drawn
  EXPECT_EQ(pixel(5, 5), 0u);
  plugin->Initialize(256, 64);
  plugin->Draw(dc, &frame);
  EXPECT_EQ(pixel(5, 5) >> 24, 100u);  // black at alpha 100
  // The alpha is masked off, since the translucent ground alone would already make the whole value
  // non-zero.
  EXPECT_NE(pixel(100, 32) & 0xFFFFFF, 0u);  // the silent line runs through the middle
  Free(bitmap);
  Free(plugin);
}

}  // namespace
