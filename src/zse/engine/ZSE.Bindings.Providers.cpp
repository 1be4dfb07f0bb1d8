/*
 * Keeps a provider's named services and the clients that listen to it. Lookups go first to a hash
 * table keyed by exact spelling and then to a sorted list that ignores case. A change is delivered
 * through an index from service names to client registrations, rebuilt when the client list or
 * what readers read has moved on. Handlers may add or remove clients or destroy the provider in
 * mid-notification, so each delivery links a stack record that the removing code corrects. The
 * remainder holds the global list of provider owners, property-based services, the tab menu and
 * text helpers.
 */
#include "zse/engine/ZSE.Bindings.Providers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Lists.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zse/engine/ZSE.Bindings.h"

namespace {
// Holds the owners of providers, not the providers themselves. Created on first use and null again
// after Finalize, so code that runs late must test it.
TZCLComponentList* GProviders = nullptr;

// A copy of the service name for one notification, in a buffer kept for the next one at the same
// depth: most changes are told without allocating.
class TNameCopy {
 public:
  // A handler that triggers another change takes the buffer at the next depth, so the outer name
  // stays intact. The destructor only lowers the depth, so copies must die in reverse order of
  // creation, as locals do.
  explicit TNameCopy(const String& Name) {
    // Strings are held by pointer because the vector may reallocate during a nested notification
    // while outer copies still point at theirs.
    thread_local std::vector<std::unique_ptr<String>> buffers;
    thread_local size_t depth = 0;
    FDepth = &depth;
    if (depth == buffers.size()) buffers.push_back(std::make_unique<String>());
    FName = buffers[depth++].get();
    FName->assign(Name);
  }
  ~TNameCopy() { --*FDepth; }
  TNameCopy(const TNameCopy&) = delete;
  TNameCopy& operator=(const TNameCopy&) = delete;
  const String& Name() const { return *FName; }

 private:
  size_t* FDepth;
  String* FName;
};

// Count units spelt alike, four at a time and in line: names are short, a call to the library's
// comparison costs more than them, and a lookup compares a whole name, mostly one that matches.
bool SameUnits(const Char* A, const Char* B, size_t Count) {
  size_t i = 0;
  // Four 16-bit units fill one 64-bit word, and memcpy allows any alignment. With Count 10, two
  // words cover units 0 to 7 and the loop below compares 8 and 9.
  for (; i + 4 <= Count; i += 4) {
    uint64_t a, b;
    std::memcpy(&a, A + i, sizeof a);
    std::memcpy(&b, B + i, sizeof b);
    if (a != b) return false;
  }
  for (; i < Count; ++i)
    if (A[i] != B[i]) return false;
  return true;
}

}  // namespace

// ---- TZSEBindingProvider ---------------------------------------------------------------------

TZSEBindingProvider::TZSEBindingProvider(TComponent* AOwner) : FOwner(AOwner), FServices(Create<TZCLSortedStrings>()) {
  FServices->SetIgnoreCase(true);
  // A provider without an owner works, but cannot be found by name through the global list.
  if (FOwner != nullptr) TZSEBindingProviders::List()->Add(FOwner);
}

TZSEBindingProvider::~TZSEBindingProvider() {
  // A walk in progress (a client destroying the provider while it is told) stops at once.
  for (TWalk* walk = FWalks; walk != nullptr; walk = walk->Outer) walk->ProviderGone = true;
  // Services are freed while the service list still exists, as their destructors may call back
  // into the provider.
  ClearServices();
  if (FOwner != nullptr && GProviders != nullptr) GProviders->Remove(FOwner);
  delete FClients;
  FClients = nullptr;
  FreeAndNil(FServices);
}

// Takes over Service whatever the result: on a duplicate name the first registration stays and the
// new object is freed, so the caller must not use it after false. The owner may be registered as
// its own service and is not freed.
bool TZSEBindingProvider::RegisterService(const String& Name, TObject* Service) {
  Integer index;
  if (FServices->Find(Name, index)) {
    if (Service != FOwner) Free(Service);
    return false;
  }
  FServices->Add(Name, Service);
  ServicesChanged();
  return true;
}

void TZSEBindingProvider::ClearServices() {
  // The lookup table holds plain pointers to the services, so it is told before the first one is
  // freed, and again at the end in case a lookup made during the freeing entered something.
  ServicesChanged();
  for (Integer i = FServices->GetCount() - 1; i >= 0; --i) {
    TObject* service = FServices->GetObjects(i);
    // The slot is emptied before the object is freed, so a lookup from the service's destructor
    // finds null rather than a dying object.
    FServices->SetObjects(i, nullptr);
    if (service != FOwner) Free(service);
  }
  FServices->Clear();
  ServicesChanged();
}

String TZSEBindingProvider::GetServiceName(const TObject* Service) const {
  const Integer index = FServices->IndexOfObject(Service);
  return index >= 0 ? FServices->GetStrings(index) : String();
}

Integer TZSEBindingProvider::GetServiceCount() const { return FServices->GetCount(); }

// Calls Proc for each client in list order and returns false if the provider was destroyed
// meanwhile; the caller must then touch no member. The size is read anew on each turn, so clients
// appended during the walk are visited too.
template <class F>
bool TZSEBindingProvider::Walk(F&& Proc) {
  if (FClients == nullptr) return true;
  TWalk walk;
  walk.Outer = FWalks;
  FWalks = &walk;
  // Unlinks the walk unless the provider is gone (then its fields must not be touched).
  auto finish = [&] {
    if (walk.ProviderGone) return false;
    // Walks live on the stack and end in reverse order, so restoring the outer one is enough to
    // unlink this one.
    FWalks = walk.Outer;
    return true;
  };
  try {
    while (!walk.ProviderGone && FClients != nullptr && walk.Index < FClients->size()) {
      walk.CurrentRemoved = false;
      Proc((*FClients)[walk.Index].Client);
      // After a removal the next client has slid into this position. If B of A, B, C removes
      // itself at index 1, C is now at 1 and the index must stay.
      if (!walk.ProviderGone && !walk.CurrentRemoved) ++walk.Index;
    }
  } catch (...) {
    finish();
    throw;
  }
  return finish();
}

void TZSEBindingProvider::EnumClients(const TZSEBindingClientProc& Proc) {
  Walk([&](IZSEBindingClient* Client) { Proc(IPtr<IInterface>(Client)); });
}

// Splits the registrations into those told of every change (Others) and those entered under the
// services they read. Both are filled in list order, so positions ascend, which the merge in
// Changed relies on.
void TZSEBindingProvider::BuildIndex() {
  FIndex.ByService.Clear();
  FIndex.Others.clear();
  if (FClients != nullptr) {
    // Most registrations read a service of their own: the records are not moved while they are
    // entered.
    FIndex.ByService.Reserve(FClients->size());
    for (size_t i = 0; i < FClients->size(); ++i) {
      const TRegistration& registration = (*FClients)[i];
      if (registration.Reader == nullptr) {
        FIndex.Others.push_back({i, registration.Client});
        continue;
      }
      if (TZSECustomBindings* bindings = registration.Bindings) {
        bindings->EnumReadKeys(FOwner, [&](const String& Name, Integer Key, uint64_t Stamp) {
          TIndexEntries& entries = FIndex.ByService[Name];
          // A client reading the same service several times is entered once, with its first key.
          // Registrations are handled in order, so only the last entry can be its own.
          if (entries.Size() == 0 || entries.Back().Position != i)
            entries.Add({i, registration.Client, bindings, Key, Stamp});
        });
        continue;
      }
      registration.Reader->EnumReadServices(FOwner, [&](const String& Name) {
        TIndexEntries& entries = FIndex.ByService[Name];
        if (entries.Size() == 0 || entries.Back().Position != i) entries.Add({i, registration.Client});
      });
    }
  }
  // The state the index was built from; once either number moves, its positions and keys can no
  // longer be relied on.
  FIndex.ClientsGeneration = FClientsGeneration;
  FIndex.ReadsGeneration = GReadsGeneration;
  FIndex.Valid = true;
}

void TZSEBindingProvider::Changed(const String& ServiceName) {
  if (FClients == nullptr || FClients->empty()) return;
  // The owner is what clients know the provider by; the name is copied, as the provider may go.
  TComponent* owner = FOwner;
  TNameCopy copy(ServiceName);
  const String& name = copy.Name();
  // A reader that does not read the service would do nothing when told: only the registrations
  // the index names are visited, in list order. Once a handler changes the client list or what
  // readers read, the positions are stale: the rest of the list is then walked entry by entry.
  if (!IndexCurrent()) BuildIndex();
  // Compared after each handler to learn whether the entries may still be used.
  const uint64_t clientsGeneration = FClientsGeneration;
  const uint64_t readsGeneration = GReadsGeneration;
  std::vector<TIndexEntry> merged;
  const TIndexEntry* entries = FIndex.Others.data();
  size_t count = FIndex.Others.size();
  // Whether entries are the index's own (not merged copies): plans are kept there.
  bool inPlace = false;
  if (const TIndexEntries* found = FIndex.ByService.Find(StringView(name))) {
    const TIndexEntries& readers = *found;
    if (FIndex.Others.empty()) {
      entries = readers.Data();
      count = readers.Size();
      inPlace = true;
    } else {
      merged.reserve(readers.Size() + FIndex.Others.size());
      // Keeps list order across both kinds: Others at 0 and 3 with readers at 1 and 2 are told as
      // 0, 1, 2, 3.
      std::merge(readers.Data(), readers.Data() + readers.Size(), FIndex.Others.begin(), FIndex.Others.end(),
                 std::back_inserter(merged),
                 [](const TIndexEntry& A, const TIndexEntry& B) { return A.Position < B.Position; });
      entries = merged.data();
      count = merged.size();
    }
  }
  if (count == 0) return;
  // Linked like the record in Walk, so that RemoveClient and the destructor reach this loop as
  // well.
  TWalk walk;
  walk.Outer = FWalks;
  FWalks = &walk;
  auto finish = [&] {
    if (walk.ProviderGone) return;
    FWalks = walk.Outer;
  };
  try {
    size_t next = 0;
    bool indexed = true;
    // Follows the position in the client list, not the entry number, so the entry-by-entry walk
    // can take over from it at any moment.
    walk.Index = entries[0].Position;
    IZSEBindingClient* client = entries[0].Client;
    const TIndexEntry* entry = &entries[0];
    while (!walk.ProviderGone && FClients != nullptr) {
      // While indexed, the entry names the client at its position.
      if (!indexed) {
        if (walk.Index >= FClients->size()) break;
        client = (*FClients)[walk.Index].Client;
      }
      walk.CurrentRemoved = false;
      // Bindings are told by key, or through a prepared direct write when its generation is
      // current. Other clients, and everyone once the index is stale, get the plain Changed, which
      // does nothing in a reader that does not read the service.
      if (indexed && entry->Bindings != nullptr) {
        const TZSEBindingDirectWrite& direct = entry->Direct;
        if (direct.Generation == GDirectWritesGeneration && direct.Service != nullptr) {
          TZSECustomBindings::ChangedDirect(entry->Bindings, owner, name, entry->Key, direct);
        } else {
          // Decided before the call, as the entry may be gone afterwards. An entry of the current
          // generation without a service is not planned again until the generation moves.
          const bool plan = inPlace && direct.Generation != GDirectWritesGeneration;
          entry->Bindings->ChangedAt(owner, name, entry->Key, entry->Stamp);
          // Planned once the bindings are known to be as they were told, in the index's own entry.
          if (plan && !walk.ProviderGone && !walk.CurrentRemoved && FClientsGeneration == clientsGeneration &&
              GReadsGeneration == readsGeneration)
            entry->Bindings->PlanDirectWrite(owner, name, entry->Key, entry->Stamp, entry->Direct);
        }
      } else {
        client->Changed(owner, name);
      }
      if (walk.ProviderGone) break;
      if (!walk.CurrentRemoved) ++walk.Index;
      // Nothing rebuilds the index while neither generation moved: the entries stay valid.
      if (indexed && FClientsGeneration == clientsGeneration && GReadsGeneration == readsGeneration) {
        if (++next == count) break;
        walk.Index = entries[next].Position;
        client = entries[next].Client;
        entry = &entries[next];
      } else {
        // Never set back within this notification. If the handler at position 2 adds a client
        // while the next entry is 5, the walk goes on with 3, 4, 5 and so on to the end.
        indexed = false;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TZSEBindingProvider::ChangedAll() {
  // A snapshot: a client may register services while it is told.
  const std::vector<String> names = FServices->ToArray();
  for (const String& name : names) Changed(name);
}

// The list is created by the first AddClient and kept when the last client leaves, so null and
// empty both mean no clients.
bool TZSEBindingProvider::HasClients() const { return FClients != nullptr && !FClients->empty(); }

void TZSEBindingProvider::EnumServices(TZCLStringList* List) {
  if (List == nullptr) return;
  for (Integer i = 0; i < FServices->GetCount(); ++i) List->Add(FServices->GetStrings(i));
}

void TZSEBindingProvider::TServiceCache::Clear() {
  if (FCount == 0) return;
  // The slots keep their number, so refilling after a change of services need not grow the table
  // again.
  std::fill(FSlots.begin(), FSlots.end(), TSlot{});
  FLetters.clear();
  FCount = 0;
}

void TZSEBindingProvider::TServiceCache::Reserve(size_t Count) {
  if (Count * 2 > FSlots.size()) Grow(Count);
}

// Makes room for Count names at no more than half load. The size starts at 16 and doubles, so it
// stays a power of two, as the mask needs: 20 names call for 40 slots and get 64.
void TZSEBindingProvider::TServiceCache::Grow(size_t Count) {
  size_t size = std::max<size_t>(16, FSlots.size());
  while (size < Count * 2) size *= 2;
  std::vector<TSlot> old(size);
  old.swap(FSlots);
  FMask = size - 1;
  for (const TSlot& slot : old) {
    if (slot.Size == 0) continue;
    // The stored hash is enough to place a slot again. Names are already distinct, and offsets of
    // long ones stay valid because the letters are not moved.
    size_t i = slot.Hash & FMask;
    while (FSlots[i].Size != 0) i = (i + 1) & FMask;
    FSlots[i] = slot;
  }
}

bool TZSEBindingProvider::TServiceCache::SameName(const TSlot& Slot, StringView Name) const {
  // Size holds the length plus one, so 0 can mark a free slot while an empty name still counts as
  // an entry.
  if (Slot.Size != Name.size() + 1) return false;
  return SameUnits(Name.size() <= InlineLength ? Slot.Name.Letters : FLetters.data() + Slot.Name.Offset, Name.data(),
                   Name.size());
}

// True means the spelling is known, not that a service exists: a name without one is kept with a
// null Service.
bool TZSEBindingProvider::TServiceCache::Find(StringView Name, IInterface*& Service,
                                              IZSEBindingServiceDataInteger*& IntegerService) const {
  if (FCount == 0) return false;
  const uint32_t hash = uint32_t(THashText()(Name));
  // Entries are not removed singly, so a free slot ends the search. The table is at most half
  // full, so there is one to reach.
  for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
    const TSlot& slot = FSlots[i];
    if (slot.Size == 0) return false;
    if (slot.Hash == hash && SameName(slot, Name)) {
      Service = slot.Service;
      IntegerService = slot.Integer;
      return true;
    }
  }
}

// If the spelling is already present, the stored service is returned and the one passed in is
// ignored.
IInterface* TZSEBindingProvider::TServiceCache::Add(StringView Name, IInterface* Service,
                                                    IZSEBindingServiceDataInteger*& IntegerService) {
  // Growing comes before probing, as it moves the slots. A table of 16 takes 8 names; the ninth
  // gives 18 > 16 and doubles it.
  if ((FCount + 1) * 2 > FSlots.size()) Grow(FCount + 1);
  const uint32_t hash = uint32_t(THashText()(Name));
  size_t i = hash & FMask;
  for (; FSlots[i].Size != 0; i = (i + 1) & FMask)
    if (FSlots[i].Hash == hash && SameName(FSlots[i], Name)) {
      IntegerService = FSlots[i].Integer;
      return FSlots[i].Service;
    }
  TSlot& slot = FSlots[i];
  slot.Hash = hash;
  slot.Size = uint32_t(Name.size() + 1);
  slot.Service = Service;
  IPtr<IZSEBindingServiceDataInteger> integer;
  if (Service != nullptr) Supports(Service, integer);
  // Only the plain pointer is kept, so the entry must be dropped before the service is freed.
  slot.Integer = IntegerService = integer.get();
  if (Name.size() <= InlineLength) {
    std::copy(Name.begin(), Name.end(), slot.Name.Letters);
  } else {
    // An offset, since the letters may be reallocated as further long names arrive.
    slot.Name.Offset = FLetters.size();
    FLetters.insert(FLetters.end(), Name.begin(), Name.end());
  }
  ++FCount;
  return Service;
}

void TZSEBindingProvider::FillServiceCache() const {
  // Names are unique ignoring case, so a name spelt as registered can only find its own entry.
  const Integer count = FServices->GetCount();
  // An upper bound, as some of these names may be entered already; it spares growing inside the
  // loop.
  FServiceCache.Reserve(FServiceCache.Size() + size_t(count));
  for (Integer i = 0; i < count; ++i) {
    TObject* service = FServices->GetObjects(i);
    IZSEBindingServiceDataInteger* integer;
    FServiceCache.Add(FServices->GetStrings(i), service ? detail::InterfaceOf(service) : nullptr, integer);
  }
}

// The result is a borrowed pointer. Each spelling gets its own entry, so two that differ in case
// lead to the same service, and only the first use of each searches the sorted list.
IInterface* TZSEBindingProvider::FindService(const String& Name, IZSEBindingServiceDataInteger** IntegerService) const {
  IInterface* cached;
  IZSEBindingServiceDataInteger* integer;
  auto found = [&] {
    if (IntegerService != nullptr) *IntegerService = integer;
    return cached;
  };
  if (FServiceCache.Find(Name, cached, integer)) return found();
  // Filled once the misses reach an eighth of the table (at least 4): a table that changes
  // between a few lookups is not entered over and over.
  if (FServiceCacheMisses >= 0 && ++FServiceCacheMisses >= std::max<Integer>(4, FServices->GetCount() / 8)) {
    FServiceCacheMisses = -1;  // filled until the table changes
    FillServiceCache();
    if (FServiceCache.Find(Name, cached, integer)) return found();
  }
  Integer index;
  TObject* object = FServices->Find(Name, index) ? FServices->GetObjects(index) : nullptr;
  // An unknown name is entered with null, so asking for it again does not search the list.
  cached = FServiceCache.Add(Name, object ? detail::InterfaceOf(object) : nullptr, integer);
  return found();
}

bool TZSEBindingProvider::GetService(const String& Name, const TGUID& IID, void** Service) {
  // Cleared first, so every failure leaves the caller with null. Without an output pointer the
  // call only tests for support.
  if (Service != nullptr) *Service = nullptr;
  IInterface* service = FindService(Name);
  if (service == nullptr) return false;
  if (Service == nullptr) return Supports(service, IID);
  return Supports(service, IID, Service);
}

void TZSEBindingProvider::AddClient(IZSEBindingClient* Client) {
  if (Client == nullptr) return;
  if (FClients == nullptr) FClients = new TClientList;
  // A bindings object is its own service reader: one cast finds both.
  TZSECustomBindings* bindings = ZCLCachedCast<TZSECustomBindings>(Client);
  const IZSEBindingServiceReader* reader =
      bindings != nullptr ? bindings : ZCLCachedCast<const IZSEBindingServiceReader>(Client);
  // Duplicates are not checked: a client added twice is told twice and must be removed twice.
  // Appending leaves the positions of running walks valid.
  FClients->push_back({Client, reader, bindings});
  ++FClientsGeneration;
  ClientsChanged();
}

void TZSEBindingProvider::RemoveClient(IZSEBindingClient* Client) {
  if (FClients == nullptr) return;
  for (size_t i = 0; i < FClients->size(); ++i) {
    if ((*FClients)[i].Client != Client) continue;
    // Keep every running walk on the client it stands at.
    for (TWalk* walk = FWalks; walk != nullptr; walk = walk->Outer) {
      // A walk at index 2 steps back to 1 when client 0 leaves, and so still stands at the same
      // client. Nested walks may stand at different places, so each is corrected.
      if (i < walk->Index)
        --walk->Index;
      else if (i == walk->Index)
        walk->CurrentRemoved = true;
    }
    FClients->erase(i);
    ++FClientsGeneration;
    break;
  }
  ClientsChanged();
}

// ---- TZSEBindingProviders ------------------------------------------------------------------------

TZCLComponentList* TZSEBindingProviders::List() {
  if (GProviders == nullptr) GProviders = Create<TZCLComponentList>(false);
  return GProviders;
}

TComponent* TZSEBindingProviders::Find(StringView Name) {
  // Unnamed components may be in the list, so an empty name is refused rather than matched with
  // one of them. The result is the provider's owner, the first whose name matches ignoring case.
  if (GProviders == nullptr || Name.empty()) return nullptr;
  for (Integer i = 0; i < GProviders->GetCount(); ++i) {
    TComponent* component = GProviders->GetItems(i);
    if (SameText(component->GetName(), Name)) return component;
  }
  return nullptr;
}

void TZSEBindingProviders::Finalize() { FreeAndNil(GProviders); }

// ---- property-based services ---------------------------------------------------------------------

TZSEBindingProviderCustomPropertyBasedService::TZSEBindingProviderCustomPropertyBasedService(TComponent* AOwner,
                                                                                             const String& PropertyName)
    : FOwner(AOwner), FProp(AOwner ? GetPropInfo(AOwner, PropertyName) : nullptr) {
  // A null owner ends here too, so a constructed service has both an owner and a property and its
  // readers need no checks.
  if (FProp == nullptr)
    throw EArgumentException(
        Format(u"Cannot register service because of the \"%s\" property was not found", {PropertyName}));
}

Int64 TZSEBindingProviderCustomPropertyBasedService::GetOrdinal() const { return GetOrdProp(FOwner, FProp); }

// ---- TZSEBindingProviderCustomTabControlService --------------------------------------------------

TZSEBindingProviderCustomTabControlService::~TZSEBindingProviderCustomTabControlService() { FreeAndNil(FMenu); }

bool TZSEBindingProviderCustomTabControlService::Show(Integer Kind, const TPoint& Point, const TRect& R,
                                                      TComponent* Element) {
  // Only the action menu is built here; for the context menu the caller learns that nothing was
  // shown.
  if (Kind != KindAction) return false;
  if (FMenu == nullptr) FMenu = TZSEPopupMenus::CreateMenu();
  // The menu object is reused, but its items are rebuilt on each showing, so captions and the
  // active mark are current.
  FMenu->GetItems()->Clear();
  if (IPtr<IZSEPopupMenu> menu = QueryIntf<IZSEPopupMenu>(FMenu)) menu->SetHint(GetMenuCaption());
  TObject* active = GetActiveItem();
  EnumItems([&](TObject* Item) {
    auto* item = Create<TMenuItem>(FMenu);
    item->SetCaption(GetItemCaption(Item));
    // The tag carries the item's address to MenuItemClick, so the item must still exist when its
    // entry is clicked.
    item->SetTag(reinterpret_cast<NativeInt>(Item));
    item->OnClick = {this, &TZSEBindingProviderCustomTabControlService::MenuItemClick};
    item->SetChecked(Item == active);
    FMenu->GetItems()->Add(item);
  });
  ShowPopupMenu(FMenu, false, Point, R, nullptr, Element);
  return true;
}

void TZSEBindingProviderCustomTabControlService::MenuItemClick(TObject* Sender) {
  // Direction 0, as the item was picked directly and not reached by stepping.
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) SetActiveItem(reinterpret_cast<TObject*>(item->GetTag()), 0);
}

// ---- texts ---------------------------------------------------------------------------------------

String LocalizeSkinText(const String& Text) {
  // Links are expanded first, so a \n inside a translated text becomes a line break as well.
  String result = LangExpandLinks(Text, u"SkinCustoms");
  String out;
  out.reserve(result.size());
  for (size_t i = 0; i < result.size(); ++i) {
    // Two units are replaced by two, so the reserved length suffices. A backslash at the end or
    // before another letter is kept as it is.
    if (result[i] == u'\\' && i + 1 < result.size() && result[i + 1] == u'n') {
      out += u"\r\n";
      ++i;
    } else {
      out += result[i];
    }
  }
  return out;
}

// Starts with a space so that it can be appended directly to a caption.
String FormatStateSuffix(bool State) { return u" [" + LangGetPlayerMsgPart(17, State ? 1 : 0, u"off|on") + u"]"; }

String GetActionText(const String& Key) { return LangGet(u"Actions", Key, u""); }

String GetActionText(const String& Group, const String& Name) { return GetActionText(Group + u"." + Name); }
