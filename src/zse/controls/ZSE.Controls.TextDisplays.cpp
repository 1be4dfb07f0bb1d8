/*
 * Keeps the text of each display in step with its pin, template, skin, font and size. Changes only
 * raise a dirty flag; UpdateText later fetches the display text and hands it to SetText, where
 * each kind of display lays it out, notes whether it was cut and stores its geometry. Drawing, hit
 * tests, hints and size limits call UpdateText first, because they read those results. With
 * auto-size on, the layout runs at once, since the control's size depends on it. Formatted
 * displays whose marquee runs also sit in one shared list that a timer steps, and they must leave
 * it before they are destroyed.
 */
#include "zse/controls/ZSE.Controls.TextDisplays.h"

#include <algorithm>

#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Clipbrd.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {
const String PinDisplayValue = u"DisplayValue";
constexpr Integer CursorHand = -21;

// The colours of [COLOR] and [BGCOLOR] tags, nested ones included, under Schema.
void ApplySchemaToBlocks(const TZCLTextLayoutBlockList* Blocks, const TZCLColorSchema& Schema) {
  // Spans carry their own block list, hence the recursion. A fill block with clNone has no colour
  // to map and stays as it is.
  for (TZCLTextLayoutBlock* block : *Blocks) {
    if (auto* color = dynamic_cast<TZCLTextLayoutBlockFillColor*>(block); color && color->Color != clNone)
      TZCLColors::ApplyColorSchemaToColor(color->Color, Schema);
    else if (auto* span = dynamic_cast<TZCLTextLayoutBlockSpan*>(block))
      ApplySchemaToBlocks(span->Blocks, Schema);
  }
}
}  // namespace

bool ZSEIsStaticTemplate(const String& Template) { return IsPlainTextTemplate(Template); }

// ---- abstract display ----------------------------------------------------------------------------

TZSEAbstractTextDisplay::TZSEAbstractTextDisplay(TComponent* AOwner) : TZSEAbstractTextDisplay(AOwner, true) {}

TZSEAbstractTextDisplay::TZSEAbstractTextDisplay(TComponent* AOwner, bool AInitTextureHitTest)
    : TZSECustomDisplay(AOwner) {
  // The set is read, extended and written back, so that the values the skin already supports are
  // kept and the colour is added to them.
  TZSETextureAssignedValues values = GetSkin()->GetSupportedValues();
  values.Include(atavColor);
  GetSkin()->SetSupportedValues(values);
  // A virtual call inside a constructor runs this class's version, so an override of
  // InitTextureHitTest in a derived class is not reached from here. Such a class passes false and
  // does its own setup.
  if (AInitTextureHitTest) InitTextureHitTest();
}

// AlignmentVertical is not declared here because the concrete displays publish it with different
// defaults: centred for TZSETextDisplay, top for TZSETextDisplayEx.
void TZSEAbstractTextDisplay::DeclareProperties(TClassDeclaration<TZSEAbstractTextDisplay>& D) {
  using T = TZSEAbstractTextDisplay;
  D.Property(u"Template", &T::GetTemplate, &T::SetTemplate).Default(String());
  D.Property(u"Alignment", &T::GetAlignment, &T::SetAlignment).Default(taLeftJustify);
  D.Property(u"AutoSize", &T::GetAutoSize, &T::SetAutoSize).Default(TZSEContentSizes{});
  D.Property(u"HitTestByText", &T::GetHitTestByText, &T::SetHitTestByText).Default(false);
  D.Property(u"Color", &T::GetColor, &T::SetColor).Type(TypeInfoTAlphaColor()).Default(0);
  D.Property(u"Font", &T::GetFont, &T::SetFont);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
}

void TZSEAbstractTextDisplay::InitTextureHitTest() {
  GetSkin()->BeginUpdate();
  // This is the mode HitTestByRule looks for when it lets a hint pass find a display that the
  // pointer otherwise goes through.
  GetSkin()->SetHitTestMode(ihtmTransparent);
  GetSkin()->EndUpdate();
}

void TZSEAbstractTextDisplay::SetAutoSize(TZSEContentSizes Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  // With the new axes in place, this lays the text out and resizes the control. When the new set
  // is empty the text is only marked dirty, and the control keeps the size it last had.
  DisplayValueChanged();
  TZSEDesigner::ItemChanged(this);
}

void TZSEAbstractTextDisplay::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  DisplayValueChanged();
}

void TZSEAbstractTextDisplay::SetAlignmentVertical(TVerticalAlignment Value) {
  if (Value == FAlignmentVertical) return;
  FAlignmentVertical = Value;
  DisplayValueChanged();
}

void TZSEAbstractTextDisplay::SetTemplate(const String& Value) {
  if (Value == FTemplate) return;
  FTemplate = Value;
  // The flag is worked out once per template, so GetDisplayText needs no scan of its own each
  // time.
  FStaticTemplate = ZSEIsStaticTemplate(Value);
  DisplayValueChanged();
}

void TZSEAbstractTextDisplay::SetStaticTemplate(const String& Value) {
  // Both conditions are needed: after SetTemplate("%s") the text is the same but is still read
  // from the pin, so SetStaticTemplate("%s") must go on and switch it to literal.
  if (Value == FTemplate && FStaticTemplate) return;
  FTemplate = Value;
  FStaticTemplate = true;
  DisplayValueChanged();
}

String TZSEAbstractTextDisplay::GetDisplayText() {
  String text;
  // A static template never asks the bindings. Otherwise a failed read clears the text, so nothing
  // left in it by the call can be shown.
  if (FStaticTemplate)
    text = FTemplate;
  else if (!GetBindings()->GetDataAsText(PinDisplayValue, FTemplate, text))
    text.clear();
  return LocalizeSkinText(text);
}

void TZSEAbstractTextDisplay::UpdateText() {
  // The flag drops before SetText for two reasons. SetText ends in ApplyAutoSize, which reaches
  // UpdateText again through GetSizeLimits, and that nested call must find nothing to do. If the
  // resize raises the flag again through BoundsChanged, the loop makes another pass with the new
  // bounds, and it ends once a pass leaves the flag down.
  while (FTextDirty) {
    FTextDirty = false;
    SetText(GetDisplayText());
  }
}

void TZSEAbstractTextDisplay::TextChanged() {
  FTextDirty = true;
  // Without auto-size the work waits for the next reader, so several changes in a row cost one
  // layout.
  if (!FAutoSize.Empty()) UpdateText();
}

void TZSEAbstractTextDisplay::CopyToClipboard() { Clipboard()->SetAsText(GetDisplayText()); }

String TZSEAbstractTextDisplay::GetHintAt(const TPoint&) {
  if (!GetHint().empty()) return GetHint();
  // FTruncated is a result of the layout, so it would describe the previous text if the layout
  // were not brought up to date first.
  UpdateText();
  return FTruncated ? GetDisplayText() : String();
}

void TZSEAbstractTextDisplay::GetHint(const TPoint& P, TZSEHintData& Data) {
  TZSECustomDisplay::GetHint(P, Data);
  // The control's own hint (formatted with its pin's value) and a bound one stay.
  if (!Data.Text.empty()) return;
  if (String text = GetHintAt(P); !text.empty()) Data.Text = std::move(text);
}

TCursor TZSEAbstractTextDisplay::GetCursorAt(const TPoint& P) {
  return GetBindings()->HasAction() ? TCursor(CursorHand) : TZSECustomDisplay::GetCursorAt(P);
}

// Works from the minimum size in GetSizeLimits, which already includes the text and the skin's
// margins. The limits are in pixels of the current DPI while PlaceInfo holds unscaled sizes, hence
// the conversion. An axis outside AutoSize keeps its stored value.
void TZSEAbstractTextDisplay::ApplyAutoSize() {
  // The second test stops recursion: reading the limits can lay out a dirty text, and SetText
  // calls this method again at its end.
  if (FAutoSize.Empty() || FApplyingAutoSize) return;
  FApplyingAutoSize = true;
  const TZSESizeLimits limits = GetSizeLimits();
  TSize size = GetPlaceInfo()->GetSize()->GetValue();
  if (FAutoSize.Contains(csWidth)) size.cx = UnscaleByDPI(limits.MinWidth, GetCurrentDpi());
  if (FAutoSize.Contains(csHeight)) size.cy = UnscaleByDPI(limits.MinHeight, GetCurrentDpi());
  GetPlaceInfo()->GetSize()->SetValue(size);
  FApplyingAutoSize = false;
}

void TZSEAbstractTextDisplay::DisplayValueChanged() {
  TextChanged();
  TZSECustomDisplay::DisplayValueChanged();
  ApplyAutoSize();
}

void TZSEAbstractTextDisplay::LocalizationChanged() {
  TextChanged();
  TZSECustomDisplay::LocalizationChanged();
}

void TZSEAbstractTextDisplay::TextureChanged() {
  TextChanged();
  TZSECustomDisplay::TextureChanged();
}

void TZSEAbstractTextDisplay::FontChanged() {
  TextChanged();
  TZSECustomDisplay::FontChanged();
}

void TZSEAbstractTextDisplay::BoundsChanged() {
  // Only the flag is set, without TextChanged, so a resize made by ApplyAutoSize does not start a
  // layout inside the one in progress; the loop in UpdateText picks it up.
  FTextDirty = true;
  TZSECustomDisplay::BoundsChanged();
}

void TZSEAbstractTextDisplay::SetSchemaDefaults() {
  TZSECustomDisplay::SetSchemaDefaults();
  FHitTestByText = false;
}

void TZSEAbstractTextDisplay::DrawContent(TZSERenderBuffer* Target) {
  // The layout comes first because it may resize the control, which must be settled before the
  // base class paints.
  UpdateText();
  TZSECustomDisplay::DrawContent(Target);
}

// The area inside the skin's margins, counted from the control's own corner. With a width of 200
// and margins of 10 left and 15 right it runs from 10 to 185. An empty skin has no margins, so the
// whole control is used.
TRect TZSEAbstractTextDisplay::GetContentRect() {
  const TRect m = GetSkin()->IsEmpty() ? TRect() : GetSkin()->GetContentOffsets();
  return TRect(m.Left, m.Top, GetWidth() - m.Right, GetHeight() - m.Bottom);
}

TZSESizeLimits TZSEAbstractTextDisplay::GetSizeLimits() {
  TZSESizeLimits limits = TZSECustomDisplay::GetSizeLimits();
  if (FAutoSize.Empty()) return limits;
  UpdateText();
  const TSize text = GetTextSize();
  const TRect m = GetSkin()->IsEmpty() ? TRect() : GetSkin()->GetContentOffsets();
  // Setting the maximum to the minimum pins the axis to the text. With an inherited minimum of 20,
  // margins of 3 and 3 and a text 16 high, both limits become 22; a text 10 high would leave them
  // at 20.
  if (FAutoSize.Contains(csHeight)) {
    limits.MinHeight = std::max(limits.MinHeight, m.Top + m.Bottom + text.cy);
    limits.MaxHeight = limits.MinHeight;
  }
  if (FAutoSize.Contains(csWidth)) {
    limits.MinWidth = std::max(limits.MinWidth, m.Left + m.Right + text.cx);
    limits.MaxWidth = limits.MinWidth;
  }
  return limits;
}

bool TZSEAbstractTextDisplay::HitTestByRule(const TPoint& P, Byte Flags) {
  if (TZSEDesigner::IsDesigning()) return true;
  if (FHitTestByText) {
    UpdateText();
    TPoint p = P;
    // The text geometry is kept unflipped, so the point is mirrored instead. The last pixel is
    // width minus one: in a control 100 wide, X 0 becomes 99.
    if (GetFlipHorizontally()) p.X = GetWidth() - 1 - p.X;
    if (GetFlipVertically()) p.Y = GetHeight() - 1 - p.Y;
    return HitTestText(p);
  }
  // The pointer passes through a see-through display, but its hint (a cut text) is found.
  if ((Flags & ZSEHitTestHint) && GetSkin()->GetHitTestMode() == ihtmTransparent) return true;
  return TZSECustomDisplay::HitTestContent(P, Flags);
}

bool TZSEAbstractTextDisplay::HitTestContent(const TPoint& P, Byte Flags) { return HitTestByRule(P, Flags); }

// ---- single line ---------------------------------------------------------------------------------

void TZSECustomSingleLineTextDisplay::SetText(const String& Text) {
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(GetTempFont(GetTextFont()));
  FTruncated = false;
  FShownText = Text;
  // Each break becomes one space, so a CR LF pair gives two and the length does not change.
  std::replace_if(FShownText.begin(), FShownText.end(), [](Char c) { return c == u'\r' || c == u'\n'; }, u' ');
  const TRect shadow = GetTextFont()->GetShadowMargins();
  TSize size = CanvasTextSize(canvas, FShownText);
  const TRect content = GetContentRect();
  // With automatic width the control grows to the text, so nothing is shortened.
  if (!GetAutoSize().Contains(csWidth)) {
    // The shadow needs room beside the glyphs. With 100 pixels of content and a shadow of 2 on the
    // right, the glyphs get 98, and a text of 120 is shortened. FTruncated is set only if the
    // returned length is below the original one.
    const Integer available = content.Width() - shadow.Left - shadow.Right;
    const size_t length = FShownText.size();
    if (size.cx > available) FTruncated = size_t(TextShortenEnd(canvas, FShownText, size, available)) < length;
  }
  size.cx += shadow.Left + shadow.Right;
  size.cy += shadow.Top + shadow.Bottom;
  const TPoint origin = RectAlignedOrigin(content, size, GetAlignment(), GetAlignmentVertical(), false);
  // The rectangle includes the shadow and already carries both alignments, which is why
  // DrawContent draws at its left and top.
  FTextRect = TRect(origin.X, origin.Y, origin.X + size.cx, origin.Y + size.cy);
  ApplyAutoSize();
}

void TZSECustomSingleLineTextDisplay::DrawContent(TZSERenderBuffer* Target) {
  TZSEAbstractTextDisplay::DrawContent(Target);
  if (!FShownText.empty())
    Target->DrawText(FTextRect, FShownText, GetTempFont(GetTextFont()), taLeftJustify, taAlignTop, false);
}

void TZSETextDisplay::DeclareProperties(TClassDeclaration<TZSETextDisplay>& D) {
  using T = TZSETextDisplay;
  D.Property(u"AlignmentVertical", &T::GetAlignmentVertical, &T::SetAlignmentVertical).Default(taVerticalCenter);
}

bool TZSETextDisplay::HitTestContent(const TPoint& P, Byte Flags) {
  const TZSECompatibilityMode mode = CompatibilityMode();
  // The current rule applies from cmv400 on, and in cmv350 only when there is a skin. In the
  // remaining cases the answer is the same for the whole control, whatever P is, and HitTestByText
  // is not consulted.
  if (mode >= cmv400 || (mode == cmv350 && !GetSkin()->IsEmpty())) return HitTestByRule(P, Flags);
  return GetBindings()->HasAction() || GetSkin()->GetHitTestMode() == ihtmOpaque;
}

// ---- formatted -----------------------------------------------------------------------------------

TZSETextDisplayTextLayout32::TZSETextDisplayTextLayout32(TZSETextDisplayEx* ADisplay)
    : TZCLTextLayout32(nullptr), FDisplay(ADisplay), FOwnFont(new TZCLFont()) {
  // FFont only borrows the font that FOwnFont owns. The change handler refreshes the layout
  // whenever SetText assigns a different font to it.
  FFont = FOwnFont;
  FOwnFont->OnChange = TNotifyEvent(this, &TZSETextDisplayTextLayout32::FontChanged);
}

TZSETextDisplayTextLayout32::~TZSETextDisplayTextLayout32() {
  // Cleared before the delete so that the base destructor, which runs afterwards, does not see a
  // pointer to a freed font.
  FFont = nullptr;
  delete FOwnFont;
}

TColor TZSETextDisplayTextLayout32::GetDefaultHyperlinkColor() {
  const TAlphaColor color = FDisplay->GetFontColorForHyperlinks();
  // The colour is asked of the display each time, so a new one needs a refresh but no new import
  // of the text.
  if (color == ZSEHyperlinkColorNone) return TZCLTextLayout32::GetDefaultHyperlinkColor();
  return TAlphaColorHelper::ToColor(color);
}

void TZSETextDisplayHyperLinkArguments::DeclareProperties(TClassDeclaration<TZSETextDisplayHyperLinkArguments>& D) {
  using T = TZSETextDisplayHyperLinkArguments;
  D.Property(u"URL", &T::GetURL, &T::SetURL);
  D.Property(u"Handled", &T::GetHandled, &T::SetHandled);
}

TZSETextDisplayEx::TZSETextDisplayEx(TComponent* AOwner)
    : TZSEAbstractTextDisplay(AOwner), FTextLayout(new TZSETextDisplayTextLayout32(this)) {
  FTextLayout->SetOption(tloEndEllipsis, true);
  FHitTest = new TZCLTextLayoutHitTest(FTextLayout);
  // Set directly, since the setter would start a change notification during construction. It must
  // match the default declared for AlignmentVertical.
  FAlignmentVertical = taAlignTop;
}

TZSETextDisplayEx::~TZSETextDisplayEx() {
  // The hit test was built on the layout, so it goes first.
  delete FHitTest;
  delete FTextLayout;
}

void TZSETextDisplayEx::BeforeDestruction() {
  SetOnHyperlinkClick(nullptr);
  // The shared marquee list holds plain pointers, so a display that stayed in it would be stepped
  // by the timer after its memory was freed.
  SetMarqueeRunning(false);
  TZSEAbstractTextDisplay::BeforeDestruction();
}

void TZSETextDisplayEx::DeclareProperties(TClassDeclaration<TZSETextDisplayEx>& D) {
  using T = TZSETextDisplayEx;
  D.Property(u"AlignmentVertical", &T::GetAlignmentVertical, &T::SetAlignmentVertical).Default(taAlignTop);
  D.Property(u"Layout", &T::GetLayout, &T::SetLayout).Default(SingleLine);
  D.Property(u"AutoUrlDetect", &T::GetAutoUrlDetect, &T::SetAutoUrlDetect).Default(false);
  D.Property(u"FontColorForHyperlinks", &T::GetFontColorForHyperlinks, &T::SetFontColorForHyperlinks)
      .Type(TypeInfoTAlphaColor())
      .Default(ZSEHyperlinkColorNone);
  D.Property(u"OnHyperlinkClick", &T::GetOnHyperlinkClick, &T::SetOnHyperlinkClick);
}

void TZSETextDisplayEx::SetLayout(TZSETextDisplayLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  DisplayValueChanged();
}

void TZSETextDisplayEx::SetAutoUrlDetect(bool Value) {
  if (Value == FAutoUrlDetect) return;
  FAutoUrlDetect = Value;
  // The text is imported again with the new detection.
  FTextLayout->SetText(String());
  DisplayValueChanged();
}

void TZSETextDisplayEx::SetFontColorForHyperlinks(TAlphaColor Value) {
  if (Value == FFontColorForHyperlinks) return;
  FFontColorForHyperlinks = Value;
  FTextLayout->Refresh();
  Invalidate();
}

void TZSETextDisplayEx::SetOnHyperlinkClick(TZSEEventHandler* Value) {
  if (Value == FOnHyperlinkClick) return;
  // The old handler is released before the new one is registered. The registration lets
  // Notification clear the pointer when the handler is destroyed first, so Click does not call a
  // dead object.
  if (FOnHyperlinkClick) FOnHyperlinkClick->RemoveFreeNotification(this);
  FOnHyperlinkClick = Value;
  if (FOnHyperlinkClick) FOnHyperlinkClick->FreeNotification(this);
}

void TZSETextDisplayEx::Notification(TComponent* AComponent, TOperation Operation) {
  TZSEAbstractTextDisplay::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FOnHyperlinkClick) FOnHyperlinkClick = nullptr;
}

void TZSETextDisplayEx::SetText(const String& Text) {
  FTextLayout->GetOwnFont()->Assign(GetTempFont(GetFont()));
  FTextLayout->SetBounds(GetContentRect());
  TZCLTextLayoutOptions options = FTextLayout->GetOptions();
  // Only these three options are recomputed; others, such as the end ellipsis set in the
  // constructor, stay. A marquee with automatic height, for example, gets no height limit, no
  // width limit and no word wrap.
  options &= ~(tloNoHeightLimit | tloNoWidthLimit | tloWordWrap);
  if (GetAutoSize().Contains(csHeight)) options |= tloNoHeightLimit;
  if (GetAutoSize().Contains(csWidth) || FLayout == Marquee) options |= tloNoWidthLimit;
  if (FLayout == MultiLine) options |= tloWordWrap;
  FTextLayout->SetOptions(options);
  FTextLayout->SetHorzAlignment(GetAlignment());
  FTextLayout->SetVertAlignment(GetAlignmentVertical());
  // Compared with the text held by the layout, so a mere resize neither imports again nor restarts
  // the marquee's pause. Emptying the layout's text elsewhere makes this test succeed and forces a
  // new import.
  const bool changed = Text != FTextLayout->GetText();
  if (changed) {
    TZCLTextFormatSettings settings = TZCLTextFormatSettings::Default();
    settings.DetectEmails = FAutoUrlDetect;
    settings.DetectURLs = FAutoUrlDetect;
    settings.DetectTimeCodes = FOnHyperlinkClick != nullptr;
    FTextLayout->SetText(Text, settings);
    if (FColorSchema.IsAssigned()) ApplySchemaToBlocks(FTextLayout->GetBlocks(), FColorSchema);
    FMarqueeBackward = false;
    FMarqueePause = MarqueePause;
  }
  // Truncation, measured size and block bounds all come from this calculation, so everything that
  // reads them stands below it.
  FTextLayout->Calculate(MeasureCanvas());
  FTruncated = FTextLayout->GetTruncated();
  ApplyAutoSize();
  if (changed && Text.find(u'\u200B') != String::npos) MakeMarkerVisible();
  // The distance depends on both the content width and the text width, so it is worked out on
  // every pass. The marquee runs only when the text is wider than the content.
  UpdateMarqueeTarget();
  SetMarqueeRunning(FLayout == Marquee && GetContentRect().Width() < FTextLayout->MeasureSize().cx);
}

void TZSETextDisplayEx::ApplyColorSchema(const TZCLColorSchema& Schema) {
  FColorSchema = Schema;
  TZSEAbstractTextDisplay::ApplyColorSchema(Schema);
  // Imported afresh, so that the schema is never applied twice to the same colours.
  FTextLayout->SetText(String());
  TextChanged();
  Invalidate();
}

void TZSETextDisplayEx::MakeMarkerVisible() {
  const String& text = FTextLayout->GetText();
  const size_t at = text.find(u'\u200B');
  TZCLTextLayoutBlock* block = nullptr;
  // The found index counts from 0 and the position passed on from 1: a marker at index 4 is looked
  // up as 5. Without a block there is nothing to scroll to.
  if (at == String::npos || !FTextLayout->FindBlock(Integer(at) + 1, block) || !block) return;
  MakeVisible(block->GetBounds(), 2);
}

void TZSETextDisplayEx::DoChanged(Byte Flags) {
  TZSEAbstractTextDisplay::DoChanged(Flags);
  // Block bounds are usable only after a calculation, so a dirty layout is left alone here;
  // SetText scrolls to the marker itself when it imports a new text.
  if ((Flags & ZSEControlChangeVisibility) && FTextLayout->GetText().find(u'\u200B') != String::npos &&
      !FTextLayout->GetDirty())
    MakeMarkerVisible();
}

TSize TZSETextDisplayEx::GetTextSize() {
  // The layout has a dirty flag of its own, separate from FTextDirty, so it may need calculating
  // even when the text is current.
  if (FTextLayout->GetDirty()) FTextLayout->Calculate(MeasureCanvas());
  return FTextLayout->MeasureSize();
}

bool TZSETextDisplayEx::HitTestLayout(const TPoint& P, TZCLTextLayoutHitTest*& Test) {
  UpdateText();
  if (FTextLayout->GetDirty()) FTextLayout->Calculate(MeasureCanvas());
  // The layout does not know it is drawn shifted, so the shift is taken off the point: at offset
  // -30, X 10 is looked up at 40. Test receives the shared FHitTest, whose content lasts until the
  // next hit test.
  FTextLayout->HitTestCore(TPoint(P.X - FMarqueeOffset, P.Y), FHitTest);
  Test = FHitTest;
  return FHitTest->GetHitBlock() != nullptr;
}

bool TZSETextDisplayEx::HitTestText(const TPoint& P) {
  TZCLTextLayoutHitTest* test = nullptr;
  return HitTestLayout(P, test);
}

String TZSETextDisplayEx::HyperlinkAt(const TPoint& P) {
  TZCLTextLayoutHitTest* test = nullptr;
  if (!HitTestLayout(P, test)) return String();
  TZCLTextLayoutBlockHyperlink* link = test->GetHyperlink();
  return link ? link->Hyperlink : String();
}

void TZSETextDisplayEx::Click() {
  // The link is looked up where the button was pressed. A click on a link does not reach the
  // inherited Click.
  const String url = HyperlinkAt(GetPressPoint());
  if (url.empty()) {
    TZSEAbstractTextDisplay::Click();
    return;
  }
  if (TZSEDesigner::IsDesigning()) return;
  TObjectHolder<TZSETextDisplayHyperLinkArguments> args(Create<TZSETextDisplayHyperLinkArguments>());
  args->URL = url;
  if (FOnHyperlinkClick) FOnHyperlinkClick->Execute(this, args.Get());
  // The arguments are read back after the handler ran, so it can replace the URL, or set Handled
  // to keep it from being opened.
  if (!args->Handled) ShellOpenURL(args->URL);
}

void TZSETextDisplayEx::GetHint(const TPoint& P, TZSEHintData& Data) {
  TZSEAbstractTextDisplay::GetHint(P, Data);
  // A link or a cut row under the point names itself over any other hint.
  TZCLTextLayoutHitTest* test = nullptr;
  if (!HitTestLayout(P, test)) return;
  if (TZCLTextLayoutBlockHyperlink* link = test->GetHyperlink())
    Data.Text = link->Hyperlink;
  else if (FTruncated)
    Data.Text = test->GetHitRowText();
}

String TZSETextDisplayEx::GetHintAt(const TPoint& P) {
  TZCLTextLayoutHitTest* test = nullptr;
  if (HitTestLayout(P, test)) {
    if (TZCLTextLayoutBlockHyperlink* link = test->GetHyperlink()) return link->Hyperlink;
    return FTruncated ? test->GetHitRowText() : String();
  }
  // Beside the rows, a cut text gives no hint, as its hints belong to single rows. If nothing is
  // cut, the base method can only return the control's own hint.
  return FTruncated ? String() : TZSEAbstractTextDisplay::GetHintAt(P);
}

TCursor TZSETextDisplayEx::GetCursorAt(const TPoint& P) {
  if (!HyperlinkAt(P).empty()) return CursorHand;
  return TZSEAbstractTextDisplay::GetCursorAt(P);
}

void TZSETextDisplayEx::DrawContent(TZSERenderBuffer* Target) {
  TZSEAbstractTextDisplay::DrawContent(Target);
  if (FTextLayout->GetText().empty()) return;
  if (FTextLayout->GetDirty()) FTextLayout->Calculate(MeasureCanvas());
  const TRect content = GetContentRect();
  Target->DrawTextLayout(TPoint(FMarqueeOffset, 0), FTextLayout, content);
}

void TZSETextDisplayEx::UpdateMarqueeTarget() {
  // Offsets run from 0 down to a negative value: content 100 wide with a text of 160 gives -60
  // going forward, and 0 on the way back.
  FMarqueeTarget = FMarqueeBackward ? 0 : GetContentRect().Width() - FTextLayout->MeasureSize().cx;
}

void TZSETextDisplayEx::SetMarqueeRunning(bool Value) {
  if (Value == FMarqueeRunning) return;
  FMarqueeRunning = Value;
  FMarqueePause = MarqueePause;
  // Starting and stopping both return the text to its origin, so a stopped marquee is not left
  // drawn or hit-tested at a shift.
  FMarqueeOffset = 0;
  if (Value)
    TZSETextDisplayMarqueeAnimationController::Add(this);
  else
    TZSETextDisplayMarqueeAnimationController::Remove(this);
  Invalidate();
}

bool TZSETextDisplayEx::MarqueeStep() {
  // The pause is counted in ticks: 50 ticks of 20 ms hold the text for one second.
  if (FMarqueePause > 0) {
    --FMarqueePause;
    return false;
  }
  // Moves one pixel towards the target from either side, so a target changed by a resize is still
  // reached. A distance of 60 pixels takes 60 ticks.
  if (FMarqueeOffset < FMarqueeTarget)
    ++FMarqueeOffset;
  else if (FMarqueeOffset > FMarqueeTarget)
    --FMarqueeOffset;
  // At an end the direction must flip before the target is recomputed, because UpdateMarqueeTarget
  // chooses the end from it.
  if (FMarqueeOffset == FMarqueeTarget) {
    FMarqueePause = MarqueePause;
    FMarqueeBackward = !FMarqueeBackward;
    UpdateMarqueeTarget();
  }
  Invalidate();
  return true;
}

// ---- marquee controller --------------------------------------------------------------------------

namespace {
struct TMarqueeState {
  std::vector<TZSETextDisplayEx*> Displays;
  TZCLTimer* Timer = nullptr;
  void Tick(TObject*) {
    // A display may stop its marquee while it steps.
    const std::vector<TZSETextDisplayEx*> displays = Displays;
    // The loop runs over a copy, but each display is looked up in the live list first, so one
    // removed during this tick is not called. One added meanwhile waits for the next tick.
    for (TZSETextDisplayEx* display : displays)
      if (std::find(Displays.begin(), Displays.end(), display) != Displays.end()) display->MarqueeStep();
  }
};
TMarqueeState GMarquee;
}  // namespace

void TZSETextDisplayMarqueeAnimationController::Add(TZSETextDisplayEx* Display) {
  // A display listed twice would move two pixels per tick.
  if (std::find(GMarquee.Displays.begin(), GMarquee.Displays.end(), Display) != GMarquee.Displays.end()) return;
  GMarquee.Displays.push_back(Display);
  if (!GMarquee.Timer) GMarquee.Timer = Create<TZCLTimer>(TNotifyEvent(&GMarquee, &TMarqueeState::Tick), 20, true, false);
}

void TZSETextDisplayMarqueeAnimationController::Remove(TZSETextDisplayEx* Display) {
  std::erase(GMarquee.Displays, Display);
  // The timer goes with the last display, and the next Add creates a new one. Removing a display
  // that is not listed changes nothing in the list.
  if (GMarquee.Displays.empty()) FreeAndNil(GMarquee.Timer);
}

TZCLTimer* TZSETextDisplayMarqueeAnimationController::GetTimer() { return GMarquee.Timer; }

Integer TZSETextDisplayMarqueeAnimationController::Count() { return Integer(GMarquee.Displays.size()); }

void ControlsTextDisplaysInitialization() {
  RegisterPropertiesLazily<TZSEAbstractTextDisplay>();
  RegisterPropertiesLazily<TZSETextDisplay>();
  RegisterPropertiesLazily<TZSETextDisplayEx>();
  RegisterPropertiesLazily<TZSETextDisplayHyperLinkArguments>();
  // Only the concrete displays are registered as classes; the abstract base and the hyperlink
  // arguments just have their properties registered.
  RegisterClasses({TZSETextDisplay::StaticClass(), TZSETextDisplayEx::StaticClass()});
}

void ControlsTextDisplaysFinalization() {
  UnRegisterClasses({TZSETextDisplay::StaticClass(), TZSETextDisplayEx::StaticClass()});
  // A display that is destroyed later and still stops its marquee finds an empty list and a null
  // timer in Remove.
  GMarquee.Displays.clear();
  FreeAndNil(GMarquee.Timer);
}
