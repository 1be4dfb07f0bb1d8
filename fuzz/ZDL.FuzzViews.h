#pragma once
// The units and the host control the data library's view targets share.

#include "ZDL.FuzzProvider.h"
#include "datalibrary/ZDL.Units.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"

inline void ZDLFuzzInitializeViewUnits() {
  InitializeUnits(RtlUnits());
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(VclUnits());
  InitializeUnits(ZclBaseUnits());
  InitializeUnits(ZclGraphicsUnits());
  InitializeUnits(ZclUiUnits());
  InitializeUnits(ZclControlsUnits());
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
