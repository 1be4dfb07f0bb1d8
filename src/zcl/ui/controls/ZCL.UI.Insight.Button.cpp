/*
 * Gives a button a drop-down search over the objects of its form and points out the one that is
 * picked. Opening it creates a popup, which gathers the candidates once and filters them by the
 * typed words. A pick is cloned and posted to the button as a window message, because the popup
 * and its list are about to go. The button then makes the objects on the candidate's path visible
 * one after another and lays a blinking window over the last one it could reach. Styles and the
 * last query are kept by the button and so outlive each popup.
 */
#include "zcl/ui/controls/ZCL.UI.Insight.Button.h"

#include <memory>

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Text.h"
#include "os/OS.Timers.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

// Chooses the popup alignment from the quarter of the parent in which the button's left edge lies;
// the button's width plays no part. With a parent 800 wide, a left of 150 gives 0, 650 gives 1 and
// 400 gives 2. The limits themselves, 200 and 600, also give 2.
Integer InsightPopupAlignment(Integer Left, Integer ParentWidth) {
  if (Left < ParentWidth / 4) return 0;
  if (Left > ParentWidth - ParentWidth / 4) return 1;
  return 2;
}

// Builds the closed outline of the popup, with an arrow of height A and width 2 * A pointing at C,
// given in the same coordinates as R. The first point is repeated at the end. Padding is an in-out
// value: it grows by A on the side that carries the arrow, so the content can be kept out of that
// strip.
std::vector<TPoint> InsightPopupOutline(const TRect& R, const TPoint& C, Integer A, TRect& Padding) {
  // Nearer than A to a side, the base of the arrow would stick out of the rectangle, so a plain
  // rectangle is returned and Padding is left alone. With R from 0 to 600 and A = 8, C.X may run
  // from 8 to 592.
  if (C.X < R.Left + A || C.X > R.Right - A)
    return {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}, {R.Left, R.Top}};
  // For R = (0, 0, 600, 400), A = 8 and C = (300, -12) the tip is at (300, 0), the base runs from
  // 292 to 308 at height 8, and a top padding of 5 becomes 13.
  if (C.Y < R.Top) {
    Padding.Top += A;
    return {{R.Left, R.Top + A},  {C.X - A, R.Top + A}, {C.X, R.Top},       {C.X + A, R.Top + A},
            {R.Right, R.Top + A}, {R.Right, R.Bottom},  {R.Left, R.Bottom}, {R.Left, R.Top + A}};
  }
  // Taken whenever C is not above the top edge, so a point level with the popup also puts the
  // arrow at the bottom.
  Padding.Bottom += A;
  return {{R.Left, R.Top}, {R.Right, R.Top},        {R.Right, R.Bottom - A}, {C.X + A, R.Bottom - A},
          {C.X, R.Bottom}, {C.X - A, R.Bottom - A}, {R.Left, R.Bottom - A},  {R.Left, R.Top}};
}

// ---- search box -----------------------------------------------------------------------------------

void TZCLUIInsightSearchBox::WndProc(TMessage& Message) {
  // Result 0 says that the box does not want the key, so Escape in an empty box goes on to the
  // window's own key handling. As long as there is text, the inherited code decides.
  if (Message.Msg == CM_WANTSPECIALKEY && Message.WParam == VK_ESCAPE && GetText().empty()) {
    Message.Result = 0;
    return;
  }
  inherited::WndProc(Message);
}

// ---- popup ----------------------------------------------------------------------------------------

TZCLUIInsightSearchPopupWindow::TZCLUIInsightSearchPopupWindow(TComponent* AOwner)
    : TZCLPopupWindow(AOwner), FButton(static_cast<TZCLUIInsightButton*>(AOwner)) {}

// The results list and the search box are components owned by the popup and are freed with it;
// these two are plain objects and need an explicit delete.
TZCLUIInsightSearchPopupWindow::~TZCLUIInsightSearchPopupWindow() {
  delete FCandidates;
  delete FSmallFont;
}

// Needs FButton for the DPI, the styles and the last query. The constructor casts the owner to the
// button unchecked, so the popup must be created with a TZCLUIInsightButton as its owner.
void TZCLUIInsightSearchPopupWindow::AfterConstruction() {
  inherited::AfterConstruction();
  const Integer dpi = FButton->GetCurrentPPI();
  GetConstraints()->SetMinWidth(ScaleByDPI(600, dpi));
  SetBounds(GetLeft(), GetTop(), ScaleByDPI(600, dpi), ScaleByDPI(400, dpi));
  FSmallFont = new TFont();
  FCandidates = new TZCLUIInsightCandidates(true);
  // Reserves room ahead of many additions; it is not a limit on the number of candidates.
  FCandidates->SetCapacity(10240);

  FResults = Create<TZCLTreeList>(this);
  FResults->BeginUpdate();
  FResults->SetAlign(alClient);
  FResults->SetAlignWithMargins(true);
  // The list needs one column to show anything. Its header is hidden and DrawRow paints the whole
  // row, so the column has no caption.
  FResults->GetColumns()->Add(u"");
  FResults->GetOptionsView()->GetColumns()->SetVisible(false);
  FResults->GetOptionsView()->GetNodes()->SetGridLines({});
  FResults->GetOptionsBehavior()->SetHotTrack(true);
  FResults->SetStyle(FButton->GetStyleSearchResults());
  FResults->SetStyleScrollBox(FButton->GetStyleSearchResultsScrollBox());
  FResults->GetSubClass()->OnCustomDrawNode =
      TZCLTreeListCustomDrawNodeEvent(this, &TZCLUIInsightSearchPopupWindow::DrawRow);
  FResults->OnKeyUp = TKeyEvent(this, &TZCLUIInsightSearchPopupWindow::ResultsKeyUp);
  FResults->OnMouseDown = TMouseEvent(this, &TZCLUIInsightSearchPopupWindow::ResultsMouseDown);
  FResults->OnMouseUp = TMouseEvent(this, &TZCLUIInsightSearchPopupWindow::ResultsMouseUp);
  FResults->SetParent(this);
  FResults->EndUpdate();

  FSearchBox = Create<TZCLUIInsightSearchBox>(this);
  FSearchBox->SetAlign(alTop);
  FSearchBox->SetAlignWithMargins(true);
  FSearchBox->SetStyle(FButton->GetStyleSearchEdit());
  FSearchBox->SetStyleButton(FButton->GetStyleSearchEditButton());
  FSearchBox->OnChange = TNotifyEvent(this, &TZCLUIInsightSearchPopupWindow::SearchChanged);
  FSearchBox->SetFocusControl(FResults);
  FSearchBox->SetParent(this);
  // OnChange is already connected, so the results list and the candidate list have to exist before
  // this line.
  FSearchBox->SetText(FButton->GetLastQuery());
  // The search opens to be typed into: the box has the keyboard once the popup is active.
  SetActiveControl(FSearchBox);
  // Comes last, since it filters the gathered candidates by the query just restored to the search
  // box.
  Populate();
}

void TZCLUIInsightSearchPopupWindow::DoPopup() {
  inherited::DoPopup();
  // The skin's colours when it has them; the defaults otherwise.
  TZCLResource* resource = nullptr;
  if (TZCLRootResourceCollection::TryGetResource(u"Common.Colors.Background1", TZCLResourceColor::StaticClass(), this,
                                                 resource))
    SetColor(static_cast<TZCLResourceColor*>(resource)->GetAsColor());
  if (TZCLRootResourceCollection::TryGetResource(u"Common.Colors.Border3", TZCLResourceColor::StaticClass(), this,
                                                 resource))
    FBorderColor = static_cast<TZCLResourceColor*>(resource)->GetAsColor();
  FSmallFont->Assign(GetFont());
  FSmallFont->SetSize(GetFont()->GetSize() - 1);
  // Two lines a row: the text in the window's font, the path in the small one.
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(GetFont());
  Integer height = canvas->TextHeight(u"Qq");
  canvas->GetFont()->Assign(FSmallFont);
  height += canvas->TextHeight(u"Qq");
  // The measured height is in device pixels, while the option takes a value at 96 DPI, so it is
  // scaled back first. At 144 DPI, 48 pixels become 32, and with the margin 38. DrawRow uses 4 of
  // those 6 units for its inset above and below.
  FResults->GetOptionsView()->GetNodes()->SetHeight(MulDiv(height, 96, GetCurrentPPI()) + 6);
}

void TZCLUIInsightSearchPopupWindow::DrawRow(TObject*, TCanvas* Canvas, const TRect& R, TZCLTreeListNode* Node,
                                             bool& Handled) {
  // Set before the check for a candidate, so a node without one stays empty instead of getting the
  // default drawing.
  Handled = true;
  auto* candidate = static_cast<TZCLUIInsightCandidate*>(Node->Data);
  if (!candidate) return;
  TRect r = R;
  const Integer d = ScaleByDPI(2, GetCurrentPPI());
  r.Inflate(-d, -d);
  TZCLStyleTreeList* style = FResults->GetStyle();
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  Canvas->GetFont()->Assign(GetFont());
  Canvas->GetFont()->SetColor(style->GetTextColor(true));
  TRect text = r;
  // DT_NOPREFIX shows an ampersand in the text as it is. Text and path share the same rectangle,
  // one aligned to the top and the other to the bottom, and each call gets its own copy of it.
  CanvasDrawText(Canvas, text, candidate->Text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  Canvas->GetFont()->Assign(FSmallFont);
  // The path takes the colour of the text line on a selected or focused row, and the style's other
  // text colour elsewhere.
  Canvas->GetFont()->SetColor(style->GetTextColor(Node->GetSelected() || Node == FResults->GetFocusedNode()));
  TRect path = r;
  CanvasDrawText(Canvas, path, candidate->Path, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void TZCLUIInsightSearchPopupWindow::Resize() {
  inherited::Resize();
  // The outline follows the client size, so it has to be rebuilt here. Before the window exists
  // this does nothing, and the first paint catches up.
  UpdateShape();
}

void TZCLUIInsightSearchPopupWindow::UpdateShape() {
  if (!HandleAllocated()) return;
  const Integer dpi = GetCurrentPPI();
  const TRect r = GetClientRect();
  // The centre is taken through screen coordinates into those of the popup. With the popup below
  // the button, Y comes out negative, which puts the arrow on the top edge.
  const TPoint buttonCentre =
      ScreenToClient(FButton->ClientToScreen(TPoint(FButton->GetWidth() / 2, FButton->GetHeight() / 2)));
  const Integer pad = ScaleByDPI(5, dpi);
  TRect padding(pad, pad, pad, pad);
  FOutline = InsightPopupOutline(r, buttonCentre, ScaleByDPI(8, dpi), padding);
  // After a successful call the system owns the region, so it must not be deleted here. The region
  // cuts the window to the outline, arrow included.
  SetWindowRgn(GetHandle(), CreatePolygonRgn(FOutline.data(), Integer(FOutline.size()), WINDING), 1);
  // Children are realigned only when the arrow has changed sides, appeared or gone, or the DPI has
  // changed. FPadding is stored first because AdjustClientRect reads it during the realignment.
  if (padding != FPadding) {
    FPadding = padding;
    Realign();
  }
}

void TZCLUIInsightSearchPopupWindow::PaintWindow(HDC DC) {
  // Sized and placed before its window existed, the popup takes its shape when it first shows.
  if (FOutline.empty()) UpdateShape();
  inherited::PaintWindow(DC);
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(DC, GetClientRect());
  render->FillRectangle(GetClientRect(), TAlphaColorHelper::FromColor(GetColor()));
  // The closing point equals the first one and is left out of the count: 8 stored points are drawn
  // as 7, and the 5 of a plain rectangle as 4.
  if (!FOutline.empty())
    render->DrawPolygon(FOutline.data(), Integer(FOutline.size()) - 1, TAlphaColorHelper::FromColor(FBorderColor), 2,
                        ssSolid);
  render->EndPaint();
}

void TZCLUIInsightSearchPopupWindow::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  // Keeps aligned children clear of the border and the arrow: at 96 DPI that is 5 pixels on a
  // plain side and 13 on the arrow's side.
  Rect.Inflate(-FPadding.Left, -FPadding.Top, -FPadding.Right, -FPadding.Bottom);
}

// Walking the form is done here, once the popup's controls exist; later changes to the query need
// just UpdateResults on the list already gathered.
void TZCLUIInsightSearchPopupWindow::Populate() {
  FButton->BuildSearchQueue(FCandidates);
  UpdateResults();
}

void TZCLUIInsightSearchPopupWindow::UpdateResults() {
  FResults->BeginUpdate();
  try {
    // The old nodes go before new ones are added, so each run starts from an empty list and no row
    // appears twice.
    FResults->GetRootNode()->DeleteChildren();
    const String query = FSearchBox->GetText();
    // Saved on each run, so the next popup opens with the words last searched for.
    FButton->SetLastQuery(query);
    TZCLSearchString mask(query, true);
    // An empty query leaves the list empty instead of showing every candidate.
    if (!mask.GetIsEmpty()) {
      for (Integer i = 0; i < FCandidates->GetCount(); ++i) {
        TZCLUIInsightCandidate* candidate = (*FCandidates)[i];
        // The text alone is matched, not the path. Hits keep the order in which the candidates
        // were gathered.
        if (!mask.Compare(candidate->Text)) continue;
        TZCLTreeListNode* node = FResults->GetRootNode()->AddChild({candidate->Text, candidate->Path});
        // The node borrows the candidate, which stays in FCandidates; DrawRow and SelectResult
        // read it back from here.
        node->Data = candidate;
      }
    }
  } catch (...) {
    // Balances BeginUpdate on failure too, otherwise the list would stay locked and stop
    // repainting.
    FResults->EndUpdate();
    throw;
  }
  FResults->EndUpdate();
}

void TZCLUIInsightSearchPopupWindow::SelectResult(TZCLTreeListNode* Node) {
  // A null node is accepted, so callers can pass the focused node without checking that there is
  // one.
  if (!Node || !Node->Data) return;
  auto* candidate = static_cast<TZCLUIInsightCandidate*>(Node->Data);
  // The popup and its list go when it closes: the button gets a copy of its own.
  TZCLUIInsightCandidate* copy = candidate->Clone();
  // Posting, unlike sending, lets the popup close before the button acts. Once posted, the copy
  // belongs to the button, which frees it in SelectCandidate; if posting fails, it is freed here.
  if (!PostMessage(FButton->GetHandle(), WM_USER, 0, reinterpret_cast<LPARAM>(copy))) Free(copy);
}

void TZCLUIInsightSearchPopupWindow::ResultsKeyUp(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  SelectResult(FResults->GetFocusedNode());
  ClosePopup();
}

void TZCLUIInsightSearchPopupWindow::ResultsMouseDown(TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
  // Remembered so that the release can be compared with the press.
  FPressedObject = FResults->ObjectAtPos(X, Y);
}

void TZCLUIInsightSearchPopupWindow::ResultsMouseUp(TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
  TObject* object = FResults->ObjectAtPos(X, Y);
  // A pick counts when press and release meet the same node, so dragging from one row to another
  // selects nothing.
  if (object && object == FPressedObject)
    if (auto* node = dynamic_cast<TZCLTreeListNode*>(object)) SelectResult(node);
  FPressedObject = nullptr;
  // The popup closes on every release in the list, even when no row was picked.
  ClosePopup();
}

// ---- highlight ------------------------------------------------------------------------------------

TZCLUIInsightHighlightWindow::TZCLUIInsightHighlightWindow(TComponent* AOwner) : TZCLPopupWindow(AOwner) {
  // Windows colour values keep red in the lowest byte, so 255 is pure red.
  SetColor(TColor(255));
  SetAlphaBlend(true);
}

void TZCLUIInsightHighlightWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.ExStyle |= WS_EX_TOPMOST;
  // Clears this one style bit, so that no shadow is drawn around the marked area.
  Params.WindowClass.style &= ~CS_DROPSHADOW;
}

void TZCLUIInsightHighlightWindow::DoPopup() {
  inherited::DoPopup();
  // WndProc measures from this moment how long mouse movement is ignored.
  FStartTick = GetTickCount64();
  SetAlphaBlendValue(40);
  // The blinking follows the user's caret blink rate instead of a fixed interval.
  SetTimer(GetHandle(), TimerID, GetCaretBlinkTime(), nullptr);
}

void TZCLUIInsightHighlightWindow::DoPopupClosed() {
  inherited::DoPopupClosed();
  if (HandleAllocated()) KillTimer(GetHandle(), TimerID);
  // Freed later: it may be closing from inside its own message handling.
  TZCLMainThread::QueueProc([this] { Free(this); }, this);
}

void TZCLUIInsightHighlightWindow::WndProc(TMessage& Message) {
  if (Message.Msg == WM_TIMER && Message.WParam == TimerID) {
    // The tag flips between 0 and 1 and gives the opacity (Tag + 1) * 40 / 2, that is 20 for 0 and
    // 40 for 1. Starting from 0, the first tick sets 40, the value already in use, and the second
    // one drops to 20.
    SetTag(GetTag() == 0 ? 1 : 0);
    SetAlphaBlendValue(Byte(MulDiv(Integer(GetTag()) + 1, 40, 2)));
    return;
  }
  // Movement within the first second goes to the inherited code, so the mouse still moving after
  // the pick does not dismiss the highlight at once.
  if (Message.Msg == WM_MOUSEMOVE && GetTickCount64() - FStartTick >= 1000) {
    ClosePopup();
    return;
  }
  inherited::WndProc(Message);
}

// ---- button ---------------------------------------------------------------------------------------

TZCLUIInsightButton::TZCLUIInsightButton(TComponent* AOwner)
    : TZCLCustomDropDown(AOwner),
      FStyleSearchEdit(Create<TZCLStyleEdit>(static_cast<TObject*>(this))),
      FStyleSearchEditButton(Create<TZCLSearchEditStyleButton>(static_cast<TObject*>(this))),
      FStyleSearchResults(Create<TZCLStyleTreeList>(static_cast<TObject*>(this))),
      FStyleSearchResultsScrollBox(Create<TZCLStyleScrollBox>(static_cast<TObject*>(this))) {
  // The light bulb is given to a button newly placed in the designer. While a form is being loaded
  // or read the caption is left alone, as it comes from the stored form. Without an owner the
  // state is empty and no caption is set.
  const TComponentState state = AOwner ? AOwner->GetComponentState() : TComponentState();
  if (state.Contains(csDesigning) && !state.Contains(csLoading) && !state.Contains(csReading))
    SetCaption(u"\U0001F4A1");
}

TZCLUIInsightButton::~TZCLUIInsightButton() {
  Free(FStyleSearchResultsScrollBox);
  Free(FStyleSearchResults);
  Free(FStyleSearchEditButton);
  Free(FStyleSearchEdit);
}

void TZCLUIInsightButton::DeclareProperties(TClassDeclaration<TZCLUIInsightButton>& D) {
  using C = TZCLUIInsightButton;
  D.Property(u"Caption", &TControl::GetCaption, &TControl::SetCaption);
  D.Property(u"ShortCut", &C::GetShortCut, &C::SetShortCut).Default(0);
  D.Property(u"StyleSearchEdit", &C::GetStyleSearchEdit, &C::SetStyleSearchEdit);
  D.Property(u"StyleSearchEditButton", &C::GetStyleSearchEditButton, &C::SetStyleSearchEditButton);
  D.Property(u"StyleSearchResults", &C::GetStyleSearchResults, &C::SetStyleSearchResults);
  D.Property(u"StyleSearchResultsScrollBox", &C::GetStyleSearchResultsScrollBox, &C::SetStyleSearchResultsScrollBox);
  D.Event(u"OnSearchQuery", &TZCLUIInsightButton::OnSearchQuery);
}

// Like the three setters below, this copies the contents into the button's own style object, so
// the pointer handed to a popup does not change.
void TZCLUIInsightButton::SetStyleSearchEdit(TZCLStyleEdit* Value) { FStyleSearchEdit->Assign(Value); }

void TZCLUIInsightButton::SetStyleSearchEditButton(TZCLStyleEditButton* Value) {
  FStyleSearchEditButton->Assign(Value);
}

void TZCLUIInsightButton::SetStyleSearchResults(TZCLStyleTreeList* Value) { FStyleSearchResults->Assign(Value); }

void TZCLUIInsightButton::SetStyleSearchResultsScrollBox(TZCLStyleScrollBox* Value) {
  FStyleSearchResultsScrollBox->Assign(Value);
}

// The four search styles are objects of the button rather than child controls, so the new DPI has
// to be passed to each by hand.
void TZCLUIInsightButton::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  FStyleSearchEdit->SetTargetDPI(Value);
  FStyleSearchEditButton->SetTargetDPI(Value);
  FStyleSearchResults->SetTargetDPI(Value);
  FStyleSearchResultsScrollBox->SetTargetDPI(Value);
}

// Fills the caller's list through a builder. A handler for OnSearchQuery replaces the default walk
// over the parent form; it does not add to it. The builder is a local object, so the handler must
// not keep the pointer.
void TZCLUIInsightButton::BuildSearchQueue(TZCLUIInsightCandidates* Candidates) {
  TZCLUIInsightSearchQueueBuilder builder(Candidates);
  if (OnSearchQuery)
    OnSearchQuery(this, &builder);
  else
    builder.AddChildren(GetParentForm(this));
}

void TZCLUIInsightButton::SelectCandidate(TZCLUIInsightCandidate* Candidate) {
  // Takes ownership first, so the candidate is freed on each way out, including the exceptions
  // below.
  TObjectHolder<TZCLUIInsightCandidate> owned(Candidate);
  if (Candidate->Controls.empty()) return;
  TObject* target = Candidate->Controls.back();
  for (TObject* object : Candidate->Controls) {
    const TZCLUIInsightAdapter* adapter;
    if (!TZCLUIInsight::GetAdapter(object, adapter))
      throw EInvalidOperation(Format(u"Adapter was not found for \"%s\"", {object->ClassName()}));
    // The path is walked from its first object to its last. If an object cannot be made visible,
    // the walk stops and that object is highlighted instead of the last one: with A, B, C and a
    // failure at B, the frame goes to B.
    if (!adapter->MakeVisible(object)) {
      target = object;
      break;
    }
  }
  // The adapter found in the loop is local to it and may belong to another object, so the one for
  // the final target is looked up again.
  const TZCLUIInsightAdapter* adapter;
  if (!TZCLUIInsight::GetAdapter(target, adapter)) return;
  TRect bounds;
  if (!adapter->GetBounds(target, bounds))
    throw EInvalidOperation(Format(u"Cannot find the \"%s\" object on screen", {target->ClassName()}));
  FHighlight = TCustomForm::CreateNew<TZCLUIInsightHighlightWindow>(this);
  // The highlight frees itself some time after closing; this request makes Notification clear
  // FHighlight when that happens.
  FHighlight->FreeNotification(this);
  FHighlight->PopupAt(bounds);
}

void TZCLUIInsightButton::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHighlight) FHighlight = nullptr;
}

void TZCLUIInsightButton::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  FShortCut = Value;
  // The old action and its list are dropped and rebuilt for each new shortcut. Both pointers are
  // then reset, so a value of 0 leaves the button with neither.
  Free(FAction);
  Free(FActions);
  FActions = nullptr;
  FAction = nullptr;
  if (Value == 0) return;
  FActions = Create<TActionList>(this);
  FAction = Create<TAction>(this);
  // The action takes part in shortcut handling through its list, which is why a list is created
  // for a single action.
  FAction->SetActionList(FActions);
  FAction->SetShortCut(Value);
  FAction->SetOnExecute(TNotifyEvent(this, &TZCLUIInsightButton::ShortCutExecute));
}

void TZCLUIInsightButton::ShortCutExecute(TObject*) {
  // A hidden or disabled button ignores its shortcut, since SetFocus raises an exception on a
  // control that cannot take the focus.
  if (!CanFocus()) return;
  SetFocus();
  SetDroppedDown(true);
}

void TZCLUIInsightButton::DoGetHint(const TPoint& Point, String& Hint) {
  inherited::DoGetHint(Point, Hint);
  // Appended after the inherited call has supplied the hint, and skipped when no shortcut is set.
  if (FShortCut) Hint = MenuTextWithShortCut(Hint, FShortCut);
}

// Returns null at design time, so no search opens in the form designer. The button passes itself
// as owner, which the popup's constructor depends on.
TZCLPopupWindow* TZCLUIInsightButton::CreateDropDownWindow() {
  if (GetComponentState().Contains(csDesigning)) return nullptr;
  return TCustomForm::CreateNew<TZCLUIInsightSearchPopupWindow>(this);
}

void TZCLUIInsightButton::ShowDropDownWindow() {
  const Integer dpi = GetCurrentPPI();
  // Without a parent the button's own width stands in for the parent's.
  const Integer parentWidth = GetParent() ? GetParent()->GetClientWidth() : GetWidth();
  TRect r(ClientToScreen(TPoint(0, 0)), GetWidth(), GetHeight());
  // Widens the anchor so that the popup keeps some distance from the button: at 96 DPI a button of
  // 100 by 25 counts as 108 by 29.
  r.Inflate(ScaleByDPI(8, dpi) / 2, ScaleByDPI(2, dpi));
  GetDropDown()->PopupUnderControl(r, InsightPopupAlignment(GetLeft(), parentWidth));
  // Shown, the search box takes the keyboard at once: the words typed next are the query.
  auto* popup = static_cast<TZCLUIInsightSearchPopupWindow*>(GetDropDown());
  if (popup->GetSearchBox()->CanFocus()) popup->GetSearchBox()->SetFocus();
}

void TZCLUIInsightButton::WndProc(TMessage& Message) {
  // LParam carries the clone posted by SelectResult, and SelectCandidate becomes its owner. The
  // pointer is not checked, so nothing else may post WM_USER to this window.
  if (Message.Msg == WM_USER) {
    SelectCandidate(reinterpret_cast<TZCLUIInsightCandidate*>(Message.LParam));
    return;
  }
  inherited::WndProc(Message);
}

void RegisterInsightButtonClasses() {
  RegisterPropertiesLazily<TZCLUIInsightButton>();
  // The popup and the highlight are created in code and not loaded from a form, so the button is
  // the one class registered.
  RegisterClasses({TZCLUIInsightButton::StaticClass()});
}
