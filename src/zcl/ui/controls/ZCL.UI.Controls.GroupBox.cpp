/*
 * Draws a frame whose top edge is interrupted by a caption, the caption being a check box
 * sub-class hosted by the group itself. Calculate places caption, frame and sub-class in that
 * order, and painting, client area and auto-sizing then read the stored rectangles. The check box
 * options keep just the action themselves; checked and visible are read from and written to the
 * caption. Changes to them end in TZCLGroupBox::Apply, which disables or restores the children,
 * folds or opens the group and raises the event. The list of disabled children exists just between
 * disabling and restoring, so its pointer doubles as the record of which side the group is on.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"

#include <algorithm>

#include "os/OS.Gdi.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// ---- caption ----------------------------------------------------------------------------------

void TZCLGroupBoxCaptionStyle::InitializeResources() {
  inherited::InitializeResources();
  // Runs after the inherited setup so that it wins. All four colours refer to the same header
  // colour, so by default the text does not change with the state.
  for (Integer i = 0; i < 4; ++i) GetColor(i)->InitializeAsRef(u"Groups.Colors.HeaderText", false);
}

// ---- custom group box -------------------------------------------------------------------------

const TMessageTable& TZCLCustomGroupBox::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLCustomGroupBox::CMEnabledChanged)});
  return table;
}

TZCLCustomGroupBox::TZCLCustomGroupBox(TComponent* AOwner) : TZCLContainer(AOwner) {
  TControlStyle style = GetControlStyle();
  // Lets the form designer make the group the parent of controls dropped on it.
  style.Include(csAcceptsControls);
  SetControlStyle(style);
  // Paint lays background, caption, content and frame over each other, which would flicker if
  // drawn straight to the screen. The value has to agree with Default(true) in DeclareProperties,
  // because streaming leaves out a property that equals its default.
  SetDoubleBuffered(true);
}

void TZCLCustomGroupBox::AfterConstruction() {
  // Done here because the override of CreateStyleCaption in TZCLGroupBox cannot be reached from
  // this class's constructor.
  FStyleCaption = CreateStyleCaption();
  // Set up before it is published in FCaption, so its setters do not refresh a half-made group.
  auto* caption = new TZCLCheckBoxSubClass(static_cast<IZCLButtonOwner*>(this));
  caption->SetAlignment(taLeftJustify);
  // Checked but without a visible mark, which matches the defaults that TZCLGroupBoxCheckBox
  // declares for Checked and Visible.
  caption->SetCheckState(cbChecked);
  caption->SetShowCheckMark(false);
  caption->OnClick = TZCLCustomButtonSubClass::TClickEvent(this, &TZCLCustomGroupBox::CaptionClick);
  FCaption = caption;
  inherited::AfterConstruction();
}

TZCLCustomGroupBox::~TZCLCustomGroupBox() {
  // The caption goes before the style, since it obtains its style from this group and must not be
  // left with a freed one.
  Free(FCaption);
  FCaption = nullptr;
  Free(FStyleCaption);
  FStyleCaption = nullptr;
}

void TZCLCustomGroupBox::DeclareProperties(TClassDeclaration<TZCLCustomGroupBox>& D) {
  D.Property(u"Caption", &TZCLCustomGroupBox::GetCaption, &TZCLCustomGroupBox::SetCaption).Default(u"");
  D.Property(u"StyleCaption", &TZCLCustomGroupBox::GetStyleCaption, &TZCLCustomGroupBox::SetStyleCaption);
  // The padding the group lays its children out with, not the platform's.
  D.Property(u"Padding", &TZCLCustomGroupBox::GetPadding, &TZCLCustomGroupBox::SetPadding);
  D.Property(u"DoubleBuffered", &TZCLCustomGroupBox::GetDoubleBuffered, &TZCLCustomGroupBox::SetDoubleBuffered)
      .Default(true);
  D.Property(u"Transparent", &TZCLCustomGroupBox::GetTransparent, &TZCLCustomGroupBox::SetTransparent).Default(false);
}

void TZCLCustomGroupBox::SetCaption(const String& Value) {
  // Before AfterConstruction there is no caption object, and the call does nothing.
  if (!FCaption || Value == FCaption->GetCaption()) return;
  FCaption->SetCaption(Value);
  FullRefresh();
  // The caption's height feeds AdjustClientRect, so the children have to be placed again.
  Realign();
}

void TZCLCustomGroupBox::ButtonOwnerRecalculate() {
  if (FCaption) FullRefresh();
}

void TZCLCustomGroupBox::BoundsChanged() {
  inherited::BoundsChanged();
  // Bounds can change before the caption exists, and Calculate uses FCaption without a test.
  if (FCaption) Calculate(GetClientRect());
}

void TZCLCustomGroupBox::Calculate(const TRect& R) {
  // Without a check mark the caption offers nothing to operate, so the group takes no focus by Tab
  // or click. Each layout overwrites a TabStop value set from outside.
  SetTabStop(FCaption->GetShowCheckMark());
  SetFocusOnClick(FCaption->GetShowCheckMark());
  // The order counts: the frame is derived from FCaptionRect, and the sub-class is laid out in
  // FCaptionBounds.
  CalculateCaption(R);
  CalculateFrame(R);
  FCaption->SetFlag(bfEnabled, GetEnabled());
  FCaption->Calculate(FCaptionBounds);
}

void TZCLCustomGroupBox::CalculateCaption(const TRect& R) {
  if (FCaption->GetCaption().empty()) {
    // A rectangle of no height at the top puts the frame's upper edge at R.Top and cuts no gap
    // into it.
    FCaptionRect = TRect(R.Left, R.Top, R.Right, R.Top);
    FCaptionBounds = FCaptionRect;
    return;
  }
  TSize size(-1, -1);
  FCaption->CalculateAutoSize(size.cx, size.cy);
  const Integer dpi = GetCurrentPPI();
  // Three pixels at 96 DPI, rounded down at others: 144 gives 432 / 96 = 4.
  const Integer grow = dpi * 3 / 96;
  const TRect padding = GetPadding()->GetScaledRect(dpi);
  // With a left padding of 6 at 96 DPI the caption starts at 6 + 2 + 3 = 11.
  const Integer left = padding.Left + 2 + grow;
  const Integer right = padding.Right + 2 + grow;
  // Never negative, so a group narrower than its margins gets a caption of no width. With margins
  // of 11 on both sides, a group 100 wide leaves 78, and a caption of 90 is cut to that.
  const Integer available = std::max(0, R.Width() - left - right);
  FCaptionBounds = TRect(R.Left + left, R.Top, R.Left + left + std::min(size.cx, available), R.Top + size.cy);
  const Integer s = ScaleByDPI(2, dpi);
  // Slightly wider than the caption itself. Paint cuts this rectangle out of the frame, so the
  // extra width keeps the line from touching the text.
  FCaptionRect = TRect(FCaptionBounds.Left - s, FCaptionBounds.Top, FCaptionBounds.Right + s, FCaptionBounds.Bottom);
}

void TZCLCustomGroupBox::CalculateFrame(const TRect& R) {
  FFrameRect = R;
  // The upper edge runs through the middle of the caption: a caption from 0 to 17 puts it at 8.
  FFrameRect.Top = (FCaptionRect.Top + FCaptionRect.Bottom) / 2;
}

TRect TZCLCustomGroupBox::GetContentOffset() {
  if (!FCaption || FCaption->GetCaption().empty()) return inherited::GetContentOffset();
  // The four numbers are insets from the sides, not coordinates; the top one reaches down to the
  // frame line.
  return TRect(2, FFrameRect.Top, 2, 2);
}

void TZCLCustomGroupBox::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  // Taking the larger value keeps a bigger inherited inset. With an inherited top of 10 and a
  // caption ending at 17 the children start at 16.
  if (FCaption && !FCaption->GetCaption().empty()) Rect.Top = std::max(Rect.Top, FCaptionRect.Bottom - 1);
}

bool TZCLCustomGroupBox::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  const bool result = inherited::CanAutoSize(NewWidth, NewHeight);
  if (FCaption && !FCaption->GetCaption().empty()) {
    // Raises the inherited size to the caption rectangle of the last Calculate, so small or
    // missing children do not squeeze the caption out.
    NewWidth = std::max(NewWidth, FCaptionRect.Width());
    NewHeight = std::max(NewHeight, FCaptionRect.Height());
  }
  return result;
}

TCursor TZCLCustomGroupBox::GetCursorAt(const TPoint& Point) {
  if (FCaption->GetShowCheckMark() && FCaption->GetBounds().Contains(Point)) return crHandPoint;
  return GetCursor();
}

void TZCLCustomGroupBox::DrawCaption(TCanvas* Canvas, const TRect&) { FCaption->Draw(Canvas); }

void TZCLCustomGroupBox::SetTargetDPI(Integer DPI) {
  inherited::SetTargetDPI(DPI);
  // The DPI can be set before AfterConstruction has created the style.
  if (FStyleCaption) FStyleCaption->SetTargetDPI(DPI);
}

void TZCLCustomGroupBox::FocusChanged() {
  inherited::FocusChanged();
  FCaption->SetFlag(bfFocused, Focused());
  Invalidate();
}

void TZCLCustomGroupBox::Paint() {
  TCanvas* canvas = GetCanvas();
  AssignCanvasFont(canvas, GetFont());
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  // Saved because the clip region is narrowed below; without the restore at the end, later drawing
  // on this canvas would still skip the caption area.
  const Integer saved = SaveDC(canvas->GetHandle());
  const TRect client = GetClientRect();
  if (!GetTransparent()) GetStyle()->Draw(canvas, client, false, TZCLBorders{});
  // Drawn before its rectangle is excluded, otherwise it would be clipped away itself. After the
  // exclusion neither content nor frame can paint over it, which makes the gap in the frame line.
  DrawCaption(canvas, FCaptionRect);
  ExcludeClipRect(canvas->GetHandle(), FCaptionRect.Left, FCaptionRect.Top, FCaptionRect.Right, FCaptionRect.Bottom);
  TRect content = client;
  AdjustClientRect(content);
  DrawContent(canvas, content);
  GetStyle()->Draw(canvas, FFrameRect, true, GetBorders());
  RestoreDC(canvas->GetHandle(), saved);
}

void TZCLCustomGroupBox::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // Key is passed by reference, so if the inherited handling sets it to 0 to swallow the key, the
  // caption receives 0.
  FCaption->KeyDown(Key);
}

void TZCLCustomGroupBox::KeyUp(Word& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  FCaption->KeyUp(Key);
}

void TZCLCustomGroupBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FCaption->MouseDown(Button, TPoint(X, Y));
}

void TZCLCustomGroupBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  FCaption->MouseMove(Shift, TPoint(X, Y));
}

void TZCLCustomGroupBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FCaption->MouseUp(TMouseButton::Left, TPoint(X, Y));
}

void TZCLCustomGroupBox::MouseLeave() {
  inherited::MouseLeave();
  // No further mouse moves arrive once the pointer has left the window, so the hover flag has to
  // be cleared here.
  FCaption->SetFlag(bfHover, false);
}

void TZCLCustomGroupBox::ResourceChanged() {
  inherited::ResourceChanged();
  // Resources can still report changes during teardown, when a new layout would use parts that are
  // being freed.
  if (!GetComponentState().Contains(csDestroying)) FullRefresh();
}

void TZCLCustomGroupBox::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // A plain repaint would not be enough, because the caption's bfEnabled flag is copied from the
  // group during layout.
  FullRefresh();
}

// ---- check box options ------------------------------------------------------------------------

void TZCLGroupBoxCheckBox::DeclareProperties(TClassDeclaration<TZCLGroupBoxCheckBox>& D) {
  D.Property(u"Action", &TZCLGroupBoxCheckBox::GetAction, &TZCLGroupBoxCheckBox::SetAction).Default(cbaNone);
  D.Property(u"Checked", &TZCLGroupBoxCheckBox::GetChecked, &TZCLGroupBoxCheckBox::SetChecked).Default(true);
  D.Property(u"Visible", &TZCLGroupBoxCheckBox::GetVisible, &TZCLGroupBoxCheckBox::SetVisible).Default(false);
}

void TZCLGroupBoxCheckBox::Assign(TPersistent* Source) {
  if (auto* c = dynamic_cast<TZCLGroupBoxCheckBox*>(Source)) {
    // Visible comes last: Apply does nothing while the check mark is hidden, so a hidden target
    // takes over action and state in one go.
    SetAction(c->GetAction());
    SetChecked(c->GetChecked());
    SetVisible(c->GetVisible());
    return;
  }
  inherited::Assign(Source);
}

void TZCLGroupBoxCheckBox::SetAction(TZCLGroupBoxCheckBoxAction Value) {
  if (Value == FAction) return;
  // The old action lets go first: children come back and the group opens.
  FGroupBox->RestoreChildren();
  FGroupBox->SetMinimized(false);
  FAction = Value;
  // Puts the new action into force for the current state. An unchecked group that changes from
  // minimizing to toggling its children opens, enables them and then disables them again.
  FGroupBox->Apply();
}

bool TZCLGroupBoxCheckBox::GetChecked() const {
  // Any state other than cbChecked counts as unchecked.
  return FGroupBox->GetCaptionSubClass()->GetCheckState() == cbChecked;
}

void TZCLGroupBoxCheckBox::SetChecked(bool Value) {
  if (Value == GetChecked()) return;
  // The caption is changed before Apply, so the event handler already reads the new value.
  FGroupBox->GetCaptionSubClass()->SetCheckState(Value ? cbChecked : cbUnchecked);
  FGroupBox->FullRefresh();
  FGroupBox->Apply();
}

bool TZCLGroupBoxCheckBox::GetVisible() const { return FGroupBox->GetCaptionSubClass()->GetShowCheckMark(); }

void TZCLGroupBoxCheckBox::SetVisible(bool Value) {
  if (Value == GetVisible()) return;
  FGroupBox->GetCaptionSubClass()->SetShowCheckMark(Value);
  FGroupBox->FullRefresh();
  // While the mark was hidden Apply had no effect, so a box that is already unchecked acts on the
  // children at the moment it is shown.
  FGroupBox->Apply();
}

// ---- group box --------------------------------------------------------------------------------

TZCLGroupBox::TZCLGroupBox(TComponent* AOwner) : TZCLCustomGroupBox(AOwner) {
  // The caption is created later, in AfterConstruction, so Checked and Visible cannot be read from
  // this object yet.
  FCheckBox = new TZCLGroupBoxCheckBox(this);
}

TZCLGroupBox::~TZCLGroupBox() {
  // Frees just the list; the controls in it are not owned by it.
  delete FDisabledControls;
  FDisabledControls = nullptr;
  Free(FCheckBox);
  FCheckBox = nullptr;
}

void TZCLGroupBox::DeclareProperties(TClassDeclaration<TZCLGroupBox>& D) {
  D.Property(u"CheckBox", &TZCLGroupBox::GetCheckBox, &TZCLGroupBox::SetCheckBox);
  D.Event(u"OnCheckBoxStateChanged", &TZCLGroupBox::OnCheckBoxStateChanged);
}

TZCLStyleCheckBox* TZCLGroupBox::CreateStyleCaption() {
  return Create<TZCLGroupBoxCaptionStyle>(static_cast<TObject*>(this));
}

// Goes through SetChecked, so a click has the same effects as setting the property in code.
void TZCLGroupBox::CheckBoxClick() { FCheckBox->SetChecked(!FCheckBox->GetChecked()); }

void TZCLGroupBox::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // Both entries have a reader but no writer, so these names are accepted from a stored form and
  // are not written back.
  Filer->DefineProperty(
      u"CheckBoxMode", [this](TReader* R) { ReadCheckBoxMode(R->ReadIdent()); }, nullptr, false);
  Filer->DefineProperty(
      u"CheckBoxState", [this](TReader* R) { ReadCheckBoxState(R->ReadBoolean()); }, nullptr, false);
}

// Turns one stored mode into two settings, visibility and action. An identifier that matches
// neither name shows the check box without an action.
void TZCLGroupBox::ReadCheckBoxMode(const String& Identifier) {
  if (Identifier == u"msgcbNone") {
    FCheckBox->SetVisible(false);
    FCheckBox->SetAction(cbaNone);
  } else if (Identifier == u"msgcbToggleEnableState") {
    FCheckBox->SetVisible(true);
    FCheckBox->SetAction(cbaToggleChildrenEnableState);
  } else {
    FCheckBox->SetVisible(true);
    FCheckBox->SetAction(cbaNone);
  }
}

void TZCLGroupBox::Apply() {
  // In the designer the children's enabled state and the group's height are left alone, as they
  // would otherwise be saved with the form. A hidden check box also suppresses the event.
  if (GetComponentState().Contains(csDesigning) || !FCheckBox->GetVisible()) return;
  const TZCLGroupBoxCheckBoxAction action = FCheckBox->GetAction();
  if (action == cbaToggleChildrenEnableState || action == cbaToggleMinimizeState) {
    if (FCheckBox->GetChecked())
      RestoreChildren();
    else
      DisableChildren();
  }
  // The children are disabled before the group folds, so those out of sight cannot take the focus.
  if (action == cbaToggleMinimizeState) SetMinimized(!FCheckBox->GetChecked());
  // Raised for a changed action or visibility as well, since those setters also call Apply.
  if (OnCheckBoxStateChanged) OnCheckBoxStateChanged(this);
}

void TZCLGroupBox::DisableChildren() {
  // A list that exists means the children are already disabled; a second pass would replace it and
  // lose track of whom to enable.
  if (FDisabledControls) return;
  FDisabledControls = new std::vector<TControl*>();
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    // With A and C enabled and B disabled, the list holds A and C, and B is left out of the later
    // restore.
    if (!c->GetEnabled()) continue;
    FDisabledControls->push_back(c);
    c->SetEnabled(false);
  }
}

void TZCLGroupBox::RestoreChildren() {
  if (!FDisabledControls) return;
  // Only children this group disabled; those disabled before stay so.
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    // Compares pointers without following those in the list, so a child freed or moved elsewhere
    // in the meantime does no harm.
    auto it = std::find(FDisabledControls->begin(), FDisabledControls->end(), c);
    if (it == FDisabledControls->end()) continue;
    FDisabledControls->erase(it);
    c->SetEnabled(true);
  }
  delete FDisabledControls;
  FDisabledControls = nullptr;
}

void TZCLGroupBox::SetMinimized(bool Value) {
  if (Value == FMinimized) return;
  // Taken before the height changes: a group 200 high stores 200 and gets it back on opening.
  if (Value) FRestoreHeight = GetHeight();
  // Must change before SetBounds, whose override forces the minimized height as long as the flag
  // is set; opening would otherwise have no effect.
  FMinimized = Value;
  SetBounds(GetLeft(), GetTop(), GetWidth(), Value ? MinimizedHeight() : FRestoreHeight);
  // AdjustClientRect gives another area while minimized, so the children have to be laid out
  // again.
  Realign();
}

void TZCLGroupBox::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // While minimized a requested height is ignored, though position and width still apply.
  // FRestoreHeight keeps the height from before folding.
  if (FMinimized) AHeight = MinimizedHeight();
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZCLGroupBox::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  // Collapsed: the children lie below the visible part.
  if (FMinimized) {
    Rect.Top = MinimizedHeight();
    // Leaves ample room below, so aligned children are not squeezed to the height of the folded
    // group.
    Rect.Bottom = 65535;
  }
}

bool TZCLGroupBoxUIInsightAdapter::MakeVisible(TObject* Object) const {
  auto* group = dynamic_cast<TZCLGroupBox*>(Object);
  // Merely reports: a minimized group gives false and is not opened, and an object of another type
  // gives true.
  return !group || !group->GetMinimized();
}

void RegisterGroupBoxClasses() {
  RegisterPropertiesLazily<TZCLGroupBoxCaptionStyle>();
  RegisterPropertiesLazily<TZCLCustomGroupBox>();
  RegisterPropertiesLazily<TZCLGroupBoxCheckBox>();
  RegisterPropertiesLazily<TZCLGroupBox>();
  // Streaming creates objects by class name, so the two classes to be created that way are listed.
  // The custom group box serves as a base, and the check box options are made by the group's
  // constructor.
  RegisterClasses({TZCLGroupBoxCaptionStyle::StaticClass(), TZCLGroupBox::StaticClass()});
  TZCLUIInsight::Register<TZCLGroupBoxUIInsightAdapter>(TZCLGroupBox::StaticClass());
}
