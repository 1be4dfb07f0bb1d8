#include "zephse/dialogs/data/ZEPHSE.Dialogs.Components.h"

#include "skinplayer/controls/ZSE.Controls.Buttons.h"
#include "skinplayer/controls/ZSE.Controls.CoverArt.h"
#include "skinplayer/controls/ZSE.Controls.Displays.h"
#include "skinplayer/controls/ZSE.Controls.Edit.h"
#include "skinplayer/controls/ZSE.Controls.PageSelector.h"
#include "skinplayer/controls/ZSE.Controls.Panel.h"
#include "skinplayer/controls/ZSE.Controls.Rating.h"
#include "skinplayer/controls/ZSE.Controls.RunningLine.h"
#include "skinplayer/controls/ZSE.Controls.ScrollBar.h"
#include "skinplayer/controls/ZSE.Controls.SeekBar.h"
#include "skinplayer/controls/ZSE.Controls.SignalDisplays.h"
#include "skinplayer/controls/ZSE.Controls.Sliders.h"
#include "skinplayer/controls/ZSE.Controls.TabControl.h"
#include "skinplayer/controls/ZSE.Controls.TextDisplays.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"

TAlphaColor OpaqueColor(TColor Color) {
  const uint32_t c = static_cast<uint32_t>(Color);
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

namespace {

constexpr Integer Keep = 0;  // frame count left as the image has it

// Bitmap resource Name into the texture's own current image.
void LoadSkin(TZSETexture* Texture, const char16_t* Name, bool Vertical, Integer Frames = Keep,
              const TRect& Margins = TRect()) {
  Texture->BeginUpdate();
  try {
    Texture->MakeUnique();
    TZCLSkinImage* image = Texture->GetCurrentImage();
    if (!image) image = Texture->GetImageSet()->Add(96);
    image->LoadFromResource(nullptr, Name, u"BITMAP");
    if (Vertical) image->SetLayout(ilVertical);
    if (Frames != Keep) image->SetFrameCount(Frames);
    if (Margins != TRect()) image->SetMargins(Margins);
  } catch (...) {
    Texture->EndUpdate();
    throw;
  }
  Texture->EndUpdate();
}

void Size(TZSEControl* C, Integer Width, Integer Height) {
  C->GetPlaceInfo()->GetSize()->SetValue(TSize(Width, Height));
}

void Link(TZSEControl* C, const char16_t* Source, const char16_t* SourcePin, const char16_t* TargetPin) {
  C->GetBindings()->AddLink(String(Source), String(SourcePin), String(TargetPin));
}

void Popup(TZSEControl* C, const char16_t* Name) {
  TZSEManager* manager = SkinManager();
  C->SetPopupMenu(manager ? dynamic_cast<TZCLPopupMenu*>(manager->FindObject(Name)) : nullptr);
}

template <class T>
T* As(TZSEControl* C) {
  return static_cast<T*>(C);
}

void SetupAnimator(TZSEControl* C) {
  LoadSkin(C->GetSkin(), u"COMPONENT_ANIMATOR", false, 12);
  As<TZSEAnimator>(C)->SetAnimationInterval(100);
}
void SetupBlurredGlass(TZSEControl* C) {
  Size(C, 100, 100);
  As<TZSEBlurredGlass>(C)->SetBlurLevel(20);
}
void SetupButton(TZSEControl* C) { LoadSkin(C->GetSkin(), u"COMPONENT_BUTTON", true, 4, TRect(4, 4, 4, 4)); }
void SetupCoverArt(TZSEControl* C) {
  Size(C, 200, 200);
  Link(C, u"prvPlayingFileInfo", u"CoverArt", u"DisplayValue");
}
void SetupDigits(TZSEControl* C) {
  LoadSkin(C->GetSkin(), u"COMPONENT_DIGITS", true, 13);
  C->GetSkin()->SetHitTestMode(ihtmOpaque);
}
void SetupEQDisplay(TZSEControl* C) {
  LoadSkin(C->GetSkin(), u"COMPONENT_EQDISPLAY", false);
  As<TZSEEqualizerDisplay>(C)->SetColorPreamp(0xFF763600);
  As<TZSEEqualizerDisplay>(C)->SetColorCurve(0xFFD06023);
  Link(C, u"prvEqualizer", u"Curve", u"Action");
}
void SetupGauge(TZSEControl* C) { LoadSkin(C->GetSkin(), u"COMPONENT_GAUGE", true, 2); }
void SetupPanel(TZSEControl* C) {
  // The scheme's colour as it is now, stored as a plain colour.
  C->SetColor(OpaqueColor(ColorToRGB(clBtnFace)));
  Size(C, 100, 100);
}
void SetupPageSelector(TZSEControl* C) {
  LoadSkin(C->GetSkin(), u"COMPONENT_PAGESELECTOR", true, 2);
  Link(C, u"prvPlaylistManager", u"Action", u"Action");
}
void SetupRating(TZSEControl* C) {
  LoadSkin(C->GetSkin(), u"COMPONENT_RATING", false, 4);
  Link(C, u"prvPlayingFileInfo", u"Mark", u"DisplayValue");
  Link(C, u"prvPlayingFileInfo", u"MarkAvailable", u"Visibility");
}
void SetupRunningLine(TZSEControl* C) {
  LoadSkin(C->GetSkin(), u"COMPONENT_RUNNINGLINE", true, 2);
  C->GetFont()->SetColor(0xFFFFFFFF);
}
void SetupScrollBar(TZSEControl* C, bool Vertical) {
  auto* bar = As<TZSEScrollBar>(C);
  bar->SetOrientation(Vertical ? oVertical : oHorizontal);
  LoadSkin(C->GetSkin(), Vertical ? u"COMPONENT_SCROLL_V_BK" : u"COMPONENT_SCROLL_H_BK", false);
  LoadSkin(bar->GetSkinButtonDown(), Vertical ? u"COMPONENT_SCROLL_V_DOWN" : u"COMPONENT_SCROLL_H_DOWN", true, 4);
  LoadSkin(bar->GetSkinButtonUp(), Vertical ? u"COMPONENT_SCROLL_V_UP" : u"COMPONENT_SCROLL_H_UP", true, 4);
  LoadSkin(bar->GetSkinThumb(), Vertical ? u"COMPONENT_SCROLL_V_THUMB" : u"COMPONENT_SCROLL_H_THUMB", false, Keep,
           Vertical ? TRect(0, 4, 0, 4) : TRect(4, 0, 4, 0));
  if (Vertical)
    Size(C, 16, 40);
  else
    Size(C, 40, 16);
}
void SetupScrollBarV(TZSEControl* C) { SetupScrollBar(C, true); }
void SetupScrollBarH(TZSEControl* C) { SetupScrollBar(C, false); }
void SetupSeekBar(TZSEControl* C) {
  auto* bar = As<TZSESeekBar>(C);
  Size(C, 100, 50);
  Link(C, u"prvPlayingFileInfo", u"Waveform", u"Waveform");
  Link(C, u"prvPlayerState", u"TrackPosition", u"DisplayValue1");
  Link(C, u"prvPlayerState", u"TrackDuration", u"DisplayValue2");
  // The seek bar registers its selection pin under exactly this name.
  Link(C, u"prvPlayerState", u"TrackSelection", u"Seleciton");
  Link(C, u"prvPlayerState", u"Action", u"Action");
  C->SetColor(0xFF000000);
  bar->SetColorProgress(OpaqueColor(static_cast<TColor>(0x808080)));
  bar->SetColorSelection(0x78FFFF00);
  bar->SetColorSelectionProgress(0xFF999464);
  TZSESliderTextLabels* labels = bar->GetTextLabels();
  labels->GetFont(0)->SetColor(0xFFFFFFFF);
  labels->SetTemplate1(u"%time(HMS;:;Z)");
  labels->SetTemplate2(u"%time(HMS;:;Z)");
  labels->GetOverlayColor()->SetValue(0xFF000000);
  labels->GetOffsets()->SetValue(TRect(4, 4, 4, 4));
  Popup(C, u"pmJump");
  bar->GetWaveform()->GetOffsets()->SetValue(TRect(4, 4, 4, 4));
}
void SetupSliderH(TZSEControl* C) { LoadSkin(C->GetSkin(), u"COMPONENT_SLIDER_H", true, 2, TRect(2, 2, 2, 2)); }
void SetupSliderM(TZSEControl* C) { LoadSkin(C->GetSkin(), u"COMPONENT_SLIDER_M", true, 9); }
void SetupSliderV(TZSEControl* C) {
  As<TZSESlider>(C)->SetOrientation(oVertical);
  LoadSkin(C->GetSkin(), u"COMPONENT_SLIDER_V", true, 2, TRect(2, 2, 2, 2));
}
void SetupVisualLink(TZSEControl* C) {
  Link(C, u"prvVisual", u"DisplayValue", u"DisplayValue");
  Size(C, 100, 50);
}
void SetupSwitch(TZSEControl* C) { LoadSkin(C->GetSkin(), u"COMPONENT_CHECKBOX", true, 8); }
void SetupTextDisplay(TZSEControl* C) { Size(C, 120, 20); }
void SetupVisualDisplay(TZSEControl* C) {
  LoadSkin(C->GetSkin(), u"COMPONENT_VISUAL", false);
  Popup(C, u"pmDisplay");
  Link(C, u"prvVisual", u"DisplayValue", u"DisplayValue");
}
void SetupStateDisplay(TZSEControl* C) {
  LoadSkin(C->GetSkin(), u"COMPONENT_STATEDISPLAY", true, 3);
  C->GetSkin()->SetHitTestMode(ihtmOpaque);
}

void SetupTabControl(TZSEControl* C) {
  TZSETabControlOptions* options = static_cast<TZSETabControl*>(C)->GetTabsOptions();
  LoadSkin(options->GetSkin(), u"COMPONENT_TABS", true, 2);
  options->GetFontAt(0)->SetColor(OpaqueColor(static_cast<TColor>(0x808080)));  // Font
  options->GetFontAt(2)->SetColor(OpaqueColor(static_cast<TColor>(0x366CC7)));  // FontActive
  Size(C, 250, 23);
}
void SetupSearchEdit(TZSEControl* C) {
  Size(C, 75, 21);
  Link(C, u"Playlist", u"QuickSearch", u"Action");
}

}  // namespace

void TZEPHSEComponentKind::Initialize(TZSEControl* Control) const {
  if (FSetup) FSetup(Control);
}

void TZEPHSEComponentKind::GetGlyph(TZCLSkinImage* Image) const {
  // Two square frames stacked: the light bar's glyph, then the dark bar's.
  Image->LoadFromResource(nullptr, FGlyph, u"BITMAP");
  Image->SetLayout(ilVertical);
  Image->SetFrameCount(Image->GetHeight() >= 2 * Image->GetWidth() ? 2 : 1);
}

String TZEPHSEComponentKind::GetDisplayName() const { return TZEPHSEComponentInfo::GetDisplayName() + FSuffix; }

const std::vector<TZEPHSEComponentEntry>& ComponentCatalogue() {
  // One line per kind, in palette order; the palette draws a separator where the group changes.
  struct Row {
    Integer Group;
    TZEPHSEComponentKind Kind;
  };
  static const Row rows[] = {
      {0, {TZSEButton::StaticClass(), u"COMPONENT_BUTTON_GLYPH", SetupButton}},
      {0, {TZSEPanel::StaticClass(), u"COMPONENT_PANEL_GLYPH", SetupPanel}},
      {0, {TZSERunningLine::StaticClass(), u"COMPONENT_RUNNINGLINE_GLYPH", SetupRunningLine}},
      {0, {TZSESwitch::StaticClass(), u"COMPONENT_SWITCH_GLYPH", SetupSwitch}},
      {0, {TZSETextDisplay::StaticClass(), u"COMPONENT_TEXT_GLYPH", SetupTextDisplay}},
      {0, {TZSETextDisplayEx::StaticClass(), u"COMPONENT_TEXTEX_GLYPH", SetupTextDisplay}},
      {1, {TZSEAnimator::StaticClass(), u"COMPONENT_ANIMATOR_GLYPH", SetupAnimator}},
      {1, {TZSEBlurredGlass::StaticClass(), u"COMPONENT_BLURREDGLASS_GLYPH", SetupBlurredGlass}},
      {1, {TZSEStateDisplay::StaticClass(), u"COMPONENT_STATEDISPLAY_GLYPH", SetupStateDisplay}},
      {2, {TZSECoverArtDisplay::StaticClass(), u"COMPONENT_COVERART_GLYPH", SetupCoverArt}},
      {2, {TZSEDigitsDisplay::StaticClass(), u"COMPONENT_DIGITS_GLYPH", SetupDigits}},
      {2, {TZSEEqualizerDisplay::StaticClass(), u"COMPONENT_EQDISPLAY_GLYPH", SetupEQDisplay}},
      {2, {TZSERating::StaticClass(), u"COMPONENT_RATING_GLYPH", SetupRating}},
      {2, {TZSETimeDisplay::StaticClass(), u"COMPONENT_TIME_GLYPH", SetupDigits}},
      {3, {TZSESpectrogramDisplay::StaticClass(), u"COMPONENT_SPECTROGRAMM_GLYPH", SetupVisualLink}},
      {3, {TZSESpectrumDisplay::StaticClass(), u"COMPONENT_SPECTRUM_GLYPH", SetupVisualLink}},
      {3, {TZSEVisualDisplay::StaticClass(), u"COMPONENT_VISUAL_GLYPH", SetupVisualDisplay}},
      {3, {TZSEWaveformDisplay::StaticClass(), u"COMPONENT_WAVEFORM_GLYPH", SetupVisualLink}},
      {4, {TZSEGauge::StaticClass(), u"COMPONENT_GAUGE_GLYPH", SetupGauge}},
      {4, {TZSESeekBar::StaticClass(), u"COMPONENT_SEEKBAR_GLYPH", SetupSeekBar}},
      {4, {TZSEScrollBar::StaticClass(), u"COMPONENT_SCROLL_H_GLYPH", SetupScrollBarH, u" (Horizontal)"}},
      {4, {TZSEScrollBar::StaticClass(), u"COMPONENT_SCROLL_V_GLYPH", SetupScrollBarV, u" (Vertical)"}},
      {4, {TZSESlider::StaticClass(), u"COMPONENT_SLIDER_H_GLYPH", SetupSliderH, u" (Horizontal)"}},
      {4, {TZSESlider::StaticClass(), u"COMPONENT_SLIDER_V_GLYPH", SetupSliderV, u" (Vertical)"}},
      {4, {TZSESliderMasked::StaticClass(), u"COMPONENT_SLIDER_M_GLYPH", SetupSliderM}},
      {5, {TZSEPageSelector::StaticClass(), u"COMPONENT_PAGESELECTOR_GLYPH", SetupPageSelector}},
      {5, {TZSETabControl::StaticClass(), u"COMPONENT_TABS_GLYPH", SetupTabControl}},
      {5, {TZSESearchEdit::StaticClass(), u"COMPONENT_SEARCHEDIT_GLYPH", SetupSearchEdit}},
  };
  static const std::vector<TZEPHSEComponentEntry> list = [] {
    std::vector<TZEPHSEComponentEntry> result;
    for (const Row& row : rows) result.push_back({row.Group, &row.Kind});
    return result;
  }();
  return list;
}

void RegisterComponentCatalogue(TZEPHSEComponentBar* Bar) {
  for (const TZEPHSEComponentEntry& entry : ComponentCatalogue()) Bar->Add(entry.Kind, entry.Group);
}
