/*
 * Stores guidelines per form and turns their zoom-independent offsets into one-pixel rectangles on
 * the desktop. The store owns the lists and each list owns its guidelines; SelectForm decides
 * which list is current, and only that one can be painted, hit or shown. Each guideline caches its
 * rectangle in FBounds, which painting, hit testing and invalidation all use, so UpdateBounds has
 * to run after the host's zoom, scroll position or client size changes. Without a host, offsets
 * and positions still work, but no rectangle is computed.
 */
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"

#include <algorithm>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {

// Offsets read from a file can be anything; lines beyond this never reach the drawing code.
constexpr Int64 CoordinateLimit = 1 << 24;

// Takes Int64 so that callers can add or subtract two Integers first without overflow. The result
// lies within -16777216 and 16777216.
Integer ClampCoordinate(Int64 Value) {
  return static_cast<Integer>(std::clamp<Int64>(Value, -CoordinateLimit, CoordinateLimit));
}

// UnscaleByDPI(Reference - 8, Zoom): the reference origin in skin pixels from the content origin.
Integer ReferenceOffset(TZEPHSEGuidelinesHost* Host, bool Vertical) {
  // Without a host the reference origin is the content origin, so position and offset coincide.
  // Otherwise an origin at x 108 with zoom 192 gives 108 - 8 = 100 client pixels, which is 50 skin
  // pixels.
  if (!Host) return 0;
  const TPoint origin = Host->GuidelinesReferenceOrigin();
  const Integer v = (Vertical ? origin.X : origin.Y) - ZEPHSEDesktopContentOffset;
  return UnscaleByDPI(v, Host->GuidelinesZoomDPI());
}

}  // namespace

// ---- TZEPHSEDesignDesktopFormGuideline ----

TZEPHSEDesignDesktopFormGuideline::TZEPHSEDesignDesktopFormGuideline(TComponent* AOwner) : TComponent(AOwner) {}

void TZEPHSEDesignDesktopFormGuideline::BeforeDestruction() {
  // Has to come before FList is reset. When the list itself frees the guideline, FList is already
  // null and this is skipped.
  if (FList) FList->Removed(this);
  FList = nullptr;
  inherited::BeforeDestruction();
}

TZEPHSEGuidelinesHost* TZEPHSEDesignDesktopFormGuideline::Host() const {
  return FList ? FList->GetStore()->GetHost() : nullptr;
}

void TZEPHSEDesignDesktopFormGuideline::SetVertical(bool Value) {
  if (FVertical == Value) return;
  FVertical = Value;
  UpdateBounds();
}

// Updates the bounds even when the value is unchanged: Add relies on it for a guideline at offset
// 0, the value the field already holds.
void TZEPHSEDesignDesktopFormGuideline::SetOffset(Integer Value) {
  FOffset = Value;
  UpdateBounds();
}

Integer TZEPHSEDesignDesktopFormGuideline::GetPosition() const {
  return ClampCoordinate(Int64(FOffset) - ReferenceOffset(Host(), FVertical));
}

// Inverse of GetPosition within the coordinate limit: with a reference offset of 50, position 70
// is stored as offset 120 and read back as 70.
void TZEPHSEDesignDesktopFormGuideline::SetPosition(Integer Value) {
  SetOffset(ClampCoordinate(Int64(Value) + ReferenceOffset(Host(), FVertical)));
}

void TZEPHSEDesignDesktopFormGuideline::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  if (FList && FList->IsShown()) FList->GetStore()->Invalidate(FBounds);
}

Integer TZEPHSEDesignDesktopFormGuideline::ScreenCoordinate() const {
  TZEPHSEGuidelinesHost* host = Host();
  const Integer dpi = host ? host->GuidelinesZoomDPI() : 96;
  const TPoint scroll = host ? host->GuidelinesScrollPos() : TPoint();
  // Rounded as the rulers and the controls scale (half away from zero), not truncated.
  const Int64 product = Int64(FOffset) * dpi;
  // Division truncates toward zero, so half the divisor is added with the sign of the product.
  // Offset 5 at zoom 144 gives 720, then 768 / 96 = 8; offset -5 gives -8.
  const Int64 scaled = (product >= 0 ? product + 48 : product - 48) / 96;
  return ClampCoordinate(scaled + ZEPHSEDesktopContentOffset - (FVertical ? scroll.X : scroll.Y));
}

void TZEPHSEDesignDesktopFormGuideline::UpdateBounds() {
  TZEPHSEGuidelinesHost* host = Host();
  if (!host) return;
  const TSize client = host->GuidelinesClientSize();
  const Integer c = ScreenCoordinate();
  // The line fills the pixel just before the coordinate, as right and bottom edges are exclusive:
  // c = 178 paints column 177 over the full client height.
  const TRect bounds = FVertical ? TRect(c - 1, 0, c, client.cy) : TRect(0, c - 1, client.cx, c);
  if (bounds == FBounds) return;
  const TRect old = FBounds;
  FBounds = bounds;
  if (FList && FList->IsShown()) {
    // The first update has an empty old rectangle, and passing that on would make the host
    // invalidate its whole client area.
    if (!old.IsEmpty()) host->GuidelinesInvalidate(old);
    host->GuidelinesInvalidate(FBounds);
  }
}

String TZEPHSEDesignDesktopFormGuideline::ToString() const { return IntToStr(GetPosition()) + u" px"; }

bool TZEPHSEDesignDesktopFormGuideline::HitTest(const TPoint& P) const {
  TRect r = FBounds;
  // Widens the one-pixel line to a target five pixels across, so that it can be grabbed with the
  // mouse.
  r.Inflate(2, 2);
  return r.Contains(P);
}

TRect TZEPHSEDesignDesktopFormGuideline::ScreenBounds() const {
  TZEPHSEGuidelinesHost* host = Host();
  if (!host) return FBounds;
  // Only the corner is converted; the size carries over, since client and screen coordinates
  // differ by a shift.
  const TPoint tl = host->GuidelinesClientToScreen(FBounds.TopLeft());
  return TRect(tl.X, tl.Y, tl.X + FBounds.Width(), tl.Y + FBounds.Height());
}

void TZEPHSEDesignDesktopFormGuideline::Paint(TCanvas* Canvas) const {
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(FColor);
  Canvas->FillRect(FBounds);
}

// ---- TZEPHSEDesignDesktopFormGuidelines ----

TZEPHSEDesignDesktopFormGuidelines::TZEPHSEDesignDesktopFormGuidelines(TZEPHSEDesignDesktopGuidelines* AStore,
                                                                       const String& AFormName)
    : FStore(AStore), FFormName(AFormName) {}

// Clear can end in Repaint, which reads FStore, so a list must be freed while its store still
// exists.
TZEPHSEDesignDesktopFormGuidelines::~TZEPHSEDesignDesktopFormGuidelines() { Clear(); }

Integer TZEPHSEDesignDesktopFormGuidelines::IndexOf(const TZEPHSEDesignDesktopFormGuideline* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

TZEPHSEDesignDesktopFormGuideline* TZEPHSEDesignDesktopFormGuidelines::Add(Integer Offset, bool Vertical) {
  auto* g = Create<TZEPHSEDesignDesktopFormGuideline>(nullptr);
  // The list comes first because UpdateBounds, run by SetOffset, finds the host through it.
  // Orientation and colour are set as plain fields so that nothing is computed or invalidated
  // before the offset is known.
  g->FList = this;
  g->FVertical = Vertical;
  g->FColor = FStore->GetColor();
  FItems.push_back(g);
  g->SetOffset(Offset);
  Repaint();
  return g;
}

void TZEPHSEDesignDesktopFormGuidelines::Clear() {
  if (FItems.empty()) return;
  FClearing = true;
  std::vector<TZEPHSEDesignDesktopFormGuideline*> items;
  // The list is already empty when the first guideline is freed, and each one is detached
  // beforehand, so none calls back into Removed. They go in reverse order of adding, with a single
  // repaint at the end.
  items.swap(FItems);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    (*it)->FList = nullptr;
    Free(*it);
  }
  FClearing = false;
  Repaint();
}

// Called by a guideline that is being destroyed on its own. It only drops the pointer and must not
// free the item.
void TZEPHSEDesignDesktopFormGuidelines::Removed(TZEPHSEDesignDesktopFormGuideline* Item) {
  if (FClearing) return;
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Repaint();
}

void TZEPHSEDesignDesktopFormGuidelines::Repaint() const {
  if (FStore->GetCurrent() == this) FStore->Invalidate();
}

// Compares positions, not offsets, so the match depends on the current reference origin. Among
// equals the first added wins.
TZEPHSEDesignDesktopFormGuideline* TZEPHSEDesignDesktopFormGuidelines::FindAt(Integer Position, bool Vertical) const {
  for (TZEPHSEDesignDesktopFormGuideline* g : FItems)
    if (g->GetVertical() == Vertical && g->GetPosition() == Position) return g;
  return nullptr;
}

TZEPHSEDesignDesktopFormGuideline* TZEPHSEDesignDesktopFormGuidelines::HitTest(const TPoint& P) const {
  if (!IsShown()) return nullptr;
  // Backwards, because Paint draws forwards: where lines cross, the one drawn on top is hit.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->HitTest(P)) return *it;
  return nullptr;
}

void TZEPHSEDesignDesktopFormGuidelines::Paint(TCanvas* Canvas) const {
  if (!IsShown()) return;
  for (TZEPHSEDesignDesktopFormGuideline* g : FItems) g->Paint(Canvas);
}

void TZEPHSEDesignDesktopFormGuidelines::UpdateBounds() {
  for (TZEPHSEDesignDesktopFormGuideline* g : FItems) g->UpdateBounds();
}

void TZEPHSEDesignDesktopFormGuidelines::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  FStore->Invalidate();
}

bool TZEPHSEDesignDesktopFormGuidelines::IsShown() const {
  return FVisible && FStore->GetVisible() && FStore->GetCurrent() == this;
}

void TZEPHSEDesignDesktopFormGuidelines::LoadFromXML(TZCLXMLNode* Node) {
  Clear();
  for (Integer i = 0; i < Node->GetCount(); ++i) {
    TZCLXMLNode* child = Node->GetNode(i);
    if (!SameText(child->GetNodeName(), u"guideline")) continue;
    TZCLXMLAttributes* a = child->GetAttributes();
    // The file stores the opposite flag: a vertical guideline at 120 is written as horizontal 0,
    // offset 120. An element without attributes becomes a vertical guideline at offset 0.
    Add(a->GetValueAsInteger(u"offset", 0), !a->GetValueAsBoolean(u"horizontal", false));
  }
}

void TZEPHSEDesignDesktopFormGuidelines::SaveToXML(TZCLXMLNode* Node) const {
  for (TZEPHSEDesignDesktopFormGuideline* g : FItems) {
    TZCLXMLNode* child = Node->Add(u"guideline");
    child->GetAttributes()->SetValueAsInteger(u"horizontal", g->GetVertical() ? 0 : 1);
    child->GetAttributes()->SetValueAsInteger(u"offset", g->GetOffset());
  }
}

// ---- TZEPHSEDesignDesktopGuidelines ----

TZEPHSEDesignDesktopGuidelines::TZEPHSEDesignDesktopGuidelines(TZEPHSEGuidelinesHost* AHost) : FHost(AHost) {}

TZEPHSEDesignDesktopGuidelines::~TZEPHSEDesignDesktopGuidelines() {
  // Cleared first so that the invalidation at the end of Clear no longer reaches the host.
  FHost = nullptr;
  Clear();
}

void TZEPHSEDesignDesktopGuidelines::Clear() {
  // Reset before the lists are freed, so their repaints find no current list. FCurrentName is
  // kept, which lets LoadFromXML select the same form again.
  FCurrent = nullptr;
  std::vector<TZEPHSEDesignDesktopFormGuidelines*> lists;
  lists.swap(FLists);
  for (TZEPHSEDesignDesktopFormGuidelines* list : lists) Free(list);
  Invalidate();
}

void TZEPHSEDesignDesktopGuidelines::LoadFromXML(TZCLXMLNode* Node) {
  Clear();
  if (Node)
    for (Integer i = 0; i < Node->GetCount(); ++i) {
      TZCLXMLNode* form = Node->GetNode(i);
      if (form->GetCount() == 0) continue;
      // If a form name occurs twice, the later element replaces the earlier one's guidelines, as
      // loading a list clears it first.
      GetForForm(form->GetAttributes()->GetValue(u"name"))->LoadFromXML(form);
    }
  // Clear has dropped the current list. A form missing from the file gets a new, empty one here;
  // with a null Node that is all that remains.
  SelectForm(FCurrentName);
}

void TZEPHSEDesignDesktopGuidelines::SaveToXML(TZCLXMLNode* Node) const {
  for (TZEPHSEDesignDesktopFormGuidelines* list : FLists) {
    // Selecting a form creates its list, so lists without guidelines are common and are not
    // written.
    if (list->GetCount() == 0) continue;
    TZCLXMLNode* form = Node->Add(u"form");
    form->GetAttributes()->SetValue(u"name", list->GetFormName());
    list->SaveToXML(form);
  }
}

void TZEPHSEDesignDesktopGuidelines::SelectForm(const String& FormName) {
  FCurrentName = FormName;
  FCurrent = FormName.empty() ? nullptr : GetForForm(FormName);
  // The cached rectangles may date from an earlier zoom or scroll position, so they are refreshed
  // before the repaint.
  if (FCurrent) FCurrent->UpdateBounds();
  Invalidate();
}

// Names are compared without regard to case, so "Main" and "main" share one list.
TZEPHSEDesignDesktopFormGuidelines* TZEPHSEDesignDesktopGuidelines::Find(const String& FormName) const {
  for (TZEPHSEDesignDesktopFormGuidelines* list : FLists)
    if (SameText(list->GetFormName(), FormName)) return list;
  return nullptr;
}

TZEPHSEDesignDesktopFormGuidelines* TZEPHSEDesignDesktopGuidelines::GetForForm(const String& FormName) {
  if (TZEPHSEDesignDesktopFormGuidelines* list = Find(FormName)) return list;
  FLists.push_back(Create<TZEPHSEDesignDesktopFormGuidelines>(this, FormName));
  return FLists.back();
}

void TZEPHSEDesignDesktopGuidelines::SetColor(TColor Value) {
  // Kept for guidelines added later; the loop recolours the existing ones, in hidden lists too.
  FColor = Value;
  for (TZEPHSEDesignDesktopFormGuidelines* list : FLists)
    for (Integer i = 0; i < list->GetCount(); ++i) list->GetItem(i)->SetColor(Value);
}

void TZEPHSEDesignDesktopGuidelines::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Invalidate();
}

void TZEPHSEDesignDesktopGuidelines::Invalidate(const TRect& R) const {
  if (FHost) FHost->GuidelinesInvalidate(R);
}
