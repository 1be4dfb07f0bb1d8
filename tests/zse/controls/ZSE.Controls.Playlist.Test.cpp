// The playlist skin control's binding services.

#include "PlaylistTestForm.h"
#include "zse/controls/ZSE.Controls.Playlist.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {

using namespace ctltest;

// Tests the services that the control hands out by name to bound skin elements. Fill must run
// before Service, Text or Int, because Control is null until Fill has built the playlist and then
// the view over it.
struct PlaylistServices : PlaylistForm {
  TZSEPlaylist* Control = nullptr;
  void SetUp() override {
    PlaylistForm::SetUp();
    // Both options live in the common settings rather than in the control, so each test starts
    // from fixed values. TearDown resets the remaining-duration one again because a test switches
    // it on.
    PlaylistCommonSettings()->SetOption(zpoShowInfoAboutSelectedFiles, true);
    PlaylistCommonSettings()->SetOption(zpoShowRemainingDuration, false);
  }
  void TearDown() override {
    PlaylistCommonSettings()->SetOption(zpoShowRemainingDuration, false);
    Free(Control);  // linked: the form's control list only lets go of it
    PlaylistForm::TearDown();
  }
  // Entries of Seconds each and 1 KB, the first one playing.
  void Fill(Integer Count, Integer Seconds = 60) {
    for (Integer i = 0; i < Count; ++i) {
      TZEPHPlaylistItem* entry = AddEntry(u"m", u"S" + IntToStr(i));
      // Durations are kept in milliseconds and sizes in bytes: the default three entries of 60 s
      // and 1 KB add up to 180 s and 3072 bytes.
      entry->GetStreamInfo().Duration = Cardinal(Seconds * 1000);
      entry->SetFileSize(1024);
    }
    List->SetPlaybackCursorIndex(0);
    Control = MakeView<TZSEPlaylist>();
  }
  template <class I>
  IPtr<I> Service(const String& Name) {
    // The interface type picks both the IID asked for and the pointer type returned. Text and Int
    // call through the result at once, so the name must be one the control offers for that
    // interface.
    IPtr<I> service;
    EXPECT_TRUE(Control->GetService(Name, I::IID, reinterpret_cast<void**>(&service)));
    return service;
  }
  String Text(const String& Name) { return Service<IZSEBindingServiceDataText>(Name)->GetTextValue(); }
  Integer Int(const String& Name) { return Service<IZSEBindingServiceDataInteger>(Name)->GetIntegerValue(); }
};

TEST_F(PlaylistServices, FiguresFollowTheSelectionAndTheRemainingDuration) {
  Fill(3);
  EXPECT_EQ(Text(u"ContentInfo"), u"3 / " + TZCLTimeFormat::Format(180, 0x1E, u":", false) + u" / " + zcFormatSize(3072));
  EXPECT_EQ(Int(u"Count"), 3);
  EXPECT_EQ(Int(u"Size"), 0);  // whole megabytes
  EXPECT_EQ(Service<IZSEBindingServiceHint>(u"ContentInfo")->GetHint(), LangGet(u"ZEPH", u"N141", String()));

  // One selected entry: still the totals; two: the selection.
  List->GetItems()->Get(1)->SetSelected(true);
  EXPECT_EQ(Int(u"Count"), 3);
  List->GetItems()->Get(2)->SetSelected(true);
  // The selection counts only from two entries on: with S1 and S2 selected the figures cover 2
  // entries instead of all 3, and the hint changes with them.
  EXPECT_EQ(Int(u"Count"), 2);
  EXPECT_EQ(Text(u"ContentInfo").substr(0, 4), u"2 / ");
  EXPECT_EQ(Service<IZSEBindingServiceHint>(u"ContentInfo")->GetHint(), LangGet(u"ZEPH", u"N143", String()));
  List->DeselectAll();

  // The action toggles the remaining figures: negated in ContentInfo only.
  Service<IZSEBindingServiceAction>(u"ContentInfo")->Execute();
  ASSERT_TRUE(PlaylistCommonSettings()->GetOption(zpoShowRemainingDuration));
  // Taken from the list's own statistics, since the expected text is built from them. Duration is
  // in milliseconds, hence the division by 1000 before formatting.
  const TZEPHPlaylistStatisticsPart remaining = List->GetStatistics().Remaining;
  ASSERT_GT(remaining.Count, 0);
  EXPECT_EQ(Text(u"ContentInfo"), u"-" + IntToStr(remaining.Count) + u" / " +
                                      TZCLTimeFormat::Format(-remaining.Duration / 1000.0f, 0x1E, u":", false) +
                                      u" / " + zcFormatSize(-remaining.Size));
  EXPECT_EQ(Int(u"Count"), 3);
  EXPECT_EQ(Service<IZSEBindingServiceHint>(u"ContentInfo")->GetHint(), LangGet(u"ZEPH", u"N142", String()));
}

TEST_F(PlaylistServices, ScanningShowsTheProgress) {
  Fill(2);
  EXPECT_EQ(Int(u"ScanningProgress"), 0);
  List->ScanStarted(nullptr);
  List->ScanProgress(5.6);
  // The text rounds 5.6 to 06 with two digits, while the integer service below cuts it to 5.
  EXPECT_EQ(Text(u"ContentInfo"), u"06% Loading...");
  EXPECT_EQ(Service<IZSEBindingServiceHint>(u"ContentInfo")->GetHint(), u"Loading...");
  EXPECT_EQ(Int(u"ScanningProgress"), 5);
  EXPECT_EQ(Service<IZSEBindingServiceDataTextEx>(u"Duration")->GetValue(String()), u"06%");
  List->ScanProgress(0.5);
  // A running scan reports at least 1: 0.5 would be cut to 0, which is the value for no scan, as
  // before ScanStarted and after ScanEnded.
  EXPECT_EQ(Int(u"ScanningProgress"), 1);
  List->ScanEnded(nullptr, false, false);
  EXPECT_EQ(Int(u"ScanningProgress"), 0);
}

TEST_F(PlaylistServices, TheViewportServicesScrollAndReportThePosition) {
  Fill(30);
  Integer max, min, page, step, position;
  IPtr<IZSEBindingServiceActionScroll> scroll = Service<IZSEBindingServiceActionScroll>(u"Viewport");
  scroll->GetScrollInfo(max, min, page, step, position);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(page, 100);
  EXPECT_EQ(max, Control->GetItems()->Last()->Bounds().Bottom + 4);
  EXPECT_EQ(step, Control->GetPainter()->GetLineHeight());
  // SetPosition takes a variable because it writes the accepted position back. 1 << 20 lies far
  // past the end, so it comes back as max - page, the last valid position, which is 100 per cent.
  Integer to = 1 << 20;
  scroll->SetPosition(to);
  EXPECT_EQ(to, max - page);  // clamped, and told back
  EXPECT_EQ(Int(u"ViewportPosition"), 100);
  to = (max - page) / 3;
  scroll->SetPosition(to);
  // MulDiv rounds to the nearest whole number, so the service has to round too. With max 604 and
  // page 100, for example, the position is 168 of 504, which gives 33.
  EXPECT_EQ(Int(u"ViewportPosition"), MulDiv(100, to, max - page));
  EXPECT_TRUE(Service<IZSEBindingServiceAccessibility>(u"Viewport")->GetAccessible());

  // Content exactly one page high: accessible, position 0.
  Control->SetBounds(TRect(0, 0, 200, max));
  scroll->GetScrollInfo(max, min, page, step, position);
  ASSERT_EQ(page, max);
  EXPECT_TRUE(Service<IZSEBindingServiceAccessibility>(u"Viewport")->GetAccessible());
  // Here max - page is 0, so there is no range to take a percentage of; the service must answer 0,
  // not the -1 that MulDiv gives for a zero divisor.
  EXPECT_EQ(Int(u"ViewportPosition"), 0);
}

TEST_F(PlaylistServices, TheQuickSearchFiltersAndNavigates) {
  Fill(4);
  IPtr<IZSEBindingServiceSearchEdit> search = Service<IZSEBindingServiceSearchEdit>(u"QuickSearch");
  EXPECT_EQ(search->GetPlaceholder(), LangGet(u"Actions", u"QuickSearch", String()));
  search->SetText(u"S");
  EXPECT_EQ(search->GetText(), u"S");
  EXPECT_EQ(Control->GetSearchString(), u"S");
  // All four titles contain S, so the filter hides no row and the first match gets selected.
  // Navigate(1) then goes to the next row and Navigate(0) to the previous one.
  EXPECT_EQ(Selected(), u"S0");
  search->Navigate(1);
  EXPECT_EQ(Selected(), u"S1");
  search->Navigate(0);
  search->Navigate(0);  // nothing before the first row
  EXPECT_EQ(Selected(), u"S0");
  // A search edit finds the shared history beside the search.
  IPtr<IZSEBindingServiceSearchHistory> history;
  ASSERT_TRUE(Supports(static_cast<IInterface*>(search.get()), history));
  history->AddToHistory(u"first");
  history->AddToHistory(u"second");
  EXPECT_EQ(history->GetHistoryItem(0), u"second");
  // The newest entry comes first, so adding "second" pushed "first" to index 1; the lookup ignores
  // case.
  EXPECT_EQ(history->IndexOfHistory(u"FIRST"), 1);
  EXPECT_GE(history->GetHistoryCount(), 2);  // shared with earlier searches
}

TEST_F(PlaylistServices, ChangesArePublishedToTheBoundClients) {
  Fill(30);
  struct TClient : TInterfacedObject, IZSEBindingClient {
    RTL_INTERFACES(TInterfacedObject, IZSEBindingClient)
    std::vector<String> Names;
    void Changed(TComponent*, const String& Name) override { Names.push_back(Name); }
  };
  IPtr<TClient> client(Create<TClient>());
  Control->AddClient(client.get());
  // Detaches the client even when a failed ASSERT leaves the test early. It is declared after
  // client and so destroyed before it, while the pointer is still valid.
  struct TDetach {
    TZSEPlaylist* Control;
    IZSEBindingClient* Client;
    ~TDetach() { Control->RemoveClient(Client); }
  } detach{Control, client.get()};
  List->GetItems()->Get(0)->SetSelected(true);
  // The names are published although one selected entry leaves the figures at the totals: the
  // notice follows the selection change, not a changed value.
  EXPECT_EQ(client->Names, (std::vector<String>{u"ContentInfo", u"Count", u"Duration", u"Size"}));
  client->Names.clear();
  Control->SetViewportPosition(TPoint(0, 10));
  // Only the last two names are checked, so other notices may come before them. The size check
  // must stop the test, as size() - 2 would wrap around on a shorter list.
  ASSERT_GE(client->Names.size(), 2u);
  EXPECT_EQ(client->Names[client->Names.size() - 2], u"Viewport");
  EXPECT_EQ(client->Names.back(), u"ViewportPosition");
  client->Names.clear();
  List->ScanStarted(nullptr);
  // Starting a scan announces ScanningProgress and the two texts that show the percentage, but not
  // Count or Size.
  EXPECT_EQ(client->Names, (std::vector<String>{u"ContentInfo", u"Duration", u"ScanningProgress"}));
  List->ScanEnded(nullptr, false, false);
}

// The view's six events are published: the owner finds them by name and sets them as properties.
TEST_F(PlaylistServices, TheViewsEventsArePublished) {
  Fill(2);
  struct TSink : TObject {
    void Notify(TObject*) {}
  } sink;
  const TNotifyEvent handler(&sink, &TSink::Notify);
  for (const Char* name : {u"OnCalloutClick", u"OnGetDropToIndex", u"OnItemDblClick", u"OnShowInfo",
                           u"OnStartIncrementalSearch", u"OnUpdateStatistics"}) {
    SCOPED_TRACE(StringToUTF8(name));
    // The lookup goes through the runtime type information by name, so an event that is a plain
    // field and not published would give null here.
    PPropInfo prop = GetPropInfo(Control, name);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->PropType->Kind, tkMethod);
  }
  SetMethodProp(Control, u"OnItemDblClick", handler.AsMethod());
  EXPECT_TRUE(Control->OnItemDblClick.AsMethod() == handler.AsMethod());
  SetMethodProp(Control, u"OnUpdateStatistics", handler.AsMethod());
  EXPECT_TRUE(GetMethodProp(Control, u"OnUpdateStatistics") == handler.AsMethod());
  // The sink is a local of this test while the control lives until TearDown, so both handlers are
  // cleared before the sink goes out of scope.
  SetMethodProp(Control, u"OnItemDblClick", TMethod());
  SetMethodProp(Control, u"OnUpdateStatistics", TMethod());
  EXPECT_FALSE(Control->OnUpdateStatistics.Assigned());
}

}  // namespace
