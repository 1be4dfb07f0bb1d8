/*
 * Implements a single-line text box drawn by the skin engine, and a search box on top of it. Keys,
 * mouse and clipboard end in a few setters that clamp caret and selection to the text and mark the
 * layout dirty; UpdateLayout then measures the text once and computes the rectangles that painting
 * and hit testing share. The caret counts from 0, the selection start from 1. The search box adds
 * a timer that sends the text to the service of pin "Action" after a pause, and a provider that
 * publishes "Cancel", "Focused" and "Text" to other controls.
 */
#include "zse/controls/ZSE.Controls.Edit.h"

#include <algorithm>

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zse/engine/ZSE.Bindings.SearchHistory.h"
#include "zse/engine/ZSE.Menus.h"

namespace {

const String PinAction = u"Action";
// The colour an unset colour resource reads.
constexpr TAlphaColor DefaultAlphaColor = 0x00010203;

// Text is UTF-16, where a character beyond the basic plane takes a high and a low surrogate. Caret
// steps use these tests to avoid stopping between the two.
bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// True if Item is the one modifier held among Shift, Alt and Ctrl; other members of Shift, such as
// mouse buttons, are ignored. Ctrl+Shift+V is thus not "only Ctrl".
bool Only(TShiftState Shift, TShiftStateItem Item) {
  TShiftState mods;
  for (TShiftStateItem i : {ssShift, ssAlt, ssCtrl})
    if (Shift.Contains(i)) mods.Include(i);
  return mods == TShiftState{Item};
}

// Takes the search service anew whenever the links are refreshed, and its text when pin
// "Action" reports a change.
class TZSESearchEditBindigns : public TZSEBindings {
  ZCL_CLASS(TZSESearchEditBindigns, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  // The service is dropped before the links change and looked up again after, so FService does not
  // outlive the link it came from.
  void BeforeRefresh() override { Edit()->ReadService(false); }
  void AfterRefresh() override { Edit()->ReadService(true); }
  void PinChanged(const String& PinName) override {
    TZSEBindings::PinChanged(PinName);
    if (SameText(PinName, PinAction)) Edit()->ActionChanged();
  }

 private:
  // The cast holds because TZSESearchEdit::CreateBindings creates this class for itself.
  TZSESearchEdit* Edit() const { return static_cast<TZSESearchEdit*>(GetOwnerComponent()); }
};

// "Cancel": empties the text and leaves the searched view.
class TZSESearchEditServiceCancel : public TZSEBindingProviderCustomService,
                                    public IZSEBindingServiceHint,
                                    public IZSEBindingServiceAction,
                                    public IZSEBindingServiceAccessibility {
  ZCL_CLASS(TZSESearchEditServiceCancel, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceAction,
                 IZSEBindingServiceAccessibility)
 public:
  explicit TZSESearchEditServiceCancel(TZSESearchEdit* AOwner) : TZSEBindingProviderCustomService(AOwner) {}
  void Execute() override {
    // The text goes first, which also starts the search timer through TextChanged; then the
    // service, if linked, is activated.
    Edit()->SetText(String());
    if (IZSEBindingServiceSearchEdit* service = Edit()->GetService()) service->Activate();
  }
  // There is something to cancel only while there is text. TextChanged reports "Cancel" as changed
  // so that this is asked again.
  bool GetAccessible() override { return !Edit()->GetText().empty(); }
  String GetHint() override { return TZCLDialogsStrs::ButtonCaptions[dbCancel]; }

 private:
  TZSESearchEdit* Edit() const { return static_cast<TZSESearchEdit*>(FOwner); }
};

class TZSESearchEditServiceFocused : public TZSEBindingProviderCustomService, public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSESearchEditServiceFocused, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataBoolean)
 public:
  explicit TZSESearchEditServiceFocused(TZSESearchEdit* AOwner) : TZSEBindingProviderCustomService(AOwner) {}
  // Read at the moment of the call; TZSESearchEdit::FocusChanged reports when it is worth reading
  // again.
  bool GetBooleanValue() override { return static_cast<TZSESearchEdit*>(FOwner)->IsFocused(); }
};

class TZSESearchEditServiceText : public TZSEBindingProviderCustomService, public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSESearchEditServiceText, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataText)
 public:
  explicit TZSESearchEditServiceText(TZSESearchEdit* AOwner) : TZSEBindingProviderCustomService(AOwner) {}
  String GetTextValue() override { return static_cast<TZSESearchEdit*>(FOwner)->GetText(); }
};

}  // namespace

bool ZSEEditIsDelimiter(Char C) {
  return C == u' ' || C == u'\t' || C == u'*' || C == u'+' || C == u',' || C == u'-' || C == u'.';
}

// Skips delimiters next to P first, then the word behind them. In "one two" going back from 7
// gives 4, and going forward from 3 passes the blank and gives 7. Direction must be -1 or 1.
Integer ZSEEditWordEdge(const String& Text, Integer P, Integer Direction) {
  const Integer length = static_cast<Integer>(Text.size());
  P = std::clamp(P, 0, length);
  // The character looked at: before the position going back, after it going forward.
  auto at = [&](Integer Pos) { return Text[size_t(Direction < 0 ? Pos - 1 : Pos)]; };
  // Has to be tested before the character is read: it stops at 0 going back and at the length
  // going forward, where there is no character left to look at.
  auto inside = [&](Integer Pos) { return Direction < 0 ? Pos > 0 : Pos < length; };
  while (inside(P) && ZSEEditIsDelimiter(at(P))) P += Direction;
  while (inside(P) && !ZSEEditIsDelimiter(at(P))) P += Direction;
  return P;
}

// ---- edit --------------------------------------------------------------------------------------

TZSECustomEdit::TZSECustomEdit(TComponent* AOwner)
    : TZSEControl(AOwner),
      FBlinkTimer(Create<TZCLTimer>(TNotifyEvent(this, &TZSECustomEdit::BlinkTick), 1000, false, false)),
      FHintTextColor(Create<TZCLResourceColor>(this)),
      FSelectionColor(Create<TZCLResourceColor>(this)),
      FSelectionTextColor(Create<TZCLResourceColor>(this)) {
  // This value marks the colour as not chosen; DrawTextIn then takes the font's colour for the
  // hint.
  FHintTextColor->SetValue(DefaultAlphaColor);
  FSelectionColor->SetValue(TAlphaColorHelper::FromColor(ColorToRGB(clHighlight), 255));
  FSelectionTextColor->SetValue(TAlphaColorHelper::FromColor(ColorToRGB(clHighlightText), 255));
  SetCursor(crIBeam);
  // Adds to the style the base has set instead of replacing it; TZSESearchEdit takes this flag out
  // again.
  SetControlStyle(GetControlStyle() | ZSEControlStyleFixedSize);
  GetSkin()->SetSupportedValues(TZSETextureAssignedValues{atavHitTest, atavCover, atavMask, atavColor});
}

TZSECustomEdit::~TZSECustomEdit() {
  // The menu has no owner and is null until it was first shown.
  Free(FContextMenu);
  Free(FSelectionTextColor);
  Free(FSelectionColor);
  Free(FHintTextColor);
  Free(FBlinkTimer);
}

void TZSECustomEdit::DeclareProperties(TClassDeclaration<TZSECustomEdit>& D) {
  using T = TZSECustomEdit;
  D.Property(u"Text", &T::GetText, &T::SetText).Default(String());
  D.Property(u"TextAlign", &T::GetTextAlign, &T::SetTextAlign).Default(taLeftJustify);
  D.Property(u"Color", &T::GetColorResource, &T::SetColorResource);
  D.Property(u"HintTextColor", &T::GetHintTextColor, &T::SetHintTextColor);
  D.Property(u"SelectionColor", &T::GetSelectionColor, &T::SetSelectionColor);
  D.Property(u"SelectionTextColor", &T::GetSelectionTextColor, &T::SetSelectionTextColor);
}

// Assign copies the value into the edit's own object, so the caller keeps what it passed in.
void TZSECustomEdit::SetHintTextColor(TZCLResourceColor* Value) { FHintTextColor->Assign(Value); }
void TZSECustomEdit::SetSelectionColor(TZCLResourceColor* Value) { FSelectionColor->Assign(Value); }
void TZSECustomEdit::SetSelectionTextColor(TZCLResourceColor* Value) { FSelectionTextColor->Assign(Value); }

// FUpdateLock counts nested calls and holds back the layout, so several setters cost one
// measurement. Each call needs its EndUpdate, or the layout is no longer refreshed by changes.
void TZSECustomEdit::BeginUpdate() {
  TZSEControl::BeginUpdate();
  ++FUpdateLock;
}

void TZSECustomEdit::EndUpdate() {
  --FUpdateLock;
  // Only the outermost call lays out, and it does so before the base lock is released.
  if (FUpdateLock == 0 && FLayoutDirty) UpdateLayout();
  TZSEControl::EndUpdate();
}

// The one entry for anything that affects geometry: at once when unlocked, otherwise left to
// EndUpdate or to the first getter that needs a rectangle.
void TZSECustomEdit::LayoutChanged() {
  FLayoutDirty = true;
  if (FUpdateLock == 0) UpdateLayout();
}

void TZSECustomEdit::BoundsChanged() {
  TZSEControl::BoundsChanged();
  LayoutChanged();
}

void TZSECustomEdit::FontChanged() {
  TZSEControl::FontChanged();
  LayoutChanged();
}

void TZSECustomEdit::TextureChanged() {
  TZSEControl::TextureChanged();
  LayoutChanged();
}

// An equal text returns at once, so TextChanged fires for real changes only. The final SetCaret
// also collapses the selection: after a change of text nothing is selected.
void TZSECustomEdit::SetText(const String& Value) {
  if (Value == FText) return;
  BeginUpdate();
  FText = Value;
  // The positions are clamped to the new text.
  SetSelStart(FSelStart);
  // Must follow the start, because the longest allowed length is counted from it.
  SetSelLength(FSelLength);
  SetCaret(FCaret);
  // Runs inside the lock, when text, caret and selection already agree, so an override may read or
  // set them.
  TextChanged();
  // Set by hand because the setters above mark the layout only if a position moved; going from
  // "abc" to "abd" may move none.
  FLayoutDirty = true;
  EndUpdate();
}

void TZSECustomEdit::SetTextAlign(TAlignment Value) {
  if (Value == FTextAlign) return;
  FTextAlign = Value;
  LayoutChanged();
}

// Besides moving the caret it collapses the selection, even if the caret stays put. Code that must
// keep a selection writes FCaret directly, as SelectTo and MouseUp do.
void TZSECustomEdit::SetCaret(Integer Value) {
  BeginUpdate();
  Value = std::clamp(Value, 0, static_cast<Integer>(FText.size()));
  if (Value != FCaret) {
    FCaret = Value;
    // Restarts the blink in its visible half, so the caret can be seen right after a move.
    FCaretVisible = true;
    FLayoutDirty = true;
  }
  // From the caret's count from 0 to the selection's count from 1.
  SetSelStart(FCaret + 1);
  SetSelLength(0);
  EndUpdate();
}

void TZSECustomEdit::SetSelStart(Integer Value) {
  // One past the last character is allowed and means the end: a text of 5 accepts 1 to 6.
  Value = std::clamp(Value, 1, static_cast<Integer>(FText.size()) + 1);
  if (Value == FSelStart) return;
  FSelStart = Value;
  LayoutChanged();
}

void TZSECustomEdit::SetSelLength(Integer Value) {
  // The limit is what remains from the start on: 5 characters and start 3 allow 3. It cannot fall
  // below 0 while FSelStart is at most the length plus 1.
  Value = std::clamp(Value, 0, static_cast<Integer>(FText.size()) - FSelStart + 1);
  if (Value == FSelLength) return;
  FSelLength = Value;
  LayoutChanged();
}

String TZSECustomEdit::GetSelText() const { return FText.substr(size_t(FSelStart - 1), size_t(FSelLength)); }

// With nothing selected this is a plain insertion. In "abcd" with start 2 and length 2, putting in
// "X" gives "aXd" with the caret at 2.
void TZSECustomEdit::ReplaceSelection(const String& Value) {
  BeginUpdate();
  // Kept before SetText, which resets FSelStart.
  const Integer start = FSelStart - 1;
  SetText(FText.substr(0, size_t(start)) + Value + FText.substr(size_t(start + FSelLength)));
  SetCaret(start + static_cast<Integer>(Value.size()));
  EndUpdate();
}

void TZSECustomEdit::SelectAll() {
  BeginUpdate();
  // The start has to be 1 before the length is set, or the full length would be cut. The caret is
  // left where it is.
  SetSelStart(1);
  SetSelLength(static_cast<Integer>(FText.size()));
  EndUpdate();
}

void TZSECustomEdit::CopyToClipboard() {
  if (FSelLength > 0) Clipboard()->SetAsText(GetSelText());
}

void TZSECustomEdit::CutToClipboard() {
  // Without a selection neither the clipboard nor the text changes.
  if (FSelLength == 0) return;
  CopyToClipboard();
  ReplaceSelection(String());
}

// A selection is enough: pasting without text on the clipboard then just deletes it.
bool TZSECustomEdit::CanPaste() { return FSelLength > 0 || Clipboard()->HasFormat(CF_UNICODETEXT); }

void TZSECustomEdit::PasteFromClipboard() {
  if (!CanPaste()) return;
  String text = Clipboard()->HasFormat(CF_UNICODETEXT) ? Clipboard()->GetAsText() : String();
  // The box has one line, so line breaks are taken out: "a", CR, LF, "b" pastes as "ab".
  text.erase(std::remove_if(text.begin(), text.end(), [](Char c) { return c == u'\r' || c == u'\n'; }), text.end());
  ReplaceSelection(text);
}

bool TZSECustomEdit::IsFocused() const { return IsFocusedControl(); }

// 2 for a full surrogate pair, 1 for anything else including a lone half, and 0 at the end, which
// makes Delete there do nothing.
Integer TZSECustomEdit::CharLength(Integer Position) const {
  if (Position < 0 || Position >= static_cast<Integer>(FText.size())) return 0;
  if (IsHighSurrogate(FText[size_t(Position)]) && Position + 1 < static_cast<Integer>(FText.size()) &&
      IsLowSurrogate(FText[size_t(Position + 1)]))
    return 2;
  return 1;
}

// The mirror of CharLength for the character before the position; 0 at the start of the text.
Integer TZSECustomEdit::PrevCharLength(Integer Position) const {
  if (Position <= 0) return 0;
  if (Position >= 2 && IsLowSurrogate(FText[size_t(Position - 1)]) && IsHighSurrogate(FText[size_t(Position - 2)]))
    return 2;
  return 1;
}

// ---- layout ------------------------------------------------------------------------------------

Integer TZSECustomEdit::TextWidth(const String& Text, Integer Length) {
  if (Length <= 0) return 0;
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(GetTempFont(GetFont()));
  return CanvasTextSizeLen(canvas, Text, Length).cx;
}

// Computes everything from scratch, with no state carried over from the last layout. Getters and
// painting call it too when a change is still pending.
void TZSECustomEdit::UpdateLayout() {
  FLayoutDirty = false;
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(GetTempFont(GetFont()));
  // A capital and a letter with a descender give a height that does not depend on the text and
  // also holds for an empty one.
  FLineHeight = CanvasTextSize(canvas, u"Qq").cy;
  TRect content = GetClientRect();
  if (!GetSkin()->IsEmpty()) {
    const TRect o = GetSkin()->GetContentOffsets();
    content = TRect(content.Left + o.Left, content.Top + o.Top, content.Right - o.Right, content.Bottom - o.Bottom);
  }
  // Centres the line: a content height of 30 and a line of 16 leave 7 above it.
  const Integer top = content.Top + (content.Height() - FLineHeight) / 2;
  FTextArea = TRect(content.Left, top, content.Right, top + FLineHeight);
  const Integer width = TextWidth(FText, static_cast<Integer>(FText.size()));
  Integer left = FTextArea.Left;
  if (FTextAlign == taRightJustify)
    left = FTextArea.Right - width;
  else if (FTextAlign == taCenter)
    left = FTextArea.Left + (FTextArea.Width() - width) / 2;
  FTextRect = TRect(left, FTextArea.Top, left + width, FTextArea.Bottom);
  if (FSelLength > 0) {
    // Positions come from the widths of whole prefixes, the same way as the caret's below, so the
    // edges of the selection and the caret line up with the text drawn in one piece.
    const Integer before = TextWidth(FText, FSelStart - 1);
    const Integer selected = TextWidth(FText, FSelStart - 1 + FSelLength) - before;
    FSelectedRect = TRect(FTextRect.Left + before, FTextArea.Top, FTextRect.Left + before + selected, FTextArea.Bottom);
    FSelectedTextRect = FSelectedRect;
    FLeftArea = TRect(FTextArea.Left, FTextArea.Top, FSelectedRect.Left, FTextArea.Bottom);
    FRightArea = TRect(FSelectedRect.Right, FTextArea.Top, FTextArea.Right, FTextArea.Bottom);
  } else {
    FSelectedRect = FSelectedTextRect = FRightArea = TRect();
    FLeftArea = FTextArea;
  }
  const Integer caretX = FTextRect.Left + TextWidth(FText, FCaret);
  FCaretRect = TRect(caretX, FTextArea.Top, caretX + 1, FTextArea.Bottom);
  // The caret stays inside the right edge; the text is never moved right.
  const Integer d = FTextArea.Right - FCaretRect.Left - ScaleByDPI(2, GetCurrentDpi());
  // Negative when the caret lies too far right. With the area ending at 100, the caret at 120 and
  // a scaled reserve of 2, d is -22 and the caret lands at 98. Moving the rectangles together
  // keeps text, selection and caret aligned.
  if (d < 0) {
    for (TRect* r : {&FTextRect, &FSelectedRect, &FCaretRect, &FLeftArea, &FRightArea, &FSelectedTextRect})
      if (!r->IsEmpty() || r == &FCaretRect) r->Offset(d, 0);
  }
  Invalidate();
}

TRect TZSECustomEdit::GetTextArea() {
  // A getter must not hand out old rectangles, so it lays out even inside BeginUpdate and
  // EndUpdate.
  if (FLayoutDirty) UpdateLayout();
  return FTextArea;
}

TRect TZSECustomEdit::GetTextRect() {
  if (FLayoutDirty) UpdateLayout();
  return FTextRect;
}

TRect TZSECustomEdit::GetCaretRect() {
  if (FLayoutDirty) UpdateLayout();
  return FCaretRect;
}

TRect TZSECustomEdit::GetSelectedRect() {
  if (FLayoutDirty) UpdateLayout();
  return FSelectedRect;
}

// Gives the caret position, counted from 0, nearest to the point, or -1 outside the text. An empty
// text has no width and gives -1 even with Clamp; SetCaret turns that into 0.
Integer TZSECustomEdit::CharAt(Integer X, Integer Y, bool Clamp) {
  TRect r = GetTextRect();
  // The font's shadow widens the measured text, so its margins are taken off before comparing.
  const TRect shadow = GetFont()->GetShadowMargins();
  r = TRect(r.Left + shadow.Left, r.Top + shadow.Top, r.Right - shadow.Right, r.Bottom - shadow.Bottom);
  if (Clamp) {
    // The inner max keeps the upper bound from falling below the lower one when the text has no
    // width.
    X = std::clamp(X, r.Left, std::max(r.Left, r.Right - 1));
    Y = std::clamp(Y, r.Top, std::max(r.Top, r.Bottom - 1));
  }
  if (!PtInRect(r, TPoint(X, Y))) return -1;
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(GetTempFont(GetFont()));
  Integer left = r.Left;
  for (Integer p = 0; p < static_cast<Integer>(FText.size());) {
    const Integer n = CharLength(p);
    const Integer w = CanvasTextSize(canvas, FText.substr(size_t(p), size_t(n))).cx;
    // The middle of a character decides the side: one from 20 to 30 gives the position before it
    // up to X = 25 and the one after it from 26. A surrogate pair counts as a single character.
    if (X < left + w) return X <= left + w / 2 ? p : p + n;
    left += w;
    p += n;
  }
  return -1;
}

// ---- painting ----------------------------------------------------------------------------------

void TZSECustomEdit::DrawBackground(TZSERenderBuffer* Target) {
  const TAlphaColor color = GetColor();
  if (color != 0) Target->FillRect(GetClientRect(), color);
  TZSETexture* skin = GetSkin();
  if (skin->IsEmpty()) return;
  Integer frame = 0;
  const TZSECompatibilityMode mode = CompatibilityMode();
  // A second frame shows the filled state from cmv450 on. It is left alone if the skin already
  // uses frame 1 as its cover or mask.
  if (mode >= cmv450 && skin->GetFrameCount() > 1 && !FText.empty() && skin->GetCoverFrameIndex() != 1 &&
      skin->GetMaskFrameIndex() != 1)
    frame = 1;
  Target->DrawTexture(GetClientRect(), skin, frame, 255);
}

// Draws the whole text at its place and lets Clip choose the visible part, so the pieces around a
// selection join without a seam. Color 0 means the font's own colour.
void TZSECustomEdit::DrawTextIn(TZSERenderBuffer* Target, const TRect& Clip, TAlphaColor Color) {
  TZSERenderBufferClipState state;
  if (!Target->ClipPush(Clip, state)) return;
  if (IsFocused() || !FText.empty()) {
    // Left-justified whatever FTextAlign says, since FTextRect already contains the alignment. The
    // hint has no such rectangle and is aligned within FTextArea instead.
    Target->DrawText(FTextRect, FText, Color ? GetTempFont(GetFont(), Color) : GetTempFont(GetFont()), taLeftJustify,
                     taVerticalCenter, true);
  } else {
    const String hint = GetHintText();
    const TAlphaColor hintColor = FHintTextColor->GetValue();
    // Both 0 and the marker set in the constructor mean that no hint colour was chosen.
    TZCLFont* font = hintColor != 0 && hintColor != DefaultAlphaColor ? GetTempFont(GetFont(), hintColor)
                                                                        : GetTempFont(GetFont());
    if (!hint.empty()) Target->DrawText(FTextArea, hint, font, FTextAlign, taVerticalCenter, true);
  }
  Target->ClipPop(state);
}

void TZSECustomEdit::DrawContent(TZSERenderBuffer* Target) {
  if (FLayoutDirty) UpdateLayout();
  TZSERenderBufferClipState area;
  // The outer clip keeps scrolled text off the skin's margins. When it fails nothing was pushed,
  // so there is nothing to pop.
  if (!Target->ClipPush(FTextArea, area)) return;
  if (FSelLength > 0) {
    DrawTextIn(Target, FLeftArea, 0);
    DrawTextIn(Target, FRightArea, 0);
    // The fill has to come before the selected text, which it would otherwise cover.
    Target->FillRect(FSelectedRect, FSelectionColor->GetValue());
    DrawTextIn(Target, FSelectedTextRect, FSelectionTextColor->GetValue());
  } else {
    DrawTextIn(Target, FTextArea, 0);
  }
  if (FCaretVisible && IsFocused()) Target->FillRect(FCaretRect, GetFont()->GetColor());
  Target->ClipPop(area);
}

// ---- focus and caret ---------------------------------------------------------------------------

void TZSECustomEdit::FocusChanged(bool) {
  TZSEControl::FocusChanged();
  const UINT blink = GetCaretBlinkTime();
  FBlinkTimer->SetInterval(blink);
  // Windows reports INFINITE when the caret should not blink. The timer then stays off, and the
  // flag set below leaves a steady caret.
  FBlinkTimer->SetEnabled(IsFocused() && blink != INFINITE);
  FCaretVisible = true;
  LayoutChanged();
}

void TZSECustomEdit::BlinkTick(TObject*) {
  FCaretVisible = !FCaretVisible;
  Invalidate();
}

// ---- context menu ------------------------------------------------------------------------------

bool TZSECustomEdit::HasContextMenu(Integer Button) { return Button == 1 || TZSEControl::HasContextMenu(Button); }

void TZSECustomEdit::ShowContextMenu(Integer Button, const TPoint& ScreenPoint) {
  if (Button != 1) {
    TZSEControl::ShowContextMenu(Button, ScreenPoint);
    return;
  }
  // Created on first use and kept; the destructor frees it.
  if (!FContextMenu) FContextMenu = Create<TZSEPopupMenu>(nullptr);
  TMenuItem* items = FContextMenu->GetItems();
  // Filled anew for each showing, because which items are enabled depends on the selection and the
  // clipboard at that moment.
  items->Clear();
  auto add = [&](const String& Caption, bool Enabled, void (TZSECustomEdit::*Handler)(TObject*)) {
    TMenuItem* item = Create<TMenuItem>(FContextMenu);
    item->SetCaption(Caption);
    item->SetEnabled(Enabled);
    item->OnClick = TNotifyEvent(this, Handler);
    items->Add(item);
  };
  add(LangGetPlayerMsg(88, u"Cut"), FSelLength > 0, &TZSECustomEdit::MenuCut);
  add(LangGetPlayerMsg(86, u"Copy"), FSelLength > 0, &TZSECustomEdit::MenuCopy);
  add(LangGetPlayerMsg(87, u"Paste"), CanPaste(), &TZSECustomEdit::MenuPaste);
  ShowPopupMenu(FContextMenu, true, ScreenPoint, ClientToScreen(GetClientRect()),
                GetPopupComponent(ScreenToClient(ScreenPoint)), this);
}

// ---- mouse -------------------------------------------------------------------------------------

void TZSECustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseDown(Button, Shift, P);
  if (Button != mbLeft) return;
  BeginUpdate();
  // Sets the caret and drops the old selection. The point is clamped, so a click beside the text
  // goes to its nearest end.
  SetCaret(CharAt(P.X, P.Y, true));
  if (Shift.Contains(ssDouble)) {
    // In "one two" with the caret at 5 the edges are 4 and 7, so the start becomes 5 and the
    // length 3. A double click selects a word and starts no drag.
    const Integer b = ZSEEditWordEdge(FText, FCaret, -1), c = ZSEEditWordEdge(FText, FCaret, 1);
    SetSelStart(b + 1);
    SetSelLength(c - b);
  } else {
    FMouseSelecting = true;
  }
  EndUpdate();
}

void TZSECustomEdit::MouseMove(TShiftState Shift, const TPoint& P) {
  if (!FMouseSelecting) {
    TZSEControl::MouseMove(Shift, P);
    return;
  }
  BeginUpdate();
  const Integer c = CharAt(P.X, P.Y, true);
  if (c >= 0) {
    // The caret stays where the button went down for the whole drag and serves as the fixed end;
    // MouseUp moves it to the pointer.
    const Integer a = FCaret;
    if (c <= a) SetSelStart(c + 1);
    Integer n = std::abs(c - a);
    const Integer next = FSelStart + n;
    // The character after the dragged range is taken in too.
    if (next >= 1 && next <= static_cast<Integer>(FText.size())) n += CharLength(next - 1);
    SetSelLength(n);
  }
  EndUpdate();
}

void TZSECustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseUp(Button, Shift, P);
  FMouseSelecting = false;
  if (Button != mbLeft) return;
  BeginUpdate();
  const Integer start = FSelStart, length = FSelLength;
  const Integer c = CharAt(P.X, P.Y, true);
  if (c >= 0) {
    // Written directly because SetCaret would collapse the selection just made.
    FCaret = c;
    FLayoutDirty = true;
  }
  SetSelStart(start);
  SetSelLength(length);
  EndUpdate();
}

// ---- keys --------------------------------------------------------------------------------------

void TZSECustomEdit::DeleteRange(Integer From, Integer Count) {
  // Happens with Backspace at the start and Delete at the end, where the character lengths are 0.
  if (Count <= 0) return;
  BeginUpdate();
  SetText(FText.substr(0, size_t(From)) + FText.substr(size_t(From + Count)));
  SetCaret(From);
  EndUpdate();
}

// Selects between FSelAnchor and the target and leaves the caret at the target: anchor 5 and
// target 2 give start 3 and length 3, target 8 gives start 6 and length 3.
void TZSECustomEdit::SelectTo(Integer Target) {
  BeginUpdate();
  FCaret = std::clamp(Target, 0, static_cast<Integer>(FText.size()));
  FCaretVisible = true;
  FLayoutDirty = true;
  SetSelStart(std::min(FCaret, FSelAnchor) + 1);
  SetSelLength(std::abs(FCaret - FSelAnchor));
  EndUpdate();
}

void TZSECustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  TZSEControl::KeyDown(Key, Shift);
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  switch (Key) {
    case VK_BACK:
      // A selection goes first, whatever Ctrl says; without one Ctrl deletes back to the word's
      // edge, and otherwise one character goes, a surrogate pair as a whole.
      if (FSelLength > 0)
        ReplaceSelection(String());
      else if (ctrl)
        DeleteRange(ZSEEditWordEdge(FText, FCaret, -1), FCaret - ZSEEditWordEdge(FText, FCaret, -1));
      else
        DeleteRange(FCaret - PrevCharLength(FCaret), PrevCharLength(FCaret));
      break;
    case VK_DELETE:
      if (Only(Shift, ssShift))
        CutToClipboard();
      else if (FSelLength > 0)
        ReplaceSelection(String());
      else
        DeleteRange(FCaret, CharLength(FCaret));
      break;
    case VK_SHIFT:
      // The press of Shift comes before the key that moves the caret, so this records the fixed
      // end that SelectTo measures from.
      FSelAnchor = FCaret;
      break;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
      // VK_HOME keeps this 0; the other three keys set their own target.
      Integer target = 0;
      if (Key == VK_END)
        target = static_cast<Integer>(FText.size());
      else if (Key == VK_LEFT)
        target = ctrl ? ZSEEditWordEdge(FText, FCaret, -1) : FCaret - PrevCharLength(FCaret);
      else if (Key == VK_RIGHT)
        target = ctrl ? ZSEEditWordEdge(FText, FCaret, 1) : FCaret + CharLength(FCaret);
      if (shift)
        SelectTo(target);
      else
        SetCaret(target);
      break;
    }
    case VK_INSERT:
      if (Only(Shift, ssCtrl))
        CopyToClipboard();
      else if (Only(Shift, ssShift))
        PasteFromClipboard();
      break;
    case 'A':
    case 'C':
    case 'V':
    case 'X':
      // Ctrl must be the only modifier, so AltGr, which Windows reports as Ctrl+Alt, does not
      // trigger a clipboard command.
      if (!Only(Shift, ssCtrl)) break;
      if (Key == 'A')
        SelectAll();
      else if (Key == 'C')
        CopyToClipboard();
      else if (Key == 'V')
        PasteFromClipboard();
      else
        CutToClipboard();
      break;
    default:
      break;
  }
}

void TZSECustomEdit::KeyChar(Char& Key) {
  TZSEControl::KeyChar(Key);
  // Backspace, Enter and Ctrl letters also arrive as control characters; KeyDown deals with keys,
  // so they must not be inserted as text.
  if (Key < 32 || Key == 127) return;
  ReplaceSelection(String(1, Key));
}

// Tells which keys the edit claims. With Alt held, or Ctrl together with another modifier, Handled
// stays as it was passed in. Without them it claims nearly all keys, leaving out Enter, the
// modifier keys, the left Windows key and F1 to F20.
void TZSECustomEdit::WantKey(Word Key, TShiftState Shift, bool& Handled) {
  if (Key == VK_INSERT && (Only(Shift, ssCtrl) || Only(Shift, ssShift))) {
    Handled = true;
  } else if (Only(Shift, ssCtrl)) {
    Handled = Key == VK_LEFT || Key == VK_RIGHT || Key == 'A' || Key == 'C' || Key == 'V' || Key == 'X';
  } else if (!Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)) {
    Handled = Key != VK_RETURN && Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU && Key != VK_LWIN &&
              !(Key >= VK_F1 && Key <= VK_F1 + 19);
  }
}

// ---- search edit -------------------------------------------------------------------------------

TZSESearchEdit::TZSESearchEdit(TComponent* AOwner)
    : TZSECustomEdit(AOwner),
      FSearchTimer(Create<TZCLTimer>(TNotifyEvent(this, &TZSESearchEdit::SearchTick), SearchDelay, false, false)) {
  // Only the minimum size stays fixed.
  SetControlStyle(GetControlStyle() & ~ZSEControlStyleFixedSize);
  // The provider must be in place before the services are registered with it. Their names are
  // repeated in TextChanged and FocusChanged, which report changes under them.
  SetDelegateProvider(new TZSEBindingProvider(this));
  GetProvider()->RegisterService(u"Cancel", Create<TZSESearchEditServiceCancel>(this));
  GetProvider()->RegisterService(u"Focused", Create<TZSESearchEditServiceFocused>(this));
  GetProvider()->RegisterService(u"Text", Create<TZSESearchEditServiceText>(this));
}

TZSESearchEdit::~TZSESearchEdit() {
  // The timer goes first, so that no tick can start a search while the rest is being taken down.
  Free(FSearchTimer);
  FService = nullptr;
  TZSEBindingProvider* provider = GetProvider();
  // Detached before it is freed, so GetProvider does not return a dead object; the local variable
  // keeps the pointer for Free.
  SetDelegateProvider(nullptr);
  Free(provider);
}

TZSECustomBindings* TZSESearchEdit::CreateBindings() { return Create<TZSESearchEditBindigns>(this); }

// Called with false before the links are refreshed and with true after. If the lookup finds
// nothing FService stays null, and the other methods test for that.
void TZSESearchEdit::ReadService(bool Take) {
  FService = nullptr;
  if (!Take) return;
  GetBindings()->GetService(PinAction, FService);
  ActionChanged();
}

void TZSESearchEdit::ActionChanged() {
  // Takes the same path as typed text: if the service's text differs it also restarts the search
  // timer, and if it is equal nothing happens.
  if (FService) TZSECustomEdit::SetText(FService->GetText());
  // Needed even when the text is the same, as the placeholder may have changed.
  Invalidate();
}

void TZSESearchEdit::TextChanged() {
  // Turned off here and on again at the end, so the delay counts from the latest change and quick
  // typing leads to one search after the pause.
  FSearchTimer->SetEnabled(false);
  if (GetProvider()) {
    GetProvider()->Changed(String(u"Cancel"));
    GetProvider()->Changed(String(u"Text"));
  }
  FSearchTimer->SetEnabled(true);
}

void TZSESearchEdit::Search() {
  // Enter searches at once; stopping the timer keeps the same text from being sent a second time.
  FSearchTimer->SetEnabled(false);
  if (!FService) return;
  // A copy, so the history gets exactly what was sent even if the service answers by changing the
  // edit.
  const String text = TZSECustomEdit::GetText();
  FService->SetText(text);
  IPtr<IZSEBindingServiceSearchHistory> history;
  // The history is optional for a service. An empty text is still sent, to end a search, but not
  // recorded.
  if (!text.empty() && Supports(IPtr<IInterface>(FService), history)) history->AddToHistory(text);
}

String TZSESearchEdit::GetHintText() { return FService ? FService->GetPlaceholder() : String(); }

bool TZSESearchEdit::Activate() { return FocusIf(this, true) || TZSECustomEdit::IsFocused(); }

void TZSESearchEdit::FocusChanged(bool Focused) {
  TZSECustomEdit::FocusChanged(Focused);
  if (GetProvider()) GetProvider()->Changed(String(u"Focused"));
}

// Steps from the entry equal to the text. With 3 entries, Up from the first wraps to the last,
// while Down from the last empties the text. The caller makes sure that FService is set.
void TZSESearchEdit::WalkHistory(bool Down) {
  IPtr<IZSEBindingServiceSearchHistory> history;
  if (!Supports(IPtr<IInterface>(FService), history)) return;
  const String text = TZSECustomEdit::GetText();
  const Integer count = history->GetHistoryCount();
  Integer i = history->IndexOfHistory(text) + (Down ? 1 : -1);
  if (i < 0) i = count - 1;
  // Reached past the last entry, and also with an empty history, where the wrap above leaves -1.
  if (i < 0 || i >= count) {
    TZSECustomEdit::SetText(String());
    return;
  }
  TZSECustomEdit::SetText(history->GetHistoryItem(i));
  // Keeps the whole text selected, which is the condition in KeyDown for the next Up or Down to
  // walk on.
  TZSECustomEdit::SelectAll();
}

void TZSESearchEdit::KeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_RETURN:
      Search();
      break;
    case VK_ESCAPE:
      // The first Escape empties the text; another one, with the text already empty, activates the
      // service.
      if (!TZSECustomEdit::GetText().empty())
        TZSECustomEdit::SetText(String());
      else if (FService)
        FService->Activate();
      break;
    case VK_UP:
    case VK_DOWN:
      if (!FService) break;
      // True for a fully selected text and for an empty one. Once the text is being edited the
      // arrows go to the service instead, 0 for up and 1 for down.
      if (GetSelLength() == static_cast<Integer>(TZSECustomEdit::GetText().size()))
        WalkHistory(Key == VK_DOWN);
      else
        FService->Navigate(Byte(Key == VK_DOWN));
      break;
    default:
      break;
  }
  TZSECustomEdit::KeyDown(Key, Shift);
}

void ControlsEditInitialization() {
  // The base edit only declares its properties; the search edit is the class registered by name
  // and removed again in the finalization.
  RegisterPropertiesLazily<TZSECustomEdit>();
  RegisterPropertiesLazily<TZSESearchEdit>();
  RegisterClass(TZSESearchEdit::StaticClass());
}

void ControlsEditFinalization() { UnRegisterClass(TZSESearchEdit::StaticClass()); }
