#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ZDL.FuzzViews.h"
#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"

// A grouping-tree view's bookmark is a stream kept in the settings file among the controller's
// bookmarks: any bytes restore or fail with a library error, and a bookmark written afterwards
// reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TZDLFuzzHost* host = nullptr;
  if (!host) {
    ZDLFuzzInitializeViewUnits();
    auto* storage = Create<TZDLFuzzStorage>();
    auto* controller = Create<TZDLDataController>(storage);
    TZDLFuzzHost::Engine = TZDLGroupingTreeViewSubClass::StaticClass();
    host = Create<TZDLFuzzHost>(static_cast<TComponent*>(nullptr));
    host->SetBounds(0, 0, 300, 200);
    static_cast<TZDLGroupingTreeViewSubClass*>(host->GetSubClass())->SetDataController(controller);
  }
  auto* view = static_cast<TZDLGroupingTreeViewSubClass*>(host->GetSubClass());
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
