/*
 * Checks the provider that presents a music library to bound controls: its background tasks, its
 * data sources as tabs and its grouping presets as a menu. The library owns the provider and
 * fetches in the background, so the fixture lets the fetches finish and discards their events
 * before a test begins. One client receives service names and tab notifications in a single list,
 * which makes their order part of the checks. Time comes from a fixed clock, and the headless
 * backend advances the timers.
 */
#include <gtest/gtest.h>

#include "os/backends/headless/OS.Headless.h"

#include "zse/providers/ZSE.Providers.MusicLibrary.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zeph/musiclibrary/MLSupport.h"

namespace {
// Records the provider's announcements and what it tells tab controls, in one list.
class TTabClient : public TInterfacedObject, public IZSEBindingClient, public IZSEBindingClientTabControl {
  ZCL_CLASS(TTabClient, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEBindingClient, IZSEBindingClientTabControl)
 public:
  void Changed(TComponent*, const String& ServiceName) override { Events.push_back(ServiceName); }
  void ItemAdded(TObject* Item) override { Events.push_back(u"added " + Name(Item)); }
  void ItemsChanged(TObject* Item) override { Events.push_back(u"sheet " + Name(Item)); }
  void ItemChanged(TObject* Item) override { Events.push_back(u"item " + Name(Item)); }
  void ItemMoved(TObject* Item, Integer NewIndex) override {
    Events.push_back(u"moved " + Name(Item) + u" " + IntToStr(NewIndex));
  }
  void ItemRemoved(TObject* Item) override { Events.push_back(u"removed " + Name(Item)); }
  // Data sources are written as their storage's ID, which keeps the expected events readable; any
  // other object becomes "?".
  static String Name(TObject* Item) {
    auto* source = dynamic_cast<TZEPHMusicLibraryDataSource*>(Item);
    return source ? source->GetStorage()->GetID() : String(u"?");
  }
  std::vector<String> Take() {
    std::vector<String> events;
    // Swapping leaves the client's list empty, so each call returns the events since the last one.
    events.swap(Events);
    return events;
  }
  // Without the task services, which every fetch announces.
  std::vector<String> TakeWithoutTasks() {
    std::vector<String> events;
    for (const String& e : Take())
      if (e.rfind(u"BackgroundTask", 0) != 0) events.push_back(e);
    return events;
  }
  std::vector<String> Events;
};

// Library owns Provider, so the plain pointer is valid until the library is reset. Ini is declared
// before the library that is built on it and so outlives it.
struct MusicLibraryProvider : ::testing::Test {
  TFixedWallClock Clock{kTestToday + 0.5};
  TOwned<TZCLIniFile> Ini{TZCLIniFile::CreateInMemory()};
  TOwned<TZEPHMusicLibrary> Library;
  TZSEMusicLibraryManager* Provider = nullptr;
  IPtr<TTabClient> Client{Create<TTabClient>()};

  void SetUp() override {
    // The clock is in place before the library is created, so nothing in it starts from the real
    // time.
    SetWallClock(&Clock);
    Library.reset(Create<TZEPHMusicLibrary>(Ini.get(), TTestMLStorage::StaticClass()));
    Provider = Create<TZSEMusicLibraryManager>(Library.get());
    Provider->AddClient(Client.get());
    // Creating the library starts fetches; their announcements are awaited and thrown away here,
    // so a test sees just its own.
    Settle();
    Client->Take();
  }
  void TearDown() override {
    // The client is detached while the provider still exists.
    Provider->RemoveClient(Client.get());
    Library.reset();  // frees the provider
    SetWallClock(nullptr);
  }
  void Settle() {
    for (Integer i = 0; i < Library->DataSourceCount(); ++i) SettleController(Library->GetDataSource(i));
  }
  // Looks up the active data source on each call, so the answer changes when another tab is
  // activated.
  TZEPHMLBackgroundTasks* Tasks() const { return Library->GetActiveDataSource()->GetStorage()->GetBackgroundTasks(); }
  template <InterfaceType I>
  IPtr<I> Service(const String& Name) {
    IPtr<I> service;
    EXPECT_TRUE(GetBindingService(Provider, Name, service)) << StringToUTF8(Name);
    return service;
  }
  String Text(const String& Name) { return Service<IZSEBindingServiceDataText>(Name)->GetTextValue(); }
};

// Without a counter the task gets an empty cancel procedure and can't be cancelled. Tasks made
// here share the number 2, which is what Remove(2) goes by.
IPtr<IZEPHMLBackgroundTask> NewTask(const String& Caption, Integer* Cancels) {
  TZEPHMLBackgroundTask::TCancelProc proc;
  if (Cancels) proc = [Cancels] { ++*Cancels; };
  return IPtr<IZEPHMLBackgroundTask>(Create<TZEPHMLBackgroundTask>(2, Caption, proc));
}
}  // namespace

TEST_F(MusicLibraryProvider, ShowsTheActiveDataSourcesFirstTaskWithItsCancelAction) {
  EXPECT_EQ(Provider->GetName(), u"prvMusicLibraryManager");
  IPtr<IZSEBindingServiceAccessibility> access = Service<IZSEBindingServiceAccessibility>(u"BackgroundTaskCancelAction");
  IPtr<IZSEBindingServiceAction> cancel = Service<IZSEBindingServiceAction>(u"BackgroundTaskCancelAction");
  IPtr<IZSEBindingServiceDataInteger> count = Service<IZSEBindingServiceDataInteger>(u"BackgroundTaskCount");
  EXPECT_EQ(Text(u"BackgroundTask"), u"");
  EXPECT_EQ(count->GetIntegerValue(), 0);
  EXPECT_FALSE(access->GetAccessible());
  // With no task listed, cancelling does nothing and announces nothing.
  cancel->Execute();
  EXPECT_EQ(Client->Take(), std::vector<String>{});
  EXPECT_FALSE(Provider->GetBackgroundTaskTimer()->GetEnabled());

  Integer cancels = 0;
  Tasks()->Add(NewTask(u"Loading", &cancels));
  Tasks()->Add(NewTask(u"Sorting", nullptr));
  // Adding two tasks gives one set of announcements. The text shows the first task, and the count
  // reads 1, not 2.
  EXPECT_EQ(Client->Take(), (std::vector<String>{u"BackgroundTask", u"BackgroundTaskCount", u"BackgroundTaskCancelAction"}));
  EXPECT_EQ(Text(u"BackgroundTask"), u"Loading");
  EXPECT_EQ(count->GetIntegerValue(), 1);
  EXPECT_TRUE(Provider->GetBackgroundTaskTimer()->GetEnabled());
  Headless::Advance(100);  // the caption may change by itself: the tick announces it
  EXPECT_EQ(Client->Take(), std::vector<String>{u"BackgroundTask"});

  ASSERT_TRUE(access->GetAccessible());
  cancel->Execute();
  cancel->Execute();  // the task cannot be cancelled twice: nothing happens
  EXPECT_EQ(cancels, 1);
  // Cancelling changes just the action's state: the task stays listed and shown until it is
  // removed.
  EXPECT_EQ(Client->Take(), std::vector<String>{u"BackgroundTaskCancelAction"});
  EXPECT_FALSE(access->GetAccessible());
  EXPECT_EQ(Text(u"BackgroundTask"), u"Loading");

  // When the first ends, the second shows; a task that cannot be cancelled has no action.
  const std::vector<IPtr<IZEPHMLBackgroundTask>> listed = Tasks()->Lock();
  // The copied list holds references to both tasks, so Sorting can be added again after it has
  // been removed.
  Tasks()->Unlock();
  Tasks()->Remove(2);  // the later one
  EXPECT_EQ(Text(u"BackgroundTask"), u"Loading");
  // Now Loading goes as well; with no task left the text is empty and the timer stops.
  Tasks()->Remove(2);
  EXPECT_EQ(Text(u"BackgroundTask"), u"");
  EXPECT_FALSE(Provider->GetBackgroundTaskTimer()->GetEnabled());
  Tasks()->Add(listed[1]);
  EXPECT_EQ(Text(u"BackgroundTask"), u"Sorting");
  EXPECT_FALSE(access->GetAccessible());
  // The hint is there even while the action isn't accessible.
  EXPECT_EQ(Service<IZSEBindingServiceHint>(u"BackgroundTaskCancelAction")->GetHint(), u"Cancel");
  Tasks()->Remove(2);
}

TEST_F(MusicLibraryProvider, PresentsTheDataSourcesAsTabs) {
  IPtr<IZSEBindingServiceTabControl> tabs = Service<IZSEBindingServiceTabControl>(u"DataSources");
  TZEPHMusicLibraryDataSource* first = Library->GetDataSource(0);
  auto* storage = Create<TOtherMLStorage>();
  storage->Caption = u"Second library";
  TZEPHMusicLibraryDataSource* second = Library->AddDataSource(storage);
  // A new data source is announced as a tab but doesn't become the active one.
  EXPECT_EQ(Client->Take(), std::vector<String>{u"added TOtherMLStorage"});
  EXPECT_EQ(Text(u"ActiveDataSource"), u"Test library");

  std::vector<TObject*> items;
  tabs->EnumItems([&](TObject* Item) { items.push_back(Item); });
  EXPECT_EQ(items, (std::vector<TObject*>{first, second}));
  EXPECT_EQ(tabs->GetItemCaption(second), u"Second library");
  EXPECT_TRUE(tabs->CanMoveItems());
  EXPECT_FALSE(tabs->CanDropOnItem(second));  // no storage takes dropped files
  EXPECT_FALSE(tabs->CanDropOnItem(nullptr));

  tabs->SetActiveItem(second, 0);
  // Activation changes the title, the tabs, the sheet and the presets, announced in this order.
  // Task events are left out because the newly active source starts fetching.
  EXPECT_EQ(Client->TakeWithoutTasks(), (std::vector<String>{u"ActiveDataSource", u"DataSources", u"sheet TOtherMLStorage",
                                                  u"GroupingPresets"}));
  EXPECT_EQ(tabs->GetActiveItem(), second);
  EXPECT_EQ(Text(u"ActiveDataSource"), u"Second library");
  // Lets those fetches finish, so that their events don't end up in the check of the move below.
  Settle();
  Client->Take();

  tabs->MoveItem(second, 0);
  // The move reports the new index, and the library's own order follows it.
  EXPECT_EQ(Client->Take(), (std::vector<String>{u"DataSources", u"moved TOtherMLStorage 0"}));
  EXPECT_EQ(Library->GetDataSource(0), second);
}

TEST_F(MusicLibraryProvider, TheGroupingPresetsMenuSwitchesThePreset) {
  IPtr<IZSEBindingServiceMenu> menu = Service<IZSEBindingServiceMenu>(u"GroupingPresets");
  EXPECT_EQ(Text(u"GroupingPresets"), u"Artists");
  EXPECT_TRUE(menu->CanShow(IZSEBindingServiceMenu::KindContext));
  IPtr<IZSEBindingServiceMenu> presets = menu;
  // GetMenu belongs to the concrete class, so the service is cast back from its interface.
  auto* service = dynamic_cast<TZSEMusicLibraryManagerServiceGroupingTreePresets*>(
      static_cast<IZSEBindingServiceDataText*>(Service<IZSEBindingServiceDataText>(u"GroupingPresets").get()));
  ASSERT_NE(service, nullptr);
  // The engine's menus really open: each one is closed again once its loop idles.
  Application->OnIdle = TIdleEvent(service, +[](TZSEMusicLibraryManagerServiceGroupingTreePresets* S, TObject*,
                                                bool& Done) {
    // Not being done makes the application call the handler again, which it needs until the menu
    // window and its loop exist and can be closed.
    Done = false;
    if (auto* popup = dynamic_cast<TZCLPopupMenu*>(S->GetMenu()))
      if (popup->GetMenuWindow() && popup->GetMenuWindow()->GetLooper()) popup->GetMenuWindow()->GetLooper()->CloseMenu(nullptr);
  });
  // Clears the handler even when an ASSERT leaves the test early, since it points to a service
  // that won't outlive the test.
  struct TRestore {
    ~TRestore() { Application->OnIdle = nullptr; }
  } restore;
  // Show comes back after the menu's loop has been closed by the idle handler; the items are still
  // there to inspect and click.
  ASSERT_TRUE(menu->Show(IZSEBindingServiceMenu::KindAction, TPoint(), TRect(0, 0, 10, 10), nullptr));
  TMenuItem* items = service->GetMenu()->GetItems();
  ASSERT_EQ(items->GetCount(), 2);
  EXPECT_EQ(items->GetItem(0)->GetCaption(), u"Artists");
  EXPECT_TRUE(items->GetItem(0)->GetChecked());
  EXPECT_FALSE(items->GetItem(1)->GetChecked());
  // The click switches the preset at once, so the text already reads Years before the fetch is
  // settled.
  items->GetItem(1)->Click();
  EXPECT_EQ(Text(u"GroupingPresets"), u"Years");
  Settle();
  EXPECT_EQ(Client->TakeWithoutTasks(), std::vector<String>{u"GroupingPresets"});  // the refetched tree tells

  // A data source without presets pops up an empty menu.
  Library->GetActiveDataSource()->GetGroupingTreePresets()->Clear();
  // Show still succeeds with no presets; the menu has no items and the text is empty.
  ASSERT_TRUE(menu->Show(IZSEBindingServiceMenu::KindContext, TPoint(), TRect(0, 0, 10, 10), nullptr));
  EXPECT_EQ(service->GetMenu()->GetItems()->GetCount(), 0);
  EXPECT_EQ(Text(u"GroupingPresets"), u"");
  // Finishes any remaining fetch before the library is freed.
  Settle();
}
