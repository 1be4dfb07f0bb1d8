/*
 * Supplies the base layer that graphic and windowed controls build on: scaled margins and padding,
 * style colours, hover tracking, cursor choice and ordered alignment. Changes to fonts, padding or
 * the resource collection funnel into ResourceChanged, which recomputes size and state and
 * repaints. Mouse moves register a control with one shared tracker, whose timer later reports the
 * leave. DPI changes are bracketed by a pair of scale messages, so a windowed control lays itself
 * out once at the end. The tracker and the cached alignment list are process-wide and have no
 * locking.
 */
#include "zcl/ui/ZCL.UI.Controls.Base.h"

#include <algorithm>
#include <cmath>

#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"

// While this is null, hints keep the window class the platform chose; ReplaceHintWindowClass reads
// it each time a hint is shown.
TClass ZCLHintWindowClass = nullptr;

namespace {
constexpr Integer GraphicDefaultWidth = 200;
constexpr Integer GraphicDefaultHeight = 30;
constexpr Integer WindowedDefaultWidth = 200;
constexpr Integer WindowedDefaultHeight = 150;

bool IsDestroying(const TComponent* C) { return C->GetComponentState().Contains(csDestroying); }
bool IsLoading(const TComponent* C) { return C->GetComponentState().Contains(csLoading); }

// Pushes 96-DPI margins into the platform's margins at the control's current DPI.
void PushMargins(TControl* Control, TZCLMargins* Margins) {
  const TRect r = Margins->GetScaledRect(Control->GetCurrentPPI());
  // The call is qualified with TControl because the controls here have a GetMargins of their own
  // that returns the 96-DPI values. What is written here is the already scaled copy that the
  // platform's alignment uses.
  TMargins* platform = Control->TControl::GetMargins();
  platform->SetBounds(r.Left, r.Top, r.Right, r.Bottom);
}

// Swaps the collection in Field and keeps both registrations paired: the free notification, which
// lets Notification clear the pointer when the collection dies, and the change listener. The old
// collection is detached before Field is overwritten, since afterwards nothing here could reach
// it. Null is accepted on either side; callers filter out an unchanged value first.
void SubscribeCollection(TComponent* Self, IZCLResourceChangeListener* Listener, TZCLCustomResourceCollection*& Field,
                         TZCLCustomResourceCollection* Value) {
  if (Field) {
    Field->RemoveFreeNotification(Self);
    Field->ListenerRemove(Listener);
  }
  Field = Value;
  if (Field) {
    Field->FreeNotification(Self);
    Field->ListenerAdd(Listener);
  }
}
}  // namespace

// ---- TZCLPadding ------------------------------------------------------------------------------

TZCLPadding::TZCLPadding(Integer ADefaultValue)
    : FSides(ADefaultValue, ADefaultValue, ADefaultValue, ADefaultValue), FDefaultValue(ADefaultValue) {}

void TZCLPadding::DeclareProperties(TClassDeclaration<TZCLPadding>& D) {
  D.Property(u"All", &TZCLPadding::GetAll, &TZCLPadding::SetAll).Stored(&TZCLPadding::IsAllStored);
  D.Property(u"Left", &TZCLPadding::GetLeft, &TZCLPadding::SetLeft).Stored(&TZCLPadding::IsLeftStored);
  D.Property(u"Top", &TZCLPadding::GetTop, &TZCLPadding::SetTop).Stored(&TZCLPadding::IsTopStored);
  D.Property(u"Right", &TZCLPadding::GetRight, &TZCLPadding::SetRight).Stored(&TZCLPadding::IsRightStored);
  D.Property(u"Bottom", &TZCLPadding::GetBottom, &TZCLPadding::SetBottom).Stored(&TZCLPadding::IsBottomStored);
  D.Property(u"Scalable", &TZCLPadding::GetScalable, &TZCLPadding::SetScalable).Default(true);
}

// Copies the sides and the scaling flag but not FDefaultValue, so the target goes on deciding by
// its own default what gets stored. An identical source raises no change, and a real difference
// raises exactly one.
void TZCLPadding::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZCLPadding*>(Source)) {
    if (FSides == source->FSides && FScalable == source->FScalable) return;
    FSides = source->FSides;
    FScalable = source->FScalable;
    Change();
    return;
  }
  inherited::Assign(Source);
}

// Mixed sides give 0, the same answer as four sides of 0. IsAllStored therefore compares the sides
// itself instead of relying on this result.
Integer TZCLPadding::GetAll() const {
  const bool same = FSides.Left == FSides.Top && FSides.Top == FSides.Right && FSides.Right == FSides.Bottom;
  return same ? FSides.Left : 0;
}

// Replaces the four sides together, so OnChange fires once; going through SetSide could trigger up
// to four layouts of the owning control.
void TZCLPadding::SetAll(Integer Value) {
  const TRect sides(Value, Value, Value, Value);
  if (FSides == sides) return;
  FSides = sides;
  Change();
}

void TZCLPadding::SetScalable(bool Value) {
  if (FScalable == Value) return;
  FScalable = Value;
  Change();
}

void TZCLPadding::SetSide(Integer& Field, Integer Value) {
  if (Field == Value) return;
  Field = Value;
  Change();
}

void TZCLPadding::Change() {
  if (OnChange) OnChange(this);
}

// Scales the sides from the default DPI and cuts fractions toward zero. With a default of 96, a
// side of 3 at 144 DPI is 3 * 1.5 = 4.5 and becomes 4. Padding that is not scalable, or a DPI of
// zero or less, gives the sides unchanged.
TRect TZCLPadding::GetScaledRect(Integer DPI) const {
  if (!FScalable || DPI == ZCLDefaultDPI || DPI <= 0) return FSides;
  const Single factor = static_cast<Single>(static_cast<Double>(DPI) / ZCLDefaultDPI);
  auto scale = [factor](Integer V) { return static_cast<Integer>(std::trunc(static_cast<Double>(V) * factor)); };
  return TRect(scale(FSides.Left), scale(FSides.Top), scale(FSides.Right), scale(FSides.Bottom));
}

// Works with IsSideStored so that a padding is written either as All or as single sides, not both.
// With a default of 0, sides 5,5,5,5 store only All = 5, while 5,0,0,0 store only Left = 5.
bool TZCLPadding::IsAllStored() const {
  const bool same = FSides.Left == FSides.Top && FSides.Top == FSides.Right && FSides.Right == FSides.Bottom;
  return same && FSides.Left != FDefaultValue;
}

// Side indexes the array below: 0 left, 1 top, 2 right, 3 bottom. There is no range check, so
// callers must stay within 0 to 3.
bool TZCLPadding::IsSideStored(Integer Side) const {
  const Integer values[] = {FSides.Left, FSides.Top, FSides.Right, FSides.Bottom};
  const bool same = FSides.Left == FSides.Top && FSides.Top == FSides.Right && FSides.Right == FSides.Bottom;
  return !same && values[Side] != FDefaultValue;
}

// Decides for the padding as a whole, so a cleared Scalable counts even when the four sides are at
// their default.
bool TZCLPadding::IsStored() const {
  const TRect defaults(FDefaultValue, FDefaultValue, FDefaultValue, FDefaultValue);
  return FSides != defaults || !FScalable;
}

// ---- styles -----------------------------------------------------------------------------------

namespace {
template <class S>
void DeclareColorSlot(TClassDeclaration<S>& D, StringView Name, Integer Index) {
  D.Property(Name, Index, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}
}  // namespace

// The slot numbers tie each property name to the colour that InitializeResources sets up under the
// same number. Renumbering one without the other would give a property the wrong default colour.
void TZCLStyleBackground::DeclareProperties(TClassDeclaration<TZCLStyleBackground>& D) {
  DeclareColorSlot(D, u"ColorBorder1", 0);
  DeclareColorSlot(D, u"ColorBorder2", 1);
  DeclareColorSlot(D, u"ColorContent1", 2);
  DeclareColorSlot(D, u"ColorContent2", 3);
}

void TZCLStyleBackground::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Common.Colors.Border1", true);
  GetColor(1)->InitializeAsRef(u"Common.Colors.Border2", true);
  GetColor(2)->InitializeAsRef(u"Common.Colors.Background1", true);
  GetColor(3)->InitializeAsRef(u"Common.Colors.Background2", true);
}

// Transparency drops only the gradient fill; the double frame is still drawn for the sides in
// Borders.
void TZCLStyleBackground::Draw(TCanvas* Canvas, const TRect& Rect, bool Transparent, TZCLBorders Borders) {
  if (!Transparent)
    FillGradientAlpha(Canvas, Rect, GetColorContent1()->GetValue(), GetColorContent2()->GetValue(), true);
  DrawDoubleFrameAlpha(Canvas, Rect, GetColorBorder1()->GetValue(), GetColorBorder2()->GetValue(), Borders);
}

// Looks at the two content colours only, as the fill is what would let the parent show through.
// The alpha is the top byte: 0x80202020 gives 128 and counts as translucent, 0xFF202020 gives 255
// and does not. The none and default markers are excluded before their bits are read as a colour.
bool TZCLStyleBackground::IsTranslucent() {
  auto translucent = [](TAlphaColor C) { return C != claNone && C != claDefault && (C >> 24) < 255; };
  return translucent(GetColorContent1()->GetValue()) || translucent(GetColorContent2()->GetValue());
}

// Numbering starts at 4 because slots 0 to 3 hold the border and content colours that the
// inherited InitializeResources fills.
void TZCLStyleContent::DeclareProperties(TClassDeclaration<TZCLStyleContent>& D) {
  DeclareColorSlot(D, u"ColorText", 4);
  DeclareColorSlot(D, u"ColorTextDisabled", 5);
}

void TZCLStyleContent::InitializeResources() {
  inherited::InitializeResources();
  GetColor(4)->InitializeAsRef(u"Common.Colors.Text", false);
  GetColor(5)->InitializeAsRef(u"Common.Colors.TextDisabled", false);
}

void TZCLStyleHatch::DeclareProperties(TClassDeclaration<TZCLStyleHatch>& D) {
  DeclareColorSlot(D, u"ColorBorder", 0);
  DeclareColorSlot(D, u"ColorContent1", 1);
  DeclareColorSlot(D, u"ColorContent2", 2);
}

// Uses slots 0 to 2 with a meaning of their own, so slot 1 is a content colour here and not a
// second border. The inherited set-up is not called.
void TZCLStyleHatch::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Common.Colors.Border1", true);
  GetColor(1)->InitializeAsColor(u"Common.Colors.Hatch1", static_cast<TColor>(0xFFFFFF));
  GetColor(2)->InitializeAsColor(u"Common.Colors.Hatch2", static_cast<TColor>(0xBFBFBF));
}

void TZCLStyleHatch::DrawHatch(TCanvas* Canvas, const TRect& Rect, TZCLBorders Borders, Integer CellSize) {
  if (Rect.IsEmpty()) return;
  // A cell size of zero or less becomes 1; otherwise the remainders below would divide by zero or
  // the loops would not advance.
  const Integer cell = std::max(1, CellSize);
  const TColor c1 = GetColorContent1()->GetAsColor();
  const TColor c2 = GetColorContent2()->GetAsColor();
  TBrush* brush = Canvas->GetBrush();
  brush->SetStyle(TBrushStyle::bsSolid);
  // Cells are aligned to the origin, so neighbouring rectangles continue one pattern.
  const Integer x0 = Rect.Left - ((Rect.Left % cell) + cell) % cell;
  // Adding cell before the second remainder makes it non-negative for coordinates below zero too.
  // With cell 8 and Top -5 the remainder is -5, then 3, so y0 is -8, the nearest multiple at or
  // above the rectangle's top edge.
  const Integer y0 = Rect.Top - ((Rect.Top % cell) + cell) % cell;
  for (Integer y = y0; y < Rect.Bottom; y += cell) {
    for (Integer x = x0; x < Rect.Right; x += cell) {
      // Cells that start before the rectangle or run past it are clipped, so nothing is painted
      // outside Rect.
      TRect r(std::max(x, Rect.Left), std::max(y, Rect.Top), std::min(x + cell, Rect.Right),
              std::min(y + cell, Rect.Bottom));
      // The parity of column plus row picks the colour. With cell 8, the cell at (8, 0) has sum 1
      // and takes c2, the one at (8, 8) has sum 2 and takes c1. Both x and y are exact multiples
      // of cell, so the divisions lose nothing, even below zero.
      const bool odd = (((x / cell) + (y / cell)) & 1) != 0;
      brush->SetColor(odd ? c2 : c1);
      Canvas->FillRect(r);
    }
  }
  if (!Borders.Empty()) DrawFrameBorders(Canvas, Rect, GetColorBorder()->GetAsColor(), Borders);
}

// ---- shared services --------------------------------------------------------------------------

namespace {
TZCLMouseTracker* GTracker = nullptr;
}

TZCLMouseTracker::TZCLMouseTracker() { SetInterval(50); }

// Creates the tracker on first use. Code that merely wants to drop a control calls Forget, which
// does not create one.
TZCLMouseTracker* TZCLMouseTracker::Instance() {
  if (!GTracker) GTracker = new TZCLMouseTracker();
  return GTracker;
}

void TZCLMouseTracker::Forget(IZCLMouseTracking* Object) {
  if (!GTracker) return;
  const Integer index = GTracker->IndexOf(Object);
  if (index < 0) return;
  // Remove without the leave notice: the object is going away.
  GTracker->Remove(Object);
}

// The global is cleared before the object is freed, so a Forget that arrives during the
// destruction finds no tracker and returns at once.
void TZCLMouseTracker::Finalize() {
  TZCLMouseTracker* tracker = GTracker;
  GTracker = nullptr;
  Free(tracker);
}

// Entering the list is what raises MouseEnter, so the WM_MOUSEMOVE handlers only have to call Add.
void TZCLMouseTracker::DoAdding(IZCLMouseTracking* const& Item) { Item->MouseEnter(); }

// Polls whether the cursor is still over the control, as leaving it need not produce a message the
// control sees. The pointer is copied first because Item is a reference whose slot Remove may take
// away. Removal comes before MouseLeave, so the handler runs with the control already off the
// list.
void TZCLMouseTracker::DoTimerItem(IZCLMouseTracking* const& Item) {
  IZCLMouseTracking* item = Item;
  if (item->IsMouseAtControl()) return;
  Remove(item);
  item->MouseLeave();
}

// Ctrl wins over Alt when both are held. A configured count of zero or less means the system's
// wheel setting; the preset 3 remains if that query fails.
Integer TZCLMouseWheel::GetScrollLines(TShiftState Shift) {
  Integer lines = LinesDefault;
  if (Shift.Contains(ssCtrl))
    lines = LinesCtrl;
  else if (Shift.Contains(ssAlt))
    lines = LinesAlt;
  if (lines <= 0) {
    UINT system = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &system, 0);
    lines = static_cast<Integer>(system);
  }
  return lines;
}

// Finds AlignOrder by its published name because graphic and windowed controls declare it
// separately. A control without such a property sorts as 0, level with one left at its default.
Integer GetControlAlignOrder(TControl* Control) {
  PPropInfo info = GetPropInfo(Control, u"AlignOrder");
  return info ? static_cast<Integer>(GetOrdProp(Control, info)) : 0;
}

namespace {
// Gives the order in which controls take their share of the parent: top and bottom first across
// the full width, then left and right between them, then client controls in what remains. Changing
// a rank changes which edge owns the corners.
Integer AlignRank(TAlign Align) {
  switch (Align) {
    case alTop:
      return 0;
    case alBottom:
      return 1;
    case alLeft:
      return 2;
    case alRight:
      return 3;
    case alClient:
      return 4;
    case alNone:
      return 5;
    default:
      return 6;
  }
}

// Controls that align run through one list; a nested alignment makes its own.
std::vector<TControl*>* GAlignListCache = nullptr;

// ArrangeControl is the platform's; this reaches it for the ordered alignment.
class TArrangeAccess : public TWinControl {
 public:
  // Naming the protected member through this derived class is what C++ permits, and the resulting
  // member pointer can be applied to any TWinControl. No object of this class is ever needed, and
  // a virtual method still dispatches to its override.
  static void Arrange(TWinControl* Parent, TControl* Control, TPoint Size, TAlign Align, TRect& Rect) {
    (Parent->*&TArrangeAccess::ArrangeControl)(Control, Size, Align, Rect);
  }
  static TPoint ParentSize(TWinControl* Parent) { return (Parent->*&TArrangeAccess::GetAnchorParentSize)(); }
  static void Aligned(TWinControl* Parent) { (Parent->*&TArrangeAccess::ControlsAligned)(); }
};
}  // namespace

void ZCLOrderedAlign(TWinControl* Parent, TRect& Rect) {
  {
    // Takes the cached list out of the global for the duration. Arranging a control can start an
    // alignment inside it, which then finds null and allocates its own list instead of clearing
    // the one being walked here.
    std::vector<TControl*>* list = GAlignListCache ? GAlignListCache : new std::vector<TControl*>();
    GAlignListCache = nullptr;
    // The buffer goes back to the cache on every path; one a nested call left there gives way.
    TScopeGuard giveBack([&] {
      delete GAlignListCache;
      GAlignListCache = list;
    });
    list->clear();
    const bool designing = Parent->GetComponentState().Contains(csDesigning);
    for (TControl* c : Parent->GetControls()) {
      const TAlign align = c->GetAlign();
      // Unanchored controls at alNone stay where they are.
      if (align == alNone && c->GetAnchors() == TAnchors{akLeft, akTop}) continue;
      // Hidden controls take up no space except in the designer. A control at alNone gets here
      // only with other than left and top anchors, and it is kept even when hidden so that its
      // anchors still follow the parent's size.
      if (c->GetVisible() || designing || align == alNone) list->push_back(c);
    }
    if (list->size() > 1) {
      // Sorts by align rank, then AlignOrder, then current position. Bottom and right compare in
      // reverse, since the control nearest that edge must be placed first: of two bottom controls
      // at Top 80 and 50, the one at 80 goes first. A stable sort leaves full ties in the parent's
      // own order.
      std::stable_sort(list->begin(), list->end(), [](TControl* a, TControl* b) {
        const Integer ra = AlignRank(a->GetAlign()), rb = AlignRank(b->GetAlign());
        if (ra != rb) return ra < rb;
        const Integer oa = GetControlAlignOrder(a), ob = GetControlAlignOrder(b);
        if (oa != ob) return oa < ob;
        switch (a->GetAlign()) {
          case alTop:
            return a->GetTop() < b->GetTop();
          case alBottom:
            return a->GetTop() > b->GetTop();
          case alLeft:
            return a->GetLeft() < b->GetLeft();
          case alRight:
            return a->GetLeft() > b->GetLeft();
          default:
            return false;
        }
      });
    }
    if (!list->empty()) {
      const TPoint size = TArrangeAccess::ParentSize(Parent);
      for (TControl* c : *list) {
        // Edge controls each cut their strip off Rect through the platform's arranging, so their
        // order matters. Client controls are ranked after them and are fitted into the Rect that
        // is left.
        if (c->GetAlign() == alClient)
          c->TControl::GetMargins()->SetControlBounds(Rect, true);
        else
          TArrangeAccess::Arrange(Parent, c, size, c->GetAlign(), Rect);
      }
    }
  }
  // Runs after the block has closed, so the list is already back in the cache if this notification
  // leads to another alignment.
  TArrangeAccess::Aligned(Parent);
}

// Point is in the control's own client coordinates. A control that implements the provider
// interface can vary its cursor by position; others have one fixed cursor.
TCursor GetControlCursorAt(TControl* Control, const TPoint& Point) {
  IPtr<IZCLCursorProvider> provider;
  if (Supports(Control, provider)) return provider->GetCursorAt(Point);
  return Control->GetCursor();
}

// Returns true once it has set the cursor. It returns false, leaving the message to the default
// handling, outside the client area, when the message names another window, and in the designer.
bool HandleSetCursor(TWinControl* Control, TMessage& Message) {
  if (LOWORD(static_cast<uintptr_t>(Message.LParam)) != HTCLIENT ||
      reinterpret_cast<HWND>(Message.WParam) != Control->GetHandle() ||
      Control->GetComponentState().Contains(csDesigning))
    return false;
  // A cursor set for the whole screen overrides every control, so children are consulted only
  // while it is crDefault.
  TCursor cursor = Screen ? Screen->GetCursor() : crDefault;
  if (cursor == crDefault) {
    TPoint screen;
    GetCursorPos(screen);
    // A graphic child that holds the capture keeps its cursor even when the pointer has moved off
    // it. Otherwise the child under the pointer is used, but a windowed one is dropped because it
    // receives its own WM_SETCURSOR.
    TControl* child = GetCaptureControl();
    if (!child || child->GetParent() != Control) {
      child = Control->ControlAtPos(Control->ScreenToClient(screen), false);
      if (dynamic_cast<TWinControl*>(child)) child = nullptr;
    }
    if (child) cursor = GetControlCursorAt(child, child->ScreenToClient(screen));
    // A child that answers crDefault defers to its parent, so the control itself is asked next.
    if (cursor == crDefault) cursor = GetControlCursorAt(Control, Control->ScreenToClient(screen));
  }
  HCURSOR handle = Screen ? Screen->GetCursors(cursor) : StandardCursorHandle(cursor);
  if (!handle) handle = StandardCursorHandle(crArrow);
  SetCursor(handle);
  Message.Result = 1;
  return true;
}

// The field is written before Changed runs, so whoever reacts to the change reads the new value.
// An equal value raises nothing, which also stops handlers that write the same value back from
// looping.
void TZCLCustomOptionsPersistent::SetBooleanField(bool& Field, bool Value, TZCLPersistentChanges Change) {
  if (Field == Value) return;
  Field = Value;
  Changed(Change);
}

void TZCLCustomOptionsPersistent::SetIntegerField(Integer& Field, Integer Value, TZCLPersistentChanges Change) {
  if (Field == Value) return;
  Field = Value;
  Changed(Change);
}

// NaN never equals anything, itself included, so assigning NaN reports a change even if the field
// already holds NaN.
void TZCLCustomOptionsPersistent::SetSingleField(Single& Field, Single Value, TZCLPersistentChanges Change) {
  if (!std::isnan(Field) && !std::isnan(Value) && Field == Value) return;
  Field = Value;
  Changed(Change);
}

// ---- TZCLGraphicControl -----------------------------------------------------------------------

TZCLGraphicControl::TZCLGraphicControl(TComponent* AOwner) : TGraphicControl(AOwner), FMargins(new TZCLMargins(3)) {
  // Editing a single margin through the property thus reaches the platform's margins at once,
  // without the control being told separately.
  FMargins->OnChange = TNotifyEvent(this, &TZCLGraphicControl::MarginsChanged);
}

TZCLGraphicControl::~TZCLGraphicControl() { Free(FMargins); }

// The table is built once and chains to the base class's table. A handler listed here replaces the
// base handling of that message unless it passes it on with InheritedMessage.
const TMessageTable& TZCLGraphicControl::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_MOUSEMOVE, &TZCLGraphicControl::WMMouseMove),
                                    VCL_MESSAGE(CM_HINTSHOW, &TZCLGraphicControl::CMHintShow),
                                    VCL_MESSAGE(CM_TEXTCHANGED, &TZCLGraphicControl::CMTextChanged),
                                    VCL_MESSAGE(CM_FONTCHANGED, &TZCLGraphicControl::CMFontChanged)});
  return table;
}

void TZCLGraphicControl::DeclareProperties(TClassDeclaration<TZCLGraphicControl>& D) {
  D.Property(u"AlignOrder", &TZCLGraphicControl::GetAlignOrder, &TZCLGraphicControl::SetAlignOrder).Default(0);
  D.Property(u"Margins", &TZCLGraphicControl::GetMargins, &TZCLGraphicControl::SetMargins)
      .Stored(&TZCLGraphicControl::IsMarginsStored);
  D.Event(u"OnBoundsChanged", &TZCLGraphicControl::OnBoundsChanged);
  D.Event(u"OnGetHint", &TZCLGraphicControl::OnGetHint);
}

// If either dimension is zero, both are replaced: a width of 0 with a height of 40 ends as 200 by
// 30. Margins and state follow once the object is complete, so overrides in derived classes are in
// effect.
void TZCLGraphicControl::AfterConstruction() {
  inherited::AfterConstruction();
  if (GetWidth() == 0 || GetHeight() == 0) SetBounds(GetLeft(), GetTop(), GraphicDefaultWidth, GraphicDefaultHeight);
  UpdateMargins();
  UpdateState();
}

// Cuts the ties to everything that holds a pointer to this control, the collection, the tracker,
// object links and animations, before the inherited teardown starts. Left registered, any of them
// could call into a destroyed object.
void TZCLGraphicControl::BeforeDestruction() {
  SetResourceCollection(nullptr);
  TZCLMouseTracker::Forget(this);
  TZCLObjectLinks::Release(this);
  RemoveAnimations(this);
  inherited::BeforeDestruction();
}

// Reports even when the bounds are unchanged, and Resize reports as well, so OnBoundsChanged
// handlers must cope with repeated calls for one change.
void TZCLGraphicControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  BoundsChanged();
}

void TZCLGraphicControl::AdjustSize() {
  inherited::AdjustSize();
  if (GetAutoSize()) RequestAlign();
}

void TZCLGraphicControl::Loaded() {
  inherited::Loaded();
  AdjustSize();
}

void TZCLGraphicControl::Resize() {
  inherited::Resize();
  if (!IsDestroying(this)) BoundsChanged();
}

void TZCLGraphicControl::SetAlignOrder(Integer Value) {
  Value = std::max(Value, 0);
  if (FAlignOrder == Value) return;
  FAlignOrder = Value;
  RequestAlign();
}

// During destruction only the unsubscribing is done. Otherwise the styles are refreshed against
// the new collection first, so that the sizing and repaint in ResourceChanged already use its
// values.
void TZCLGraphicControl::SetResourceCollection(TZCLCustomResourceCollection* Value) {
  if (FResourceCollection == Value) return;
  SubscribeCollection(this, this, FResourceCollection, Value);
  if (IsDestroying(this)) return;
  ResourceCollectionChanged();
  ResourceChanged();
}

// A graphic control has no window of its own, so the rectangle is moved into the parent's client
// coordinates. For a control at (20, 5), the area (0, 0, 10, 10) becomes (20, 5, 30, 15). Without
// a parent window there is nothing to repaint.
void TZCLGraphicControl::InvalidateRect(const TRect& Rect) {
  if (!GetParent() || !GetParent()->HandleAllocated()) return;
  TRect r = Rect;
  r.Offset(GetLeft(), GetTop());
  ::InvalidateRect(GetParent()->GetHandle(), &r, 1);
}

// Capture counts as being over the control, so dragging outside does not raise a leave. Otherwise
// the point must lie in the client area and pass CM_HITTEST, which lets a control with an
// irregular shape refuse it.
bool TZCLGraphicControl::IsMouseAtControl() {
  if (!GetParent() || !GetParent()->HandleAllocated()) return false;
  if (GetCaptureControl() == this) return true;
  TPoint p;
  GetCursorPos(p);
  p = ScreenToClient(p);
  return GetClientRect().Contains(p) && Perform(CM_HITTEST, 0, MAKELPARAM(p.X, p.Y)) != 0;
}

void TZCLGraphicControl::MouseEnter() {
  FMouseInControl = true;
  if (OnMouseEnter) OnMouseEnter(this);
}

// The flag is cleared after the event, while MouseEnter sets it before its event, so both handlers
// see the control as still hovered.
void TZCLGraphicControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
  FMouseInControl = false;
}

void TZCLGraphicControl::ApplyColorSchema(const TZCLColorSchema& Schema) { ApplyColorSchemaToProperties(this, Schema); }

// When the collection itself is the sender, the styles must be refreshed before the layout is
// redone. A change from any other sender needs only the second step.
void TZCLGraphicControl::ResourceChanged(TObject* Sender, TZCLResource*) {
  if (Sender && Sender == FResourceCollection) ResourceCollectionChanged();
  ResourceChanged();
}

void TZCLGraphicControl::BoundsChanged() {
  if (OnBoundsChanged) OnBoundsChanged(this);
}

void TZCLGraphicControl::DoGetHint(const TPoint& Point, String& Hint) {
  if (OnGetHint) OnGetHint(this, Point.X, Point.Y, Hint);
}

void TZCLGraphicControl::ResourceChanged() {
  if (IsDestroying(this)) return;
  AdjustSize();
  UpdateState();
  Invalidate();
}

void TZCLGraphicControl::ResourceCollectionChanged() { TZCLStyle::Refresh(this); }

// The inherited call comes first because it brings the current PPI up to date, and both the target
// DPI and the margins are derived from that value.
void TZCLGraphicControl::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  inherited::ChangeScale(M, D, IsDpiChange);
  SetTargetDPI(GetCurrentPPI());
  UpdateMargins();
}

// Covers a collection that is freed while still assigned: clearing it here also drops the listener
// and avoids a dangling pointer.
void TZCLGraphicControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FResourceCollection) SetResourceCollection(nullptr);
}

void TZCLGraphicControl::UpdateMargins() { PushMargins(this, FMargins); }

void TZCLGraphicControl::MarginsChanged(TObject*) { UpdateMargins(); }

void TZCLGraphicControl::WMMouseMove(TMessage& Message) {
  TZCLMouseTracker::Instance()->Add(this);
  InheritedMessage(inherited::MessageTable(), Message);
}

namespace {
// Replaces the class only if none is set or it is the stock hint window, so a special class chosen
// for this hint survives. It runs after the inherited handler, which may have filled that field.
void ReplaceHintWindowClass(TMessage& Message) {
  auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
  if (info && ZCLHintWindowClass && (!info->HintWindowClass || info->HintWindowClass == THintWindow::StaticClass()))
    info->HintWindowClass = ZCLHintWindowClass;
}
}  // namespace

void TZCLGraphicControl::CMHintShow(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  ReplaceHintWindowClass(Message);
  // The event comes last and receives the hint string by reference, so its handler sees the text
  // found so far and can replace it.
  if (auto* info = reinterpret_cast<THintInfo*>(Message.LParam)) DoGetHint(info->CursorPos, info->HintStr);
}

void TZCLGraphicControl::CMTextChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  Invalidate();
}

void TZCLGraphicControl::CMFontChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  ResourceChanged();
}

// ---- TCustomScalableControl -------------------------------------------------------------------

void TCustomScalableControl::ScaleForPPI(Integer NewPPI) {
  Perform(WM_ZCL_SCALECHANGING);
  try {
    inherited::ScaleForPPI(NewPPI);
  } catch (...) {
    // The closing message must be sent on failure too; without it the count in TZCLCustomControl
    // would stay raised and the control would remain with alignment disabled.
    Perform(WM_ZCL_SCALECHANGED);
    throw;
  }
  Perform(WM_ZCL_SCALECHANGED);
}

// ---- TZCLCustomControl ------------------------------------------------------------------------

TZCLCustomControl::TZCLCustomControl(TComponent* AOwner)
    : TCustomScalableControl(AOwner), FMargins(new TZCLMargins(3)) {
  FMargins->OnChange = TNotifyEvent(this, &TZCLCustomControl::MarginsChanged);
}

TZCLCustomControl::~TZCLCustomControl() {
  Free(FPadding);
  Free(FMargins);
}

const TMessageTable& TZCLCustomControl::MessageTable() {
  static const TMessageTable table(
      &inherited::MessageTable(),
      {VCL_MESSAGE(WM_ERASEBKGND, &TZCLCustomControl::WMEraseBkgnd), VCL_MESSAGE(WM_SIZE, &TZCLCustomControl::WMSize),
       VCL_MESSAGE(WM_SETFOCUS, &TZCLCustomControl::WMSetFocus),
       VCL_MESSAGE(WM_KILLFOCUS, &TZCLCustomControl::WMKillFocus),
       VCL_MESSAGE(WM_MOUSEMOVE, &TZCLCustomControl::WMMouseMove),
       VCL_MESSAGE(WM_MOUSEHWHEEL, &TZCLCustomControl::WMMouseHWheel),
       VCL_MESSAGE(CM_HINTSHOW, &TZCLCustomControl::CMHintShow),
       VCL_MESSAGE(CM_FONTCHANGED, &TZCLCustomControl::CMFontChanged),
       VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLCustomControl::CMEnabledChanged),
       VCL_MESSAGE(CM_DIALOGCHAR, &TZCLCustomControl::CMDialogChar),
       VCL_MESSAGE(WM_ZCL_SCALECHANGING, &TZCLCustomControl::CMScaleChanging),
       VCL_MESSAGE(WM_ZCL_SCALECHANGED, &TZCLCustomControl::CMScaleChanged)});
  return table;
}

void TZCLCustomControl::DeclareProperties(TClassDeclaration<TZCLCustomControl>& D) {
  D.Property(u"AlignOrder", &TZCLCustomControl::GetAlignOrder, &TZCLCustomControl::SetAlignOrder).Default(0);
  D.Property(u"Margins", &TZCLCustomControl::GetMargins, &TZCLCustomControl::SetMargins)
      .Stored(&TZCLCustomControl::IsMarginsStored);
  D.Event(u"OnBoundsChanged", &TZCLCustomControl::OnBoundsChanged);
  D.Event(u"OnGetHint", &TZCLCustomControl::OnGetHint);
  D.Event(u"OnMouseWheelUp", &TZCLCustomControl::OnMouseWheelUp);
  D.Event(u"OnMouseWheelDown", &TZCLCustomControl::OnMouseWheelDown);
}

TZCLPadding* TZCLCustomControl::CreatePadding() { return new TZCLPadding(0); }

void TZCLCustomControl::AfterConstruction() {
  // Made here rather than in the constructor because a virtual call from a constructor would not
  // reach a derived class's CreatePadding. It precedes the inherited call and SetBounds so that
  // layout triggered by them finds the padding.
  FPadding = CreatePadding();
  FPadding->OnChange = TNotifyEvent(this, &TZCLCustomControl::PaddingChanged);
  inherited::AfterConstruction();
  if (GetWidth() == 0 || GetHeight() == 0) SetBounds(GetLeft(), GetTop(), WindowedDefaultWidth, WindowedDefaultHeight);
  UpdateMargins();
  UpdateTransparency();
}

void TZCLCustomControl::BeforeDestruction() {
  SetResourceCollection(nullptr);
  // If the form still regards this control as active, its focus is cleared first, so that the form
  // does not keep pointing at a control that is going away.
  if (TCustomForm* form = GetParentForm(this, true); form && form->GetActiveControl() == this)
    form->SetFocusedControl(nullptr);
  TZCLMouseTracker::Forget(this);
  TZCLObjectLinks::Release(this);
  RemoveAnimations(this);
  inherited::BeforeDestruction();
}

// Does nothing while the control is aligning its children, since a size change at that point could
// start the alignment again from within itself.
void TZCLCustomControl::AdjustSize() {
  if (GetAligning()) return;
  SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
  inherited::AdjustSize();
}

// Shrinks the area for children first by the content offset, then by the scaled padding. A
// container with all borders and a padding of 4 at 144 DPI insets each side by 2 + 6 = 8 pixels.
// FPadding is null until AfterConstruction, hence the check.
void TZCLCustomControl::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  const TRect offset = GetContentOffset();
  Rect.Left += offset.Left;
  Rect.Top += offset.Top;
  Rect.Right -= offset.Right;
  Rect.Bottom -= offset.Bottom;
  if (FPadding) {
    const TRect padding = FPadding->GetScaledRect(GetCurrentPPI());
    Rect.Left += padding.Left;
    Rect.Top += padding.Top;
    Rect.Right -= padding.Right;
    Rect.Bottom -= padding.Bottom;
  }
}

TRect TZCLCustomControl::GetClientRect() const {
  // Before the window exists the stored size serves as the client area, so layout code can ask for
  // it without a handle.
  if (!HandleAllocated()) return TRect(0, 0, FWidth, FHeight);
  return inherited::GetClientRect();
}

void TZCLCustomControl::Invalidate() { InvalidateRect(GetClientRect()); }

void TZCLCustomControl::Loaded() {
  inherited::Loaded();
  DoLoaded();
  FullRefresh();
}

void TZCLCustomControl::SetAlignOrder(Integer Value) {
  Value = std::max(Value, 0);
  if (FAlignOrder == Value) return;
  FAlignOrder = Value;
  RequestAlign();
}

void TZCLCustomControl::SetResourceCollection(TZCLCustomResourceCollection* Value) {
  if (FResourceCollection == Value) return;
  SubscribeCollection(this, this, FResourceCollection, Value);
  if (IsDestroying(this)) return;
  ResourceCollectionChanged();
  ResourceChanged();
}

void TZCLCustomControl::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  UpdateTransparency();
}

// BoundsChanged goes first so that derived classes have a current layout when AdjustSize measures
// them; with AutoSize it runs again because the size may have moved. While loading this is
// skipped, and Loaded makes up for it once the properties are in.
void TZCLCustomControl::FullRefresh() {
  if (IsLoading(this) || IsDestroying(this)) return;
  BoundsChanged();
  AdjustSize();
  if (GetAutoSize()) BoundsChanged();
  UpdateState();
  Invalidate();
}

// Sends the control the message Windows sends on a mouse move, so WndProc picks the cursor again
// although the mouse has not moved. This matters when the control's state changes under a resting
// pointer.
void TZCLCustomControl::UpdateCursor() {
  if (FMouseInControl && HandleAllocated())
    SendMessage(GetHandle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(GetHandle()), HTCLIENT);
}

void TZCLCustomControl::InvalidateRect(const TRect& Rect) {
  if (IsDestroying(this) || !HandleAllocated()) return;
  ::InvalidateRect(GetHandle(), &Rect, 1);
}

bool TZCLCustomControl::IsMouseAtControl() {
  if (!HandleAllocated() || !IsWindowVisible(GetHandle())) return false;
  if (GetCapture() == GetHandle()) return true;
  TPoint p;
  GetCursorPos(p);
  p = ScreenToClient(p);
  return GetClientRect().Contains(p) && Perform(CM_HITTEST, 0, MAKELPARAM(p.X, p.Y)) != 0;
}

void TZCLCustomControl::MouseEnter() {
  FMouseInControl = true;
  UpdateCursor();
}

void TZCLCustomControl::MouseLeave() { FMouseInControl = false; }

void TZCLCustomControl::ApplyColorSchema(const TZCLColorSchema& Schema) { ApplyColorSchemaToProperties(this, Schema); }

void TZCLCustomControl::ResourceChanged(TObject* Sender, TZCLResource*) {
  if (Sender && Sender == FResourceCollection) ResourceCollectionChanged();
  ResourceChanged();
}

void TZCLCustomControl::BoundsChanged() {
  if (OnBoundsChanged) OnBoundsChanged(this);
}

void TZCLCustomControl::DoGetHint(const TPoint& Point, String& Hint) {
  if (OnGetHint) OnGetHint(this, Point.X, Point.Y, Hint);
}

void TZCLCustomControl::SetFocusOnClickNow() {
  if (!Focused()) SafeSetFocus(this);
}

// csOpaque is what PaintWindow tests: without it, the parent's background is drawn beneath the
// control before its own painting.
void TZCLCustomControl::UpdateTransparency() {
  TControlStyle style = GetControlStyle();
  if (FTransparent)
    style.Exclude(csOpaque);
  else
    style.Include(csOpaque);
  SetControlStyle(style);
}

// Returns false unless a handler sets the flag, so an unassigned event leaves the wheel unhandled.
bool TZCLCustomControl::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) {
  bool handled = false;
  const TMouseWheelUpDownEvent& event = Direction == mwdUp ? OnMouseWheelUp : OnMouseWheelDown;
  if (event) event(this, Shift, MousePos, handled);
  return handled;
}

void TZCLCustomControl::ResourceChanged() {
  // Changes that arrive during scaling, such as the font's, are dropped here because
  // CMScaleChanged calls this method once when the whole step is finished.
  if (IsDestroying(this) || IsScaleChanging()) return;
  UpdateTransparency();
  FullRefresh();
  Realign();
}

void TZCLCustomControl::ResourceCollectionChanged() { TZCLStyle::Refresh(this); }

void TZCLCustomControl::AlignControls(TControl*, TRect& Rect) { ZCLOrderedAlign(this, Rect); }

// Uses the same message bracket as ScaleForPPI, and the two may nest. The count in CMScaleChanging
// makes the outermost pair alone do the work.
void TZCLCustomControl::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  Perform(WM_ZCL_SCALECHANGING);
  try {
    inherited::ChangeScale(M, D, IsDpiChange);
    SetTargetDPI(GetCurrentPPI());
    UpdateMargins();
  } catch (...) {
    Perform(WM_ZCL_SCALECHANGED);
    throw;
  }
  Perform(WM_ZCL_SCALECHANGED);
}

void TZCLCustomControl::Paint() {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(GetColor());
  canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  canvas->FillRect(GetClientRect());
}

void TZCLCustomControl::PaintWindow(HDC DC) {
  if (!GetControlStyle().Contains(csOpaque)) DrawParentBackground(this, DC, GetClientRect());
  inherited::PaintWindow(DC);
}

void TZCLCustomControl::Resize() {
  inherited::Resize();
  if (!IsDestroying(this)) BoundsChanged();
}

void TZCLCustomControl::WndProc(TMessage& Message) {
  // Gives HandleSetCursor the first say; when it declines, the message takes the normal route.
  if (Message.Msg == WM_SETCURSOR && HandleAllocated() && HandleSetCursor(this, Message)) return;
  inherited::WndProc(Message);
}

void TZCLCustomControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FFocusOnClick) SetFocusOnClickNow();
  inherited::MouseDown(Button, Shift, X, Y);
}

bool TZCLCustomControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  return MouseWheel(mwdDown, Shift, MousePos);
}

bool TZCLCustomControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  return MouseWheel(mwdUp, Shift, MousePos);
}

void TZCLCustomControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FResourceCollection) SetResourceCollection(nullptr);
}

void TZCLCustomControl::UpdateMargins() {
  // One re-alignment for the four sides.
  DisableAlign();
  // Alignment must be enabled again on both paths, as DisableAlign and EnableAlign have to
  // balance; a missed call would leave the children unaligned from then on.
  try {
    PushMargins(this, FMargins);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TZCLCustomControl::MarginsChanged(TObject*) { UpdateMargins(); }

void TZCLCustomControl::PaddingChanged(TObject*) { ResourceChanged(); }

// Reports the background as erased without drawing anything. The painting code fills the area
// itself, which avoids a flash of the plain background before each repaint.
void TZCLCustomControl::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TZCLCustomControl::WMSize(TMessage& Message) {
  if (!IsDestroying(this)) BoundsChanged();
  InheritedMessage(inherited::MessageTable(), Message);
  // An auto-sized parent measures its children, so it has to be asked again after this control's
  // size has changed.
  if (TWinControl* parent = GetParent(); parent && parent->GetAutoSize()) parent->AdjustSize();
}

void TZCLCustomControl::WMSetFocus(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  FocusChanged();
}

void TZCLCustomControl::WMKillFocus(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  FocusChanged();
}

void TZCLCustomControl::WMMouseMove(TMessage& Message) {
  // The check keeps a stray move, with the cursor no longer over the control, from raising an
  // enter that the tracker's next tick would undo.
  if (IsMouseAtControl()) TZCLMouseTracker::Instance()->Add(this);
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomControl::WMMouseHWheel(TMessage& Message) {
  // A notch to the right scrolls like a notch down with Shift held.
  const WPARAM keys = LOWORD(Message.WParam) | MK_SHIFT;
  // The sign flips because a positive horizontal delta means right, whereas a positive vertical
  // delta means up. A notch right of 120 becomes -120, which is stored as the word 0xFF88; with
  // only MK_SHIFT held, the new WPARAM is 0xFF880004.
  const int delta = -GET_WHEEL_DELTA_WPARAM(Message.WParam);
  const WPARAM wparam = (keys & 0xFFFF) | (static_cast<WPARAM>(static_cast<Word>(static_cast<int16_t>(delta))) << 16);
  Message.Result = Perform(WM_MOUSEWHEEL, wparam, Message.LParam);
}

void TZCLCustomControl::CMHintShow(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  ReplaceHintWindowClass(Message);
  if (auto* info = reinterpret_cast<THintInfo*>(Message.LParam)) DoGetHint(info->CursorPos, info->HintStr);
}

void TZCLCustomControl::CMFontChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  ResourceChanged();
}

void TZCLCustomControl::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  Invalidate();
  // The control under a resting pointer may want a different cursor once it is enabled or
  // disabled.
  UpdateCursor();
}

void TZCLCustomControl::CMDialogChar(TMessage& Message) {
  if (DialogChar(Message)) {
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

// Only the first of nested calls acts: ScaleForPPI may raise the count to 1 and a ChangeScale
// inside it to 2. Alignment and AutoSize are switched off so that half-scaled children cannot
// resize the control, and the anchor-move mark covers every child for the same period.
void TZCLCustomControl::CMScaleChanging(TMessage&) {
  if (++FScaleChangeCount != 1) return;
  DisableAlign();
  FSavedAutoSize = GetAutoSize();
  for (TControl* child : GetControls()) child->SetAnchorMove(true);
  if (FSavedAutoSize) SetAutoSize(false);
}

// Ignores a closing message without an opening one and acts when the count returns to 0. Layout is
// refreshed first, then each child's anchor rules are taken anew from its scaled position, then
// AutoSize returns. EnableAlign comes last, so the steps before it run with alignment still held
// back.
void TZCLCustomControl::CMScaleChanged(TMessage&) {
  if (FScaleChangeCount <= 0 || --FScaleChangeCount != 0) return;
  ResourceChanged();
  for (TControl* child : GetControls()) {
    child->SetAnchorMove(false);
    child->UpdateAnchorRules();
  }
  if (FSavedAutoSize) SetAutoSize(true);
  EnableAlign();
}

// ---- TZCLContainer ----------------------------------------------------------------------------

TZCLContainer::TZCLContainer(TComponent* AOwner) : TZCLCustomControl(AOwner) {}

TZCLContainer::~TZCLContainer() { Free(FStyle); }

const TMessageTable& TZCLContainer::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_SHOWINGCHANGED, &TZCLContainer::CMShowingChanged)});
  return table;
}

void TZCLContainer::DeclareProperties(TClassDeclaration<TZCLContainer>& D) {
  D.Property(u"Style", &TZCLContainer::GetStyle, &TZCLContainer::SetStyle);
  D.Property(u"Borders", &TZCLContainer::GetBorders, &TZCLContainer::SetBorders)
      .Default(TZCLBorders{mLeft, mTop, mRight, mBottom});
  D.Property(u"ResourceCollection", &TZCLContainer::GetResourceCollection, &TZCLContainer::SetResourceCollection);
  D.Event(u"OnAlignControls", &TZCLContainer::OnAlignControls);
}

void TZCLContainer::AfterConstruction() {
  // The style has to exist before the inherited call, which sizes the control and runs
  // UpdateTransparency, where the style's colours are consulted.
  FStyle = CreateStyle();
  inherited::AfterConstruction();
}

TZCLStyleBackground* TZCLContainer::CreateStyle() { return Create<TZCLStyleBackground>(static_cast<TObject*>(this)); }

void TZCLContainer::SetBorders(TZCLBorders Value) {
  if (FBorders == Value) return;
  FBorders = Value;
  // Without a window there is nothing laid out or painted yet; the new borders are picked up
  // through GetContentOffset when that happens.
  if (!HandleAllocated()) return;
  AdjustSize();
  Realign();
  Invalidate();
}

void TZCLContainer::SetAutoSize(bool Value) {
  if (GetAutoSize() == Value) return;
  inherited::SetAutoSize(Value);
}

// Reserves two pixels on each side that has a border, so that children stay clear of the double
// frame. The value is not scaled with the DPI, unlike the padding.
TRect TZCLContainer::GetContentOffset() {
  return TRect(FBorders.Contains(mLeft) ? 2 : 0, FBorders.Contains(mTop) ? 2 : 0, FBorders.Contains(mRight) ? 2 : 0,
               FBorders.Contains(mBottom) ? 2 : 0);
}

void TZCLContainer::SetTargetDPI(Integer DPI) {
  if (FStyle) FStyle->SetTargetDPI(DPI);
}

// Besides the Transparent setting, a translucent fill also clears csOpaque, as the parent's
// background must be there for the fill to blend with. FStyle is checked for null because this can
// run without a style.
void TZCLContainer::UpdateTransparency() {
  TControlStyle style = GetControlStyle();
  if (GetTransparent() || (FStyle && FStyle->IsTranslucent()))
    style.Exclude(csOpaque);
  else
    style.Include(csOpaque);
  SetControlStyle(style);
}

void TZCLContainer::Paint() { FStyle->Draw(GetCanvas(), GetClientRect(), GetTransparent(), FBorders); }

// An assigned OnAlignControls replaces the ordered alignment entirely. ControlsAligned is then
// called here, because it is otherwise ZCLOrderedAlign that makes that call.
void TZCLContainer::AlignControls(TControl* AControl, TRect& Rect) {
  if (!OnAlignControls) {
    inherited::AlignControls(AControl, Rect);
    return;
  }
  OnAlignControls(this, Rect);
  ControlsAligned();
}

void TZCLContainer::CMShowingChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // Brings layout and state up to date when the container becomes visible; hiding it needs no
  // work.
  if (GetShowing()) FullRefresh();
}

void RegisterBaseControlClasses() {
  RegisterPropertiesLazily<TZCLPadding>();
  RegisterPropertiesLazily<TZCLMargins>();
  RegisterPropertiesLazily<TZCLStyleBackground>();
  RegisterPropertiesLazily<TZCLStyleContent>();
  RegisterPropertiesLazily<TZCLStyleHatch>();
  RegisterPropertiesLazily<TZCLGraphicControl>();
  RegisterPropertiesLazily<TZCLCustomControl>();
  RegisterPropertiesLazily<TZCLContainer>();
}
