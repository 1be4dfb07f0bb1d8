/*
 * Puts a data storage over the twelve in-memory records, with a few fixed presets and view
 * settings, and supplies a listener that turns each notice into a line of text, so that a test can
 * compare the whole sequence. The Populate methods reach their fields through Data(), so they need
 * a provider whose fields are already made.
 */
#pragma once
// A storage over the test provider, and a listener that records what it hears.

#include <vector>

#include "MemoryProvider.h"
#include "zeph/datalibrary/ZDL.Storage.h"
#include "rtl/RTL.Numbers.h"

class TTestStorage : public TZDLDataStorage {
  ZCL_CLASS(TTestStorage, TZDLDataStorage)
 public:
  using TZDLDataStorage::TZDLDataStorage;
  TZDLDataProvider* CreateProvider() override { return CreateTestProvider(); }
  Integer GetCapabilities() override { return Capabilities; }
  void PopulateBuiltinPresets() override {
    TTestProvider* p = Data();
    GetGroupingTreePresets()->AddStandard({p->Artist, p->Album}, u"Artists", ZDLPresetBuiltin);
  }
  void PopulateDefaultPresets() override {
    // Counts the calls, which shows whether the defaults were made at all or more than once.
    ++DefaultPresetsMade;
    GetGroupingTreePresets()->AddStandard({Data()->Year}, u"", 0);
  }
  void PopulateTableViewSettings() override {
    GetGroupDetails()->Add(Data()->Album);
    GetGroupBy()->Add(Data()->Album);
  }
  // The cast holds because CreateProvider makes no other kind of provider.
  TTestProvider* Data() const { return static_cast<TTestProvider*>(GetProvider()); }

  // A plain member read on each call of GetCapabilities, so a test can switch single capabilities
  // off.
  Integer Capabilities = ZDLCapabilityControllerSettings | ZDLCapabilityPresetOnDemand | ZDLCapabilityGroups;
  Integer DefaultPresetsMade = 0;
};

class TStorageRecorder : public TZCLUnknownObject, public IZDLDataStorageListener {
  ZCL_CLASS(TStorageRecorder, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZDLDataStorageListener)
 public:
  void DataChanged(TZDLDataChanges* Changes) override {
    // Two changed fields without a key give "data 2 null"; with a key, its text takes the place of
    // "null".
    Events.push_back(u"data " + IntToStr(Changes->GetFields()->GetCount()) + u" " +
                     (Changes->Key.IsNull() ? String(u"null") : VarToStr(Changes->Key)));
  }
  void GroupingTreePresetChanged() override { Events.push_back(u"preset"); }
  void GroupingTreePresetsChanged() override { Events.push_back(u"presets"); }
  void StructureChanged() override { Events.push_back(u"structure"); }
  std::vector<String> Events;
};
