/*
 * Draws, measures and scrolls a block of formatted text and runs the links in it. The published
 * control passes its property changes to the sub-class, which changes the text layout or one of
 * its own fields and then asks for a full refresh. The view info fits that layout to the client
 * area, paints it shifted by the scroll position, and turns mouse points back into layout
 * positions. A link found by the hit test is stored under the key "Hyperlink", and the click
 * handler reads it from there. Text goes through one import step, because link detection happens
 * while the text is parsed.
 */
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"

#include <climits>

#include "rtl/RTL.Streaming.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// ---- style ----------------------------------------------------------------------------------------

void TZCLStyleFormattedLabel::DeclareProperties(TClassDeclaration<TZCLStyleFormattedLabel>& D) {
  // Slot 10 is also used by GetColorTextHyperlink and InitializeResources; the three must stay the
  // same or the published colour and the painted one part ways.
  D.Property(u"ColorTextHyperlink", 10, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZCLStyleFormattedLabel::InitializeResources() {
  inherited::InitializeResources();
  // Each slot refers to a resource by name, so its colour comes from the resource collection
  // rather than from a constant here. Slots 2 and 3 name the same resource and therefore start out
  // equal.
  GetColor(0)->InitializeAsRef(u"Common.Colors.Border1", false);
  GetColor(1)->InitializeAsRef(u"Common.Colors.Border2", false);
  GetColor(2)->InitializeAsRef(u"Labels.Colors.Background", true);
  GetColor(3)->InitializeAsRef(u"Labels.Colors.Background", true);
  GetColor(4)->InitializeAsRef(u"Labels.Colors.Text", false);
  GetColor(5)->InitializeAsRef(u"Labels.Colors.TextDisabled", false);
  GetColor(10)->InitializeAsRef(u"Labels.Colors.TextHyperlink", false);
}

// ---- layout ---------------------------------------------------------------------------------------

TColor TZCLFormattedLabelFormattedText::GetDefaultHyperlinkColor() {
  // The colour is looked up on each call and not cached, so a changed style or enabled state shows
  // at the next query. When the label is disabled, links get the same colour as disabled plain
  // text.
  TZCLStyleFormattedLabel* style = FSubClass->GetStyle();
  return (FSubClass->GetEnabled() ? style->GetColorTextHyperlink() : style->GetColorTextDisabled())->GetAsColor();
}

TColor TZCLFormattedLabelFormattedText::GetDefaultTextColor() {
  TZCLStyleFormattedLabel* style = FSubClass->GetStyle();
  return (FSubClass->GetEnabled() ? style->GetColorText() : style->GetColorTextDisabled())->GetAsColor();
}

// ---- view info ------------------------------------------------------------------------------------

TZCLFormattedLabelViewInfo::TZCLFormattedLabelViewInfo(TZCLFormattedLabelSubClass* ASubClass)
    : TZCLCompoundControlScrollContainerViewInfo(ASubClass) {}

TZCLFormattedLabelSubClass* TZCLFormattedLabelViewInfo::Owner() const {
  // The cast holds because the constructor accepts nothing but a TZCLFormattedLabelSubClass.
  return static_cast<TZCLFormattedLabelSubClass*>(FSubClass);
}

TPoint TZCLFormattedLabelViewInfo::GetOrigin() const {
  // Scrolling moves the origin up and left, so it is often negative: with client bounds starting
  // at (4, 2) and a viewport of (0, 30) the origin is (4, -28).
  return TPoint(FClientBounds.Left - FViewport.X, FClientBounds.Top - FViewport.Y);
}

// The bounds and the ellipsis option are inputs to Calculate and must be set before it. Both
// branches set the option, since the layout lives on between calls and would otherwise keep the
// value from the other mode.
void TZCLFormattedLabelViewInfo::CalculateContentLayout() {
  TZCLFormattedLabelFormattedText* text = Owner()->GetFormattedText();
  if (Owner()->GetAutoScroll()) {
    // The width is fixed and the height left open, so the text wraps at the client width and
    // MeasureSize then reports the full height, which may exceed the client area and so give
    // something to scroll.
    text->SetBounds(TRect(0, 0, FClientBounds.Width(), INT_MAX));
    text->SetOption(tloEndEllipsis, false);
    text->Calculate(MeasureCanvas());
    FContentSize = text->MeasureSize();
  } else {
    // Without auto scroll the content is exactly as large as the client area, so there is nothing
    // to scroll and text that does not fit is cut with an ellipsis.
    FContentSize = FClientBounds.Size();
    text->SetBounds(TRect(0, 0, FContentSize.cx, FContentSize.cy));
    text->SetOption(tloEndEllipsis, true);
    text->Calculate(MeasureCanvas());
  }
}

bool TZCLFormattedLabelViewInfo::GetScrollParams(TScrollBarKind Kind, TZCLCompoundControlScrollInfo& Info) {
  const bool result = inherited::GetScrollParams(Kind, Info);
  // A line is one row of the label's font rather than a fixed step.
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(Owner()->GetFormattedText()->GetFont());
  // Replaces the line size from the inherited call, whatever that call returned. The label's font
  // is assigned first because the height depends on the font the measuring canvas holds at that
  // moment.
  Info.LineSize = canvas->TextHeight(u"Qq");
  return result;
}

void TZCLFormattedLabelViewInfo::DoCalculateHitTest(TZCLHitTestInfo* HitTest) {
  inherited::DoCalculateHitTest(HitTest);
  TZCLFormattedLabelFormattedText* text = Owner()->GetFormattedText();
  // While the layout is dirty, only what the base class found is kept: no link is reported, and a
  // click goes on to the inherited handling.
  if (text->GetDirty()) return;
  TZCLTextLayoutHitTest test(text);
  const TPoint origin = GetOrigin();
  // The reverse of the shift used for drawing: with the origin at (4, -28), the client point (10,
  // 12) becomes (6, 40) in the layout.
  text->HitTestCore(TPoint(HitTest->HitPoint.X - origin.X, HitTest->HitPoint.Y - origin.Y), &test);
  if (TZCLTextLayoutBlock* block = test.GetHitBlock()) HitTest->HitObject = block;
  if (TZCLTextLayoutBlockHyperlink* link = test.GetHyperlink()) {
    // ProcessMouseClick fetches this entry by the same key and casts it back without a check, so
    // the object stored here must stay a hyperlink block.
    HitTest->SetHitObjectData(u"Hyperlink", link);
    HitTest->Cursor = crHandPoint;
  }
}

void TZCLFormattedLabelViewInfo::DrawContent(TCanvas* Canvas) {
  // Uses the same origin as the hit test, so links react exactly where they are painted.
  Owner()->GetFormattedText()->DrawWithOrigin(Canvas, FClientBounds, GetOrigin());
}

// ---- sub-class ------------------------------------------------------------------------------------

TZCLFormattedLabelSubClass::TZCLFormattedLabelSubClass(TComponent* AOwner) : TZCLCompoundControlSubClass(AOwner) {
  // The style is created before the layout, which reads its default colours through GetStyle().
  FStyle = Create<TZCLStyleFormattedLabel>(static_cast<TObject*>(this));
  FFormattedText = new TZCLFormattedLabelFormattedText(GetFont(), this);
  // Word wrap has to start switched on to agree with the default declared for the WordWrap
  // property.
  FFormattedText->SetOption(tloWordWrap, true);
}

TZCLFormattedLabelSubClass::~TZCLFormattedLabelSubClass() {
  // The layout goes first, as it still points to this object and reaches the style through it.
  delete FFormattedText;
  Free(FStyle);
}

// ProcessMouseWheel casts FViewInfo to this class unchecked, so a replacement must derive from it.
TZCLCompoundControlCustomViewInfo* TZCLFormattedLabelSubClass::CreateViewInfo() {
  return new TZCLFormattedLabelViewInfo(this);
}

// The one route by which text reaches the layout. It starts from the default settings and
// overrides the three detection flags with the current options. It does not compare the text with
// the old one; that is left to the callers.
void TZCLFormattedLabelSubClass::ImportText(const String& Text) {
  TZCLTextFormatSettings settings = TZCLTextFormatSettings::Default();
  settings.DetectEmails = FOptions.Contains(floAutoDetectEmails);
  settings.DetectURLs = FOptions.Contains(floAutoDetectURLs);
  settings.DetectTimeCodes = FOptions.Contains(floAutoDetectTimeCodes);
  FFormattedText->SetText(Text, settings);
  ++FImportCount;
  FullRefresh();
}

void TZCLFormattedLabelSubClass::SetText(const String& Value) {
  if (Value != FFormattedText->GetText()) ImportText(Value);
}

void TZCLFormattedLabelSubClass::SetOptions(TZCLFormattedLabelOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  // The same text must be parsed again, because links are detected during import. SetText would
  // not do here: it returns early when the text is equal.
  ImportText(FFormattedText->GetText());
}

void TZCLFormattedLabelSubClass::SetAlignment(TAlignment Value) {
  if (Value == GetAlignment()) return;
  FFormattedText->SetHorzAlignment(Value);
  FullRefresh();
}

void TZCLFormattedLabelSubClass::SetAutoScroll(bool Value) {
  if (Value == FAutoScroll) return;
  FAutoScroll = Value;
  // CalculateContentLayout branches on this flag, so the content size has to be worked out anew.
  FullRefresh();
}

void TZCLFormattedLabelSubClass::SetWordWrap(bool Value) {
  if (Value == GetWordWrap()) return;
  FFormattedText->SetOption(tloWordWrap, Value);
  FullRefresh();
}

void TZCLFormattedLabelSubClass::SetTargetDPI(Integer DPI) {
  inherited::SetTargetDPI(DPI);
  FStyle->SetTargetDPI(DPI);
  FFormattedText->SetTargetDPI(DPI);
  // The layout merely stores the new DPI, so it must be told to refresh as well.
  FFormattedText->Refresh();
}

void TZCLFormattedLabelSubClass::ResourceChanged() {
  // The layout is refreshed before the inherited call, so that whatever the base class does in
  // response no longer meets the old state.
  FFormattedText->Refresh();
  inherited::ResourceChanged();
}

// Without a handler, or when the handler leaves the flag false, a link that passes zcIsURL is
// opened. Other links do nothing by default, so they need a handler to be of use.
void TZCLFormattedLabelSubClass::ExecuteLink(const String& Link) {
  bool handled = false;
  if (OnLinkExecute) OnLinkExecute(this, Link, handled);
  if (!handled && zcIsURL(Link)) ShellExecute(Link);
}

void TZCLFormattedLabelSubClass::ProcessMouseClick(TMouseButton Button, TShiftState Shift) {
  // Any button runs a link: a right click on it must not fall through to a context menu.
  if (auto* link = static_cast<TZCLTextLayoutBlockHyperlink*>(GetHitTest()->GetHitObjectData(u"Hyperlink"))) {
    ExecuteLink(link->Hyperlink);
    return;
  }
  inherited::ProcessMouseClick(Button, Shift);
}

void TZCLFormattedLabelSubClass::ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) {
  static_cast<TZCLFormattedLabelViewInfo*>(FViewInfo)->ScrollByMouseWheel(Direction, Shift);
}

// ---- control --------------------------------------------------------------------------------------

TZCLFormattedLabel::TZCLFormattedLabel(TComponent* AOwner) : TZCLCompoundControl(AOwner) {
  SetBounds(GetLeft(), GetTop(), 75, 15);
  SetFocusOnClick(true);
}

TZCLCompoundControlSubClass* TZCLFormattedLabel::CreateSubClass() { return Create<TZCLFormattedLabelSubClass>(this); }

// A Default value does not set anything; it names the value that need not be saved. Each one must
// therefore match what a new label starts with, such as the two detection options in FOptions, or
// a saved form would lose a setting.
void TZCLFormattedLabel::DeclareProperties(TClassDeclaration<TZCLFormattedLabel>& D) {
  D.Property(u"Alignment", &TZCLFormattedLabel::GetAlignment, &TZCLFormattedLabel::SetAlignment).Default(taLeftJustify);
  D.Property(u"AutoScroll", &TZCLFormattedLabel::GetAutoScroll, &TZCLFormattedLabel::SetAutoScroll).Default(true);
  D.Property(u"Borders", &TZCLFormattedLabel::GetBorders, &TZCLFormattedLabel::SetBorders).Default(TZCLBorders{});
  D.Property(u"Caption", &TZCLFormattedLabel::GetCaption, &TZCLFormattedLabel::SetCaption);
  D.Property(u"FocusOnClick", &TZCLCustomControl::GetFocusOnClick, &TZCLCustomControl::SetFocusOnClick).Default(true);
  D.Property(u"Padding", &TZCLCustomControl::GetPadding, &TZCLCustomControl::SetPadding);
  D.Property(u"ResourceCollection", &TZCLCustomControl::GetResourceCollection,
             &TZCLCustomControl::SetResourceCollection);
  D.Property(u"Options", &TZCLFormattedLabel::GetOptions, &TZCLFormattedLabel::SetOptions)
      .Default(TZCLFormattedLabelOptions{floAutoDetectEmails, floAutoDetectURLs});
  D.Property(u"Style", &TZCLFormattedLabel::GetStyle, &TZCLFormattedLabel::SetStyle);
  D.Property(u"StyleScrollBox", &TZCLCompoundControl::GetStyleScrollBox, &TZCLCompoundControl::SetStyleScrollBox);
  D.Property(u"Transparent", &TZCLCustomControl::GetTransparent, &TZCLCustomControl::SetTransparent).Default(false);
  D.Property(u"WordWrap", &TZCLFormattedLabel::GetWordWrap, &TZCLFormattedLabel::SetWordWrap).Default(true);
  D.Property(u"OnCalculated", &TZCLFormattedLabel::GetOnCalculated, &TZCLFormattedLabel::SetOnCalculated);
  D.Property(u"OnLinkExecute", &TZCLFormattedLabel::GetOnLinkExecute, &TZCLFormattedLabel::SetOnLinkExecute);
  D.Property(u"OnUpdateState", &TZCLFormattedLabel::GetOnUpdateState, &TZCLFormattedLabel::SetOnUpdateState);
}

// The old text is read through SetCaption, so it is imported like any other caption. The closing
// false tells the filer that there is no data to write.
void TZCLFormattedLabel::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // Forms saved before the caption was published keep their text under "Text"; read, never written.
  Filer->DefineProperty(
      u"Text", [this](TReader* Reader) { SetCaption(Reader->ReadString()); }, [](TWriter*) {}, false);
}

void TZCLFormattedLabel::SetBorders(TZCLBorders Value) {
  if (Value == FBorders) return;
  FBorders = Value;
  // The borders change the content offset as well as the painted frame, so a plain repaint would
  // leave the text in its old place.
  ResourceChanged();
}

// The result holds four side widths, not a position. At 150% scaling the 2 becomes 3, so borders
// on the left and top alone give (3, 3, 0, 0).
TRect TZCLFormattedLabel::GetContentOffset() {
  const Integer d = ScaleByDPI(2, GetCurrentPPI());
  return TRect(FBorders.Contains(mLeft) ? d : 0, FBorders.Contains(mTop) ? d : 0, FBorders.Contains(mRight) ? d : 0,
               FBorders.Contains(mBottom) ? d : 0);
}

void TZCLFormattedLabel::Paint() {
  // Background and borders are drawn first, because the inherited call paints the content over
  // them.
  GetStyle()->Draw(GetCanvas(), GetClientRect(), GetTransparent(), FBorders);
  inherited::Paint();
}

void RegisterFormattedLabelClasses() {
  RegisterPropertiesLazily<TZCLStyleFormattedLabel>();
  RegisterPropertiesLazily<TZCLFormattedLabel>();
  // Form streaming finds classes by their registered name, so this must run before a form
  // containing the label is loaded.
  RegisterClasses({TZCLStyleFormattedLabel::StaticClass(), TZCLFormattedLabel::StaticClass()});
}
