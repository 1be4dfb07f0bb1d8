#pragma once
// The quick access toolbar of the design desktop: a narrow vertical strip of image-only buttons,
// one per item with an action, shown right of the selection frame. Adjacent buttons overlap by
// one pixel.

#include "rtl/RTL.Classes.h"
#include "vcl/VCL.Forward.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"

class TZEPHSEDesignDesktopQuickAccessToolbarItem : public TCollectionItem {
  ZCL_CLASS(TZEPHSEDesignDesktopQuickAccessToolbarItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  static void DeclareProperties(TClassDeclaration<TZEPHSEDesignDesktopQuickAccessToolbarItem>& D);
  void Assign(TPersistent* Source) override;
  TBasicAction* GetAction() const { return FAction; }
  // Held through the toolbar's free notification; the buttons are rebuilt.
  void SetAction(TBasicAction* Value);
  Integer GetImageIndex() const { return FImageIndex; }
  // Repaints only: the buttons keep their index until the next rebuild.
  void SetImageIndex(Integer Value);

 private:
  friend class TZEPHSEDesignDesktopQuickAccessToolbar;
  TZEPHSEDesignDesktopQuickAccessToolbar* Toolbar() const;
  TBasicAction* FAction = nullptr;
  Integer FImageIndex = -1;
};

class TZEPHSEDesignDesktopQuickAccessToolbarItems : public TOwnedCollection {
  ZCL_CLASS(TZEPHSEDesignDesktopQuickAccessToolbarItems, TOwnedCollection)
 public:
  explicit TZEPHSEDesignDesktopQuickAccessToolbarItems(TZEPHSEDesignDesktopQuickAccessToolbar* AToolbar);
  TZEPHSEDesignDesktopQuickAccessToolbarItem* GetItem(Integer Index) const {
    return TCollection::GetItem<TZEPHSEDesignDesktopQuickAccessToolbarItem>(Index);
  }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TZEPHSEDesignDesktopQuickAccessToolbar* FToolbar;
};

// The painter of a toolbar button: a flat face with a black frame and the image centred; no hover
// fade.
class TZEPHSEDesignDesktopQuickAccessToolbarButtonViewInfo {
 public:
  explicit TZEPHSEDesignDesktopQuickAccessToolbarButtonViewInfo(TZEPHSEDesignDesktopQuickAccessToolbarButton* AOwner)
      : FOwner(AOwner) {}
  // The face colour: $EBEBEB, or $BBE6FF in the hover state (blue-green-red).
  TColor FaceColor() const;
  void Draw(TCanvas* Canvas, const TRect& R) const;

 private:
  TZEPHSEDesignDesktopQuickAccessToolbarButton* FOwner;
};

// One item's button: the item's action, the toolbar's images, no caption.
class TZEPHSEDesignDesktopQuickAccessToolbarButton : public TZCLCustomControl {
  ZCL_CLASS(TZEPHSEDesignDesktopQuickAccessToolbarButton, TZCLCustomControl)
 public:
  explicit TZEPHSEDesignDesktopQuickAccessToolbarButton(TComponent* AOwner)
      : TZCLCustomControl(AOwner), FViewInfo(this) {}
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value) { FImageIndex = Value; }
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value) { FImages = Value; }
  const TZEPHSEDesignDesktopQuickAccessToolbarButtonViewInfo& GetViewInfo() const { return FViewInfo; }

 protected:
  void Paint() override;
  void Click() override;
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  TZEPHSEDesignDesktopQuickAccessToolbarButtonViewInfo FViewInfo;
  Integer FImageIndex = -1;
  TCustomImageList* FImages = nullptr;
};

class TZEPHSEDesignDesktopQuickAccessToolbar : public TZCLCustomControl {
  ZCL_CLASS(TZEPHSEDesignDesktopQuickAccessToolbar, TZCLCustomControl)
 public:
  explicit TZEPHSEDesignDesktopQuickAccessToolbar(TComponent* AOwner);
  ~TZEPHSEDesignDesktopQuickAccessToolbar() override;
  static void DeclareProperties(TClassDeclaration<TZEPHSEDesignDesktopQuickAccessToolbar>& D);

  TZEPHSEDesignDesktopQuickAccessToolbarItems* GetItems() const { return FItems; }
  void SetItems(TZEPHSEDesignDesktopQuickAccessToolbarItems* Value) { FItems->Assign(Value); }
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  // The side of a button: the images' height at the current DPI (10 without images) plus 2 x 2.
  Integer ButtonSize() const;
  void Rebuild();
  // Every item's action updates itself (the desktop's idle pass).
  void UpdateActions();
  Integer GetButtonCount() const;
  TZEPHSEDesignDesktopQuickAccessToolbarButton* GetButton(Integer Index) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

 private:
  friend class TZEPHSEDesignDesktopQuickAccessToolbarItem;
  void UpdateSize();
  TZEPHSEDesignDesktopQuickAccessToolbarItems* FItems;  // owned
  TCustomImageList* FImages = nullptr;
  bool FRebuilding = false;
};

void ZEPHSEQuickAccessToolbarInitialization();
