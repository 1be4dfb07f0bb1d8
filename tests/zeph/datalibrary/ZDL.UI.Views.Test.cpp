#include <gtest/gtest.h>

#include "ViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.h"
#include "zcl/base/ZCL.FileFormats.INI.h"

namespace {
// Keeps one byte (its child count) as its bookmark and records every save and restore.
class TRecordingView : public TZDLCustomViewSubClass {
  ZCL_CLASS(TRecordingView, TZDLCustomViewSubClass)
 public:
  using TZDLCustomViewSubClass::TZDLCustomViewSubClass;
  std::vector<String> Events;
  bool FailRestore = false;

 protected:
  void DataControllerAttached() override {
    Events.push_back(u"attached");
    inherited::DataControllerAttached();
  }
  void DataControllerDetaching() override {
    Events.push_back(u"detaching");
    inherited::DataControllerDetaching();
  }
  TMemoryStream* BookmarkCreate() override {
    auto* stream = Create<TMemoryStream>();
    stream->WriteBufferData(Byte(GetRootNode()->GetChildrenCount()));
    Events.push_back(u"save");
    return stream;
  }
  void BookmarkRestore(TStream* Stream) override {
    Byte count = 0;
    Stream->ReadBufferData(count);
    Events.push_back(u"restore " + IntToStr(count) + (IsRestoringBookmark() ? u" restoring" : u""));
    if (FailRestore) throw EReadError(u"broken");
  }
};
using CustomViewFixture = ViewFixture<TRecordingView>;
}  // namespace

TEST_F(CustomViewFixture, AttachingSavesAndRestoresThroughTheControllersBookmarks) {
  V->SetDataController(C.get());
  EXPECT_EQ(V->GetDataController(), C.get());
  EXPECT_EQ(V->FieldByName(u"Album"), P()->Album);
  EXPECT_EQ(V->Events, (std::vector<String>{u"detaching", u"attached"}));  // nothing saved, nothing to restore
  V->Events.clear();
  V->SetDataController(C.get());  // already attached: nothing at all
  EXPECT_TRUE(V->Events.empty());

  // Without nodes nothing is saved, so an older bookmark of the class stays.
  auto* older = Create<TMemoryStream>();
  older->WriteBufferData(Byte(7));
  C->GetBookmarks()->Add(u"TRecordingView", older);
  V->SetDataController(nullptr);
  EXPECT_EQ(C->GetBookmarks()->Get(u"TRecordingView"), older);
  EXPECT_EQ(V->GetViewFlags(), 0);

  // With nodes the outgoing state is saved before the nodes go, and restored on return.
  V->SetDataController(C.get());
  EXPECT_EQ(V->Events.back(), u"restore 7 restoring");
  V->GetRootNode()->AddChild({u"a"});
  V->GetRootNode()->AddChild({u"b"});
  V->Events.clear();
  V->SetDataController(nullptr);
  EXPECT_EQ(V->Events, (std::vector<String>{u"detaching", u"save", u"attached"}));
  EXPECT_EQ(V->GetRootNode()->GetChildrenCount(), 0);
  V->SetDataController(C.get());
  EXPECT_EQ(V->Events.back(), u"restore 2 restoring");

  // Saving the settings stores the bookmark too; a bookmark that cannot be read is ignored.
  V->GetRootNode()->AddChild({u"c"});
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  V->ConfigSave(ini.get(), u"View", u"Table");
  EXPECT_EQ(static_cast<Byte*>(C->GetBookmarks()->Get(u"TRecordingView")->GetMemory())[0], 1);
  C->GetBookmarks()->Add(u"TRecordingView", Create<TMemoryStream>());
  V->RestoreBookmark();
  EXPECT_EQ(V->GetViewFlags() & TZDLCustomViewSubClass::ViewFlagRestoring, 0);
  V->RemoveBookmark();
  EXPECT_FALSE(C->GetBookmarks()->Get(u"TRecordingView"));
}

TEST_F(CustomViewFixture, FreeingTheControllerDetachesAndStructureChangesReattach) {
  V->SetDataController(C.get());
  V->GetRootNode()->AddChild({u"a"});
  V->Events.clear();
  S->DoStructureChanged();
  EXPECT_EQ(V->Events, (std::vector<String>{u"detaching", u"save", u"attached", u"restore 1 restoring"}));
  Settle();
  C.reset();
  EXPECT_EQ(V->GetDataController(), nullptr);
  EXPECT_EQ(V->FieldByName(u"Album"), nullptr);
}
