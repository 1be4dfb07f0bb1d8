/*
 * Checks the queue provider and the playlist manager provider, mainly the service that presents
 * playlists as tabs. Neighbouring playlists with the same group name fold into one tab unless one
 * of them is active, so tab indexes and playlist indexes differ. The fixture uses the process's
 * shared playlist controller: it replaces the playlists with A to D in a temporary folder and
 * closes them again at the end. Changes are made at the controller or the tabs, then compared with
 * the tabs shown, the order of the playlists and the notices a recording client received.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FileInfoTestSupport.h"
#include "zse/providers/ZSE.Providers.PlaylistManager.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.MUI.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Strings.h"

namespace {

TEST(QueueProvider, HintNamesTheState) {
  // The caption comes from the language data, so the test does not depend on its wording.
  const String head = LangGet(u"ZEPH", u"N20", String()) + u" [";
  EXPECT_EQ(TZSEProviderQueue::Hint(false), head + u"off]");
  EXPECT_EQ(TZSEProviderQueue::Hint(true), head + u"on]");
}

TEST(QueueProvider, QueueChangesAnnounceEveryService) {
  TOwned<TZSEProviderQueue> provider(Create<TZSEProviderQueue>(nullptr), &Free);
  TAttached client(provider.get());
  EXPECT_EQ(ServiceClasses(provider.get(), {u"Enabled", u"Size"}),
            (TNames{u"TZSEProviderQueueServiceEnabled", u"TZSEProviderQueueServiceSize"}));
  // A change of the playing playlist does not concern the queue, so this kind of notice is passed
  // over.
  provider->ControllerChanged(zpccPlayingStorage);
  EXPECT_TRUE(client.Take().empty());
  provider->ControllerChanged(zpccQueue);
  const TNames names = client.Take();
  EXPECT_NE(std::find(names.begin(), names.end(), u"Enabled"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"Size"), names.end());
}

using TTabs = TZSEProviderPlaylistManagerServiceTabControl;

// Records what a skin tab control is told, naming the items by their captions.
class TTabClient : public TInterfacedObject, public IZSEBindingClient, public IZSEBindingClientTabControl {
  ZCL_CLASS(TTabClient, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEBindingClient, IZSEBindingClientTabControl)
 public:
  // The service is only borrowed, to ask for captions; it must outlive the client's last notice.
  explicit TTabClient(TTabs* AService) : FService(AService) {}
  void Changed(TComponent*, const String&) override {}
  // The first character of an entry tells the kind of notice: + added, ~ items changed, ! one item
  // changed, > moved, followed by the new index, and - removed.
  void ItemAdded(TObject* Item) override { Log.push_back(u"+" + Name(Item)); }
  void ItemsChanged(TObject* Item) override { Log.push_back(u"~" + Name(Item)); }
  void ItemChanged(TObject* Item) override { Log.push_back(u"!" + Name(Item)); }
  void ItemMoved(TObject* Item, Integer NewIndex) override { Log.push_back(u">" + Name(Item) + IntToStr(NewIndex)); }
  void ItemRemoved(TObject* Item) override { Log.push_back(u"-" + Name(Item)); }
  TNames Take() {
    TNames log;
    log.swap(Log);
    return log;
  }
  TNames Log;

 private:
  // The caption is read when the notice arrives, so even a removed item must still be alive then.
  // Null, meaning no particular item, is written as an asterisk.
  String Name(TObject* Item) { return Item ? FService->GetItemCaption(Item) : String(u"*"); }
  TTabs* FService;
};

// The process's playlist controller with playlists A, B, C, D (A active) in a folder of its own.
class PlaylistManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be an array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zse-playlists-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    std::filesystem::create_directories(Folder + "/lists");
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    Controller = PlaylistController();
    Controller->SetStoragePath(UTF8ToString(Folder + "/lists/"));
    // The old playlists are collected first because closing one shifts the indexes. They are
    // closed only after the new ones exist, which leaves A to D at 0 to 3.
    std::vector<TZEPHPlaylistStorage*> old;
    for (Integer i = 0; i < Controller->Count(); ++i) old.push_back(Controller->Storages(i));
    for (const Char* name : {u"A", u"B", u"C", u"D"}) Controller->NewPlaylist(name, false);
    for (TZEPHPlaylistStorage* storage : old) Controller->ClosePlaylist(storage, 2);
    Controller->SetActiveStorage(P(0));
    Provider.reset(Create<TZSEProviderPlaylistManager>(nullptr));
    Tabs = dynamic_cast<TTabs*>(GetBindingServiceObject(u"Action"));
    Client = IPtr<TTabClient>(Create<TTabClient>(Tabs));
    Provider->GetBinding()->AddClient(Client.get());
  }
  void TearDown() override {
    // The client is detached while the provider still exists.
    Provider->GetBinding()->RemoveClient(Client.get());
    Provider.reset();
    // Backwards, so that closing a playlist does not shift those still to be visited.
    for (Integer i = Controller->Count() - 1; i >= 0; --i) {
      Controller->Storages(i)->SetReadOnly(false);  // a locked playlist refuses to close
      Controller->ClosePlaylist(Controller->Storages(i), 2);
    }
    // Removed last, once no playlist is left that uses the folder.
    std::filesystem::remove_all(Folder);
  }
  TObject* GetBindingServiceObject(const String& Name) {
    IPtr<IZSEBindingServiceTabControl> service = Service<IZSEBindingServiceTabControl>(Provider.get(), Name);
    // The service is an interface; dynamic_cast finds the object that implements it. The raw
    // pointer does not keep that object alive, so it is used only while Provider exists.
    return dynamic_cast<TObject*>(service.get());
  }
  TZEPHPlaylistStorage* P(Integer Index) { return Controller->Storages(Index); }
  // The captions of the tabs, groups in brackets.
  String Shown() {
    String text;
    Tabs->EnumItems([&](TObject* Item) {
      const String caption = Tabs->GetItemCaption(Item);
      // A plain tab is the playlist object itself; only a folded run is a TGroup.
      text += dynamic_cast<TTabs::TGroup*>(Item) ? u"(" + caption + u")" : caption;
    });
    return text;
  }
  // Counts tabs, not playlists: with B and C folded, tab 2 is D.
  TObject* Tab(Integer Index) { return Tabs->GetTabs()->Get(Index); }

  std::string Folder;
  TZEPHPlaylistController* Controller = nullptr;
  TOwned<TZSEProviderPlaylistManager> Provider{nullptr, &Free};
  TTabs* Tabs = nullptr;
  IPtr<TTabClient> Client;
};

TEST_F(PlaylistManager, NeighboursOfOneGroupShareATabUnlessOneIsActive) {
  struct TCase {
    const Char* Groups;  // one letter per playlist, '.' for none
    Integer Active;
    const Char* Shown;
    bool HasGroups;
  };
  // In the first row D is active, so B and C fold into (x); in the second C is active and its run
  // stays open. In the fourth A is active, which keeps A and B open while C and D fold.
  const TCase cases[] = {
      {u".xx.", 3, u"A(x)D", true}, {u".xx.", 2, u"ABCD", true},  // the run stays expanded, yet counts as a group
      {u".x..", 0, u"ABCD", false}, {u"xxyy", 0, u"AB(y)", true},
      {u"x.x.", 3, u"ABCD", false},  // a name that recurs further on is a run of its own
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Groups));
    // Group names are set again for each playlist, so nothing is left over from the previous case.
    for (Integer i = 0; i < 4; ++i) P(i)->SetGroupName(c.Groups[i] == u'.' ? String() : String(1, c.Groups[i]));
    Controller->SetActiveStorage(P(c.Active));
    EXPECT_EQ(Shown(), c.Shown);
    EXPECT_EQ(Tabs->GetTabs()->HasGroups, c.HasGroups);
  }

  // Runs x, y, x of two each give three groups.
  for (const Char* name : {u"E", u"F", u"G"}) Controller->NewPlaylist(name, false);
  // Seven playlists now, A to G. The active one, G, has no group, so all three runs fold, and the
  // two x runs stay apart because y lies between them.
  const Char* groups = u"xxyyxx.";
  for (Integer i = 0; i < 7; ++i) P(i)->SetGroupName(groups[i] == u'.' ? String() : String(1, groups[i]));
  Controller->SetActiveStorage(P(6));
  EXPECT_EQ(Shown(), u"(x)(y)(x)G");
}

TEST_F(PlaylistManager, GroupHintSelectionAndPlayingTab) {
  P(1)->SetGroupName(u"x");
  P(2)->SetGroupName(u"x");
  Controller->SetActiveStorage(P(3));
  ASSERT_EQ(Shown(), u"A(x)D");
  TObject* group = Tab(1);
  // The hint gives the group's name, the number of its playlists and one line for each.
  EXPECT_EQ(Tabs->GetItemHint(group), u"[b]Group: x[/b] (2)\r\n\u2022 B\r\n\u2022 C");
  EXPECT_EQ(Tabs->GetActiveItem(), P(3));

  // C is hidden in the folded group, so the group's tab stands for it.
  Controller->SetPlayingStorage(P(2));
  EXPECT_EQ(Tabs->GetPlayingItem(), Tab(1));
  // Direction -1 enters the group at its end, C; 0 and 1 enter it at the start, B.
  const struct {
    Integer Direction;
    Integer Activated;
  } selections[] = {{-1, 2}, {0, 1}, {1, 1}};
  for (const auto& s : selections) {
    // Activating D folds the group again; otherwise tab 1 would be B itself in the next round.
    Controller->SetActiveStorage(P(3));
    Tabs->SelectItem(Tab(1), s.Direction);
    EXPECT_EQ(Controller->GetActiveStorage(), P(s.Activated)) << s.Direction;
  }
  // Activating a grouped playlist expands its group.
  EXPECT_EQ(Shown(), u"ABCD");
  // The group is open now, so the playing item is the playlist C again.
  EXPECT_EQ(Tabs->GetPlayingItem(), P(2));

  // No item stands for the empty space beside the tabs, which accepts drops. A read-only playlist
  // refuses them.
  EXPECT_TRUE(Tabs->CanDropOnItem(nullptr));
  EXPECT_TRUE(Tabs->CanDropOnItem(P(0)));
  P(0)->SetReadOnly(true);
  EXPECT_FALSE(Tabs->CanDropOnItem(P(0)));
  EXPECT_EQ(Tabs->GetItemCaption(P(0)), GetReadOnlyMark() + u"A");
  // Folds the group once more, so tab 1 is the group and not a playlist; the group refuses the
  // drop although B and C are not read-only.
  Controller->SetActiveStorage(P(3));
  EXPECT_FALSE(Tabs->CanDropOnItem(Tab(1)));
}

TEST_F(PlaylistManager, ClientsFollowTheTabs) {
  // Without groups each notice is passed on as it comes.
  TZEPHPlaylistStorage* e = Controller->NewPlaylist(u"E", false);
  EXPECT_EQ(Client->Take(), (TNames{u"~E", u"+E"}));  // named before it is added
  // Moves the playlist from index 4 to 1; the notice carries the new index.
  e->SetIndex(1);
  EXPECT_EQ(Client->Take(), (TNames{u">E1"}));
  e->SetName(u"F");
  EXPECT_EQ(Client->Take(), (TNames{u"~F"}));
  Controller->ClosePlaylist(e, 2);
  EXPECT_EQ(Client->Take(), (TNames{u"-F"}));
  EXPECT_EQ(Shown(), u"ABCD");

  // With groups the tabs are built anew: the clients hear of it only when they differ.
  P(1)->SetGroupName(u"x");
  EXPECT_EQ(Client->Take(), (TNames{u"~*"}));  // a single playlist with a group name is a plain tab
  P(2)->SetGroupName(u"x");
  // Adding C completes a run of two, and A is active, so B and C fold. The old tabs are removed
  // from the back, the new ones added from the front, and a general notice closes the rebuild.
  EXPECT_EQ(Client->Take(), (TNames{u"-D", u"-C", u"-B", u"-A", u"+A", u"+x", u"+D", u"~*"}));
  // With D active instead of A the tabs come out the same, so only the general notice follows.
  Controller->SetActiveStorage(P(3));
  EXPECT_EQ(Client->Take(), (TNames{u"~*"}));

  // Moving the group moves its playlists; the controller's own move notices are not passed on.
  Tabs->MoveItem(Tab(1), 0);
  EXPECT_EQ(Client->Take(), (TNames{u">x0"}));
  EXPECT_EQ(Shown(), u"(x)AD");
  // The controller's own order confirms the move: B and C went to the front together and kept
  // their order.
  String order;
  for (Integer i = 0; i < Controller->Count(); ++i) order += P(i)->GetName();
  EXPECT_EQ(order, u"BCAD");
}

TEST_F(PlaylistManager, DroppedPlaylistFilesOpenAtTheTabsPlace) {
  P(1)->SetGroupName(u"x");
  P(2)->SetGroupName(u"x");
  Controller->SetActiveStorage(P(3));
  const std::string file = Folder + "/dropped.m3u";
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is dropped.
  std::ofstream(file) << "#EXTM3U\n/m/a.mp3\n";
  // Tab 2 is D, the controller's fourth playlist.
  Tabs->DropFilesAsNewItem(2, {UTF8ToString(file)}, u"ignored");
  // The new playlist takes index 3 in the controller, not 2, because the group covers two
  // playlists. It is named after its file; the caption passed in is for ordinary files.
  String order;
  for (Integer i = 0; i < Controller->Count(); ++i) order += P(i)->GetName() + u" ";
  EXPECT_EQ(order, u"A B C dropped D ");
  EXPECT_EQ(Controller->GetActiveStorage()->GetName(), u"dropped");
}

class TDraggedEntries : public TZCLUnknownObject, public IZEPHPlaylistStorageData {
  ZCL_CLASS(TDraggedEntries, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZEPHPlaylistStorageData)
 public:
  // No entries are needed: that something is being dragged is all the drop has to know.
  bool GetStorageData(TZEPHPlaylistItems*) override { return false; }
};

// While a playlist view drags its entries, what is dropped on the tabs does not take the focus.
TEST_F(PlaylistManager, DroppedPlaylistFilesStayInactiveDuringAPlaylistDrag) {
  TDraggedEntries dragged;
  Controller->SetActiveStorage(P(3));
  const std::string file = Folder + "/dragged.m3u";
  std::ofstream(file) << "#EXTM3U\n/m/a.mp3\n";
  // Set only around the drop and cleared again, since the object lives on this test's stack.
  Controller->SetDraggedData(&dragged);
  Tabs->DropFilesAsNewItem(0, {UTF8ToString(file)}, u"ignored");
  Controller->SetDraggedData(nullptr);
  EXPECT_EQ(P(0)->GetName(), u"dragged");
  // D is still the active one; the insertion at the front moved it from 3 to 4.
  EXPECT_EQ(Controller->GetActiveStorage(), P(4));
}

TEST_F(PlaylistManager, DroppedFilesGoToTheGroupsFirstPlaylistOrANewOne) {
  P(1)->SetGroupName(u"x");
  P(2)->SetGroupName(u"x");
  Controller->SetActiveStorage(P(3));
  // Kept as a pointer because B's index changes when a playlist is inserted before it.
  TZEPHPlaylistStorage* b = P(1);
  // Dropped files are taken only if their format is known, so one is registered for the length of
  // this test.
  TZEPHFileManagerKnownFormatInfo* mp3 = GetFileManager()->GetKnownFormats()->Register(u"MP3 test", u"*.mp3;", 0);
  // The files are not real sound, so nothing should try to read their tags; the option is set back
  // at the end.
  PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
  for (const char* name : {"/one.mp3", "/two.mp3"}) std::ofstream(Folder + name) << "not really sound";
  Tabs->DropFilesOnItem(Tab(1), {UTF8ToString(Folder + "/one.mp3")});
  // Files are added in the background, so messages are pumped until the entry has arrived.
  PumpUntil([&] { return b->GetItems()->GetCount() == 1; });
  EXPECT_EQ(b->GetItems()->GetCount(), 1);
  EXPECT_EQ(P(2)->GetItems()->GetCount(), 0);

  // Between tabs: a new playlist at that place, with the files; then it is active.
  Tabs->DropFilesAsNewItem(1, {UTF8ToString(Folder + "/two.mp3")}, u"Dropped");
  // Tab 1 is the group, whose first playlist has index 1, so the new playlist lands there and B
  // moves on to 2.
  TZEPHPlaylistStorage* dropped = P(1);
  EXPECT_EQ(dropped->GetName(), u"Dropped");
  PumpUntil([&] { return dropped->GetItems()->GetCount() == 1; });
  EXPECT_EQ(dropped->GetItems()->GetCount(), 1);
  EXPECT_EQ(Controller->GetActiveStorage(), dropped);
  // Tasks may still be using the format, so they must all have ended before it is unregistered.
  PumpUntil([] { return TaskDispatcher()->GetActiveCount() == 0 && TaskDispatcher()->GetQueuedCount() == 0; });
  PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, true);
  GetFileManager()->GetKnownFormats()->Unregister(mp3);
}

TEST_F(PlaylistManager, ActiveNameAndSingleModeAreAnnounced) {
  TAttached client(Provider.get());
  IPtr<IZSEBindingServiceDataText> name = Service<IZSEBindingServiceDataText>(Provider.get(), u"ActivePlaylistName");
  EXPECT_EQ(name->GetTextValue(), u"A");
  // Take empties the log, so each check covers only what was announced since the one before.
  auto announced = [&](const String& Service) {
    const TNames names = client.Take();
    return std::find(names.begin(), names.end(), Service) != names.end();
  };
  Controller->SetActiveStorage(P(1));
  EXPECT_TRUE(announced(u"ActivePlaylistName"));
  EXPECT_EQ(name->GetTextValue(), u"B");
  // Renaming the active playlist changes the published name as well, though the active playlist
  // stays the same.
  P(1)->SetName(u"Bee");
  EXPECT_TRUE(announced(u"ActivePlaylistName"));
  EXPECT_EQ(name->GetTextValue(), u"Bee");

  IPtr<IZSEBindingServiceDataBoolean> single = Service<IZSEBindingServiceDataBoolean>(Provider.get(), u"SingleMode");
  Controller->SetSingleMode(true);
  EXPECT_TRUE(announced(u"SingleMode"));
  EXPECT_TRUE(single->GetBooleanValue());
  // Also leaves the shared controller as the other tests expect it.
  Controller->SetSingleMode(false);
  EXPECT_FALSE(single->GetBooleanValue());
}

}  // namespace
