/*
 * Stores resources under string IDs, resolves lookups and reports changes. A lookup tries the
 * collection's own items, then its master collection or, without one, the shared root, whose items
 * come from an embedded skin resource. An item's change reaches the owning collection through
 * DoUpdate; DoResourceChanged then refreshes the references of the items and notifies the
 * listeners, among them collections that use this one as master. The root is created on first use
 * and is gone for good after Finalize, until Initialize runs again.
 */
#include "zcl/ui/ZCL.UI.Resources.Collection.h"

#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.StringList.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Style.h"

// ---- TZCLResourceCollectionItem -------------------------------------------------------------------

TZCLResourceCollectionItem::~TZCLResourceCollectionItem() { Free(FResource); }

// The ID is given up while the item still belongs to its collection, so the FIDs index keeps no
// pointer to a dead item.
void TZCLResourceCollectionItem::BeforeDestruction() {
  SetResourceID(String());
  inherited::BeforeDestruction();
}

void TZCLResourceCollectionItem::DeclareProperties(TClassDeclaration<TZCLResourceCollectionItem>& D) {
  D.Property(u"ID", &TZCLResourceCollectionItem::GetResourceID, &TZCLResourceCollectionItem::SetResourceID);
  D.Property(u"Description", &TZCLResourceCollectionItem::GetDescription, &TZCLResourceCollectionItem::SetDescription);
  D.Property(u"ResourceClassName", &TZCLResourceCollectionItem::GetResourceClassName,
             &TZCLResourceCollectionItem::SetResourceClassName);
  // A value for Resource has an effect only after ResourceClassName has created the object:
  // SetItemResource ignores it while FResource is null.
  D.Property(u"Resource", &TZCLResourceCollectionItem::GetItemResource, &TZCLResourceCollectionItem::SetItemResource);
}

void TZCLResourceCollectionItem::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZCLResourceCollectionItem*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // The class name comes first because it creates the object that the next call fills. An empty
  // source has an empty class name, which frees this item's resource and leaves nothing to copy
  // into.
  SetResourceClassName(source->GetResourceClassName());
  SetItemResource(source->FResource);
  FDescription = source->FDescription;
  SetResourceID(source->FResourceID);
}

String TZCLResourceCollectionItem::GetDisplayName() const {
  if (!FResource) return u"<empty>";
  return TZCLResource::GetTypeName(FResource->ClassType()) + u" - " +
         (FDescription.empty() ? FResourceID : FDescription);
}

// FIDs maps an ID to the item that took it last. If items A and B both take "X", the entry points
// to B; renaming A then leaves that entry alone, because it is erased only when it points to the
// item being renamed.
void TZCLResourceCollectionItem::SetResourceID(const String& Value) {
  if (Value == FResourceID) return;
  auto* items = dynamic_cast<TZCLResourceCollectionItems*>(TCollectionItem::GetCollection());
  if (items && !FResourceID.empty()) {
    auto it = items->FIDs.find(FResourceID);
    if (it != items->FIDs.end() && it->second == this) items->FIDs.erase(it);
  }
  FResourceID = Value;
  if (items && !FResourceID.empty()) items->FIDs[FResourceID] = this;
  if (!GetIsDestroying()) Changed(true);
}

String TZCLResourceCollectionItem::GetResourceClassName() const {
  return FResource ? FResource->ClassName() : String();
}

// The class is resolved before the old resource is freed, so an invalid name throws and leaves the
// item as it was. A short name works too: "Texture" is tried as written, then as
// "TZCLResourceTexture". An empty name leaves the item without a resource, and naming the present
// class again replaces the resource with a new one.
void TZCLResourceCollectionItem::SetResourceClassName(const String& Value) {
  TClass cls = nullptr;
  if (!Value.empty()) {
    cls = GetClass(Value);
    if (!cls) cls = GetClass(u"TZCLResource" + Value);
    if (!cls || !cls->InheritsFrom(TZCLResource::StaticClass()))
      throw EInvalidCast(u"The %s is not valid resource", {Value});
  }
  Free(FResource);
  FResource = nullptr;
  // The item passes itself to the new resource's constructor.
  if (cls) FResource = cls->Create<TZCLResource>(static_cast<TObject*>(this));
  Changed(false);
}

// Copies the values of Value into the existing object; the pointer is not kept, so the caller
// still owns Value.
void TZCLResourceCollectionItem::SetItemResource(TZCLResource* Value) {
  if (FResource && Value != FResource) FResource->Assign(Value);
}

TZCLCustomResourceCollection* TZCLResourceCollectionItem::GetCollection() {
  auto* items = dynamic_cast<TZCLResourceCollectionItems*>(TCollectionItem::GetCollection());
  return items ? items->GetCollectionOwner() : nullptr;
}

TZCLResource* TZCLResourceCollectionItem::GetResource(const String& ID, TZCLResourceClass ResourceClass,
                                                      TObject* Sender) {
  TZCLCustomResourceCollection* collection = GetCollection();
  return collection ? collection->GetResource(ID, ResourceClass, Sender) : nullptr;
}

void TZCLResourceCollectionItem::ResourceChanged(TObject* /*Sender*/, TZCLResource* /*Resource*/) {
  if (!GetIsDestroying()) Changed(false);
}

// ---- TZCLResourceCollectionItems ------------------------------------------------------------------

TZCLResourceCollectionItems::TZCLResourceCollectionItems(TZCLCustomResourceCollection* AOwner)
    : TZCLCollection(TZCLResourceCollectionItem::StaticClass()), FOwner(AOwner) {}

TPersistent* TZCLResourceCollectionItems::GetOwner() const { return FOwner; }

TZCLResourceCollectionItem* TZCLResourceCollectionItems::FindItem(const String& ID) const {
  auto it = FIDs.find(ID);
  return it == FIDs.end() ? nullptr : it->second;
}

// A resource of another class counts as not found, just like an unknown ID.
TZCLResource* TZCLResourceCollectionItems::FindResource(const String& ID, TZCLResourceClass ResourceClass) const {
  TZCLResourceCollectionItem* item = FindItem(ID);
  TZCLResource* resource = item ? item->GetItemResource() : nullptr;
  return resource && resource->InheritsFrom(ResourceClass) ? resource : nullptr;
}

// The update bracket holds back notifications until the new item has both its class and its ID, so
// listeners don't meet a half-filled item.
TZCLResourceCollectionItem* TZCLResourceCollectionItems::AddItem(const String& ID, TZCLResourceClass ResourceClass) {
  BeginUpdate();
  try {
    auto* item = TCollection::Add<TZCLResourceCollectionItem>();
    item->SetResourceClassName(ResourceClass->ClassName());
    item->SetResourceID(ID);
    EndUpdate();
    return item;
  } catch (...) {
    EndUpdate();
    throw;
  }
}

// Returns the resource already stored under ID when its class fits. If the ID belongs to a
// resource of another class, a new item is added and takes over the ID in the index, while the
// older item stays in the list.
TZCLResource* TZCLResourceCollectionItems::Add(const String& ID, TZCLResourceClass ResourceClass) {
  BeginUpdate();
  TZCLResource* result = nullptr;
  try {
    result = FindResource(ID, ResourceClass);
    if (!result) result = AddItem(ID, ResourceClass)->GetItemResource();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  if (!result) throw EInvalidOperation(u"The \"%s\" is unknown resource", {ResourceClass->ClassName()});
  return result;
}

// Stores a copy: Resource stays with the caller, and an existing entry with the same ID and a
// fitting class is overwritten. An empty ID stands for the resource's default ID.
TZCLResource* TZCLResourceCollectionItems::Add(TZCLResource* Resource, const String& ID) {
  BeginUpdate();
  TZCLResource* result = nullptr;
  try {
    result = Add(ID.empty() ? Resource->GetDefaultID() : ID, Resource->GetResourceClass());
    result->Assign(Resource);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return result;
}

void TZCLResourceCollectionItems::Add(TZCLStyle* Style) {
  BeginUpdate();
  try {
    // The empty ID files each of the style's resources under its own default ID.
    Style->EnumResources([this](TZCLResource* R) { Add(R, String()); });
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLResourceCollectionItems::DoUpdate(TCollectionItem* Item) {
  inherited::DoUpdate(Item);
  auto* item = static_cast<TZCLResourceCollectionItem*>(Item);
  // Item is null when the change concerns the collection as a whole, and listeners then receive a
  // null resource. FOwner is null during the owner's teardown, which silences the items.
  if (FOwner) FOwner->DoResourceChanged(item ? item->GetItemResource() : nullptr);
}

// ---- TZCLCustomResourceCollection -----------------------------------------------------------------

TZCLCustomResourceCollection::TZCLCustomResourceCollection(TComponent* AOwner)
    : TZCLComponent(AOwner), FItems(nullptr), FListeners(new TZCLResourceListenerList) {
  FItems = new TZCLResourceCollectionItems(this);
}

TZCLCustomResourceCollection::~TZCLCustomResourceCollection() {
  Free(FListeners);
  // A ListenerRemove that arrives while the items are being freed finds null here and does
  // nothing.
  FListeners = nullptr;
  Free(FItems);
}

void TZCLCustomResourceCollection::BeforeDestruction() {
  // Listeners are told while the items still exist, so they can let go of resources they refer to.
  FListeners->NotifyRemoving(this);
  FListeners->Clear();
  inherited::BeforeDestruction();
  // Items leave without telling anyone: nobody listens any more.
  TZCLResourceCollectionItems* items = FItems;
  FItems->FOwner = nullptr;
  items->Clear();
}

void TZCLCustomResourceCollection::DeclareProperties(TClassDeclaration<TZCLCustomResourceCollection>& D) {
  D.Property(u"Items", &TZCLCustomResourceCollection::GetItems, &TZCLCustomResourceCollection::SetItems);
}

// Listeners are bracketed outside the items: they begin first and, in EndUpdate, end last. An item
// update set off by the items' own EndUpdate therefore still reaches them inside their bracket.
// Each call needs its matching EndUpdate, on the exception path as well.
void TZCLCustomResourceCollection::BeginUpdate() {
  FListeners->NotifyBeginUpdate();
  FItems->BeginUpdate();
}

void TZCLCustomResourceCollection::EndUpdate() {
  FItems->EndUpdate();
  FListeners->NotifyEndUpdate();
}

TZCLResource* TZCLCustomResourceCollection::GetResource(const String& ID, TZCLResourceClass ResourceClass,
                                                        TObject* Sender) {
  TZCLResource* result = FItems->FindResource(ID, ResourceClass);
  // A resource asking for its own ID must not get itself back. If an item with ID "A" looks up
  // "A", it is skipped here and the search goes on in the master or the root, so an item can build
  // on the entry of the same name behind it.
  if (result && result != Sender) return result;
  return DoGetResource(ID, ResourceClass, Sender);
}

// Without an override the search ends here.
TZCLResource* TZCLCustomResourceCollection::DoGetResource(const String&, TZCLResourceClass, TObject*) {
  return nullptr;
}

void TZCLCustomResourceCollection::ListenerAdd(IZCLResourceChangeListener* Listener) {
  FListeners->Add(IPtr<IInterface>(Listener));
}

void TZCLCustomResourceCollection::ListenerRemove(IZCLResourceChangeListener* Listener) {
  if (FListeners) FListeners->Remove(IPtr<IInterface>(Listener));
}

void TZCLCustomResourceCollection::ResourceChanged(TObject* /*Sender*/, TZCLResource* Resource) {
  DoResourceChanged(Resource);
}

void TZCLCustomResourceCollection::DoResourceChanged(TZCLResource* Resource) {
  BeginUpdate();
  try {
    // References are refreshed before listeners are notified, because one item may refer to
    // another by ID and listeners should read values that are already up to date. Resource may be
    // null, so the loop covers all items and not just the one that changed.
    for (Integer i = 0; i < FItems->GetCount(); ++i)
      if (TZCLResource* r = FItems->GetItem(i)->GetItemResource()) r->RefreshReference();
    FListeners->NotifyResourceChanged(this, Resource);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLCustomResourceCollection::ApplyColorSchema(const TZCLColorSchema& Schema) {
  BeginUpdate();
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    IPtr<IZCLColorSchema> target;
    TZCLResource* r = FItems->GetItem(i)->GetItemResource();
    // Resources that don't offer the colour-schema interface keep their colours.
    if (r && Supports(r, target)) target->ApplyColorSchema(Schema);
  }
  EndUpdate();
}

// Replaces the whole content. Whatever is not recognised as binary is taken for the text form and
// converted in memory first. The old items are cleared before reading, so they do not come back
// when the read throws.
void TZCLCustomResourceCollection::LoadFromStream(TStream* Stream) {
  BeginUpdate();
  try {
    FItems->Clear();
    if (TestStreamFormat(Stream) == sofBinary) {
      ReadComponent(Stream, this);
    } else {
      TMemoryStream binary;
      ObjectTextToBinary(Stream, &binary);
      // The conversion leaves the position at the end of the data; reading has to start from the
      // beginning.
      binary.SetPosition(0);
      ReadComponent(&binary, this);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLCustomResourceCollection::LoadFromResource(const void* Instance, StringView ResName) {
  TResourceStream stream(Instance, ResName, u"RCDATA");
  LoadFromStream(&stream);
}

void TZCLCustomResourceCollection::EnumResources(const std::function<void(TZCLResource*)>& Proc) {
  for (Integer i = 0; i < FItems->GetCount(); ++i)
    if (TZCLResource* r = FItems->GetItem(i)->GetItemResource()) Proc(r);
}

// Proc returns true to stop the walk. A null ResourceClass accepts every class, and items without
// a resource are passed over.
void TZCLCustomResourceCollection::EnumResources(TZCLResourceClass ResourceClass,
                                                 const std::function<bool(TZCLResourceCollectionItem*)>& Proc) {
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZCLResourceCollectionItem* item = FItems->GetItem(i);
    TZCLResource* r = item->GetItemResource();
    if (r && (!ResourceClass || r->InheritsFrom(ResourceClass)) && Proc(item)) return;
  }
}

// Adds to what List already holds and then sorts all of it. The attached objects still belong to
// the items, so they are valid only as long as those resources are.
void TZCLCustomResourceCollection::EnumResources(TZCLResourceClass ResourceClass, TZCLStringList* List) {
  List->BeginUpdate();
  try {
    EnumResources(ResourceClass, [List](TZCLResourceCollectionItem* Item) {
      List->AddObject(Item->GetResourceID(), Item->GetItemResource());
      return false;
    });
    List->SortLogical();
  } catch (...) {
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

// Sorting is done in a temporary list, so entries already in Strings keep their place and the new
// ones follow in order.
void TZCLCustomResourceCollection::EnumResources(TZCLResourceClass ResourceClass, TStrings* Strings) {
  TObjectHolder<TZCLStringList> sorted(Create<TZCLStringList>());
  EnumResources(ResourceClass, sorted.Get());
  for (Integer i = 0; i < sorted->GetCount(); ++i) Strings->AddObject(sorted->GetStrings(i), sorted->GetObjects(i));
}

// ---- TZCLResourceCollection ---------------------------------------------------------------------------

void TZCLResourceCollection::BeforeDestruction() {
  // The inherited call comes first: it drops the listeners and marks the component as being
  // destroyed, so that letting go of the master sends no change notification.
  inherited::BeforeDestruction();
  SetMasterCollection(nullptr);
}

void TZCLResourceCollection::DeclareProperties(TClassDeclaration<TZCLResourceCollection>& D) {
  D.Property(u"MasterCollection", &TZCLResourceCollection::GetMasterCollection,
             &TZCLResourceCollection::SetMasterCollection);
}

// A master that would close a circle is ignored and the present one stays. If A already has B as
// master, B.SetMasterCollection(A) walks from A to B, meets itself and returns.
void TZCLResourceCollection::SetMasterCollection(TZCLCustomResourceCollection* Value) {
  // A master chain leading back here would make lookups recurse without end.
  for (TZCLCustomResourceCollection* c = Value; c;) {
    if (c == this) return;
    auto* rc = dynamic_cast<TZCLResourceCollection*>(c);
    c = rc ? rc->FMasterCollection : nullptr;
  }
  // This collection is both the component that gets the free notification and the listener. The
  // master's changes thus arrive in ResourceChanged and are passed on to this collection's own
  // listeners.
  if (LinkResourceCollection(FMasterCollection, this, this, Value) && !GetComponentState().Contains(csDestroying))
    DoResourceChanged(nullptr);
}

// A master replaces the root as the next step; the root is then reached only through the end of
// the master's own chain. Sender travels along so that each level can skip it.
TZCLResource* TZCLResourceCollection::DoGetResource(const String& ID, TZCLResourceClass ResourceClass,
                                                    TObject* Sender) {
  if (FMasterCollection) return FMasterCollection->GetResource(ID, ResourceClass, Sender);
  return TZCLRootResourceCollection::GetResource(ID, ResourceClass, Sender);
}

void TZCLResourceCollection::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Comes from the free notification set up in LinkResourceCollection, and keeps FMasterCollection
  // from pointing to a freed object.
  if (Operation == opRemove && AComponent == FMasterCollection) SetMasterCollection(nullptr);
}

// Moves Field and both registrations, free notification and listener, from the old collection to
// Value. Returns true only when Field changed, so callers can limit their own refresh to that
// case. Listener may be null, and a null Value just unlinks.
bool LinkResourceCollection(TZCLCustomResourceCollection*& Field, TComponent* Component,
                            IZCLResourceChangeListener* Listener, TZCLCustomResourceCollection* Value) {
  if (Value == Field) return false;
  if (Field) {
    Field->RemoveFreeNotification(Component);
    if (Listener) Field->ListenerRemove(Listener);
    Field = nullptr;
  }
  if (Value) {
    Field = Value;
    if (Listener) Value->ListenerAdd(Listener);
    Value->FreeNotification(Component);
  }
  return true;
}

// ---- root collection ------------------------------------------------------------------------------------

namespace {
TZCLRootResourceCollectionImpl* GRoot = nullptr;
// Tells "not created yet" from "already gone": without it, a late lookup during shutdown would
// create a new root.
bool GFinalized = false;
}  // namespace

String ZCLDefaultSkinResourceName(bool Dark) { return Dark ? u"ZCLDEFAULTSKIN_DARK" : u"ZCLDEFAULTSKIN"; }

TZCLRootResourceCollectionImpl::TZCLRootResourceCollectionImpl(TComponent* AOwner)
    : TZCLCustomResourceCollection(AOwner) {}

void TZCLRootResourceCollectionImpl::AfterConstruction() {
  inherited::AfterConstruction();
  TZCLApplication::ListenerAdd(this);
  Reload();
}

void TZCLRootResourceCollectionImpl::BeforeDestruction() {
  TZCLApplication::ListenerRemove(this);
  inherited::BeforeDestruction();
}

// Changes is a set of bits. When both are set only Reload runs, which is enough because it applies
// the colour schema itself.
void TZCLRootResourceCollectionImpl::Changed(Byte Changes) {
  if (Changes & ZCLAppChangeDarkMode)
    Reload();
  else if (Changes & ZCLAppChangeColorSchema)
    ApplyColorSchema(TZCLApplication::GetColorSchema());
}

// The order matters: loading replaces the items, the variants are then chosen among the loaded
// ones, and the colour schema comes last because it works on the resources now in place. Without
// an embedded skin the root is left empty. The bracket lets listeners treat all of this as one
// update.
void TZCLRootResourceCollectionImpl::Reload() {
  BeginUpdate();
  try {
    const String name = ZCLDefaultSkinResourceName(TZCLApplication::IsDarkMode());
    if (FindEmbeddedResource(name, u"RCDATA"))
      LoadFromResource(nullptr, name);
    else
      GetItems()->Clear();
    // Build 22000 is the first of Windows 11. There "Slider.Textures.Thumb", for example, is
    // switched to "Slider.Textures.Thumb.W11" if the skin has such an item.
    if (IsWindowsVersionOrLater(10, 0, 22000))
      for (const char16_t* id : {u"Buttons.Textures.Button", u"Popup.Margins.Borders", u"Popup.Margins.CornerRadius",
                                 u"Slider.Textures.Thumb"})
        ApplyVariant(id, u".W11");
    if (TZCLApplication::GetColorSchema().IsAssigned()) ApplyColorSchema(TZCLApplication::GetColorSchema());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLRootResourceCollectionImpl::ApplyVariant(const String& ID, const String& Suffix) {
  TZCLResourceCollectionItem* item = GetItems()->FindItem(ID);
  if (!item || !item->GetItemResource()) return;
  // Only the resource's own ID changes. The item keeps its ID in the index, so callers go on
  // asking for the plain name.
  if (GetItems()->FindItem(ID + Suffix)) item->GetItemResource()->SetID(ID + Suffix);
}

namespace {
// The cursors the program's controls use by number; each is installed only when it loads.
void InstallCursors() {
  if (!Screen) return;
  static constexpr std::pair<TCursor, uintptr_t> kSystem[] = {
      {crNo, IDC_NO},          {crAppStart, IDC_APPSTARTING}, {crHandPoint, IDC_HAND},
      {crHourGlass, IDC_WAIT}, {crSizeAll, IDC_SIZEALL},      {crSizeNESW, IDC_SIZENESW},
      {crSizeNS, IDC_SIZENS},  {crSizeNWSE, IDC_SIZENWSE},    {crSizeWE, IDC_SIZEWE},
      {crNoDrop, IDC_NO},      {crHSplit, IDC_SIZEWE},        {crVSplit, IDC_SIZENS},
  };
  // A null module makes LoadCursor use the system's cursors. A number whose cursor fails to load
  // keeps the one it had.
  for (const auto& [index, id] : kSystem)
    if (HCURSOR cursor = LoadCursor(nullptr, id)) Screen->SetCursors(index, cursor);
  static constexpr std::pair<TCursor, const char16_t*> kOwn[] = {
      {crDrag, u"CR_DRAG"}, {crDragLink, u"CR_DRAGLINK"}, {crDragRemove, u"CR_DRAGREMOVE"}};
  for (const auto& [index, name] : kOwn)
    if (HCURSOR cursor = LoadCursorFromResource(name)) Screen->SetCursors(index, cursor);
}
}  // namespace

// Creates the root on the first call and installs the cursors along with it. After Finalize the
// result is null, so callers have to check for it.
TZCLCustomResourceCollection* TZCLRootResourceCollection::GetInstance() {
  if (!GRoot && !GFinalized) {
    GRoot = Create<TZCLRootResourceCollectionImpl>(static_cast<TComponent*>(nullptr));
    InstallCursors();
  }
  return GRoot;
}

TZCLResource* TZCLRootResourceCollection::GetResource(const String& ID, TZCLResourceClass ResourceClass,
                                                      TObject* Sender) {
  // Tested first because GetInstance returns null from then on.
  if (GFinalized) return nullptr;
  return GetInstance()->GetResource(ID, ResourceClass, Sender);
}

bool TZCLRootResourceCollection::TryGetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender,
                                                TZCLResource*& Resource) {
  Resource = GetResource(ID, ResourceClass, Sender);
  return Resource != nullptr;
}

void TZCLRootResourceCollection::ListenerAdd(IZCLResourceChangeListener* Listener) {
  if (TZCLCustomResourceCollection* root = GetInstance()) root->ListenerAdd(Listener);
}

void TZCLRootResourceCollection::ListenerRemove(IZCLResourceChangeListener* Listener) {
  // Uses GRoot directly, unlike ListenerAdd, so that removing a listener never creates the root.
  if (GRoot) GRoot->ListenerRemove(Listener);
}

bool TZCLRootResourceCollection::IsFinalized() { return GFinalized; }

void TZCLRootResourceCollection::Initialize() {
  GFinalized = false;
  RegisterPropertiesLazily<TZCLResourceCollectionItem>();
  RegisterPropertiesLazily<TZCLResourceCollection>();
  RegisterPropertiesLazily<TZCLRootResourceCollectionImpl>();
  RegisterClasses({TZCLResourceCollection::StaticClass(), TZCLRootResourceCollectionImpl::StaticClass()});
}

void TZCLRootResourceCollection::Finalize() {
  // The flag is set and GRoot cleared before the root is freed. Lookups and listener removals made
  // by objects dying with it then find no root, instead of one that is half destroyed or newly
  // created.
  GFinalized = true;
  TZCLRootResourceCollectionImpl* root = GRoot;
  GRoot = nullptr;
  Free(root);
  UnRegisterClasses({TZCLResourceCollection::StaticClass(), TZCLRootResourceCollectionImpl::StaticClass()});
}
