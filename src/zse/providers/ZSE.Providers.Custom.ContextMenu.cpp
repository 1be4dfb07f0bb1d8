/*
 * Builds a context menu out of skin XML, keeps its items in step with their bindings and writes it
 * back. Loading and saving recurse: the menu hands its "items" node to the schema adapter, which
 * maps node names to item classes and calls each item's Load or Save, and a plain item passes its
 * own "items" node to the adapter again. While the menu lives, binding pins refresh caption,
 * enabled state, check mark and visibility, and captions are recomputed before each popup. New
 * items name themselves after construction, and a name in the XML then replaces that one.
 */
#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Types.h"

namespace {

// Reading and writing share these names, so changing one makes nodes in stored skins impossible to
// find.
const Char* const kItems = u"items";
const Char* const kProperties = u"properties";
const Char* const kHint = u"Hint";
const Char* const kName = u"name";
const Char* const kValue = u"value";

// The item class registry: node name and class, both ways.
struct TItemClassEntry {
  const Char* Name;
  // A function rather than a class value, so StaticClass() is called at lookup and not while
  // static data is being initialized.
  TClass (*Class)();
};
// A new kind needs more than a row here: LoadChildren creates a plain item for every registered
// class other than the link.
const TItemClassEntry kItemClasses[] = {
    {u"item", []() -> TClass { return TZSECustomContextMenuItem::StaticClass(); }},
    {u"link", []() -> TClass { return TZSECustomContextMenuItemLink::StaticClass(); }},
};

// Its schema class name, with 1, 2, ... appended until neither the skin nor the owner knows it.
String NewItemName(TComponent* Item) {
  const String base = SchemaGetClassName(Item);
  TZSEManager* manager = TZSEManager::Instance();
  TComponent* owner = Item->GetOwner();
  // Either the manager or the owner may be null; its check is then skipped, and without both the
  // base name is free.
  auto taken = [&](const String& Name) {
    return (manager && manager->FindObject(Name)) || (owner && owner->FindComponent(Name));
  };
  if (!taken(base)) return base;
  for (Integer i = 1;; ++i) {
    const String name = base + IntToStr(i);
    if (!taken(name)) return name;
  }
}

// Common to both item kinds: "name", then "properties", then (for items) "items".
void LoadItem(TMenuItem* Item, TZCLXMLNode* Node, TZSESchema* Schema) {
  const String name = Node->GetAttributes()->GetValue(kName);
  // A node without a name leaves the generated one from AfterConstruction in place.
  if (!name.empty() && name != Item->GetName()) Item->SetName(name);
  if (TZCLXMLNode* properties = Node->FindNode(kProperties)) Schema->LoadProperties(Item, properties);
}

void SaveItem(TMenuItem* Item, TZCLXMLNode* Node, TZSESchema* Schema) {
  Node->GetAttributes()->SetValue(kName, Item->GetName());
  TZCLXMLNode* properties = Node->Add(kProperties);
  Schema->SaveProperties(Item, properties, Item->GetName() + u".");
  // An item with nothing to store gets no "properties" node; LoadItem accepts its absence.
  XMLNodeFreeIfEmpty(properties, false);
}

void RefreshCaptionsOf(TMenuItem* Parent) {
  for (Integer i = 0; i < Parent->GetCount(); ++i) {
    TMenuItem* child = Parent->GetItem(i);
    // Descends into every child, whatever its class, but only custom items have a caption to
    // recompute.
    RefreshCaptionsOf(child);
    if (auto* item = dynamic_cast<TZSECustomContextMenuItem*>(child)) item->RefreshCaption();
  }
}

// The menu item's inherited published properties that a custom item does not show or store.
template <class T>
void Unpublish(TClassDeclaration<T>& D, std::initializer_list<const Char*> Names) {
  for (const Char* name : Names) D.Publish(name).Visibility(mvPublic);
}

}  // namespace

// ---- TZSECustomContextMenu ------------------------------------------------------------------------

TZSECustomContextMenu::TZSECustomContextMenu(TComponent* AOwner)
    : TZSEPopupMenu(AOwner), FAnnotations(Create<TZSEAnnotations>()) {
  SetDelegateProvider(new TZSEBindingProvider(this));
  // The menu is its own service object, so a query for the menu interface lands in QueryInterface
  // below.
  GetProvider()->RegisterService(u"ContextMenu", this);
}

TZSECustomContextMenu::~TZSECustomContextMenu() {
  // The owned items went before, in BeforeDestruction, while the provider still answered.
  Free(GetProvider());
  Free(FAnnotations);
}

// Publishes nothing further: items and Hint are stored by the hand-written Load and Save.
void TZSECustomContextMenu::DeclareProperties(TClassDeclaration<TZSECustomContextMenu>&) {}

HRESULT TZSECustomContextMenu::QueryInterface(const TGUID& IID, void** Obj) {
  if (InterfaceTableQuery<IZSEBindingProvider, IZSEBindingServiceMenu, IZSESchemaCustomStoring>(this, IID, Obj))
    return S_OK;
  // Annotations are answered by the owned FAnnotations object, after the menu's own interfaces and
  // before the inherited ones.
  if (DelegateQuery<IZSEAnnotations>(static_cast<IZSEAnnotations*>(FAnnotations), IID, Obj)) return S_OK;
  return inherited::QueryInterface(IID, Obj);
}

void TZSECustomContextMenu::RefreshCaptions() { RefreshCaptionsOf(GetItems()); }

bool TZSECustomContextMenu::Show(Integer Kind, const TPoint& Point, const TRect& R, TComponent* Element) {
  // CanShow accepts every kind here; the test matters for a derived class that overrides it.
  if (!CanShow(Kind)) return false;
  ShowPopupMenu(this, true, Point, R, GetPopupComponent(), Element);
  return true;
}

void TZSECustomContextMenu::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  // Runs even when there is no "items" node, so loading replaces the old items rather than adding
  // to them.
  GetItems()->Clear();
  if (TZCLXMLNode* items = Node->FindNode(kItems))
    TZSECustomContextMenuSchemaAdapter::LoadChildren(GetItems(), items, Schema);
  // Starts empty and is assigned in any case, so a node without a Hint clears the previous one.
  // The first property of that name wins.
  String hint;
  if (TZCLXMLNode* properties = Node->FindNode(kProperties))
    for (Integer i = 0; i < properties->GetCount(); ++i) {
      TZCLXMLNode* property = properties->GetNode(i);
      if (property->GetAttributes()->GetValue(kName) == kHint) {
        hint = property->GetAttributes()->GetValue(kValue);
        break;
      }
    }
  SetHint(hint);
}

void TZSECustomContextMenu::Save(TZCLXMLNode* Node, TZSESchema* Schema) {
  // The "items" node is written even for an empty menu, whereas "properties" appears only with a
  // non-empty hint.
  TZSECustomContextMenuSchemaAdapter::SaveChildren(GetItems(), Node->Add(kItems), Schema);
  if (!GetHint().empty()) XMLNodeAddValue(Node->Add(kProperties), kHint, GetHint());
}

TMenuItem* TZSECustomContextMenu::CreateMenuItem() {
  // Owned by the menu, so the name made in AfterConstruction is also checked against the menu's
  // other components.
  auto* item = Create<TZSECustomContextMenuItem>(static_cast<TComponent*>(this));
  // The menu's own root item is no item of the skin: it takes no name.
  if (!GetItems()) item->SetName(String());
  return item;
}

void TZSECustomContextMenu::DoBeforePopup() {
  inherited::DoBeforePopup();
  // Comes last before the menu shows. Items otherwise recompute their caption when the stored text
  // or the "DisplayValue" pin changes, so this also catches a changed localization.
  RefreshCaptions();
}

// ---- TZSECustomContextMenuItem --------------------------------------------------------------------

TZSECustomContextMenuItem::TZSECustomContextMenuItem(TComponent* AOwner)
    : TZCLMenuItem(AOwner), FBindings(Create<TZSEBindings>(static_cast<TComponent*>(this))) {
  // This pin and "Action" share one handler, because RefreshEnabled asks the bindings for a single
  // answer whichever of them changed.
  FBindings->RegisterPinHandler(u"Accessibility", [this] { RefreshEnabled(); });
  FBindings->RegisterPinHandler(u"Action", [this] { RefreshEnabled(); });
  FBindings->RegisterPinHandler(u"DisplayValue", [this] { RefreshCaption(); });
  // These two pins set a property by its name instead of calling a handler, so the strings must
  // match the item's property names.
  FBindings->RegisterPinProperty(u"State", u"Checked");
  FBindings->RegisterPinProperty(u"Visibility", u"Visible");
}

TZSECustomContextMenuItem::~TZSECustomContextMenuItem() {
  // Takes the item off the handler's notification list; the handler is not owned and may outlive
  // the item.
  SetOnClickHandler(nullptr);
  Free(FBindings);
}

HRESULT TZSECustomContextMenuItem::QueryInterface(const TGUID& IID, void** Obj) {
  TZSEBindingLink* link = nullptr;
  // Has to precede the inherited query, which could otherwise grant the interface. The link itself
  // is not used, only the fact that one was found.
  if (IID == IIDOf<IZCLMenuCheckableItem>() && FBindings && FBindings->FindLink(u"State", link)) {
    if (Obj) *Obj = nullptr;
    return E_NOINTERFACE;
  }
  if (InterfaceTableQuery<IZSESchemaStoring, IZCLResourceProvider>(this, IID, Obj)) return S_OK;
  return inherited::QueryInterface(IID, Obj);
}

void TZSECustomContextMenuItem::AfterConstruction() {
  inherited::AfterConstruction();
  // The generated name is built from the item's class, which is final only once all constructors
  // have run.
  SetName(NewItemName(this));
}

void TZSECustomContextMenuItem::DeclareProperties(TClassDeclaration<TZSECustomContextMenuItem>& D) {
  using T = TZSECustomContextMenuItem;
  Unpublish(D, {u"Action", u"AutoCheck", u"Break", u"Default", u"HelpContext", u"Hint", u"ImageIndex", u"RadioItem",
                u"ShortCut", u"SubMenuImages", u"Glyph"});
  D.Property(u"Bindings", &T::GetBindings);
  // Bound to the stored text and not to the shown caption, so saving writes what was entered
  // instead of its localized or bound form.
  D.Property(u"Caption", &T::GetStoredCaption, &T::SetStoredCaption);
  // The setter narrows to a Byte, so the index stays within 0..255: 300 would be kept as 44.
  D.Property(u"RadioGroupIndex", &T::GetRadioGroupIndex, &T::SetRadioGroupIndex).Default(0);
  D.Property(u"OnClick", &T::GetOnClickHandler, &T::SetOnClickHandler);
}

void TZSECustomContextMenuItem::SetStoredCaption(const String& Value) {
  if (Value == FStoredCaption) return;
  FStoredCaption = Value;
  RefreshCaption();
}

void TZSECustomContextMenuItem::SetOnClickHandler(TZSEEventHandler* Value) {
  if (Value == FOnClick) return;
  // The old handler stops notifying this item before the new one is watched; otherwise its
  // destruction would still be reported here.
  if (FOnClick) FOnClick->RemoveFreeNotification(this);
  FOnClick = Value;
  if (FOnClick) FOnClick->FreeNotification(this);
}

void TZSECustomContextMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Assigns the field directly, since the setter would call back into a handler that is being
  // destroyed.
  if (Operation == opRemove && AComponent == FOnClick) FOnClick = nullptr;
}

void TZSECustomContextMenuItem::RefreshCaption() {
  String text = FStoredCaption;
  // A stored caption hides the bound text completely. For example, with "Open" stored, a change of
  // "DisplayValue" leaves the item showing the localized "Open".
  if (text.empty()) FBindings->GetDataAsText(u"DisplayValue", text);
  SetCaption(LocalizeSkinText(text));
}

void TZSECustomContextMenuItem::RefreshEnabled() {
  bool enabled;
  // The variable is read only after a true result. Without an answer the item keeps its present
  // state, so an unbound item is not disabled.
  if (FBindings->GetAccessibility(enabled)) SetEnabled(enabled);
}

void TZSECustomContextMenuItem::Click() {
  if (!GetEnabled()) return;
  FBindings->ExecuteAction(u"Action");
  // Tested after the action has run: if the action destroyed the handler, Notification has already
  // cleared the field.
  if (!FOnClick) return;
  TComponent* element = nullptr;
  // When the parent menu is not a popup menu, the handler still runs, with a null element.
  if (auto* menu = dynamic_cast<TPopupMenu*>(GetParentMenu())) element = menu->GetPopupComponent();
  FOnClick->Execute(this, element);
}

void TZSECustomContextMenuItem::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  LoadItem(this, Node, Schema);
  // Nested menus load through this call, which leads back to Load for each child. Without an
  // "items" node the present children stay.
  if (TZCLXMLNode* items = Node->FindNode(kItems))
    TZSECustomContextMenuSchemaAdapter::LoadChildren(this, items, Schema);
}

void TZSECustomContextMenuItem::Save(TZCLXMLNode* Node, TZSESchema* Schema) {
  SaveItem(this, Node, Schema);
  // Unlike the menu itself, an item without children writes no "items" node.
  if (GetCount() > 0) TZSECustomContextMenuSchemaAdapter::SaveChildren(this, Node->Add(kItems), Schema);
}

TZCLResource* TZSECustomContextMenuItem::GetResource(const String& ID, TZCLResourceClass ResourceClass,
                                                     TObject* Sender) {
  TZSEManager* manager = TZSEManager::Instance();
  TZSESkinTheme* theme = manager ? manager->GetTheme() : nullptr;
  // Gives null while there is no manager or no theme, so the caller must expect no resource.
  return theme ? theme->GetResource(ID, ResourceClass, Sender) : nullptr;
}

// ---- TZSECustomContextMenuItemLink ----------------------------------------------------------------

TZSECustomContextMenuItemLink::TZSECustomContextMenuItemLink(TComponent* AOwner)
    : TZCLMenuItemLink(AOwner), FBindings(Create<TZSEBindings>(static_cast<TComponent*>(this))) {
  // A link reacts to fewer pins than a plain item: it has no action, text or check mark of its own
  // to follow.
  FBindings->RegisterPinHandler(u"Accessibility", [this] { RefreshEnabled(); });
  FBindings->RegisterPinProperty(u"Visibility", u"Visible");
}

TZSECustomContextMenuItemLink::~TZSECustomContextMenuItemLink() {
  // Releases the linked menu while the link is still whole; the placeholder and the bindings are
  // owned and freed after it.
  SetLink(nullptr);
  Free(FPlaceholder);
  Free(FBindings);
}

void TZSECustomContextMenuItemLink::AfterConstruction() {
  inherited::AfterConstruction();
  SetName(NewItemName(this));
}

void TZSECustomContextMenuItemLink::DeclareProperties(TClassDeclaration<TZSECustomContextMenuItemLink>& D) {
  // Hides Caption as well, which the plain item publishes: a link's items come from another menu.
  Unpublish(D, {u"Action", u"AutoCheck", u"Bitmap", u"Break", u"Caption", u"Default", u"GroupIndex", u"HelpContext",
                u"Hint", u"ImageIndex", u"RadioItem", u"ShortCut", u"SubMenuImages", u"Glyph", u"ExpandMode"});
  D.Property(u"Bindings", &TZSECustomContextMenuItemLink::GetBindings);
}

void TZSECustomContextMenuItemLink::RefreshEnabled() {
  bool enabled;
  // As with plain items, the state is left alone when the bindings give no answer.
  if (FBindings->GetAccessibility(enabled)) SetEnabled(enabled);
}

void TZSECustomContextMenuItemLink::ExpandItems(const TZCLMenuItemProc& Proc) {
  if (!TZSEDesigner::IsDesigning()) {
    inherited::ExpandItems(Proc);
    return;
  }
  // Made once and reused, but captioned at every expansion, because the linked menu can change in
  // between.
  if (!FPlaceholder) FPlaceholder = Create<TMenuItem>(static_cast<TComponent*>(this));
  FPlaceholder->SetCaption(ToString());
  Proc(FPlaceholder);
}

bool TZSECustomContextMenuItemLink::HasSubItems() {
  // Must agree with ExpandItems: in the designer even an unassigned link has one entry, the
  // placeholder, and would not open if this were false.
  return TZSEDesigner::IsDesigning() || inherited::HasSubItems();
}

// Reads no "items" node, since the entries shown belong to the linked menu and are stored there.
void TZSECustomContextMenuItemLink::Load(TZCLXMLNode* Node, TZSESchema* Schema) { LoadItem(this, Node, Schema); }

void TZSECustomContextMenuItemLink::Save(TZCLXMLNode* Node, TZSESchema* Schema) { SaveItem(this, Node, Schema); }

// ---- TZSECustomContextMenuSchemaAdapter -----------------------------------------------------------

String TZSECustomContextMenuSchemaAdapter::NodeNameOf(TClass ItemClass) {
  // Compares for the exact class, so an item of a derived class has no node name and SaveChildren
  // leaves it out.
  for (const auto& entry : kItemClasses)
    if (entry.Class() == ItemClass) return entry.Name;
  return String();
}

TClass TZSECustomContextMenuSchemaAdapter::ClassOfNodeName(const String& Name) {
  for (const auto& entry : kItemClasses)
    if (Name == entry.Name) return entry.Class();
  return nullptr;
}

void TZSECustomContextMenuSchemaAdapter::LoadChildren(TMenuItem* Parent, TZCLXMLNode* Node, TZSESchema* Schema) {
  Parent->Clear();
  for (Integer i = 0; i < Node->GetCount(); ++i) {
    TZCLXMLNode* child = Node->GetNode(i);
    TClass itemClass = ClassOfNodeName(child->GetNodeName());
    // An unknown node is passed over together with everything below it; its siblings still load.
    if (!itemClass) continue;
    // The parent becomes the owner, so generated names are checked against the parent's components
    // and not the whole menu's.
    TMenuItem* item = itemClass == TZSECustomContextMenuItemLink::StaticClass()
                          ? static_cast<TMenuItem*>(Create<TZSECustomContextMenuItemLink>(Parent))
                          : static_cast<TMenuItem*>(Create<TZSECustomContextMenuItem>(Parent));
    IPtr<IZSESchemaStoring> storing;
    if (!Supports(item, storing)) {
      Free(item);
      continue;
    }
    // A half-read item is not kept.
    TScopeGuard dropItem([&] {
      // The reference is dropped before the item is freed, since releasing it afterwards would
      // touch a destroyed object.
      storing = nullptr;
      Free(item);
    });
    Parent->Add(item);
    // Recurses for nested items. If a grandchild fails to load, the exception frees it, then its
    // parent, and so on up each level, while siblings read earlier stay in place.
    storing->Load(child, Schema);
    // Reached only when Load returned normally; from here on the item is kept.
    dropItem.Dismiss();
  }
}

void TZSECustomContextMenuSchemaAdapter::SaveChildren(TMenuItem* Parent, TZCLXMLNode* Node, TZSESchema* Schema) {
  for (Integer i = 0; i < Parent->GetCount(); ++i) {
    TMenuItem* item = Parent->GetItem(i);
    const String name = NodeNameOf(item->ClassType());
    IPtr<IZSESchemaStoring> storing;
    // Tested before Node->Add, so a skipped child leaves no empty node. An item, a foreign menu
    // item and a link are saved as two nodes, "item" and "link", in that order.
    if (name.empty() || !Supports(item, storing)) continue;
    storing->Save(Node->Add(name), Schema);
  }
}

// ---- unit -----------------------------------------------------------------------------------------

void ProvidersCustomContextMenuInitialization() {
  RegisterPropertiesLazily<TZSECustomContextMenu>();
  RegisterPropertiesLazily<TZSECustomContextMenuItem>();
  RegisterPropertiesLazily<TZSECustomContextMenuItemLink>();
  // Only the menu is registered as a class. LoadChildren creates the items directly from its
  // registry, so they need just their property declarations.
  RegisterClass(TZSECustomContextMenu::StaticClass());
}

// Mirrors the single class registration above.
void ProvidersCustomContextMenuFinalization() { UnRegisterClasses({TZSECustomContextMenu::StaticClass()}); }
