// The playlist view's resources, its painter and the two shared row layouts.

#include <algorithm>
#include <cstdlib>

#include "zse/controls/ZSE.Controls.Playlist.View.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace {

// Colours that IsNoColor accepts are skipped here, so callers can pass an unset palette entry
// without testing it first. Radius is taken in pixels; the callers that round corners scale it
// beforehand.
void Fill(TZSERenderBuffer* Target, const TRect& R, TAlphaColor Color, Integer Radius = 0) {
  if (!TZSEPlaylistViewPainter::IsNoColor(Color)) Target->FillRoundRect(R, Color, Radius);
}

// Seconds, minutes, hours and days without the leading zero parts: 3:45, 1:02:03.
String PlaylistDuration(Int64 Milliseconds) {
  // The formatter works in seconds, hence the division: 225000 ms becomes 225.0 and prints as
  // 3:45.
  return TZCLTimeFormat::Format(static_cast<Single>(Milliseconds) / 1000.0f,
                                TimePart(tpSeconds) | TimePart(tpMinutes) | TimePart(tpHours) | TimePart(tpDays),
                                u":", true);
}

// A positive duration wins even for an internet stream; a stream without one shows "Radio", and
// anything else an empty string. DurationWidth() reserves room for the same word, so change both
// together.
String EntryDurationText(TZEPHPlaylistItem* Entry) {
  const Int64 duration = Entry->GetStreamInfo().Duration;
  if (duration > 0) return PlaylistDuration(duration);
  if (Entry->HasItemFlag(zpifIsInternetStream)) return u"Radio";
  return String();
}

// The state family of a selected row: Inactive in an unfocused view, Focused on the focused row.
Integer SelectedVariant(TZSEPlaylistView* View, Byte State) {
  // The result is an offset added to the first state of a selected family, so palettes and fonts
  // must keep the order plain, focused, inactive. View focus is tested first: a focused row in an
  // unfocused view gives 2, not 1.
  if (!View->IsFocusedView()) return 2;
  return (State & zpvsFocused) ? 1 : 0;
}

// Marks are kept by the file manager; there is none before the media units start or after
// they end.
bool RatingsSupported() {
  try {
    // Asking for the manager can throw as well as return null, and both count as no ratings. The
    // layouts then reserve no room for marks, which also stops them from being drawn or hit.
    return GetFileManager() != nullptr;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// ---- resources -------------------------------------------------------------------------------

TZSEPlaylistViewCustomResources::TZSEPlaylistViewCustomResources(TObject* AOwner, TZSEOptionsChangeEvent AOnChange, Integer ACount)
    : TZSEOptionsPersistent(AOwner, AOnChange) {
  // The number of colours is settled here, and the destructor frees them. Derived palettes address
  // them by position.
  for (Integer i = 0; i < ACount; ++i) FColors.push_back(Create<TZCLResourceColor>(this));
}

TZSEPlaylistViewCustomResources::~TZSEPlaylistViewCustomResources() {
  for (TZCLResourceColor* color : FColors) Free(color);
}

void TZSEPlaylistViewCustomResources::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZSEPlaylistViewCustomResources*>(Source);
  // The cast accepts any palette derived from this class, and item and header palettes need not
  // have the same number of colours. Without the size test the loop below could read past the end
  // of the source's list.
  if (source == nullptr || source->FColors.size() != FColors.size()) {
    TZSEOptionsPersistent::Assign(Source);
    return;
  }
  for (size_t i = 0; i < FColors.size(); ++i) FColors[i]->Assign(source->FColors[i]);
  SetCornerRadius(source->FCornerRadius);
}

void TZSEPlaylistViewCustomResources::SetDefaults() {
  // Derived palettes call this first and then set their own colours, so whatever they leave alone
  // keeps its reset value.
  for (TZCLResourceColor* color : FColors) color->Reset();
  SetCornerRadius(0);
}

void TZSEPlaylistViewCustomResources::SetCornerRadius(Integer Value) {
  // Writing the radius it already has raises no change notification, which keeps Assign() and
  // SetDefaults() quiet when nothing differs.
  if (Value == FCornerRadius) return;
  FCornerRadius = Value;
  Changed();
}

void TZSEPlaylistViewResourcesItemBackgroundColors::DeclareProperties(
    TClassDeclaration<TZSEPlaylistViewResourcesItemBackgroundColors>& D) {
  using T = TZSEPlaylistViewResourcesItemBackgroundColors;
  D.Property(u"CornerRadius", &T::GetCornerRadius, &T::SetCornerRadius).Default(0);
  // A name's position is the index given to GetColor, so this order has to match the enumeration.
  // DrawItemBackground() also adds 0, 1 or 2 to PlayingSelected and Selected, so each of those
  // must be followed directly by its Focused and Inactive entries.
  const Char* names[] = {u"Normal", u"Normal2", u"Playing", u"PlayingSelected", u"PlayingSelectedFocused",
                         u"PlayingSelectedInactive", u"Selected", u"SelectedFocused", u"SelectedInactive"};
  for (Integer i = 0; i < Count; ++i) D.Property(names[i], i, &T::GetColor, &T::SetColor);
}

void TZSEPlaylistViewResourcesItemBackgroundColors::SetDefaults() {
  TZSEPlaylistViewCustomResources::SetDefaults();
  // The three selected states share one colour, so by default a row looks the same whether or not
  // the view has focus. Normal and Normal2 are not set here and stay as the base reset left them.
  for (Integer i : {Selected, SelectedFocused, SelectedInactive}) GetColor(i)->SetValue(0xFFA6CAF0);
  for (Integer i : {PlayingSelected, PlayingSelectedFocused, PlayingSelectedInactive}) GetColor(i)->SetValue(0xFFC0C0C0);
  GetColor(Playing)->SetValue(0xFF808080);
}

void TZSEPlaylistViewResourcesHeaderBackgroundColors::DeclareProperties(
    TClassDeclaration<TZSEPlaylistViewResourcesHeaderBackgroundColors>& D) {
  using T = TZSEPlaylistViewResourcesHeaderBackgroundColors;
  D.Property(u"CornerRadius", &T::GetCornerRadius, &T::SetCornerRadius).Default(0);
  D.Property(u"Selected", Integer(Selected), &T::GetColor, &T::SetColor);
  D.Property(u"SelectedFocused", Integer(SelectedFocused), &T::GetColor, &T::SetColor);
  D.Property(u"SelectedInactive", Integer(SelectedInactive), &T::GetColor, &T::SetColor);
}

void TZSEPlaylistViewResourcesItemFonts::DeclareProperties(TClassDeclaration<TZSEPlaylistViewResourcesItemFonts>& D) {
  using T = TZSEPlaylistViewResourcesItemFonts;
  // ItemFontIndex() computes positions in this list: 0 is dead, 1 to 3 dead and selected, 4
  // normal, 5 playing, 6 to 8 playing and selected, 9 to 11 selected. Moving a name would attach a
  // stored font to another row state.
  const Char* names[] = {u"Dead",     u"DeadSelected",    u"DeadSelectedFocused",    u"DeadSelectedInactive",
                         u"Normal",   u"Playing",         u"PlayingSelected",        u"PlayingSelectedFocused",
                         u"PlayingSelectedInactive", u"Selected", u"SelectedFocused", u"SelectedInactive"};
  for (Integer i = 0; i < Count; ++i) D.Property(names[i], i, &T::GetFontAt, &T::SetFontAt);
}

void TZSEPlaylistViewResourcesHeaderFonts::DeclareProperties(TClassDeclaration<TZSEPlaylistViewResourcesHeaderFonts>& D) {
  using T = TZSEPlaylistViewResourcesHeaderFonts;
  // HeaderFont() returns these positions as plain numbers, so the order is fixed: 0 normal, 1
  // selected, 2 focused, 3 inactive.
  const Char* names[] = {u"Normal", u"Selected", u"SelectedFocused", u"SelectedInactive"};
  for (Integer i = 0; i < 4; ++i) D.Property(names[i], i, &T::GetFontAt, &T::SetFontAt);
}

TZSEPlaylistViewResources::TZSEPlaylistViewResources(TObject* AOwner, TZSEOptionsChangeEvent AOnChange)
    : TZSEOptionsPersistent(AOwner, AOnChange) {
  // Palettes and font sets report through this handler, while the four rectangles report through
  // the one below.
  const TZSEOptionsChangeEvent group(this, &TZSEPlaylistViewResources::GroupChanged);
  const TNotifyEvent part(this, &TZSEPlaylistViewResources::PartChanged);
  // The loop variable is a reference to the pointer, so the assignment fills the member array and
  // not a copy.
  for (TZSETexture*& texture : FTextures)
    texture = Create<TZSETexture>(AOwner, TZSETextureChangeEvent(this, &TZSEPlaylistViewResources::TextureChanged));
  for (TZCLResourceColor*& color : FColors) color = Create<TZCLResourceColor>(this);
  // The rectangles hold unscaled units; the painter scales them on each read through ScaledRect().
  FContentOffsets = Create<TZCLRect>(part, TRect(4, 4, 4, 4));
  FDisplayAreaOffsets = Create<TZCLRect>(part);
  FDisplayAreaOffsets->OnValidate = TZCLRectValidateEvent(this, &TZSEPlaylistViewResources::ValidateDisplayArea);
  FHeaderIndents = Create<TZCLRect>(part, TRect(2, 2, 2, 2));
  FItemIndents = Create<TZCLRect>(part, TRect(2, 2, 2, 2));
  FItemBackgroundColors = Create<TZSEPlaylistViewResourcesItemBackgroundColors>(this, group);
  FHeaderBackgroundColors = Create<TZSEPlaylistViewResourcesHeaderBackgroundColors>(this, group);
  FHeaderFonts = Create<TZSEPlaylistViewResourcesHeaderFonts>(this, group);
  FItemLine1Fonts = Create<TZSEPlaylistViewResourcesItemFonts>(this, group);
  FItemLine2Fonts = Create<TZSEPlaylistViewResourcesItemFonts>(this, group);
  // Creating fonts and applying defaults both raise changes. The open batch only records them, so
  // the owner is not called while this object is still being built.
  BeginUpdate();
  // Every font exists from the start: one made on demand would report a change while drawing.
  for (Integer i = 0; i < TZSEPlaylistViewResourcesItemFonts::Count; ++i) {
    FItemLine1Fonts->GetFont(i);
    FItemLine2Fonts->GetFont(i);
  }
  for (Integer i = 0; i < 4; ++i) FHeaderFonts->GetFont(i);
  SetDefaults();
  // SetDefaults() has set the pending mark through Changed(). Clearing it before the batch closes
  // lets the constructor end without any notification.
  FPending = false;
  EndUpdate();
}

TZSEPlaylistViewResources::~TZSEPlaylistViewResources() {
  // No EndUpdate() follows, so for the rest of the destruction Changed() can do no more than set
  // FPending.
  ++FUpdateCount;  // nothing is told while the parts go
  for (TZSETexture* texture : FTextures) Free(texture);
  for (TZCLResourceColor* color : FColors) Free(color);
  Free(FContentOffsets);
  Free(FDisplayAreaOffsets);
  Free(FHeaderIndents);
  Free(FItemIndents);
  Free(FItemBackgroundColors);
  Free(FHeaderBackgroundColors);
  Free(FHeaderFonts);
  Free(FItemLine1Fonts);
  Free(FItemLine2Fonts);
}

void TZSEPlaylistViewResources::DeclareProperties(TClassDeclaration<TZSEPlaylistViewResources>& D) {
  using T = TZSEPlaylistViewResources;
  // One getter serves the whole texture array, and the index passed here picks the slot. Textures
  // and font sets are declared without a setter, so they are edited in place and not replaced.
  D.Property(u"Background", Integer(BackgroundTexture), &T::GetTextureAt);
  D.Property(u"BackgroundColor", Integer(BackgroundColorIndex), &T::GetColorAt, &T::SetColor);
  D.Property(u"ContentOffsets", &T::GetContentOffsets, &T::SetContentOffsets);
  D.Property(u"DisplayAreaOffsets", &T::GetDisplayAreaOffsets, &T::SetDisplayAreaOffsets);
  D.Property(u"FocusRectColor", Integer(FocusRectColorIndex), &T::GetColorAt, &T::SetColor);
  D.Property(u"HeaderBackground", Integer(HeaderBackgroundTexture), &T::GetTextureAt);
  D.Property(u"HeaderBackgroundColors", &T::GetHeaderBackgroundColors, &T::SetHeaderBackgroundColors);
  // The declared default has to agree with the value SetDefaults() applies.
  D.Property(u"HeaderExpandButtonPosition", &T::GetHeaderExpandButtonPosition, &T::SetHeaderExpandButtonPosition)
      .Default(ebpLeft);
  D.Property(u"HeaderExpandButtons", Integer(HeaderExpandButtonsTexture), &T::GetTextureAt);
  D.Property(u"HeaderFonts", &T::GetHeaderFonts);
  D.Property(u"HeaderIndents", &T::GetHeaderIndents, &T::SetHeaderIndents);
  D.Property(u"HeaderSwitches", Integer(HeaderSwitchesTexture), &T::GetTextureAt);
  D.Property(u"ItemBackground", Integer(ItemBackgroundTexture), &T::GetTextureAt);
  D.Property(u"ItemBackgroundColors", &T::GetItemBackgroundColors, &T::SetItemBackgroundColors);
  D.Property(u"ItemIndents", &T::GetItemIndents, &T::SetItemIndents);
  D.Property(u"ItemLine1Fonts", &T::GetItemLine1Fonts);
  D.Property(u"ItemLine2Fonts", &T::GetItemLine2Fonts);
  D.Property(u"ItemLine2Offset", &T::GetItemLine2Offset, &T::SetItemLine2Offset).Default(0);
  D.Property(u"ItemMarks", Integer(ItemMarksTexture), &T::GetTextureAt);
  D.Property(u"ItemSwitches", Integer(ItemSwitchesTexture), &T::GetTextureAt);
  D.Property(u"IncSearchColor", Integer(IncSearchColorIndex), &T::GetColorAt, &T::SetColor);
  D.Property(u"IncSearchTextColor", Integer(IncSearchTextColorIndex), &T::GetColorAt, &T::SetColor);
  D.Property(u"OverlayColor", Integer(OverlayColorIndex), &T::GetColorAt, &T::SetColor);
  D.Property(u"SelectionRectColor", Integer(SelectionRectColorIndex), &T::GetColorAt, &T::SetColor);
}

void TZSEPlaylistViewResources::SetDefaults() {
  // Many parts report while they are reset; the batch folds this into one notification. The method
  // may run inside another batch, as it does in the constructor, and then the outer one decides
  // when to report.
  BeginUpdate();
  for (TZSETexture* texture : FTextures) texture->Reset();
  for (TZCLResourceColor* color : FColors) color->Reset();
  // These three come after the general reset because it would otherwise overwrite them.
  FColors[BackgroundColorIndex]->SetValue(0xFFAAAAAA);
  FColors[FocusRectColorIndex]->SetValue(0);
  FColors[OverlayColorIndex]->SetValue(0);
  FContentOffsets->Reset();
  FDisplayAreaOffsets->Reset();
  FHeaderIndents->Reset();
  FItemIndents->Reset();
  FItemBackgroundColors->SetDefaults();
  FHeaderBackgroundColors->SetDefaults();
  SetHeaderExpandButtonPosition(ebpLeft);
  SetItemLine2Offset(0);
  // Called explicitly so that a notification goes out even if none of the parts found a
  // difference.
  Changed();
  EndUpdate();
}

void TZSEPlaylistViewResources::Assign(TPersistent* Source) {
  // Only contents are copied, part by part. This object keeps its own textures, colours and fonts,
  // so pointers to them stay valid. A source of another class, or null, is left to the base class.
  auto* source = dynamic_cast<TZSEPlaylistViewResources*>(Source);
  if (source == nullptr) {
    TZSEOptionsPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  // Textures and colours are arrays of fixed size, so two objects of this class match index for
  // index and need no size test.
  for (Integer i = 0; i < TextureCount; ++i) FTextures[i]->Assign(source->FTextures[i]);
  for (Integer i = 0; i < ColorCount; ++i) FColors[i]->Assign(source->FColors[i]);
  FContentOffsets->Assign(source->FContentOffsets);
  FDisplayAreaOffsets->Assign(source->FDisplayAreaOffsets);
  FHeaderIndents->Assign(source->FHeaderIndents);
  FItemIndents->Assign(source->FItemIndents);
  FItemBackgroundColors->Assign(source->FItemBackgroundColors);
  FHeaderBackgroundColors->Assign(source->FHeaderBackgroundColors);
  FHeaderFonts->Assign(source->FHeaderFonts);
  FItemLine1Fonts->Assign(source->FItemLine1Fonts);
  FItemLine2Fonts->Assign(source->FItemLine2Fonts);
  SetHeaderExpandButtonPosition(source->FHeaderExpandButtonPosition);
  SetItemLine2Offset(source->FItemLine2Offset);
  Changed();
  EndUpdate();
}

void TZSEPlaylistViewResources::Changed() {
  // Inside a batch the change is noted and held back; the EndUpdate() that brings the count to
  // zero passes it on.
  if (FUpdateCount > 0) {
    FPending = true;
    return;
  }
  TZSEOptionsPersistent::Changed();
}

void TZSEPlaylistViewResources::EndUpdate() {
  // Batches nest. With two open and a change made, the first call goes from 2 to 1 and stays
  // silent, the second reaches 0 and sends one notification. A surplus call at zero is ignored.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FPending) {
    // Cleared before the notification, so a listener that opens a new batch does not inherit the
    // old mark.
    FPending = false;
    Changed();
  }
}

void TZSEPlaylistViewResources::SetHeaderExpandButtonPosition(TZEPHPlaylistHeaderExpandButtonPosition Value) {
  if (Value == FHeaderExpandButtonPosition) return;
  FHeaderExpandButtonPosition = Value;
  Changed();
}

// The offset is kept unscaled; the painter's ItemLine2Offset() applies the scale. It may be
// changed without touching the row layout here, which picks it up when it is next calculated.
void TZSEPlaylistViewResources::SetItemLine2Offset(Integer Value) {
  if (Value == FItemLine2Offset) return;
  FItemLine2Offset = Value;
  Changed();
}

// ---- painter ---------------------------------------------------------------------------------

TZSEPlaylistViewPainter::TZSEPlaylistViewPainter(TZSEPlaylistView* AView)
    : TZSEPlaylistViewPersistent(AView), FLineFont(new TZCLFont()) {}

TZSEPlaylistViewPainter::~TZSEPlaylistViewPainter() { Free(FLineFont); }

// The resources are asked from the view on each call, so the painter holds no pointer that could
// go stale if the view changed them.
TZSEPlaylistViewResources* TZSEPlaylistViewPainter::Res() const { return FView->GetResources(); }

// Selection frame colour, search colours and text metrics are cached here. This has to run after a
// resource change and before the next layout or paint, or those will use the old values; the other
// colours are read directly when drawing.
void TZSEPlaylistViewPainter::ResourcesChanged() {
  TZSEPlaylistViewResources* res = Res();
  const TAlphaColor selection = res->GetColor(TZSEPlaylistViewResources::SelectionRectColorIndex)->GetValue();
  // With no selection colour set, the frame borrows the background of a focused selected row, so
  // it matches the rows it marks.
  FSelectionFrameColor =
      IsNoColor(selection)
          ? res->GetItemBackgroundColors()->GetColorValue(TZSEPlaylistViewResourcesItemBackgroundColors::SelectedFocused)
          : selection;
  const TAlphaColor text = res->GetColor(TZSEPlaylistViewResources::IncSearchTextColorIndex)->GetValue();
  // claDefault means the skin gave no colour. The pair then falls back to dark blue text on
  // yellow, each half on its own, so a skin may set just one of them.
  FIncSearchTextColor = text == claDefault ? 0xFF000080 : text;
  const TAlphaColor back = res->GetColor(TZSEPlaylistViewResources::IncSearchColorIndex)->GetValue();
  FIncSearchBackColor = back == claDefault ? 0xFFFFFF00 : back;
  CalculateMetrics();
}

void TZSEPlaylistViewPainter::UpdateLineFont() {
  // Builds one worst-case font for measuring columns: the greatest height of the twelve line fonts
  // joined with the styles of them all. Column widths taken with it do not change when a row
  // becomes selected or starts playing.
  TZSEPlaylistViewResourcesItemFonts* fonts = Res()->GetItemLine1Fonts();
  Integer height = 0;
  TFontStyles styles;
  for (Integer i = 0; i < TZSEPlaylistViewResourcesItemFonts::Count; ++i) {
    const TZCLFont* font = TextFont(fonts->GetFont(i));
    // Font heights may be negative, so sizes are compared and the sign of the winner is kept: -11
    // and -13 give -13.
    if (std::abs(font->GetHeight()) > std::abs(height)) height = font->GetHeight();
    styles = styles + font->GetStyle();
  }
  // The normal font supplies the face and other attributes. It must be copied before height and
  // style are set, because the copy would overwrite them.
  FLineFont->Assign(TextFont(fonts->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal)));
  FLineFont->SetHeight(height);
  FLineFont->SetStyle(styles);
}

void TZSEPlaylistViewPainter::CalculateMetrics() {
  TZSEPlaylistViewResources* res = Res();
  // Comes first because the digit widths below are measured with FLineFont.
  UpdateLineFont();
  // "Qq" is measured because it reaches both above and below the base line. The normal header font
  // alone decides the text height.
  const Integer header = TextExtent(res->GetHeaderFonts()->GetFont(0), u"Qq").cy;
  // The tallest of switch, expand button and text sets the content height, plus two scaled units.
  // Heights of 16, 9 and 14 at a scale of 1 give 18. A missing texture counts as 0.
  FHeaderContentHeight = std::max({FrameSize(TZSEPlaylistViewResources::HeaderSwitchesTexture).cy,
                                   FrameSize(TZSEPlaylistViewResources::HeaderExpandButtonsTexture).cy, header}) +
                         Scale(2);
  // The tallest of the line fonts sets the line.
  FLineHeight = 0;
  // Each state's own font is measured, so a row need not change height when its state changes.
  for (Integer i = 0; i < TZSEPlaylistViewResourcesItemFonts::Count; ++i)
    FLineHeight = std::max(FLineHeight, TextExtent(res->GetItemLine1Fonts()->GetFont(i), u"Qq").cy);
  // In modes above cmv300 the marks can make the line taller than its text; in older modes they do
  // not affect it.
  if (TZSEControl::CompatibilityMode() > cmv300)
    FLineHeight = std::max(FLineHeight, FrameSize(TZSEPlaylistViewResources::ItemMarksTexture).cy);
  // The widest digit stands for all ten, so a column of numbers keeps its width whatever digits it
  // shows.
  FDigitWidth = 0;
  for (Char digit = u'0'; digit <= u'9'; ++digit)
    FDigitWidth = std::max(FDigitWidth, MeasureTextSize(FLineFont, String(1, digit)).cx);
}

Integer TZSEPlaylistViewPainter::MeasureDigits(const String& Text) const {
  // Digits are counted at the widest digit's width and the remaining characters are measured
  // together as one string. For 12:34 with digits of 7 pixels and a colon of 3 the result is 4 * 7
  // + 3 = 31. CalculateMetrics() must have run before, as it sets FDigitWidth.
  String others;
  Integer digits = 0;
  for (Char c : Text) {
    if (c >= u'0' && c <= u'9')
      ++digits;
    else
      others += c;
  }
  const Integer rest = others.empty() ? 0 : MeasureTextSize(FLineFont, others).cx;
  return digits * FDigitWidth + rest;
}

TRect TZSEPlaylistViewPainter::ScaledRect(const TZCLRect* Rect) const {
  // Scaling happens on reading, side by side, so the stored rectangle stays independent of the
  // screen's DPI.
  const TRect r = Rect->GetValue();
  return TRect(Scale(r.Left), Scale(r.Top), Scale(r.Right), Scale(r.Bottom));
}

TRect TZSEPlaylistViewPainter::ContentOffsets() const { return ScaledRect(Res()->GetContentOffsets()); }

TRect TZSEPlaylistViewPainter::DisplayAreaOffsets() const { return ScaledRect(Res()->GetDisplayAreaOffsets()); }

TRect TZSEPlaylistViewPainter::HeaderIndents() const { return ScaledRect(Res()->GetHeaderIndents()); }

TRect TZSEPlaylistViewPainter::ItemIndents() const { return ScaledRect(Res()->GetItemIndents()); }

Integer TZSEPlaylistViewPainter::ItemLine2Offset() const { return Scale(Res()->GetItemLine2Offset()); }

TSize TZSEPlaylistViewPainter::FrameSize(Integer Texture) const {
  TZSETexture* texture = Res()->GetTexture(Texture);
  // An empty texture reports a zero size, so layout code can add it or take a maximum without
  // testing for a texture.
  return texture->IsEmpty() ? TSize() : texture->GetFrameSize();
}

Integer TZSEPlaylistViewPainter::HeaderBottomGap() const {
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::HeaderBackgroundTexture);
  // Without a texture the gap leaves room for the line DrawHeaderBackground() draws under an
  // expanded header. With one, its own bottom content offset decides.
  return texture->IsEmpty() ? Scale(3) : texture->GetContentOffsets().Bottom;
}

void TZSEPlaylistViewPainter::DrawBackground(TZSERenderBuffer* Target, const TRect& R) {
  // The colour goes under the texture and shows wherever the texture lets it through.
  Fill(Target, R, Res()->GetColor(TZSEPlaylistViewResources::BackgroundColorIndex)->GetValue());
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::BackgroundTexture);
  if (!texture->IsEmpty()) Target->DrawTexture(R, texture, 0, 255);
}

void TZSEPlaylistViewPainter::DrawForeground(TZSERenderBuffer* Target, const TRect& R) {
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::BackgroundTexture);
  // The background texture may carry a second frame, meant to lie over the content; with a single
  // frame nothing is drawn.
  if (!texture->IsEmpty() && texture->GetFrameCount() > 1) Target->DrawTexture(R, texture, 1, 255);
}

void TZSEPlaylistViewPainter::DrawOverlay(TZSERenderBuffer* Target, const TRect& R) {
  // The overlay needs a background texture or at least mode cmv400.
  if (Res()->GetTexture(TZSEPlaylistViewResources::BackgroundTexture)->IsEmpty() &&
      TZSEControl::CompatibilityMode() < cmv400)
    return;
  TZSEPlaylistViewItemList* items = FView->GetItems();
  // The first and last items are read below, so an empty list has to leave here.
  if (items->GetCount() == 0) return;
  const TRect offsets = ContentOffsets();
  TRect r(R.Left + offsets.Left, R.Top + offsets.Top, R.Right - offsets.Right, R.Bottom - offsets.Bottom);
  r.Inflate(Scale(2), Scale(2));
  // The area grows to take in the first and last items even when they lie outside the viewport.
  // With a content area of 4 to 296 and a scale of 1, inflating gives 2 to 298; a first item at
  // -50 and a last one ending at 900 stretch it to -50 and 900.
  r.Top = std::min(r.Top, items->Get(0)->Origin.Y);
  r.Bottom = std::max(r.Bottom, items->Last()->Bounds().Bottom);
  Fill(Target, r, Res()->GetColor(TZSEPlaylistViewResources::OverlayColorIndex)->GetValue());
}

void TZSEPlaylistViewPainter::DrawSelectionFrame(TZSERenderBuffer* Target, const TRect& R) {
  if (IsNoColor(FSelectionFrameColor)) return;
  // Alpha is replaced, not combined: 0xFFA6CAF0 fills as 0x64A6CAF0, about 39 percent opaque, so
  // the rows stay visible beneath. The frame around it is forced fully opaque.
  Target->FillRect(R, (FSelectionFrameColor & 0x00FFFFFF) | 0x64000000);
  Target->DrawFrame(R, FSelectionFrameColor | 0xFF000000, 1);
}

void TZSEPlaylistViewPainter::DrawHeaderBackground(TZSERenderBuffer* Target, const TRect& R, bool Expanded,
                                                   bool Selected) {
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::HeaderBackgroundTexture);
  const TZSECompatibilityMode mode = TZSEControl::CompatibilityMode();
  if (!texture->IsEmpty()) {
    // Frame 0 is collapsed and 1 expanded; a selected header moves two frames on, so expanded and
    // selected is 3. That second pair is used in mode cmv500 alone, and when the strip has more
    // than two frames.
    const Integer frame = (Expanded ? 1 : 0) + (mode == cmv500 && Selected && texture->GetFrameCount() > 2 ? 2 : 0);
    Target->DrawTexture(R, texture, frame, 255);
  } else if (Expanded && mode < cmv500) {
    // Without a texture, an expanded header in modes below cmv500 gets a thin line in the header's
    // text colour, centred in the bottom gap. With a gap of 3 and a thickness of 1 it starts two
    // pixels above the bottom edge.
    const Integer gap = HeaderBottomGap();
    const Integer thick = Scale(1);
    const Integer top = R.Bottom - gap + (gap - thick) / 2;
    Fill(Target, TRect(R.Left, top, R.Right, top + thick), Res()->GetHeaderFonts()->GetFont(0)->GetColor());
  }
}

void TZSEPlaylistViewPainter::DrawHeaderSelection(TZSERenderBuffer* Target, const TRect& R, Byte State) {
  if (!(State & zpvsSelected)) return;
  using C = TZSEPlaylistViewResourcesHeaderBackgroundColors;
  // An unfocused view takes precedence over the row's own focus, as in SelectedVariant(). The
  // result is a named palette index here because the header palette has its own numbering.
  const Integer index = !FView->IsFocusedView() ? C::SelectedInactive
                        : (State & zpvsFocused) ? C::SelectedFocused
                                                : C::Selected;
  TZSEPlaylistViewResourcesHeaderBackgroundColors* colors = Res()->GetHeaderBackgroundColors();
  Fill(Target, R, colors->GetColorValue(index), Scale(colors->GetCornerRadius()));
}

void TZSEPlaylistViewPainter::DrawExpandButton(TZSERenderBuffer* Target, const TRect& R, bool Expanded, bool Selected) {
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::HeaderExpandButtonsTexture);
  // The rectangle is empty when the layout gave the button no width, which is how a switched-off
  // button reaches this point.
  if (texture->IsEmpty() || R.IsEmpty()) return;
  // Same pairing as the header background, but the selected pair is already used from cmv450 on.
  const Integer frame = (Expanded ? 1 : 0) +
                        (TZSEControl::CompatibilityMode() >= cmv450 && Selected && texture->GetFrameCount() > 2 ? 2 : 0);
  Target->DrawTexture(R, texture, frame, 255);
}

void TZSEPlaylistViewPainter::DrawHeaderSwitch(TZSERenderBuffer* Target, const TRect& R, Integer SwitchState,
                                               bool Selected) {
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::HeaderSwitchesTexture);
  if (texture->IsEmpty() || R.IsEmpty()) return;
  const Integer frame =
      SwitchState + (TZSEControl::CompatibilityMode() >= cmv400 && Selected && texture->GetFrameCount() > 3 ? 3 : 0);
  Target->DrawTexture(R, texture, frame, 255);
}

TZSEFont* TZSEPlaylistViewPainter::HeaderFont(Byte State) const {
  // The numbers are positions in the header font list: 0 normal, 1 selected, 2 focused, 3
  // inactive.
  Integer index = 0;
  if (State & zpvsSelected) index = !FView->IsFocusedView() ? 3 : (State & zpvsFocused) ? 2 : 1;
  return Res()->GetHeaderFonts()->GetFont(index);
}

void TZSEPlaylistViewPainter::DrawItemBackground(TZSERenderBuffer* Target, const TRect& R, Byte State, bool Odd) {
  using C = TZSEPlaylistViewResourcesItemBackgroundColors;
  Integer index;
  const bool playing = State & zpvsPlaying, selected = State & zpvsSelected;
  // Computed for unselected rows too, where it goes unused.
  const Integer variant = SelectedVariant(FView, State);
  if (playing && selected)
    index = C::PlayingSelected + variant;
  else if (selected)
    index = C::Selected + variant;
  else if (playing)
    index = C::Playing;
  else
    index = Odd ? C::Normal2 : C::Normal;
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::ItemBackgroundTexture);
  if (!texture->IsEmpty()) {
    // A strip with fewer frames than states uses its last frame for the rest: index 8 on a strip
    // of four draws frame 3. When a texture is present, the palette and its corner radius play no
    // part.
    Target->DrawTexture(R, texture, std::min(index, texture->GetFrameCount() - 1), 255);
    return;
  }
  TZSEPlaylistViewResourcesItemBackgroundColors* colors = Res()->GetItemBackgroundColors();
  TAlphaColor color = colors->GetColorValue(index);
  // A playing or selected row without a colour of its own takes the plain one for its parity, so
  // the striping is not interrupted.
  if (IsNoColor(color) && (State & (zpvsPlaying | zpvsSelected))) color = colors->GetColorValue(Odd ? C::Normal2 : C::Normal);
  Fill(Target, R, color, Scale(colors->GetCornerRadius()));
}

void TZSEPlaylistViewPainter::DrawItemSwitch(TZSERenderBuffer* Target, const TRect& R, bool On, bool Selected) {
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::ItemSwitchesTexture);
  if (texture->IsEmpty() || R.IsEmpty()) return;
  // Two states per set, with the selected set two frames on: an enabled switch on a selected row
  // is frame 3, which is why the strip must have more than three.
  Target->DrawTexture(R, texture, (On ? 1 : 0) + (Selected && texture->GetFrameCount() > 3 ? 2 : 0), 255);
}

void TZSEPlaylistViewPainter::DrawMarks(TZSERenderBuffer* Target, const TRect& R, Byte Mark, bool Selected) {
  TZSETexture* texture = Res()->GetTexture(TZSEPlaylistViewResources::ItemMarksTexture);
  if (texture->IsEmpty() || R.IsEmpty()) return;
  // The low six bits hold the mark in tenths of a star, so 35 means 3.5. Their largest value, 63,
  // gives 6.3 and simply fills all five stars. Bit 0x40 is separate and chooses the other set of
  // full and partial frames.
  const Single value = static_cast<Single>(Mark & 63) / 10.0f;
  const bool extra = (Mark & 0x40) != 0;
  const Integer count = texture->GetFrameCount();
  // A strip of eight or more frames carries a second set for selected rows, starting at frame 4.
  const Integer base = Selected && count >= 8 ? 4 : 0;
  // Like the rating stars: a state beyond the strip takes its last frame, and a partial state
  // beyond it counts as the empty one.
  const auto last = [count](Integer Frame) { return std::min(Frame, std::max(count - 1, 0)); };
  // Within a set, 0 is empty, 1 full, 2 full with the extra bit, and 3 the remainder of a partly
  // filled star with the extra bit.
  const Integer full = last(base + (extra ? 2 : 1)), empty = last(base);
  const Integer partial = extra && base + 3 < count ? base + 3 : empty;
  const Integer cell = texture->GetFrameWidth();
  for (Integer i = 0; i < 5; ++i) {
    const TRect r(R.Left + i * cell, R.Top, R.Left + (i + 1) * cell, R.Bottom);
    // With a mark of 3.5 and cells of 16 pixels, stars 0 to 2 are full, star 3 is divided 8 pixels
    // from its left edge, and star 4 is empty.
    if (value <= i) {
      Target->DrawTexture(r, texture, empty, 255);
    } else if (value >= i + 1) {
      Target->DrawTexture(r, texture, full, 255);
    } else {
      const Integer split = r.Left + static_cast<Integer>((value - i) * cell);
      // Both halves draw the frame at the same place and differ in their clip, so the star's shape
      // joins up at the split.
      Target->DrawTextureClipped(r, texture, full, TRect(r.Left, r.Top, split, r.Bottom));
      Target->DrawTextureClipped(r, texture, partial, TRect(split, r.Top, r.Right, r.Bottom));
    }
  }
}

namespace {
Integer ItemFontIndex(TZSEPlaylistView* View, Byte State) {
  // Dead takes precedence over playing. An ordinary row gets -1 because its normal font, 4, and
  // its selected ones, 9 to 11, are not next to each other in the list.
  const Integer family = (State & zpvsDead) ? 0 : (State & zpvsPlaying) ? 5 : -1;
  if (!(State & zpvsSelected)) return family < 0 ? 4 : family;
  // Selected, Focused, Inactive of each family.
  const Integer variant = SelectedVariant(View, State);
  const Integer offsets[3] = {1, 2, 3};
  if (family < 0) return 9 + variant;
  // The unselected font comes first in a family, so the selected ones start one further on.
  // Playing, selected and focused gives 5 + 2 = 7; dead and selected in an unfocused view gives 0
  // + 3 = 3.
  return family + offsets[variant];
}
}  // namespace

TZSEFont* TZSEPlaylistViewPainter::Line1Font(Byte State) const {
  return Res()->GetItemLine1Fonts()->GetFont(ItemFontIndex(FView, State));
}

TZSEFont* TZSEPlaylistViewPainter::Line2Font(Byte State) const {
  // Both lines share one index, so the two font sets must keep the same order of states.
  return Res()->GetItemLine2Fonts()->GetFont(ItemFontIndex(FView, State));
}

void TZSEPlaylistViewPainter::DrawDropMark(TZSERenderBuffer* Target, const TRect& R, Integer Position) {
  // Position 1 marks the upper edge of the row and 2 the lower; other values draw nothing.
  if (Position != 1 && Position != 2) return;
  const TAlphaColor color = Res()->GetItemLine1Fonts()->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal)->GetColor();
  const TRect band = Position == 1 ? TRect(R.Left, R.Top, R.Right, R.Top + 2) : TRect(R.Left, R.Bottom - 2, R.Right, R.Bottom);
  // The mark borrows the normal text colour and forces it opaque, so it shows even if that colour
  // has some transparency.
  Target->FillRect(band, color | 0xFF000000);
}

void TZSEPlaylistViewPainter::DrawFocusRect(TZSERenderBuffer* Target, const TRect& R) {
  const TAlphaColor color = Res()->GetColor(TZSEPlaylistViewResources::FocusRectColorIndex)->GetValue();
  if (!IsNoColor(color)) Target->DrawFrame(R, color, 1, ssDot);
}

void TZSEPlaylistViewPersistent::DrawSearchText(TZSERenderBuffer* Target, const TRect& R, const String& Text,
                                                TZSEFont* Font, Byte State) {
  // Nothing is measured or searched for a caption that has no room or lies outside the area being
  // painted.
  if (R.IsEmpty() || !Target->IsVisible(R)) return;
  Target->DrawText(R, Text, TextFont(Font), taLeftJustify, taVerticalCenter, true);
  Integer start = 0, finish = 0;
  // Just the focused row shows the match. On success start and finish bound the matching
  // characters, with finish one past the last.
  if (!(State & zpvsFocused) || !FView->GetNavigator()->SearchMatch(Text, start, finish)) return;
  TZSEPlaylistViewPainter* painter = FView->GetPainter();
  // The text before the match is measured with the caption's own font, so the box lands on the
  // characters already drawn. For "Hello" with a match from 1 to 3, the box starts after "H" and
  // covers "el".
  const Integer left = R.Left + (start > 0 ? TextExtent(Font, Text.substr(0, size_t(start))).cx : 0);
  const String part = Text.substr(size_t(start), size_t(finish - start));
  // The box is cut at the caption's edge. A match that begins beyond it leaves no width, and the
  // test below drops it.
  const Integer right = std::min<Integer>(R.Right, left + TextExtent(Font, part).cx);
  if (right <= left) return;
  const TRect r(left, R.Top, right, R.Bottom);
  Target->FillRect(r, painter->GetIncSearchBackColor());
  // The fill has covered the caption's characters, so the matching part is written again on top in
  // the search colour.
  Target->DrawText(r, part, TextFont(Font, painter->GetIncSearchTextColor()), taLeftJustify, taVerticalCenter, false);
}

// ---- row layouts -----------------------------------------------------------------------------

Integer TZSEPlaylistViewItemCustomViewInfo::GetExpandButtonWidth() const {
  // A switched-off button has zero width, which makes its rectangle empty; painting and hit
  // testing both take that as no button.
  return ViewFlag(zpvfExpandButtons) ? FView->GetPainter()->FrameSize(TZSEPlaylistViewResources::HeaderExpandButtonsTexture).cx
                                     : 0;
}

Integer TZSEPlaylistViewItemGroupViewInfo::GetSwitchWidth() const {
  return ViewFlag(zpvfShowSwitches) ? FView->GetPainter()->FrameSize(TZSEPlaylistViewResources::HeaderSwitchesTexture).cx
                                    : 0;
}

TRect TZSEPlaylistViewItemGroupViewInfo::GetBackgroundBounds() const {
  // The bottom gap is left out so that the selection does not cover the separator. Up to cmv350
  // the area starts to the right of the switch, so SwitchRect must have been calculated already.
  TRect r(0, 0, Width, Height - FView->GetPainter()->HeaderBottomGap());
  if (TZSEControl::CompatibilityMode() <= cmv350) r.Left = SwitchRect.Right;
  return r;
}

void TZSEPlaylistViewItemGroupViewInfo::Calculate(Byte Flags) {
  TZSEPlaylistViewPainter* painter = FView->GetPainter();
  const TRect indents = painter->HeaderIndents();
  const Integer gap = painter->HeaderBottomGap();
  // Bit 1 computes the outer size, bit 2 the inner rectangles. The second pass reads Width and
  // Height, so they must be set by the same call or an earlier one.
  if (Flags & 1) {
    const TRect offsets = painter->ContentOffsets();
    Width = FView->GetWidth() - offsets.Left - offsets.Right;
    // Indents of 2 and 2, a content height of 18 and a gap of 3 give a header of 25.
    Height = indents.Top + indents.Bottom + painter->GetHeaderContentHeight() + gap;
    if (TZSEControl::CompatibilityMode() == cmv500)
      Height = std::max(Height, painter->FrameSize(TZSEPlaylistViewResources::HeaderBackgroundTexture).cy);
  }
  if (Flags & 2) {
    ContentRect = TRect(indents.Left, indents.Top, Width - indents.Right, Height - indents.Bottom - gap);
    TextRect = ContentRect;
    auto band = [&](Integer H) {
      // Centres an image of height H in the content area: with the content 18 high starting at 2,
      // an image of 9 runs from 6 to 15.
      const Integer top = ContentRect.Top + (ContentRect.Height() - H) / 2;
      return std::pair<Integer, Integer>(top, top + H);
    };
    const auto [eTop, eBottom] = band(painter->FrameSize(TZSEPlaylistViewResources::HeaderExpandButtonsTexture).cy);
    const auto [sTop, sBottom] = band(painter->FrameSize(TZSEPlaylistViewResources::HeaderSwitchesTexture).cy);
    const Integer expand = GetExpandButtonWidth();
    Integer switchLeft = ContentRect.Left;
    // On the right, the button takes the end of the row and the text stops before it. On the left,
    // it comes first and pushes the switch along.
    if (FView->GetResources()->GetHeaderExpandButtonPosition() == ebpRight) {
      ExpandButtonRect = TRect(ContentRect.Right - expand, eTop, ContentRect.Right, eBottom);
      TextRect.Right = ExpandButtonRect.Left;
    } else {
      ExpandButtonRect = TRect(ContentRect.Left, eTop, ContentRect.Left + expand, eBottom);
      switchLeft = ExpandButtonRect.Right;
    }
    SwitchRect = TRect(switchLeft, sTop, switchLeft + GetSwitchWidth(), sBottom);
    // The spacing is kept on both sides of the text even when the switch has no width.
    TextRect.Left = SwitchRect.Right + painter->Spacing();
    TextRect.Right -= painter->Spacing();
  }
}

String TZSEPlaylistViewItemGroupViewInfo::InfoText(TZEPHPlaylistGroup* Group) {
  const String count = IntToStr(Group->GetItems()->GetCount());
  const Int64 duration = Group->GetDuration();
  // Twelve entries lasting 225 seconds together read "12 / 3:45"; without a positive duration the
  // count stands alone.
  return duration > 0 ? count + u" / " + PlaylistDuration(duration) : count;
}

void TZSEPlaylistViewItemGroupViewInfo::Draw(TZSERenderBuffer* Target, TObject* Data, Byte State) {
  // The cast is unchecked, so callers must pass a group.
  auto* group = static_cast<TZEPHPlaylistGroup*>(Data);
  TZSEPlaylistViewPainter* painter = FView->GetPainter();
  // While a search string is set, the header is painted as expanded whatever the group's own flag
  // says; the flag is not changed.
  const bool expanded = group->GetExpanded() || !FView->GetSearchString().empty();
  const bool selected = State & zpvsSelected;
  painter->DrawHeaderBackground(Target, TRect(0, 0, Width, Height), expanded, selected);
  painter->DrawHeaderSelection(Target, GetBackgroundBounds(), State);
  TZSEFont* font = painter->HeaderFont(State);
  TRect text = TextRect;
  if (ViewFlag(zpvfShowDuration)) {
    const String info = InfoText(group);
    const Integer width = TextExtent(font, info).cx + painter->Spacing();
    // On a narrow header the information keeps the space and the caption gives way. If it needs
    // 120 pixels and there are 100, it starts at the left edge, the caption's width becomes zero
    // and DrawSearchText() returns at once.
    const TRect r(std::max(text.Left, text.Right - width), text.Top, text.Right, text.Bottom);
    Target->DrawText(r, info, TextFont(font), taRightJustify, taVerticalCenter, false);
    text.Right = r.Left;
  }
  DrawSearchText(Target, text, group->GetDisplayText(), font, State);
  painter->DrawExpandButton(Target, ExpandButtonRect, expanded, selected);
  painter->DrawHeaderSwitch(Target, SwitchRect, group->GetSwitchState(), selected);
}

Integer TZSEPlaylistViewItemGroupViewInfo::HitTest(const TPoint& P, TObject*) {
  // The point is relative to the row's own top left corner, and -1 means outside. The button and
  // switch are tested before the header itself because they lie within it.
  if (P.Y < 0 || P.Y >= Height || P.X < 0 || P.X >= Width) return -1;
  if (!ExpandButtonRect.IsEmpty() && ExpandButtonRect.Contains(P)) return zpvhExpandButton;
  if (!SwitchRect.IsEmpty() && SwitchRect.Contains(P)) return zpvhHeaderSwitch;
  return zpvhHeader;
}

Integer TZSEPlaylistViewItemViewInfo::GetSwitchWidth() const {
  return ViewFlag(zpvfShowSwitches) ? FView->GetPainter()->FrameSize(TZSEPlaylistViewResources::ItemSwitchesTexture).cx
                                    : 0;
}

Integer TZSEPlaylistViewItemViewInfo::DurationWidth() const {
  if (!ViewFlag(zpvfShowDuration)) return 0;
  TZSEPlaylistViewPainter* painter = FView->GetPainter();
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  Integer width = 0;
  // The column is sized for the longest duration in the playlist, not for the row's own, so it has
  // the same width on every row.
  if (storage != nullptr) width = painter->MeasureDigits(PlaylistDuration(storage->GetStatistics().MaxDuration));
  // A playlist of short entries could leave less room than the word "Radio" needs.
  if (FView->GetContentViewInfo().HasStreamEntry)
    width = std::max(width, MeasureTextSize(painter->GetLineFont(), u"Radio").cx);
  return width + 2;
}

Integer TZSEPlaylistViewItemViewInfo::QueueWidth() const {
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  TZEPHPlaylistQueue* queue = PlaylistController()->GetQueue();
  if (storage == nullptr || queue->Count() == 0) return 0;
  // Walks back from the end of the queue to the last entry of this playlist and sizes the column
  // for its mark. In a queue of A, B, C, D where only A and C belong here, D is passed over and C
  // is measured. An entry counts just at the position IndexOf() reports for it.
  for (Integer i = queue->Count() - 1; i >= 0; --i) {
    TZEPHPlaylistItem* entry = queue->Items(i);
    if (entry != nullptr && entry->GetStorage() == storage && queue->IndexOf(entry) == i)
      return FView->GetPainter()->MeasureDigits(queue->GetMarkText(entry)) + 3;
  }
  // With none of this playlist's entries queued, the column takes no space and its rectangle comes
  // out empty.
  return 0;
}

void TZSEPlaylistViewItemViewInfo::Calculate(Byte Flags) {
  TZSEPlaylistViewPainter* painter = FView->GetPainter();
  TRect indents = painter->ItemIndents();
  TZEPHPlaylistStorage* storage = FView->GetStorage();
  // Under grouping, entries are indented by the expand button's width on the side where headers
  // show it, so their columns line up with those of the header.
  if (storage != nullptr && storage->GetSettings()->GetGroupingFlag(zpsfGrouping)) {
    const Integer expand = FView->GetGroupViewInfo()->GetExpandButtonWidth();
    if (FView->GetResources()->GetHeaderExpandButtonPosition() == ebpRight)
      indents.Right += expand;
    else
      indents.Left += expand;
  }
  const Integer line = painter->GetLineHeight();
  const bool twoLines = ViewFlag(zpvfSecondLine);
  // Height by content alone: a line of 16 with indents of 2 and 2 gives 20, and two lines with no
  // extra offset give 36.
  const Integer natural = line + (twoLines ? line + painter->ItemLine2Offset() : 0) + indents.Top + indents.Bottom;
  const bool framed = TZSEControl::CompatibilityMode() == cmv500;
  if (Flags & 1) {
    const TRect offsets = painter->ContentOffsets();
    Width = FView->GetWidth() - offsets.Left - offsets.Right;
    Height = natural;
    if (framed) Height = std::max(Height, painter->FrameSize(TZSEPlaylistViewResources::ItemBackgroundTexture).cy);
  }
  // A background frame taller than the lines centres them: the inner rectangles are laid out on
  // their own as well (scrolling, selection), so the indents follow the height, not the size pass.
  if (framed && Height > natural) {
    // The odd pixel goes to the bottom, so the content keeps its natural height: a natural 20 in a
    // row of 25 adds 2 above and 3 below.
    const Integer extra = Height - natural;
    indents.Top += extra / 2;
    indents.Bottom += extra - extra / 2;
  }
  if (Flags & 2) {
    ContentRect = TRect(indents.Left, indents.Top, Width - indents.Right, Height - indents.Bottom);
    if (twoLines) {
      // The first line has to be laid out before the second, which takes its top and left edge
      // from Line1Rect.
      CalculateLine1(TRect(ContentRect.Left, ContentRect.Top, ContentRect.Right, ContentRect.Top + line), false);
      CalculateLine2(TRect(ContentRect.Left, Line1Rect.Bottom + painter->ItemLine2Offset(), ContentRect.Right,
                           ContentRect.Bottom));
    } else {
      CalculateLine1(ContentRect, true);
      // Cleared so that a rectangle from an earlier two-line layout does not make Draw() print a
      // second line.
      Line2Rect = TRect();
    }
    // Comes last because in older modes it reads SwitchRect, which CalculateLine1() sets.
    CalculateBackgroundRect();
  }
}

void TZSEPlaylistViewItemViewInfo::CalculateLine1(TRect R, bool WithMarks) {
  // R is a working copy that shrinks as columns are taken: switch and number from the left, then
  // duration, marks and queue from the right. What is left becomes the caption, so the order of
  // these steps is the order on screen.
  TZSEPlaylistViewPainter* painter = FView->GetPainter();
  const Integer spacing = painter->Spacing();
  auto centred = [&](Integer Left, Integer Right, Integer H) {
    const Integer top = R.Top + (R.Height() - H) / 2;
    return TRect(Left, top, Right, top + H);
  };
  const Integer switchWidth = GetSwitchWidth();
  SwitchRect = centred(R.Left, R.Left + switchWidth, painter->FrameSize(TZSEPlaylistViewResources::ItemSwitchesTexture).cy);
  R.Left += switchWidth + spacing;
  Integer numberWidth = 0;
  // Sized for the highest number in the view, with the period Draw() adds: a MaxNumber of 99 is
  // measured as "100.", so shorter numbers align to the right in the same column.
  if (ViewFlag(zpvfShowNumbers))
    numberWidth = MeasureTextSize(painter->GetLineFont(), IntToStr(FView->GetContentViewInfo().MaxNumber + 1) + u".").cx;
  NumberRect = TRect(R.Left, R.Top, R.Left + numberWidth, R.Bottom);
  // Unlike the switch, a missing number column takes its spacing away with it.
  R.Left += numberWidth + (numberWidth > 0 ? spacing : 0);
  R.Right -= spacing;
  const Integer duration = DurationWidth();
  DurationRect = TRect(R.Right - duration, R.Top, R.Right, R.Bottom);
  R.Right -= duration;
  // Emptied first because the marks may be absent, or belong to the second line, where
  // CalculateLine2() places them.
  MarksRect = TRect();
  const Integer marks = ViewFlag(zpvfShowMarks) && RatingsSupported() ? painter->MarksWidth() : 0;
  if (WithMarks && marks > 0) {
    R.Right -= spacing;
    MarksRect = centred(R.Right - marks, R.Right, painter->FrameSize(TZSEPlaylistViewResources::ItemMarksTexture).cy);
    R.Right -= marks;
  }
  const Integer queue = QueueWidth();
  QueueRect = TRect(R.Right - queue, R.Top, R.Right, R.Bottom);
  R.Right -= queue;
  Line1Rect = R;
}

void TZSEPlaylistViewItemViewInfo::CalculateLine2(TRect R) {
  // The second line starts under the caption, not under the switch or number.
  R.Left = Line1Rect.Left;
  const Integer marks = ViewFlag(zpvfShowMarks) && RatingsSupported() ? FView->GetPainter()->MarksWidth() : 0;
  // Here the marks sit at the top right of the second line and are not centred as on a single
  // line. The text gets the width that remains.
  MarksRect = marks > 0 ? TRect(R.Right - marks, R.Top, R.Right, R.Top + FView->GetPainter()->FrameSize(
                                                                                  TZSEPlaylistViewResources::ItemMarksTexture).cy)
                        : TRect();
  R.Right -= marks;
  Line2Rect = R;
}

void TZSEPlaylistViewItemViewInfo::CalculateBackgroundRect() {
  BackgroundRect = TRect(0, 0, Width, Height);
  // Up to cmv350 the switch stays outside the row's background and selection.
  if (TZSEControl::CompatibilityMode() <= cmv350) BackgroundRect.Left = SwitchRect.Right;
}

Integer TZSEPlaylistViewItemViewInfo::NumberOf(TZEPHPlaylistItem* Entry) const {
  // Indexes count from zero and the display from one. Numbers restart in each group unless
  // continuous numbering is on; an entry without a group uses its place in the playlist.
  if (Entry->GetGroup() == nullptr || ViewFlag(zpvfContinuousNumbering)) return Entry->GetIndex() + 1;
  return Entry->GetIndexInGroup() + 1;
}

bool TZSEPlaylistViewItemViewInfo::IsOdd(TZEPHPlaylistItem* Entry, Integer RowIndex) {
  // Striping restarts with each group: its first entry has index 0, so 0 + 1 is odd and takes
  // Normal2. Without groups the row number decides, and row 0 takes Normal.
  if (Entry->GetGroup() != nullptr) return (Entry->GetIndexInGroup() + 1) % 2 == 1;
  return RowIndex % 2 == 1;
}

void TZSEPlaylistViewItemViewInfo::Draw(TZSERenderBuffer* Target, TObject* Data, Byte State) {
  auto* entry = static_cast<TZEPHPlaylistItem*>(Data);
  TZSEPlaylistViewPainter* painter = FView->GetPainter();
  const bool selected = State & zpvsSelected;
  // The background goes first, since everything after it is drawn on top. Index is used for
  // striping when the entry has no group, so it must hold the row's number by now.
  painter->DrawItemBackground(Target, BackgroundRect, State, IsOdd(entry, Index));
  painter->DrawItemSwitch(Target, SwitchRect, entry->GetSwitch(), selected);
  TZSEFont* font = painter->Line1Font(State);
  TZCLFont* temp = TextFont(font);
  // A column switched off in the view has no width, so the empty test here and below replaces a
  // second look at the view flags.
  if (!NumberRect.IsEmpty())
    Target->DrawText(NumberRect, IntToStr(NumberOf(entry)) + u".", temp, taRightJustify, taVerticalCenter, false);
  if (!DurationRect.IsEmpty())
    Target->DrawText(DurationRect, EntryDurationText(entry), temp, taRightJustify, taVerticalCenter, false);
  if (!QueueRect.IsEmpty())
    Target->DrawText(QueueRect, PlaylistController()->GetQueue()->GetMarkText(entry), temp, taLeftJustify,
                     taVerticalCenter, false);
  // URL entries show no marks although their space stays reserved, which keeps the columns
  // aligned. HitTest() makes the same exception, so an invisible mark cannot be hit.
  if (!MarksRect.IsEmpty() && !entry->HasItemFlag(zpifIsURL)) painter->DrawMarks(Target, MarksRect, entry->GetMark(), selected);
  DrawSearchText(Target, Line1Rect, entry->GetDisplayText(), font, State);
  if (!Line2Rect.IsEmpty())
    Target->DrawText(Line2Rect, entry->GetDisplayText2(), TextFont(painter->Line2Font(State)), taLeftJustify,
                     taVerticalCenter, true);
}

Integer TZSEPlaylistViewItemViewInfo::HitTest(const TPoint& P, TObject* Data) {
  if (P.Y < 0 || P.Y >= Height || P.X < 0 || P.X >= Width) return -1;
  auto* entry = static_cast<TZEPHPlaylistItem*>(Data);
  // Over the reserved marks area of a URL entry the test falls through, and the point counts as
  // the entry itself.
  if (!MarksRect.IsEmpty() && MarksRect.Contains(P) && !entry->HasItemFlag(zpifIsURL)) return zpvhMarks;
  if (!SwitchRect.IsEmpty() && SwitchRect.Contains(P)) return zpvhEntrySwitch;
  return zpvhEntry;
}
