#pragma once
// The component palette: glyph buttons from which the user picks a kind of skin control, created
// on the next click on the design desktop. A kind is described by a TZEPHSEComponentInfo: one
// stateless object per kind that names the control class, gives its glyph and applies its
// defaults (the kinds themselves come with the component catalogue).

#include <vector>

#include "rtl/RTL.Geometry.h"
#include "vcl/VCL.Forward.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSEComponentInfo {
 public:
  virtual ~TZEPHSEComponentInfo() = default;
  // A TZSEControl descendant.
  virtual TClass GetControlClass() const = 0;
  virtual void Initialize(TZSEControl* Control) const = 0;
  // The base loads the bitmap resource "PALETTEBAR_GLYPH_DEFAULT".
  virtual void GetGlyph(TZCLSkinImage* Image) const;
  // The control class's name.
  virtual String GetDisplayName() const;
  // A control of the kind owned by the skin manager, inside Parent with its top-left at TopLeft
  // (skin pixels from the parent's top-left). Raises, creating nothing, when Parent refuses it.
  TZSEControl* CreateControl(TZSECustomVisualItem* Parent, const TPoint& TopLeft) const;
};

// One palette button; the cursor and more buttons have no kind.
class TZEPHSEComponentBarItem : public TObject {
  ZCL_CLASS(TZEPHSEComponentBarItem, TObject)
 public:
  TZEPHSEComponentBarItem(TZEPHSEComponentBar* ABar, const TZEPHSEComponentInfo* AInfo, Integer AGroup);
  ~TZEPHSEComponentBarItem() override;
  TZEPHSEComponentBar* GetBar() const { return FBar; }
  const TZEPHSEComponentInfo* GetInfo() const { return FInfo; }
  TZCLSkinImage* GetGlyph() const { return FGlyph; }
  Integer GetGroup() const { return FGroup; }
  String GetDisplayName() const;
  TRect ButtonRect;
  TRect SeparatorRect;  // empty unless a separator precedes the button

 private:
  TZEPHSEComponentBar* FBar;
  const TZEPHSEComponentInfo* FInfo;
  TZCLSkinImage* FGlyph;  // owned
  Integer FGroup;
};

class TZEPHSEComponentBar : public TZCLCustomControl, public IZCLAnimateControl {
  ZCL_CLASS(TZEPHSEComponentBar, TZCLCustomControl)
  RTL_INTERFACES(TZCLCustomControl, IZCLAnimateControl)
 public:
  explicit TZEPHSEComponentBar(TComponent* AOwner);
  ~TZEPHSEComponentBar() override;
  void AfterConstruction() override;

  // Appends a kind (not owned: kinds live as long as the program) and lays the bar out again.
  TZEPHSEComponentBarItem* Add(const TZEPHSEComponentInfo* Info, Integer Group);
  Integer GetItemCount() const { return static_cast<Integer>(FItems.size()); }
  TZEPHSEComponentBarItem* GetItem(Integer Index) const { return FItems[static_cast<size_t>(Index)]; }
  TZEPHSEComponentBarItem* GetCursorItem() const { return FCursorItem; }
  TZEPHSEComponentBarItem* GetMoreItem() const { return FMoreItem; }
  TZEPHSEComponentBarItem* GetChosenItem() const { return FChosenItem; }
  // An item that is not a listed kind (the cursor and more buttons included) clears the choice.
  void SetChosenItem(TZEPHSEComponentBarItem* Value);
  TZEPHSEComponentBarItem* GetHotItem() const { return FHotItem; }
  bool GetDarkMode() const { return FDarkMode; }
  void SetDarkMode(bool Value);
  TRect GetItemsArea() const { return FItemsArea; }
  TZEPHSEComponentBarItem* ItemAt(const TPoint& P) const;
  // The more button's menu, filled when it opens: one entry per kind, separators between groups.
  TPopupMenu* GetMoreMenu() const { return FMoreMenu; }
  void FillMoreMenu();
  // Creates the chosen kind at a desktop point inside the nearest element from the selection up
  // that holds controls, names and selects it; the choice is cleared in any case. False when no
  // kind was chosen.
  bool DropAt(TZEPHSEDesignDesktop* Desktop, const TPoint& P);
  void Relayout();

 protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseLeave() override;
  // IZCLAnimateControl: the fade of a button the mouse left.
  void Animate() override { TControl::Invalidate(); }

 private:
  void SetHotItem(TZEPHSEComponentBarItem* Value);
  // The button at Rect (its own rectangle, or a fade frame's), hot or not.
  void DrawButton(TCanvas* Canvas, TZEPHSEComponentBarItem* Item, const TRect& Rect, bool Hot, bool Highlighted);
  void DrawButton(TCanvas* Canvas, TZEPHSEComponentBarItem* Item, bool Highlighted);
  // The button with the bar's background under it, into a frame of its size.
  void DrawFadeFrame(TCanvas* Canvas, TZEPHSEComponentBarItem* Item, bool Hot);
  void DrawFadeStart(TCanvas* Canvas, const TRect& Rect);
  void DrawFadeEnd(TCanvas* Canvas, const TRect& Rect);
  void MoreMenuClick(TObject* Sender);
  std::vector<TZEPHSEComponentBarItem*> FItems;  // owned
  TZEPHSEComponentBarItem* FCursorItem = nullptr;  // owned
  TZEPHSEComponentBarItem* FMoreItem = nullptr;    // owned
  TZEPHSEComponentBarItem* FChosenItem = nullptr;
  TZEPHSEComponentBarItem* FHotItem = nullptr;
  TZEPHSEComponentBarItem* FFadingItem = nullptr;  // while a fade's frames are drawn
  TZCLSkinImage* FBackground = nullptr;  // owned
  TZCLSkinImage* FButtons = nullptr;     // owned
  TZCLSkinImage* FSeparator = nullptr;   // owned
  TPopupMenu* FMoreMenu = nullptr;       // owned (component)
  TRect FItemsArea;
  bool FDarkMode = false;
  bool FPressed = false;
  bool FMenuOpen = false;
};
