#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ZDL.FuzzProvider.h"
#include "musiclibrary/datalibrary/ZDL.UI.Views.GroupingTree.h"
#include "musiclibrary/datalibrary/ZDL.Units.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"

namespace {
class TFuzzHost : public TZCLCompoundControl {
  ZCL_CLASS(TFuzzHost, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;
  TZDLGroupingTreeViewSubClass* View() const { return static_cast<TZDLGroupingTreeViewSubClass*>(GetSubClass()); }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override { return Create<TZDLGroupingTreeViewSubClass>(this); }
};
}  // namespace

// A grouping-tree view's bookmark is a stream kept in the settings file among the controller's
// bookmarks: any bytes restore or fail with a library error, and a bookmark written afterwards
// reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFuzzHost* host = nullptr;
  if (!host) {
    InitializeUnits(RtlUnits());
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(VclUnits());
    InitializeUnits(ZclBaseUnits());
    InitializeUnits(ZclGraphicsUnits());
    InitializeUnits(ZclUiUnits());
    InitializeUnits(ZclControlsUnits());
    InitializeUnits(MusicLibraryDataLibraryUnits());
    auto* storage = Create<TZDLFuzzStorage>();
    auto* controller = Create<TZDLDataController>(storage);
    host = Create<TFuzzHost>(static_cast<TComponent*>(nullptr));
    host->SetBounds(0, 0, 300, 200);
    host->View()->SetDataController(controller);
  }
  TZDLGroupingTreeViewSubClass* view = host->View();
  TCustomMemoryStream input(Data, static_cast<NativeInt>(Size));
  try {
    view->BookmarkRestore(&input);
  } catch (const Exception&) {
  }
  TMemoryStream* saved = view->BookmarkCreate();
  saved->SetPosition(0);
  try {
    view->BookmarkRestore(saved);
  } catch (const Exception&) {
    std::abort();  // what was written must read
  }
  Free(saved);
  return 0;
}
