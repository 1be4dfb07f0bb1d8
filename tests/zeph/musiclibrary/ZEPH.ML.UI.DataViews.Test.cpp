/*
 * These tests run the music library's grouping tree and table views against a small test library.
 * They cover drag captions, file name collection, deletion, totals, file lookup, link clicks and
 * pictures. A test calls Attach first, which loads the view, gives it the controller and waits for
 * the fetches. After each step that starts a fetch it waits again with SettleAll before reading
 * results. The controller is built over the storage, so a fixture that needs another storage swaps
 * both before its base SetUp runs.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "zeph/datalibrary/ViewSupport.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.h"
#include "zeph/musiclibrary/ZEPH.ML.UI.DataViews.h"

namespace {

// A controller that deletes through the library's optional interfaces and records what it was asked.
class TDeletingController : public TZDLDataController, public IZEPHMLDataDeleteByFilter, public IZEPHMLDataDeleteFiles {
  ZCL_CLASS(TDeletingController, TZDLDataController)
  RTL_INTERFACES(TZDLDataController, IZEPHMLDataDeleteByFilter, IZEPHMLDataDeleteFiles)
 public:
  using TZDLDataController::TZDLDataController;
  // The filter is compared by address, so FilterPassed holds only if the view hands over the
  // controller's own grouping filter and not a copy.
  bool DeleteByFilter(TZDLFilter* Filter) override {
    FilterPassed = Filter == GetGroupingFilter();
    ++Calls;
    return Answer;
  }
  void DeleteFiles(TZEPHMLFileItems* Items, bool PhysicalDelete) override {
    ++Calls;
    Physical = PhysicalDelete;
    for (Integer i = 0; i < Items->GetCount(); ++i) Files.push_back(Items->GetFileNames()->GetStrings(i));
  }
  // What DeleteByFilter returns; false plays a delete that failed.
  bool Answer = true;
  bool FilterPassed = false;
  bool Physical = false;
  // Counts both kinds of delete, so zero means that neither interface method was reached.
  Integer Calls = 0;
  // Grows with each DeleteFiles call and is not cleared between calls.
  std::vector<String> Files;
};

std::vector<String> Strings(TZCLStringList* List);

// Records the files it is asked about and refuses.
struct TRefuser {
  void CanDelete(TObject*, TZCLStringList* Files, bool& Allow);
  std::vector<String> Asked;
};

std::vector<String> Strings(TZCLStringList* List) {
  std::vector<String> result;
  for (Integer i = 0; i < List->GetCount(); ++i) result.push_back(List->GetStrings(i));
  return result;
}

// Base:: is needed throughout, because members of a base that depends on T are not found by plain
// name inside a template.
template <class T>
struct MLViewFixture : ViewFixture<T> {
  using Base = ViewFixture<T>;
  // Call this before Attach: Attach gives the view the raw pointer held in C at that moment.
  void UseDeletingController() { Base::C.reset(Create<TDeletingController>(Base::S.get())); }
  // The cast is unchecked and holds only after UseDeletingController.
  TDeletingController* Deleting() const { return static_cast<TDeletingController*>(Base::C.get()); }
  void Attach() {
    Base::Load();
    Base::V->SetDataController(Base::C.get());
    Base::Settle();
    Headless::RunUntilIdle();
  }
  // The waiting half of Attach, for use after a focus change, a preset change or a link click.
  void SettleAll() {
    Base::Settle();
    Headless::RunUntilIdle();
  }
};

// Allow is the answer to the caller, passed by reference; the names are copied into Asked because
// the list belongs to the caller.
void TRefuser::CanDelete(TObject*, TZCLStringList* Files, bool& Allow) {
  Asked = Strings(Files);
  Allow = false;
}

using GroupingFixture = MLViewFixture<TZEPHMLGroupingTreeSubClass>;
using TableFixture = MLViewFixture<TZEPHMLTableSubClass>;

// Each level of Path ends in a backslash, the last one too, as in "Queen\Jazz\". A path that is
// not found gives null, which the cast passes through, so callers can test for it.
TZDLGroupingTreeViewNode* FindPath(TZEPHMLGroupingTreeSubClass* V, StringView Path) {
  return static_cast<TZDLGroupingTreeViewNode*>(V->FindByPath(String(Path), true, true));
}

}  // namespace

TEST_F(GroupingFixture, DragCaptionJoinsLevelsFromTheFirst) {
  Attach();
  EXPECT_TRUE(V->GetOptionsBehavior()->GetDropSource());
  EXPECT_EQ(V->GetDragCaption(), u"");  // nothing focused

  // A third level makes each title a node of its own, so the caption below has three parts to
  // join.
  C->SetGroupingTreePreset(C->GetGroupingTreePresets()->AddStandard({P()->Artist, P()->Album, P()->Title}, u"Deep", 0));
  SettleAll();
  V->ReloadData();
  TZDLGroupingTreeViewNode* track = FindPath(V, u"Queen\\Innuendo\\The Show Must Go On\\");
  ASSERT_TRUE(track);
  V->SetFocusedNode(track);
  // The parts run from the top level down to the focused node, with " - " between them; a node on
  // the first level gives its own text alone.
  EXPECT_EQ(V->GetDragCaption(), u"Queen - Innuendo - The Show Must Go On");
  V->SetFocusedNode(FindPath(V, u"Queen\\"));
  EXPECT_EQ(V->GetDragCaption(), u"Queen");
  // "(ALL)" has no data node.
  V->SetFocusedNode(V->GetRootNode()->GetChild(0));
  EXPECT_EQ(V->GetDragCaption(), u"");
}

TEST_F(GroupingFixture, CollectFileNamesFollowsTableFilterAndLetter) {
  Attach();
  TOwned<TZCLStringList> names(Create<TZCLStringList>());
  std::vector<String> all;
  for (const TTestRecord& r : TestRecords()) all.push_back(r.FileName);

  // Row order of the complete table, or a selection when the table does not hold the file names.
  V->CollectFileNames(names.get(), nullptr);
  std::vector<String> got = Strings(names.get());
  // Both lists are sorted before comparing, so this checks that each file appears as often as
  // expected but leaves the order open.
  std::vector<String> sortedGot = got, sortedAll = all;
  std::sort(sortedGot.begin(), sortedGot.end());
  std::sort(sortedAll.begin(), sortedAll.end());
  EXPECT_EQ(sortedGot, sortedAll);

  // Under the grouping filter.
  V->SetFocusedNode(FindPath(V, u"Queen\\Jazz\\"));
  // Focusing the album changes the grouping filter, and the table has to be fetched anew before
  // its rows can be collected.
  SettleAll();
  // The list is reused, so it is emptied before each collection and the comparison sees the names
  // of one call only.
  names->Clear();
  V->CollectFileNames(names.get(), nullptr);
  EXPECT_EQ(Strings(names.get()), (std::vector<String>{u"/Music/Queen/Jazz/03.mp3"}));

  // A letter cell's drag carries the files of that letter whatever the tree shows.
  names->Clear();
  // The letter goes in by address. The tree still has Queen's Jazz focused, yet its one file is
  // not in the expected result, which holds two files from another folder.
  const Char letter = u'M';
  V->CollectDragFileNames(names.get(), &letter);
  got = Strings(names.get());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<String>{u"/Jazz/Miles/01.flac", u"/Jazz/Miles/03.flac"}));
}

TEST_F(GroupingFixture, DeleteGoesThroughTheControllerOrNowhere) {
  // Without the interface: nothing, not even the nodes.
  Attach();
  V->SetFocusedNode(FindPath(V, u"Queen\\"));
  // Makes sure there is something to delete; otherwise the node would survive for the wrong
  // reason.
  ASSERT_TRUE(V->HasSelection());
  V->DeleteSelected();
  EXPECT_TRUE(FindPath(V, u"Queen\\"));
}

TEST_F(GroupingFixture, DeleteByFilterRemovesNodesOnlyWhenItSucceeded) {
  UseDeletingController();
  Attach();
  V->SetFocusedNode(FindPath(V, u"Queen\\"));
  SettleAll();
  // The failing delete comes first, since it must leave the node and its selection in place for
  // the second attempt.
  Deleting()->Answer = false;
  V->DeleteSelected();
  // One call shows that the controller was asked, so the node stayed because of the answer and not
  // because the request was dropped.
  EXPECT_EQ(Deleting()->Calls, 1);
  EXPECT_TRUE(Deleting()->FilterPassed);
  EXPECT_TRUE(FindPath(V, u"Queen\\"));

  Deleting()->Answer = true;
  V->DeleteSelected();
  EXPECT_EQ(Deleting()->Calls, 2);
  EXPECT_FALSE(FindPath(V, u"Queen\\"));
}

TEST_F(TableFixture, TotalsSumPresentFieldsOnly) {
  Attach();
  // One row per record is the basis for comparing the table's total with a sum over the records.
  ASSERT_EQ(V->GetRootNode()->GetChildrenCount(), Integer(TestRecords().size()));
  Double duration = 0;
  for (const TTestRecord& r : TestRecords()) duration += r.Duration;
  EXPECT_DOUBLE_EQ(V->GetTotalDuration(), duration);
  // The test library calls its size "Size": there is no "FileSize", so the size stays 0.
  EXPECT_EQ(V->GetFileSizeField(), nullptr);
  EXPECT_EQ(V->GetTotalSize(), 0);
  EXPECT_EQ(V->GetSelectedDuration(), 0);

  // With multi-selection on, the second SelectObject adds to the first, and the expected value is
  // the sum of both rows.
  V->GetOptionsSelection()->SetMultiSelect(true);
  V->SelectObject(V->GetRootNode()->GetChild(0), 1);
  V->SelectObject(V->GetRootNode()->GetChild(1), 1);
  const Double expected = static_cast<TZDLTableViewNode*>(V->GetRootNode()->GetChild(0))->GetFieldValue(P()->Duration).AsDouble() +
                          static_cast<TZDLTableViewNode*>(V->GetRootNode()->GetChild(1))->GetFieldValue(P()->Duration).AsDouble();
  EXPECT_DOUBLE_EQ(V->GetSelectedDuration(), expected);
  EXPECT_EQ(V->GetSelectedSize(), 0);
}

TEST_F(TableFixture, DeleteSelectedFilesInNodeOrderUnlessRefused) {
  UseDeletingController();
  Attach();
  V->GetOptionsSelection()->SetMultiSelect(true);
  TZCLTreeListNode* root = V->GetRootNode();
  // The names are read now because the second delete removes these two nodes.
  const String second = V->GetNodeFileName(root->GetChild(1));
  const String first = V->GetNodeFileName(root->GetChild(0));
  // The second row is selected before the first, so a result of {first, second} can only come from
  // node order, not from the order of selection.
  V->SelectObject(root->GetChild(1), 1);
  V->SelectObject(root->GetChild(0), 1);

  TRefuser refuser;
  V->OnCanDeleteFiles = {&refuser, &TRefuser::CanDelete};
  V->DeleteSelectedFiles(true);
  EXPECT_EQ(refuser.Asked, (std::vector<String>{first, second}));
  // A refusal stops the delete before the controller is reached, and the rows stay.
  EXPECT_EQ(Deleting()->Calls, 0);
  EXPECT_EQ(root->GetChildrenCount(), Integer(TestRecords().size()));

  // Without the physical delete nobody is asked.
  V->DeleteSelectedFiles(false);
  // The refusing handler is still attached, so files arriving here prove that it was not
  // consulted.
  EXPECT_EQ(Deleting()->Files, (std::vector<String>{first, second}));
  EXPECT_FALSE(Deleting()->Physical);
  EXPECT_EQ(root->GetChildrenCount(), Integer(TestRecords().size()) - 2);
  EXPECT_EQ(V->FindByFileName(first), nullptr);
}

TEST_F(TableFixture, DeleteWithoutTheInterfaceDoesNothing) {
  Attach();
  // A row is selected so that DeleteSelected has something to work on; the unchanged row count
  // then comes from the controller lacking the interface.
  V->SelectObject(V->GetRootNode()->GetChild(0), 1);
  V->DeleteSelected();
  EXPECT_EQ(V->GetRootNode()->GetChildrenCount(), Integer(TestRecords().size()));
}

TEST_F(TableFixture, FindByFileNameTakesTheNameWithItsCase) {
  Attach();
  EXPECT_EQ(V->FindByFileName(u"/MUSIC/queen/01.mp3"), nullptr);  // another file on this system
  // The same path with its exact case is found, so the null above is due to case alone and not to
  // a missing file.
  TZDLTableViewNode* node = V->FindByFileName(u"/Music/Queen/01.mp3");
  ASSERT_TRUE(node);
  EXPECT_EQ(VarToStr(node->GetFieldValue(P()->Title)), u"Innuendo");
  EXPECT_EQ(V->FindByFileName(u"missing.mp3"), nullptr);
}

TEST_F(TableFixture, ShortLinkKeepsTheFocusedFileWhenItComesBack) {
  Attach();
  TZDLTableViewColumn* artist = V->GetTableColumns()->FindByField(P()->Artist);
  ASSERT_TRUE(artist);
  TZDLTableViewColumn* album = V->GetTableColumns()->FindByField(P()->Album);
  ASSERT_TRUE(album);
  // Focuses one file, then clicks a link in the row of another. An ASSERT inside a lambda leaves
  // only the lambda, so the row counts after each call are asserted in the test itself.
  auto click = [&](StringView FocusedFile, StringView LinkFile, TZDLTableViewColumn* Column) {
    V->SetFocusedNode(V->FindByFileName(String(FocusedFile)));
    ASSERT_TRUE(V->FindByFileName(String(LinkFile)));
    V->DoShortLinkClick(mbLeft, V->FindByFileName(String(LinkFile)), Column, -1);
    SettleAll();
  };
  // The file is among the new rows: it is focused again.
  click(u"/Music/Queen/12.mp3", u"/Music/Queen/12.mp3", artist);
  // The second click starts from these three rows, so both files it names must be among them.
  ASSERT_EQ(V->GetRootNode()->GetChildrenCount(), 3);
  EXPECT_EQ(V->GetNodeFileName(V->GetFocusedNode()), u"/Music/Queen/12.mp3");
  EXPECT_EQ(V->GetMLFetchDataHelper()->FocusFileName, u"");

  // It is not: nothing is focused.
  click(u"/Music/Queen/12.mp3", u"/Music/Queen/Jazz/03.mp3", album);
  // The album link leaves only 03.mp3, so the focused 12.mp3 has no row to return to.
  ASSERT_EQ(V->GetRootNode()->GetChildrenCount(), 1);
  EXPECT_EQ(V->GetFocusedNode(), nullptr);
}

namespace {

// A storage that finds group pictures itself and answers when the test says so.
class TArtStorage : public TTestStorage, public IZEPHMLAlbumArtService {
  ZCL_CLASS(TArtStorage, TTestStorage)
  RTL_INTERFACES(TTestStorage, IZEPHMLAlbumArtService)
 public:
  using TTestStorage::TTestStorage;
  // Only notes the request and reports it as accepted; the picture comes later through Answer. The
  // file name is read from the record by the field's index.
  bool RequestAlbumArt(TZDLDataTable*, TZDLDataTableRow* Record, IZEPHAlbumArtReceiver* Receiver) override {
    std::lock_guard<std::mutex> lock(Lock);
    Requests.emplace_back(VarToStr(Record->Values[size_t(Data()->FileName->GetIndex())]),
                          IPtr<IZEPHAlbumArtReceiver>(Receiver));
    return true;
  }
  // Guards Requests, which the picture loader's task fills and the test reads.
  std::mutex Lock;
  // Holds a reference to each receiver, so a receiver can still be answered after the view that
  // asked is gone.
  std::vector<std::pair<String, IPtr<IZEPHAlbumArtReceiver>>> Requests;
};

IPtr<IZEPHImage> MakeImage() {
  IPtr<IZEPHImage2> image(static_cast<IZEPHImage2*>(Create<TZEPHImageAdapter>()));
  const Cardinal pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  image->LoadFromBits(pixels, 2, 2);
  return image;
}

struct PictureFixture : TableFixture {
  void SetUp() override {
    // The controller goes before the storage it was built over, and the new pair is in place
    // before the base SetUp uses it.
    C.reset();
    S.reset(Create<TArtStorage>());
    C.reset(Create<TZDLDataController>(S.get()));
    TableFixture::SetUp();
  }
  TArtStorage* Art() const { return static_cast<TArtStorage*>(S.get()); }
  TZDLTableViewGroup* Group(Integer Index) const { return static_cast<TZDLTableViewGroup*>((*V->GetGroups())[Index]); }
  // Answers every request for FileName.
  void Answer(StringView FileName) {
    // The receivers are copied under the lock and called after it is released, so a Receive that
    // leads to a new request cannot block on the same mutex. Requests stay listed, so a second
    // Answer reaches them again.
    std::vector<IPtr<IZEPHAlbumArtReceiver>> receivers;
    {
      std::lock_guard<std::mutex> lock(Art()->Lock);
      for (auto& [name, receiver] : Art()->Requests)
        if (name == FileName) receivers.push_back(receiver);
    }
    for (auto& receiver : receivers) receiver->Receive(MakeImage().get(), nullptr);
  }
};

}  // namespace

TEST_F(PictureFixture, PicturesReachTheirGroupsByKeyEvenAfterARebuild) {
  Attach();
  V->SetViewMode(tvmGroupDetails);
  ASSERT_EQ(V->GetViewMode(), tvmGroupDetails);
  ASSERT_GE(V->GetGroups()->GetCount(), 2);
  const String firstFile = V->GetNodeFileName(Group(0)->GetLinks()->First());
  // The key is kept by value, because the group object may not survive the rebuild.
  const Variant firstKey = Group(0)->Key();

  V->RequestGroupImage(Group(0));
  const TObjHandle task = V->GetAlbumArtTask();
  ASSERT_NE(task, 0u);
  V->RequestGroupImage(Group(1));  // one loader at a time
  EXPECT_EQ(V->GetAlbumArtTask(), task);
  // Waiting ends the task itself; running until idle then handles what it left for the main
  // thread, after which the handle is 0 again.
  TaskDispatcher()->WaitFor(task);
  Headless::RunUntilIdle();
  EXPECT_EQ(V->GetAlbumArtTask(), 0u);
  EXPECT_EQ(Group(0)->ImageState, 1);  // asked, not known yet
  EXPECT_FALSE(Art()->Requests.empty());

  // The groups are rebuilt before the answer comes: it goes to the new group of the same key.
  V->RefreshData();
  SettleAll();
  Answer(firstFile);
  Headless::RunUntilIdle();
  // The group is looked up by key, since after the rebuild neither its old address nor its index
  // can be relied on.
  TZDLTableViewGroup* group = nullptr;
  for (Integer i = 0; i < V->GetGroups()->GetCount(); ++i)
    if (VarSameValue(Group(i)->Key(), firstKey)) group = Group(i);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->ImageState, 2);
  EXPECT_TRUE(group->Image);

  // An answer after the engine is gone reaches nobody.
  Form.reset();
  // The receivers are still held in Requests, so this calls live objects whose view is gone. The
  // check is that the call and the queued work finish.
  Answer(firstFile);
  Headless::RunUntilIdle();
}

TEST_F(GroupingFixture, NodePicturesStandBeforeTheTextNormalOrSelected) {
  Attach();
  TZCLResourceTexture* images = V->GetMLStyle()->GetNodeImages();
  auto* info = static_cast<TZEPHMLGroupingTreeSubClassNodeViewInfo*>(V->GetContent()->GetNodeViewInfo());
  // Taken before the images are set, as the base for the margin check below.
  const Integer plain = info->GetCellMargins(nullptr).Left;

  // Four 6x6 frames, frame f in red f * 60.
  std::vector<TZCLPixel32> px(6 * 24);
  // Red is 20, 80, 140 and 200 for frames 0 to 3. The offset of 20 keeps a black background from
  // counting as frame 0.
  for (Integer y = 0; y < 6; ++y)
    for (Integer x = 0; x < 24; ++x) px[size_t(y * 24 + x)] = TZCLPixel32{0, 0, Byte(20 + (x / 6) * 60), 255};
  images->SetOverriden(true);
  TZCLSkinImageSet* set = images->GetImageSet();
  set->ClearItems();
  TZCLSkinImageSetItem* item = set->Add(96);
  item->LoadFromBits(px.data(), 24, 6);
  item->SetLayout(ilHorizontal);
  item->SetFrameCount(4);
  // Going through 192 makes the return to 96 a real change of the target.
  images->SetTargetDPI(192);
  images->SetTargetDPI(96);
  // The margin grows by 11: the 6 pixel width of one frame and 5 more.
  EXPECT_EQ(info->GetCellMargins(nullptr).Left, plain + 6 + 5);

  TZDLGroupingTreeViewNode* queen = FindPath(V, u"Queen\\");
  ASSERT_TRUE(queen);
  queen->SetImageIndex(1);
  V->FullRefresh();
  // Draws the whole view and turns pure reds back into frame numbers, for example (140 - 20) / 60
  // = 2. Red is the low byte of the colour.
  auto redsShown = [&] {
    TZCLBitmap bitmap(V->GetBounds().Width(), V->GetBounds().Height());
    V->Draw(bitmap.GetCanvas());
    std::set<Integer> reds;
    for (Integer y = 0; y < bitmap.GetHeight(); ++y)
      for (Integer x = 0; x < bitmap.GetWidth(); ++x) {
        const TColor c = bitmap.GetCanvas()->GetPixel(x, y);
        const Integer r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        if (g == 0 && b == 0 && (r - 20) % 60 == 0) reds.insert((r - 20) / 60);
      }
    return reds;
  };
  // Each image takes two frames, normal then selected: index 1 gives 1 * 2 = 2 here and 3 once the
  // node is focused. Comparing the whole set also shows that no other frame is drawn.
  EXPECT_EQ(redsShown(), std::set<Integer>{2});
  V->SetFocusedNode(queen);
  SettleAll();
  EXPECT_EQ(redsShown(), std::set<Integer>{3});
}

namespace {

// The test library with its size field named "FileSize" and its duration named "Length".
class TRenamedProvider : public TTestProvider {
  ZCL_CLASS(TRenamedProvider, TTestProvider)
 public:
  TRenamedProvider() {
    DurationName = u"Length";
    SizeName = u"FileSize";
  }
};

class TRenamedStorage : public TTestStorage {
  ZCL_CLASS(TRenamedStorage, TTestStorage)
 public:
  using TTestStorage::TTestStorage;
  // Serves the same records as the usual test library, so only the field names differ and the
  // expected sums can come from TestRecords.
  TZDLDataProvider* CreateProvider() override {
    auto* provider = Create<TRenamedProvider>();
    provider->Records = TestRecords();
    return provider;
  }
};

struct RenamedFixture : TableFixture {
  void SetUp() override {
    C.reset();
    S.reset(Create<TRenamedStorage>());
    C.reset(Create<TZDLDataController>(S.get()));
    TableFixture::SetUp();
  }
};

}  // namespace

TEST_F(RenamedFixture, TotalsFollowTheFieldsByName) {
  Attach();
  Int64 size = 0;
  for (const TTestRecord& r : TestRecords()) size += r.Size;
  // With the duration named "Length" no duration field is found, so both duration figures stay 0
  // while the sizes now add up.
  EXPECT_EQ(V->GetDurationField(), nullptr);
  EXPECT_EQ(V->GetTotalDuration(), 0);
  EXPECT_EQ(V->GetTotalSize(), size);
  auto* first = static_cast<TZDLTableViewNode*>(V->GetRootNode()->GetChild(0));
  V->SelectObject(first, 1);
  EXPECT_EQ(V->GetSelectedSize(), first->GetFieldValue(P()->Size).AsInt64());
  // Rules out that the comparison above passed with zero on both sides.
  EXPECT_GT(V->GetSelectedSize(), 0);
  EXPECT_EQ(V->GetSelectedDuration(), 0);
}

TEST_F(PictureFixture, ALayoutChangeAsksForPicturesAgainASecondLaterKeepingTheOldOnes) {
  Attach();
  V->SetViewMode(tvmGroupDetails);
  ASSERT_GE(V->GetGroups()->GetCount(), 1);
  TZDLTableViewGroup* group = Group(0);
  // The loaded state is set by hand, so the test needs no loader or answer.
  group->ImageState = 2;
  group->Image = IPtr<IZBLImage>(Create<TZBLImage>());
  V->LayoutSettingsChanged();
  ASSERT_TRUE(V->GetPictureRefreshTimer());
  Headless::Advance(600);
  // At 600 ms the wait starts over: 1200 ms after the first change only 600 have passed since the
  // second, so nothing has happened yet. The last 400 complete the 1000.
  V->LayoutSettingsChanged();  // restarts the second
  Headless::Advance(600);
  EXPECT_EQ(group->ImageState, 2);
  Headless::Advance(400);
  EXPECT_EQ(V->GetPictureRefreshTimer(), nullptr);
  // State 0 lets the group be asked for again, while the old picture remains to be shown until a
  // new one arrives.
  EXPECT_EQ(group->ImageState, 0);
  EXPECT_TRUE(group->Image);
}
