/*
 * Gives the desktop a tab strip it drives through an interface, and gives a settings page a picker
 * whose items are editable properties. Each tab carries an object that goes back to the chosen-tab
 * handler. The picker owns its item collection, and the collection points back at the picker, so a
 * changed item leads to a recomputation and a repaint. Items hold their positions twice, as set at
 * 96 DPI and as scaled for the screen; only the first form is a property.
 */
#pragma once
// Small controls of the editor's main window: the tab strip above the design desktop that switches
// between the skin's forms, the picker (round notes joined by lines to points of a picture its
// owner draws) of the skin-hints settings, and the loupe. UI thread.

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Delegates.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.MagnifierGlass.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"

// The strip adapts the tab control to IZEPHSEDesktopTabs: most interface calls go straight to the
// base class's tab collection, while the overrides below change only measuring, drawing and the
// report of a chosen tab.
class TZEPHSEDesktopTabs : public TZCLTabControl, public IZEPHSEDesktopTabs {
  ZCL_CLASS(TZEPHSEDesktopTabs, TZCLTabControl)
  RTL_INTERFACES(TZCLTabControl, IZEPHSEDesktopTabs)
 public:
  explicit TZEPHSEDesktopTabs(TComponent* AOwner);
  ~TZEPHSEDesktopTabs() override;
  void AfterConstruction() override;

  bool GetDarkMode() const { return FDarkMode; }
  void SetDarkMode(bool Value);
  // Null until AfterConstruction has loaded the images; the control keeps ownership.
  TZCLSkinImage* GetHeaderImage() const { return FHeader; }
  TZCLSkinImage* GetBackgroundImage() const { return FBackground; }

  // Pair with EndTabsUpdate around a rebuild of the tabs.
  void BeginTabsUpdate() override { GetTabs()->BeginUpdate(); }
  void EndTabsUpdate() override { GetTabs()->EndUpdate(); }
  void ClearTabs() override { GetTabs()->Clear(); }
  void AddTab(const String& Caption, TObject* Data) override { GetTabs()->Add(Caption, Data); }
  Integer GetTabCount() override { return GetTabs()->GetCount(); }
  TObject* GetTabData(Integer Index) override;
  void SetActiveTab(Integer Index) override { SetActiveIndex(Index); }
  // Holds one handler; setting another replaces it.
  void SetTabChosenHandler(const TDelegate<void(TObject* Data)>& Handler) override { FTabChosen = Handler; }

 protected:
  void CalculateRects() override;
  TRect GetTabMargins(const TZCLTabViewItem& Item) override;
  TRect GetTabTextMargins(const TZCLTabViewItem& Item) override;
  Integer CalculateTabWidth(const TZCLTabViewItem& Item) override;
  void DrawContentArea(TCanvas* Canvas) override;
  void DrawTab(TCanvas* Canvas, const TZCLTabViewItem& Item) override;
  void DoActiveIndexChanged() override;

 private:
  TZCLSkinImage* FHeader = nullptr;      // owned
  TZCLSkinImage* FBackground = nullptr;  // owned
  // May be empty, in which case a chosen tab is reported to nobody.
  TDelegate<void(TObject* Data)> FTabChosen;
  bool FDarkMode = false;
};

// One note and the point it refers to. The setters report a change only when the value differs,
// and the picker answers by calling Recompute; code that writes the fields directly has to call
// Changed itself, as Assign does.
class TZEPHSEPickerItem : public TCollectionItem {
  ZCL_CLASS(TZEPHSEPickerItem, TCollectionItem)
 public:
  explicit TZEPHSEPickerItem(TCollection* ACollection);
  static void DeclareProperties(TClassDeclaration<TZEPHSEPickerItem>& D);
  void Assign(TPersistent* Source) override;

  // 96-DPI pixels; BGR colour.
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  Integer GetNoteX() const { return FNoteX; }
  void SetNoteX(Integer Value);
  Integer GetNoteY() const { return FNoteY; }
  void SetNoteY(Integer Value);
  Integer GetPickX() const { return FPickX; }
  void SetPickX(Integer Value);
  Integer GetPickY() const { return FPickY; }
  void SetPickY(Integer Value);
  Integer GetNoteSize() const { return FNoteSize; }
  void SetNoteSize(Integer Value);

  // At the picker's current DPI, as of its last recomputation.
  TPoint GetScaledPick() const { return FScaledPick; }
  TPoint GetScaledNote() const { return FScaledNote; }
  TRect GetNoteRect() const { return FNoteRect; }
  // Called by the picker for every item whenever an item or the DPI changes; it reports no change
  // itself, which would start the recomputation again.
  void Recompute(Integer DPI);

 private:
  void SetValue(Integer& Field, Integer Value);
  // In BGR order 255 is pure red.
  TColor FColor = static_cast<TColor>(255);
  Integer FNoteX = 0;
  Integer FNoteY = 0;
  Integer FPickX = 0;
  Integer FPickY = 0;
  Integer FNoteSize = 15;
  // Derived values, empty or zero until the first Recompute; never set them on their own, as the
  // next one overwrites them.
  TPoint FScaledPick;
  TPoint FScaledNote;
  TRect FNoteRect;
};

// The picker's item list, which turns each change notification of the base collection into a
// recomputation by its picker.
class TZEPHSEPickerItems : public TCollection {
  ZCL_CLASS(TZEPHSEPickerItems, TCollection)
 public:
  explicit TZEPHSEPickerItems(TZEPHSEPicker* APicker);
  TPersistent* GetOwner() const override;
  TZEPHSEPickerItem* AddItem() { return TCollection::Add<TZEPHSEPickerItem>(); }
  TZEPHSEPickerItem* GetPickerItem(Integer Index) const { return GetItem<TZEPHSEPickerItem>(Index); }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  // Back reference to the owner, not owned.
  TZEPHSEPicker* FPicker;
};

using TZEPHSEPickerItemEvent = TDelegate<void(TObject* Sender, TZEPHSEPickerItem* Item)>;

// A windowless control that keeps one hot item, the note under the mouse, and draws it with the
// focused line colour. Its items stay valid only as long as the collection holds them, so the hot
// item is checked again at each recomputation.
class TZEPHSEPicker : public TZCLGraphicControl {
  ZCL_CLASS(TZEPHSEPicker, TZCLGraphicControl)
 public:
  explicit TZEPHSEPicker(TComponent* AOwner);
  ~TZEPHSEPicker() override;
  static void DeclareProperties(TClassDeclaration<TZEPHSEPicker>& D);

  TColor GetBackgroundColor() const { return FColor; }
  void SetBackgroundColor(TColor Value);
  TColor GetColorLines() const { return FColorLines; }
  void SetColorLines(TColor Value);
  TColor GetColorLinesFocused() const { return FColorLinesFocused; }
  void SetColorLinesFocused(TColor Value);
  TColor GetColorNoteBackground() const { return FColorNoteBackground; }
  void SetColorNoteBackground(TColor Value);
  TZEPHSEPickerItems* GetItems() const { return FItems; }
  // Copies the contents of Value into the picker's own collection; the pointer itself is not kept.
  void SetItems(TZEPHSEPickerItems* Value) { FItems->Assign(Value); }
  TZEPHSEPickerItem* GetHotItem() const { return FHotItem; }
  // The first item whose note ellipse holds P.
  TZEPHSEPickerItem* ItemAt(const TPoint& P) const;
  // The derived points of every item at the current DPI, then a repaint.
  void RecomputeItems();
  void MouseLeave() override;

  // Raised on mouse up with the hot item, never with null.
  TZEPHSEPickerItemEvent OnItemClick;
  // Raised within Paint, after the background fill and before the notes, so the owner's picture
  // lies beneath them.
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
  // A DPI change makes the scaled points stale, so this override recomputes them.
  void SetTargetDPI(Integer DPI) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  void SetColorValue(TColor& Field, TColor Value);
  void SetHotItem(TZEPHSEPickerItem* Value);
  TColor FColor;
  TColor FColorLines = static_cast<TColor>(0x808080);
  TColor FColorLinesFocused = static_cast<TColor>(0x000000);
  TColor FColorNoteBackground = static_cast<TColor>(0xFFFFFF);
  TZEPHSEPickerItems* FItems;  // owned
  // Points into FItems or is null; not owned.
  TZEPHSEPickerItem* FHotItem = nullptr;
};

// The main window's loupe.
class TZEPHSEZoom : public TZCLMagnifierGlass {
  ZCL_CLASS(TZEPHSEZoom, TZCLMagnifierGlass)
 public:
  using TZCLMagnifierGlass::TZCLMagnifierGlass;
};

namespace detail {
// Registers the properties and classes declared here.
void DesktopTabsInit();
}
