#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ZDL.FuzzViews.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"

namespace {
// Rows keyed by their ID, in two groups.
class TFuzzTableView : public TZDLTableViewSubClass {
  ZCL_CLASS(TFuzzTableView, TZDLTableViewSubClass)
 public:
  using TZDLTableViewSubClass::TZDLTableViewSubClass;
  void Prepare(TZDLDataProvider* Provider, std::vector<TZDLDataTableRow*>& Rows) {
    FIdentityField = Provider->FieldByName(u"ID");
    TZCLTreeListNode* root = GetRootNode();
    root->SetHasChildrenFlag(false);
    for (TZDLDataTableRow* row : Rows) static_cast<TZDLTableViewNode*>(root->AddChild())->Record = row;
    GetGroups()->Add(u"Zeta");
    GetGroups()->Add(u"Ω");
  }
  void Restore(TStream* Stream) { BookmarkRestore(Stream); }
};
}  // namespace

// A table view's state is a stream kept in the settings file among the controller's bookmarks:
// any bytes restore or fail with a library error, and a state written afterwards reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TZDLFuzzHost* host = nullptr;
  static TZDLFuzzStorage* storage = nullptr;
  static std::vector<TZDLDataTableRow*> rows;
  if (!host) {
    ZDLFuzzInitializeViewUnits();
    storage = Create<TZDLFuzzStorage>();
    TZDLDataProvider* provider = storage->GetProvider();
    TZDLField* id = provider->FieldByName(u"ID");
    for (Integer i = 0; i < 8; ++i) {
      auto* row = Create<TZDLDataTableRow>(provider->GetFields()->GetCount() + 1);
      row->Values[size_t(id->GetIndex())] = Variant(Int64(i + 1));
      rows.push_back(row);
    }
    TZDLFuzzHost::Engine = TFuzzTableView::StaticClass();
    host = Create<TZDLFuzzHost>(static_cast<TComponent*>(nullptr));
    host->SetBounds(0, 0, 300, 200);
    static_cast<TFuzzTableView*>(host->GetSubClass())->GetOptionsSelection()->SetMultiSelect(true);
    static_cast<TFuzzTableView*>(host->GetSubClass())->Prepare(provider, rows);
  }
  TFuzzTableView* view = static_cast<TFuzzTableView*>(host->GetSubClass());
  TCustomMemoryStream input(Data, static_cast<NativeInt>(Size));
  try {
    view->Restore(&input);
  } catch (const Exception&) {
  }
  TMemoryStream* saved = view->BookmarkCreateEx(true, false);
  saved->SetPosition(0);
  try {
    view->Restore(saved);
  } catch (const Exception&) {
    std::abort();  // what was written must read
  }
  Free(saved);
  return 0;
}
