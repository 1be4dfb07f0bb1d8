#pragma once
// Binding providers: the object through which a component offers named services to bindings,
// with its clients (the bindings that read it) and their change notification; the registry of
// every live provider's component, through which links find a provider by name; the ready-made
// service bases; and the small texts services show in hints.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "rtl/RTL.Forward.h"
#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

// A change of one service to one bindings client when all it does is write one integer service's
// value to a number property of the element: the few objects the write reads, so that telling the
// change reads neither the bindings, nor its links, pins and handlers. Planned by the bindings
// (PlanDirectWrite) and valid while the generation of direct writes stays as it was then.
struct TZSEBindingDirectWrite {
  uint64_t Generation = 0;  // 0: not planned
  // Null when planned as no direct write: the change is told through the bindings.
  IZSEBindingServiceDataInteger* Service = nullptr;
  TComponent* Target = nullptr;
  // The setter is called directly while Target is of this class, else through the checking call.
  TClass Class = nullptr;
  const TPropInfo* Prop = nullptr;
  bool Float = false;
};

class TZSEBindingProvider : public TZCLUnknownObject, public IZSEBindingProvider {
  ZCL_CLASS(TZSEBindingProvider, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingProvider)
 public:
  using TCreateSignature = void(TComponent* AOwner);

  // Enters Owner in the provider registry; the provider answers for Owner.
  explicit TZSEBindingProvider(TComponent* AOwner);
  ~TZSEBindingProvider() override;

  TComponent* GetOwner() const { return FOwner; }

  // The provider owns Service (unless it is the owner component). A name taken already (ignoring
  // case) keeps the first service; the refused object is freed then. False when refused.
  bool RegisterService(const String& Name, TObject* Service);
  // Frees every service object except the owner component, last first.
  void ClearServices();
  // The name the object is registered under (first match), or empty.
  String GetServiceName(const TObject* Service) const;
  Integer GetServiceCount() const;

  // Tells each registered client (once per registration, in registration order) that the
  // service changed. A client that leaves during the walk is not called afterwards.
  void Changed(const String& ServiceName);
  void Changed(const TObject* Service) { Changed(GetServiceName(Service)); }
  void ChangedAll();
  bool HasClients() const;
  // What some service reader reads has changed: every provider's index of readers is stale.
  static void ReadsChanged() { ++GReadsGeneration; }
  // What a planned direct write relies on has changed (links, pins, expressions, services): every
  // plan is stale.
  static void DirectWritesChanged() { ++GDirectWritesGeneration; }
  static uint64_t DirectWritesGeneration() { return GDirectWritesGeneration; }

  // Calls Proc for every client that answers I.
  template <InterfaceType I, class F>
  void EnumClients(F&& Proc) {
    EnumClients([&](const IPtr<IInterface>& Client) {
      IPtr<I> intf;
      if (Supports(Client, intf)) Proc(intf);
    });
  }

  // IZSEBindingProvider
  void EnumClients(const TZSEBindingClientProc& Proc) override;
  void EnumServices(TZCLStringList* List) override;
  // Final: links that found this provider behind their source read its services directly.
  bool GetService(const String& Name, const TGUID& IID, void** Service) final;
  void AddClient(IZSEBindingClient* Client) override;

  // The interface of the service registered under that name (ignoring case); null when there is
  // none or it has no interface. IntegerService, when given, receives the service as integer service
  // (null when it is none), found once per name until the services change.
  IInterface* FindService(const String& Name, IZSEBindingServiceDataInteger** IntegerService = nullptr) const;
  // Moves whenever any provider's services change (or a provider goes): a service object found
  // earlier may be used as long as it has not moved.
  static uint64_t ServicesGeneration() { return GServicesGeneration; }
  void RemoveClient(IZSEBindingClient* Client) override;

 protected:
  // After every AddClient and RemoveClient.
  virtual void ClientsChanged() {}

 private:
  // One running walk over the clients: RemoveClient keeps it on the client it stands at, and the
  // provider's destruction stops it.
  struct TWalk {
    size_t Index = 0;
    bool CurrentRemoved = false;
    bool ProviderGone = false;
    TWalk* Outer = nullptr;
  };
  // Calls Proc for each client; false when the provider was destroyed meanwhile.
  template <class F>
  bool Walk(F&& Proc);
  void ServicesChanged() {
    FServiceCache.Clear();
    FServiceCacheMisses = 0;
    ++GServicesGeneration;
    DirectWritesChanged();
  }
  // Enters every registered name, as spelt, in the service cache.
  void FillServiceCache() const;

  struct TRegistration {
    IZSEBindingClient* Client;
    const IZSEBindingServiceReader* Reader;  // the client as service reader, or null
    TZSECustomBindings* Bindings;            // the client as bindings object, or null
  };
  // In line, as every change told looks its service up: names are short. Each unit is hashed
  // with bit 5 set, so that ASCII letters of either case hash alike (other pairs merely collide);
  // the map is only looked into, so the hash decides no order.
  struct THashText {
    using is_transparent = void;
    size_t operator()(StringView S) const {
      constexpr uint64_t mix = 0x9E3779B97F4A7C15ull;
      uint64_t h = S.size() * mix;
      size_t i = 0;
      for (; i + 4 <= S.size(); i += 4) {
        uint64_t units;
        std::memcpy(&units, S.data() + i, sizeof units);
        h = (h ^ (units | 0x0020002000200020ull)) * mix;
        h ^= h >> 29;
      }
      if (i < S.size()) {
        uint64_t units = 0;
        std::memcpy(&units, S.data() + i, (S.size() - i) * sizeof(Char));
        h = (h ^ (units | 0x0020002000200020ull)) * mix;
      }
      return size_t(h ^ (h >> 32));
    }
  };
  // SameText in line, four units at a time while they are spelt alike (as names mostly are).
  struct TSameText {
    using is_transparent = void;
    static Char Fold(Char C) { return C >= u'a' && C <= u'z' ? Char(C - 32) : C; }
    bool operator()(StringView A, StringView B) const {
      if (A.size() != B.size()) return false;
      size_t i = 0;
      for (; i + 4 <= A.size(); i += 4) {
        uint64_t a, b;
        std::memcpy(&a, A.data() + i, sizeof a);
        std::memcpy(&b, B.data() + i, sizeof b);
        if (a == b) continue;
        for (size_t k = i; k < i + 4; ++k)
          if (A[k] != B[k] && Fold(A[k]) != Fold(B[k])) return false;
      }
      for (; i < A.size(); ++i)
        if (A[i] != B[i] && Fold(A[i]) != Fold(B[i])) return false;
      return true;
    }
  };
  // A registration to tell of a change: its position in the client list and its client, so that
  // a change told along the index reads neither the list nor its entries.
  struct TIndexEntry {
    size_t Position;
    IZSEBindingClient* Client;
    // A bindings client is told through ChangedAt, with the first of its links that reads the
    // service and the stamp of its links then.
    TZSECustomBindings* Bindings = nullptr;
    Integer Key = -1;
    uint64_t Stamp = 0;
    // Planned after the first change told through ChangedAt; the entry is the one place a change
    // reads then.
    mutable TZSEBindingDirectWrite Direct{};
  };
  // Entries in ascending positions, one of them kept in place: most services have one reader.
  class TIndexEntries {
   public:
    size_t Size() const { return FCount; }
    const TIndexEntry* Data() const { return FCount <= 1 ? &FFirst : FMore.data(); }
    const TIndexEntry& Back() const { return Data()[FCount - 1]; }
    void Add(const TIndexEntry& Entry) {
      if (FCount == 0) {
        FFirst = Entry;
      } else {
        if (FCount == 1) FMore.push_back(FFirst);
        FMore.push_back(Entry);
      }
      ++FCount;
    }

   private:
    TIndexEntry FFirst{};
    size_t FCount = 0;
    std::vector<TIndexEntry> FMore;
  };
  // The readers' entries by service name (compared as clients compare them), kept in the order the
  // names were entered and found through a table of hashes (open addressing): a change reads a
  // slot, its record and the name, rather than a bucket, the node before its own and its own.
  class TServiceIndex {
   public:
    // Keeps the table's size: an index is built again for about as many services.
    void Clear() {
      FRecords.clear();
      std::fill(FSlots.begin(), FSlots.end(), TSlot{});
    }
    void Reserve(size_t Count) { FRecords.reserve(Count); }
    const TIndexEntries* Find(StringView Name) const {
      if (FRecords.empty()) return nullptr;
      const size_t hash = THashText()(Name);
      for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
        const TSlot& slot = FSlots[i];
        if (slot.Record == 0) return nullptr;
        if (slot.Hash == uint32_t(hash) && TSameText()(FRecords[slot.Record - 1].Name, Name))
          return &FRecords[slot.Record - 1].Entries;
      }
    }
    // The entries of that name, entered (empty) when there are none. Valid until the next entry.
    TIndexEntries& operator[](const String& Name) {
      if ((FRecords.size() + 1) * 2 > FSlots.size()) Grow();
      const size_t hash = THashText()(Name);
      size_t i = hash & FMask;
      for (; FSlots[i].Record != 0; i = (i + 1) & FMask)
        if (FSlots[i].Hash == uint32_t(hash) && TSameText()(FRecords[FSlots[i].Record - 1].Name, Name))
          return FRecords[FSlots[i].Record - 1].Entries;
      FRecords.push_back({Name, TIndexEntries()});
      FSlots[i] = {uint32_t(hash), uint32_t(FRecords.size())};
      return FRecords.back().Entries;
    }

   private:
    struct TRecord {
      String Name;
      TIndexEntries Entries;
    };
    struct TSlot {
      uint32_t Hash = 0;
      uint32_t Record = 0;  // its index + 1; 0: empty
    };
    // At most half full.
    void Grow() {
      const size_t size = std::max<size_t>(16, FSlots.size() * 2);
      FSlots.assign(size, TSlot{});
      FMask = size - 1;
      for (size_t r = 0; r < FRecords.size(); ++r) {
        const size_t hash = THashText()(FRecords[r].Name);
        size_t i = hash & FMask;
        while (FSlots[i].Record != 0) i = (i + 1) & FMask;
        FSlots[i] = {uint32_t(hash), uint32_t(r + 1)};
      }
    }
    std::vector<TRecord> FRecords;
    std::vector<TSlot> FSlots;  // a power of two of them
    size_t FMask = 0;
  };
  // The registrations to tell of a change: the readers by the services they read, and every other
  // client. Valid while neither the client list nor what readers read has changed.
  struct TReaderIndex {
    TServiceIndex ByService;
    std::vector<TIndexEntry> Others;
    uint64_t ClientsGeneration = 0;
    uint64_t ReadsGeneration = 0;
    bool Valid = false;
  };
  bool IndexCurrent() const {
    return FIndex.Valid && FIndex.ClientsGeneration == FClientsGeneration && FIndex.ReadsGeneration == GReadsGeneration;
  }
  void BuildIndex();

  static inline uint64_t GReadsGeneration = 0;
  static inline uint64_t GDirectWritesGeneration = 1;
  static inline uint64_t GServicesGeneration = 1;

  // The registrations in order. A skin's elements are freed last first, as its links' sources
  // were set, so its clients leave from the front: the list then moves its start past them
  // rather than shift the others down. It keeps its room, so that a skin freed and built again
  // neither frees nor allocates here, where a deque gave back a block every few clients.
  class TClientList {
   public:
    size_t size() const { return FItems.size() - FStart; }
    bool empty() const { return FItems.size() == FStart; }
    const TRegistration& operator[](size_t Index) const { return FItems[FStart + Index]; }
    void push_back(const TRegistration& Registration) {
      // The room before the start is taken back before the storage would grow.
      if (FStart > 0 && FItems.size() == FItems.capacity()) {
        FItems.erase(FItems.begin(), FItems.begin() + std::ptrdiff_t(FStart));
        FStart = 0;
      }
      FItems.push_back(Registration);
    }
    // The registrations before Index move up one, or those after it down one: the fewer.
    void erase(size_t Index) {
      const auto at = FItems.begin() + std::ptrdiff_t(FStart + Index);
      if (Index < size() / 2) {
        std::move_backward(FItems.begin() + std::ptrdiff_t(FStart), at, at + 1);
        ++FStart;
      } else {
        FItems.erase(at);
      }
      if (empty()) {
        FItems.clear();
        FStart = 0;
      }
    }

   private:
    std::vector<TRegistration> FItems;
    size_t FStart = 0;  // the first registration; those before it have left
  };
  // Made with the first client and kept (clients come and go in bulk as skins are built and
  // freed). Clients are not counted: each lets go of the provider (RemoveClient) before it is
  // destroyed.
  TClientList* FClients = nullptr;
  uint64_t FClientsGeneration = 0;
  TReaderIndex FIndex;
  TWalk* FWalks = nullptr;
  TComponent* FOwner;
  TZCLSortedStrings* FServices;
  // Names spelt exactly as entered, each with its service's interface: a table of hashes (open
  // addressing) whose slots hold the interface and where the name's letters are in one buffer, so
  // that a lookup reads a slot and the letters, rather than a bucket, two nodes and a string.
  class TServiceCache {
   public:
    // Keeps the table's size: the cache is filled again for about as many names.
    void Clear();
    void Reserve(size_t Count);
    size_t Size() const { return FCount; }
    // IntegerService: the service as integer service, or null.
    bool Find(StringView Name, IInterface*& Service, IZSEBindingServiceDataInteger*& IntegerService) const;
    // The interface entered for Name, which is entered with Service when it is not there yet.
    IInterface* Add(StringView Name, IInterface* Service, IZSEBindingServiceDataInteger*& IntegerService);

   private:
    // A name of up to InlineLength letters is kept in its slot, so that finding it reads the slot
    // alone; a longer one is in FLetters.
    static constexpr size_t InlineLength = 8;
    struct TSlot {
      uint32_t Hash = 0;
      uint32_t Size = 0;  // the name's length + 1; 0: empty
      IInterface* Service = nullptr;
      // Service as integer service, asked once when entered: links of integer pins read it, and
      // the object's cast searches its classes.
      IZSEBindingServiceDataInteger* Integer = nullptr;
      union {
        Char Letters[InlineLength];
        size_t Offset;  // of a longer name in FLetters
      } Name{};
    };
    bool SameName(const TSlot& Slot, StringView Name) const;
    // At most half full.
    void Grow(size_t Count);
    std::vector<TSlot> FSlots;  // a power of two of them
    std::vector<Char> FLetters;
    size_t FCount = 0;
    size_t FMask = 0;
  };
  // Service lookups by the exact spelling asked, to the service's interface (null when there is
  // no such service, or it has none): the table's own lookup collates and the object's cast to
  // its interface searches its classes, which are slow. Cleared whenever the table changes.
  mutable TServiceCache FServiceCache;
  // Lookups the cache missed since the table changed: past a share of the table, every name is
  // entered at once (a skin reads many services of a provider, and the table's own lookup
  // collates each name several times).
  mutable Integer FServiceCacheMisses = 0;
};

// Answers IZSEBindingProvider through a provider object that the deriving component owns and
// hands over with SetDelegateProvider in its constructor.
class TZSEBindingProviderDelegate : public IZSEBindingProvider {
 public:
  TZSEBindingProvider* GetProvider() const { return FDelegateProvider; }
  void EnumClients(const TZSEBindingClientProc& Proc) override { FDelegateProvider->EnumClients(Proc); }
  void EnumServices(TZCLStringList* List) override { FDelegateProvider->EnumServices(List); }
  // Final: links read the services of the provider directly.
  bool GetService(const String& Name, const TGUID& IID, void** Service) final {
    return FDelegateProvider->GetService(Name, IID, Service);
  }
  void AddClient(IZSEBindingClient* Client) override { FDelegateProvider->AddClient(Client); }
  void RemoveClient(IZSEBindingClient* Client) override { FDelegateProvider->RemoveClient(Client); }

 protected:
  void SetDelegateProvider(TZSEBindingProvider* Provider) { FDelegateProvider = Provider; }

 private:
  TZSEBindingProvider* FDelegateProvider = nullptr;
};

// The registry of the components of all live providers, in creation order.
class TZSEBindingProviders {
 public:
  TZSEBindingProviders() = delete;
  // Created on first use; freed at finalization.
  static TZCLComponentList* List();
  // The first registered component of that name (equal lengths, ignoring case); null when none.
  static TComponent* Find(StringView Name);
  static void Finalize();
};

// The base of service objects; Owner is the object the service works for (not owned).
class TZSEBindingProviderCustomService : public TZCLUnknownObject {
  ZCL_CLASS(TZSEBindingProviderCustomService, TZCLUnknownObject)
 public:
  explicit TZSEBindingProviderCustomService(TObject* AOwner) : FOwner(AOwner) {}
  TObject* GetOwner() const { return FOwner; }

 protected:
  TObject* FOwner;
};

// A service that reads a published property of its owner component.
class TZSEBindingProviderCustomPropertyBasedService : public TZCLUnknownObject {
  ZCL_CLASS(TZSEBindingProviderCustomPropertyBasedService, TZCLUnknownObject)
 public:
  // EArgumentException "Cannot register service because of the "%s" property was not found".
  TZSEBindingProviderCustomPropertyBasedService(TComponent* AOwner, const String& PropertyName);

 protected:
  Int64 GetOrdinal() const;
  TComponent* FOwner;
  const TPropInfo* FProp;
};

class TZSEBindingProviderBooleanPropertyBasedService : public TZSEBindingProviderCustomPropertyBasedService,
                                                       public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSEBindingProviderBooleanPropertyBasedService, TZSEBindingProviderCustomPropertyBasedService)
  RTL_INTERFACES(TZSEBindingProviderCustomPropertyBasedService, IZSEBindingServiceDataBoolean)
 public:
  using TZSEBindingProviderCustomPropertyBasedService::TZSEBindingProviderCustomPropertyBasedService;
  bool GetBooleanValue() override { return GetOrdinal() != 0; }
};

class TZSEBindingProviderIntegerPropertyBasedService : public TZSEBindingProviderCustomPropertyBasedService,
                                                       public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEBindingProviderIntegerPropertyBasedService, TZSEBindingProviderCustomPropertyBasedService)
  RTL_INTERFACES(TZSEBindingProviderCustomPropertyBasedService, IZSEBindingServiceDataInteger)
 public:
  using TZSEBindingProviderCustomPropertyBasedService::TZSEBindingProviderCustomPropertyBasedService;
  Integer GetIntegerValue() override { return static_cast<Integer>(GetOrdinal()); }
};

// The base of services that present a list of items to tab controls and page selectors, with a
// popup list of the items as the menu of the element's action.
class TZSEBindingProviderCustomTabControlService : public TZSEBindingProviderCustomService,
                                                   public IZSEBindingServiceTabControl,
                                                   public IZSEBindingServiceMenu {
  ZCL_CLASS(TZSEBindingProviderCustomTabControlService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceTabControl, IZSEBindingServiceMenu)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  ~TZSEBindingProviderCustomTabControlService() override;

  // Becomes the popup menu's hint.
  virtual String GetMenuCaption() { return u""; }
  bool IsActiveItemClickClosing() override { return false; }
  bool CanDropOnItem(TObject*) override { return false; }
  bool CanMoveItems() override { return false; }
  TObject* GetPlayingItem() override { return nullptr; }
  void MoveItem(TObject*, Integer) override {}
  String GetItemHint(TObject*) override { return u""; }
  void CloseItem(TObject*) override {}
  void NewItem() override {}
  void DropFilesOnItem(TObject*, const std::vector<String>&) override {}
  void DropFilesAsNewItem(Integer, const std::vector<String>&, const String&) override {}

  // Only the menu of the element's action (kind 0).
  bool CanShow(Integer Kind) override { return Kind == KindAction; }
  bool Show(Integer Kind, const TPoint& Point, const TRect& R, TComponent* Element) override;

  // The menu once shown (null before).
  TPopupMenu* GetMenu() const { return FMenu; }

 private:
  void MenuItemClick(TObject* Sender);
  TPopupMenu* FMenu = nullptr;  // owned
};

// Expands language-file references (default section "SkinCustoms"), then "\n" escapes.
String LocalizeSkinText(const String& Text);
// " [" + part 0 (False) or 1 (True) of message 17 + "]".
String FormatStateSuffix(bool State);
// The key's text in the language section "Actions"; empty when missing.
String GetActionText(const String& Key);
String GetActionText(const String& Group, const String& Name);
