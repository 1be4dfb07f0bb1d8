/*
 * Draws a row of tabs above or below a content area, and in the page control ties each tab to a
 * child page that is shown or hidden with it. Tabs live in a collection whose changes refresh the
 * control; BoundsChanged then rebuilds the view items, which hold the visible tabs with their
 * rectangles, for painting and hit testing. Mouse, wheel and keyboard input and code all end in
 * SetActiveIndex, which asks OnTabChanging, switches, reports OnTabChanged and refreshes. A page
 * holds a pointer to its tab, and the tab's Data points back to the page.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"

#include <algorithm>

#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// ---- tabs -------------------------------------------------------------------------------------

TZCLTab::TZCLTab(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TZCLTab::DeclareProperties(TClassDeclaration<TZCLTab>& D) {
  D.Property(u"Caption", &TZCLTab::GetCaption, &TZCLTab::SetCaption).Default(u"Tab");
  D.Property(u"Visible", &TZCLTab::GetVisible, &TZCLTab::SetVisible).Default(true);
}

void TZCLTab::Assign(TPersistent* Source) {
  if (auto* tab = dynamic_cast<TZCLTab*>(Source)) {
    SetCaption(tab->FCaption);
    SetVisible(tab->FVisible);
    return;
  }
  inherited::Assign(Source);
}

void TZCLTab::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  // Only this item changed, yet TZCLTabsList::Update ignores which item it is told about, so a
  // caption change leads to the same TabsChanged call as a visibility change.
  Changed(false);
}

void TZCLTab::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed(true);
}

TZCLTabsList::TZCLTabsList(TZCLCustomTabControl* AControl) : TCollection(TZCLTab::StaticClass()), FControl(AControl) {}

TPersistent* TZCLTabsList::GetOwner() const { return FControl; }

// The update lock holds back notifications until caption and Data are both set. The page control
// reads Data as a page pointer during a refresh, so a refresh in between would find it not yet
// filled in.
TZCLTab* TZCLTabsList::Add(const String& Caption, void* Data) {
  BeginUpdate();
  TZCLTab* tab = TCollection::Add<TZCLTab>();
  tab->SetCaption(Caption);
  tab->Data = Data;
  EndUpdate();
  return tab;
}

void TZCLTabsList::Update(TCollectionItem*) {
  if (FControl) FControl->TabsChanged();
}

// ---- options and style ------------------------------------------------------------------------

void TZCLTabsOptionsView::DeclareProperties(TClassDeclaration<TZCLTabsOptionsView>& D) {
  D.Property(u"Style", &TZCLTabsOptionsView::GetStyle, &TZCLTabsOptionsView::SetStyle).Default(tsTab);
  D.Property(u"TabIndent", &TZCLTabsOptionsView::GetTabIndent, &TZCLTabsOptionsView::SetTabIndent).Default(3);
  D.Property(u"TabPosition", &TZCLTabsOptionsView::GetTabPosition, &TZCLTabsOptionsView::SetTabPosition).Default(tpTop);
  // Any value of 0 or less means automatic width, because CalculateTabWidth tests for a value
  // above 0.
  D.Property(u"TabWidth", &TZCLTabsOptionsView::GetTabWidth, &TZCLTabsOptionsView::SetTabWidth).Default(-1);
}

// Copies the fields directly instead of through the setters, so four changed options cause one
// refresh and not four.
void TZCLTabsOptionsView::Assign(TPersistent* Source) {
  if (auto* o = dynamic_cast<TZCLTabsOptionsView*>(Source)) {
    FStyle = o->FStyle;
    FTabIndent = o->FTabIndent;
    FTabPosition = o->FTabPosition;
    FTabWidth = o->FTabWidth;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

void TZCLTabsOptionsView::Changed() {
  if (FControl) FControl->FullRefresh();
}

void TZCLTabsOptionsView::SetStyle(TZCLTabsStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TZCLTabsOptionsView::SetTabIndent(Integer Value) {
  // Negative indents become 0 before the comparison, so setting -5 on an indent of 0 causes no
  // refresh.
  Value = std::max(Value, 0);
  if (Value == FTabIndent) return;
  FTabIndent = Value;
  Changed();
}

void TZCLTabsOptionsView::SetTabPosition(TZCLTabsPosition Value) {
  if (Value == FTabPosition) return;
  FTabPosition = Value;
  Changed();
}

void TZCLTabsOptionsView::SetTabWidth(Integer Value) {
  if (Value == FTabWidth) return;
  FTabWidth = Value;
  Changed();
}

// The numbers are slots in the style's color, font and texture lists. They must match the slots
// filled in InitializeResources, or a property would edit a different resource from the one it
// names.
void TZCLStyleTabControl::DeclareProperties(TClassDeclaration<TZCLStyleTabControl>& D) {
  D.Property(u"ColorBorder1", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorBorder2", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorContent", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"HeaderFont", 0, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"HeaderFontActive", 1, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"HeaderTexture", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZCLStyleTabControl::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Tabs.Colors.Border1", false);
  GetColor(1)->InitializeAsRef(u"Tabs.Colors.Border2", false);
  GetColor(2)->InitializeAsRef(u"Tabs.Colors.Content", false);
  GetFont(0)->InitializeDefault(u"Tabs.Fonts.Header");
  GetFont(1)->InitializeDefault(u"Tabs.Fonts.HeaderActive");
  GetTexture(0)->InitializeDefault(u"Tabs.Textures.Header");
}

// ---- tab control ------------------------------------------------------------------------------

const TMessageTable& TZCLCustomTabControl::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_CHILDKEY, &TZCLCustomTabControl::CMChildKey),
                                    VCL_MESSAGE(CM_DESIGNHITTEST, &TZCLCustomTabControl::CMDesignHitTest),
                                    VCL_MESSAGE(WM_GETDLGCODE, &TZCLCustomTabControl::WMGetDlgCode)});
  return table;
}

TZCLCustomTabControl::TZCLCustomTabControl(TComponent* AOwner) : TZCLCustomControl(AOwner) {
  FTabs = new TZCLTabsList(this);
  FOptionsView = new TZCLTabsOptionsView(this);
  FStyle = Create<TZCLStyleTabControl>(static_cast<TObject*>(this));
  TControlStyle style = GetControlStyle();
  style.Include(csAcceptsControls);
  style.Exclude(csOpaque);
  SetControlStyle(style);
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 400, 300);
}

TZCLCustomTabControl::~TZCLCustomTabControl() {
  // The hover pointer refers to a tab that is about to be freed with the list. The members are set
  // to null after being freed because SetActiveIndex and BoundsChanged test FTabs before using it.
  FHoverTab = nullptr;
  Free(FTabs);
  FTabs = nullptr;
  Free(FOptionsView);
  FOptionsView = nullptr;
  Free(FStyle);
  FStyle = nullptr;
}

void TZCLCustomTabControl::DeclareProperties(TClassDeclaration<TZCLCustomTabControl>& D) {
  D.Property(u"ActiveIndex", &TZCLCustomTabControl::GetActiveIndex, &TZCLCustomTabControl::SetActiveIndex).Default(0);
  D.Property(u"Borders", &TZCLCustomTabControl::GetBorders, &TZCLCustomTabControl::SetBorders)
      .Default(TZCLBorders{mLeft, mTop, mRight, mBottom});
  D.Publish(u"Font");
  D.Property(u"OptionsView", &TZCLCustomTabControl::GetOptionsView, &TZCLCustomTabControl::SetOptionsView);
  // The padding the pages are laid out in, not the platform's.
  D.Property(u"Padding", &TZCLCustomTabControl::GetPadding, &TZCLCustomTabControl::SetPadding);
  D.Property(u"ResourceCollection", &TZCLCustomTabControl::GetResourceCollection,
             &TZCLCustomTabControl::SetResourceCollection);
  D.Publish(u"TabStop").Default(true);
  D.Property(u"Style", &TZCLCustomTabControl::GetStyle, &TZCLCustomTabControl::SetStyle);
  D.Event(u"OnTabChanging", &TZCLCustomTabControl::OnTabChanging);
  D.Event(u"OnTabChanged", &TZCLCustomTabControl::OnTabChanged);
  for (const char16_t* name : {u"OnMouseDown", u"OnMouseMove", u"OnMouseUp"}) D.Publish(name);
}

// Applies the index that SetActiveIndex put aside during loading. By now the tabs exist; applied
// earlier, an index of 2 would have been clamped against an incomplete list. The stored value is
// reset first, so it is used once.
void TZCLCustomTabControl::Loaded() {
  inherited::Loaded();
  const Integer loaded = FLoadedActiveIndex;
  FLoadedActiveIndex = -1;
  if (loaded >= 0) SetActiveIndex(loaded);
}

void TZCLCustomTabControl::SetBorders(TZCLBorders Value) {
  if (Value == FBorders) return;
  FBorders = Value;
  FullRefresh();
}

void TZCLCustomTabControl::SetActiveIndex(Integer Value) {
  if (GetComponentState().Contains(csLoading)) {
    FLoadedActiveIndex = Value;
    return;
  }
  const Integer count = FTabs ? FTabs->GetCount() : 0;
  // With 3 tabs, 7 becomes 2 and -4 becomes 0; with no tabs the result is -1. Callers may
  // therefore pass an index one past either end, but cannot select "no tab" with -1 while tabs
  // exist.
  Value = count == 0 ? -1 : std::clamp(Value, 0, count - 1);
  if (Value == FActiveIndex) return;
  // Away from a tab that is gone or hidden the switch cannot be refused: the refresh would ask again
  // and again.
  const bool forced = FActiveIndex < 0 || FActiveIndex >= count || !FTabs->GetTab(FActiveIndex)->GetVisible();
  // OnTabChanging refuses a switch by raising an exception. The index has not been changed yet, so
  // there is nothing to undo.
  try {
    DoActiveIndexChanging(Value);
  } catch (const Exception&) {
    // A handler that refuses the switch cancels it silently.
    if (!forced) {
      FullRefresh();
      return;
    }
  }
  FActiveIndex = Value;
  // The switch has already happened here. An Exception from OnTabChanged does not reverse it, and
  // the refresh below must still run.
  try {
    DoActiveIndexChanged();
  } catch (const Exception&) {
  }
  FullRefresh();
}

void TZCLCustomTabControl::DoActiveIndexChanging(Integer NewIndex) {
  const TComponentState state = GetComponentState();
  if (state.Contains(csDesigning) || state.Contains(csDestroying)) return;
  if (OnTabChanging) OnTabChanging(this, NewIndex);
}

void TZCLCustomTabControl::DoActiveIndexChanged() {
  const TComponentState state = GetComponentState();
  if (state.Contains(csDesigning) || state.Contains(csDestroying)) return;
  if (OnTabChanged) OnTabChanged(this, FActiveIndex);
  // A switch by mouse, wheel or keyboard leaves the focus to the input code, such as MouseDown,
  // which focuses the tab control itself.
  if (FUserInput) return;
  // A switch made in code takes the focus along when it was inside the control.
  TCustomForm* form = GetParentForm(this, true);
  TWinControl* focused = form ? form->GetActiveControl() : nullptr;
  if (!focused || focused == this || !ContainsControl(focused)) return;
  // Tries the first child that is a tab stop, then a child that is not, and finally the tab
  // control itself.
  TWinControl* next = FindNextControl(nullptr, true, true, false);
  if (!next) next = FindNextControl(nullptr, true, false, false);
  if (!next) next = this;
  if (next->CanFocus()) next->SetFocus();
}

// Steps over hidden tabs and wraps round at the ends, unlike the arrow keys and the wheel, which
// stop there. With 3 tabs, forward from 2 gives (2 + 1 + 3) % 3 = 0, and backward from 0 gives (0
// - 1 + 3) % 3 = 2.
void TZCLCustomTabControl::SelectNextTab(bool Forward) {
  const Integer count = FTabs->GetCount();
  if (count == 0) {
    SetActiveIndex(-1);
    return;
  }
  const Integer step = Forward ? 1 : -1;
  // With no active tab the start is chosen so that the first step lands on the first tab going
  // forward, or on the last one going backward.
  const Integer start = FActiveIndex >= 0 ? FActiveIndex : (Forward ? count - 1 : 0);
  Integer i = start;
  do {
    i = (i + step + count) % count;
    if (FTabs->GetTab(i)->GetVisible()) {
      SetActiveIndex(i);
      return;
    }
  } while (i != start);
  // No visible tab at all.
  if (FActiveIndex != -1) {
    // Written directly because SetActiveIndex would clamp -1 to 0. OnTabChanging and OnTabChanged
    // are not called on this path.
    FActiveIndex = -1;
    FullRefresh();
  }
}

TRect TZCLCustomTabControl::GetTabPadding() {
  const Integer p = ScaleByDPI(FOptionsView->GetStyle() == tsTab ? 4 : 6, GetCurrentPPI());
  return TRect(p, p, p, p);
}

// Negative margins make the active tab larger than its slot. With an unscaled indent of 3, g is 4,
// so a slot from 20 to 80 becomes 16 to 84, and the bottom goes 2 pixels down over the content
// frame. Inactive tabs start slightly lower instead, which makes the active one stand out. For
// tabs at the bottom, top and bottom are exchanged.
TRect TZCLCustomTabControl::GetTabMargins(const TZCLTabViewItem& Item) {
  TRect r;
  if (Item.Active) {
    const Integer g = ScaleByDPI(FOptionsView->GetTabIndent(), GetCurrentPPI()) + 1;
    r = TRect(-g, 0, -g, -2);
  } else {
    r = TRect(0, ScaleByDPI(2, GetCurrentPPI()), 0, 0);
  }
  if (FOptionsView->GetTabPosition() == tpBottom) std::swap(r.Top, r.Bottom);
  return r;
}

TRect TZCLCustomTabControl::GetTabTextMargins(const TZCLTabViewItem&) { return GetTabPadding(); }

// Takes the larger of the normal and active fonts in both directions, so a tab keeps its automatic
// width and the row its height when the active tab changes.
TSize TZCLCustomTabControl::MeasureText(const String& Text) {
  const TSize a = MeasureTextSize(FStyle->GetHeaderFont()->GetFont(), Text);
  const TSize b = MeasureTextSize(FStyle->GetHeaderFontActive()->GetFont(), Text);
  return TSize(std::max(a.cx, b.cx), std::max(a.cy, b.cy));
}

// A fixed width includes the padding. Otherwise, in tab style before scaling, a caption 50 pixels
// wide gives 4 + 4 + 50 = 58.
Integer TZCLCustomTabControl::CalculateTabWidth(const TZCLTabViewItem& Item) {
  if (FOptionsView->GetTabWidth() > 0) return ScaleByDPI(FOptionsView->GetTabWidth(), GetCurrentPPI());
  const TRect p = GetTabPadding();
  return p.Left + p.Right + MeasureText(Item.Tab->GetCaption()).cx;
}

// Returns 0 without visible tabs, so the content takes the whole client area. The sample text has
// a tall letter and one with a descender, which makes the height independent of the captions. The
// extra part is the drop of inactive tabs in tab style, or the gap to the content in the header
// styles.
Integer TZCLCustomTabControl::TabsHeight() {
  if (FViewItems.empty()) return 0;
  const TRect p = GetTabPadding();
  const Integer extra = FOptionsView->GetStyle() == tsTab ? 2 : FOptionsView->GetTabIndent();
  return MeasureText(u"Wg").cy + p.Top + p.Bottom + ScaleByDPI(extra, GetCurrentPPI());
}

// Splits the client area into two rectangles that touch. With a height of 300 and a row of 25,
// tabs on top take 0 to 25 and the content 25 to 300; at the bottom the tabs take 275 to 300.
void TZCLCustomTabControl::CalculateRects() {
  const TRect client = GetClientRect();
  const Integer h = TabsHeight();
  FContentRect = client;
  FTabAreaRect = client;
  if (FOptionsView->GetTabPosition() == tpTop) {
    FTabAreaRect.Bottom = FTabAreaRect.Top + h;
    FContentRect.Top = FTabAreaRect.Bottom;
  } else {
    FTabAreaRect.Top = FTabAreaRect.Bottom - h;
    FContentRect.Bottom = FTabAreaRect.Top;
  }
}

// View items skip hidden tabs, so their positions differ from tab indexes: with tab 1 of 3 hidden,
// item 1 is tab 2. Code that needs the index must ask item.Tab for it. Clearing the list also ends
// the life of pointers returned by ViewItemAt.
void TZCLCustomTabControl::PopulateViewItems() {
  FViewItems.clear();
  for (Integer i = 0; i < FTabs->GetCount(); ++i) {
    TZCLTab* tab = FTabs->GetTab(i);
    if (!tab->GetVisible()) continue;
    TZCLTabViewItem item;
    item.Tab = tab;
    FViewItems.push_back(item);
  }
}

// Kept apart from the layout so that a hover change can refresh the flags without measuring the
// tabs again.
void TZCLCustomTabControl::UpdateViewItemStates() {
  for (TZCLTabViewItem& item : FViewItems) {
    item.Active = item.Tab->GetIndex() == FActiveIndex;
    item.Hover = item.Tab == FHoverTab;
  }
}

// Gives each view item its rectangle, text rectangle and truncation flag from the tab area A. The
// Active flags must be current, since margins and font depend on them.
void TZCLCustomTabControl::CalculateTabs(const TRect& A) {
  const Integer dpi = GetCurrentPPI();
  const Integer g = ScaleByDPI(FOptionsView->GetTabIndent(), dpi);
  const bool tabStyle = FOptionsView->GetStyle() == tsTab;
  // In tab style both ends keep room for the active tab, whose margins widen it by g + 1 on each
  // side.
  const Integer e = tabStyle ? g + 1 : 0;
  const Integer count = Integer(FViewItems.size());
  TZCLAutoSizeCalculator calc;
  for (Integer i = 0; i < count; ++i) {
    if (tabStyle) {
      // The gap after a tab is part of its size, except for the last one, and is taken off again
      // below. With g = 3, two tabs of 58 and A starting at 0, the sizes are 61 and 58. If the
      // calculator leaves them so, the slots are 4 to 62 and 65 to 123.
      const Integer w = CalculateTabWidth(FViewItems[i]) + (i < count - 1 ? g : 0);
      calc.Add(w, 1, w, true);
    } else {
      // Header styles ignore caption widths: all tabs enter with the same values.
      calc.Add(0, 1, 0, true);
    }
  }
  calc.AvailableSize = A.Width() - 2 * e;
  calc.Calculate();
  Integer x = A.Left + e;
  for (Integer i = 0; i < count; ++i) {
    TZCLTabViewItem& item = FViewItems[i];
    TRect b(x, A.Top, x + calc.GetItem(i)->Size, A.Bottom);
    if (i < count - 1) b.Right -= g;
    x = b.Right + g;
    if (tabStyle) {
      const TRect m = GetTabMargins(item);
      b = TRect(b.Left + m.Left, b.Top + m.Top, b.Right - m.Right, b.Bottom - m.Bottom);
    } else if (FOptionsView->GetTabPosition() == tpTop) {
      // The header styles keep a gap of g between the tabs and the content; TabsHeight has already
      // added it to the row.
      b.Bottom -= g;
    } else {
      b.Top += g;
    }
    item.Bounds = b;
    item.TextRect = TRect();
    item.TextTruncated = false;
    const String caption = item.Tab->GetCaption();
    if (!caption.empty()) {
      TFont* font = (item.Active ? FStyle->GetHeaderFontActive() : FStyle->GetHeaderFont())->GetFont();
      const TSize size = MeasureTextSize(font, caption);
      const TRect m = GetTabTextMargins(item);
      const TRect inner(b.Left + m.Left, b.Top + m.Top, b.Right - m.Right, b.Bottom - m.Bottom);
      TRect t(0, 0, size.cx, size.cy);
      // Centers the text in the padded area. A text of 70 in an area of 50 starts at -10, and the
      // intersection below cuts it back to the area.
      t.Offset(inner.Left + (inner.Width() - size.cx) / 2, inner.Top + (inner.Height() - size.cy) / 2);
      item.TextTruncated = inner.Width() < size.cx;
      item.TextRect = IntersectRect(t, inner);
    }
    // Done after the text rectangle is set, so the caption of the active tab stays in line with
    // the others.
    if (item.Active && FOptionsView->GetStyle() == tsHeaderAlt) item.Bounds.Bottom += g + 1;
  }
}

// Settles which tab is active first, and lays out afterwards. SelectNextTab refreshes by itself
// when it changes the index, so this call returns then and leaves the layout to that inner
// refresh. While loading, a missing active tab is left alone until Loaded applies the stored
// index.
void TZCLCustomTabControl::BoundsChanged() {
  if (FTabs) {
    const Integer count = FTabs->GetCount();
    if (FActiveIndex < 0 || FActiveIndex >= count || !FTabs->GetTab(FActiveIndex)->GetVisible()) {
      if (count > 0 && !GetComponentState().Contains(csLoading)) {
        // Hidden or missing: the next visible tab (the refresh this causes is the outer one's).
        const Integer before = FActiveIndex;
        SelectNextTab(true);
        if (FActiveIndex != before) return;
      }
    }
  }
  inherited::BoundsChanged();
  // The order matters: the row height depends on whether there are view items, the tab rectangles
  // need the tab area, and margins and fonts need the Active flags. Without a window handle the
  // layout is skipped, and CreateWnd catches up with a refresh.
  if (HandleAllocated() && FTabs) {
    PopulateViewItems();
    CalculateRects();
    UpdateViewItemStates();
    CalculateTabs(FTabAreaRect);
  }
  // Comes after the layout because AdjustClientRect takes the room for the children from
  // FContentRect.
  Realign();
  Invalidate();
}

void TZCLCustomTabControl::CreateWnd() {
  inherited::CreateWnd();
  FullRefresh();
}

void TZCLCustomTabControl::SetTargetDPI(Integer DPI) {
  inherited::SetTargetDPI(DPI);
  FStyle->SetTargetDPI(DPI);
}

// Before the first layout there is no content rectangle, so the full client area is used. Each
// border takes one pixel: a content of 0, 25, 400, 300 with all four borders becomes 1, 26, 399,
// 299 before padding.
void TZCLCustomTabControl::AdjustClientRect(TRect& Rect) {
  Rect = FContentRect.IsEmpty() && FViewItems.empty() ? GetClientRect() : FContentRect;
  if (FBorders.Contains(mLeft)) ++Rect.Left;
  if (FBorders.Contains(mTop)) ++Rect.Top;
  if (FBorders.Contains(mRight)) --Rect.Right;
  if (FBorders.Contains(mBottom)) --Rect.Bottom;
  if (!GetPadding()) return;
  const TRect p = GetPadding()->GetScaledRect(GetCurrentPPI());
  Rect = TRect(Rect.Left + p.Left, Rect.Top + p.Top, Rect.Right - p.Right, Rect.Bottom - p.Bottom);
}

// The widened active tab can overlap its neighbours; at such a point the earlier tab in the row is
// returned. The pointer refers into FViewItems and must not be kept across a refresh.
const TZCLTabViewItem* TZCLCustomTabControl::ViewItemAt(const TPoint& P) const {
  for (const TZCLTabViewItem& item : FViewItems)
    if (item.Bounds.Contains(P)) return &item;
  return nullptr;
}

// Marks the switch as user input so that DoActiveIndexChanged does not move the focus. The flag is
// reset on an exception too, or later switches in code would be taken for user input.
void TZCLCustomTabControl::UserSwitch(Integer Index) {
  FUserInput = true;
  try {
    SetActiveIndex(Index);
  } catch (...) {
    FUserInput = false;
    throw;
  }
  FUserInput = false;
}

bool TZCLCustomTabControl::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) {
  if (!FTabAreaRect.Contains(ScreenToClient(MousePos))) return inherited::MouseWheel(Direction, Shift, MousePos);
  // The index may run past either end and is clamped by SetActiveIndex. The wheel message counts
  // as handled even when the tab stays the same, so it does not scroll something else.
  UserSwitch(FActiveIndex + (Direction == mwdDown ? 1 : -1));
  return true;
}

void TZCLCustomTabControl::MouseLeave() {
  inherited::MouseLeave();
  SetHoverTab(nullptr);
}

void TZCLCustomTabControl::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // The arrows stop at the first and last tab. They arrive here because WMGetDlgCode asks for
  // them.
  if (Key == VK_LEFT) UserSwitch(FActiveIndex - 1);
  if (Key == VK_RIGHT) UserSwitch(FActiveIndex + 1);
}

// Handles Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Up and Ctrl+Page Down while a child has the focus. A
// negative GetKeyState result means the key is down. Shift reverses Tab and has no effect on the
// page keys.
void TZCLCustomTabControl::CMChildKey(TMessage& Message) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const WPARAM key = Message.WParam;
  if (ctrl && (key == VK_TAB || key == VK_NEXT || key == VK_PRIOR)) {
    const bool forward = key == VK_TAB ? !shift : key == VK_NEXT;
    FUserInput = true;
    SelectNextTab(forward);
    FUserInput = false;
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCustomTabControl::CMDesignHitTest(TMessage& Message) {
  const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  // A nonzero result lets the control receive the mouse at design time, so tabs can be switched in
  // the designer, while clicks elsewhere still select the control.
  Message.Result = ViewItemAt(p) ? 1 : 0;
}

// Without this answer a dialog would use the arrow keys to move the focus between controls.
void TZCLCustomTabControl::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS; }

void TZCLCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (const TZCLTabViewItem* item = ViewItemAt(TPoint(X, Y))) {
    // The index is read before the switch. The refresh that follows rebuilds FViewItems, so item
    // must not be used after this line.
    UserSwitch(item->Tab->GetIndex());
    if (CanFocus()) SetFocus();
  }
}

void TZCLCustomTabControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  const TZCLTabViewItem* item = ViewItemAt(TPoint(X, Y));
  SetCursor(item && !item->Active ? crHandPoint : crDefault);
  SetHoverTab(item ? item->Tab : nullptr);
}

void TZCLCustomTabControl::SetHoverTab(TZCLTab* Value) {
  if (Value == FHoverTab) return;
  FHoverTab = Value;
  if (!GetComponentState().Contains(csDesigning)) {
    // Removes the hint of the tab just left. A new hint is set only for a caption that does not
    // fit; for null no item matches, and the hint becomes empty.
    if (Application) Application->CancelHint();
    String hint;
    for (const TZCLTabViewItem& item : FViewItems)
      if (item.Tab == Value && item.TextTruncated) hint = Value->GetCaption();
    SetHint(hint);
  }
  UpdateViewItemStates();
  Invalidate();
}

void TZCLCustomTabControl::UpdateTransparency() {
  inherited::UpdateTransparency();
  TControlStyle style = GetControlStyle();
  // Repeated after the inherited call, which may set the flag again. Paint covers the content and
  // the tabs but not the space beside them, so the background there has to come from elsewhere.
  style.Exclude(csOpaque);
  SetControlStyle(style);
}

// The content goes first because the active tab is drawn over its frame, which joins the tab to
// the content.
void TZCLCustomTabControl::Paint() {
  TCanvas* canvas = GetCanvas();
  DrawContentArea(canvas);
  DrawTabs(canvas);
}

void TZCLCustomTabControl::DrawContentArea(TCanvas* Canvas) {
  FillRectAlpha(Canvas, FContentRect, FStyle->GetColorContent()->GetValue());
  DrawDoubleFrameAlpha(Canvas, FContentRect, FStyle->GetColorBorder1()->GetValue(),
                       FStyle->GetColorBorder2()->GetValue(), FBorders);
}

// The active tab is drawn last, since its widened bounds cover the edges of its neighbours.
void TZCLCustomTabControl::DrawTabs(TCanvas* Canvas) {
  for (const TZCLTabViewItem& item : FViewItems)
    if (!item.Active) DrawTab(Canvas, item);
  for (const TZCLTabViewItem& item : FViewItems)
    if (item.Active) DrawTab(Canvas, item);
}

void TZCLCustomTabControl::DrawTab(TCanvas* Canvas, const TZCLTabViewItem& Item) {
  if (Item.Bounds.IsEmpty()) return;
  // Frames 0 and 1 are the inactive and active tab, 2 and 3 the inactive and active header. The
  // alternative header style mixes them: 2 for inactive and 1 for active.
  Integer frame = 0;
  switch (FOptionsView->GetStyle()) {
    case tsTab:
      frame = Item.Active ? 1 : 0;
      break;
    case tsHeader:
      frame = Item.Active ? 3 : 2;
      break;
    case tsHeaderAlt:
      frame = Item.Active ? 1 : 2;
      break;
  }
  TZCLResourceTexture* texture = FStyle->GetHeaderTexture();
  if (FOptionsView->GetStyle() == tsTab && FOptionsView->GetTabPosition() == tpBottom) {
    // Tabs hang below the content: the frame is drawn upside down over a copy of the background.
    const TRect b = Item.Bounds;
    TBitmap* bmp = new TBitmap();
    bmp->SetSize(b.Width(), b.Height());
    BitBlt(bmp->GetCanvas()->GetHandle(), 0, 0, b.Width(), b.Height(), Canvas->GetHandle(), b.Left, b.Top, SRCCOPY);
    texture->Draw(bmp->GetCanvas(), TRect(0, 0, b.Width(), b.Height()), frame, GetEnabled());
    // A negative height makes StretchBlt draw upwards from the last row. For bounds from 275 to
    // 300, source row 0 lands on row 299 and row 24 on row 275.
    StretchBlt(Canvas->GetHandle(), b.Left, b.Bottom - 1, b.Width(), -b.Height(), bmp->GetCanvas()->GetHandle(), 0, 0,
               b.Width(), b.Height(), SRCCOPY);
    Free(bmp);
  } else {
    texture->Draw(Canvas, Item.Bounds, frame, GetEnabled());
  }
  if (Item.Active && Focused()) {
    const TRect o = ScaleRectByDPI(texture->GetContentOffsets(), GetCurrentPPI());
    const TRect f(Item.Bounds.Left + o.Left, Item.Bounds.Top + o.Top, Item.Bounds.Right - o.Right,
                  Item.Bounds.Bottom - o.Bottom);
    DrawDottedFrame(Canvas, f, GetFont()->GetColor());
  }
  // Drawn after the flip and directly on the canvas, so the caption stays upright.
  DrawTabText(Canvas, Item);
}

void TZCLCustomTabControl::DrawTabText(TCanvas* Canvas, const TZCLTabViewItem& Item) {
  // Empty when the tab has no caption or no room is left inside the padding.
  if (Item.TextRect.IsEmpty()) return;
  AssignCanvasFont(Canvas, Item.Active ? FStyle->GetHeaderFontActive() : FStyle->GetHeaderFont());
  // Keeps the text background clear so that the texture shows behind the letters.
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TextDraw(Canvas, Item.Tab->GetCaption(), Item.TextRect, taLeftJustify, taAlignTop, Item.TextTruncated);
}

// ---- TZCLTabControl ---------------------------------------------------------------------------

void TZCLTabControl::DeclareProperties(TClassDeclaration<TZCLTabControl>& D) {
  D.Property(u"Tabs", &TZCLTabControl::GetTabs, &TZCLTabControl::SetTabs);
}

TZCLTab* TZCLTabControl::GetActiveTab() const {
  const Integer i = GetActiveIndex();
  // The index can be -1, or past the end for a moment after tabs were removed.
  return i >= 0 && i < FTabs->GetCount() ? FTabs->GetTab(i) : nullptr;
}

void TZCLTabControl::Localize(const String& Section, const String& Name) {
  const String sub = LangSubSection(Section, Name);
  for (Integer i = 0; i < FTabs->GetCount(); ++i) {
    TZCLTab* tab = FTabs->GetTab(i);
    // Keys are made from the tab's index, hidden tabs included: "i[0]", "i[1]" and so on.
    // Reordering tabs therefore changes which text each one gets.
    tab->SetCaption(LangGet(sub, u"i[" + IntToStr(i) + u"]", tab->GetCaption()));
  }
}

// ---- page control -----------------------------------------------------------------------------

const TMessageTable& TZCLPageControlPage::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_TEXTCHANGED, &TZCLPageControlPage::CMTextChanged)});
  return table;
}

TZCLPageControlPage::TZCLPageControlPage(TComponent* AOwner) : TZCLCustomControl(AOwner) {
  TControlStyle style = GetControlStyle();
  style.Include(csAcceptsControls);
  SetControlStyle(style);
  SetAlign(alClient);
}

TZCLPageControlPage::~TZCLPageControlPage() = default;

void TZCLPageControlPage::BeforeDestruction() {
  // Leaves the page control while the object is still complete. In a base class destructor the
  // virtual SetParent would no longer reach this class, and the tab would keep a pointer to a dead
  // page.
  if (FPageControl) SetParent(nullptr);
  inherited::BeforeDestruction();
}

void TZCLPageControlPage::DeclareProperties(TClassDeclaration<TZCLPageControlPage>& D) {
  D.Property(u"Caption", &TZCLPageControlPage::GetCaption, &TZCLPageControlPage::SetCaption);
  // Not stored because the order is kept by GetChildren, which passes the pages on in tab order.
  D.Property(u"PageIndex", &TZCLPageControlPage::GetPageIndex, &TZCLPageControlPage::SetPageIndex).Stored(false);
  D.Property(u"PageVisible", &TZCLPageControlPage::GetPageVisible, &TZCLPageControlPage::SetPageVisible).Default(true);
}

// Refuses a wrong parent before anything is changed, which also makes the static_cast below valid.
// The page leaves its old control before the parent changes and joins the new one afterwards, so
// both the tab and the parent are in place when InsertPage refreshes.
void TZCLPageControlPage::SetParent(TWinControl* AParent) {
  if (AParent && !dynamic_cast<TZCLPageControl*>(AParent))
    throw Exception(
        Format(u"%s should be placed on %s", {ClassName(), String(TZCLPageControl::StaticClass()->ClassName())}));
  if (FPageControl && AParent != FPageControl) FPageControl->RemovePage(this);
  inherited::SetParent(AParent);
  if (AParent && AParent != FPageControl) static_cast<TZCLPageControl*>(AParent)->InsertPage(this);
}

Integer TZCLPageControlPage::GetPageIndex() const { return FTab ? FTab->GetIndex() : -1; }

void TZCLPageControlPage::SetPageIndex(Integer Value) {
  if (!FTab || Value == FTab->GetIndex()) return;
  FTab->SetIndex(std::clamp(Value, 0, FPageControl->GetPageCount() - 1));
}

// Separate from Visible, which UpdatePages turns on and off as the active page changes. This value
// decides whether the page has a visible tab at all.
void TZCLPageControlPage::SetPageVisible(bool Value) {
  if (Value == FPageVisible) return;
  FPageVisible = Value;
  UpdateTab();
}

bool TZCLPageControlPage::IsActive() const { return FPageControl && FPageControl->GetActivePage() == this; }

// The page holds the caption and visibility, and the tab is a copy. Without a tab nothing is lost,
// because InsertPage calls this again once there is one.
void TZCLPageControlPage::UpdateTab() {
  if (!FTab) return;
  FTab->SetCaption(GetText());
  FTab->SetVisible(FPageVisible);
}

void TZCLPageControlPage::CMTextChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  UpdateTab();
}

void TZCLPageControlPage::Paint() {
  if (FPageControl)
    FillRectAlpha(GetCanvas(), GetClientRect(), FPageControl->GetStyle()->GetColorContent()->GetValue());
}

void TZCLPageControl::DeclareProperties(TClassDeclaration<TZCLPageControl>&) {}

void TZCLPageControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Passes on just the pages owned by Root, in tab order.
  for (Integer i = 0; i < GetPageCount(); ++i)
    if (TZCLPageControlPage* page = GetPage(i); page->GetOwner() == Root) Proc(page);
}

// Index must be a valid tab index. The cast relies on InsertPage having stored the page in Data.
TZCLPageControlPage* TZCLPageControl::GetPage(Integer Index) const {
  return static_cast<TZCLPageControlPage*>(FTabs->GetTab(Index)->Data);
}

TZCLPageControlPage* TZCLPageControl::GetActivePage() const {
  const Integer i = GetActiveIndex();
  return i >= 0 && i < FTabs->GetCount() ? GetPage(i) : nullptr;
}

void TZCLPageControl::SetActivePage(TZCLPageControlPage* Page) {
  if (!Page) {
    SetActiveIndex(-1);
    // SetActiveIndex clamps to the tabs; no page is shown on purpose here.
    if (FActiveIndex != -1) {
      FActiveIndex = -1;
      UpdatePages();
      FullRefresh();
    }
    return;
  }
  // A page of another control is ignored, since its index would select an unrelated page here.
  if (Page->GetPageControl() != this) return;
  SetActiveIndex(Page->GetPageIndex());
}

TZCLPageControlPage* TZCLPageControl::AddPage(const String& Caption) {
  TComponent* owner = GetOwner() ? GetOwner() : this;
  auto* page = Create<TZCLPageControlPage>(owner);
  page->SetName(GenerateComponentName(page, u"TZCL"));
  // The page has no tab yet, so the caption reaches one when SetParent leads to InsertPage.
  page->SetCaption(Caption);
  page->SetParent(this);
  return page;
}

void TZCLPageControl::ShowControl(TControl* AControl) {
  if (auto* page = dynamic_cast<TZCLPageControlPage*>(AControl)) SetActivePage(page);
  inherited::ShowControl(AControl);
}

void TZCLPageControl::ValidateInsert(TComponent* AComponent) {
  if (!dynamic_cast<TZCLPageControlPage*>(AComponent))
    throw Exception(
        Format(u"Only %s can be placed on %s", {String(TZCLPageControlPage::StaticClass()->ClassName()), ClassName()}));
  inherited::ValidateInsert(AComponent);
}

void TZCLPageControl::InsertPage(TZCLPageControlPage* Page) {
  // The link to the control is set before the tab is added, because adding it notifies the
  // control, which can already reach the page through Data.
  Page->FPageControl = this;
  Page->FTab = FTabs->Add(u"", Page);
  Page->UpdateTab();
  FullRefresh();
  UpdatePages();
}

// Both links are cleared before the tab is freed, so a refresh caused by freeing it finds the page
// detached. While the control is being destroyed the tab is left to its list, which the destructor
// frees.
void TZCLPageControl::RemovePage(TZCLPageControlPage* Page) {
  TZCLTab* tab = Page->FTab;
  Page->FTab = nullptr;
  Page->FPageControl = nullptr;
  if (tab && !GetComponentState().Contains(csDestroying)) {
    Free(tab);
    FullRefresh();
    UpdatePages();
  }
}

void TZCLPageControl::AlignControls(TControl*, TRect& Rect) {
  // All pages get the same rectangle, hidden ones included, so a page already has the right size
  // when it is shown.
  for (Integer i = 0; i < GetControlCount(); ++i) GetControl(i)->SetBoundsRect(Rect);
}

void TZCLPageControl::DoActiveIndexChanged() {
  // Pages are switched first, so that OnTabChanged handlers and the inherited focus search find
  // the new page visible.
  UpdatePages();
  inherited::DoActiveIndexChanged();
}

void TZCLPageControl::ResourceChanged() {
  inherited::ResourceChanged();
  if (GetComponentState().Contains(csDestroying)) return;
  // The page paints itself with the control's content color, so it has to be repainted along with
  // the control.
  if (TZCLPageControlPage* active = GetActivePage()) active->Invalidate();
}

// Shows the active page and hides the others. At design time only the stacking order changes and
// Visible is left as it is.
void TZCLPageControl::UpdatePages() {
  if (GetComponentState().Contains(csDestroying)) return;
  TZCLPageControlPage* active = GetActivePage();
  if (GetComponentState().Contains(csDesigning)) {
    if (active) active->BringToFront();
    return;
  }
  // Holds back aligning until all pages are switched. The new page comes to the front before the
  // old one is hidden, so the area behind them is not uncovered in between.
  DisableAlign();
  if (active) active->BringToFront();
  for (Integer i = 0; i < FTabs->GetCount(); ++i) {
    TZCLTab* tab = FTabs->GetTab(i);
    static_cast<TZCLPageControlPage*>(tab->Data)->SetVisible(tab->GetVisible() && i == GetActiveIndex());
  }
  EnableAlign();
}

void TZCLPageControlUIInsightAdapter::EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const {
  auto* control = dynamic_cast<TZCLPageControl*>(Object);
  if (!control) return;
  for (Integer i = 0; i < control->GetPageCount(); ++i) {
    TZCLPageControlPage* page = control->GetPage(i);
    // Pages with PageVisible off are left out, since they have no visible tab to lead the user to.
    if (page && page->GetPageVisible()) Builder->Add(page);
  }
}

bool TZCLPageControlPageUIInsightAdapter::MakeVisible(TObject* Object) const {
  auto* page = dynamic_cast<TZCLPageControlPage*>(Object);
  if (!page || !page->GetPageControl()) return false;
  page->GetPageControl()->SetActivePage(page);
  // A handler can refuse the switch without an exception reaching this point, so the result is
  // read back from the page.
  return page->IsActive();
}

void RegisterTabControlClasses() {
  RegisterPropertiesLazily<TZCLTab>();
  RegisterPropertiesLazily<TZCLTabsOptionsView>();
  RegisterPropertiesLazily<TZCLStyleTabControl>();
  RegisterPropertiesLazily<TZCLCustomTabControl>();
  RegisterPropertiesLazily<TZCLTabControl>();
  RegisterPropertiesLazily<TZCLPageControlPage>();
  RegisterPropertiesLazily<TZCLPageControl>();
  // Only these four classes are registered by name for loading; the tabs and view options are
  // created by the control itself and just need their properties declared.
  RegisterClasses({TZCLStyleTabControl::StaticClass(), TZCLTabControl::StaticClass(), TZCLPageControl::StaticClass(),
                   TZCLPageControlPage::StaticClass()});
  TZCLUIInsight::Register<TZCLPageControlUIInsightAdapter>(TZCLPageControl::StaticClass());
  TZCLUIInsight::Register<TZCLPageControlPageUIInsightAdapter>(TZCLPageControlPage::StaticClass());
}
