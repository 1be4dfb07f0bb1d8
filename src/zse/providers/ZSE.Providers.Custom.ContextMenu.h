#pragma once
// A popup menu that the skin designer builds: plain items whose caption, enabled state, check
// mark and visibility follow their own bindings, and link items that show the items of another
// menu. Elements show it as their context menu through its "ContextMenu" service. It stores
// itself in the skin XML in a form of its own: "items" with "item" and "link" nodes, each with
// its "name" and "properties", and the menu's "properties" for a non-empty Hint.

#include "zcl/ui/ZCL.UI.Resources.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Menus.h"
#include "zse/engine/ZSE.Schema.h"

class TZSECustomContextMenu : public TZSEPopupMenu,
                              public TZSEBindingProviderDelegate,
                              public IZSEBindingServiceMenu,
                              public IZSESchemaCustomStoring {
  ZCL_CLASS(TZSECustomContextMenu, TZSEPopupMenu)
 public:
  explicit TZSECustomContextMenu(TComponent* AOwner);
  ~TZSECustomContextMenu() override;
  static void DeclareProperties(TClassDeclaration<TZSECustomContextMenu>& D);
  // Its own interfaces, and IZSEAnnotations through its annotations object.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;

  TZSEAnnotations* GetAnnotations() const { return FAnnotations; }
  // Every custom item's shown caption, depth first.
  void RefreshCaptions();

  // IZSEBindingServiceMenu
  bool CanShow(Integer) override { return true; }
  bool Show(Integer Kind, const TPoint& Point, const TRect& R, TComponent* Element) override;
  // IZSESchemaCustomStoring
  void Load(TZCLXMLNode* Node, TZSESchema* Schema) override;
  void Save(TZCLXMLNode* Node, TZSESchema* Schema) override;
  bool IsStored() override { return true; }

 protected:
  TMenuItem* CreateMenuItem() override;
  void DoBeforePopup() override;

 private:
  TZSEAnnotations* FAnnotations;  // owned
};

class TZSECustomContextMenuItem : public TZCLMenuItem, public IZSESchemaStoring, public IZCLResourceProvider {
  ZCL_CLASS(TZSECustomContextMenuItem, TZCLMenuItem)
 public:
  explicit TZSECustomContextMenuItem(TComponent* AOwner);
  ~TZSECustomContextMenuItem() override;
  void AfterConstruction() override;
  static void DeclareProperties(TClassDeclaration<TZSECustomContextMenuItem>& D);

  // Its own interfaces. While "State" is linked the binding owns the check mark: the item is not
  // checkable on its own (IZCLMenuCheckableItem is refused).
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;

  TZSEBindings* GetBindings() const { return FBindings; }
  // The stored caption; TMenuItem::GetCaption is the shown one.
  const String& GetStoredCaption() const { return FStoredCaption; }
  void SetStoredCaption(const String& Value);
  Integer GetRadioGroupIndex() const { return GetGroupIndex(); }
  void SetRadioGroupIndex(Integer Value) { SetGroupIndex(static_cast<Byte>(Value)); }
  TZSEEventHandler* GetOnClickHandler() const { return FOnClick; }
  void SetOnClickHandler(TZSEEventHandler* Value);

  // The stored caption, else the "DisplayValue" text; either through the skin's localization.
  void RefreshCaption();
  // Only when enabled: the "Action" pin's action, then the OnClick handler with the popup
  // component of the menu as argument.
  void Click() override;

  // IZSESchemaStoring
  void Load(TZCLXMLNode* Node, TZSESchema* Schema) override;
  void Save(TZCLXMLNode* Node, TZSESchema* Schema) override;
  // IZCLResourceProvider: the skin's theme.
  TZCLResource* GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void RefreshEnabled();
  TZSEBindings* FBindings;  // owned
  String FStoredCaption;
  TZSEEventHandler* FOnClick = nullptr;
};

class TZSECustomContextMenuItemLink : public TZCLMenuItemLink, public IZSESchemaStoring {
  ZCL_CLASS(TZSECustomContextMenuItemLink, TZCLMenuItemLink)
  RTL_INTERFACES(TZCLMenuItemLink, IZSESchemaStoring)
 public:
  explicit TZSECustomContextMenuItemLink(TComponent* AOwner);
  ~TZSECustomContextMenuItemLink() override;
  void AfterConstruction() override;
  static void DeclareProperties(TClassDeclaration<TZSECustomContextMenuItemLink>& D);

  TZSEBindings* GetBindings() const { return FBindings; }
  // While the skin is designed, one placeholder item captioned "[<menu>]" or "[unassigned]"
  // instead of the linked menu's items.
  void ExpandItems(const TZCLMenuItemProc& Proc) override;
  bool HasSubItems() override;

  // IZSESchemaStoring
  void Load(TZCLXMLNode* Node, TZSESchema* Schema) override;
  void Save(TZCLXMLNode* Node, TZSESchema* Schema) override;

 private:
  void RefreshEnabled();
  TZSEBindings* FBindings;              // owned
  TMenuItem* FPlaceholder = nullptr;    // owned, made on first use
};

// The "items" node of a menu or an item: its children in order, by the node names of the item
// class registry ("item", "link"); unknown names are skipped.
class TZSECustomContextMenuSchemaAdapter {
 public:
  TZSECustomContextMenuSchemaAdapter() = delete;
  static void LoadChildren(TMenuItem* Parent, TZCLXMLNode* Node, TZSESchema* Schema);
  static void SaveChildren(TMenuItem* Parent, TZCLXMLNode* Node, TZSESchema* Schema);
  // The node name of an item class ("" when unknown), and the class of a node name (null).
  static String NodeNameOf(TClass ItemClass);
  static TClass ClassOfNodeName(const String& Name);
};

void ProvidersCustomContextMenuInitialization();
void ProvidersCustomContextMenuFinalization();
