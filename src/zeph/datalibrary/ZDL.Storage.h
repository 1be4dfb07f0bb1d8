#pragma once
// The data storage: one data source as the user sees it. It owns the data provider, keeps the
// grouping-tree presets, the table-view presets and the table's group settings, stores them in an
// INI section and tells its listeners of data, preset and structure changes.

#include <vector>

#include "zeph/datalibrary/ZDL.GroupingTree.StandardProvider.h"
#include "zcl/base/ZCL.MUI.h"
#include "rtl/RTL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"

// The fields whose values changed, and the changed record's key (null for several).
class TZDLDataChanges : public TObject {
  ZCL_CLASS(TZDLDataChanges, TObject)
 public:
  TZDLDataChanges();
  ~TZDLDataChanges() override;
  bool IsEmpty() const { return FFields->GetCount() == 0; }
  void Merge(const TZDLDataChanges* Other);
  TZDLFields* GetFields() const { return FFields; }
  Variant Key;

 private:
  TZDLFields* FFields;
};

struct IZDLDataStorageListener : virtual IInterface {
  RTL_INTERFACE(IZDLDataStorageListener, IInterface, "{3A8C5E21-7B94-4D06-A1F3-92E4C7D0B518}")
  virtual void DataChanged(TZDLDataChanges* Changes) = 0;
  virtual void GroupingTreePresetChanged() = 0;
  virtual void GroupingTreePresetsChanged() = 0;
  virtual void StructureChanged() = 0;
};

constexpr Byte ZDLPresetBuiltin = 1;   // supplied by the program, never saved
constexpr Byte ZDLPresetReadOnly = 2;  // may not be edited

class TZDLDataStorageGroupingTreePreset : public TZCLUnknownPersistent, public IZDLGroupingTreeDataProviderListener {
  ZCL_CLASS(TZDLDataStorageGroupingTreePreset, TZCLUnknownPersistent)
  RTL_INTERFACES(TZCLUnknownPersistent, IZDLGroupingTreeDataProviderListener)
 public:
  TZDLDataStorageGroupingTreePreset(TZDLDataStorageGroupingTreePresets* AOwner,
                                    const IPtr<IZDLGroupingTreeDataProvider>& AProvider);
  ~TZDLDataStorageGroupingTreePreset() override;
  static void DeclareProperties(TClassDeclaration<TZDLDataStorageGroupingTreePreset>& D);

  // EAssertionFailed for a built-in preset.
  virtual void Load(TZCLXMLNode* Element);
  virtual void Save(TZCLXMLNode* Element);
  virtual void UpdateDisplayName();
  virtual bool CanEdit() const { return false; }
  virtual bool IsFirstField(TZDLField*) const { return false; }
  // The flags, the (shared) grouping provider and the names, inside an update of the owner.
  void Assign(TPersistent* Source) override;
  void DataProviderChanged() override;

  bool IsEmpty() const;
  bool DependsOnFields(const TZDLFields* Fields) const;
  bool HasAlphabeticIndex() const;
  const String& GetName() const { return FName; }
  void SetName(const String& Value);
  const String& GetDisplayName() const { return FDisplayName; }
  const String& GetID() const { return FID; }
  void SetID(const String& Value) { FID = Value; }
  Byte GetFlags() const { return FFlags; }
  void SetFlags(Byte Value) { FFlags = Value; }
  bool IsBuiltin() const { return FFlags & ZDLPresetBuiltin; }
  const IPtr<IZDLGroupingTreeDataProvider>& GetGroupingProvider() const { return FGroupingProvider; }

 protected:
  void SetGroupingProvider(const IPtr<IZDLGroupingTreeDataProvider>& Value);
  TZDLDataStorageGroupingTreePresets* FOwner;
  IPtr<IZDLGroupingTreeDataProvider> FGroupingProvider;
  String FName, FDisplayName, FID;
  Byte FFlags = 0;
};

class TZDLDataStorageGroupingTreePresetStandard : public TZDLDataStorageGroupingTreePreset {
  ZCL_CLASS(TZDLDataStorageGroupingTreePresetStandard, TZDLDataStorageGroupingTreePreset)
 public:
  explicit TZDLDataStorageGroupingTreePresetStandard(TZDLDataStorageGroupingTreePresets* AOwner);
  void UpdateDisplayName() override;
  bool CanEdit() const override { return (FFlags & (ZDLPresetBuiltin | ZDLPresetReadOnly)) == 0; }
  bool IsFirstField(TZDLField* Field) const override;
  void AddLevel(TZDLField* Field, TZCLSortDirection Direction);
  TZDLField* GetLevelField(Integer Index) const;
  TZDLGroupingTreeDataStandardProvider* GetStandardProvider() const;
};

class TZDLDataStorageGroupingTreePresets : public TZCLObjectListOf<TZDLDataStorageGroupingTreePreset> {
  ZCL_CLASS(TZDLDataStorageGroupingTreePresets, TZCLObjectListOf<TZDLDataStorageGroupingTreePreset>)
 public:
  explicit TZDLDataStorageGroupingTreePresets(TZDLDataProvider* ADataProvider);
  ~TZDLDataStorageGroupingTreePresets() override;

  TZDLDataStorageGroupingTreePresetStandard* AddStandard(std::initializer_list<TZDLField*> Fields, const String& Name,
                                                         Byte Flags);
  TZDLDataStorageGroupingTreePreset* FindByID(StringView ID) const;
  TZDLDataStorageGroupingTreePreset* FindByFirstField(TZDLField* Field) const;
  void RemoveUserPresets();
  bool HasUserPresets() const;
  void BeginUpdate() { ++FUpdateCount; }
  // Reports once when the outermost update ends.
  void EndUpdate();
  void UpdateDisplayNames();
  // Called by presets: reported unless inside an update.
  void Changed();
  void LoadFromIni(TZCLIniFile* Ini, const String& Section, const String& Key);
  void SaveToIni(TZCLIniFile* Ini, const String& Section, const String& Key);
  TZDLDataProvider* GetDataProvider() const { return FDataProvider; }

  TNotifyEvent OnChanged;

 protected:
  void Notify(TZDLDataStorageGroupingTreePreset* const& Item, TCollectionNotification Action) override;

 private:
  TZDLDataProvider* FDataProvider;
  Integer FUpdateCount = 0;
};

// A field with the summary kind the table's group details show for it.
struct TZDLDataStorageTableViewGroupDetailsItem {
  TZDLField* Field;
  TZDLFieldSummaryKind Kind;
  bool operator==(const TZDLDataStorageTableViewGroupDetailsItem&) const = default;
};

// Fields with the summary kind the table's group details show for them.
class TZDLDataStorageTableViewGroupDetails : public TZCLLockablePersistent {
  ZCL_CLASS(TZDLDataStorageTableViewGroupDetails, TZCLLockablePersistent)
 public:
  void Add(TZDLField* Field);
  void Add(TZDLField* Field, TZDLFieldSummaryKind Kind);
  void Clear();
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  const TZDLDataStorageTableViewGroupDetailsItem& GetItem(Integer Index) const { return FItems.at(static_cast<size_t>(Index)); }
  bool Equals(const TObject* Obj) const override;
  // "<kind digit><field name>;" per item.
  String ToText() const;
  // EConvertError for an entry whose first character is not a digit; unknown fields are skipped.
  void FromText(StringView Text, TZDLDataProvider* Provider);

  TNotifyEvent OnChanged;

 protected:
  void DoAssign(TPersistent* Source) override;
  void DoChanged(TZCLPersistentChanges) override;

 private:
  std::vector<TZDLDataStorageTableViewGroupDetailsItem> FItems;
};

class TZDLDataStorageTableViewPreset : public TObject {
  ZCL_CLASS(TZDLDataStorageTableViewPreset, TObject)
 public:
  TZDLDataStorageTableViewPreset();
  ~TZDLDataStorageTableViewPreset() override;
  // Equal streams.
  bool Equals(const TObject* Obj) const override;
  Integer GetHash() const;
  TMemoryStream* GetData() const { return FData; }
  TZDLFields* GetFields() const { return FFields; }
  String Name;

 private:
  TMemoryStream* FData;
  TZDLFields* FFields;
};

enum TZDLTableViewMode : Byte { tvmDefault, tvmGroupDetails, tvmAlbumThumbnails };

class TZDLDataStorageTableViewPresets : public TObject {
  ZCL_CLASS(TZDLDataStorageTableViewPresets, TObject)
 public:
  TZDLDataStorageTableViewPresets();
  ~TZDLDataStorageTableViewPresets() override;
  TZDLDataStorageTableViewPreset* GetFixed(TZDLTableViewMode Mode) const { return FFixed[Mode]; }
  TZDLDataStorageTableViewPreset* Add();
  void Delete(Integer Index);
  void ClearNumbered();
  Integer GetCount() const { return FNumbered->GetCount(); }
  TZDLDataStorageTableViewPreset* GetItem(Integer Index) const { return FNumbered->GetItem(Index); }
  // The same object, else the first numbered preset of equal content, else -1.
  Integer Find(TZDLDataStorageTableViewPreset* Preset) const;

 private:
  TZDLDataStorageTableViewPreset* FFixed[3];
  TZCLObjectListOf<TZDLDataStorageTableViewPreset>* FNumbered;
};

// Bits of GetCapabilities.
constexpr Integer ZDLCapabilityControllerSettings = 1;  // the controller keeps index, grouping filter, bookmarks
constexpr Integer ZDLCapabilityPresetOnDemand = 2;      // a preset may be made for a field on demand
constexpr Integer ZDLCapabilityGroups = 4;              // group details and group-by are stored; groups offered
constexpr Integer ZDLCapabilityAlbumThumbnails = 8;

class TZDLDataStorage : public TZCLComponent, public IZCLLocalizationListener {
  ZCL_CLASS(TZDLDataStorage, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZCLLocalizationListener)
 public:
  explicit TZDLDataStorage(TComponent* AOwner = nullptr);
  ~TZDLDataStorage() override;
  static void DeclareProperties(TClassDeclaration<TZDLDataStorage>& D);
  // Creates the provider and the presets (the overrides of derived storages run here).
  void AfterConstruction() override;
  void BeforeDestruction() override;

  virtual TZDLDataProvider* CreateProvider() = 0;
  virtual Integer GetCapabilities() { return ZDLCapabilityControllerSettings | ZDLCapabilityPresetOnDemand; }
  virtual String GetCaption() { return String(); }
  virtual void PopulateBuiltinPresets() {}
  virtual void PopulateDefaultPresets() {}
  // Fills GroupDetails and GroupBy before their defaults are copied (nothing here).
  virtual void PopulateTableViewSettings() {}
  virtual void LangChanged();
  virtual void ConfigLoad(TZCLIniFile* Ini, const String& Section);
  virtual void ConfigSave(TZCLIniFile* Ini, const String& Section);
  virtual void Refresh() {}
  // 0: not done (fetch again), 1: done, 2: done, refresh the changed fields in the views.
  virtual Integer UpdateRows(TZDLDataTable* Table, const Variant& Key, const TZDLFields* Fields);
  virtual void BeginDataChanges();
  virtual void EndDataChanges();
  void LanguageChanged() override { LangChanged(); }

  // Delivered at once, or merged into the collected changes.
  void DoDataChanged(const TZDLDataChanges* Changes);
  void DoGroupingTreePresetChanged();
  void DoGroupingTreePresetsChanged();
  void DoStructureChanged();
  void SelectGroupingTreePresetFor(TZDLField* Field);

  TZDLDataProvider* GetProvider() const { return FProvider; }
  TZDLDataStorageGroupingTreePreset* GetGroupingTreePreset() const { return FGroupingTreePreset; }
  void SetGroupingTreePreset(TZDLDataStorageGroupingTreePreset* Value);
  TZDLDataStorageGroupingTreePresets* GetGroupingTreePresets() const { return FGroupingTreePresets; }
  TZCLListenerList* GetListeners() const { return FListeners; }
  TZDLDataStorageTableViewGroupDetails* GetGroupDetails() const { return FGroupDetails; }
  TZDLDataStorageTableViewGroupDetails* GetGroupBy() const { return FGroupBy; }
  TZDLDataStorageTableViewPresets* GetTableViewPresets() const { return FTableViewPresets; }

 private:
  void PresetsChanged(TObject*);
  void SettingsChanged(TObject*) { DoStructureChanged(); }
  template <class F>
  void Tell(F&& Proc);
  TZDLDataProvider* FProvider = nullptr;
  TZDLDataStorageGroupingTreePreset* FGroupingTreePreset = nullptr;
  TZDLDataStorageGroupingTreePresets* FGroupingTreePresets = nullptr;
  TZCLListenerList* FListeners = nullptr;
  TZDLDataStorageTableViewGroupDetails* FGroupDetails = nullptr;
  TZDLDataStorageTableViewGroupDetails* FDefaultGroupDetails = nullptr;
  TZDLDataStorageTableViewGroupDetails* FGroupBy = nullptr;
  TZDLDataStorageTableViewGroupDetails* FDefaultGroupBy = nullptr;
  TZDLDataStorageTableViewPresets* FTableViewPresets = nullptr;
  TZDLDataChanges* FCollectedChanges = nullptr;
  Integer FCollectDepth = 0;
  bool FLangRegistered = false;
};

// Declares the published properties of the storage and its grouping presets (unit initialization).
void RegisterDataStorageClasses();
