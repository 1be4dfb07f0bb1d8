#pragma once
// Finds the menu a component's menus show while its loop runs, and reads it on the loop's first
// idle turn: what it lists, then the loop is closed. A plain menu shows through a menu of the
// library owned as it is, so both are found among the owner's components.

#include <vector>

#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"

// The root window of the menu Owner's components show, null when none is shown.
inline TZCLMenuPopupWindow* ShownMenuWindow(TComponent* Owner) {
  for (Integer i = 0; i < Owner->GetComponentCount(); ++i)
    if (auto* menu = dynamic_cast<TZCLPopupMenu*>(Owner->GetComponent(i)); menu && menu->IsShown())
      return menu->GetMenuWindow();
  return nullptr;
}

// Installed as the application's idle handler while it lives.
class TShownMenu {
 public:
  explicit TShownMenu(TComponent* AOwner) : FOwner(AOwner), FPrevious(Application->OnIdle) {
    Application->OnIdle = TIdleEvent(this, &TShownMenu::Idle);
  }
  ~TShownMenu() { Application->OnIdle = FPrevious; }
  TShownMenu(const TShownMenu&) = delete;
  TShownMenu& operator=(const TShownMenu&) = delete;

  // The items the menu shown last listed.
  std::vector<TMenuItem*> Items;

 private:
  void Idle(TObject*, bool& Done) {
    Done = false;
    TZCLMenuPopupWindow* window = ShownMenuWindow(FOwner);
    if (!window || !window->GetLooper()) return;
    Items.clear();
    for (Integer i = 0; i < window->GetCount(); ++i) Items.push_back(window->GetItem(i)->Item);
    window->GetLooper()->CloseMenu(nullptr);
  }

  TComponent* FOwner;
  TIdleEvent FPrevious;
};
