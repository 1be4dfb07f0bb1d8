/*
 * Draws one mark per page of a bound tab service and turns a click on a mark into a page switch
 * there. ReadService fills the page list when the bindings refresh, and the item callbacks keep it
 * in step afterwards. A click just asks the service to activate the page; the highlighted mark
 * moves once UpdateActiveIndex looks up the service's active item again.
 */
#include "zse/controls/ZSE.Controls.PageSelector.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes the selector's service anew whenever the links are refreshed.
class TZSEPageSelectorBindings : public TZSEBindings {
  ZCL_CLASS(TZSEPageSelectorBindings, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  // No service or item pointer is held while the links are rebuilt; AfterRefresh takes them again.
  void BeforeRefresh() override { Selector()->ReadService(false); }
  void AfterRefresh() override { Selector()->ReadService(true); }

 private:
  TZSEPageSelector* Selector() const { return static_cast<TZSEPageSelector*>(GetOwnerComponent()); }
};

}  // namespace

Integer ZSEPageSelectorPageAt(Integer X, Integer Width, Integer Pages) {
  if (Pages < 2 || Width <= 0) return -1;
  // With Width 100 and 4 pages, X 60 gives ceil(2.4) = 3 and so page 2; X 130 gives 6, then 5,
  // capped to page 3. A negative X ends at page 0.
  const Integer a = static_cast<Integer>(std::ceil(static_cast<Double>(Pages) * X / Width));
  return std::min(a >= 2 ? a - 1 : 0, Pages - 1);
}

TZSEPageSelector::TZSEPageSelector(TComponent* AOwner) : TZSEControl(AOwner) {
  SetControlStyle(ZSEControlStyleFixedSize);
  SetCursor(crHandPoint);
}

TZSECustomBindings* TZSEPageSelector::CreateBindings() { return Create<TZSEPageSelectorBindings>(this); }

void TZSEPageSelector::ReadService(bool Take) {
  BeginUpdate();
  FService = nullptr;
  FPages.clear();
  if (Take && GetBindings()->GetService(u"Action", FService))
    FService->EnumItems([this](TObject* Item) { ItemAdded(Item); });
  // Must follow the enumeration: the active index is a position in FPages, and stays -1 until the
  // active item is listed.
  UpdateActiveIndex();
  PagesChanged();
  EndUpdate();
}

void TZSEPageSelector::UpdateActiveIndex() {
  Integer index = -1;
  if (FService) {
    const auto it = std::find(FPages.begin(), FPages.end(), FService->GetActiveItem());
    if (it != FPages.end()) index = static_cast<Integer>(it - FPages.begin());
  }
  if (index == FActiveIndex) return;
  FActiveIndex = index;
  Changed(ZSEControlChangeContent);
}

void TZSEPageSelector::ItemAdded(TObject* Item) {
  FPages.push_back(Item);
  PagesChanged();
}

void TZSEPageSelector::ItemMoved(TObject* Item, Integer NewIndex) {
  const auto it = std::find(FPages.begin(), FPages.end(), Item);
  if (it == FPages.end()) return;
  FPages.erase(it);
  // The count is already one lower after the erase, so the clamp's upper end means appending: with
  // 4 pages, index 9 becomes 3.
  FPages.insert(FPages.begin() + std::clamp<Integer>(NewIndex, 0, GetPageCount()), Item);
  PagesChanged();
}

void TZSEPageSelector::ItemRemoved(TObject* Item) {
  BeginUpdate();
  const auto it = std::find(FPages.begin(), FPages.end(), Item);
  if (it != FPages.end()) {
    FPages.erase(it);
    PagesChanged();
  }
  // Removing a page ahead of the active one shifts its position, so the index is looked up again.
  UpdateActiveIndex();
  EndUpdate();
}

TZSESizeLimits TZSEPageSelector::GetSizeLimits() {
  TZSESizeLimits limits;
  if (GetSkin()->IsEmpty()) return limits;
  // Equal minimum and maximum tie the width to the page count: 5 pages of a 12 pixel frame make
  // 60.
  limits.MinWidth = GetSkin()->GetFrameWidth() * GetPageCount();
  limits.MinHeight = GetSkin()->GetFrameHeight();
  limits.MaxWidth = limits.MinWidth;
  limits.MaxHeight = limits.MinHeight;
  return limits;
}

void TZSEPageSelector::DrawBackground(TZSERenderBuffer* Target) {
  if (GetPageCount() < 2 || GetSkin()->IsEmpty()) return;
  const Integer cell = GetSkin()->GetFrameWidth();
  for (Integer i = 0; i < GetPageCount(); ++i)
    Target->DrawTexture(TRect(i * cell, 0, (i + 1) * cell, GetHeight()), GetSkin(), i == FActiveIndex ? 1 : 0, 255);
}

void TZSEPageSelector::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseDown(Button, Shift, P);
  const Integer page = ZSEPageSelectorPageAt(P.X, GetWidth(), GetPageCount());
  if (page >= 0 && FService) FService->SetActiveItem(FPages[static_cast<size_t>(page)], 0);
}

String TZSEPageSelector::GetPageHint(const TPoint& P) {
  const Integer page = ZSEPageSelectorPageAt(P.X, GetWidth(), GetPageCount());
  return page >= 0 && FService ? FService->GetItemHint(FPages[static_cast<size_t>(page)]) : String();
}

void TZSEPageSelector::GetHint(const TPoint& P, TZSEHintData& Data) {
  TZSEControl::GetHint(P, Data);
  if (FService && ZSEPageSelectorPageAt(P.X, GetWidth(), GetPageCount()) >= 0) Data.Text = GetPageHint(P);
}

void ControlsPageSelectorInitialization() {
  RegisterPropertiesLazily<TZSEPageSelector>();
  RegisterClass(TZSEPageSelector::StaticClass());
}

void ControlsPageSelectorFinalization() { UnRegisterClass(TZSEPageSelector::StaticClass()); }
