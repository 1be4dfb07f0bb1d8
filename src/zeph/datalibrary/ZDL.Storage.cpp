/*
 * Keeps the state of one data source: grouping presets, table-view layouts and group settings,
 * plus the reporting of their changes. Presets report to their list, the list to the storage
 * through OnChanged, and the storage to its listeners; an update count on the list and a
 * collecting object for data changes turn many reports into one. AfterConstruction builds
 * everything in a fixed order and attaches the callbacks last, and BeforeDestruction detaches them
 * before the destructor frees the parts. ConfigSave and ConfigLoad mirror each other over two INI
 * sections, the given one and its ".Presets" companion, so key names must match in both.
 */
#include "zeph/datalibrary/ZDL.Storage.h"

#include <cstring>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Indexed by TZDLTableViewMode, so the order must follow that enum: 0 default, 1 group details, 2
// album thumbnails. ConfigSave and ConfigLoad both use it, and a changed text would orphan layouts
// already stored.
constexpr StringView kTableViewKeys[] = {u"TableView.Default", u"TableView.GroupDetails", u"TableView.AlbumThumbnails"};

// Numbers in the INI start at 1 while list indexes start at 0: the preset at index 0 is stored
// under "TableView.Preset1".
String NumberedKey(Integer Number) { return u"TableView.Preset" + IntToStr(Number); }

bool StreamsEqual(TMemoryStream* A, TMemoryStream* B) {
  // The sizes are compared first so that memcmp does not read past the end of the shorter stream.
  return A->GetSize() == B->GetSize() && std::memcmp(A->GetMemory(), B->GetMemory(), static_cast<size_t>(A->GetSize())) == 0;
}
}  // namespace

// --- data changes --------------------------------------------------------------------------------

TZDLDataChanges::TZDLDataChanges() : Key(Null()), FFields(Create<TZDLFields>()) {}

TZDLDataChanges::~TZDLDataChanges() { Free(FFields); }

void TZDLDataChanges::Merge(const TZDLDataChanges* Other) {
  // The first change set is taken over with its key; comparing it with the initial Null key would
  // lose the key of a single changed record.
  if (IsEmpty()) {
    FFields->Assign(Other->FFields);
    Key = Other->Key;
    return;
  }
  // The key survives only while all merged changes concern the same record. Keys 5 and 5 stay 5; a
  // following 7 makes it Null, and it stays Null after that because Null differs from any later
  // real key.
  if (!VarSameValue(Key, Other->Key)) Key = Null();
  for (TZDLField* field : *Other->FFields) FFields->Include(field);
}

// --- grouping presets ----------------------------------------------------------------------------

TZDLDataStorageGroupingTreePreset::TZDLDataStorageGroupingTreePreset(TZDLDataStorageGroupingTreePresets* AOwner,
                                                                     const IPtr<IZDLGroupingTreeDataProvider>& AProvider)
    : FOwner(AOwner), FID(CreateGUIDString()) {
  SetGroupingProvider(AProvider);
}

// Unregisters this object from the provider, which may be shared with another preset through
// Assign and so outlive this one.
TZDLDataStorageGroupingTreePreset::~TZDLDataStorageGroupingTreePreset() { SetGroupingProvider(nullptr); }

// Leaves the old provider before joining the new one, so that the preset listens to the provider
// it holds and to no other. It does not report to the owner; callers that need a report make it
// themselves, as Assign does.
void TZDLDataStorageGroupingTreePreset::SetGroupingProvider(const IPtr<IZDLGroupingTreeDataProvider>& Value) {
  if (FGroupingProvider) FGroupingProvider->RemoveListener(IPtr<IZDLGroupingTreeDataProviderListener>(this));
  FGroupingProvider = Value;
  if (FGroupingProvider) FGroupingProvider->AddListener(IPtr<IZDLGroupingTreeDataProviderListener>(this));
}

void TZDLDataStorageGroupingTreePreset::DataProviderChanged() {
  if (FOwner) FOwner->Changed();
}

void TZDLDataStorageGroupingTreePreset::SetName(const String& Value) {
  // An unchanged name is skipped, but an empty one goes through even when it is already empty: the
  // standard preset builds its display name from the field captions then, and those may have
  // changed since.
  if (Value == FName && !Value.empty()) return;
  FName = Value;
  UpdateDisplayName();
  if (FOwner) FOwner->Changed();
}

void TZDLDataStorageGroupingTreePreset::UpdateDisplayName() { FDisplayName = LangExpandLinks(FName, u""); }

// Copies by sharing the provider, so a later change of levels shows in both presets. The ID is not
// copied: each preset keeps its own, which FindByID depends on. The update around the steps gives
// the owner's listeners one report instead of several.
void TZDLDataStorageGroupingTreePreset::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZDLDataStorageGroupingTreePreset*>(Source);
  if (!source) {
    TZCLUnknownPersistent::Assign(Source);
    return;
  }
  if (FOwner) FOwner->BeginUpdate();
  FFlags = source->FFlags;
  SetGroupingProvider(source->FGroupingProvider);
  FDisplayName = source->FDisplayName;
  FName = source->FName;
  if (FOwner) FOwner->EndUpdate();
}

bool TZDLDataStorageGroupingTreePreset::IsEmpty() const { return !FGroupingProvider || FGroupingProvider->IsEmpty(); }

bool TZDLDataStorageGroupingTreePreset::DependsOnFields(const TZDLFields* Fields) const {
  return FGroupingProvider && FGroupingProvider->DependsOnFields(Fields);
}

bool TZDLDataStorageGroupingTreePreset::HasAlphabeticIndex() const {
  return FGroupingProvider && FGroupingProvider->GetAlphabeticIndexField() != nullptr;
}

void TZDLDataStorageGroupingTreePreset::Save(TZCLXMLNode* Element) {
  // Built-in presets come from the program and are not stored; SaveToIni filters them out before
  // calling this.
  if (IsBuiltin()) throw EAssertionFailed(u"Assertion failure");
  TZCLXMLAttributes* attributes = Element->GetAttributes();
  attributes->AddString(u"id", FID);
  attributes->AddString(u"name", FName);
  attributes->AddString(u"readOnly", FFlags & ZDLPresetReadOnly ? u"1" : u"0");
  if (FGroupingProvider) FGroupingProvider->SaveToXML(Element);
}

void TZDLDataStorageGroupingTreePreset::Load(TZCLXMLNode* Element) {
  if (IsBuiltin()) throw EAssertionFailed(u"Assertion failure");
  TZCLXMLAttributes* attributes = Element->GetAttributes();
  FName = attributes->GetValue(u"name");
  const String id = attributes->GetValue(u"id");
  // Without a stored id the GUID made in the constructor stays, so the preset can still be found
  // by ID.
  if (!id.empty()) FID = id;
  // Just the read-only bit is replaced; other flags keep their values.
  if (attributes->GetValueAsBoolean(u"readOnly", false))
    FFlags |= ZDLPresetReadOnly;
  else
    FFlags &= ~ZDLPresetReadOnly;
  if (FGroupingProvider) FGroupingProvider->LoadFromXML(Element);
  // Has to follow the loading of the provider, since an unnamed standard preset takes its display
  // name from the levels just read.
  UpdateDisplayName();
}

TZDLDataStorageGroupingTreePresetStandard::TZDLDataStorageGroupingTreePresetStandard(
    TZDLDataStorageGroupingTreePresets* AOwner)
    : TZDLDataStorageGroupingTreePreset(AOwner, IPtr<IZDLGroupingTreeDataProvider>(
                                                    Create<TZDLGroupingTreeDataStandardProvider>(AOwner->GetDataProvider()))) {}

// Returns null when the preset holds another kind of provider, which Assign can bring about, or
// none at all.
TZDLGroupingTreeDataStandardProvider* TZDLDataStorageGroupingTreePresetStandard::GetStandardProvider() const {
  return dynamic_cast<TZDLGroupingTreeDataStandardProvider*>(FGroupingProvider.get());
}

// A preset without a name of its own shows its field captions joined in level order: levels
// captioned Artist and Album give "Artist - Album".
void TZDLDataStorageGroupingTreePresetStandard::UpdateDisplayName() {
  TZDLDataStorageGroupingTreePreset::UpdateDisplayName();
  if (!FName.empty()) return;
  TZDLGroupingTreeDataStandardProvider* provider = GetStandardProvider();
  if (!provider) return;
  for (Integer i = 0; i < provider->GetFieldCount(); ++i) {
    if (i > 0) FDisplayName += u" - ";
    FDisplayName += provider->GetField(i)->GetCaption();
  }
}

bool TZDLDataStorageGroupingTreePresetStandard::IsFirstField(TZDLField* Field) const {
  TZDLGroupingTreeDataStandardProvider* provider = GetStandardProvider();
  return provider && provider->GetFieldCount() > 0 && provider->GetField(0) == Field;
}

void TZDLDataStorageGroupingTreePresetStandard::AddLevel(TZDLField* Field, TZCLSortDirection Direction) {
  if (TZDLGroupingTreeDataStandardProvider* provider = GetStandardProvider()) provider->AddLevel(Field, Direction);
}

TZDLField* TZDLDataStorageGroupingTreePresetStandard::GetLevelField(Integer Index) const {
  // Unlike the neighbouring methods this one has no fallback: the caller must know that a standard
  // provider is present and that the index is below its field count.
  return GetStandardProvider()->GetField(Index);
}

// --- preset list ---------------------------------------------------------------------------------

TZDLDataStorageGroupingTreePresets::TZDLDataStorageGroupingTreePresets(TZDLDataProvider* ADataProvider)
    : TZCLObjectListOf<TZDLDataStorageGroupingTreePreset>(true), FDataProvider(ADataProvider) {}

TZDLDataStorageGroupingTreePresets::~TZDLDataStorageGroupingTreePresets() {
  ++FUpdateCount;  // freeing the presets reports nothing
  Clear();
}

void TZDLDataStorageGroupingTreePresets::Notify(TZDLDataStorageGroupingTreePreset* const& Item,
                                                 TCollectionNotification Action) {
  // Insertions and removals both come through here, so list operations need no reporting of their
  // own.
  TZCLObjectListOf<TZDLDataStorageGroupingTreePreset>::Notify(Item, Action);
  Changed();
}

void TZDLDataStorageGroupingTreePresets::Changed() {
  if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

// Must pair with BeginUpdate, also when an exception passes, or the list stays silent. With two
// nested updates the first call lowers the count to 1 and reports nothing, the second reaches 0
// and reports, whether or not anything was changed.
void TZDLDataStorageGroupingTreePresets::EndUpdate() {
  if (--FUpdateCount == 0) Changed();
}

// Flags, levels and name are set before the preset joins the list, and the surrounding update
// holds back the reports that these steps trigger through the owner. The list owns the result.
// With Flags 0 it counts as a user preset: it is saved, and RemoveUserPresets deletes it.
TZDLDataStorageGroupingTreePresetStandard* TZDLDataStorageGroupingTreePresets::AddStandard(
    std::initializer_list<TZDLField*> Fields, const String& Name, Byte Flags) {
  BeginUpdate();
  auto* preset = Create<TZDLDataStorageGroupingTreePresetStandard>(this);
  preset->SetFlags(Flags);
  for (TZDLField* field : Fields) preset->AddLevel(field, sdAscending);
  preset->SetName(Name);
  Add(preset);
  EndUpdate();
  return preset;
}

TZDLDataStorageGroupingTreePreset* TZDLDataStorageGroupingTreePresets::FindByID(StringView ID) const {
  for (TZDLDataStorageGroupingTreePreset* preset : *this)
    if (zcSameText(preset->GetID(), ID)) return preset;
  return nullptr;
}

// With several presets starting with the same field, the first in list order wins.
TZDLDataStorageGroupingTreePreset* TZDLDataStorageGroupingTreePresets::FindByFirstField(TZDLField* Field) const {
  for (TZDLDataStorageGroupingTreePreset* preset : *this)
    if (preset->IsFirstField(Field)) return preset;
  return nullptr;
}

void TZDLDataStorageGroupingTreePresets::RemoveUserPresets() {
  // Runs from the end because Delete moves later items down; going upwards would skip the item
  // after each deleted one.
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (!GetItem(i)->IsBuiltin()) Delete(i);
}

bool TZDLDataStorageGroupingTreePresets::HasUserPresets() const {
  for (TZDLDataStorageGroupingTreePreset* preset : *this)
    if (!preset->IsBuiltin()) return true;
  return false;
}

void TZDLDataStorageGroupingTreePresets::UpdateDisplayNames() {
  for (TZDLDataStorageGroupingTreePreset* preset : *this) preset->UpdateDisplayName();
}

// Writes one XML document with a "preset" node for each preset that is not built in. Without such
// presets the document has an empty root, which ConfigLoad treats like a missing value and answers
// with the default presets.
void TZDLDataStorageGroupingTreePresets::SaveToIni(TZCLIniFile* Ini, const String& Section, const String& Key) {
  TObjectHolder<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
  TZCLXMLNode* root = doc->Add(u"presets");
  for (TZDLDataStorageGroupingTreePreset* preset : *this)
    if (!preset->IsBuiltin()) preset->Save(root->Add(u"preset"));
  TObjectHolder<TMemoryStream> stream(Create<TMemoryStream>());
  doc->SaveToStream(stream.Get(), TZCLXMLDocumentFormat::Default());
  stream->SetPosition(0);
  Ini->WriteStream(Section, Key, stream.Get());
}

// Appends to the list without clearing it, so the caller removes the old user presets first. Every
// Add reports a change; ConfigLoad wraps the call in an update to get a single report.
void TZDLDataStorageGroupingTreePresets::LoadFromIni(TZCLIniFile* Ini, const String& Section, const String& Key) {
  TObjectHolder<TMemoryStream> stream(Create<TMemoryStream>());
  if (!Ini->ReadStream(Section, Key, stream.Get())) return;
  stream->SetPosition(0);
  TObjectHolder<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
  try {
    doc->LoadFromStream(stream.Get());
  } catch (const Exception&) {
    return;  // a damaged value loses the stored presets, nothing else
  }
  TZCLXMLNode* root = doc->FindNode(u"presets");
  if (!root) return;
  for (Integer i = 0; i < root->GetCount(); ++i) {
    auto* preset = Create<TZDLDataStorageGroupingTreePresetStandard>(this);
    try {
      preset->Load(root->GetNode(i));
    } catch (const Exception&) {
      // A filter naming an unknown field keeps the levels read before it.
    }
    // A preset left without any level, for example because its first field is unknown, is dropped.
    // It is not in the list yet, so it has to be freed here.
    if (preset->IsEmpty())
      Free(preset);
    else
      Add(preset);
  }
}

// --- table-view settings -------------------------------------------------------------------------

void TZDLDataStorageTableViewGroupDetails::Add(TZDLField* Field) { Add(Field, Field->GetSummaryKind()); }

void TZDLDataStorageTableViewGroupDetails::Add(TZDLField* Field, TZDLFieldSummaryKind Kind) {
  FItems.push_back({Field, Kind});
  Changed(1);
}

void TZDLDataStorageTableViewGroupDetails::Clear() {
  FItems.clear();
  Changed(1);
}

bool TZDLDataStorageTableViewGroupDetails::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZDLDataStorageTableViewGroupDetails*>(Obj);
  // The order counts too: the same fields in another sequence are not equal, which makes
  // ConfigSave store a mere reordering.
  return other && other->ClassType() == ClassType() && other->FItems == FItems;
}

void TZDLDataStorageTableViewGroupDetails::DoAssign(TPersistent* Source) {
  auto* source = dynamic_cast<TZDLDataStorageTableViewGroupDetails*>(Source);
  if (!source) return;
  Clear();
  for (const TZDLDataStorageTableViewGroupDetailsItem& item : source->FItems) Add(item.Field, item.Kind);
  Changed(1);
}

void TZDLDataStorageTableViewGroupDetails::DoChanged(TZCLPersistentChanges) {
  if (OnChanged) OnChanged(this);
}

String TZDLDataStorageTableViewGroupDetails::ToText() const {
  String text;
  for (const TZDLDataStorageTableViewGroupDetailsItem& item : FItems) {
    // The kind is written as one character, so kinds must stay below 10, and a field name must not
    // contain the semicolon that ends the entry. Kind 2 for a field named Size gives "2Size;".
    text += static_cast<Char>(u'0' + item.Kind);
    text += item.Field->GetName();
    text += u';';
  }
  return text;
}

// Replaces the items by those read from the text. "2Size;1Year" is cut at position 5 into "2Size",
// then "1Year" runs to the end, as the last semicolon may be missing. If a bad kind character
// raises an exception, the old items are already gone and the entries before it remain.
void TZDLDataStorageTableViewGroupDetails::FromText(StringView Text, TZDLDataProvider* Provider) {
  Clear();
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find(u';', start);
    if (end == StringView::npos) end = Text.size();
    const StringView part = Text.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const Integer kind = StrToInt(String(part.substr(0, 1)));
    TZDLField* field = Provider->FieldByName(part.substr(1));
    if (!field) continue;
    // A digit beyond the known kinds falls back to the field's own summary kind instead of
    // dropping the field.
    Add(field, kind >= 0 && kind <= fskSum ? static_cast<TZDLFieldSummaryKind>(kind) : field->GetSummaryKind());
  }
}

TZDLDataStorageTableViewPreset::TZDLDataStorageTableViewPreset()
    : FData(Create<TMemoryStream>()), FFields(Create<TZDLFields>()) {}

TZDLDataStorageTableViewPreset::~TZDLDataStorageTableViewPreset() {
  Free(FFields);
  Free(FData);
}

bool TZDLDataStorageTableViewPreset::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZDLDataStorageTableViewPreset*>(Obj);
  // Only the stored bytes count; two presets that differ in Name or in their fields are still
  // equal.
  return other && StreamsEqual(FData, other->FData);
}

Integer TZDLDataStorageTableViewPreset::GetHash() const {
  // Hashes the same bytes that Equals compares, so equal presets have equal hashes. The value
  // changes with the data.
  return static_cast<Integer>(TZCLHashBobJenkins::HashLittle(FData->GetMemory(), static_cast<size_t>(FData->GetSize()), 0));
}

TZDLDataStorageTableViewPresets::TZDLDataStorageTableViewPresets()
    : FFixed{Create<TZDLDataStorageTableViewPreset>(), Create<TZDLDataStorageTableViewPreset>(),
             Create<TZDLDataStorageTableViewPreset>()},
      FNumbered(Create<TZCLObjectListOf<TZDLDataStorageTableViewPreset>>(true)) {}

TZDLDataStorageTableViewPresets::~TZDLDataStorageTableViewPresets() {
  Free(FNumbered);
  for (TZDLDataStorageTableViewPreset* preset : FFixed) Free(preset);
}

TZDLDataStorageTableViewPreset* TZDLDataStorageTableViewPresets::Add() {
  auto* preset = Create<TZDLDataStorageTableViewPreset>();
  FNumbered->Add(preset);
  return preset;
}

void TZDLDataStorageTableViewPresets::Delete(Integer Index) { FNumbered->Delete(Index); }

void TZDLDataStorageTableViewPresets::ClearNumbered() { FNumbered->Clear(); }

Integer TZDLDataStorageTableViewPresets::Find(TZDLDataStorageTableViewPreset* Preset) const {
  // Identity goes first, otherwise an earlier preset with the same content would be returned in
  // place of the one asked for.
  const Integer same = FNumbered->IndexOf(Preset);
  if (same >= 0) return same;
  for (Integer i = 0; i < FNumbered->GetCount(); ++i)
    if (FNumbered->GetItem(i)->Equals(Preset)) return i;
  return -1;
}

// --- storage -------------------------------------------------------------------------------------

TZDLDataStorage::TZDLDataStorage(TComponent* AOwner) : TZCLComponent(AOwner) {}

// The provider is freed last because the grouping presets were built on it and the settings and
// collected changes point to its fields.
TZDLDataStorage::~TZDLDataStorage() {
  Free(FCollectedChanges);
  Free(FTableViewPresets);
  Free(FGroupingTreePresets);
  Free(FDefaultGroupBy);
  Free(FGroupBy);
  Free(FDefaultGroupDetails);
  Free(FGroupDetails);
  Free(FListeners);
  Free(FProvider);
}

void TZDLDataStorage::AfterConstruction() {
  TZCLComponent::AfterConstruction();
  // The provider comes first, since the preset list takes it and the populating overrides need its
  // fields.
  FProvider = CreateProvider();
  FListeners = Create<TZCLListenerList>();
  FGroupBy = Create<TZDLDataStorageTableViewGroupDetails>();
  FGroupDetails = Create<TZDLDataStorageTableViewGroupDetails>();
  FGroupingTreePresets = Create<TZDLDataStorageGroupingTreePresets>(FProvider);
  FTableViewPresets = Create<TZDLDataStorageTableViewPresets>();
  FGroupingTreePresets->BeginUpdate();
  PopulateBuiltinPresets();
  PopulateDefaultPresets();
  FGroupingTreePresets->EndUpdate();
  // Attached after the list is filled, so that filling it does not run PresetsChanged on a
  // half-built storage.
  FGroupingTreePresets->OnChanged = {this, &TZDLDataStorage::PresetsChanged};
  LangAddListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  FLangRegistered = true;
  // The settings are filled first and then copied as defaults; ConfigSave compares against these
  // copies to decide whether a setting needs storing.
  PopulateTableViewSettings();
  FDefaultGroupDetails = Create<TZDLDataStorageTableViewGroupDetails>();
  FDefaultGroupDetails->Assign(FGroupDetails);
  FDefaultGroupBy = Create<TZDLDataStorageTableViewGroupDetails>();
  FDefaultGroupBy->Assign(FGroupBy);
  FGroupDetails->OnChanged = {this, &TZDLDataStorage::SettingsChanged};
  FGroupBy->OnChanged = {this, &TZDLDataStorage::SettingsChanged};
  if (FGroupingTreePresets->GetCount() > 0) FGroupingTreePreset = FGroupingTreePresets->GetItem(0);
  LangChanged();
}

// Drops the listeners and callbacks first, so that nothing is reported while the parts are freed.
// The null checks and FLangRegistered cover a storage whose AfterConstruction did not reach its
// end.
void TZDLDataStorage::BeforeDestruction() {
  if (FListeners) FListeners->Clear();
  if (FLangRegistered) LangRemoveListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  if (FGroupingTreePresets) FGroupingTreePresets->OnChanged = {};
  if (FGroupDetails) FGroupDetails->OnChanged = {};
  if (FGroupBy) FGroupBy->OnChanged = {};
  TZCLComponent::BeforeDestruction();
}

void TZDLDataStorage::LangChanged() { FGroupingTreePresets->UpdateDisplayNames(); }

Integer TZDLDataStorage::UpdateRows(TZDLDataTable*, const Variant&, const TZDLFields*) { return 0; }

template <class F>
void TZDLDataStorage::Tell(F&& Proc) {
  FListeners->Enum<IZDLDataStorageListener>(std::forward<F>(Proc));
}

void TZDLDataStorage::DoGroupingTreePresetChanged() {
  Tell([](const IPtr<IZDLDataStorageListener>& L) { L->GroupingTreePresetChanged(); });
}

void TZDLDataStorage::DoGroupingTreePresetsChanged() {
  Tell([](const IPtr<IZDLDataStorageListener>& L) { L->GroupingTreePresetsChanged(); });
}

void TZDLDataStorage::DoStructureChanged() {
  Tell([](const IPtr<IZDLDataStorageListener>& L) { L->StructureChanged(); });
}

void TZDLDataStorage::DoDataChanged(const TZDLDataChanges* Changes) {
  if (!Changes || Changes->IsEmpty()) return;
  // Between BeginDataChanges and EndDataChanges the change is merged and delivered later as part
  // of one report.
  if (FCollectedChanges) {
    FCollectedChanges->Merge(Changes);
    return;
  }
  auto* changes = const_cast<TZDLDataChanges*>(Changes);
  Tell([changes](const IPtr<IZDLDataStorageListener>& L) { L->DataChanged(changes); });
}

void TZDLDataStorage::BeginDataChanges() {
  if (FCollectDepth++ == 0) FCollectedChanges = Create<TZDLDataChanges>();
}

void TZDLDataStorage::EndDataChanges() {
  // An unmatched call is ignored. At depth 2 the first call only lowers the depth to 1; the second
  // reaches 0 and delivers.
  if (FCollectDepth == 0 || --FCollectDepth > 0) return;
  // The member is cleared before the delivery, otherwise DoDataChanged would merge the changes
  // into themselves and tell nobody. The holder frees them afterwards.
  TObjectHolder<TZDLDataChanges> changes(std::exchange(FCollectedChanges, nullptr));
  DoDataChanged(changes.Get());
}

void TZDLDataStorage::SetGroupingTreePreset(TZDLDataStorageGroupingTreePreset* Value) {
  if (!FGroupingTreePresets) return;
  // A preset outside the list, null included, is replaced by the first one, so the selection is
  // null only when the list is empty.
  if (FGroupingTreePresets->IndexOf(Value) < 0)
    Value = FGroupingTreePresets->GetCount() > 0 ? FGroupingTreePresets->GetItem(0) : nullptr;
  if (Value == FGroupingTreePreset) return;
  FGroupingTreePreset = Value;
  DoGroupingTreePresetChanged();
}

void TZDLDataStorage::PresetsChanged(TObject*) {
  // The selected preset may have just left the list; setting it again looks it up by address and
  // falls back to the first one. Listeners are then told even if the selection is the same object,
  // because its name or levels may have changed.
  SetGroupingTreePreset(FGroupingTreePreset);
  DoGroupingTreePresetChanged();
  DoGroupingTreePresetsChanged();
}

void TZDLDataStorage::SelectGroupingTreePresetFor(TZDLField* Field) {
  // A current preset that already starts with the field is kept, even if another one comes earlier
  // in the list.
  if (FGroupingTreePreset && FGroupingTreePreset->IsFirstField(Field)) return;
  TZDLDataStorageGroupingTreePreset* preset = FGroupingTreePresets->FindByFirstField(Field);
  if (!preset && Field && Field->HasFlag(fflGroupable) && (GetCapabilities() & ZDLCapabilityPresetOnDemand))
    preset = FGroupingTreePresets->AddStandard({Field}, Field->GetCaption(), 0);
  if (preset) SetGroupingTreePreset(preset);
}

void TZDLDataStorage::ConfigSave(TZCLIniFile* Ini, const String& Section) {
  const String presets = Section + u".Presets";
  // Clears the whole companion section, so presets deleted since the last save leave no keys
  // behind.
  Ini->DeleteSection(presets);
  FGroupingTreePresets->SaveToIni(Ini, presets, u"GroupingTree.Raw");
  auto savePreset = [&](const String& Key, TZDLDataStorageTableViewPreset* Preset) {
    if (Preset->Name.empty())
      Ini->DeleteKey(presets, Key + u".Name");
    else
      Ini->WriteString(presets, Key + u".Name", Preset->Name);
    if (Preset->GetData()->GetSize() == 0) {
      Ini->DeleteKey(presets, Key);
    } else {
      Preset->GetData()->SetPosition(0);
      Ini->WriteStream(presets, Key, Preset->GetData());
    }
  };
  for (Byte mode : {tvmAlbumThumbnails, tvmGroupDetails, tvmDefault})
    savePreset(String(kTableViewKeys[mode]), FTableViewPresets->GetFixed(static_cast<TZDLTableViewMode>(mode)));
  for (Integer i = 1; Ini->ExistsKey(presets, NumberedKey(i)); ++i) Ini->DeleteKey(presets, NumberedKey(i));
  for (Integer i = 0; i < FTableViewPresets->GetCount(); ++i) savePreset(NumberedKey(i + 1), FTableViewPresets->GetItem(i));
  const bool groups = GetCapabilities() & ZDLCapabilityGroups;
  // Settings equal to the defaults are not stored, so a later program with other defaults can
  // apply them.
  if (groups && !FGroupDetails->Equals(FDefaultGroupDetails))
    Ini->WriteString(Section, u"GroupDetails", FGroupDetails->ToText());
  else
    Ini->DeleteKey(Section, u"GroupDetails");
  if (groups && !FGroupBy->Equals(FDefaultGroupBy))
    Ini->WriteString(Section, u"GroupBy", FGroupBy->ToText());
  else
    Ini->DeleteKey(Section, u"GroupBy");
  // The ID is stored even for a built-in preset, which is itself not saved. Its GUID is new in
  // each run unless SetID gives it a fixed one, and only a fixed ID is found again.
  Ini->WriteString(Section, u"GroupingTreePreset", FGroupingTreePreset ? FGroupingTreePreset->GetID() : String());
}

void TZDLDataStorage::ConfigLoad(TZCLIniFile* Ini, const String& Section) {
  const String presets = Section + u".Presets";
  FGroupingTreePresets->BeginUpdate();
  try {
    FGroupingTreePresets->RemoveUserPresets();
    FGroupingTreePresets->LoadFromIni(Ini, presets, u"GroupingTree.Raw");
    // Defaults added here should not carry the built-in flag: RemoveUserPresets would leave them
    // in place, and each load would add them again.
    if (!FGroupingTreePresets->HasUserPresets()) PopulateDefaultPresets();
  } catch (...) {
    // Keeps the update count balanced before the exception goes on; otherwise the list would
    // report nothing from then on.
    FGroupingTreePresets->EndUpdate();
    throw;
  }
  FGroupingTreePresets->EndUpdate();
  // A missing or unknown ID gives null, which selects the first preset.
  SetGroupingTreePreset(FGroupingTreePresets->FindByID(Ini->ReadString(Section, u"GroupingTreePreset", String())));

  auto loadPreset = [&](const String& Key, TZDLDataStorageTableViewPreset* Preset) {
    // Cleared first so that a missing key leaves an empty layout instead of the previous one.
    Preset->GetData()->Clear();
    Ini->ReadStream(presets, Key, Preset->GetData());
    Preset->GetData()->SetPosition(0);
    Preset->Name = Ini->ReadString(presets, Key + u".Name", String());
  };
  for (Byte mode : {tvmAlbumThumbnails, tvmGroupDetails, tvmDefault})
    loadPreset(String(kTableViewKeys[mode]), FTableViewPresets->GetFixed(static_cast<TZDLTableViewMode>(mode)));
  FTableViewPresets->ClearNumbered();
  // Reading ends at the first missing number: with keys 1, 2 and 4 present, two presets are
  // loaded.
  for (Integer i = 1; Ini->ExistsKey(presets, NumberedKey(i)); ++i) loadPreset(NumberedKey(i), FTableViewPresets->Add());

  if (!(GetCapabilities() & ZDLCapabilityGroups)) return;
  for (auto [key, settings] : {std::pair{u"GroupDetails", FGroupDetails}, std::pair{u"GroupBy", FGroupBy}}) {
    String value;
    // A missing key leaves the current setting as it is; in a fresh storage that is the default.
    if (!Ini->ReadValue(Section, key, value)) continue;
    settings->BeginUpdate();
    try {
      settings->FromText(value, FProvider);
    } catch (...) {
      settings->CancelUpdate();
      throw;
    }
    settings->CancelUpdate();
  }
}

// ---- published properties --------------------------------------------------------------------

void TZDLDataStorageGroupingTreePreset::DeclareProperties(TClassDeclaration<TZDLDataStorageGroupingTreePreset>& D) {
  using T = TZDLDataStorageGroupingTreePreset;
  // Setting the name this way runs SetName, so the display name follows and the owner is told;
  // setting the ID reports nothing.
  D.Property(u"Name", &T::GetName, &T::SetName);
  D.Property(u"ID", &T::GetID, &T::SetID);
}

void TZDLDataStorage::DeclareProperties(TClassDeclaration<TZDLDataStorage>& D) {
  // Has no setter and is therefore read-only. GetCaption is virtual, so a derived storage's own
  // caption is returned.
  D.Property(u"Caption", &TZDLDataStorage::GetCaption);
}

void RegisterDataStorageClasses() {
  RegisterPropertiesLazily<TZDLDataStorageGroupingTreePreset>();
  RegisterPropertiesLazily<TZDLDataStorage>();
}
