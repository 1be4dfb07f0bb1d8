#pragma once
// Bindings: links from the pins of a bindable element to named services of provider components.
// An element (TZSEBindingClient) owns one bindings object, which holds its ordered links and the
// pins the element registered. Reading a pin finds the link on it, reads the service, passes the
// value through the link's expression and text template and converts it; a provider's change
// notification refreshes the pins of the links that read the changed service; action pins drive
// action, slider and scroll services.

#include <functional>
#include <vector>

#include "rtl/RTL.Variant.h"
#include "zcl/base/ZCL.Classes.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Schema.h"
#include "rtl/RTL.Forward.h"
#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

// ---- links -------------------------------------------------------------------------------------

class TZSEBindingLink : public TZCLUnknownPersistent,
                        public IZCLObjectRemoveNotify,
                        public IZSEExpressionGlobalVariablesListener {
  ZCL_CLASS(TZSEBindingLink, TZCLUnknownPersistent)
  RTL_INTERFACES(TZCLUnknownPersistent, IZCLObjectRemoveNotify, IZSEExpressionGlobalVariablesListener)
 public:
  using TCreateSignature = void(TZSECustomBindings* ABindings);

  // Owned by Bindings, which appends it (NewLink does both).
  explicit TZSEBindingLink(TZSECustomBindings* ABindings);
  ~TZSEBindingLink() override;
  void BeforeDestruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEBindingLink>& D);

  // Links come and go by the thousand as skins are bound and freed: their blocks are kept for
  // the next ones of the thread.
  static void* operator new(size_t Size);
  static void operator delete(void* Block, size_t Size) noexcept;

  // Expression, Source, SourcePin, TargetPin, TextFormat from another link; other classes are
  // ignored.
  void Assign(TPersistent* Source) override;
  // "<element>.<pin> <-> <source>.<service>" and the expression and template lines, each ending
  // in CR LF; empty without a source.
  String ToString() const override;

  TZSECustomBindings* GetBindings() const { return FOwner; }
  const String& GetExpression() const { return FExpression; }
  // A text that does not compile leaves the link without compiled expression.
  void SetExpression(const String& Value);
  TZSEBindingLinkExpression* GetCompiledExpression() const { return FCompiled; }
  TComponent* GetSource() const { return FSource; }
  // Watched weakly: the link lets go when the source is destroyed.
  void SetSource(TComponent* Value);
  const String& GetSourcePin() const { return FSourcePin; }
  void SetSourcePin(const String& Value);
  const String& GetTargetPin() const { return FTargetPin; }
  void SetTargetPin(const String& Value);
  const String& GetTextFormat() const { return FTextFormat; }
  void SetTextFormat(const String& Value);

  // The service named SourcePin (DefaultName when SourcePin is empty) as IID.
  bool GetService(const String& DefaultName, const TGUID& IID, void** Service) const;
  template <InterfaceType I>
  bool GetService(const String& DefaultName, IPtr<I>& Service) const {
    void* out = nullptr;
    if (!GetService(DefaultName, IIDOf<I>(), &out) || out == nullptr) {
      Service = nullptr;
      return false;
    }
    Service = IPtr<I>::Adopt(static_cast<I*>(out));
    return true;
  }

  bool GetDataAsBoolean(const String& PinName, bool& Value) const;
  bool GetDataAsInteger(const String& PinName, Integer& Value) const;
  // Current is what link expressions see as "CurrentValue".
  bool GetDataAsInteger(const String& PinName, Integer Current, Integer& Value) const;
  // Format, when not empty, replaces the link's own template.
  bool GetDataAsText(const String& PinName, const String& Format, String& Value) const;

  // The value through the expression; Value itself without one or when evaluation fails.
  Variant Evaluate(const Variant& Value, const Variant* Current = nullptr) const;
  // Without an expression Value + Delta.
  Variant EvaluateAction(const Variant& Value, const Variant& Delta) const;

  // IZCLObjectRemoveNotify
  void OnRemove(TObject* Object) override;
  // IZSEExpressionGlobalVariablesListener
  void GlobalVariableChanged(const String& Name) override;

 protected:
  void Changed();

 private:
  friend class TZSECustomBindings;
  friend class TZSEBindings;
  bool ReadBoolean(const String& PinName, const Variant* Current, Variant& Result) const;
  bool ReadInteger(const String& PinName, const Variant* Current, Variant& Result) const;
  // An integer service's value on a link without expression; false otherwise.
  bool ReadPlainInteger(const String& PinName, Integer& Value) const;
  bool ReadText(const String& PinName, const String* Format, Variant& Result) const;
  void SetCompiledExpression(TZSEBindingLinkExpression* Value);
  // SetSourcePin, moving Value in.
  void TakeSourcePin(String&& Value);
  void RegisterWithSource();
  void UnregisterFromSource();
  // The service named SourcePin (as IInterface; null when missing), found once per generation of the providers' services
  // when the source answers through a TZSEBindingProvider. False when the source is another kind
  // of provider (then it is asked each time).
  bool ResolvedService(IInterface*& Service) const;
  void ForgetResolvedService() { FResolvedGeneration = 0; }

  String FExpression;
  TZSEBindingLinkExpression* FCompiled = nullptr;  // owned
  bool FListening = false;                         // registered for global-variable changes
  TZSECustomBindings* FOwner;
  TComponent* FSource = nullptr;
  // FSource as interface, found once: reads query it for every value.
  IInterface* FSourceInterface = nullptr;
  // FSource as provider (null when it is none), asked once: the source lives as long as the link
  // holds it.
  IZSEBindingProvider* FSourceProvider = nullptr;
  mutable TZSEBindingProvider* FResolvedProvider = nullptr;
  mutable IInterface* FResolvedService = nullptr;
  mutable uint64_t FResolvedGeneration = 0;  // 0: not resolved
  // FResolvedService as integer service (null when it is none), once asked: it lives as long as
  // the service object.
  mutable IZSEBindingServiceDataInteger* FResolvedInteger = nullptr;
  mutable bool FIntegerResolved = false;
  // FTargetPin's length and a few of its letters without case (as the link keys hold them): a
  // lookup by pin passes over the links on other pins without comparing their names.
  uint64_t FTargetKey = 0;
  String FSourcePin;
  String FTargetPin;
  String FTextFormat;
};

// A small integer conversion of link values: reals round half to even, Booleans give 0 or 1,
// a text its integer value when it is one, else its length.
Integer BindingVariantToInteger(const Variant& V);

// ---- bindings ----------------------------------------------------------------------------------

// Pin flags.
constexpr Integer pfAction = 1;        // the element acts through the pin
constexpr Integer pfCurrentValue = 2;  // an integer property pin reads with its present value
constexpr Integer pfEvent = 4;         // skipped by full refreshes

using TZSEBindingPinProc = std::function<void(const String& Name, Integer Flags)>;
using TZSEBindingPinHandler = std::function<void()>;
// A change handler given the element that owns the bindings: it holds nothing of one element, so
// that the elements of a class share their pin records.
using TZSEBindingPinOwnerHandler = void (*)(TComponent* Owner);
using TZSEBindingPinSourceHandler = std::function<void(TComponent* Source)>;
// Name is the pin's: the handler keeps no copy of it.
using TZSEBindingPinPropertyHandler =
    std::function<void(const String& Name, const TPropInfo* Prop, TZSEBindingLink* Link)>;

class TZSECustomBindings : public TZCLUnknownPersistent,
                           public IZSEBindingClient,
                           public IZSEBindingServiceReader,
                           public IZCLUpdateLock,
                           public IZSESchemaCustomStoring {
  ZCL_CLASS(TZSECustomBindings, TZCLUnknownPersistent)
 public:
  using TCreateSignature = void(TComponent* AOwner);

  explicit TZSECustomBindings(TComponent* AOwner);
  ~TZSECustomBindings() override;
  void BeforeDestruction() override;

  // Answers its own interfaces, then asks the owner component: a bindings object stands for its
  // owner wherever an interface of the owner is wanted.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;

  TComponent* GetOwnerComponent() const { return FOwner; }
  // 0 while there is no link list.
  Integer GetCount() const;
  // For 0 <= Index < GetCount().
  TZSEBindingLink* GetLink(Integer Index) const;
  TZSEBindingLink* NewLink();
  // Null when the new link was a lone legacy link and has been expanded into others. SourcePin is
  // taken by value: a name made for the call moves into the link.
  TZSEBindingLink* AddLink(TComponent* Source, String SourcePin, const String& TargetPin);
  // The provider registry's component of that name; a link without source when there is none.
  TZSEBindingLink* AddLink(const String& ProviderName, const String& SourcePin, const String& TargetPin);
  bool RemoveLink(TZSEBindingLink* Link);
  // False for an index outside the list.
  bool DeleteLink(Integer Index);
  void ClearLinks();
  // The first link on the pin (ASCII letters compared without case).
  bool FindLink(const String& PinName, TZSEBindingLink*& Link) const;

  void BeginUpdate() override;
  void EndUpdate() override;

  bool GetDataAsBoolean(const String& PinName, bool& Value) const;
  bool GetDataAsBooleanDef(const String& PinName, bool Default) const;
  bool GetDataAsInteger(const String& PinName, Integer& Value) const;
  Integer GetDataAsIntegerDef(const String& PinName, Integer Default) const;
  bool GetDataAsText(const String& PinName, String& Value) const;
  bool GetDataAsText(const String& PinName, const String& Format, String& Value) const;
  // Empty when there is no data.
  String GetDataAsText(const String& PinName, const String& Format) const;

  bool GetService(const String& PinName, const TGUID& IID, void** Service, TZSEBindingLink** Link = nullptr) const;
  template <InterfaceType I>
  bool GetService(const String& PinName, IPtr<I>& Service, TZSEBindingLink** Link = nullptr) const {
    void* out = nullptr;
    if (!GetService(PinName, IIDOf<I>(), &out, Link) || out == nullptr) {
      Service = nullptr;
      return false;
    }
    Service = IPtr<I>::Adopt(static_cast<I*>(out));
    return true;
  }

  // The link's action, scroll or slider service (the first it answers).
  virtual bool GetActionService(const String& PinName, TZSEBindingLink*& Link, IPtr<IInterface>& Service);
  IPtr<IInterface> GetActionService(const String& PinName);
  bool HasActionService(const String& PinName);
  // An "Action" or "ActionOnHold" service.
  virtual bool HasAction();
  bool GetAccessibility(bool& Value);
  bool GetMenuService(IPtr<IZSEBindingServiceMenu>& Menu);
  // Runs the pin's action: executes an action, or moves a slider or scroll by its step (through
  // the expression when the link has one). False when the pin has no action service.
  bool ExecuteAction(const String& PinName);
  // Whether a link on the pin ignores the target's current value (its expression does not name
  // "CurrentValue"); components restore saved values only when it is not.
  bool IsPinOverridden(const String& PinName) const;

  virtual void EnumPins(const TZSEBindingPinProc& Proc) const;
  // Tells every pin but event pins; once at a time.
  virtual void FullRefresh();
  virtual void PinChanged(const String& PinName);

  // From another TZSEBindings, inside one update; other classes are ignored.
  void Assign(TPersistent* Source) override;
  // Each link's text followed by CR LF.
  String ToString() const override;

  // IZSEBindingClient: refreshes the pins of the links that read the service. Final: providers
  // skip a client for services it does not read (IZSEBindingServiceReader).
  void Changed(TComponent* Provider, const String& ServiceName) final;
  // IZSEBindingServiceReader: the source pins of the links on Provider, as Changed matches them.
  // Final: EnumReadKeys tells the same.
  void EnumReadServices(TComponent* Provider, const std::function<void(const String&)>& Proc) const final;
  // EnumReadServices with the position of each link among the links and the stamp of the list it
  // was read from, for ChangedAt.
  void EnumReadKeys(TComponent* Provider, const std::function<void(const String&, Integer, uint64_t)>& Proc) const;
  // Changed, told by a provider that has looked the service up: the link at Key (as EnumReadKeys
  // told it under Stamp) is the first that reads it. While the links are as they were then, the
  // links before it are passed over and its name is not compared again.
  void ChangedAt(TComponent* Provider, const String& ServiceName, Integer Key, uint64_t Stamp);
  // Plans what ChangedAt(Provider, ServiceName, Key, Stamp), just told, does as a direct write
  // when that is all it does; else Write is planned as none. Valid for the present generation.
  void PlanDirectWrite(TComponent* Provider, const String& ServiceName, Integer Key, uint64_t Stamp,
                       TZSEBindingDirectWrite& Write) const;
  // ChangedAt, told by a provider whose plan for it is current: writes the value without reading
  // Bindings, which are read again only when the write changed what the plan relies on.
  static void ChangedDirect(TZSECustomBindings* Bindings, TComponent* Provider, const String& ServiceName, Integer Key,
                            TZSEBindingDirectWrite Write);

  // IZSESchemaCustomStoring: the links as "link" elements of the "Bindings" property node; their
  // sources are resolved by the schema once the whole skin is read. Stored while links exist.
  void Load(TZCLXMLNode* Node, TZSESchema* Schema) override;
  void Save(TZCLXMLNode* Node, TZSESchema* Schema) override;
  bool IsStored() override { return GetCount() > 0; }

  // Writes one "link" element per link with a source under Node (its children go first).
  void SaveLinksToXML(TZCLXMLNode* Node) const;
  // Replaces the links by Node's child elements. Resolve is asked to find each link's source
  // after the load (it may defer); without it, sources are looked up in the provider registry.
  using TZSEBindingSourceResolver = std::function<void(TZSEBindingLink* Link, const String& SourceName)>;
  void LoadLinksFromXML(TZCLXMLNode* Node, const TZSEBindingSourceResolver& Resolve = nullptr);

 protected:
  virtual void BeforeRefresh() {}
  virtual void AfterRefresh() {}
  void LinkChanged();
  bool OwnerDestroying() const { return FOwner != nullptr && FOwner->GetComponentState().Contains(csDestroying); }
  bool IsRefreshing() const { return FRefreshing; }

  // Tells a notification in progress whether a handler destroyed the bindings meanwhile (an
  // element freed by its own handler), so that it stops before touching them again.
  class TAliveScope {
   public:
    // GCC takes the scope's address outliving it for a dangling pointer; the destructor unlinks it
    // unless the bindings are gone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    explicit TAliveScope(TZSECustomBindings* ABindings) : FBindings(ABindings), FOuter(ABindings->FScopes) {
      ABindings->FScopes = this;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    ~TAliveScope() {
      if (!FDestroyed) FBindings->FScopes = FOuter;
    }
    TAliveScope(const TAliveScope&) = delete;
    TAliveScope& operator=(const TAliveScope&) = delete;
    bool Alive() const { return !FDestroyed; }

   private:
    friend class TZSECustomBindings;
    TZSECustomBindings* FBindings;
    TAliveScope* FOuter;
    bool FDestroyed = false;
  };

 private:
  friend class TZSEBindingLink;
  void LinksChanged(TObject* Sender);
  void AppendLink(TZSEBindingLink* Link);

  void MarkDestroyed();
  // Changed from link First on; FirstReads: that link is known to read the service. Keys: the
  // link keys are built first when they are not valid (a walk that goes on after a handler's edit
  // does not build them).
  void ChangedFrom(TComponent* Provider, const String& ServiceName, Integer First, bool FirstReads,
                   bool Keys = true);
  // Runs Work (several settings of links) inside one update, with the legacy expansion held
  // back until all of them are made: a link half set up must not be replaced under the caller.
  template <class F>
  void EditLinks(F&& Work);

  // What each link reads and the pin it drives, in list order: notifications and pin lookups
  // pass over the links that cannot match without touching them. Valid until the links change.
  // Small, so that the keys of an element's links share a cache line or two.
  struct TLinkKey {
    TComponent* Source;
    TZSEBindingLink* Link;
    // The target pin's length and a few of its letters without case: pins of other names mostly
    // differ here.
    uint64_t PinKey;
    // Where the pin registry found the target pin last time (-1: not yet), handed to PinChanged
    // as its guess.
    Integer PinSlot;
  };
  bool LinkKeysValid() const { return FKeysValid && FLinks != nullptr; }
  void BuildLinkKeys() const;
  // Also makes every planned direct write stale.
  void LinkKeysChanged();

  mutable std::vector<TLinkKey> FKeys;
  mutable bool FKeysValid = false;
  // Moves with every build of the keys: a link found through them is current while the keys are
  // valid and the stamp is the one it was found under.
  mutable uint64_t FKeysStamp = 0;

 protected:
  // The pin registry's guess for the next PinChanged: the slot where the caller expects the pin
  // (-1: none). The registry checks the name at that slot, takes the guess back (-1) and leaves
  // the slot it found in FPinFound; a wrong guess costs one name comparison.
  Integer FPinGuess = -1;
  Integer FPinFound = -1;
  // The first link on the pin (FindLink), cached by the caller in Link under Stamp: taken from
  // there while the links are as they were. Key: the pin's key (its length and a few letters
  // without case), which the caller keeps.
  TZSEBindingLink* FirstLink(const String& PinName, uint64_t Key, TZSEBindingLink*& Link, uint64_t& Stamp) const;
  // FindLink, given the pin's key.
  bool FindLink(const String& PinName, uint64_t Key, TZSEBindingLink*& Link) const;

 private:
  TAliveScope* FScopes = nullptr;
  Integer FExpandLock = 0;
  Integer FUpdateCount = 0;
  bool FRefreshing = false;
  TZCLObjectList* FLinks = nullptr;  // owned; made with the first link, freed with the last
  TComponent* FOwner;
};

class TZSEBindings : public TZSECustomBindings {
  ZCL_CLASS(TZSEBindings, TZSECustomBindings)
 public:
  struct TPinInfo {
    Integer Flags = 0;
    const TPropInfo* PropInfo = nullptr;
    TZSEBindingPinPropertyHandler OnSetProperty;
    TZSEBindingPinHandler OnChanged;
    TZSEBindingPinOwnerHandler OnOwnerChanged = nullptr;
    TZSEBindingPinSourceHandler OnSourceChanged;
  };

  using TZSECustomBindings::TZSECustomBindings;
  ~TZSEBindings() override;

  // Registering a name again replaces the earlier record. Pin names are case-sensitive.
  void RegisterPin(const String& Name, Integer Flags = 0);
  void RegisterPinHandler(const String& Name, const TZSEBindingPinHandler& Handler, Integer Flags = 0);
  void RegisterPinHandler(const String& Name, TZSEBindingPinOwnerHandler Handler, Integer Flags = 0);
  void RegisterPinSourceHandler(const String& Name, const TZSEBindingPinSourceHandler& Handler, Integer Flags = 0);
  // Binds the pin to a published Boolean, integer or floating-point property of the owner.
  // ENotSupportedException "The %s was not found in Owner class" or "Handler for the %s was not
  // registered".
  void RegisterPinProperty(const String& Name, const String& PropertyName, Integer Flags = 0);
  void UnregisterPin(const String& Name);
  bool FindPin(const String& Name, TPinInfo& Info) const;

  void EnumPins(const TZSEBindingPinProc& Proc) const override;
  void PinChanged(const String& PinName) override;

 private:
  friend class TZSECustomBindings;
  class TPins;
  // What PinChanged(PinName) does, as a direct write, when the pin reads Link (the keys being
  // those of Stamp); false when it does more or another write. Slot: the guess of the pin's place
  // in the registry, then the place.
  bool PlanPinWrite(const String& PinName, const TZSEBindingLink* Link, uint64_t Stamp, TZSEBindingDirectWrite& Write,
                    Integer& Slot) const;
  // WriteClass: the pin writes a plain integer straight to the owner's setter while the owner is
  // of that class (RegisterPinProperty).
  void StorePin(const String& Name, TPinInfo&& Info, TClass WriteClass = nullptr, bool WriteFloat = false);
  // The registry to change: the class's shared one is copied first.
  TPins* OwnPins();
  // An element whose class registered its pins through records that hold nothing of the element
  // takes the class's registry instead of registering them again (ShareClassPins made it for the
  // first element of the class). False when the class has none: RegisterPins runs.
  bool AdoptClassPins(TClass Class);
  void ShareClassPins(TClass Class);
  friend class TZSEBindingClient;
  // Owned, or the class's shared registry (never freed); exists once a pin is registered.
  TPins* FPins = nullptr;
  // The first link on each pin (by the registry's slot), found under Stamp (FirstLink); made on the
  // first change told, emptied when the registry changes.
  struct TPinLink {
    TZSEBindingLink* Link = nullptr;
    uint64_t Stamp = 0;
  };
  std::vector<TPinLink> FPinLinks;
};

// The legacy form: a link with only a source (both pins "!") that, while it is the only link,
// becomes one link per service whose name is also a pin name.
class TZSEBindingLegacyHelper {
 public:
  TZSEBindingLegacyHelper() = delete;
  static void PrepareLink(TZSEBindingLink* Link);
  static bool IsLegacyLink(const TZSEBindingLink* Link);
  static void Expand(TZSECustomBindings* Bindings);
};

// ---- bindable components -----------------------------------------------------------------------

class TZSEBindingClient : public TZCLComponent {
  ZCL_CLASS(TZSEBindingClient, TZCLComponent)
 public:
  explicit TZSEBindingClient(TComponent* AOwner);
  // Also answers IZSEAnnotations through its annotations object.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  // Creates the bindings (CreateBindings), then RegisterPins; an element whose class's first
  // element registered only pins that hold nothing of it takes that element's pins instead.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TZSEBindingClient() override;

  static void DeclareProperties(TClassDeclaration<TZSEBindingClient>& D);

  TZSECustomBindings* GetBindings() const { return FBindings; }
  TZSEAnnotations* GetAnnotations() const { return FAnnotations; }

 protected:
  virtual TZSECustomBindings* CreateBindings();
  // The same pins for every element of the class, and nothing else: it may run for the first
  // element of the class alone (AfterConstruction).
  virtual void RegisterPins() {}
  // The bindings as the pin registry, or null when CreateBindings made another kind.
  TZSEBindings* PinBindings() const;

 private:
  TZSEAnnotations* FAnnotations;            // owned
  TZSECustomBindings* FBindings = nullptr;  // owned
};

// A non-visual bindable component.
class TZSEComponent : public TZSEBindingClient {
  ZCL_CLASS(TZSEComponent, TZSEBindingClient)
 public:
  using TZSEBindingClient::TZSEBindingClient;
  // Tells the designer hooks after the name changed.
  void SetName(const TComponentName& NewName) override;
};

class TZSEEventHandler : public TZSEBindingClient {
  ZCL_CLASS(TZSEEventHandler, TZSEBindingClient)
 public:
  using TZSEBindingClient::TZSEBindingClient;
  // Arguments may be null.
  virtual void Execute(TObject* Sender, TPersistent* Arguments) = 0;

 protected:
  // "Handler" (an event pin): runs Execute with the provider as sender on each change of the
  // service it reads, never in a full refresh.
  void RegisterPins() override;
};

class TZSEMouseEventArguments : public TPersistent {
  ZCL_CLASS(TZSEMouseEventArguments, TPersistent)
 public:
  TZSEMouseEventArguments(Integer AButton, const TPoint& P) : FButton(AButton), FX(P.X), FY(P.Y) {}
  static void DeclareProperties(TClassDeclaration<TZSEMouseEventArguments>& D);
  Integer GetButton() const { return FButton; }
  Integer GetX() const { return FX; }
  Integer GetY() const { return FY; }

 private:
  Integer FButton;
  Integer FX;
  Integer FY;
};

void ExecuteHandler(TZSEEventHandler* Handler, TObject* Sender);
void ExecuteHandlerWithMouse(TZSEEventHandler* Handler, TObject* Sender, Integer Button, const TPoint& P);

// The object's published "Bindings" object when it is a TZSEBindings.
bool TryGetBindings(TObject* Object, TZSEBindings*& Bindings);
// False for an empty text or one where "%" is followed by an ASCII letter.
bool IsPlainTextTemplate(StringView Text);
// Every "%v" (case-sensitive) of Template replaced by Value.
String ApplyTextTemplate(StringView Template, StringView Value);

// ---- popup menus -------------------------------------------------------------------------------

// What bindings use of the program's popup menus beyond the platform menu.
struct IZSEPopupMenu : virtual IInterface {
  RTL_INTERFACE(IZSEPopupMenu, IInterface, "{CF23E55E-C563-4F20-BD3E-C46B5C42DBC2}")
  virtual bool GetAutoScale() = 0;
  virtual void SetAutoScale(bool Value) = 0;
  virtual void SetCurrentDpi(Integer Dpi) = 0;
  virtual void SetHint(const String& Value) = 0;
  // Shows the menu for a screen rectangle; nothing while it is showing.
  virtual void PopupAt(const TRect& R) = 0;
};

// The class of the engine's popup menus (a TPopupMenu descendant; the skin manager installs its
// own).
class TZSEPopupMenus {
 public:
  TZSEPopupMenus() = delete;
  static TClass GetMenuClass();
  static void SetMenuClass(TClass Value);
  // A menu of that class without owner; the caller frees it.
  static TPopupMenu* CreateMenu();
};

// Shows Menu for Element at a screen point or for a screen rectangle, scaled to the DPI of the
// element's form; the menu's AutoScale is restored afterwards, also on failure.
void ShowPopupMenu(TPopupMenu* Menu, bool AtPoint, const TPoint& P, const TRect& R, TComponent* PopupComponent,
                   TComponent* Element);

// Unit hooks.
void BindingsInitialization();
void BindingsFinalization();
