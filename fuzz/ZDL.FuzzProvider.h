/*
 * Gives the data library's fuzz targets a fixed field list and a storage whose provider offers it.
 * A row request returns false without touching the selection argument. The storage's grouping
 * preset looks its field up by name, so renaming Artist means changing both places.
 */
#pragma once
// A data provider with one field of each class and no records, for the data library's targets.

#include "zeph/datalibrary/ZDL.Storage.h"

class TZDLFuzzProvider : public TZDLDataProvider {
  ZCL_CLASS(TZDLFuzzProvider, TZDLDataProvider)
 protected:
  void PopulateFields() override {
    AddField(Create<TZDLStringField>(u"Artist"));
    AddField(Create<TZDLStringField>(u"Album"));
    AddField(Create<TZDLFileNameField>(u"FileName"));
    AddField(Create<TZDLIntegerField>(u"Year"));
    AddField(Create<TZDLDurationField>(u"Duration"));
    AddField(Create<TZDLFileSizeField>(u"Size"));
    AddField(Create<TZDLDateTimeField>(u"Added"));
    AddField(Create<TZDLMarkField>(u"Mark"));
    // The table view target finds this field by name and stores the Int64 row keys 1 to 8 in it.
    AddHiddenField(Create<TZDLInt64Field>(u"ID"));
  }
  bool ExecuteCore(TZDLDataRequest*, TZDLDataSelection*&) override { return false; }
};

class TZDLFuzzStorage : public TZDLDataStorage {
  ZCL_CLASS(TZDLFuzzStorage, TZDLDataStorage)
 public:
  using TZDLDataStorage::TZDLDataStorage;
  TZDLDataProvider* CreateProvider() override { return Create<TZDLFuzzProvider>(); }
  Integer GetCapabilities() override { return 15; }
  void PopulateBuiltinPresets() override {
    GetGroupingTreePresets()->AddStandard({GetProvider()->FieldByName(u"Artist")}, u"Artists", ZDLPresetBuiltin);
  }
};
