/*
 * Supplies the designer palette with its kinds of control and gives new controls their starting
 * look. A kind's constructor only records the control class, glyph resource and name suffix;
 * Initialize later applies defaults to a control it is handed, through the small helpers at the
 * top for textures, size, binding links and popup menus. ComponentCatalogue owns one constant
 * object per kind, and RegisterComponentCatalogue passes them to a palette in list order.
 * Initialize must get a control of the kind's own class, since the casts to specific classes are
 * unchecked.
 */
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Components.h"

#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.CoverArt.h"
#include "zse/controls/ZSE.Controls.Displays.h"
#include "zse/controls/ZSE.Controls.Edit.h"
#include "zse/controls/ZSE.Controls.PageSelector.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/controls/ZSE.Controls.Rating.h"
#include "zse/controls/ZSE.Controls.RunningLine.h"
#include "zse/controls/ZSE.Controls.ScrollBar.h"
#include "zse/controls/ZSE.Controls.SeekBar.h"
#include "zse/controls/ZSE.Controls.SignalDisplays.h"
#include "zse/controls/ZSE.Controls.Sliders.h"
#include "zse/controls/ZSE.Controls.TabControl.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"

// Swaps the red and blue bytes, keeps green in place and forces alpha to FF. For example 0x366CC7
// has red C7, green 6C and blue 36, giving 0xFFC76C36. The input's top byte is dropped, so a
// system colour constant must go through ColorToRGB first.
TAlphaColor OpaqueColor(TColor Color) {
  const uint32_t c = static_cast<uint32_t>(Color);
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

namespace {

// Zero can stand for "unchanged" because no caller asks for an image of zero frames.
constexpr Integer Keep = 0;  // frame count left as the image has it

// Bitmap resource Name into the texture's own current image.
void LoadSkin(TZSETexture* Texture, const char16_t* Name, bool Vertical, Integer Frames = Keep,
              const TRect& Margins = TRect()) {
  // The update bracket must be closed on both paths: the handler ends it before rethrowing a
  // failed load, and the normal path ends it once below.
  Texture->BeginUpdate();
  try {
    // Comes before the image is fetched, so that the load goes into this texture's own image and
    // not one shared with other textures.
    Texture->MakeUnique();
    TZCLSkinImage* image = Texture->GetCurrentImage();
    // A texture with no current image gets one added to its image set, so the load below has a
    // target.
    if (!image) image = Texture->GetImageSet()->Add(96);
    image->LoadFromResource(nullptr, Name, u"BITMAP");
    // False does not force a horizontal layout; it leaves the layout as the loaded image has it.
    if (Vertical) image->SetLayout(ilVertical);
    if (Frames != Keep) image->SetFrameCount(Frames);
    // An all-zero rectangle means "not given", so this helper cannot be used to reset margins to
    // zero.
    if (Margins != TRect()) image->SetMargins(Margins);
  } catch (...) {
    Texture->EndUpdate();
    throw;
  }
  Texture->EndUpdate();
}

// The size is written through the control's place info rather than set on the control directly.
void Size(TZSEControl* C, Integer Width, Integer Height) {
  C->GetPlaceInfo()->GetSize()->SetValue(TSize(Width, Height));
}

// Source is looked up by name, SourcePin is the pin read from it, and TargetPin is the pin on C
// itself. The names are plain strings, so the compiler catches no misspelling.
void Link(TZSEControl* C, const char16_t* Source, const char16_t* SourcePin, const char16_t* TargetPin) {
  C->GetBindings()->AddLink(String(Source), String(SourcePin), String(TargetPin));
}

// Finds the menu by name in the current skin manager. Without a manager, or when the name belongs
// to nothing or to something other than a popup menu, the control's popup menu is set to null.
void Popup(TZSEControl* C, const char16_t* Name) {
  TZSEManager* manager = SkinManager();
  C->SetPopupMenu(manager ? dynamic_cast<TZCLPopupMenu*>(manager->FindObject(Name)) : nullptr);
}

// Unchecked downcast: T must be the control class, or a base of it, that the calling kind passed
// to its constructor.
template <class T>
T* As(TZSEControl* C) {
  return static_cast<T*>(C);
}

// The spectrum-like displays' feed.
void VisualLink(TZSEControl* C) {
  Link(C, u"prvVisual", u"DisplayValue", u"DisplayValue");
  // Kinds using this helper load no texture, so their starting size is given here.
  Size(C, 100, 50);
}

// Serves both scroll bar kinds, which share one control class and differ only in orientation,
// resource names, thumb margins and size.
void SetupScrollBar(TZSEControl* C, bool Vertical) {
  auto* bar = As<TZSEScrollBar>(C);
  bar->SetOrientation(Vertical ? oVertical : oHorizontal);
  // The last argument is the frame layout, not the bar's orientation: track and thumb pass false
  // for both orientations, while the buttons stack their four frames vertically in both.
  LoadSkin(C->GetSkin(), Vertical ? u"COMPONENT_SCROLL_V_BK" : u"COMPONENT_SCROLL_H_BK", false);
  LoadSkin(bar->GetSkinButtonDown(), Vertical ? u"COMPONENT_SCROLL_V_DOWN" : u"COMPONENT_SCROLL_H_DOWN", true, 4);
  LoadSkin(bar->GetSkinButtonUp(), Vertical ? u"COMPONENT_SCROLL_V_UP" : u"COMPONENT_SCROLL_H_UP", true, 4);
  // The margins lie at the two ends of the thumb along its travel: 4 at top and bottom when
  // vertical, 4 at left and right when horizontal.
  LoadSkin(bar->GetSkinThumb(), Vertical ? u"COMPONENT_SCROLL_V_THUMB" : u"COMPONENT_SCROLL_H_THUMB", false, Keep,
           Vertical ? TRect(0, 4, 0, 4) : TRect(4, 0, 4, 0));
  if (Vertical)
    Size(C, 16, 40);
  else
    Size(C, 40, 16);
}

}  // namespace

// The image passed in is overwritten with the kind's bitmap; the frame count is worked out from
// its dimensions afterwards.
void TZEPHSEComponentKind::GetGlyph(TZCLSkinImage* Image) const {
  // Two square frames stacked: the light bar's glyph, then the dark bar's.
  Image->LoadFromResource(nullptr, FGlyph, u"BITMAP");
  Image->SetLayout(ilVertical);
  // A 22 x 44 bitmap gives 44 >= 2 * 22 and so two frames; a 22 x 22 one fails the test and stays
  // a single frame, used whole.
  Image->SetFrameCount(Image->GetHeight() >= 2 * Image->GetWidth() ? 2 : 1);
}

// The suffix tells apart kinds that share a control class, such as the two scroll bars; for the
// other kinds it is empty unless their constructor gives one.
String TZEPHSEComponentKind::GetDisplayName() const { return TZEPHSEComponentInfo::GetDisplayName() + FSuffix; }

// ---- the kinds, in palette order ----

TZEPHSEComponentButtonInfo::TZEPHSEComponentButtonInfo()
    : TZEPHSEComponentKind(TZSEButton::StaticClass(), u"COMPONENT_BUTTON_GLYPH") {}
// Four vertically stacked frames, with margins of 4 on each side. No size is set, so the control
// keeps whatever it has.
void TZEPHSEComponentButtonInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_BUTTON", true, 4, TRect(4, 4, 4, 4));
}

TZEPHSEComponentPanelInfo::TZEPHSEComponentPanelInfo()
    : TZEPHSEComponentKind(TZSEPanel::StaticClass(), u"COMPONENT_PANEL_GLYPH") {}
void TZEPHSEComponentPanelInfo::Initialize(TZSEControl* C) const {
  // The scheme's colour as it is now, stored as a plain colour.
  C->SetColor(OpaqueColor(ColorToRGB(clBtnFace)));
  // The panel gets a colour and no texture, so its starting extent is stated here.
  Size(C, 100, 100);
}

TZEPHSEComponentRunningLineInfo::TZEPHSEComponentRunningLineInfo()
    : TZEPHSEComponentKind(TZSERunningLine::StaticClass(), u"COMPONENT_RUNNINGLINE_GLYPH") {}
void TZEPHSEComponentRunningLineInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_RUNNINGLINE", true, 2);
  // Already in alpha-first form (opaque white), so it needs no OpaqueColor conversion.
  C->GetFont()->SetColor(0xFFFFFFFF);
}

TZEPHSEComponentSwitchInfo::TZEPHSEComponentSwitchInfo()
    : TZEPHSEComponentKind(TZSESwitch::StaticClass(), u"COMPONENT_SWITCH_GLYPH") {}
void TZEPHSEComponentSwitchInfo::Initialize(TZSEControl* C) const {
  // The single bitmap carries eight frames, twice as many as the button's.
  LoadSkin(C->GetSkin(), u"COMPONENT_CHECKBOX", true, 8);
}

TZEPHSEComponentTextDisplayInfo::TZEPHSEComponentTextDisplayInfo()
    : TZEPHSEComponentKind(TZSETextDisplay::StaticClass(), u"COMPONENT_TEXT_GLYPH") {}
// Also the defaults of the extended text display, which inherits this method; a change here
// affects both kinds.
void TZEPHSEComponentTextDisplayInfo::Initialize(TZSEControl* C) const { Size(C, 120, 20); }

// Passes its own class and glyph through the protected inherited constructor and has no Initialize
// of its own.
TZEPHSEComponentTextDisplayExInfo::TZEPHSEComponentTextDisplayExInfo()
    : TZEPHSEComponentTextDisplayInfo(TZSETextDisplayEx::StaticClass(), u"COMPONENT_TEXTEX_GLYPH") {}

TZEPHSEComponentAnimatorInfo::TZEPHSEComponentAnimatorInfo()
    : TZEPHSEComponentKind(TZSEAnimator::StaticClass(), u"COMPONENT_ANIMATOR_GLYPH") {}
void TZEPHSEComponentAnimatorInfo::Initialize(TZSEControl* C) const {
  // Twelve frames in the layout the image already has, since false leaves the layout alone.
  LoadSkin(C->GetSkin(), u"COMPONENT_ANIMATOR", false, 12);
  As<TZSEAnimator>(C)->SetAnimationInterval(100);
}

TZEPHSEComponentBlurredGlassInfo::TZEPHSEComponentBlurredGlassInfo()
    : TZEPHSEComponentKind(TZSEBlurredGlass::StaticClass(), u"COMPONENT_BLURREDGLASS_GLYPH") {}
void TZEPHSEComponentBlurredGlassInfo::Initialize(TZSEControl* C) const {
  // No texture is loaded for this kind; size and blur level are its only defaults.
  Size(C, 100, 100);
  As<TZSEBlurredGlass>(C)->SetBlurLevel(20);
}

TZEPHSEComponentStateDisplayInfo::TZEPHSEComponentStateDisplayInfo()
    : TZEPHSEComponentKind(TZSEStateDisplay::StaticClass(), u"COMPONENT_STATEDISPLAY_GLYPH") {}
void TZEPHSEComponentStateDisplayInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_STATEDISPLAY", true, 3);
  // Hit testing is a setting of the texture, not of the control; the digits display sets the same
  // mode.
  C->GetSkin()->SetHitTestMode(ihtmOpaque);
}

TZEPHSEComponentCoverArtInfo::TZEPHSEComponentCoverArtInfo()
    : TZEPHSEComponentKind(TZSECoverArtDisplay::StaticClass(), u"COMPONENT_COVERART_GLYPH") {}
void TZEPHSEComponentCoverArtInfo::Initialize(TZSEControl* C) const {
  Size(C, 200, 200);
  // Cover art arrives through this link, so the control shows the playing file's picture without
  // further setup by the designer.
  Link(C, u"prvPlayingFileInfo", u"CoverArt", u"DisplayValue");
}

TZEPHSEComponentDigitsDisplayInfo::TZEPHSEComponentDigitsDisplayInfo()
    : TZEPHSEComponentKind(TZSEDigitsDisplay::StaticClass(), u"COMPONENT_DIGITS_GLYPH") {}
void TZEPHSEComponentDigitsDisplayInfo::Initialize(TZSEControl* C) const {
  // Thirteen stacked frames. The time display inherits this method, so both kinds depend on the
  // same bitmap and count.
  LoadSkin(C->GetSkin(), u"COMPONENT_DIGITS", true, 13);
  C->GetSkin()->SetHitTestMode(ihtmOpaque);
}

TZEPHSEComponentEQDisplayInfo::TZEPHSEComponentEQDisplayInfo()
    : TZEPHSEComponentKind(TZSEEqualizerDisplay::StaticClass(), u"COMPONENT_EQDISPLAY_GLYPH") {}
void TZEPHSEComponentEQDisplayInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_EQDISPLAY", false);
  // Both colours are alpha-first values with alpha FF, written as the setters take them; do not
  // pass them through OpaqueColor, which would swap red and blue.
  As<TZSEEqualizerDisplay>(C)->SetColorPreamp(0xFF763600);
  As<TZSEEqualizerDisplay>(C)->SetColorCurve(0xFFD06023);
  Link(C, u"prvEqualizer", u"Curve", u"Action");
}

TZEPHSEComponentRatingInfo::TZEPHSEComponentRatingInfo()
    : TZEPHSEComponentKind(TZSERating::StaticClass(), u"COMPONENT_RATING_GLYPH") {}
void TZEPHSEComponentRatingInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_RATING", false, 4);
  // The two links do separate jobs: the first supplies the rating shown, the second lets the
  // source's MarkAvailable pin drive the control's visibility.
  Link(C, u"prvPlayingFileInfo", u"Mark", u"DisplayValue");
  Link(C, u"prvPlayingFileInfo", u"MarkAvailable", u"Visibility");
}

// Differs from the digits display only in class and glyph; texture, frame count and hit-test mode
// are inherited.
TZEPHSEComponentTimeDisplayInfo::TZEPHSEComponentTimeDisplayInfo()
    : TZEPHSEComponentDigitsDisplayInfo(TZSETimeDisplay::StaticClass(), u"COMPONENT_TIME_GLYPH") {}

TZEPHSEComponentSpectrogramDisplayInfo::TZEPHSEComponentSpectrogramDisplayInfo()
    : TZEPHSEComponentKind(TZSESpectrogramDisplay::StaticClass(), u"COMPONENT_SPECTROGRAMM_GLYPH") {}
// Inherited by the waveform display, so both start with the same visual feed and 100 x 50 size.
void TZEPHSEComponentSpectrogramDisplayInfo::Initialize(TZSEControl* C) const { VisualLink(C); }

TZEPHSEComponentSpectrumInfo::TZEPHSEComponentSpectrumInfo()
    : TZEPHSEComponentKind(TZSESpectrumDisplay::StaticClass(), u"COMPONENT_SPECTRUM_GLYPH") {}
void TZEPHSEComponentSpectrumInfo::Initialize(TZSEControl* C) const { VisualLink(C); }

TZEPHSEComponentVisualDisplayInfo::TZEPHSEComponentVisualDisplayInfo()
    : TZEPHSEComponentKind(TZSEVisualDisplay::StaticClass(), u"COMPONENT_VISUAL_GLYPH") {}
// Makes the same link as VisualLink but does not call it, because that would also set a 100 x 50
// size; this kind has a texture and a popup menu instead.
void TZEPHSEComponentVisualDisplayInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_VISUAL", false);
  Popup(C, u"pmDisplay");
  Link(C, u"prvVisual", u"DisplayValue", u"DisplayValue");
}

// Reuses the spectrogram's defaults with another control class and glyph.
TZEPHSEComponentWaveFormDisplayInfo::TZEPHSEComponentWaveFormDisplayInfo()
    : TZEPHSEComponentSpectrogramDisplayInfo(TZSEWaveformDisplay::StaticClass(), u"COMPONENT_WAVEFORM_GLYPH") {}

TZEPHSEComponentGaugeInfo::TZEPHSEComponentGaugeInfo()
    : TZEPHSEComponentKind(TZSEGauge::StaticClass(), u"COMPONENT_GAUGE_GLYPH") {}
void TZEPHSEComponentGaugeInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_GAUGE", true, 2);
}

TZEPHSEComponentSeekBarInfo::TZEPHSEComponentSeekBarInfo()
    : TZEPHSEComponentKind(TZSESeekBar::StaticClass(), u"COMPONENT_SEEKBAR_GLYPH") {}
// The most heavily wired kind: five links feed it from the playing file and the player state, and
// colours, time labels, popup menu and waveform insets follow. No texture is loaded.
void TZEPHSEComponentSeekBarInfo::Initialize(TZSEControl* C) const {
  auto* bar = As<TZSESeekBar>(C);
  Size(C, 100, 50);
  Link(C, u"prvPlayingFileInfo", u"Waveform", u"Waveform");
  // Position and duration come from one source but go to separate pins, DisplayValue1 and
  // DisplayValue2; swapping the targets would exchange the two values.
  Link(C, u"prvPlayerState", u"TrackPosition", u"DisplayValue1");
  Link(C, u"prvPlayerState", u"TrackDuration", u"DisplayValue2");
  // The seek bar registers its selection pin under exactly this name.
  Link(C, u"prvPlayerState", u"TrackSelection", u"Seleciton");
  Link(C, u"prvPlayerState", u"Action", u"Action");
  C->SetColor(0xFF000000);
  // All three colour bytes are equal, so the red and blue swap changes nothing: the result is
  // 0xFF808080.
  bar->SetColorProgress(OpaqueColor(static_cast<TColor>(0x808080)));
  // Alpha 78 is 120 of 255, a yellow at about 47 percent, so what lies beneath the selection can
  // show through. The selection's progress colour below is fully opaque.
  bar->SetColorSelection(0x78FFFF00);
  bar->SetColorSelectionProgress(0xFF999464);
  TZSESliderTextLabels* labels = bar->GetTextLabels();
  labels->GetFont(0)->SetColor(0xFFFFFFFF);
  // Both labels start with the same time format; a designer can change either one on its own.
  labels->SetTemplate1(u"%time(HMS;:;Z)");
  labels->SetTemplate2(u"%time(HMS;:;Z)");
  labels->GetOverlayColor()->SetValue(0xFF000000);
  labels->GetOffsets()->SetValue(TRect(4, 4, 4, 4));
  Popup(C, u"pmJump");
  // Same inset of 4 on each side as the text labels, but held separately, so changing one does not
  // move the other.
  bar->GetWaveform()->GetOffsets()->SetValue(TRect(4, 4, 4, 4));
}

TZEPHSEComponentScrollBarHorzInfo::TZEPHSEComponentScrollBarHorzInfo()
    : TZEPHSEComponentKind(TZSEScrollBar::StaticClass(), u"COMPONENT_SCROLL_H_GLYPH", u" (Horizontal)") {}
// False selects the horizontal resources, thumb margins and the 40 x 16 size.
void TZEPHSEComponentScrollBarHorzInfo::Initialize(TZSEControl* C) const { SetupScrollBar(C, false); }

TZEPHSEComponentScrollBarInfo::TZEPHSEComponentScrollBarInfo()
    : TZEPHSEComponentKind(TZSEScrollBar::StaticClass(), u"COMPONENT_SCROLL_V_GLYPH", u" (Vertical)") {}
void TZEPHSEComponentScrollBarInfo::Initialize(TZSEControl* C) const { SetupScrollBar(C, true); }

TZEPHSEComponentSliderHInfo::TZEPHSEComponentSliderHInfo()
    : TZEPHSEComponentKind(TZSESlider::StaticClass(), u"COMPONENT_SLIDER_H_GLYPH", u" (Horizontal)") {}
// Orientation is not set here, so this kind relies on the slider class starting out horizontal.
void TZEPHSEComponentSliderHInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_SLIDER_H", true, 2, TRect(2, 2, 2, 2));
}

TZEPHSEComponentSliderVInfo::TZEPHSEComponentSliderVInfo()
    : TZEPHSEComponentKind(TZSESlider::StaticClass(), u"COMPONENT_SLIDER_V_GLYPH", u" (Vertical)") {}
void TZEPHSEComponentSliderVInfo::Initialize(TZSEControl* C) const {
  // Needed because both slider kinds create the same class; without it the vertical texture would
  // sit on a slider of the default orientation.
  As<TZSESlider>(C)->SetOrientation(oVertical);
  LoadSkin(C->GetSkin(), u"COMPONENT_SLIDER_V", true, 2, TRect(2, 2, 2, 2));
}

TZEPHSEComponentSliderMInfo::TZEPHSEComponentSliderMInfo()
    : TZEPHSEComponentKind(TZSESliderMasked::StaticClass(), u"COMPONENT_SLIDER_M_GLYPH") {}
void TZEPHSEComponentSliderMInfo::Initialize(TZSEControl* C) const {
  // Nine stacked frames, unlike the two of the plain sliders, and no margins.
  LoadSkin(C->GetSkin(), u"COMPONENT_SLIDER_M", true, 9);
}

TZEPHSEComponentPageSelectorInfo::TZEPHSEComponentPageSelectorInfo()
    : TZEPHSEComponentKind(TZSEPageSelector::StaticClass(), u"COMPONENT_PAGESELECTOR_GLYPH") {}
void TZEPHSEComponentPageSelectorInfo::Initialize(TZSEControl* C) const {
  LoadSkin(C->GetSkin(), u"COMPONENT_PAGESELECTOR", true, 2);
  // Ties the selector to the playlist manager through the Action pins at both ends.
  Link(C, u"prvPlaylistManager", u"Action", u"Action");
}

TZEPHSEComponentTabControlInfo::TZEPHSEComponentTabControlInfo()
    : TZEPHSEComponentKind(TZSETabControl::StaticClass(), u"COMPONENT_TABS_GLYPH") {}
void TZEPHSEComponentTabControlInfo::Initialize(TZSEControl* C) const {
  TZSETabControlOptions* options = As<TZSETabControl>(C)->GetTabsOptions();
  // The texture belongs to the tab options object, not to the control's own skin that most other
  // kinds load into.
  LoadSkin(options->GetSkin(), u"COMPONENT_TABS", true, 2);
  options->GetFontAt(0)->SetColor(OpaqueColor(static_cast<TColor>(0x808080)));  // Font
  options->GetFontAt(2)->SetColor(OpaqueColor(static_cast<TColor>(0x366CC7)));  // FontActive
  Size(C, 250, 23);
}

TZEPHSEComponentSearchEditInfo::TZEPHSEComponentSearchEditInfo()
    : TZEPHSEComponentKind(TZSESearchEdit::StaticClass(), u"COMPONENT_SEARCHEDIT_GLYPH") {}
void TZEPHSEComponentSearchEditInfo::Initialize(TZSEControl* C) const {
  Size(C, 75, 21);
  // The source here is an object named "Playlist", not one of the "prv" sources the other kinds
  // link to.
  Link(C, u"Playlist", u"QuickSearch", u"Action");
}

// Builds everything on the first call and returns the same list afterwards. The list holds plain
// pointers to the function's static kinds, and being declared after them it is destroyed before
// them, so its pointers stay valid for its whole life.
const std::vector<TZEPHSEComponentEntry>& ComponentCatalogue() {
  // The kinds live as long as the program; the palette draws a separator where the group changes.
  static const TZEPHSEComponentButtonInfo button;
  static const TZEPHSEComponentPanelInfo panel;
  static const TZEPHSEComponentRunningLineInfo runningLine;
  static const TZEPHSEComponentSwitchInfo switchKind;
  static const TZEPHSEComponentTextDisplayInfo textDisplay;
  static const TZEPHSEComponentTextDisplayExInfo textDisplayEx;
  static const TZEPHSEComponentAnimatorInfo animator;
  static const TZEPHSEComponentBlurredGlassInfo blurredGlass;
  static const TZEPHSEComponentStateDisplayInfo stateDisplay;
  static const TZEPHSEComponentCoverArtInfo coverArt;
  static const TZEPHSEComponentDigitsDisplayInfo digitsDisplay;
  static const TZEPHSEComponentEQDisplayInfo eqDisplay;
  static const TZEPHSEComponentRatingInfo rating;
  static const TZEPHSEComponentTimeDisplayInfo timeDisplay;
  static const TZEPHSEComponentSpectrogramDisplayInfo spectrogramDisplay;
  static const TZEPHSEComponentSpectrumInfo spectrum;
  static const TZEPHSEComponentVisualDisplayInfo visualDisplay;
  static const TZEPHSEComponentWaveFormDisplayInfo waveFormDisplay;
  static const TZEPHSEComponentGaugeInfo gauge;
  static const TZEPHSEComponentSeekBarInfo seekBar;
  static const TZEPHSEComponentScrollBarHorzInfo scrollBarHorz;
  static const TZEPHSEComponentScrollBarInfo scrollBar;
  static const TZEPHSEComponentSliderHInfo sliderH;
  static const TZEPHSEComponentSliderVInfo sliderV;
  static const TZEPHSEComponentSliderMInfo sliderM;
  static const TZEPHSEComponentPageSelectorInfo pageSelector;
  static const TZEPHSEComponentTabControlInfo tabControl;
  static const TZEPHSEComponentSearchEditInfo searchEdit;
  // Entries of a group must stay next to each other: the six groups, 0 to 5, give five changes and
  // so five separators, and an entry placed among another group would add more. A new kind needs
  // both a static object above and an entry here.
  static const std::vector<TZEPHSEComponentEntry> list = {
      {0, &button},        {0, &panel},         {0, &runningLine},     {0, &switchKind},   {0, &textDisplay},
      {0, &textDisplayEx}, {1, &animator},      {1, &blurredGlass},    {1, &stateDisplay}, {2, &coverArt},
      {2, &digitsDisplay}, {2, &eqDisplay},     {2, &rating},          {2, &timeDisplay},  {3, &spectrogramDisplay},
      {3, &spectrum},      {3, &visualDisplay}, {3, &waveFormDisplay}, {4, &gauge},        {4, &seekBar},
      {4, &scrollBarHorz}, {4, &scrollBar},     {4, &sliderH},         {4, &sliderV},      {4, &sliderM},
      {5, &pageSelector},  {5, &tabControl},    {5, &searchEdit},
  };
  return list;
}

// Bar must not be null. Nothing here checks for kinds already added, so a second call on the same
// palette passes the whole list again.
void RegisterComponentCatalogue(TZEPHSEComponentBar* Bar) {
  for (const TZEPHSEComponentEntry& entry : ComponentCatalogue()) Bar->Add(entry.Kind, entry.Group);
}
