#pragma once
// The seek bar: a tracking slider over the playback position with a selected range and markers
// (both from pin "Seleciton", spelled as skins link it) to which a drop snaps.

#include <vector>

#include "zse/controls/ZSE.Controls.Sliders.h"

class TZSESeekBar : public TZSECustomTrackingSlider {
  ZCL_CLASS(TZSESeekBar, TZSECustomTrackingSlider)
 public:
  explicit TZSESeekBar(TComponent* AOwner);
  ~TZSESeekBar() override;
  static void DeclareProperties(TClassDeclaration<TZSESeekBar>& D);

  TAlphaColor GetColorSelection() const { return FColorSelection; }
  void SetColorSelection(TAlphaColor Value);
  TAlphaColor GetColorSelectionProgress() const { return FColorSelectionProgress; }
  void SetColorSelectionProgress(TAlphaColor Value);
  TZSETexture* GetSkinSelection() const { return FSkinSelection; }

  // Re-reads the range and the markers of "Seleciton".
  void RecalculateSelection();
  bool HasSelection() const { return !FSelection.IsEmpty(); }
  TRect GetBeforeRect() const { return FBefore; }
  TRect GetSelectionRect() const { return FSelection; }
  TRect GetAfterRect() const { return FAfter; }
  const std::vector<TRect>& GetMarkerRects() const { return FMarkerRects; }
  // The index of the first marker less than 3 scaled pixels from Value, else -1.
  Integer MarkerNear(Single Value);

  void SnapValue(Single& Value) override;
  String ValueText(Single Value) override;
  void BoundsChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;

 protected:
  void RegisterPins() override;

 private:
  void SelectionSkinChanged(TObject*, TZSETexture*) { TextureChanged(); }
  // Frame K of X (K + 2 over the control when X has 4 frames), else C, over the control clipped to R.
  void DrawFrame(TZSERenderBuffer* Target, TZSETexture* X, Integer K, TAlphaColor C, const TRect& Clip, bool Hot);
  void PaintPart(TZSERenderBuffer* Target, const TRect& Part, TZSETexture* X, TAlphaColor C, TAlphaColor P,
                 const TRect& Progress, const TRect& Rest);
  TAlphaColor FColorSelection = 0;
  TAlphaColor FColorSelectionProgress = 0;
  TZSETexture* FSkinSelection;  // owned
  TRect FBefore, FSelection, FAfter;
  Single FSelectionStart = 0;
  Single FSelectionEnd = 0;
  std::vector<Single> FMarkers;
  std::vector<TRect> FMarkerRects;
};

void ControlsSeekBarInitialization();
void ControlsSeekBarFinalization();
