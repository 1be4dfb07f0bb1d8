#pragma once
// The units and the host control the data library's view targets share.

#include "ZDL.FuzzProvider.h"
#include "zeph/datalibrary/ZDL.Units.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"

inline void ZDLFuzzInitializeViewUnits() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(MusicLibraryDataLibraryUnits());
}

// A control that hosts a view engine of the class its creator names.
class TZDLFuzzHost : public TZCLCompoundControl {
  ZCL_CLASS(TZDLFuzzHost, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;
  static inline TClass Engine = nullptr;

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override {
    return Engine->Create<TZCLCompoundControlSubClass>(static_cast<TComponent*>(this));
  }
};
