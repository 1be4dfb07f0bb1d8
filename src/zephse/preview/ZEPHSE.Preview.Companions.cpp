/*
 * Answers a skin preview's requests with canned data. Cover, library and waveform calls finish
 * before they return, drawing on one cached picture, fixed values and one random generator.
 * Visualization frames come from an embedded recording: the provider registers itself with
 * TZEPHSEProviders and hands out a frame each time its OnGetData event runs FetchFrame. The plugin
 * keeps no link to that provider; it draws whatever frame Draw receives, at the size last given to
 * Resize.
 */
#include "zephse/preview/ZEPHSE.Preview.Companions.h"

#include <cmath>
#include <cstring>
#include <random>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"

namespace {
IPtr<IZEPHImageContainer> GCover;

// Seeded once, at the first call; later requests continue the sequence rather than repeat it.
std::mt19937& Random() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}
}  // namespace

// --- album art -------------------------------------------------------------------------------

IZEPHImageContainer* TZEPHSEAlbumArtManagerEmulator::Cover() {
  if (!GCover) {
    TResourceStream stream(u"DEFAULTCOVERART", RT_RCDATA);
    GCover = IPtr<IZEPHImageContainer>(Create<TZEPHImageContainerAdapter>(&stream));
  }
  // The pointer is borrowed: GCover holds the reference until FreeCover drops it, after which the
  // next call loads the resource again.
  return GCover.get();
}

void TZEPHSEAlbumArtManagerEmulator::FreeCover() { GCover = nullptr; }

// Receive runs before this returns, so the handle is 0 and Cancel and WaitFor have nothing to do.
TObjHandle TZEPHSEAlbumArtManagerEmulator::Lookup(IZEPHAlbumArtReceiver* Receiver) {
  if (Receiver) Receiver->Receive(nullptr, TZEPHSEProviders::GetCoverShown() ? Cover() : nullptr);
  return 0;
}

TObjHandle TZEPHSEAlbumArtManagerEmulator::RequestByFileInfo(IZEPHFileInfo*, IZEPHAlbumArtReceiver* Receiver,
                                                             TZEPHAlbumArtSearchOptions*) {
  return Lookup(Receiver);
}

TObjHandle TZEPHSEAlbumArtManagerEmulator::RequestByFileName(const String&, IZEPHFileInfo*,
                                                             IZEPHAlbumArtReceiver* Receiver,
                                                             TZEPHAlbumArtSearchOptions*, Integer) {
  return Lookup(Receiver);
}

// --- file library ----------------------------------------------------------------------------

bool TZEPHSEFileLibraryEmulator::GetLibraryText(const String&, String& Text) {
  // Emptied although the answer is no, so a reused string keeps no old text.
  Text.clear();
  return false;
}

bool TZEPHSEFileLibraryEmulator::GetFileMark(const String&, TZEPHFileMark& Mark) {
  Mark = FileMarkFromFloat(4.5f, true);
  return true;
}

bool TZEPHSEFileLibraryEmulator::GetFileStatistics(const String&, TZEPHFileStatistics& Statistics) {
  // One clock reading serves both dates, in days: 0.2 is 4 hours 48 minutes ago.
  const TDateTime now = Now();
  Statistics.AddedDate = TDateTime(now.Value - 1.0);
  Statistics.LastPlayDate = TDateTime(now.Value - 0.2);
  Statistics.Mark = 0;
  Statistics.PlayCount = 80;
  Statistics.Rating = 0.8;
  return true;
}

// --- waveform --------------------------------------------------------------------------------

HRESULT TZEPHSEWaveformProvider::Calculate(IZEPHString*, IZEPHTaskOwner*, Word* Buffer, Integer Count) {
  if (!Buffer || Count <= 0) return S_OK;
  std::uniform_int_distribution<int> peak(0, 65534);
  // Writes two words per unit of Count: a Count of 100 needs room for 200 words.
  for (Integer i = 0; i < 2 * Count; ++i) Buffer[i] = static_cast<Word>(peak(Random()));
  return S_OK;
}

// --- visual plugin ---------------------------------------------------------------------------

std::vector<TPoint> TZEPHSEVisualPlugin::WaveformPoints(Integer Width, Integer Height, const ShortInt* Left) {
  // Left must hold 512 samples. At Width 256 the step is 0.5, so samples 0, 2, 4 and so on give X
  // 0, 1, 2. At Height 100 the middle is 50, and a sample of 102 lands at 50 + 20 = 70, below the
  // middle.
  std::vector<TPoint> points;
  const Integer middle = Height / 2;
  const Double step = static_cast<Double>(Width) / 512.0;
  Double x = step;
  for (Integer i = 0; i < 512; ++i, x += step) {
    // One point per pixel column: the samples that fall into a column already drawn are skipped.
    if (static_cast<Integer>(std::trunc(x)) != static_cast<Integer>(std::trunc(x + step)))
      points.push_back(TPoint{static_cast<Integer>(std::trunc(x)), middle + MulDiv(Left[i], middle, 255)});
  }
  return points;
}

void TZEPHSEVisualPlugin::Draw(HDC DC, const TZEPHVisualData* Data) {
  // The width is 0 until the first Resize, so nothing is drawn before it.
  if (FWidth < 1 || !DC) return;
  TZEPHCustomNativeVisualPlugin::Draw(DC, Data);
  TObjectHolder<TCanvas> canvas(Create<TCanvas>());
  // Declared after the canvas, so it runs before the holder lets the canvas go, on an exception
  // too.
  TScopeGuard detach([&] { canvas->SetHandle(nullptr); });  // the DC stays the host's
  canvas->SetHandle(DC);
  FillRectAlpha(canvas.Get(), TRect{0, 0, FWidth, FHeight}, 0x64000000);
  canvas->GetPen()->SetColor(clSilver);
  canvas->MoveTo(0, FHeight / 2);
  for (const TPoint& p : WaveformPoints(FWidth, FHeight, GetWaveformBytes()[0].data())) canvas->LineTo(p.X, p.Y);
}

void TZEPHSEVisualPlugin::Resize(Integer Width, Integer Height) {
  FWidth = Width;
  FHeight = Height;
}

// --- visual provider -------------------------------------------------------------------------

TZEPHSEVisualProvider::TZEPHSEVisualProvider(TComponent* AOwner) : TZSEProviderVisual(AOwner) {}

void TZEPHSEVisualProvider::AfterConstruction() {
  TZSEProviderVisual::AfterConstruction();
  FStream = Create<TResourceStream>(u"DEFAULTVISUALDATA", RT_RCDATA);
  // The first frame of the recording is what clients see until a tick: playing goes on with the
  // second.
  FFrozen = false;
  // Needs the stream open and FFrozen false; otherwise FetchFrame would only zero the data.
  FetchFrame(this, FrameData(), 0);
  FFrozen = true;
  TZEPHSEProviders::SetVisualProvider(this);
  OnGetData = TZSEProviderVisualGetDataEvent{this, &TZEPHSEVisualProvider::FetchFrame};
}

void TZEPHSEVisualProvider::BeforeDestruction() {
  // A provider that has since been replaced leaves its successor's registration and the player
  // state alone.
  if (TZEPHSEProviders::VisualProvider() == this) {
    // Takes the built-in visualization away while the provider is still whole.
    TZEPHSEProviders::SetPlayerState(0);
    TZEPHSEProviders::SetVisualProvider(nullptr);
  }
  // Detached before the stream is freed, so no event asks for a frame during teardown.
  OnGetData = nullptr;
  FreeAndNil(FStream);
  TZSEProviderVisual::BeforeDestruction();
}

void TZEPHSEVisualProvider::FetchFrame(TObject*, TZEPHVisualData& Data, Integer) {
  if (FFrozen || !FStream) {
    std::memset(&Data, 0, sizeof(Data));
    return;
  }
  // A short read at the end (the recording's remainder) is overwritten by the first frame.
  if (FStream->Read(&Data, sizeof(Data)) < static_cast<Integer>(sizeof(Data))) {
    // With a recording of 2.5 frames, the third read comes up short and the first frame is
    // delivered instead.
    FStream->SetPosition(0);
    FStream->Read(&Data, sizeof(Data));
  }
}
