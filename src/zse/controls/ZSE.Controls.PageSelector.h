#pragma once
// A row of page marks, one texture frame per page (frame 1 the active page, frame 0 the others),
// that switches the pages of the tab service bound to its pin "Action".

#include <vector>

#include "zse/controls/ZSE.Controls.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"

// The page under X in a row Width wide of Pages marks; -1 with fewer than 2 pages. Points beyond
// either end pick the first or the last page.
Integer ZSEPageSelectorPageAt(Integer X, Integer Width, Integer Pages);

class TZSEPageSelector : public TZSEControl, public IZSEBindingClientTabControl {
  ZCL_CLASS(TZSEPageSelector, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEBindingClientTabControl)
 public:
  explicit TZSEPageSelector(TComponent* AOwner);

  Integer GetActiveIndex() const { return FActiveIndex; }
  Integer GetPageCount() const { return static_cast<Integer>(FPages.size()); }
  // Drops the service and its pages, then takes those of pin "Action".
  void ReadService(bool Take);

  TZSESizeLimits GetSizeLimits() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  // The service's hint for the page under P, else empty.
  String GetPageHint(const TPoint& P);
  // Over a page its hint, elsewhere the control's.
  void GetHint(const TPoint& P, TZSEHintData& Data) override;
  using TZSEControl::GetHint;
  // The left button switches pages, so only the right one opens a menu.
  bool HasContextMenu(Integer Button) override { return Button == 1 && TZSEControl::HasContextMenu(Button); }

  // IZSEBindingClientTabControl
  void ItemAdded(TObject* Item) override;
  void ItemsChanged(TObject*) override { UpdateActiveIndex(); }
  void ItemChanged(TObject*) override { UpdateActiveIndex(); }
  void ItemMoved(TObject* Item, Integer NewIndex) override;
  void ItemRemoved(TObject* Item) override;

 protected:
  TZSECustomBindings* CreateBindings() override;

 private:
  void PagesChanged() { Changed(ZSEControlChangeContent | ZSEControlChangePlacement); }
  void UpdateActiveIndex();
  Integer FActiveIndex = -1;
  std::vector<TObject*> FPages;  // the service's pages, not owned
  IPtr<IZSEBindingServiceTabControl> FService;
};

void ControlsPageSelectorInitialization();
void ControlsPageSelectorFinalization();
