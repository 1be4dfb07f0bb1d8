#pragma once
// The seek bar: a tracking slider over the playback position with a selected range and markers
// (both from pin "Seleciton", spelled as skins link it) to which a drop snaps.

#include <vector>

#include "zse/controls/ZSE.Controls.Sliders.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"

// A label's template is static (shown as it is) when it is not empty and has no "%" before a
// letter.
bool ZSEIsStaticLabelTemplate(const String& Template);
// Rects less the Holes, each piece cut to Limit when one is given.
std::vector<TRect> ZSESubtractRects(const std::vector<TRect>& Rects, const std::vector<TRect>& Holes,
                                    const TRect* Limit);

// The two text labels of a seek bar: Font (index 0) over the rest, FontProgress (1) over the
// progress; a label shows only while Font has a colour.
class TZSESliderTextLabels : public TZSEFonts {
  ZCL_CLASS(TZSESliderTextLabels, TZSEFonts)
 public:
  TZSESliderTextLabels(TObject* AOwner, TZSEOptionsChangeEvent AOnChange);
  ~TZSESliderTextLabels() override;
  static void DeclareProperties(TClassDeclaration<TZSESliderTextLabels>& D);
  void Assign(TPersistent* Source) override;

  TZSEFont* GetFontAt(Integer Index) const { return const_cast<TZSESliderTextLabels*>(this)->GetFont(Index); }
  void SetFontAt(Integer Index, TZSEFont* Value) { GetFont(Index)->Assign(Value); }
  TZCLRect* GetOffsets() const { return FOffsets; }
  void SetOffsets(TZCLRect* Value) { FOffsets->Assign(Value); }
  TZCLResourceColor* GetOverlayColor() const { return FOverlayColor; }
  void SetOverlayColor(TZCLResourceColor* Value) { FOverlayColor->Assign(Value); }
  String GetTemplate1() const { return FTemplates[0]; }
  void SetTemplate1(const String& Value) { SetTemplate(0, Value); }
  String GetTemplate2() const { return FTemplates[1]; }
  void SetTemplate2(const String& Value) { SetTemplate(1, Value); }
  // Index 0 or 1.
  const String& GetTemplate(Integer Index) const { return FTemplates[Index]; }
  bool IsStatic(Integer Index) const { return FStatic[Index]; }

 private:
  void SetTemplate(Integer Index, const String& Value);
  void PartChanged(TObject*) { Changed(); }
  TZCLRect* FOffsets;                 // owned
  TZCLResourceColor* FOverlayColor;  // owned
  String FTemplates[2];
  bool FStatic[2] = {false, false};
};

// Colours and margins of the waveform drawn inside a seek bar.
class TZSESliderWaveform : public TZSEOptionsPersistent {
  ZCL_CLASS(TZSESliderWaveform, TZSEOptionsPersistent)
 public:
  TZSESliderWaveform(TObject* AOwner, TZSEOptionsChangeEvent AOnChange);
  ~TZSESliderWaveform() override;
  static void DeclareProperties(TClassDeclaration<TZSESliderWaveform>& D);
  void Assign(TPersistent* Source) override;
  // 0 rest, 1 progress, 2 markers' rest, 3 markers' progress.
  TZCLResourceColor* GetColorAt(Integer Index) const { return FColors[Index]; }
  void SetColorAt(Integer Index, TZCLResourceColor* Value) { FColors[Index]->Assign(Value); }
  TZCLRect* GetOffsets() const { return FOffsets; }
  void SetOffsets(TZCLRect* Value) { FOffsets->Assign(Value); }

 private:
  void PartChanged(TObject*) { Changed(); }
  TZCLResourceColor* FColors[4];  // owned
  TZCLRect* FOffsets;             // owned
};

class TZSESeekBar : public TZSECustomTrackingSlider {
  ZCL_CLASS(TZSESeekBar, TZSECustomTrackingSlider)
 public:
  explicit TZSESeekBar(TComponent* AOwner);
  ~TZSESeekBar() override;
  static void DeclareProperties(TClassDeclaration<TZSESeekBar>& D);

  TAlphaColor GetColorSelection() const { return FColorSelection->GetValue(); }
  void SetColorSelection(TAlphaColor Value);
  TZCLResourceColor* GetColorSelectionResource() const { return FColorSelection; }
  void SetColorSelectionResource(TZCLResourceColor* Value);
  TAlphaColor GetColorSelectionProgress() const { return FColorSelectionProgress->GetValue(); }
  void SetColorSelectionProgress(TAlphaColor Value);
  TZCLResourceColor* GetColorSelectionProgressResource() const { return FColorSelectionProgress; }
  void SetColorSelectionProgressResource(TZCLResourceColor* Value);
  TZSETexture* GetSkinSelection() const { return FSkinSelection; }
  TZSESliderTextLabels* GetTextLabels() const { return FTextLabels; }
  void SetTextLabels(TZSESliderTextLabels* Value) { FTextLabels->Assign(Value); }
  TZSESliderWaveform* GetWaveform() const { return FWaveform; }
  void SetWaveform(TZSESliderWaveform* Value) { FWaveform->Assign(Value); }

  // Re-reads both label texts and places their boxes.
  void RecalculateLabels();
  // Index 0 or 1; empty when the label does not show.
  String GetLabelText(Integer Index) const { return FLabelTexts[Index]; }
  TRect GetLabelRect(Integer Index) const { return FLabelRects[Index]; }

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
  bool HasHotFrames() override;
  void BoundsChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;

 protected:
  void RegisterPins() override;

 private:
  void SelectionSkinChanged(TObject*, TZSETexture*) { TextureChanged(); }
  // Frame K of X (K + 2 over the control when X has 4 frames), else C, over the control clipped to R.
  void DrawFrame(TZSERenderBuffer* Target, TZSETexture* X, Integer K, TAlphaColor C, const TRect& Clip, bool Hot);
  void PaintPart(TZSERenderBuffer* Target, const TRect& Part, TZSETexture* X, TAlphaColor C, TAlphaColor P,
                 Integer Wave, const TRect& Progress, const TRect& Rest);
  // The waveform in the colour of Waveform's colour Wave (limited to Limit when given), then the
  // labels in the colour of TextLabels' font LabelFont (not with a limit).
  void DrawWaveAndLabels(TZSERenderBuffer* Target, Integer Wave, Integer LabelFont, const TRect* Limit);
  void OptionsChanged(TZSEOptionsPersistent*);
  void LabelsChanged(TZSEOptionsPersistent*);
  void DropWaveRegion();
  TZSESliderTextLabels* FTextLabels = nullptr;  // owned
  TZSESliderWaveform* FWaveform = nullptr;      // owned
  String FLabelTexts[2];
  TRect FLabelRects[2];
  TZCLRegionData* FWaveRegion = nullptr;  // owned; the cached waveform
  bool FWaveRegionRead = false;
  TZCLResourceColor* FColorSelection;          // owned
  TZCLResourceColor* FColorSelectionProgress;  // owned
  TZSETexture* FSkinSelection;  // owned
  TRect FBefore, FSelection, FAfter;
  Single FSelectionStart = 0;
  Single FSelectionEnd = 0;
  std::vector<Single> FMarkers;
  std::vector<TRect> FMarkerRects;
};

void ControlsSeekBarInitialization();
void ControlsSeekBarFinalization();
