#pragma once
// Displays fed with the player's visualization frames: spectrum bars with falling peaks, and the
// spectrogram and waveform pictures, which scroll one pixel column per frame.

#include <array>

#include "zse/controls/ZSE.Controls.Displays.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zeph/core/ZEPH.Core.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"

// Scoped: the shift state has its own ssLeft and ssRight.
enum class TZSESignalSource : Byte { ssCommon, ssLeft, ssRight };
ZCL_ENUM(TZSESignalSource, TZSESignalSource::ssCommon, TZSESignalSource::ssLeft, TZSESignalSource::ssRight);

// Data kinds a visual client asks for.
constexpr Integer ZSEVisualDataWaveform = 1;
constexpr Integer ZSEVisualDataSpectrum = 8;

// The process-wide spectrum switch the displays read with every frame; on at start.
bool& ZSEVisualizationEnabled();
// The row of LogarithmicSpectrum a source reads: 0 left, 1 right, 2 both.
Integer ZSESignalRow(TZSESignalSource Source);
// A colour as a premultiplied pixel; alpha 0 gives the zero pixel.
TZCLPixel32 ZSEPremultipliedPixel(TAlphaColor Color);
// Moves every row of a Width x Height picture one pixel to the left (the last column is kept).
void ZSEScrollPixelsLeft(TZCLPixel32* Pixels, Integer Width, Integer Height);
// One spectrogram column of Height pixels with Stride between rows, from the 256 bins of Row
// blended from Background to Content; true when any bin is 256 or more.
bool ZSESpectrogramColumn(TZCLPixel32* Column, Integer Height, Integer Stride, const Word* Row, TZCLPixel32 Background,
                          TZCLPixel32 Content);
// A waveform column: a bar of Round(|Level| x Height) centred; true when the bar is not empty.
bool ZSEWaveformColumn(TZCLPixel32* Column, Integer Height, Integer Stride, Single Level, TZCLPixel32 Background,
                       TZCLPixel32 Content);

class TZSESpectrumDisplay : public TZSECustomDisplay, public IZSEBindingClientVisual {
  ZCL_CLASS(TZSESpectrumDisplay, TZSECustomDisplay)
  RTL_INTERFACES(TZSECustomDisplay, IZSEBindingClientVisual)
 public:
  explicit TZSESpectrumDisplay(TComponent* AOwner);
  ~TZSESpectrumDisplay() override;
  static void DeclareProperties(TClassDeclaration<TZSESpectrumDisplay>& D);

  TAlphaColor GetBarColor() const { return FBarColor->GetValue(); }
  void SetBarColor(TAlphaColor Value);
  TZCLResourceColor* GetBarColorResource() const { return FBarColor; }
  void SetBarColorResource(TZCLResourceColor* Value);
  Integer GetColumnsCount() const { return FColumnsCount; }
  void SetColumnsCount(Integer Value);
  Integer GetColumnsIndent() const { return FColumnsIndent; }
  void SetColumnsIndent(Integer Value);
  bool GetDisablePeaks() const { return FDisablePeaks; }
  void SetDisablePeaks(bool Value);
  TAlphaColor GetPeakColor() const { return FPeakColor->GetValue(); }
  void SetPeakColor(TAlphaColor Value);
  TZCLResourceColor* GetPeakColorResource() const { return FPeakColor; }
  void SetPeakColorResource(TZCLResourceColor* Value);
  TZSETexture* GetPeakColumns() const { return FPeakColumns; }
  TZSETexture* GetPeakLimits() const { return FPeakLimits; }
  Integer GetPeakColumnsSegmentation() const { return FPeakColumnsSegmentation; }
  void SetPeakColumnsSegmentation(Integer Value);
  Integer GetPeakLimitsSegmentation() const { return FPeakLimitsSegmentation; }
  void SetPeakLimitsSegmentation(Integer Value);
  TZSESignalSource GetSource() const { return FSource; }
  void SetSource(TZSESignalSource Value);

  bool GetActive() const { return FActive; }
  // The columns laid out (may differ from ColumnsCount for older skins).
  Integer GetColumns() const { return FColumns; }
  Integer GetColumnStep() const { return FColumnStep; }
  Integer GetColumnWidth() const { return FColumnWidth; }
  Integer GetBand(Integer Index) const { return FBands[size_t(Index)]; }
  Integer GetHeightOf(Integer Column) const { return FHeights[size_t(Column)]; }
  Integer GetPeakOf(Integer Column) const { return FPeaks[size_t(Column)]; }
  Integer GetSpeedOf(Integer Column) const { return FSpeeds[size_t(Column)]; }
  // One frame; true when a bar or peak moved.
  bool ProcessFrame(const TZEPHVisualData& Data);

  // IZSEBindingClientVisual
  Integer GetDataKinds() override { return ZSEVisualDataSpectrum; }
  void UpdateData(TObject* Data) override;
  void ResetData() override {}

  void DisplayValueChanged() override {}
  void BoundsChanged() override;
  void DpiChanged() override;
  void DrawContent(TZSERenderBuffer* Target) override;

 private:
  void UpdateLayout();
  void PartChanged(TObject*, TZSETexture*) { Invalidate(); }
  static bool HasColor(TAlphaColor Color) { return Color != 0 && Color != claDefault; }

  TZCLResourceColor* FBarColor;  // owned
  Integer FColumnsCount = 20;
  Integer FColumnsIndent = 1;
  bool FDisablePeaks = false;
  TZCLResourceColor* FPeakColor;  // owned
  TZSETexture* FPeakColumns;      // owned
  TZSETexture* FPeakLimits;       // owned
  Integer FPeakColumnsSegmentation = 1;
  Integer FPeakLimitsSegmentation = 1;
  TZSESignalSource FSource = TZSESignalSource::ssCommon;
  bool FActive = true;
  Integer FColumns = 0;
  Integer FColumnStep = 0;
  Integer FColumnWidth = 0;
  std::array<Integer, 256> FBands{};
  TZCLRegionData* FRegion;  // owned
  std::array<Integer, 256> FHeights{};
  std::array<Integer, 256> FPeaks{};
  std::array<Integer, 256> FSpeeds{};
};

class TZSECustomSignalDisplay : public TZSECustomDisplay, public IZSEBindingClientVisual {
  ZCL_CLASS(TZSECustomSignalDisplay, TZSECustomDisplay)
  RTL_INTERFACES(TZSECustomDisplay, IZSEBindingClientVisual)
 public:
  explicit TZSECustomSignalDisplay(TComponent* AOwner);
  ~TZSECustomSignalDisplay() override;
  static void DeclareProperties(TClassDeclaration<TZSECustomSignalDisplay>& D);

  TAlphaColor GetColorBackground() const { return FColorBackground; }
  void SetColorBackground(TAlphaColor Value);
  TAlphaColor GetColorContent() const { return FColorContent; }
  void SetColorContent(TAlphaColor Value);
  TZCLRect* GetContentOffsets() const { return FContentOffsets; }
  void SetContentOffsets(TZCLRect* Value) { FContentOffsets->Assign(Value); }
  TZSESignalSource GetSource() const { return FSource; }
  void SetSource(TZSESignalSource Value);

  TZCLDib* GetBuffer() const { return FBuffer; }
  TRect GetSignalRect() const { return FSignalRect; }
  bool GetTranslucent() const { return FTranslucent; }
  Integer GetEmptyColumns() const { return FEmptyColumns; }
  TZCLPixel32 GetBackgroundPixel() const { return FBackgroundPixel; }
  TZCLPixel32 GetContentPixel() const { return FContentPixel; }
  // One frame: scrolls and draws the new column.
  void ProcessFrame(const TZEPHVisualData& Data);
  // Sizes the buffer to the content rectangle, keeping the picture right-aligned.
  void AdjustBuffer();

  // IZSEBindingClientVisual
  Integer GetDataKinds() override { return GetWantedData(); }
  void UpdateData(TObject* Data) override;
  void ResetData() override {}

  void ApplyColorSchema(const TZCLColorSchema& Schema) override;
  void BoundsChanged() override;
  void DpiChanged() override;
  void DrawContent(TZSERenderBuffer* Target) override;

 protected:
  virtual Integer GetWantedData() = 0;
  // Column: the top pixel of a one-pixel column of Height rows, Stride pixels apart.
  virtual bool DrawColumn(TZCLPixel32* Column, Integer Height, Integer Stride, const TZEPHVisualData& Data) = 0;

 private:
  void UpdatePixels();
  void UpdateSignalRect();
  void OffsetsChanged(TObject*);
  TAlphaColor FColorBackground = 0xFF000000;
  TAlphaColor FColorContent = 0xFFFFFFFF;
  TZCLRect* FContentOffsets;  // owned
  TZSESignalSource FSource = TZSESignalSource::ssCommon;
  TZCLDib* FBuffer;  // owned
  TRect FSignalRect;
  bool FTranslucent = false;
  TZCLPixel32 FBackgroundPixel{};
  TZCLPixel32 FContentPixel{};
  Integer FEmptyColumns = 0;
};

class TZSESpectrogramDisplay : public TZSECustomSignalDisplay {
  ZCL_CLASS(TZSESpectrogramDisplay, TZSECustomSignalDisplay)
 public:
  using TZSECustomSignalDisplay::TZSECustomSignalDisplay;

 protected:
  Integer GetWantedData() override { return ZSEVisualDataSpectrum; }
  bool DrawColumn(TZCLPixel32* Column, Integer Height, Integer Stride, const TZEPHVisualData& Data) override;
};

class TZSEWaveformDisplay : public TZSECustomSignalDisplay {
  ZCL_CLASS(TZSEWaveformDisplay, TZSECustomSignalDisplay)
 public:
  using TZSECustomSignalDisplay::TZSECustomSignalDisplay;

 protected:
  Integer GetWantedData() override { return ZSEVisualDataWaveform; }
  bool DrawColumn(TZCLPixel32* Column, Integer Height, Integer Stride, const TZEPHVisualData& Data) override;
};

// A 300 ms transition of the visual display, over a snapshot of what it showed when it began.
class TZSEVisualDisplayAnimation : public TZCLAnimation {
  ZCL_CLASS(TZSEVisualDisplayAnimation, TZCLAnimation)
 public:
  static constexpr Cardinal Duration = 300;
  explicit TZSEVisualDisplayAnimation(TZSEVisualDisplay* ADisplay);
  ~TZSEVisualDisplayAnimation() override;
  // Draws the step at Progress (0..1) over the display's client rectangle of Target.
  virtual void DrawStep(TZSERenderBuffer* Target, Single Progress) = 0;

 protected:
  TZSEVisualDisplay* FDisplay;
  TZSERenderBuffer* FSnapshot;  // owned
};

// Cross-fades from the snapshot to the current visualization.
class TZSEVisualDisplayFadeAnimation : public TZSEVisualDisplayAnimation {
  ZCL_CLASS(TZSEVisualDisplayFadeAnimation, TZSEVisualDisplayAnimation)
 public:
  explicit TZSEVisualDisplayFadeAnimation(TZSEVisualDisplay* ADisplay);
  ~TZSEVisualDisplayFadeAnimation() override;
  void DrawStep(TZSERenderBuffer* Target, Single Progress) override;

 private:
  TZSERenderBuffer* FCurrent;  // owned
};

// Slides the skin's picture vertically from StartOffset to EndOffset over the visualization,
// which fades in when the picture slides away (up) and out when it comes back.
class TZSEVisualDisplaySlideAnimation : public TZSEVisualDisplayAnimation {
  ZCL_CLASS(TZSEVisualDisplaySlideAnimation, TZSEVisualDisplayAnimation)
 public:
  TZSEVisualDisplaySlideAnimation(TZSEVisualDisplay* ADisplay, Integer AStartOffset, Integer AEndOffset)
      : TZSEVisualDisplayAnimation(ADisplay), FStartOffset(AStartOffset), FEndOffset(AEndOffset) {}
  Integer GetStartOffset() const { return FStartOffset; }
  Integer GetEndOffset() const { return FEndOffset; }
  void DrawStep(TZSERenderBuffer* Target, Single Progress) override;

 private:
  Integer FStartOffset;
  Integer FEndOffset;
};

// Holds the display's image service while the links are in place and turns the refresh of the
// links into a change of the visual source.
class TZSEVisualDisplayBindings : public TZSECustomDisplayBindings {
  ZCL_CLASS(TZSEVisualDisplayBindings, TZSECustomDisplayBindings)
 public:
  using TZSECustomDisplayBindings::TZSECustomDisplayBindings;
  // Transitions started meanwhile finish at once.
  bool InFullRefresh() const { return IsRefreshing(); }

 protected:
  void BeforeRefresh() override;
  void AfterRefresh() override;
};

// Shows the picture of the visualization bound to "DisplayValue"; the skin's own picture slides
// away when one appears and back when it goes.
class TZSEVisualDisplay : public TZSECustomDisplay,
                          public IZSEBindingClientVisualFullScreen,
                          public IZSEBindingClientVisual,
                          public IZSEBindingClientDisplay,
                          public IZCLAnimateControl {
  ZCL_CLASS(TZSEVisualDisplay, TZSECustomDisplay)
  RTL_INTERFACES(TZSECustomDisplay, IZSEBindingClientVisualFullScreen, IZSEBindingClientVisual,
                 IZSEBindingClientDisplay, IZCLAnimateControl)
 public:
  // States: still skin picture, appearing, disappearing, live visualization, switching.
  enum : Integer { StateStatic, StateAppearing, StateDisappearing, StateLive, StateSwitching };
  explicit TZSEVisualDisplay(TComponent* AOwner);
  ~TZSEVisualDisplay() override;
  void BeforeDestruction() override;

  Integer GetState() const { return FState; }
  TObject* GetVisualSource() const { return FVisualSource; }
  TZSEVisualDisplayAnimation* GetTransition() const { return FTransition; }
  // A source (the bindings offering an image) or null; starts the matching transition.
  void SetSource(TObject* Source);
  // Draws the current visualization into Target's R, or opaque black without a source.
  void RenderVisualization(TZSERenderBuffer* Target, const TRect& R);
  // The image service of "DisplayValue" while linked.
  IZSEBindingServiceImage* GetImageService() const { return FImageService.get(); }

  // IZSEBindingClientVisual
  Integer GetDataKinds() override { return 0; }
  void UpdateData(TObject*) override {
    if (FState != StateStatic) Invalidate();
  }
  void ResetData() override {}
  // IZSEBindingClientVisualFullScreen: the form's window while the display shows in it, so full
  // screen opens on the monitor of the skin window the user works in.
  HWND GetFullScreenWindow() override;
  // IZSEBindingClientDisplay
  TSize GetDisplaySize() override { return TSize(GetWidth(), GetHeight()); }
  // IZCLAnimateControl
  void Animate() override;

  void BoundsChanged() override;
  void DisplayValueChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  bool HitTestContent(const TPoint& P, Byte Flags) override;
  Byte GetHandledMouseButtons() override { return TZSECustomDisplay::GetHandledMouseButtons() | 0x04; }
  // A left double click and the releases of the left and middle buttons go to the visual service.
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;

 protected:
  TZSECustomBindings* CreateBindings() override;

 private:
  friend class TZSEVisualDisplayBindings;
  void StartTransition(Integer Transition);
  void FinishTransition();
  void DropTransition();
  TObject* FVisualSource = nullptr;
  TZSEVisualDisplayAnimation* FTransition = nullptr;  // owned
  TZSERenderBuffer* FBuffer = nullptr;                // owned
  Integer FState = StateStatic;
  bool FDestroying = false;
  IPtr<IZSEBindingServiceImage> FImageService;
};

void ControlsSignalDisplaysInitialization();
void ControlsSignalDisplaysFinalization();
