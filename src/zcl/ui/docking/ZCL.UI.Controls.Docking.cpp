/*
 * Arranges dockable panels in a tree of groups, driven by the mouse, by messages and by saved XML
 * layouts. A group lays its children out as a row, a column or tabs; the site is the root group,
 * which first cuts off its side bars and afterwards places the popup of a pinned control over the
 * rest. A layout pass runs from BeforeAlign over the collected bounds to AfterAlign, and outside
 * it a docked control ignores most moves. Changes of visibility, caption and child count travel up
 * the parents as CM_DOCKING messages. Sides are numbered 0 left, 1 top, 2 right, 3 bottom.
 */
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.AppEvnts.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.Engine.h"

namespace {

// Top and left are both leading whatever the direction of the group, so an alLeft child in a
// vertical group is stacked from the top like an alTop one.
bool IsLeading(TAlign A) { return A == alTop || A == alLeft; }
bool IsTrailing(TAlign A) { return A == alBottom || A == alRight; }
// alNone is treated like alClient. alCustom matches none of the three tests, which keeps pinned
// controls out of the linear layout.
bool IsFill(TAlign A) { return A == alNone || A == alClient; }

// M holds four margins, not a rectangle. A negative margin pushes that edge outwards, which the
// bottom margin of a tabbed panel makes use of.
TRect Deflate(const TRect& R, const TRect& M) {
  return TRect(R.Left + M.Left, R.Top + M.Top, R.Right - M.Right, R.Bottom - M.Bottom);
}

// Paired by index with AlignValues, so both arrays must keep the same order. The names are stored
// in layout files: renaming one makes older files fall back to the current value.
const char16_t* const AlignNames[] = {u"alNone",  u"alTop",    u"alBottom", u"alLeft",
                                      u"alRight", u"alClient", u"alCustom"};
const TAlign AlignValues[] = {alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom};
// Indexed by the enumeration value itself: LayoutSave writes LayoutNames[FLayout] and ReadLayout
// casts the index back, so the order must match TZCLDockGroupLayout.
const char16_t* const LayoutNames[] = {u"Horizontal", u"Vertical", u"Tabbed"};

String AlignName(TAlign A) {
  for (size_t i = 0; i < std::size(AlignValues); ++i)
    if (AlignValues[i] == A) return AlignNames[i];
  // A value outside the table is written as alNone.
  return AlignNames[0];
}

// Unknown names keep the current value: the program always writes valid ones.
TAlign ReadAlign(TZCLXMLNode* Node, TAlign Current) {
  String text;
  if (!Node->GetAttributes()->TryGetValue(u"align", text)) return Current;
  for (size_t i = 0; i < std::size(AlignNames); ++i)
    if (text == AlignNames[i]) return AlignValues[i];
  return Current;
}

// A missing attribute and an unknown name both leave the layout the group already has.
TZCLDockGroupLayout ReadLayout(TZCLXMLNode* Node, TZCLDockGroupLayout Current) {
  String text;
  if (!Node->GetAttributes()->TryGetValue(u"layout", text)) return Current;
  for (Integer i = 0; i < 3; ++i)
    if (text == LayoutNames[i]) return TZCLDockGroupLayout(i);
  return Current;
}

// Default stands in for a missing attribute as well as for text that is not a number, so callers
// need no error path.
Integer ReadInt(TZCLXMLNode* Node, StringView Name, Integer Default) {
  String text;
  if (!Node->GetAttributes()->TryGetValue(Name, text)) return Default;
  Integer value;
  return TryStrToInt(text, value) ? value : Default;
}

// Position among the parent's children; -1 without a parent.
Integer ChildIndex(const TControl* Control) {
  const TWinControl* parent = Control->GetParent();
  if (!parent) return -1;
  const auto& list = parent->GetControls();
  auto it = std::find(list.begin(), list.end(), Control);
  return it == list.end() ? -1 : Integer(it - list.begin());
}

// Frees a control once the message being handled is done.
void ReleaseControl(TControl* Control) {
  // Hiding comes before detaching: CMVisibleChanged passes the news to the parent and needs it
  // still to be there.
  Control->SetVisible(false);
  Control->SetParent(nullptr);
  // The freeing is queued because the caller may be running inside the control, as CMDockingPack
  // does when it releases its own group. The entry is filed under the control, and its destructor
  // removes such entries, so a control freed earlier by another path is not freed twice.
  TZCLMainThread::QueueProc([Control] { Free(Control); }, Control);
}

}  // namespace

// ---- styles -----------------------------------------------------------------------------------

void TZCLStyleDocking::DeclareProperties(TClassDeclaration<TZCLStyleDocking>& D) {
  D.Publish(u"HeaderTextAlignment").Default(taLeftJustify);
  // The number is the slot handed to GetTexture, GetColor or GetFont. InitializeResources fills
  // the same slots, so the two lists must be changed together.
  D.Property(u"HeaderButton", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"HeaderButtonGlyphs", 1, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TabArea", 10, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"TabFont", 1, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"TabFontActive", 2, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
}

void TZCLStyleDocking::InitializeResources() {
  inherited::InitializeResources();
  GetColor(0)->InitializeAsRef(u"Docking.Colors.Border1", true);
  GetColor(1)->InitializeAsRef(u"Docking.Colors.Border2", true);
  GetColor(2)->InitializeAsRef(u"Docking.Colors.Background1", true);
  GetColor(3)->InitializeAsRef(u"Docking.Colors.Background2", true);
  GetColor(4)->InitializeAsRef(u"Docking.Colors.Header1", true);
  GetColor(5)->InitializeAsRef(u"Docking.Colors.Header2", true);
  // claNone means no colour of its own for the tab strip: the group's Paint tests for it and then
  // leaves the content colour showing.
  GetColor(10)->InitializeDefault(u"Docking.Colors.TabsArea", claNone);
  GetFont(0)->InitializeDefault(u"Docking.Fonts.Header");
  GetFont(1)->InitializeDefault(u"Docking.Fonts.Tab");
  GetFont(2)->InitializeDefault(u"Docking.Fonts.TabActive");
  GetTexture(0)->InitializeDefault(u"Docking.Textures.HeaderButton");
  GetTexture(1)->InitializeDefault(u"Docking.Textures.HeaderButtonGlyphs");
  SetHeaderTextAlignment(taLeftJustify);
}

TRect TZCLStyleDocking::GetTabPadding() {
  const Integer p = ScaleByTargetDPI(4);
  return TRect(p, p, p, p);
}

// Measured once and kept until FlushMeasures sets it back to -1. With a text height of 15 at 96
// DPI the result is 15 + 4 + 4 + 2 = 25.
Integer TZCLStyleDocking::GetTabHeight() {
  if (FTabHeight < 0) {
    const TRect p = GetTabPadding();
    FTabHeight = MeasureTextSize(GetTabFontActive()->GetFont(), u"Wg").cy + p.Top + p.Bottom + ScaleByTargetDPI(2);
  }
  return FTabHeight;
}

// Takes the wider of the normal and the active font, so a tab keeps its width when it becomes
// active and its neighbours do not jump. The padding on both sides is included.
Integer TZCLStyleDocking::GetTabWidth(const String& Text) {
  auto it = FTabWidths.find(Text);
  if (it != FTabWidths.end()) return it->second;
  const Integer w = std::max({MeasureTextSize(GetTabFont()->GetFont(), Text).cx,
                              MeasureTextSize(GetTabFontActive()->GetFont(), Text).cx, Integer(0)});
  const TRect p = GetTabPadding();
  // Captions can change while the program runs, and each new text adds an entry. The cache is
  // emptied once it holds more than 256 of them and fills again on demand.
  if (FTabWidths.size() > 256) FTabWidths.clear();
  return FTabWidths[Text] = w + p.Left + p.Right;
}

Integer TZCLStyleDocking::GetDockHeaderHeight() {
  if (FHeaderHeight < 0) FHeaderHeight = GetHeaderHeight();
  return FHeaderHeight;
}

// Buttons are squares as high as the caption less a gap of 3 on each side, set from the right: 0
// closes, 2 pins, and 1 stays empty. For a caption of 200 x 22 at 96 DPI the close button spans
// 181 to 197, the pin button 163 to 179, and the text gets 3 to 161.
void TZCLStyleDocking::CalculateCaptionBar(const TRect& Caption, bool Pin, TRect (&Buttons)[3], TRect& Text) {
  // An unused button must be left empty: drawing and hit testing skip empty rectangles.
  for (TRect& b : Buttons) b = TRect();
  const Integer d = ScaleByTargetDPI(3);
  const TRect in(Caption.Left + d, Caption.Top + d, Caption.Right - d, Caption.Bottom - d);
  const Integer h = in.Height();
  Integer right = in.Right;
  Buttons[0] = TRect(right - h, in.Top, right, in.Bottom);
  right -= h + ScaleByTargetDPI(2);
  if (Pin) {
    Buttons[2] = TRect(right - h, in.Top, right, in.Bottom);
    right -= h + ScaleByTargetDPI(2);
  }
  Integer left = in.Left;
  // Centred text gets the same gap on the left as the buttons take on the right. In the example
  // above that is 200 - 161 = 39, and 39 to 161 has its middle at 100, the middle of the caption.
  if (GetHeaderTextAlignment() == taCenter) left = Caption.Left + (Caption.Right - right);
  Text = TRect(left, in.Top, right, in.Bottom);
}

void TZCLStyleDocking::DrawCaptionBar(TCanvas* Canvas, const TRect& Caption, const TRect& Text, const String& Title,
                                      const TRect (&Buttons)[3], Integer Hot, Integer Pressed, bool Pinned) {
  DrawHeader(Canvas, Caption);
  DrawHeaderText(Canvas, Text, Title);
  const Integer saved = SaveDC(Canvas->GetHandle());
  IntersectClipRect(Canvas->GetHandle(), Caption.Left, Caption.Top, Caption.Right, Caption.Bottom);
  for (Integer i = 0; i < 3; ++i) {
    if (Buttons[i].IsEmpty()) continue;
    // Frames 0, 1 and 2 are normal, hot and pressed; pressed wins when the mouse is also over the
    // button. A pinned panel shows its pin button in the second set, frames 3 to 5.
    Integer frameIndex = i == Pressed ? 2 : i == Hot ? 1 : 0;
    if (i == 2 && Pinned) frameIndex += 3;
    GetHeaderButton()->Draw(Canvas, Buttons[i], frameIndex);
    const TRect glyph(Buttons[i].Left + 4, Buttons[i].Top + 4, Buttons[i].Right - 4, Buttons[i].Bottom - 4);
    GetHeaderButtonGlyphs()->Draw(Canvas, glyph, i);
  }
  RestoreDC(Canvas->GetHandle(), saved);
}

void TZCLStyleDocking::FlushMeasures() {
  FTabHeight = -1;
  FHeaderHeight = -1;
  FTabWidths.clear();
}

void TZCLStyleDocking::DoChanged(TZCLPersistentChanges Changes) {
  // The cached sizes are dropped before the inherited call, since whoever it notifies may ask for
  // a size at once and must not get the old one.
  FlushMeasures();
  inherited::DoChanged(Changes);
}

void TZCLStyleDocking::DoResourceChanged(TZCLResource* Resource) {
  FlushMeasures();
  inherited::DoResourceChanged(Resource);
}

void TZCLStyleDocking::DoSetTargetDPI(Integer Value) {
  FlushMeasures();
  inherited::DoSetTargetDPI(Value);
}

void TZCLStyleDockSite::DeclareProperties(TClassDeclaration<TZCLStyleDockSite>& D) {
  // The slots continue those of the base style, which uses colours up to 10, textures 0 and 1 and
  // fonts 0 to 2. A number reused here would overwrite an inherited entry.
  D.Property(u"SideBar", 11, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"SideBarTab", 2, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"SideBarTabFont", 3, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"SideBarTabFontActive", 4, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
}

void TZCLStyleDockSite::InitializeResources() {
  inherited::InitializeResources();
  GetColor(11)->InitializeAsRef(u"Docking.Colors.SideBar", false);
  GetTexture(2)->InitializeDefault(u"Docking.Textures.SideBar");
  GetFont(3)->InitializeDefault(u"Docking.Fonts.SideBar");
  GetFont(4)->InitializeDefault(u"Docking.Fonts.SideBar");
}

// The length of a tab along its bar. A bar at the left or right uses it as a height, because the
// text is drawn vertically there.
Integer TZCLStyleDockSite::GetSideBarTabWidth(const String& Text) {
  const Integer w = std::max(MeasureTextSize(GetSideBarTabFont()->GetFont(), Text).cx,
                             MeasureTextSize(GetSideBarTabFontActive()->GetFont(), Text).cx);
  return w + 2 * ScaleByTargetDPI(4);
}

// ---- dock control -----------------------------------------------------------------------------

const TMessageTable& TZCLDockControl::MessageTable() {
  // Built on the first call and linked to the inherited table, so a message that is not listed
  // here still finds the handler of a base class.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_VISIBLECHANGED, &TZCLDockControl::CMVisibleChanged),
                                    VCL_MESSAGE(CM_CONTROLLISTCHANGE, &TZCLDockControl::CMControlListChange),
                                    VCL_MESSAGE(CM_CANCELMODE, &TZCLDockControl::CMCancelMode),
                                    VCL_MESSAGE(WM_CANCELMODE, &TZCLDockControl::WMCancelMode),
                                    VCL_MESSAGE(WM_CAPTURECHANGED, &TZCLDockControl::WMCaptureChanged)});
  return table;
}

TZCLDockControl::TZCLDockControl(TComponent* AOwner) : TZCLCustomControl(AOwner) {
  TControlStyle style = GetControlStyle();
  style.Include(csAcceptsControls);
  // The drags take and release the mouse capture themselves, so the automatic capture is switched
  // off here; the panel switches it on again.
  style.Exclude(csCaptureMouse);
  style.Exclude(csDoubleClicks);
  SetControlStyle(style);
  SetDoubleBuffered(true);
  // The same bracket appears wherever align or parent is changed by the docking code: while
  // FAligning is set, moves that result from the change pass the filter in SetBounds. It has to be
  // reset afterwards, or the control would accept moves from outside.
  FAligning = true;
  SetAlign(alClient);
  FAligning = false;
}

void TZCLDockControl::AfterConstruction() {
  // The style is created here and not in the constructor because CreateStyle is virtual: called
  // from this class's constructor, it would not reach the override of the site. Until then FStyle
  // is null.
  FStyle = CreateStyle();
  inherited::AfterConstruction();
}

TZCLDockControl::~TZCLDockControl() {
  // Drops a release still queued by ReleaseControl, which would otherwise run on a control that is
  // gone.
  TZCLMainThread::RemoveQueuedFor(this);
  Free(FEscapeWatch);
  Free(FEngine);
  FEngine = nullptr;
  Free(FStyle);
  FStyle = nullptr;
}

// Runs while the object is still complete. The engine goes first, then Unpin closes the popup and
// removes the side-bar tab that points at this control.
void TZCLDockControl::BeforeDestruction() {
  Free(FEngine);
  FEngine = nullptr;
  if (FSideBar) FSideBar->Unpin(this);
  inherited::BeforeDestruction();
}

void TZCLDockControl::DeclareProperties(TClassDeclaration<TZCLDockControl>& D) {
  D.Property(u"CustomWidth", &TZCLDockControl::GetCustomWidth, &TZCLDockControl::SetCustomWidth).Default(100);
  D.Property(u"CustomHeight", &TZCLDockControl::GetCustomHeight, &TZCLDockControl::SetCustomHeight).Default(100);
  for (const char16_t* name : {u"Left", u"Top", u"Width", u"Height"})
    D.Publish(name).Stored(&TZCLDockControl::IsPositionStored);
}

TZCLStyleDocking* TZCLDockControl::CreateStyle() { return Create<TZCLStyleDocking>(static_cast<TObject*>(this)); }

TZCLDockGroup* TZCLDockControl::GetParentGroup() const { return dynamic_cast<TZCLDockGroup*>(GetParent()); }

// The search starts with the control itself, so a site finds itself. The result is null when no
// site is among the parents, and such a control cannot be pinned.
TZCLDockSite* TZCLDockControl::GetDockSite() const {
  for (const TControl* c = this; c; c = c->GetParent())
    if (auto* site = dynamic_cast<const TZCLDockSite*>(c)) return const_cast<TZCLDockSite*>(site);
  return nullptr;
}

// While loading, the value is simply stored, as the group may not be ready. Later it is a request:
// raising the width from 100 to 130 asks the group to move the right edge by 30, Resize limits
// that, and StoreCustomSize writes back what was reached. Without a parent group the call does
// nothing.
void TZCLDockControl::SetCustomSize(Integer& Field, Integer Side, Integer Value) {
  if (GetComponentState().Contains(csLoading)) {
    Field = Value;
    return;
  }
  TZCLDockGroup* group = GetParentGroup();
  if (!group) return;
  // The right (bottom) edge moves by the difference.
  group->DisableAlign();
  // The exception path must call EnableAlign too: an unmatched DisableAlign would leave the group
  // without any further layout. The same pattern guards the other changes of the tree.
  try {
    group->Resize(this, Side, Value - Field);
  } catch (...) {
    group->EnableAlign();
    throw;
  }
  group->EnableAlign();
}

void TZCLDockControl::SetCustomWidth(Integer Value) { SetCustomSize(FCustomWidth, 2, Value); }

void TZCLDockControl::SetCustomHeight(Integer Value) { SetCustomSize(FCustomHeight, 3, Value); }

void TZCLDockControl::SetSideBar(TZCLDockSiteSideBar* Value) {
  if (Value == FSideBar) return;
  if (FSideBar) FSideBar->Unpin(this);
  // Cleared here as well because Unpin returns early for a bar that is being destroyed, and Pin
  // throws when the control still has a bar.
  FSideBar = nullptr;
  if (Value) Value->Pin(this);
}

// A control without a parent, or directly on a form, moves freely. Under any other parent a move
// is accepted only during alignment, frame sizing or loading.
void TZCLDockControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The group places its children; other moves are ignored.
  if (!IsAligning() && !FFrameSizing && !GetComponentState().Contains(csLoading) && GetParent() &&
      !dynamic_cast<TCustomForm*>(GetParent()))
    return;
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  // A size set through the frame is what the user chose, so it becomes the custom size from which
  // the next layout is worked out.
  if (FFrameSizing) {
    FCustomWidth = AWidth;
    FCustomHeight = AHeight;
  }
}

// Opens the filter in SetBounds for one move; the flag also makes SetBounds take the new size over
// as the custom size.
void TZCLDockControl::SetBoundsByFrame(const TRect& R) {
  FFrameSizing = true;
  try {
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
  } catch (...) {
    FFrameSizing = false;
    throw;
  }
  FFrameSizing = false;
}

void TZCLDockControl::AfterAlign() { FAligning = false; }

// Opens the control for its new bounds and forgets the neighbours of the last layout. LayoutLinear
// links them anew, so hidden and pinned children and the pages of a tabbed group have none. Must
// be followed by AfterAlign.
void TZCLDockControl::BeforeAlign() {
  FAligning = true;
  for (auto& n : FNeighbours) n = nullptr;
}

TRect TZCLDockControl::GetContentMargins() {
  const Integer m = ScaleByDPI(3, GetCurrentPPI());
  return TRect(m, m, m, m);
}

// The height taken by the header alone with its margins: with a header of 22 and margins of 3 it
// is 28, which makes the smallest size for dragging 3 * 28 = 84.
Integer TZCLDockControl::GetHeaderReserve() {
  const TRect m = GetContentMargins();
  return FStyle->GetDockHeaderHeight() + m.Top + m.Bottom;
}

Integer TZCLDockControl::GetMinSize() { return 3 * GetHeaderReserve(); }

// Takes the size on screen as the custom size. The lower limit keeps a control that was squeezed
// to nothing from being remembered at 0, which would give it no room in later layouts either.
void TZCLDockControl::StoreCustomSize() {
  const Integer m = GetHeaderReserve();
  FCustomWidth = std::max(GetWidth(), m);
  FCustomHeight = std::max(GetHeight(), m);
}

// Custom sizes are held in pixels of the current DPI, so they are scaled along: 200 becomes 300
// when going from 96 to 144 DPI.
void TZCLDockControl::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  inherited::ChangeScale(M, D, IsDpiChange);
  FCustomWidth = MulDiv(FCustomWidth, M, D);
  FCustomHeight = MulDiv(FCustomHeight, M, D);
}

void TZCLDockControl::SetTargetDPI(Integer DPI) {
  inherited::SetTargetDPI(DPI);
  // The DPI can be set before AfterConstruction has created the style.
  if (FStyle) FStyle->SetTargetDPI(DPI);
}

void TZCLDockControl::Paint() { FStyle->Draw(GetCanvas(), GetClientRect(), false, TZCLBorders{}); }

// An edge can be dragged where a neighbour shares it. Without one, only the edge facing the middle
// of the group moves, and only along its direction: an alLeft child of a horizontal group offers
// its right edge (2), an alRight child its left edge (0).
bool TZCLDockControl::CanResizeSide(Integer Side) {
  if (FNeighbours[Side]) return true;
  TZCLDockGroup* group = GetParentGroup();
  // The popup of a pinned control is fastened to its bar, so just the edge opposite the bar can
  // move. A panel inside a pinned tabbed group has no bar of its own and goes on to the tests
  // below.
  if (IsPinned() && FSideBar) return Side == DockSideOpposite[FSideBar->GetSide()];
  if (!group || group->GetLayout() == Tabbed) return false;
  const TAlign a = GetAlign();
  const bool sideOk = (IsTrailing(a) && (Side == 0 || Side == 1)) || (IsLeading(a) && (Side == 2 || Side == 3));
  if (!sideOk) return false;
  return group->GetLayout() == Horizontal ? (Side == 0 || Side == 2) : (Side == 1 || Side == 3);
}

// Answers only for the margin strip around the content. Control returns who is to be resized,
// which can be a group further up and not the control under the mouse.
bool TZCLDockControl::HitTestResizeEdge(const TPoint& Point, TZCLDockControl*& Control, Integer& Side) {
  Control = nullptr;
  Side = -1;
  const TRect client = GetClientRect();
  if (!client.Contains(Point)) return false;
  const TRect inner = Deflate(client, GetContentMargins());
  if (inner.Contains(Point)) return false;
  // Left and right are tried before top and bottom, so in a corner where both could move the
  // horizontal resize wins.
  const Integer sides[4] = {0, 2, 1, 3};
  for (Integer s : sides) {
    const bool at = s == 0   ? Point.X <= inner.Left
                    : s == 2 ? Point.X >= inner.Right
                    : s == 1 ? Point.Y <= inner.Top
                             : Point.Y >= inner.Bottom;
    if (at && CanResizeSide(s)) {
      Control = this;
      Side = s;
      return true;
    }
  }
  // None of the control's own edges can move, but the outer edge of its group may lie at the same
  // place. The point is converted for the parent: (2, 10) in a child at (300, 0) becomes (302,
  // 10).
  if (TZCLDockGroup* group = GetParentGroup())
    return group->HitTestResizeEdge(TPoint(Point.X + GetLeft(), Point.Y + GetTop()), Control, Side);
  return false;
}

TCursor TZCLDockControl::GetCursorAt(const TPoint& Point) {
  // During a drag the mode alone decides, since the mouse may be far outside the control by then.
  if (FDragMode == TZCLDockDragMode::Resize) return FResizeSide == 0 || FResizeSide == 2 ? crHSplit : crVSplit;
  if (FDragMode == TZCLDockDragMode::Docking) return crSizeAll;
  TZCLDockControl* c;
  Integer side;
  if (HitTestResizeEdge(Point, c, side)) return side == 0 || side == 2 ? crHSplit : crVSplit;
  return crDefault;
}

void TZCLDockControl::CreateDockZones(TZCLDockControl*, std::vector<TZCLDockZone*>& Zones) {
  // The centre is created first because each of the four side zones keeps a pointer to it. The
  // zones pass to the caller, whose list owns them.
  auto* centre = new TZCLDockZoneClient(this);
  for (Integer side = 0; side < 4; ++side) Zones.push_back(new TZCLDockZoneClientSide(this, side, centre));
  Zones.push_back(centre);
}

// Escape goes to the focused control, which need not be the one being dragged, so the key is
// watched for the whole application.
void TZCLDockControl::WatchEscape() {
  if (FEscapeWatch) return;
  // Kept until the control goes: the handler may end the drag while the key is offered.
  FEscapeWatch = new TApplicationEvents(nullptr);
  FEscapeWatch->OnShortCut = TShortCutEvent(this, &TZCLDockControl::EscapeShortCut);
}

void TZCLDockControl::EscapeShortCut(TMessage& Message, bool& Handled) {
  // Outside a drag the key is left alone and reaches whoever has the focus.
  if (Message.WParam != VK_ESCAPE || !IsDragging()) return;
  Handled = true;
  // Takes the same path as a cancel from the system, which ends the drag without a drop.
  Perform(WM_CANCELMODE, 0, 0);
}

// Only prepares the drag: Point is kept in client coordinates, and MouseMove creates the engine
// once the mouse has gone far enough. A plain click on a caption therefore shows no zones.
void TZCLDockControl::StartDockingDrag(const TPoint& Point) {
  WatchEscape();
  SetCaptureControl(this);
  FDragStart = Point;
  FDragMode = TZCLDockDragMode::Docking;
  UpdateCursor();
}

// This control keeps the capture and receives the mouse moves, while Control is the one that gets
// resized; it may be a parent group.
void TZCLDockControl::StartEdgeResize(TZCLDockControl* Control, const TPoint& Point, Integer Side) {
  WatchEscape();
  SetCaptureControl(this);
  FResizeControl = Control;
  // Kept in screen coordinates because the client origin itself moves when a left or top edge is
  // dragged.
  FDragStart = ClientToScreen(Point);
  FDragMode = TZCLDockDragMode::Resize;
  FResizeSide = Side;
}

void TZCLDockControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // The side bars hear of each click in a dock control, so that an open popup closes when the
  // click falls outside it.
  if (TZCLDockSite* site = GetDockSite())
    site->GetSideBars()->ProcessClick(site->ScreenToClient(ClientToScreen(TPoint(X, Y))), this);
  if (Button != TMouseButton::Left || FDragMode != TZCLDockDragMode::None) return;
  TZCLDockControl* c;
  Integer side;
  if (HitTestResizeEdge(TPoint(X, Y), c, side)) StartEdgeResize(c, TPoint(X, Y), side);
}

void TZCLDockControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  const TPoint screen = ClientToScreen(TPoint(X, Y));
  switch (FDragMode) {
    case TZCLDockDragMode::Docking:
      if (!FEngine) {
        // The system's drag distance, scaled to the control's DPI, separates a click from a drag.
        const Integer threshold = ScaleByDPI(GetSystemMetrics(SM_CXDRAG), GetCurrentPPI());
        if (std::max(std::abs(X - FDragStart.X), std::abs(Y - FDragStart.Y)) < threshold) return;
        FEngine = new TZCLDockEngine(this);
      }
      FEngine->DragMove(screen);
      break;
    case TZCLDockDragMode::Resize: {
      TZCLDockControl* c = FResizeControl;
      const Integer side = FResizeSide;
      const bool horz = side == 0 || side == 2;
      // The distance still to be applied: FDragStart moves along with the edge and not with the
      // mouse.
      const Integer d = horz ? screen.X - FDragStart.X : screen.Y - FDragStart.Y;
      Integer applied = 0;
      if (auto* form = dynamic_cast<TZCLFloatDockForm*>(c->GetParent())) {
        // An edge on a floating window moves the window's edge.
        TRect r = form->GetBoundsRect();
        if (side == 0) r.Left += d;
        if (side == 1) r.Top += d;
        if (side == 2) r.Right += d;
        if (side == 3) r.Bottom += d;
        form->SetBoundsRect(r);
        applied = d;
      } else if (TZCLDockGroup* group = c->GetParentGroup()) {
        applied = group->Resize(c, side, d);
      }
      // Only what was applied is added. If the mouse went 50 but a minimum size allowed 30, the
      // other 20 stay owed, and the edge does not turn back until the mouse has returned past it.
      if (horz)
        FDragStart.X += applied;
      else
        FDragStart.Y += applied;
      break;
    }
    default:
      break;
  }
}

void TZCLDockControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button == TMouseButton::Left && FDragMode != TZCLDockDragMode::None) EndDrag(true);
}

void TZCLDockControl::EndDrag(bool Drop) {
  // Releasing the capture or dropping can lead back here through messages; the second call must
  // not touch the engine again.
  if (FEndingDrag) return;
  FEndingDrag = true;
  {
    // The engine goes first, then the drag counts as ended, on every path.
    TScopeGuard ended([this] { FEndingDrag = false; });
    const TZCLDockDragMode mode = FDragMode;
    // The drag state is cleared before the capture is released and the drop is made, so handlers
    // called from there find no drag in progress.
    FDragMode = TZCLDockDragMode::None;
    FResizeControl = nullptr;
    FResizeSide = -1;
    // The holder takes over the engine, so it is freed at the end of the block even if Drop
    // throws, and FEngine is already null while Drop runs.
    TObjectHolder<TZCLDockEngine> engine(std::exchange(FEngine, nullptr));
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    if (engine && Drop && mode == TZCLDockDragMode::Docking) engine->Drop();
  }
  UpdateCursor();
}

void TZCLDockControl::CMCancelMode(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (FDragMode != TZCLDockDragMode::None) EndDrag(false);
}

void TZCLDockControl::WMCancelMode(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (FDragMode != TZCLDockDragMode::None) EndDrag(false);
}

void TZCLDockControl::WMCaptureChanged(TMessage& Message) {
  // The button release lets the capture go before MouseUp drops: only a cancel-mode message
  // ends a drag without dropping.
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLDockControl::CMVisibleChanged(TMessage& Message) {
  // WParam carries the new state and LParam the control. A group uses it to show or hide itself,
  // the site to open or close the popup of a pinned control.
  if (GetParent()) GetParent()->Perform(CM_DOCKING_VISIBILITY, GetVisible() ? 1 : 0, reinterpret_cast<LPARAM>(this));
  InheritedMessage(inherited::MessageTable(), Message);
  if (GetComponentState().Contains(csDesigning) && GetParent()) GetParent()->Invalidate();
}

void TZCLDockControl::CMControlListChange(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // Posted and not sent, so the active index is corrected after the change of the list is over.
  // Without a window there is nothing to post to, and none is created for it.
  if (HandleAllocated()) PostMessage(GetHandle(), CM_DOCKING_UPDATE_ACTIVE, 0, 0);
}

// Sizes in the file are in units of 96 DPI: 300 in the file becomes 450 at 144 DPI. A missing size
// is read as 0.
void TZCLDockControl::LayoutLoad(TZCLXMLNode* Node) {
  const Integer dpi = GetCurrentPPI();
  FCustomWidth = MulDiv(ReadInt(Node, u"w", 0), dpi, 96);
  FCustomHeight = MulDiv(ReadInt(Node, u"h", 0), dpi, 96);
  const TAlign a = ReadAlign(Node, GetAlign());
  FAligning = true;
  SetAlign(a);
  FAligning = false;
}

void TZCLDockControl::LayoutSave(TZCLXMLNode* Node) {
  TZCLXMLAttributes* a = Node->GetAttributes();
  const Integer dpi = GetCurrentPPI();
  a->AddString(u"align", AlignName(GetAlign()));
  // A size of 0 is left out, and LayoutLoad turns the missing attribute back into 0.
  if (FCustomHeight > 0) a->AddInteger(u"h", MulDiv(FCustomHeight, 96, dpi));
  if (FCustomWidth > 0) a->AddInteger(u"w", MulDiv(FCustomWidth, 96, dpi));
}

// ---- group ------------------------------------------------------------------------------------

const TMessageTable& TZCLDockGroup::MessageTable() {
  // Both cancel-mode messages share one handler. It passes the message on through the inherited
  // table, so each still reaches the base handler of its own kind.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_DOCKING_PACK, &TZCLDockGroup::CMDockingPack),
                                    VCL_MESSAGE(CM_DOCKING_UPDATE_ACTIVE, &TZCLDockGroup::CMDockingUpdateActive),
                                    VCL_MESSAGE(CM_DOCKING_TEXT_CHANGED, &TZCLDockGroup::CMDockingTextChanged),
                                    VCL_MESSAGE(CM_DOCKING_VISIBILITY, &TZCLDockGroup::CMDockingVisibility),
                                    VCL_MESSAGE(CM_CONTROLLISTCHANGE, &TZCLDockGroup::CMControlListChange),
                                    VCL_MESSAGE(CM_CANCELMODE, &TZCLDockGroup::CMCancelMode),
                                    VCL_MESSAGE(WM_CANCELMODE, &TZCLDockGroup::CMCancelMode)});
  return table;
}

TZCLDockGroup::TZCLDockGroup(TComponent* AOwner) : TZCLDockControl(AOwner) {
  SetDoubleBuffered(false);
  // The name matters beyond the designer: LayoutSave writes it as the id by which a side-bar tab
  // finds its return group again.
  if (AOwner) SetName(GenerateComponentName(this, u"TZCL"));
}

void TZCLDockGroup::DeclareProperties(TClassDeclaration<TZCLDockGroup>& D) {
  D.Property(u"ActiveControlIndex", &TZCLDockGroup::GetActiveControlIndex, &TZCLDockGroup::SetActiveControlIndex)
      .Default(-1);
  D.Property(u"Layout", &TZCLDockGroup::GetLayout, &TZCLDockGroup::SetLayout).Default(Horizontal);
}

// Null for a child that is not a dock control, so callers have to test the result.
TZCLDockControl* TZCLDockGroup::GetDockControl(Integer Index) const {
  return dynamic_cast<TZCLDockControl*>(GetControl(Index));
}

TZCLDockControl* TZCLDockGroup::GetActiveControl() const {
  return FActiveControlIndex >= 0 && FActiveControlIndex < GetControlCount() ? GetDockControl(FActiveControlIndex)
                                                                             : nullptr;
}

// In the designer hidden children keep their place in the layout, so that they can still be
// reached. GetVisibleChildCount makes no such exception. Both leave out pinned controls, which are
// aligned alCustom.
bool TZCLDockGroup::IsCounted(TControl* Control) const {
  return (GetComponentState().Contains(csDesigning) || Control->GetVisible()) && Control->GetAlign() != alCustom;
}

Integer TZCLDockGroup::GetVisibleChildCount() const {
  Integer n = 0;
  for (TControl* c : GetControls())
    if (c->GetVisible() && c->GetAlign() != alCustom) ++n;
  return n;
}

// A top group is the site or the group directly in a floating window. It has to stay even with a
// single child or none, so packing treats it differently.
bool TZCLDockGroup::IsTopGroup() const {
  return dynamic_cast<const TZCLDockSite*>(this) || dynamic_cast<TZCLFloatDockForm*>(GetParent());
}

// Joins the texts of the visible children, as in "Files / Search". This is what a tab shows for a
// nested group.
String TZCLDockGroup::ToString() const {
  String result;
  for (TControl* c : GetControls()) {
    if (!c->GetVisible()) continue;
    if (!result.empty()) result += u" / ";
    result += c->ToString();
  }
  return result;
}

// Limits the index to -1 up to the last child, then steps off a hidden child. With three children
// of which the second is hidden, 1 becomes 2; if the third is hidden too it becomes 0. An empty
// group gives -1.
Integer TZCLDockGroup::CorrectedIndex(Integer Value) const {
  Value = std::clamp(Value, Integer(-1), GetControlCount() - 1);
  if (Value < 0 || GetComponentState().Contains(csDesigning) || GetControl(Value)->GetVisible()) return Value;
  // A hidden child: the first visible one at or after it, else the last one before it.
  for (Integer i = Value; i < GetControlCount(); ++i)
    if (GetControl(i)->GetVisible()) return i;
  for (Integer i = Value - 1; i >= 0; --i)
    if (GetControl(i)->GetVisible()) return i;
  return -1;
}

void TZCLDockGroup::SetActiveControlIndex(Integer Value) {
  Value = CorrectedIndex(Value);
  if (Value == FActiveControlIndex) return;
  FActiveControlIndex = Value;
  Realign();
  Changed();
}

void TZCLDockGroup::SetLayout(TZCLDockGroupLayout Value) {
  if (Value == FLayout) return;
  // Back to -1 because Resize refuses to move edges while an active child is set. A tabbed layout
  // chooses an active child again in LayoutTabbed.
  FActiveControlIndex = -1;
  FLayout = Value;
  FTabs.clear();
  FActiveTabIndex = -1;
  Realign();
}

void TZCLDockGroup::InsertDockControl(TZCLDockControl* Control, Integer Index, TAlign Align) {
  DisableAlign();
  try {
    Control->FAligning = true;
    Control->SetAlign(Align);
    Control->FAligning = false;
    if (Control->GetParent() != this) Control->SetParent(this);
    // A negative index leaves the control where SetParent put it. The count already includes the
    // control, so an index that is too high means the last place: with three children, 5 becomes
    // 2.
    if (Index >= 0) SetChildOrder(Control, std::min(Index, GetControlCount() - 1));
  } catch (...) {
    Control->FAligning = false;
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TZCLDockGroup::ValidateInsert(TComponent* AComponent) {
  if (!dynamic_cast<TZCLDockControl*>(AComponent) && !dynamic_cast<TZCLDockZone*>(AComponent) &&
      !dynamic_cast<TZCLDockSiteSideBar*>(AComponent))
    throw EInvalidInsert(u"Only DockPanel and DockGroup are allowed here");
  inherited::ValidateInsert(AComponent);
}

void TZCLDockGroup::BeforeAlignChildren() {
  for (TControl* c : GetControls())
    if (auto* d = dynamic_cast<TZCLDockControl*>(c)) d->BeforeAlign();
}

// Brings the child order in line with the order on screen: leading, fill, trailing, then the
// pinned ones. Within each kind the order stays: right A, client B, left C becomes C, B, A. Tabbed
// groups skip this, because there the child order is the order of the tabs.
void TZCLDockGroup::NormalizeChildOrder() {
  std::vector<TControl*> order;
  for (auto pick : {IsLeading, IsFill, IsTrailing})
    for (TControl* c : GetControls())
      if (pick(c->GetAlign())) order.push_back(c);
  for (TControl* c : GetControls())
    if (c->GetAlign() == alCustom) order.push_back(c);
  // Works from the front, so places before i are settled and are not disturbed by moving a later
  // child forward.
  for (Integer i = 0; i < Integer(order.size()); ++i)
    if (GetControl(i) != order[size_t(i)]) SetChildOrder(order[size_t(i)], i);
}

void TZCLDockGroup::AlignControls(TControl*, TRect& Rect) {
  // Reordering children and setting their bounds can ask for alignment again. The running pass
  // ignores such calls.
  if (FInLayout) return;
  FInLayout = true;
  BeforeAlignChildren();
  // Kept for later use: the site places its popups in this rectangle, and Paint takes the tab
  // strip's outer edges from it.
  FLayoutRect = Rect;
  std::vector<std::pair<TControl*, TRect>> batch;
  try {
    if (FLayout != Tabbed) NormalizeChildOrder();
    // The layout only collects rectangles. They are applied in one go afterwards, when neighbours,
    // tabs and content area are complete, so a child reacting to its new bounds finds a finished
    // picture. The pointer refers to a local list and must be cleared before leaving.
    FBatch = &batch;
    if (FLayout == Tabbed)
      LayoutTabbed(Rect);
    else
      LayoutLinear(Rect, FLayout == Vertical);
    FBatch = nullptr;
    for (auto& [control, r] : batch) control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  } catch (...) {
    FBatch = nullptr;
    // The children are closed again on failure as well, or they would go on accepting moves from
    // outside.
    for (TControl* c : GetControls())
      if (auto* d = dynamic_cast<TZCLDockControl*>(c)) d->AfterAlign();
    FInLayout = false;
    throw;
  }
  // AfterAlign comes once the bounds are set, because a panel works out its caption bar from its
  // new size.
  for (TControl* c : GetControls())
    if (auto* d = dynamic_cast<TZCLDockControl*>(c)) d->AfterAlign();
  FInLayout = false;
  ControlsAligned();
  Invalidate();
}

// Places the leading children from the start, the trailing ones from the end and shares the middle
// among the fill children. Neighbours are linked on the way, which later decides which edges can
// be dragged.
void TZCLDockGroup::LayoutLinear(TRect R, bool Vertical) {
  std::vector<TZCLDockControl*> lead, fill, trail;
  for (TControl* c : GetControls()) {
    auto* d = dynamic_cast<TZCLDockControl*>(c);
    if (!d || !IsCounted(d)) continue;
    const TAlign a = d->GetAlign();
    if (IsLeading(a))
      lead.push_back(d);
    else if (IsTrailing(a))
      trail.push_back(d);
    else if (IsFill(a))
      fill.push_back(d);
  }
  auto custom = [Vertical](TZCLDockControl* d) { return Vertical ? d->GetCustomHeight() : d->GetCustomWidth(); };
  const Integer extent = Vertical ? R.Height() : R.Width();
  Integer t = 0, s = 0;
  for (auto* d : lead) t += custom(d);
  for (auto* d : trail) t += custom(d);
  for (auto* d : fill) s += custom(d);
  // The room kept free for each fill child before leading and trailing children get their custom
  // sizes.
  const Integer reserve = Vertical ? GetHeaderReserve() : 120;
  Integer p = 100;
  // If the custom sizes do not fit, they shrink by one common percentage and are never enlarged.
  // With a width of 1000, two fill children and custom sizes of 950 in total, p = 100 * (1000 -
  // 240) / 950 = 80, so a child of 500 gets 400.
  if (t > 0) p = std::clamp(MulDiv(100, extent - Integer(fill.size()) * reserve, t), Integer(0), Integer(100));
  const Integer before = Vertical ? 1 : 0;
  const Integer after = Vertical ? 3 : 2;
  auto place = [this](TZCLDockControl* d, const TRect& r) { FBatch->push_back({d, r}); };
  TZCLDockControl* prev = nullptr;
  for (auto* d : lead) {
    const Integer size = MulDiv(custom(d), p, 100);
    TRect r = R;
    if (Vertical) {
      r.Bottom = r.Top + size;
      R.Top = r.Bottom;
    } else {
      r.Right = r.Left + size;
      R.Left = r.Right;
    }
    place(d, r);
    // Each child is linked to the one before it in both directions; the first has no neighbour on
    // the outer side.
    d->FNeighbours[before] = prev;
    if (prev) prev->FNeighbours[after] = d;
    prev = d;
  }
  TZCLDockControl* next = nullptr;
  // Trailing children are placed from the outer edge inwards, hence in reverse. After the loop,
  // next is the one closest to the middle.
  for (auto it = trail.rbegin(); it != trail.rend(); ++it) {
    TZCLDockControl* d = *it;
    const Integer size = MulDiv(custom(d), p, 100);
    TRect r = R;
    if (Vertical) {
      r.Top = r.Bottom - size;
      R.Bottom = r.Top;
    } else {
      r.Left = r.Right - size;
      R.Right = r.Left;
    }
    place(d, r);
    d->FNeighbours[after] = next;
    if (next) next->FNeighbours[before] = d;
    next = d;
  }
  const Integer left = std::max(Integer(0), Vertical ? R.Height() : R.Width());
  // Fill children share the rest in proportion to their custom sizes: in a horizontal group 600
  // for sizes of 100 and 200 gives 200 and 400. The divisor is at least 1, so children without a
  // custom size cause no division by zero.
  Integer divisor = Vertical ? 1 + s : std::max(s, Integer(1));
  if (Vertical && s == 0) divisor = 1;
  // Without a fill child the last leading and the first trailing child stay unlinked, with the
  // free area between them.
  for (auto* d : fill) {
    const Integer size = MulDiv(custom(d), left, divisor);
    TRect r = R;
    if (Vertical) {
      r.Bottom = r.Top + size;
      R.Top = r.Bottom;
    } else {
      r.Right = r.Left + size;
      R.Left = r.Right;
    }
    place(d, r);
    d->FNeighbours[before] = prev;
    if (prev) prev->FNeighbours[after] = d;
    // Each fill child first takes the trailing neighbour for itself and the following one corrects
    // this through prev, so in the end only the last one keeps it.
    d->FNeighbours[after] = next;
    if (next) next->FNeighbours[before] = d;
    prev = d;
  }
  // What the children left over. Paint fills it with the background, and an empty rectangle tells
  // it that there is nothing to fill.
  FContentRect = R;
  if (R.Width() <= 0 || R.Height() <= 0) FContentRect = TRect();
}

void TZCLDockGroup::LayoutTabbed(TRect R) {
  // The active child, at least the first, corrected to a visible one.
  FActiveControlIndex = CorrectedIndex(std::max(FActiveControlIndex, Integer(0)));
  TZCLDockControl* active = GetActiveControl();
  FTabs.clear();
  FActiveTabIndex = -1;
  FTabArea = TRect();
  // A single visible page needs no tabs and gets the whole area. Paint and the panels recognise
  // this case by the empty FTabArea.
  if (active && GetVisibleChildCount() >= 2) {
    TRect a = R;
    a.Bottom -= 2;
    const TRect m = GetContentMargins();
    a.Left += 2 * m.Left;
    a.Right -= 2 * m.Right;
    a.Bottom -= 2 * m.Bottom;
    // The strip lies below the page. With a bottom of 400, margins of 3 and a tab height of 25 it
    // runs from 367 to 392, and the page ends at 367.
    a.Top = a.Bottom - GetDockStyle()->GetTabHeight();
    FTabArea = a;
    CalculateTabs(a);
    R.Bottom = a.Top;
  }
  for (TControl* c : GetControls()) {
    auto* d = dynamic_cast<TZCLDockControl*>(c);
    if (!d || d->GetAlign() == alCustom) continue;
    if (d == active) {
      FBatch->push_back({d, R});
    } else {
      TRect off = R;
      // Inactive pages are moved far above the visible area and not hidden: hiding would send the
      // visibility message and take them out of the tabs. They keep the size of the active page,
      // so switching only moves them.
      off.Offset(0, -32767 - R.Top);
      FBatch->push_back({d, off});
    }
  }
  FContentRect = TRect();
}

void TZCLDockGroup::CalculateTabs(TRect A) {
  const Integer k = ScaleByDPI(3, GetCurrentPPI());
  std::vector<TZCLDockControl*> counted;
  for (TControl* c : GetControls())
    if (auto* d = dynamic_cast<TZCLDockControl*>(c); d && IsCounted(d)) counted.push_back(d);
  TZCLAutoSizeCalculator calc;
  for (auto* d : counted) {
    // The gap to the next tab is part of the requested size and is taken off again below.
    const Integer size = GetDockStyle()->GetTabWidth(d->ToString()) + k;
    calc.Add(size, 4, size, true);
  }
  // A margin of k + 1 on both sides leaves room for the first or last tab to grow when it is
  // active. With a width of 300 and k = 3 the tabs share 300 - 6 - 2 = 292.
  calc.AvailableSize = A.Width() - 2 * k - 2;
  calc.Calculate();
  A.Left += k + 1;
  for (size_t i = 0; i < counted.size(); ++i) {
    TTab tab;
    tab.Control = counted[i];
    tab.Bounds = TRect(A.Left, A.Top, A.Left + calc.GetItem(Integer(i))->Size, A.Bottom);
    A.Left = tab.Bounds.Right;
    if (i + 1 < counted.size()) tab.Bounds.Right -= k;
    if (tab.Control == GetActiveControl()) {
      // The active tab is widened over the gaps beside it and raised by 2, so it overlaps the
      // page, while the others end a little above the lower edge.
      tab.Bounds.Left -= k + 1;
      tab.Bounds.Right += k + 1;
      tab.Bounds.Top -= 2;
      FActiveTabIndex = Integer(i);
    } else {
      tab.Bounds.Bottom -= ScaleByDPI(2, GetCurrentPPI());
    }
    FTabs.push_back(tab);
  }
  InvalidateRect(FTabArea);
}

// The widened active tab can touch its neighbours by a pixel; there the tab further left is found.
Integer TZCLDockGroup::TabAt(const TPoint& P) const {
  for (size_t i = 0; i < FTabs.size(); ++i)
    if (FTabs[i].Bounds.Contains(P)) return Integer(i);
  return -1;
}

// Moves one edge of C by up to Delta and returns the part applied, signed like Delta, so that the
// caller can follow the mouse. Does nothing while an active child is set, as in a tabbed group.
Integer TZCLDockGroup::Resize(TZCLDockControl* C, Integer Side, Integer Delta) {
  if (Delta == 0 || FActiveControlIndex != -1) return 0;
  const bool horz = Side == 0 || Side == 2;
  auto size = [horz](TControl* X) { return horz ? X->GetWidth() : X->GetHeight(); };
  auto change = [horz](TZCLDockControl* X, Integer By) {
    // Only the size counts here, so the right or bottom edge is changed whichever side is dragged.
    // The positions come from the layout after EnableAlign.
    TRect r = X->GetBoundsRect();
    if (horz)
      r.Right += By;
    else
      r.Bottom += By;
    X->SetBoundsByFrame(r);
    X->AfterAlign();
    X->Repaint();
  };
  const Integer sign = DockSideSign[Side];
  Integer e = 0;
  DisableAlign();
  try {
    if (TZCLDockControl* n = C->GetNeighbour(Side)) {
      // Whichever of the two shrinks sets the limit. If the right edge is dragged by 50 and the
      // neighbour is 100 wide with a minimum of 84, it can give 16: C grows by 16, the neighbour
      // shrinks by 16, and 16 is returned.
      TZCLDockControl* z = sign * Delta <= 0 ? C : n;
      const Integer a = std::min(std::abs(Delta), std::max(Integer(0), size(z) - z->GetMinSize()));
      e = Delta < 0 ? -a : a;
      change(C, sign * e);
      change(n, -sign * e);
    } else {
      const Integer groupSize = horz ? GetClientWidth() : GetClientHeight();
      // Without a neighbour the middle area gives way. The size stays within the group's client
      // area, but the minimum wins if the group is smaller than that.
      const Integer newSize = std::max(std::min(size(C) + sign * Delta, groupSize), C->GetMinSize());
      e = sign * (newSize - size(C));
      change(C, newSize - size(C));
    }
    // The new sizes are stored for the whole group and not just for the two controls: the next
    // layout starts from custom sizes and would otherwise shift children that had been shrunk to
    // fit.
    for (TControl* c : GetControls())
      if (auto* d = dynamic_cast<TZCLDockControl*>(c)) d->StoreCustomSize();
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
  return e;
}

void TZCLDockGroup::GetTabOrderList(std::vector<TWinControl*>& List) {
  // The Tab key follows the child order, so the children are sorted into screen order first.
  if (FLayout != Tabbed) NormalizeChildOrder();
  inherited::GetTabOrderList(List);
}

TCursor TZCLDockGroup::GetCursorAt(const TPoint& Point) {
  if (FLayout == Tabbed && FDragMode == TZCLDockDragMode::None) {
    if (FDragTab) return crDefault;
    const Integer i = TabAt(Point);
    if (i >= 0 && i != FActiveTabIndex) return crHandPoint;
  }
  return inherited::GetCursorAt(Point);
}

void TZCLDockGroup::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FLayout == Tabbed && !GetComponentState().Contains(csDesigning)) {
    const Integer i = TabAt(TPoint(X, Y));
    if (i >= 0) {
      // Taken before the active index changes, because the realignment rebuilds FTabs.
      TZCLDockControl* c = FTabs[size_t(i)].Control;
      SetActiveControlIndex(ChildIndex(c));
      // From here on the group drags a tab. The inherited handler is skipped, so a press on a tab
      // starts no edge resize.
      FDragTab = c;
      WatchEscape();
      SetCaptureControl(this);
      return;
    }
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TZCLDockGroup::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FDragTab && Shift.Contains(ssLeft)) {
    const Integer i = TabAt(TPoint(X, Y));
    if (i >= 0 && FTabs[size_t(i)].Control != FDragTab) {
      const TRect b = FTabs[size_t(i)].Bounds;
      const Integer from = ChildIndex(FDragTab);
      const Integer to = ChildIndex(FTabs[size_t(i)].Control);
      const bool right = to > from;
      // The tabs change places only when the mouse has passed the middle of the other tab in the
      // direction of the move. Without this, a narrow tab dragged over a wide one would swap back
      // and forth with each mouse move.
      if ((right && X > b.CenterPoint().X) || (!right && X < b.CenterPoint().X)) {
        SetChildOrder(FDragTab, to);
        // The dragged page stays active, just under its new index, so the field is set directly
        // and the realignment rebuilds the tabs.
        FActiveControlIndex = to;
        Realign();
      }
    }
    return;
  }
  inherited::MouseMove(Shift, X, Y);
}

void TZCLDockGroup::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FDragTab) {
    FDragTab = nullptr;
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    return;
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

// Ends a tab drag and leaves the tabs in the order reached so far; the inherited handler then ends
// a docking or resize drag.
void TZCLDockGroup::CMCancelMode(TMessage& Message) {
  if (FDragTab && GetCaptureControl() == this) SetCaptureControl(nullptr);
  FDragTab = nullptr;
  InheritedMessage(inherited::MessageTable(), Message);
}

// Simplifies the tree after a change. An inner group with one child is replaced by that child, an
// empty one is removed, and a top group takes over the contents of a nested group that is its
// single child.
void TZCLDockGroup::CMDockingPack(TMessage& Message) {
  if (IsPinned()) return;
  TZCLDockGroup* parent = GetParentGroup();
  if (!IsTopGroup() && parent) {
    // A side-bar tab still names this group as the place to return to, so it must survive even
    // when it is empty.
    if (FPinRefCount > 0) return;
    const Integer count = GetControlCount();
    if (count == 1) {
      TZCLDockControl* child = GetDockControl(0);
      const Integer index = ChildIndex(this);
      parent->DisableAlign();
      try {
        // The child takes over the size, place and align of the group, so the picture on screen
        // stays the same.
        child->FCustomWidth = FCustomWidth;
        child->FCustomHeight = FCustomHeight;
        parent->InsertDockControl(child, index, GetAlign());
      } catch (...) {
        parent->EnableAlign();
        throw;
      }
      ReleaseControl(this);
      parent->EnableAlign();
      return;
    }
    if (count == 0) {
      ReleaseControl(this);
      return;
    }
    // WParam 0 hands the request on to the parent. PackTree sends 1 because it visits the parents
    // itself.
    if (Message.WParam == 0) parent->Perform(CM_DOCKING_PACK, 0, 0);
    return;
  }
  // A top group with one child.
  if (GetControlCount() != 1 || (dynamic_cast<TZCLDockSite*>(this) && GetControl(0)->GetAlign() == alCustom)) return;
  // One child needs no tabs. SetLayout also resets the active index.
  if (FLayout == Tabbed) SetLayout(Horizontal);
  if (auto* child = dynamic_cast<TZCLDockGroup*>(GetControl(0))) {
    DisableAlign();
    try {
      // Always takes the first child: each SetParent removes it from the nested group, which keeps
      // the order and ends the loop.
      while (child->GetControlCount() > 0) {
        auto* c = child->GetDockControl(0);
        c->FAligning = true;
        c->SetParent(this);
        c->FAligning = false;
      }
      // Set directly, because SetLayout would reset the active index. The moved children stand
      // behind the nested group; once it is detached they start at index 0, so the index taken
      // over from it fits.
      FLayout = child->GetLayout();
      FActiveControlIndex = child->GetActiveControlIndex();
      ReleaseControl(child);
    } catch (...) {
      EnableAlign();
      throw;
    }
    EnableAlign();
  }
}

// Setting the index to itself sends it through CorrectedIndex again, measured against the children
// there are now.
void TZCLDockGroup::CMDockingUpdateActive(TMessage&) { SetActiveControlIndex(FActiveControlIndex); }

void TZCLDockGroup::CMDockingTextChanged(TMessage& Message) {
  if (FLayout == Tabbed) Realign();
  // Passed on with this group as the sender, because its own text is made of the texts of its
  // children and has changed too.
  if (GetParent()) GetParent()->Perform(CM_DOCKING_TEXT_CHANGED, 0, reinterpret_cast<LPARAM>(this));
  Message.Result = 1;
}

// The group is visible as long as one of its children is. Its own change is announced to its
// parent in the same way, so the news climbs until a group keeps its state. With LParam 0 the
// message just asks for a new count.
void TZCLDockGroup::CMDockingVisibility(TMessage& Message) {
  if (Message.WParam == 0 && Message.LParam != 0 && FLayout != Tabbed &&
      reinterpret_cast<TControl*>(Message.LParam) == GetActiveControl())
    FActiveControlIndex = -1;
  SetVisible(GetVisibleChildCount() > 0 ||
             // the child announcing itself visible is not yet counted
             (Message.WParam == 1 && Message.LParam != 0 &&
              reinterpret_cast<TControl*>(Message.LParam)->GetAlign() != alCustom));
  Realign();
}

void TZCLDockGroup::CMControlListChange(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // Posted, so the titles are rebuilt after the list has finished changing.
  if (HandleAllocated()) PostMessage(GetHandle(), CM_DOCKING_TEXT_CHANGED, 0, 0);
  // A removed dock control; the change of a control nested deeper inside a panel travels up the
  // parents too, and names a control that is none of the group's.
  if (Message.LParam == 0 && Message.WParam != 0)
    if (auto* removed = dynamic_cast<TZCLDockControl*>(reinterpret_cast<TControl*>(Message.WParam)))
      Perform(CM_DOCKING_VISIBILITY, 0, reinterpret_cast<LPARAM>(removed));
}

void TZCLDockGroup::Paint() {
  TCanvas* canvas = GetCanvas();
  TZCLStyleDocking* style = GetDockStyle();
  if (!FContentRect.IsEmpty()) style->Draw(canvas, FContentRect, false, TZCLBorders{});
  if (FLayout != Tabbed || FTabArea.IsEmpty()) return;
  TRect strip(FLayoutRect.Left, FTabArea.Top, FLayoutRect.Right, FLayoutRect.Bottom);
  FillRectAlpha(canvas, strip, style->GetColorContent1()->GetValue());
  const TAlphaColor tabArea = style->GetTabArea()->GetValue();
  const Integer saved = SaveDC(canvas->GetHandle());
  // The active tab is painted first and then cut out of the clip region, so the fill and frame of
  // the strip cannot paint over it.
  if (FActiveTabIndex >= 0 && FActiveTabIndex < Integer(FTabs.size())) {
    const TTab& tab = FTabs[size_t(FActiveTabIndex)];
    if (tabArea != claNone) FillRectAlpha(canvas, tab.Bounds, style->GetColorContent1()->GetValue());
    // There is no top border: the tab hangs from the page above and merges with it.
    DrawDoubleFrameAlpha(canvas, tab.Bounds, style->GetColorBorder1()->GetValue(), style->GetColorBorder2()->GetValue(),
                         TZCLBorders{mLeft, mRight, mBottom});
    DrawTabText(canvas, tab, true);
    ExcludeClipRect(canvas->GetHandle(), tab.Bounds.Left, tab.Bounds.Top, tab.Bounds.Right, tab.Bounds.Bottom);
  }
  const TRect m = GetContentMargins();
  const TRect inner(strip.Left + m.Left, strip.Top, strip.Right - m.Right, strip.Bottom - m.Bottom);
  if (tabArea != claNone) FillRectAlpha(canvas, inner, tabArea);
  DrawDoubleFrameAlpha(canvas, inner, style->GetColorBorder1()->GetValue(), style->GetColorBorder2()->GetValue(),
                       TZCLBorders{mLeft, mTop, mRight, mBottom});
  for (size_t i = 0; i < FTabs.size(); ++i)
    if (Integer(i) != FActiveTabIndex) DrawTabText(canvas, FTabs[i], false);
  RestoreDC(canvas->GetHandle(), saved);
}

void TZCLDockGroup::DrawTabText(TCanvas* Canvas, const TTab& Tab, bool Active) {
  TZCLStyleDocking* style = GetDockStyle();
  AssignCanvasFont(Canvas, Active ? style->GetTabFontActive() : style->GetTabFont());
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TextDraw(Canvas, Tab.Control->ToString(), Deflate(Tab.Bounds, style->GetTabPadding()), taCenter, taVerticalCenter,
           true);
}

// ---- panel ------------------------------------------------------------------------------------

const TMessageTable& TZCLDockPanel::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_TEXTCHANGED, &TZCLDockPanel::CMTextChanged)});
  return table;
}

TZCLDockPanel::TZCLDockPanel(TComponent* AOwner) : TZCLDockControl(AOwner) {
  TControlStyle style = GetControlStyle();
  // Turned on again after the base constructor switched it off. With csSetCaption the caption
  // follows the component name until it is set on its own.
  style.Include(csCaptureMouse);
  style.Include(csSetCaption);
  SetControlStyle(style);
  SetFocusOnClick(true);
}

void TZCLDockPanel::DeclareProperties(TClassDeclaration<TZCLDockPanel>& D) {
  D.Property(u"Caption", &TZCLDockPanel::GetCaption, &TZCLDockPanel::SetCaption);
  D.Property(u"ShowCaption", &TZCLDockPanel::GetShowCaption, &TZCLDockPanel::SetShowCaption).Default(true);
  D.Property(u"Style", &TZCLDockPanel::GetStyle, &TZCLDockPanel::SetStyle);
}

void TZCLDockPanel::SetShowCaption(bool Value) {
  if (Value == FShowCaption) return;
  FShowCaption = Value;
  // No bounds change here, so the group would not call AfterAlign; it is called directly to work
  // out the caption rectangles anew.
  AfterAlign();
  Realign();
  Invalidate();
}

void TZCLDockPanel::SetParent(TWinControl* AParent) {
  // Null is let through, because detaching a panel is allowed. A floating panel also sits in a
  // group, namely the one of its window.
  if (AParent && !dynamic_cast<TZCLDockGroup*>(AParent))
    throw EInvalidInsert(u"DockPanel can be hosted on DockGroup only");
  inherited::SetParent(AParent);
}

void TZCLDockPanel::ValidateInsert(TComponent* AComponent) {
  if (dynamic_cast<TZCLDockControl*>(AComponent)) throw EInvalidInsert(u"DockControls are not allowed here");
  inherited::ValidateInsert(AComponent);
}

// A panel counts as pinned too when the tabbed group around it is pinned as a whole.
bool TZCLDockPanel::IsPinned() {
  if (inherited::IsPinned()) return true;
  TZCLDockGroup* group = GetParentGroup();
  return group && group->GetLayout() == Tabbed && group->IsPinned();
}

bool TZCLDockPanel::CanPin() {
  if (IsPinned()) return true;
  TZCLDockSite* site = GetDockSite();
  if (!site) return false;
  // A page directly in a tabbed site gets no pin button. Outside a site, as in a floating window,
  // there are no side bars to pin to.
  return !(GetParent() == site && site->GetLayout() == Tabbed);
}

TRect TZCLDockPanel::GetContentMargins() {
  TRect m = inherited::GetContentMargins();
  TZCLDockGroup* group = GetParentGroup();
  // With tabs below, the frame is pushed 2 pixels past the lower edge of the panel, where its
  // bottom line is cut off. Page and tab strip then look like one piece.
  if (group && group->GetLayout() == Tabbed && !group->GetTabAreaRect().IsEmpty() && !IsPinned()) m.Bottom = -2;
  return m;
}

// A lone visible panel in a floating window goes without frame and caption, since the window draws
// a title bar of its own. With tabs below it the frame is kept.
bool TZCLDockPanel::IsFramed() {
  TZCLDockGroup* group = GetParentGroup();
  if (!group) return true;
  if (group->GetLayout() == Tabbed && !group->GetTabAreaRect().IsEmpty()) return true;
  return !(dynamic_cast<TZCLFloatDockForm*>(group->GetParent()) && group->GetVisibleChildCount() == 1 && GetVisible());
}

// Derives the caption, its buttons and its text area from the size the group has just set.
// Painting and hit testing only read these rectangles.
void TZCLDockPanel::AfterAlign() {
  inherited::AfterAlign();
  const Integer oldBottom = FCaptionRect.Bottom;
  for (TRect& b : FButtons) b = TRect();
  FCaptionRect = FCaptionTextRect = TRect();
  if (HasCaptionBar() && GetDockStyle()) {
    const TRect inner = Deflate(GetClientRect(), GetContentMargins());
    FCaptionRect = TRect(inner.Left, inner.Top, inner.Right, inner.Top + GetDockStyle()->GetDockHeaderHeight());
    GetDockStyle()->CalculateCaptionBar(FCaptionRect, CanPin(), FButtons, FCaptionTextRect);
  }
  // The content starts below the caption: the panel's own children move with it, also while the
  // group places the panel (as it does when a layout is restored).
  if (FCaptionRect.Bottom != oldBottom && !GetAligning()) Realign();
}

// The space between the panel's edge and its content: the margins plus 2 for the frame. With
// margins of 3 and a header of 22 the caption ends at 25, so the content starts at 26 from the top
// and 5 from the left.
TRect TZCLDockPanel::GetContentOffset() {
  if (!IsFramed()) return TRect();
  TRect m = GetContentMargins();
  m = TRect(m.Left + 2, m.Top + 2, m.Right + 2, m.Bottom + 2);
  if (!FCaptionRect.IsEmpty()) m.Top = FCaptionRect.Bottom + 1;
  return m;
}

Integer TZCLDockPanel::ButtonAt(const TPoint& P) const {
  for (Integer i = 0; i < 3; ++i)
    if (!FButtons[i].IsEmpty() && FButtons[i].Contains(P)) return i;
  return -1;
}

void TZCLDockPanel::SetHotButton(Integer Value) {
  if (Value == FHotButton) return;
  FHotButton = Value;
  InvalidateRect(FCaptionRect);
}

TCursor TZCLDockPanel::GetCursorAt(const TPoint& Point) {
  if (FDragMode == TZCLDockDragMode::None && ButtonAt(Point) >= 0) return crHandPoint;
  return inherited::GetCursorAt(Point);
}

void TZCLDockPanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TPoint p(X, Y);
  SetHotButton(ButtonAt(p));
  if (Button == TMouseButton::Left && FHotButton >= 0) {
    FPressedButton = FHotButton;
    SetCaptureControl(this);
    InvalidateRect(FCaptionRect);
    // Calls past the dock control's handler on purpose: a press on a button must not start an edge
    // resize or count as a click for the side bars.
    TZCLCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  inherited::MouseDown(Button, Shift, X, Y);
  // Tested after the inherited call, which may have started resizing an edge; then no docking drag
  // begins.
  if (Button == TMouseButton::Left && FDragMode == TZCLDockDragMode::None && FCaptionRect.Contains(p) && CanDrag())
    StartDockingDrag(p);
}

void TZCLDockPanel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  SetHotButton(FDragMode == TZCLDockDragMode::None ? ButtonAt(TPoint(X, Y)) : -1);
  inherited::MouseMove(Shift, X, Y);
}

void TZCLDockPanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FPressedButton >= 0) {
    const Integer pressed = FPressedButton;
    // The pressed state and the capture are cleared before the click is carried out, as the click
    // can hide the panel or move it to another parent.
    FPressedButton = -1;
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    InvalidateRect(FCaptionRect);
    // As with ordinary buttons, the click counts only if the mouse is released over the button
    // that was pressed.
    if (ButtonAt(TPoint(X, Y)) == pressed) ClickButton(pressed);
    return;
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TZCLDockPanel::MouseLeave() {
  inherited::MouseLeave();
  SetHotButton(-1);
}

// Button 0 hides the panel, button 2 pins or unpins it. Hiding goes through the visibility
// message, so a group that loses its last visible child disappears with it.
void TZCLDockPanel::ClickButton(Integer Index) {
  if (Index == 0) {
    SetVisible(false);
    return;
  }
  if (Index != 2) return;
  TZCLDockGroup* group = GetParentGroup();
  // In a tabbed group the whole group is pinned, not the single page. The site itself cannot be
  // pinned, so there the panel is the target.
  TZCLDockControl* target = group && group->GetLayout() == Tabbed && !dynamic_cast<TZCLDockSite*>(group)
                                ? static_cast<TZCLDockControl*>(group)
                                : this;
  if (target->GetSideBar()) {
    target->SetSideBar(nullptr);
    return;
  }
  if (IsPinned()) {
    // Inside a pinned tabbed group: the group is the pinned one.
    if (group && group->GetSideBar()) group->SetSideBar(nullptr);
    return;
  }
  if (TZCLDockSite* site = GetDockSite()) {
    // The popup takes its extent from the custom size, so the size on screen is stored before the
    // control leaves its group.
    target->StoreCustomSize();
    target->SetSideBar(site->GetSideBars()->ChooseBar(this));
  }
}

void TZCLDockPanel::CMTextChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (GetParent()) GetParent()->Perform(CM_DOCKING_TEXT_CHANGED, 0, reinterpret_cast<LPARAM>(this));
  Invalidate();
}

void TZCLDockPanel::Paint() {
  TCanvas* canvas = GetCanvas();
  TZCLStyleDocking* style = GetDockStyle();
  style->Draw(canvas, GetClientRect(), false, TZCLBorders{});
  if (IsFramed()) {
    const TRect frame = Deflate(GetClientRect(), GetContentMargins());
    DrawDoubleFrameAlpha(canvas, frame, style->GetColorBorder1()->GetValue(), style->GetColorBorder2()->GetValue(),
                         TZCLBorders{mLeft, mTop, mRight, mBottom});
    if (!FCaptionRect.IsEmpty())
      style->DrawCaptionBar(canvas, FCaptionRect, FCaptionTextRect, GetCaption(), FButtons, FHotButton, FPressedButton,
                            IsPinned());
  }
  // In the designer a hidden panel stays visible but darkened: black with an alpha of 30 out of
  // 255, about 12 %.
  if (GetComponentState().Contains(csDesigning) && !GetVisible())
    FillRectAlpha(canvas, GetClientRect(), TAlphaColor(30u << 24));
}

void TZCLDockPanel::LayoutLoad(TZCLXMLNode* Node) {
  inherited::LayoutLoad(Node);
  // The attribute is written only for a hidden panel, so a missing one means visible.
  SetVisible(ReadLayoutBool(Node, u"visible", true));
}

void TZCLDockPanel::LayoutSave(TZCLXMLNode* Node) {
  // The name is what LayoutLoad looks the panel up by in its owner; without one the entry could
  // not be matched again.
  if (GetName().empty()) throw EInvalidOperation(ClassName() + u".Name must be set!");
  Node->GetAttributes()->AddString(u"name", GetName());
  inherited::LayoutSave(Node);
  if (!GetVisible()) Node->GetAttributes()->AddString(u"visible", u"0");
}

// ---- group layout file ------------------------------------------------------------------------

void TZCLDockGroup::LayoutSave(TZCLXMLNode* Node) {
  Node->GetAttributes()->AddString(u"layout", LayoutNames[FLayout]);
  inherited::LayoutSave(Node);
  // Groups carry an id and panels a name. LayoutLoad tells them apart by the name attribute.
  Node->GetAttributes()->AddString(u"id", GetName());
  if (FActiveControlIndex >= 0) Node->GetAttributes()->AddInteger(u"idx", FActiveControlIndex);
  // Pinned controls are children of the site and are written here too, in child order. The side
  // bars refer to them by that position.
  for (TControl* c : GetControls())
    if (auto* d = dynamic_cast<TZCLDockControl*>(c)) d->LayoutSave(Node->Add(u"item"));
}

// Panels already exist and are looked up by name in the owner, whereas groups are created from the
// file. An entry whose panel is not found is skipped.
void TZCLDockGroup::LayoutLoad(TZCLXMLNode* Node) {
  DisableAlign();
  try {
    inherited::LayoutLoad(Node);
    SetLayout(ReadLayout(Node, FLayout));
    TComponent* owner = GetOwner();
    for (Integer i = 0; i < Node->GetCount(); ++i) {
      TZCLXMLNode* child = Node->GetNode(i);
      String name;
      if (child->GetAttributes()->TryGetValue(u"name", name)) {
        auto* panel = owner ? dynamic_cast<TZCLDockPanel*>(owner->FindComponent(name)) : nullptr;
        if (!panel) continue;
        panel->FAligning = true;
        panel->SetParent(this);
        panel->FAligning = false;
        panel->LayoutLoad(child);
        // Each entry moves to its own position, so children the file does not mention end up
        // behind the listed ones. Skipped entries make the list shorter, hence the limit.
        SetChildOrder(panel, std::min(i, GetControlCount() - 1));
      } else {
        auto* group = Create<TZCLDockGroup>(owner);
        String id;
        if (child->GetAttributes()->TryGetValue(u"id", id) && !id.empty()) {
          try {
            group->SetName(id);
          } catch (const Exception&) {
            // A name in use or not an identifier: the created one stays.
          }
        }
        group->FAligning = true;
        group->SetParent(this);
        group->FAligning = false;
        // Copied before the nested group loads its children, so that groups deeper down get the
        // style in turn.
        group->GetDockStyle()->Assign(GetDockStyle());
        group->LayoutLoad(child);
        SetChildOrder(group, std::min(i, GetControlCount() - 1));
      }
    }
    // -2 is no valid index, so the following call sees a change and realigns even when the file
    // gives -1.
    FActiveControlIndex = -2;
    SetActiveControlIndex(ReadInt(Node, u"idx", -1));
    Perform(CM_DOCKING_VISIBILITY, 0, 0);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// ---- side-bar tabs ----------------------------------------------------------------------------

TZCLDockSiteSideBarTab::TZCLDockSiteSideBarTab(TZCLDockSiteSideBar* ABar, TZCLDockControl* AControl)
    : TComponent(nullptr), FBar(ABar), FControl(AControl) {
  // The tab is told when the control is freed and then clears its pointer.
  FControl->FreeNotification(this);
}

TZCLDockSiteSideBarTab::~TZCLDockSiteSideBarTab() {
  SetReturnGroup(nullptr);
  if (FControl) FControl->RemoveFreeNotification(this);
}

// The count on the group keeps CMDockingPack from removing it while a pinned control may come
// back. Each increase is matched by the decrease when the tab gets another group or is destroyed.
void TZCLDockSiteSideBarTab::SetReturnGroup(TZCLDockGroup* Value) {
  if (Value == FReturnGroup) return;
  if (FReturnGroup) {
    --FReturnGroup->FPinRefCount;
    FReturnGroup->RemoveFreeNotification(this);
  }
  FReturnGroup = Value;
  if (FReturnGroup) {
    ++FReturnGroup->FPinRefCount;
    FReturnGroup->FreeNotification(this);
  }
}

void TZCLDockSiteSideBarTab::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Only the pointer is cleared: the group is being freed, so its count no longer matters.
  if (AComponent == FReturnGroup) FReturnGroup = nullptr;
  if (AComponent == FControl) FControl = nullptr;
}

// Puts the control back at the place noted when it was pinned. If the return group is gone or
// being destroyed, the site takes its place. A control or bar that is being destroyed is left
// alone.
void TZCLDockSiteSideBarTab::Restore() {
  if (!FControl || FControl->GetComponentState().Contains(csDestroying) || FBar->FDestroying) return;
  TZCLDockGroup* target = FReturnGroup;
  if (!target || target->GetComponentState().Contains(csDestroying)) target = FBar->GetSite();
  if (!target) return;
  target->InsertDockControl(FControl, ReturnIndex, ReturnAlign);
  FControl->SetVisible(true);
}

// ---- side bar ---------------------------------------------------------------------------------

TZCLDockSiteSideBar::TZCLDockSiteSideBar(TZCLDockSiteSideBars* ABars, Integer ASide)
    : TComponent(nullptr), FBars(ABars), FSide(ASide) {}

TZCLDockSiteSideBar::~TZCLDockSiteSideBar() {
  // Set first, so that Unpin, Notification and Restore return at once while the list is being
  // emptied.
  FDestroying = true;
  for (TZCLDockSiteSideBarTab* tab : FTabs) {
    if (TZCLDockControl* c = tab->GetControl()) {
      c->RemoveFreeNotification(this);
      c->FSideBar = nullptr;
    }
    Free(tab);
  }
  FTabs.clear();
}

TZCLDockSite* TZCLDockSiteSideBar::GetSite() const { return FBars->GetSite(); }

TZCLDockSiteSideBarTab* TZCLDockSiteSideBar::FindTab(TZCLDockControl* Control) const {
  for (TZCLDockSiteSideBarTab* tab : FTabs)
    if (tab->GetControl() == Control) return tab;
  return nullptr;
}

// Turns a docked control into a hidden child of the site with a tab in this bar. It becomes
// visible again only as a popup, or when it is unpinned.
void TZCLDockSiteSideBar::Pin(TZCLDockControl* Control) {
  if (dynamic_cast<TZCLDockSite*>(Control)) throw EInvalidArgument(u"Unable to pin DockSite to side bar");
  if (FindTab(Control) || Control->FSideBar) throw EInvalidArgument(u"The controls is already pinned");
  TZCLDockSite* site = GetSite();
  site->DisableAlign();
  try {
    auto* tab = new TZCLDockSiteSideBarTab(this, Control);
    // Align, index and group are noted before the move, which overwrites them. A control without a
    // parent has index -1, stored as 0.
    tab->ReturnAlign = Control->GetAlign();
    tab->ReturnIndex = std::max(ChildIndex(Control), Integer(0));
    tab->SetReturnGroup(Control->GetParentGroup());
    FTabs.push_back(tab);
    Control->FSideBar = this;
    Control->FreeNotification(this);
    TZCLDockGroup* old = Control->GetParentGroup();
    // Under the site with alCustom the control takes no part in the layout; the site places it by
    // itself when its tab is shown.
    Control->FAligning = true;
    Control->SetParent(site);
    Control->SetAlign(alCustom);
    Control->FAligning = false;
    Control->SetVisible(false);
    // The old group counts again and hides itself if nothing visible is left. It is not removed,
    // because the tab holds a reference to it.
    if (old && old != site) old->Perform(CM_DOCKING_VISIBILITY, 0, 0);
    FBars->Changed();
  } catch (...) {
    Control->FAligning = false;
    site->EnableAlign();
    throw;
  }
  site->EnableAlign();
}

void TZCLDockSiteSideBar::Unpin(TZCLDockControl* Control) {
  if (FDestroying) return;
  auto it = std::find_if(FTabs.begin(), FTabs.end(), [Control](auto* t) { return t->GetControl() == Control; });
  if (it == FTabs.end()) return;
  TZCLDockSiteSideBarTab* tab = *it;
  // The popup is closed while its tab still exists.
  if (FBars->GetShownTab() == tab) FBars->ShowTab(nullptr, false);
  // Cleared before Restore: a control that still had a bar would be taken for a popup by the site
  // when it becomes visible.
  Control->FSideBar = nullptr;
  Control->RemoveFreeNotification(this);
  tab->Restore();
  // Looked up again and not erased through the earlier iterator, as the calls in between may have
  // changed the list.
  FTabs.erase(std::find(FTabs.begin(), FTabs.end(), tab));
  Free(tab);
  FBars->Changed();
}

void TZCLDockSiteSideBar::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The control is being freed, so its tab goes without putting anything back.
  if (Operation != opRemove || FDestroying) return;
  auto it = std::find_if(FTabs.begin(), FTabs.end(), [AComponent](auto* t) { return t->GetControl() == AComponent; });
  if (it == FTabs.end()) return;
  TZCLDockSiteSideBarTab* tab = *it;
  if (FBars->GetShownTab() == tab) FBars->ShowTab(nullptr, false);
  FTabs.erase(it);
  Free(tab);
  FBars->Changed();
}

void TZCLDockSiteSideBar::Calculate() {
  const bool horz = FSide == 1 || FSide == 3;
  TRect r = FBounds;
  // Bars span the full length of the site and overlap in the corners, so the tabs keep clear of
  // both ends by the thickness of the bar. On a bar of 800 x 24 they lie between 24 and 776.
  if (horz) {
    r.Left += FBounds.Height();
    r.Right -= FBounds.Height();
  } else {
    r.Top += FBounds.Width();
    r.Bottom -= FBounds.Width();
  }
  TZCLStyleDockSite* style = GetSite()->GetStyle();
  TZCLAutoSizeCalculator calc;
  for (TZCLDockSiteSideBarTab* tab : FTabs) {
    const Integer w = style->GetSideBarTabWidth(tab->GetControl() ? tab->GetControl()->ToString() : String());
    calc.Add(w, 4, w, true);
  }
  calc.AvailableSize = horz ? r.Width() : r.Height();
  calc.Calculate();
  Integer pos = horz ? r.Left : r.Top;
  for (size_t i = 0; i < FTabs.size(); ++i) {
    const Integer size = calc.GetItem(Integer(i))->Size;
    FTabs[i]->Bounds = horz ? TRect(pos, FBounds.Top, pos + size, FBounds.Bottom)
                            : TRect(FBounds.Left, pos, FBounds.Right, pos + size);
    // Tabs overlap by one pixel and so share a border line: after a tab from 24 to 104 the next
    // one starts at 103.
    pos += size - 1;
  }
}

TZCLDockSiteSideBarTab* TZCLDockSiteSideBar::TabAt(const TPoint& P) const {
  for (TZCLDockSiteSideBarTab* tab : FTabs)
    if (tab->Bounds.Contains(P)) return tab;
  return nullptr;
}

void TZCLDockSiteSideBar::Draw(TCanvas* Canvas) {
  if (FTabs.empty() || FBounds.IsEmpty()) return;
  TZCLStyleDockSite* style = GetSite()->GetStyle();
  FillRectAlpha(Canvas, FBounds, style->GetSideBar()->GetValue());
  for (TZCLDockSiteSideBarTab* tab : FTabs) {
    const bool shown = FBars->GetShownTab() == tab;
    // The margin facing the window edge is cut off.
    TRect r = tab->Bounds;
    const TRect m = ScaleRectByDPI(style->GetSideBarTab()->GetContentOffsets(), GetSite()->GetCurrentPPI());
    TRect drawn = r;
    if (FSide == 0) drawn.Left -= m.Left;
    if (FSide == 1) drawn.Top -= m.Top;
    if (FSide == 2) drawn.Right += m.Right;
    if (FSide == 3) drawn.Bottom += m.Bottom;
    const Integer saved = SaveDC(Canvas->GetHandle());
    // The picture is drawn larger than the tab, and the clipping cuts the part that sticks out.
    IntersectClipRect(Canvas->GetHandle(), r.Left, r.Top, r.Right, r.Bottom);
    style->GetSideBarTab()->Draw(Canvas, drawn, shown ? 3 : 2);
    AssignCanvasFont(Canvas, shown ? style->GetSideBarTabFontActive() : style->GetSideBarTabFont());
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    const String text = tab->GetControl() ? tab->GetControl()->ToString() : String();
    if (FSide == 0 || FSide == 2)
      TextDrawVertical(Canvas, text, r, taCenter, taVerticalCenter, true);
    else
      TextDraw(Canvas, text, r, taCenter, taVerticalCenter, true);
    RestoreDC(Canvas->GetHandle(), saved);
  }
}

void TZCLDockSiteSideBar::LayoutSave(TZCLXMLNode* Node) {
  TZCLDockSite* site = GetSite();
  for (TZCLDockSiteSideBarTab* tab : FTabs) {
    TZCLXMLNode* item = Node->Add(u"item");
    // The control is identified by its position among the site's children, which the embedded part
    // of the file restores in the same order. The nested node holds the place to return to.
    item->GetAttributes()->AddInteger(u"idx", ChildIndex(tab->GetControl()));
    TZCLXMLNode* pos = item->Add(u"pos");
    // Without a named return group no id is written, and after loading the control returns to the
    // site.
    if (tab->GetReturnGroup() && !tab->GetReturnGroup()->GetName().empty())
      pos->GetAttributes()->AddString(u"id", tab->GetReturnGroup()->GetName());
    pos->GetAttributes()->AddInteger(u"idx", tab->ReturnIndex);
    pos->GetAttributes()->AddString(u"align", AlignName(tab->ReturnAlign));
  }
  (void)site;
}

void TZCLDockSiteSideBar::LayoutLoad(TZCLXMLNode* Node) {
  TZCLDockSite* site = GetSite();
  for (Integer i = 0; i < Node->GetCount(); ++i) {
    TZCLXMLNode* item = Node->GetNode(i);
    const Integer idx = ReadInt(item, u"idx", -1);
    if (idx < 0 || idx >= site->GetControlCount()) continue;
    auto* control = dynamic_cast<TZCLDockControl*>(site->GetControl(idx));
    if (!control || control->GetSideBar()) continue;
    Pin(control);
    // Pin has just appended this tab. It noted the present place under the site, which is replaced
    // by the place from the file.
    TZCLDockSiteSideBarTab* tab = FTabs.back();
    if (TZCLXMLNode* pos = item->GetNode(0)) {
      tab->ReturnAlign = ReadAlign(pos, tab->ReturnAlign);
      tab->ReturnIndex = ReadInt(pos, u"idx", 0);
      String id;
      TComponent* owner = site->GetOwner();
      TZCLDockGroup* group = nullptr;
      if (pos->GetAttributes()->TryGetValue(u"id", id) && owner)
        group = dynamic_cast<TZCLDockGroup*>(owner->FindComponent(id));
      tab->SetReturnGroup(group);
    } else {
      tab->SetReturnGroup(nullptr);
    }
  }
}

// ---- side bars --------------------------------------------------------------------------------

TZCLDockSiteSideBars::TZCLDockSiteSideBars(TZCLDockSite* ASite) : FSite(ASite) {
  for (Integer side = 0; side < 4; ++side) FBars[side] = new TZCLDockSiteSideBar(this, side);
  FHideTimer = new TZCLTimer(TNotifyEvent(this, &TZCLDockSiteSideBars::HideTimerTick), 500, false);
  FHoverTimer = new TZCLTimer(TNotifyEvent(this, &TZCLDockSiteSideBars::HoverTimerTick), 300, false);
}

TZCLDockSiteSideBars::~TZCLDockSiteSideBars() {
  // The animation goes first because it calls back into this object.
  FreeAnimation();
  Free(FHideTimer);
  Free(FHoverTimer);
  FShownTab = nullptr;
  for (auto*& bar : FBars) {
    Free(bar);
    bar = nullptr;
  }
}

void TZCLDockSiteSideBars::FreeAnimation() {
  if (!FAnimation) return;
  TZCLAnimation* a = FAnimation;
  // The field is cleared before the object is freed, so a call arriving during the destruction
  // finds no animation.
  FAnimation = nullptr;
  FAnimationDone = false;
  Free(a);
}

// A bar without tabs has no thickness. R shrinks to what is left for the groups: for 800 x 600
// with tabs 25 thick at the left and bottom, R becomes 25, 0, 800, 575.
void TZCLDockSiteSideBars::Calculate(TRect& R) {
  const Integer t = FSite->GetStyle()->GetTabHeight();
  auto thickness = [&](Integer side) { return FBars[side]->GetTabCount() > 0 ? t : 0; };
  FBars[3]->FBounds = TRect(R.Left, R.Bottom - thickness(3), R.Right, R.Bottom);
  FBars[0]->FBounds = TRect(R.Left, R.Top, R.Left + thickness(0), R.Bottom);
  FBars[2]->FBounds = TRect(R.Right - thickness(2), R.Top, R.Right, R.Bottom);
  FBars[1]->FBounds = TRect(R.Left, R.Top, R.Right, R.Top + thickness(1));
  R = TRect(FBars[0]->FBounds.Right, FBars[1]->FBounds.Bottom, FBars[2]->FBounds.Left, FBars[3]->FBounds.Top);
  for (auto* bar : FBars) bar->Calculate();
}

void TZCLDockSiteSideBars::Draw(TCanvas* Canvas) {
  for (auto* bar : FBars) bar->Draw(Canvas);
}

TZCLDockSiteSideBar* TZCLDockSiteSideBars::BarAt(const TPoint& P) const {
  for (auto* bar : FBars)
    if (bar->GetTabCount() > 0 && bar->GetBounds().Contains(P)) return bar;
  return nullptr;
}

// The bar follows the place in the group: in a horizontal group leading goes left and trailing
// right, otherwise top and bottom. Fill children go to the bottom bar.
TZCLDockSiteSideBar* TZCLDockSiteSideBars::ChooseBar(TZCLDockPanel* Panel) {
  const TAlign a = Panel->GetAlign();
  if (TZCLDockGroup* group = Panel->GetParentGroup()) {
    const bool horz = group->GetLayout() == Horizontal;
    if (IsLeading(a)) return FBars[horz ? 0 : 1];
    if (IsTrailing(a)) return FBars[horz ? 2 : 3];
    return FBars[3];
  }
  if (a == alTop) return FBars[1];
  if (a == alLeft) return FBars[0];
  if (a == alRight) return FBars[2];
  return FBars[3];
}

TRect TZCLDockSiteSideBars::GetPopupRect(TZCLDockSiteSideBarTab* Tab) {
  const TRect area = FSite->GetLayoutRect();
  TZCLDockControl* c = Tab->GetControl();
  const Integer side = Tab->GetBar()->GetSide();
  const bool horz = side == 0 || side == 2;
  const Integer areaExtent = horz ? area.Width() : area.Height();
  // A popup covers at most 80 % of the area: with a width of 1000 a custom width of 900 is cut to
  // 800. During the animation this is multiplied by the progress, so at 0.25 the popup is 200
  // wide.
  Integer extent = std::min(horz ? c->GetCustomWidth() : c->GetCustomHeight(), MulDiv(80, areaExtent, 100));
  if (IsAnimating()) extent = Integer(std::lround(extent * double(FAnimation->GetProgress())));
  // Attached to the bar's side of the area.
  static const Integer splitSide[4] = {0, 2, 1, 3};
  // splitSide converts the numbering used here into the one RectSplit takes.
  return RectSplit(area, splitSide[side], extent);
}

// Shows the popup of Tab, or just closes the open one when Tab is null. Only opening is animated.
void TZCLDockSiteSideBars::ShowTab(TZCLDockSiteSideBarTab* Tab, bool Animate) {
  if (Tab == FShownTab) return;
  if (FShownTab) {
    FreeAnimation();
    FHideTimer->SetEnabled(false);
    TZCLDockControl* c = FShownTab->GetControl();
    // Cleared before the control is hidden: hiding comes back through CMDockingVisibility, which
    // would otherwise close the same tab again.
    FShownTab = nullptr;
    if (c) c->SetVisible(false);
    FSite->Realign();
    FSite->Update();
  }
  if (Tab) {
    // Set before the control is shown, for the same reason: the site's handler finds the tab
    // already open and does nothing.
    FShownTab = Tab;
    TZCLDockControl* c = Tab->GetControl();
    c->BringToFront();
    if (Animate && UIAnimationsEnabled) {
      FreeAnimation();
      FAnimation = new TZCLAnimation(this, 200, ateLinear);
      // The animation must not free itself, as FAnimation keeps pointing to it until
      // FreeAnimation.
      FAnimation->SetFreeOnTerminate(false);
      c->SetVisible(true);
      FAnimation->Run();
    } else {
      c->SetVisible(true);
      // Without an animation the check for closing starts at once; otherwise Animate starts it at
      // the end.
      FHideTimer->SetEnabled(true);
    }
    FSite->Realign();
  }
  for (auto* bar : FBars) FSite->InvalidateRect(bar->GetBounds());
}

void TZCLDockSiteSideBars::Animate() {
  if (!FAnimation || FAnimationDone) return;
  // The manager still holds the animation while it calls here: it is freed later.
  if (FAnimation->GetFinished() || !FShownTab) {
    // Marks the end once, so later calls return early and the hide timer is not started again.
    FAnimationDone = true;
    FHideTimer->SetEnabled(true);
  }
  if (FShownTab) {
    // The realignment asks GetPopupRect again, and the popup grows with the progress.
    FSite->Realign();
    FSite->Update();
  }
}

void TZCLDockSiteSideBars::Changed() {
  // The shown tab may just have been freed. Only pointers are compared here, the tab itself is not
  // touched.
  if (FShownTab) {
    bool found = false;
    for (auto* bar : FBars)
      if (std::find(bar->FTabs.begin(), bar->FTabs.end(), FShownTab) != bar->FTabs.end()) found = true;
    if (!found) FShownTab = nullptr;
  }
  FSite->Realign();
  FSite->Invalidate();
}

// Checks again and again whether the popup may close. It stays open while the mouse is captured,
// over a bar or over the popup, and while the focus is inside it. ShowTab stops the timer.
void TZCLDockSiteSideBars::HideTimerTick(TObject*) {
  if (!FShownTab || GetCapture()) return;
  TZCLDockControl* c = FShownTab->GetControl();
  const TPoint p = FSite->ScreenToClient(GetMouseCursorPos());
  if (BarAt(p)) return;
  TWinControl* under = FindControl(WindowFromPoint(GetMouseCursorPos()));
  if (under && c && IsChildOrSelf(under, c)) return;
  TWinControl* focused = FindControl(GetFocus());
  if (focused && c && IsChildOrSelf(focused, c)) return;
  ShowTab(nullptr, true);
}

void TZCLDockSiteSideBars::HoverTimerTick(TObject*) {
  // Fires once for each rest of the mouse; ProcessHover starts it again.
  FHoverTimer->SetEnabled(false);
  const TPoint p = FSite->ScreenToClient(GetMouseCursorPos());
  // The mouse has left the point where the waiting began, so no tab is opened.
  if (p != FHoverPoint) return;
  if (TZCLDockSiteSideBar* bar = BarAt(p))
    if (TZCLDockSiteSideBarTab* tab = bar->TabAt(p)) ShowTab(tab, true);
}

void TZCLDockSiteSideBars::ProcessHover(const TPoint& P) {
  // A mouse message without a real move must not restart the waiting time, or the tab might not
  // open under a resting mouse.
  if (P == FHoverPoint) return;
  FHoverPoint = P;
  FHoverTimer->Restart();
}

void TZCLDockSiteSideBars::ProcessClick(const TPoint& P, TControl* Control) {
  // The click decides now, so a waiting hover must not open a tab afterwards.
  FHoverTimer->SetEnabled(false);
  if (TZCLDockSiteSideBar* bar = BarAt(P)) {
    if (TZCLDockSiteSideBarTab* tab = bar->TabAt(P)) {
      ShowTab(tab, true);
      return;
    }
  }
  if (FShownTab && FShownTab->GetControl()) {
    // A click inside the popup leaves it open; one on any other control closes it.
    auto* win = dynamic_cast<TWinControl*>(Control);
    if (!win || !IsChildOrSelf(win, FShownTab->GetControl())) ShowTab(nullptr, true);
  }
}

// ---- site -------------------------------------------------------------------------------------

const TMessageTable& TZCLDockSite::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_DOCKING_TEXT_CHANGED, &TZCLDockSite::CMDockingTextChanged),
                                    VCL_MESSAGE(CM_DOCKING_VISIBILITY, &TZCLDockSite::CMDockingVisibility)});
  return table;
}

TZCLDockSite::TZCLDockSite(TComponent* AOwner) : TZCLDockGroup(AOwner) { FSideBars = new TZCLDockSiteSideBars(this); }

TZCLDockSite::~TZCLDockSite() {
  Free(FSideBars);
  FSideBars = nullptr;
}

void TZCLDockSite::BeforeDestruction() {
  // Floating windows first, the side bars last.
  while (!FFloatForms.empty()) {
    TZCLFloatDockForm* form = FFloatForms.back();
    FFloatForms.pop_back();
    // Taken off the list and cut loose from the site before it is freed, so the window has no way
    // back to a site that is going away.
    form->FSite = nullptr;
    Free(form);
  }
  inherited::BeforeDestruction();
}

void TZCLDockSite::DeclareProperties(TClassDeclaration<TZCLDockSite>& D) {
  D.Property(u"Align", &TZCLDockSite::GetAlign, &TZCLDockSite::SetAlign).Default(alClient);
  D.Property(u"Style", &TZCLDockSite::GetStyle, &TZCLDockSite::SetStyle);
}

TZCLStyleDocking* TZCLDockSite::CreateStyle() { return Create<TZCLStyleDockSite>(static_cast<TObject*>(this)); }

void TZCLDockSite::CreateDockZones(TZCLDockControl*, std::vector<TZCLDockZone*>& Zones) {
  for (Integer side = 0; side < 4; ++side) Zones.push_back(new TZCLDockZoneSide(this, side));
  // A visible client child offers a centre zone of its own, so the site adds one only when there
  // is none.
  bool clientChild = false;
  for (TControl* c : GetControls())
    if (c->GetVisible() && c->GetAlign() == alClient) clientChild = true;
  if (!clientChild) Zones.push_back(new TZCLDockZoneClient(this));
}

void TZCLDockSite::AlignControls(TControl* AControl, TRect& Rect) {
  // The guard is repeated here because the side bars below would already change the rectangle
  // during a running pass.
  if (FInLayout) return;
  FSideBars->Calculate(Rect);
  inherited::AlignControls(AControl, Rect);
  // The popup comes after the ordinary layout, which skips it as alCustom. BeforeAlign and
  // AfterAlign enclose the move, since SetBounds would ignore it otherwise.
  TZCLDockSiteSideBarTab* shown = FSideBars->GetShownTab();
  if (shown && shown->GetControl() && shown->GetControl()->IsPinned()) {
    TZCLDockControl* c = shown->GetControl();
    const TRect r = FSideBars->GetPopupRect(shown);
    c->BeforeAlign();
    c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    c->AfterAlign();
  }
}

void TZCLDockSite::Paint() {
  inherited::Paint();
  FSideBars->Draw(GetCanvas());
}

void TZCLDockSite::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  FSideBars->ProcessHover(TPoint(X, Y));
}

void TZCLDockSite::CMDockingTextChanged(TMessage& Message) {
  for (Integer side = 0; side < 4; ++side) {
    // The length of a tab depends on its caption, so the bars are laid out again. The message ends
    // here and is not passed to the site's parent.
    FSideBars->GetBar(side)->Calculate();
    InvalidateRect(FSideBars->GetBar(side)->GetBounds());
  }
  Message.Result = 1;
}

// Unlike other groups the site does not hide itself when it has no visible child. For a pinned
// child the message opens or closes its popup.
void TZCLDockSite::CMDockingVisibility(TMessage& Message) {
  auto* child = reinterpret_cast<TZCLDockControl*>(Message.LParam);
  if (!child || !child->GetSideBar() || child->GetParent() != this) {
    if (Message.WParam == 0 && child && child == GetActiveControl() && GetLayout() != Tabbed) FActiveControlIndex = -1;
    Realign();
    return;
  }
  TZCLDockSiteSideBarTab* tab = child->GetSideBar()->FindTab(child);
  if (Message.WParam == 1) {
    if (tab && FSideBars->GetShownTab() != tab) {
      // Code that shows a pinned control gets its popup at once and with the focus, so making a
      // panel visible works the same for docked and pinned ones.
      FSideBars->ShowTab(tab, false);
      if (child->CanFocus()) SafeSetFocus(child);
    }
  } else if (tab && FSideBars->GetShownTab() == tab) {
    FSideBars->ShowTab(nullptr, true);
  }
}

// ---- layout file ------------------------------------------------------------------------------

void TZCLDockSite::SaveToXML(TZCLXMLDocument* Document) {
  Document->Clear();
  TZCLXMLNode* root = Document->Add(u"docking");
  LayoutSave(root->Add(u"embedded"));
  if (!FFloatForms.empty()) {
    TZCLXMLNode* floats = root->Add(u"float");
    for (TZCLFloatDockForm* form : FFloatForms) form->LayoutSave(floats->Add(u"item"));
  }
  // Four entries are written even for empty bars, because the position of an entry tells its side.
  TZCLXMLNode* bars = root->Add(u"sideBar");
  for (Integer side = 0; side < 4; ++side) FSideBars->GetBar(side)->LayoutSave(bars->Add(u"item"));
}

void TZCLDockSite::SaveToFile(const String& FileName) {
  TObjectHolder<TZCLXMLDocument> doc(new TZCLXMLDocument());
  SaveToXML(doc.Get());
  doc->SaveToFile(FileName);
}

void TZCLDockSite::LoadFromFile(const String& FileName) {
  TObjectHolder<TZCLXMLDocument> doc(new TZCLXMLDocument());
  try {
    doc->LoadFromFile(FileName);
  } catch (const Exception&) {
    // A damaged binary file is read as a document without a layout, as a damaged text file is:
    // the arrangement stays as it is and the program starts with it.
    doc->Clear();
  }
  LoadFromXML(doc.Get());
}

void TZCLDockSite::ResetLayout() {
  // The panels are collected before anything is moved: moving them changes the child lists being
  // walked.
  std::vector<TZCLDockPanel*> panels;
  std::function<void(TWinControl*)> collect = [&](TWinControl* parent) {
    for (TControl* c : parent->GetControls()) {
      if (auto* panel = dynamic_cast<TZCLDockPanel*>(c))
        panels.push_back(panel);
      else if (auto* group = dynamic_cast<TZCLDockGroup*>(c))
        collect(group);
    }
  };
  collect(this);
  for (TZCLFloatDockForm* form : FFloatForms)
    if (form->GetGroup()) collect(form->GetGroup());
  // Pinned controls are unpinned first: a tab left behind would point at a panel that went
  // back into a group, and pinning it again from the file would fail half-way.
  FSideBars->ShowTab(nullptr, false);
  for (Integer side = 0; side < 4; ++side) {
    TZCLDockSiteSideBar* bar = FSideBars->GetBar(side);
    while (bar->GetTabCount() > 0) {
      // Taken from the end of the list. SetSideBar(nullptr) removes the tab, so the count goes
      // down with each round.
      TZCLDockSiteSideBarTab* tab = bar->GetTab(bar->GetTabCount() - 1);
      TZCLDockControl* c = tab->GetControl();
      // Without a return group the control goes back to the site and not into a group that is
      // about to be freed.
      tab->SetReturnGroup(nullptr);
      if (c) c->SetSideBar(nullptr);
    }
  }
  for (TZCLDockPanel* panel : panels) {
    panel->FAligning = true;
    panel->SetParent(this);
    panel->SetAlign(alClient);
    panel->FAligning = false;
    // Panels start hidden. Those named in the file get their visibility from it, and any others
    // stay hidden.
    panel->SetVisible(false);
  }
  // Runs backwards because freeing a group shortens the list.
  for (Integer i = GetControlCount() - 1; i >= 0; --i)
    if (auto* group = dynamic_cast<TZCLDockGroup*>(GetControl(i))) {
      // Groups of pinned tabbed panels were unpinned above; whatever is left goes.
      for (Integer j = group->GetControlCount() - 1; j >= 0; --j) {
        // The contents are moved out first, since freeing a group would take its children along.
        TControl* c = group->GetControl(j);
        c->SetParent(this);
        c->SetVisible(false);
      }
      Free(group);
    }
  while (!FFloatForms.empty()) {
    TZCLFloatDockForm* form = FFloatForms.back();
    FFloatForms.pop_back();
    form->FSite = nullptr;
    form->Hide();
    Free(form);
  }
  FActiveControlIndex = -1;
}

namespace {
// Packs nested groups bottom-up, then the group itself.
void PackTree(TZCLDockGroup* Group) {
  // A copy of the list, because packing removes groups from it or replaces them.
  std::vector<TZCLDockGroup*> children;
  for (TControl* c : Group->GetControls())
    if (auto* g = dynamic_cast<TZCLDockGroup*>(c)) children.push_back(g);
  for (TZCLDockGroup* g : children) PackTree(g);
  Group->Perform(CM_DOCKING_PACK, 1, 0);
}
}  // namespace

void TZCLDockSite::LoadFromXML(TZCLXMLDocument* Document) {
  TZCLXMLNode* root = Document->FindNode(u"docking");
  // A document without the root node leaves the present arrangement untouched; the reset happens
  // only after this test.
  if (!root) return;
  DisableAlign();
  try {
    ResetLayout();
    // The embedded tree is loaded before the side bars, which refer to its controls by position
    // and to its groups by id.
    if (TZCLXMLNode* embedded = root->FindNode(u"embedded")) LayoutLoad(embedded);
    if (TZCLXMLNode* floats = root->FindNode(u"float")) {
      for (Integer i = 0; i < floats->GetCount(); ++i) {
        auto* form = new TZCLFloatDockForm(this);
        form->LayoutLoad(floats->GetNode(i));
        form->Perform(CM_DOCKING_PACK, 0, 0);
      }
    }
    if (TZCLXMLNode* bars = root->FindNode(u"sideBar"))
      for (Integer i = 0; i < std::min(bars->GetCount(), Integer(4)); ++i)
        FSideBars->GetBar(i)->LayoutLoad(bars->GetNode(i));
    // Packing comes last. Earlier it would remove groups to which pinned controls return and shift
    // the positions the side bars use. By now the tabs hold references that protect those groups.
    PackTree(this);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// The extension is dropped and the ending appended to the bare name: Tool.ini gives
// ToolDesktop.layout.
String DockLayoutFileName(const String& ConfigFileName) {
  return zcChangeFileExt(ConfigFileName, u"") + u"Desktop.layout";
}

bool SaveDockLayoutFile(TZCLDockSite* Site, const String& ConfigFileName) {
  const String fileName = DockLayoutFileName(ConfigFileName);
  // Returns false and writes nothing when the folder does not exist; the folder is not created.
  if (!zcDirectoryExists(zcExtractFileDir(fileName))) return false;
  Site->SaveToFile(fileName);
  return true;
}

void LoadDockLayoutFile(TZCLDockSite* Site, const String& ConfigFileName) {
  Site->LoadFromFile(DockLayoutFileName(ConfigFileName));
}

void RegisterDockingClasses() {
  // The base class TZCLDockControl has its properties registered, but it is missing from the class
  // list below because it only serves as a base.
  RegisterPropertiesLazily<TZCLStyleDocking>();
  RegisterPropertiesLazily<TZCLStyleDockSite>();
  RegisterPropertiesLazily<TZCLDockControl>();
  RegisterPropertiesLazily<TZCLDockGroup>();
  RegisterPropertiesLazily<TZCLDockPanel>();
  RegisterPropertiesLazily<TZCLDockSite>();
  RegisterClasses({TZCLStyleDocking::StaticClass(), TZCLStyleDockSite::StaticClass(), TZCLDockGroup::StaticClass(),
                   TZCLDockPanel::StaticClass(), TZCLDockSite::StaticClass()});
}
