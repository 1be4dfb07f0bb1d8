/*
 * Builds edit boxes around a platform edit control that sits inside a container. The container
 * takes over the inner control's window procedure, so keys, mouse and focus reach its own
 * handlers, and it raises the events for both. The edit box adds the frame, the colours and a row
 * of buttons at the right. Its layout runs from the frame over the buttons to what is left for the
 * content, and the inner control is placed after that. The mask functions at the top convert
 * between text and value and judge typed characters.
 */
#include "zcl/ui/controls/ZCL.UI.Edit.h"

#include <algorithm>
#include <cmath>

#include "os/OS.Regions.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"

// ---- input masks ------------------------------------------------------------------------------

const TFormatSettings& EditDateTimeFormatSettings() {
  // Built once and based on the invariant settings, so that text written with these settings can
  // be read back whatever the user's locale is.
  static const TFormatSettings settings = [] {
    TFormatSettings s = TFormatSettings::Invariant();
    s.ShortDateFormat = u"yyyy.MM.dd";
    s.LongTimeFormat = u"hh:mm:ss";
    s.DateSeparator = u'.';
    s.TimeSeparator = u':';
    return s;
  }();
  return settings;
}

const String& EditDateTimeFormat() {
  static const String format = EditDateTimeFormatSettings().ShortDateFormat + u" " + EditDateTimeFormatSettings().LongTimeFormat;
  return format;
}

const String& EditDateTimeEditMask() {
  // Letters of the format become required digits, which gives "0000.00.00 00:00:00;1;_". The 1
  // keeps the separators in the edit's text, as EditTextToValue needs them to parse it, and _
  // marks a place not yet filled.
  static const String mask = [] {
    String s = EditDateTimeFormat();
    for (Char& c : s)
      if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) c = u'0';
    return s + u";1;_";
  }();
  return mask;
}

Variant EditTextToValue(TZCLEditInputMask Mask, const String& Text) {
  // Nothing is raised for text that can't be parsed; numbers and dates fall back to 0. A number
  // too big for Integer, such as "3000000000", also gives 0.
  switch (Mask) {
    case eimInteger: {
      Integer v = 0;
      return Variant(TryStrToInt(Text, v) ? v : 0);
    }
    case eimFloat: {
      Extended v = 0;
      // The check is made after narrowing to double, because an Extended can hold a number that
      // becomes infinite as a double.
      if (!TryStrToFloat(Text, v, FormatSettings) || !std::isfinite(double(v))) v = 0;
      return Variant(double(v));
    }
    case eimDateAndTime: {
      TDateTime v;
      if (!TryStrToDateTime(Text, v, EditDateTimeFormatSettings())) v = TDateTime(0);
      return Variant(v);
    }
    default:
      return Variant(Text);
  }
}

String EditValueToText(TZCLEditInputMask Mask, const Variant& Value) {
  // A value that can't be converted gives an empty text for eimText and the text of 0 for the
  // other masks. The repeated call ends because 0 converts under each of them.
  try {
    if (Mask == eimDateAndTime) {
      TDateTime v(0);
      try {
        v = Value.AsDate();
      } catch (const Exception&) {
        v = TDateTime(0);
      }
      // The finite test is needed besides the limits: comparisons with NaN are false, so NaN would
      // pass both of them.
      if (!std::isfinite(double(v)) || double(v) < MinDateTime || double(v) > MaxDateTime + 1) v = TDateTime(0);
      return FormatDateTime(EditDateTimeFormat(), v, EditDateTimeFormatSettings());
    }
    return VarToStr(Value);
  } catch (const Exception&) {
    return Mask == eimText ? String() : EditValueToText(Mask, Variant(0));
  }
}

bool EditCanTypeText(TZCLEditInputMask Mask, const String& Candidate) {
  // Judges the whole text as it would be after the key, not the key alone. A single sign is let
  // through although it is no number yet, or "-5" could not be typed from the left.
  if (Mask != eimInteger && Mask != eimFloat) return true;
  if (Candidate == u"-" || Candidate == u"+") return true;
  if (Mask == eimFloat) {
    Extended v = 0;
    // Either separator is accepted here, the one of the user's locale or the invariant point.
    return TryStrToFloat(Candidate, v, FormatSettings) || TryStrToFloat(Candidate, v, TFormatSettings::Invariant());
  }
  Integer v = 0;
  return TryStrToInt(Candidate, v);
}

namespace {
bool IsWordDelimiter(Char C) {
  // The underscore counts as a delimiter, so "foo_bar" is two words.
  static const StringView delimiters = u"%=:+-\\/*;,|(){}<>[].@#$^&?!\"' \r\n\t\u00AB\u00BB\u201C\u201D_";
  return C == 0 || delimiters.find(C) != StringView::npos;
}
}  // namespace

String EditDeleteWord(const String& Text, Integer Position, Integer Direction, Integer& Caret) {
  // Direction is -1 for back and 1 for forward; Position is the number of characters before the
  // caret. Going back from 7 in "one two", i starts at 6, stops at the space at 4, and characters
  // 5 to 7 go, leaving "one " with the caret at 4. Going forward from 0, i also stops at 4, and
  // "one " goes together with its space.
  const Integer len = static_cast<Integer>(Text.size());
  Position = std::clamp<Integer>(Position, 0, len);
  // 1-based index as the caret's neighbours count them; at the start going back there is no
  // word to delete, so the index stays at 0 and nothing changes.
  Integer i = std::max<Integer>(Position + Direction, 0);
  auto at = [&](Integer k) { return Text[size_t(k - 1)]; };
  while (i >= 1 && i <= len && IsWordDelimiter(at(i))) i += Direction;
  while (i >= 1 && i <= len && !IsWordDelimiter(at(i))) i += Direction;
  // A scan that meets no delimiter runs one past the end of the text, for example to 4 in "two",
  // and is brought back to 3 here.
  i = std::clamp<Integer>(i, 0, len);
  const Integer from = std::min(Position, i), to = std::max(Position, i);
  Caret = from;
  return Text.substr(0, size_t(from)) + Text.substr(size_t(to));
}

// ---- styles -----------------------------------------------------------------------------------

void TZCLStyleEdit::DeclareProperties(TClassDeclaration<TZCLStyleEdit>& D) {
  // The number after each name is the colour slot that the shared getter and setter receive. It
  // has to agree with the order in InitializeResources.
  D.Property(u"ColorBorder", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorBorderFocused", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorContent", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorContentDisabled", 3, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorText", 4, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorTextDisabled", 5, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZCLStyleEdit::InitializeResources() {
  // Links each slot to a named colour of the application's resources, in the slot order of
  // DeclareProperties.
  GetColor(0)->InitializeAsRef(u"EditBox.Colors.Border", false);
  GetColor(1)->InitializeAsRef(u"EditBox.Colors.BorderFocused", false);
  GetColor(2)->InitializeAsRef(u"EditBox.Colors.Content", false);
  GetColor(3)->InitializeAsRef(u"EditBox.Colors.ContentDisabled", false);
  GetColor(4)->InitializeAsRef(u"EditBox.Colors.Text", false);
  GetColor(5)->InitializeAsRef(u"EditBox.Colors.TextDisabled", false);
}

TColor TZCLStyleEdit::GetBorderColor(bool Focused) {
  return (Focused ? GetColorBorderFocused() : GetColorBorder())->GetAsColor();
}
TColor TZCLStyleEdit::GetContentColor(bool Enabled) {
  return (Enabled ? GetColorContent() : GetColorContentDisabled())->GetAsColor();
}
TColor TZCLStyleEdit::GetTextColor(bool Enabled) {
  return (Enabled ? GetColorText() : GetColorTextDisabled())->GetAsColor();
}

void TZCLStyleEdit::DrawBorder(TCanvas* Canvas, const TRect& R, bool Focused) {
  // FrameRect draws with the brush and is one pixel wide, which is the first pixel Calculate takes
  // off at each side.
  Canvas->GetBrush()->SetColor(GetBorderColor(Focused));
  Canvas->FrameRect(R);
}

void TZCLStyleEdit::ApplyColorsToControl(TControl* Control, bool Enabled) {
  Control->SetColor(GetContentColor(Enabled));
  Control->GetFont()->SetColor(GetTextColor(Enabled));
}

void TZCLStyleEditButton::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"EditBox.Colors.ButtonText", false);
  GetColor(1)->InitializeAsRef(u"EditBox.Colors.ButtonTextHover", false);
  GetColor(2)->InitializeAsRef(u"EditBox.Colors.ButtonTextPressed", false);
  GetColor(3)->InitializeAsRef(u"EditBox.Colors.ButtonTextDisabled", false);
  // Virtual, so that a descendant can replace the texture and keep these text colours.
  InitializeTextures();
}

void TZCLStyleEditButton::InitializeTextures() { GetTexture()->InitializeDefault(u"EditBox.Textures.Button"); }

// ---- edit buttons -----------------------------------------------------------------------------

TControl* GetEditButtonOwnerControl(TZCLCustomButtonSubClass* SubClass) {
  // Finds the control behind a button by asking the button's owner for IZCLButtonEdit. A missing
  // owner or interface, or an owner that is no control, gives null.
  if (!SubClass || !SubClass->GetOwner()) return nullptr;
  IPtr<IZCLButtonEdit> edit;
  if (!Supports(SubClass->GetOwner(), edit)) return nullptr;
  return dynamic_cast<TControl*>(edit->ButtonEditGetOwner());
}

void TZCLEditButtonSubClass::StateChanged() {
  // Hints depend on the point under the mouse, so one already shown for another place is taken
  // down when a button becomes hot.
  if (GetState() == bstHover && Application) Application->CancelHint();
  inherited::StateChanged();
}

TZCLEditButton::TZCLEditButton(TCollection* ACollection) : TZCLCollectionItem(ACollection) {
  // The drawn button belongs to the control that holds the collection, which it gets from
  // TZCLEditButtons. In a collection of another type it has no owner. The item itself frees it.
  auto* buttons = dynamic_cast<TZCLEditButtons*>(ACollection);
  FSubClass = new TZCLEditButtonSubClass(buttons ? buttons->GetButtonOwner() : nullptr);
  FSubClass->OnClick = TZCLCustomButtonSubClass::TClickEvent(this, &TZCLEditButton::SubClassClick);
}

TZCLEditButton::~TZCLEditButton() { Free(FSubClass); }

void TZCLEditButton::DeclareProperties(TClassDeclaration<TZCLEditButton>& D) {
  D.Property(u"Caption", &TZCLEditButton::GetCaption, &TZCLEditButton::SetCaption);
  D.Property(u"Enabled", &TZCLEditButton::GetEnabled, &TZCLEditButton::SetEnabled).Default(true);
  D.Property(u"Hint", &TZCLEditButton::GetHint, &TZCLEditButton::SetHint);
  D.Property(u"ImageIndex", &TZCLEditButton::GetImageIndex, &TZCLEditButton::SetImageIndex).Default(-1);
  D.Property(u"Visible", &TZCLEditButton::GetVisible, &TZCLEditButton::SetVisible).Default(true);
  D.Property(u"Width", &TZCLEditButton::GetWidth, &TZCLEditButton::SetWidth).Default(18);
  D.Event(u"OnClick", &TZCLEditButton::OnClick);
}

void TZCLEditButton::Assign(TPersistent* Source) {
  // Goes through the setters, so that values that differ reach the drawn button and the layout.
  if (auto* source = dynamic_cast<TZCLEditButton*>(Source)) {
    SetCaption(source->FCaption);
    SetHint(source->FHint);
    SetImageIndex(source->GetImageIndex());
    SetVisible(source->FVisible);
    SetWidth(source->FWidth);
  } else {
    inherited::Assign(Source);
  }
}

void TZCLEditButton::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  UpdateCaption();
  Changed(false);
}

void TZCLEditButton::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  // The drawn button is not touched here; CalculateButtons hands it the new state during the next
  // layout.
  Changed(false);
}

void TZCLEditButton::SetImageIndex(Integer Value) {
  if (FSubClass->ImageIndex == Value) return;
  FSubClass->ImageIndex = Value;
  // Gaining or losing an image decides whether the caption is shown.
  UpdateCaption();
  Changed(false);
}

void TZCLEditButton::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  // True reports a change of the whole collection, because showing, hiding or resizing one button
  // moves its neighbours.
  Changed(true);
}

void TZCLEditButton::SetWidth(Integer Value) {
  if (FWidth == Value) return;
  FWidth = Value;
  Changed(true);
}

// An image takes the place of the caption. FCaption keeps the text, so it comes back when the
// index is set to -1.
void TZCLEditButton::UpdateCaption() { FSubClass->SetCaption(FSubClass->ImageIndex < 0 ? FCaption : String()); }

void TZCLEditButton::SubClassClick(TZCLCustomButtonSubClass*) {
  if (OnClick) OnClick(this);
}

TZCLEditButtons::TZCLEditButtons(IZCLButtonEdit* AOwner)
    : TCollection(TZCLEditButton::StaticClass()), FOwner(AOwner) {}

TPersistent* TZCLEditButtons::GetOwner() const {
  // The control stands as owner of the collection; without one the ordinary answer of TCollection
  // is used.
  if (FOwner) return FOwner->ButtonEditGetOwner();
  return TCollection::GetOwner();
}

TZCLEditButton* TZCLEditButtons::Add(const String& Caption) {
  // The item is added and captioned inside one update, so the edit is laid out once instead of
  // twice.
  BeginUpdate();
  auto* result = TCollection::Add<TZCLEditButton>();
  result->SetCaption(Caption);
  EndUpdate();
  return result;
}

bool TZCLEditButtons::HitTest(const TPoint& P, TZCLEditButton*& Button) const {
  // Looks at the bounds from the last layout, where a hidden button got a strip of width 0. Button
  // is null when nothing is hit.
  for (Integer i = GetCount() - 1; i >= 0; --i) {
    TZCLEditButton* b = GetItem(i);
    if (b->GetSubClass()->GetBounds().Contains(P)) {
      Button = b;
      return true;
    }
  }
  Button = nullptr;
  return false;
}

String TZCLEditButtons::GetHint(const TPoint& P) const {
  TZCLEditButton* b = nullptr;
  return HitTest(P, b) ? b->GetHint() : String();
}

void TZCLEditButtons::Draw(TCanvas* Canvas) {
  for (Integer i = 0; i < GetCount(); ++i) {
    TZCLEditButton* b = GetItem(i);
    if (b->GetVisible()) b->GetSubClass()->Draw(Canvas);
  }
}

void TZCLEditButtons::MouseDown(TMouseButton Button, const TPoint& P) {
  // The event goes to the buttons whether they were hit or not, so one that was hot or pressed
  // also learns that the mouse is elsewhere.
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->GetSubClass()->MouseDown(Button, P);
}
void TZCLEditButtons::MouseMove(TShiftState Shift, const TPoint& P) {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->GetSubClass()->MouseMove(Shift, P);
}
void TZCLEditButtons::MouseUp(TMouseButton Button, const TPoint& P) {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->GetSubClass()->MouseUp(Button, P);
}
// The point (-1, -1) lies outside the client area, so a move to it takes the mouse off the
// buttons.
void TZCLEditButtons::MouseLeave() { MouseMove(TShiftState(), TPoint(-1, -1)); }

void TZCLEditButtons::Update(TCollectionItem* Item) {
  inherited::Update(Item);
  // Item is not used: whichever button changed, the owner lays out the whole row again.
  if (FOwner) FOwner->ButtonOwnerRecalculate();
}

// ---- the container of an inner control --------------------------------------------------------

const TMessageTable& TZCLCustomInplaceContainer::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLCustomInplaceContainer::CMEnabledChanged),
                                    VCL_MESSAGE(CM_FONTCHANGED, &TZCLCustomInplaceContainer::CMFontChanged),
                                    VCL_MESSAGE(WM_SETFOCUS, &TZCLCustomInplaceContainer::WMSetFocus)});
  return table;
}

bool TZCLCustomInplaceContainer::Focused() {
  // The window focus is normally on the inner control, so the container counts as focused through
  // it.
  return inherited::Focused() || (FInnerControl && FInnerControl->Focused());
}

void TZCLCustomInplaceContainer::SetFocus() {
  if (FInnerControl)
    SetInnerControlFocus();
  else
    inherited::SetFocus();
}

void TZCLCustomInplaceContainer::GetTabOrderList(std::vector<TWinControl*>& List) {
  inherited::GetTabOrderList(List);
  // With the inner control in the list the container leaves it, or Tab would stop twice at the
  // same edit. If the inner control is not listed, the container keeps its place.
  if (FInnerControl && std::find(List.begin(), List.end(), FInnerControl) != List.end())
    List.erase(std::remove(List.begin(), List.end(), static_cast<TWinControl*>(this)), List.end());
}

void TZCLCustomInplaceContainer::GetInnerControlBounds(TRect& R) {
  R = GetClientRect();
  AdjustClientRect(R);
}

void TZCLCustomInplaceContainer::UpdateInnerControlBounds() {
  // Asks the inner control for its own height and centres it in the given area. A control 14 high
  // in an area from 2 to 22 goes to 5 to 19.
  if (!FInnerControl) return;
  TRect r;
  GetInnerControlBounds(r);
  Integer w = r.Width(), h = r.Height();
  FInnerControl->CanAutoSize(w, h);
  if (h != r.Height()) {
    r.Top += (r.Height() - h) / 2;
    r.Bottom = r.Top + h;
  }
  FInnerControl->SetBoundsRect(r);
  // GetHandle below would create the inner window, which is too early without one for the
  // container; CreateHandle calls this method again.
  if (!HandleAllocated()) return;
  // An inner control that keeps a greater height than it was given would paint over the frame:
  // it shows only R.
  const HWND inner = FInnerControl->GetHandle();
  if (FInnerControl->GetHeight() > r.Height()) {
    TRect clip = r;
    // A window region is given in the window's own coordinates, hence the shift. Once set, the
    // region belongs to the system and must not be deleted here.
    clip.Offset(-FInnerControl->GetLeft(), -FInnerControl->GetTop());
    SetWindowRgn(inner, CreateRectRgnIndirect(clip), 1);
    FClippedInnerWindow = inner;
  } else if (FClippedInnerWindow == inner) {
    // Takes back just a region set by this method on the same window; a window made anew has
    // another handle and no region.
    SetWindowRgn(inner, nullptr, 1);
    FClippedInnerWindow = nullptr;
  }
}

void TZCLCustomInplaceContainer::UpdateInnerControl() {
  if (FInnerControl) FInnerControl->GetFont()->Assign(GetFont());
}

void TZCLCustomInplaceContainer::InnerWndProc(TMessage& Message) {
  // Runs in place of the inner control's window procedure: first the container's share, then the
  // saved procedure, then the events that must come after it. A return in the first part keeps the
  // message from the inner control.
  switch (Message.Msg) {
    case WM_CONTEXTMENU:
      // The inner control gets the focus before the container's menu opens, so the menu acts on
      // the edit that was clicked. A result other than 0 means the menu was handled.
      if (!FInnerControl->Focused()) SafeSetFocus(FInnerControl);
      if (HandleAllocated()) {
        Message.Result = Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetHandle()), Message.LParam);
        if (Message.Result != 0) return;
      }
      break;
    case WM_NCHITTEST:
      if (GetComponentState().Contains(csDesigning)) {
        // In the designer the mouse falls through to the container, which is the control to select
        // and move.
        Message.Result = HTTRANSPARENT;
        return;
      }
      break;
    case CM_WANTSPECIALKEY:
      Message.Result = Perform(CM_WANTSPECIALKEY, Message.WParam, Message.LParam);
      if (Message.Result != 0) return;
      break;
    // The container's key handlers come first, on the key message itself, before the inner
    // control's shortcut and dialog-key stage: the key they leave (changed or not) is the one the
    // inner control gets, and a key they drop ends here. A dropped key-down is no shortcut: the
    // character it typed still comes.
    case WM_KEYDOWN:
      if (DoKeyDown(Message)) return;
      break;
    case WM_KEYUP:
      if (DoKeyUp(Message)) return;
      break;
    case WM_CHAR:
      if (DoKeyPress(Message)) return;
      break;
    default:
      break;
  }
  if (FSavedWindowProc) FSavedWindowProc(Message);
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Called after the saved procedure has dealt with the message.
      FocusChanged();
      break;
    case CM_ENTER:
      // Enter and exit events are raised from the inner control's messages; DoEnter and DoExit
      // stay silent meanwhile, so that each comes once.
      if (OnEnter) OnEnter(this);
      break;
    case CM_EXIT:
      if (OnExit) OnExit(this);
      break;
    default:
      break;
  }
}

void TZCLCustomInplaceContainer::SetInnerControlFocus() {
  if (FInnerControl) SafeSetFocus(FInnerControl);
}

void TZCLCustomInplaceContainer::Changed() {
  // Values read from a form raise no OnChange, but the control is still redrawn.
  if (!GetComponentState().Contains(csLoading)) DoChange();
  Invalidate();
}

void TZCLCustomInplaceContainer::DoChange() {
  if (OnChange) OnChange(this);
}

void TZCLCustomInplaceContainer::HookInnerControl(bool Hook) {
  if (!FInnerControl) return;
  if (Hook) {
    // The previous window procedure is saved before InnerWndProc replaces it, since InnerWndProc
    // passes messages on to it.
    FInnerControl->SetParent(this);
    FInnerControl->OnMouseDown = TMouseEvent(this, &TZCLCustomInplaceContainer::InnerMouseDown);
    FInnerControl->OnMouseMove = TMouseMoveEvent(this, &TZCLCustomInplaceContainer::InnerMouseMove);
    FInnerControl->OnMouseUp = TMouseEvent(this, &TZCLCustomInplaceContainer::InnerMouseUp);
    FSavedWindowProc = FInnerControl->WindowProc;
    FInnerControl->WindowProc = TWndMethod(this, &TZCLCustomInplaceContainer::InnerWndProc);
    UpdateInnerControlBounds();
    UpdateInnerControl();
    // Placed a second time because UpdateInnerControl may give it another font, and its height
    // follows from the font.
    UpdateInnerControlBounds();
  } else {
    FInnerControl->OnMouseDown = TMouseEvent();
    FInnerControl->OnMouseMove = TMouseMoveEvent();
    FInnerControl->OnMouseUp = TMouseEvent();
    // Puts back the saved procedure and forgets it, so a second unhook leaves the control's
    // procedure alone.
    if (FSavedWindowProc) FInnerControl->WindowProc = FSavedWindowProc;
    FSavedWindowProc = TWndMethod();
  }
}

void TZCLCustomInplaceContainer::InnerMouseDown(TObject*, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Coordinates arrive relative to the inner control and are shifted to the container's: x 10 in a
  // control whose Left is 4 becomes 14.
  MouseDown(Button, Shift, X + FInnerControl->GetLeft(), Y + FInnerControl->GetTop());
}
void TZCLCustomInplaceContainer::InnerMouseMove(TObject*, TShiftState Shift, Integer X, Integer Y) {
  MouseMove(Shift, X + FInnerControl->GetLeft(), Y + FInnerControl->GetTop());
}
void TZCLCustomInplaceContainer::InnerMouseUp(TObject*, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  MouseUp(Button, Shift, X + FInnerControl->GetLeft(), Y + FInnerControl->GetTop());
}

void TZCLCustomInplaceContainer::BoundsChanged() {
  inherited::BoundsChanged();
  UpdateInnerControlBounds();
}

void TZCLCustomInplaceContainer::CreateHandle() {
  inherited::CreateHandle();
  // Clipping an inner control that is too tall needs a window, so the placement is repeated once
  // there is one.
  UpdateInnerControlBounds();
}

void TZCLCustomInplaceContainer::DoEnter() {
  // With an inner control, InnerWndProc raises the event instead.
  if (!FInnerControl) inherited::DoEnter();
}

void TZCLCustomInplaceContainer::DoExit() {
  if (!FInnerControl) inherited::DoExit();
}

void TZCLCustomInplaceContainer::UpdateState() {
  if (FInnerControl) UpdateInnerControl();
  BoundsChanged();
}

void TZCLCustomInplaceContainer::CMEnabledChanged(TMessage& Message) {
  // Colours depend on the enabled state, so the inner control and the buttons are brought up to
  // date before the inherited handling.
  UpdateInnerControl();
  BoundsChanged();
  inherited::CMEnabledChanged(Message);
}

void TZCLCustomInplaceContainer::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  FullRefresh();
}

void TZCLCustomInplaceContainer::WMSetFocus(TMessage& Message) {
  inherited::WMSetFocus(Message);
  // Focus given to the container's own window is passed on, so that typing reaches the inner
  // control.
  if (FInnerControl) SetInnerControlFocus();
}

// ---- the edit box ------------------------------------------------------------------------------

const TMessageTable& TZCLCustomEdit::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_WANTSPECIALKEY, &TZCLCustomEdit::CMWantSpecialKey)});
  return table;
}

TZCLCustomEdit::TZCLCustomEdit(TComponent* AOwner) : TZCLCustomInplaceContainer(AOwner) {
  // A cell editor starts without border and automatic height, because the cell decides its size.
  FInplace = FCreatingInplace;
  TControlStyle style = GetControlStyle();
  style.Include(csOpaque);
  SetControlStyle(style);
  FStyle = Create<TZCLStyleEdit>(static_cast<TObject*>(this));
  // BoundsChanged tests FButtons and SetBounds tests FStyle, so both objects have to exist before
  // the first SetBounds below is to have its full effect.
  FButtons = new TZCLEditButtons(this);
  FButtonsImagesLink = new TChangeLink;
  FButtonsImagesLink->OnChange = TNotifyEvent(this, &TZCLCustomEdit::ButtonsImagesChanged);
  SetBounds(GetLeft(), GetTop(), 121, 21);
  SetAutoSize(!FInplace);
  FBorders = !FInplace;
  SetTabStop(true);
}

TZCLCustomEdit::~TZCLCustomEdit() {
  // The image list no longer knows this link: BeforeDestruction has already set the list to null.
  Free(FButtonsImagesLink);
  Free(FStyleButton);
  Free(FButtons);
  Free(FStyle);
}

void TZCLCustomEdit::AfterConstruction() {
  // Made here, not in the constructor, so that a descendant's own button style is the one made.
  FStyleButton = CreateStyleButton();
  // SetTargetDPI skips the button style until it exists, so a DPI set earlier is taken over from
  // FStyle.
  FStyleButton->SetTargetDPI(FStyle->GetTargetDPI());
  inherited::AfterConstruction();
  if (!FInnerControl && CanCreateInnerControl()) {
    // CreateInnerControl is virtual like CreateStyleButton, so it too waits until the object is
    // complete.
    FInnerControl = CreateInnerControl();
    HookInnerControl(true);
  }
  Calculate(GetClientRect());
}

void TZCLCustomEdit::BeforeDestruction() {
  // Before the platform frees the owned components, so the hook comes off a live control.
  DestroyInnerControl();
  SetButtonsImages(nullptr);
  inherited::BeforeDestruction();
}

void TZCLCustomEdit::DeclareProperties(TClassDeclaration<TZCLCustomEdit>& D) {
  D.Property(u"AutoSize", &TZCLCustomEdit::GetAutoSize, &TZCLCustomEdit::SetAutoSize).Default(true);
  D.Publish(u"TabStop").Default(true);
  D.Property(u"FocusOnClick", &TZCLCustomEdit::GetFocusOnClick, &TZCLCustomEdit::SetFocusOnClick).Default(false);
}

void TZCLCustomEdit::InitializeInplace(const TZCLInplaceInfo& Params) {
  OnKeyDown = Params.OnKeyDown;
  OnExit = Params.OnApply;
  // The parent is set before the offset below is scaled, as the DPI in force can depend on it.
  SetParent(Params.Parent);
  TRect r = Params.Bounds;
  // The editor starts 2 scaled pixels left of the cell's text, the margin a text edit keeps around
  // its content. With the cell's text at 50 and no scaling it starts at 48, and its own text falls
  // at 50 again.
  r.Left = Params.TextBounds.Left - ScaleByDPI(2, GetCurrentPPI());
  SetBoundsRect(r);
}

void TZCLCustomEdit::SetBorders(bool Value) {
  if (FBorders == Value) return;
  FBorders = Value;
  if (HandleAllocated()) {
    // The border adds 4 pixels to the automatic height, so the size is worked out again.
    AdjustSize();
    Realign();
  }
  BoundsChanged();
  Invalidate();
}

void TZCLCustomEdit::SetButtonsImages(TCustomImageList* Value) {
  if (FButtonsImages == Value) return;
  // Leaves the old list before joining the new one. The free notification lets Notification drop
  // the pointer if the list is destroyed first.
  if (FButtonsImages) {
    FButtonsImages->UnRegisterChanges(FButtonsImagesLink);
    FButtonsImages->RemoveFreeNotification(this);
  }
  FButtonsImages = Value;
  if (FButtonsImages) {
    FButtonsImages->RegisterChanges(FButtonsImagesLink);
    FButtonsImages->FreeNotification(this);
  }
  FullRefresh();
}

void TZCLCustomEdit::ButtonsImagesChanged(TObject*) { FullRefresh(); }

void TZCLCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FButtonsImages) SetButtonsImages(nullptr);
  // The inner control is already on its way out here, so its pointer is cleared and nothing is
  // unhooked or freed.
  if (Operation == opRemove && AComponent == FInnerControl) FInnerControl = nullptr;
}

void TZCLCustomEdit::AssignTextDrawParams(TCanvas* Canvas) {
  Canvas->GetFont()->Assign(GetFont());
  // The colour comes after Assign, which would overwrite it with the colour of the control's font.
  Canvas->GetFont()->SetColor(FStyle->GetTextColor(GetEnabled()));
  Canvas->GetBrush()->SetColor(FStyle->GetContentColor(GetEnabled()));
}

TZCLStyleButton* TZCLCustomEdit::CreateStyleButton() { return Create<TZCLStyleEditButton>(static_cast<TObject*>(this)); }

// By default the designer shows the edit without an inner control; descendants may decide
// otherwise.
bool TZCLCustomEdit::CanCreateInnerControl() { return !GetComponentState().Contains(csDesigning); }

void TZCLCustomEdit::DestroyInnerControl() {
  if (!FInnerControl) return;
  // Unhooked first, so that messages sent while the inner control is destroyed no longer run
  // through the container.
  HookInnerControl(false);
  Free(FInnerControl);
  FInnerControl = nullptr;
  if (HandleAllocated()) Invalidate();
}

// The sample has a tall letter and one with a descender, so the height covers a full line.
Integer TZCLCustomEdit::GetTextHeight() { return MeasureTextSize(GetFont(), u"Qq").cy; }

void TZCLCustomEdit::Calculate(const TRect& Rect) {
  if (!FStyleButton) return;  // still being made: AfterConstruction lays it out
  TRect r = Rect;
  // One pixel for the frame, then the buttons, then one more pixel before the content. A bordered
  // 121 by 21 edit without buttons leaves 2 to 119 across and 2 to 19 down.
  if (FBorders) r.Inflate(-1, -1);
  CalculateButtons(r);
  if (FBorders) r.Inflate(-1, -1);
  CalculateContent(r);
}

void TZCLCustomEdit::CalculateAutoHeight(Integer& Height) {
  // The 4 scaled pixels are the text margin of 2 above and below; the 4 unscaled ones are the two
  // border insets of Calculate at top and bottom. A text 13 high gives 21 without scaling.
  Height = GetTextHeight() + ScaleByDPI(4, GetCurrentPPI());
  if (FBorders) Height += 4;
}

void TZCLCustomEdit::CalculateButtons(TRect& R) {
  const Integer dpi = GetCurrentPPI();
  const Integer g = ScaleByDPI(1, dpi);
  TRect b = R;
  b.Inflate(-g, -g);
  // Buttons are laid from the right edge inwards, the last one outermost. With R.Right 120, no
  // scaling and one button of width 18, the strip is 101 to 119.
  for (Integer i = FButtons->GetCount() - 1; i >= 0; --i) {
    TZCLEditButton* button = FButtons->GetItem(i);
    TZCLEditButtonSubClass* sub = button->GetSubClass();
    // A button works when both it and the edit are enabled.
    sub->SetFlag(bfEnabled, button->GetEnabled() && ButtonEditGetEnabled());
    const Integer width = button->GetVisible() ? ScaleByDPI(button->GetWidth(), dpi) : 0;
    TRect strip(b.Right - width, b.Top, b.Right, b.Bottom);
    sub->Calculate(strip);
    b.Right = strip.Left;
    // A hidden button takes neither width nor gap.
    if (button->GetVisible()) b.Right -= g;
  }
  // Gives back the gap taken at the start: after the button at 101 to 119, b.Right is 100 and the
  // content ends at 101. With no buttons R.Right comes out unchanged.
  R.Right = b.Right + g;
}

void TZCLCustomEdit::DrawBackground(TCanvas* Canvas, const TRect& R) {
  Canvas->GetBrush()->SetColor(FStyle->GetContentColor(GetEnabled()));
  Canvas->FillRect(R);
  if (FBorders) FStyle->DrawBorder(Canvas, R, Focused() && !GetComponentState().Contains(csDesigning));
}

bool TZCLCustomEdit::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  (void)NewWidth;
  // The width is left as requested; automatic size concerns the height alone.
  if (GetAutoSize()) CalculateAutoHeight(NewHeight);
  return true;
}

void TZCLCustomEdit::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // With automatic size the requested height is replaced before the base class sees it. While a
  // form loads the stored height is kept.
  if (GetAutoSize() && FStyle && !GetComponentState().Contains(csLoading)) CalculateAutoHeight(AHeight);
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZCLCustomEdit::BoundsChanged() {
  // The base class can report bounds before the constructor has made the buttons, or while the
  // edit is being destroyed.
  if (GetComponentState().Contains(csDestroying) || !FButtons) return;
  // The layout has to precede the inherited call, which places the inner control in the area
  // worked out here.
  Calculate(GetClientRect());
  inherited::BoundsChanged();
}

void TZCLCustomEdit::FocusChanged() {
  inherited::FocusChanged();
  Invalidate();
}

void TZCLCustomEdit::GetInnerControlBounds(TRect& R) {
  R = GetClientRect();
  R.Inflate(-2, -2);
}

void TZCLCustomEdit::UpdateInnerControl() {
  // The inherited call copies the whole font, colour included, so the style's colours are applied
  // after it.
  inherited::UpdateInnerControl();
  if (FInnerControl) FStyle->ApplyColorsToControl(FInnerControl, GetEnabled());
}

void TZCLCustomEdit::InnerWndProc(TMessage& Message) {
  // A cell editor wants every special key, so that Enter, Escape and the arrows reach it.
  if (FInplace && Message.Msg == CM_WANTSPECIALKEY) {
    Message.Result = 1;
    return;
  }
  inherited::InnerWndProc(Message);
}

void TZCLCustomEdit::CMWantSpecialKey(TMessage& Message) {
  if (FInplace)
    Message.Result = 1;
  else
    DispatchFrom(&inherited::MessageTable(), Message);
}

TCursor TZCLCustomEdit::GetCursorAt(const TPoint& Point) {
  TZCLEditButton* button = nullptr;
  // The hand appears over a button that can be clicked; elsewhere the control's own cursor stays.
  if (FButtons->HitTest(Point, button) && button->GetEnabled() && button->GetVisible()) return crHandPoint;
  return GetCursor();
}

void TZCLCustomEdit::DoGetHint(const TPoint& Point, String& Hint) {
  // The hint of the button under the mouse wins over the hint of the edit.
  const String hint = FButtons->GetHint(Point);
  if (!hint.empty())
    Hint = hint;
  else
    inherited::DoGetHint(Point, Hint);
}

void TZCLCustomEdit::Localize(const String& Section, const String& Name) {
  inherited::Localize(Section, Name);
  if (FButtons->GetCount() == 0) return;
  const String sub = LangSubSection(Section, Name);
  FButtons->BeginUpdate();
  for (Integer i = 0; i < FButtons->GetCount(); ++i) {
    TZCLEditButton* b = FButtons->GetItem(i);
    // Captions are looked up by position, as "b[0]", "b[1]" and so on, and keep their present text
    // when no translation is found. Reordering the buttons therefore changes which translation
    // they get.
    b->SetCaption(LangGet(sub, u"b[" + IntToStr(i) + u"]", b->GetCaption()));
  }
  FButtons->EndUpdate();
}

void TZCLCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FButtons->MouseDown(Button, TPoint(X, Y));
}

void TZCLCustomEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  FButtons->MouseMove(Shift, TPoint(X, Y));
}

void TZCLCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FButtons->MouseUp(Button, TPoint(X, Y));
}

void TZCLCustomEdit::MouseLeave() {
  inherited::MouseLeave();
  FButtons->MouseLeave();
}

void TZCLCustomEdit::Paint() {
  TCanvas* canvas = GetCanvas();
  // The background fills the whole client area, so it comes first, then the content, with the
  // buttons on top.
  DrawBackground(canvas, GetClientRect());
  DrawContent(canvas);
  FButtons->Draw(canvas);
}

void TZCLCustomEdit::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  FStyle->SetTargetDPI(Value);
  if (FStyleButton) FStyleButton->SetTargetDPI(Value);
}

// ---- the inner edit ---------------------------------------------------------------------------

const TMessageTable& TZCLInnerEdit::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(WM_PASTE, &TZCLInnerEdit::WMPaste)});
  return table;
}

TZCLInnerEdit::TZCLInnerEdit(TComponent* AOwner) : TMaskEdit(AOwner) {
  SetDoubleBuffered(false);
  SetParentDoubleBuffered(false);
  // Selects the text when focus arrives; code that wants to keep a selection has to read it before
  // setting the focus.
  SetAutoSelect(true);
}

void TZCLInnerEdit::SetInputMask(TZCLEditInputMask Value) {
  if (FInputMask == Value) return;
  FInputMask = Value;
  const bool date = Value == eimDateAndTime;
  // Dates are kept in shape by the edit mask, numbers by CanType at each key. The hint shows the
  // expected date format.
  SetEditMask(date ? EditDateTimeEditMask() : String());
  SetHint(date ? EditDateTimeFormat() : String());
}

bool TZCLInnerEdit::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  (void)NewWidth;
  NewHeight = MeasureTextSize(GetFont(), u"Qq").cy;
  return true;
}

void TZCLInnerEdit::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  if (FAutoSize) {
    Integer w = AWidth;
    // The given height is replaced by that of one text line; the container then centres the edit.
    CanAutoSize(w, AHeight);
  }
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZCLInnerEdit::DeleteWord(Integer Position, Integer Direction) {
  Integer caret = 0;
  const String text = EditDeleteWord(GetText(), Position, Direction, caret);
  // The text is written back just if something was deleted; at either end of the text there may be
  // nothing, and then the caret alone is set.
  if (text != GetText()) SetText(text);
  Select(caret, caret);
}

bool TZCLInnerEdit::CanType(Char Key) {
  if (FInputMask != eimInteger && FInputMask != eimFloat) return true;
  const String text = GetText();
  const size_t start = std::min(size_t(GetSelStart()), text.size());
  const size_t end = std::min(size_t(GetSelStart() + GetSelLength()), text.size());
  // Builds the text as it would be with the key in place of the selection: in "125" with the 2
  // selected, 9 gives "195".
  return EditCanTypeText(FInputMask, text.substr(0, start) + Key + text.substr(end));
}

void TZCLInnerEdit::ProcessKeyPress(Char& Key) {
  // Control characters such as backspace lie below 32 and skip the number check. Texts with an
  // edit mask are checked by the mask instead.
  if (GetMask().IsEmpty() && FInputMask != eimText && Key >= 32) {
    // The point of the numeric keypad thus works in locales with a decimal comma. The change comes
    // before CanType, which tests the new character.
    if (FInputMask == eimFloat && Key == u'.') Key = FormatSettings.DecimalSeparator;
    if (!CanType(Key)) Key = 0;
  }
  // A single-line platform edit answers the characters of Enter and Escape with a beep, so they
  // are dropped here; handlers of the key-down have already seen the key.
  if (Key == u'\r' || Key == 27) Key = 0;
}

void TZCLInnerEdit::Change() {
  // While the host is loading, text written into the inner edit is not the user's input and raises
  // no change.
  if (auto* host = dynamic_cast<TComponent*>(GetParent()); host && host->GetComponentState().Contains(csLoading)) return;
  inherited::Change();
}

void TZCLInnerEdit::KeyDown(Word& Key, TShiftState Shift) {
  // Cleared at each key-down, because a deletion that produced no character would otherwise leave
  // the flag set for the next key.
  FDropNextChar = false;
  if (Shift == TShiftState{ssCtrl}) {
    if (Key == 'A' && GetReadOnly()) {
      SelectAll();
    } else if ((Key == VK_BACK || Key == VK_DELETE) && !GetReadOnly()) {
      DeleteWord(GetCaretPos(), Key == VK_BACK ? -1 : 1);
      // The deletion is done, so the platform edit must not delete another character for the same
      // key.
      Key = 0;
      // The character of this key press deletes nothing more.
      FDropNextChar = true;
      return;
    }
  }
  inherited::KeyDown(Key, Shift);
}

void TZCLInnerEdit::KeyPress(Char& Key) {
  if (FDropNextChar) {
    FDropNextChar = false;
    // Ctrl+Backspace still arrives as character 127 after its key-down was dropped. Other
    // characters go on as usual.
    if (Key == 8 || Key == 127) {
      Key = 0;
      return;
    }
  }
  ProcessKeyPress(Key);
  if (Key == 0) return;
  inherited::KeyPress(Key);
}

void TZCLInnerEdit::DefaultHandler(TMessage& Message) {
  // The platform edit's own handling never stops the program over one message; errors of the
  // key handlers before it (a value applied with Enter) go on to the user.
  try {
    inherited::DefaultHandler(Message);
  } catch (const Exception&) {
  }
}

void TZCLInnerEdit::WMPaste(TMessage& Message) {
  inherited::WMPaste(Message);
  // Raised after the inherited handling, so the handler finds the pasted text already in the edit.
  if (OnPaste) OnPaste(this);
}

void RegisterEditClasses() {
  RegisterPropertiesLazily<TZCLStyleEdit>();
  RegisterPropertiesLazily<TZCLEditButton>();
  RegisterPropertiesLazily<TZCLCustomEdit>();
  RegisterClasses({TZCLStyleEdit::StaticClass(), TZCLStyleEditButton::StaticClass()});
}
