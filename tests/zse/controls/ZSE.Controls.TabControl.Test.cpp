#include <gtest/gtest.h>

#include <map>

#include "ControlsTestForm.h"
#include "rtl/RTL.Streams.h"
#include "zse/controls/ZSE.Controls.PageSelector.h"
#include "zse/controls/ZSE.Controls.ScrollBar.h"
#include "zse/controls/ZSE.Controls.TabControl.h"
#include "vcl/VCL.Messages.h"

namespace {

using ctltest::ControlsForm;

TObject* Id(Integer N) { return reinterpret_cast<TObject*>(static_cast<uintptr_t>(N)); }
Integer Num(TObject* Id) { return static_cast<Integer>(reinterpret_cast<uintptr_t>(Id)); }

// A tab service over items 1..n that records what the control asks of it.
class TRecordingTabs : public TZCLUnknownObject, public IZSEBindingServiceTabControl {
  ZCL_CLASS(TRecordingTabs, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceTabControl)
 public:
  std::vector<Integer> Items;
  Integer Active = 0;
  Integer Playing = 0;
  bool CanMove = true;
  bool ClickCloses = false;
  std::vector<std::string> Log;

  bool IsActiveItemClickClosing() override { return ClickCloses; }
  bool CanDropOnItem(TObject* Item) override { return Item == nullptr || Num(Item) != 3; }
  bool CanMoveItems() override { return CanMove; }
  TObject* GetActiveItem() override { return Active ? Id(Active) : nullptr; }
  TObject* GetPlayingItem() override { return Playing ? Id(Playing) : nullptr; }
  void MoveItem(TObject* Item, Integer NewIndex) override {
    Log.push_back("move " + std::to_string(Num(Item)) + " " + std::to_string(NewIndex));
  }
  std::map<Integer, String> Captions;
  String GetItemCaption(TObject* Item) override { return Captions[Num(Item)]; }
  String GetItemHint(TObject* Item) override { return u"hint " + IntToStr(Num(Item)); }
  Integer Direction = 0;
  void SetActiveItem(TObject* Item, Integer ADirection) override {
    Active = Num(Item);
    Direction = ADirection;
    Log.push_back("activate " + std::to_string(Active));
  }
  void CloseItem(TObject* Item) override { Log.push_back("close " + std::to_string(Num(Item))); }
  void NewItem() override { Log.push_back("new"); }
  void DropFilesOnItem(TObject* Item, const std::vector<String>& Files) override {
    Log.push_back("drop on " + std::to_string(Num(Item)) + " " + std::to_string(Files.size()));
  }
  void DropFilesAsNewItem(Integer Index, const std::vector<String>& Files, const String& Name) override {
    Log.push_back("drop new " + std::to_string(Index) + " " + std::to_string(Files.size()) + " " + StringToUTF8(Name));
  }
  void EnumItems(const TZSEBindingItemProc& Proc) override {
    for (Integer i : Items) Proc(Id(i));
  }
  std::string Last() const { return Log.empty() ? std::string() : Log.back(); }
};

class TTabSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TTabSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TTabSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Tabs", Service);
  }
  ~TTabSource() override { Free(GetProvider()); }
  TRecordingTabs* Service = new TRecordingTabs();  // owned by the provider
};

// A tab strip 300 x 20 with tabs 100 wide (one flat frame each) bound to a recording service.
struct TabControl : ::testing::Test {
  TTabSource* Source = nullptr;
  TZSETabControl* Tabs = nullptr;
  TRecordingTabs* Service = nullptr;

  void SetUp() override {
    Source = Create<TTabSource>(nullptr);
    Service = Source->Service;
    Tabs = Create<TZSETabControl>(nullptr);
    Tabs->SetBounds(TRect(0, 0, 300, 20));
    ctltest::SetFrameStrip(Tabs->GetTabsOptions()->GetSkin(), 8, 100, 20);
  }
  void TearDown() override {
    Free(Tabs);
    Free(Source);
  }
  void Bind(std::vector<Integer> Items, Integer Active = 1) {
    Service->Items = std::move(Items);
    Service->Active = Active;
    Tabs->GetBindings()->AddLink(Source, u"Tabs", u"Action");
    Tabs->ReadService(true);
  }
  IPtr<IZSEBindingServiceActionScroll> Viewport() {
    IPtr<IZSEBindingServiceActionScroll> s;
    GetBindingService(static_cast<IZSEBindingProvider*>(Tabs), u"Viewport", s);
    return s;
  }
  bool Accessible(const String& Name) {
    IPtr<IZSEBindingServiceAccessibility> s;
    return GetBindingService(static_cast<IZSEBindingProvider*>(Tabs), Name, s) && s->GetAccessible();
  }
};

TEST(TabControlLayout, SnappingAndKeyPositions) {
  const TZSETabControlKeyPositions keys{0, 100, 200};
  const struct {
    Integer From, Request, Expected;
  } snaps[] = {{0, 130, 200}, {0, 100, 100}, {200, 150, 100}, {100, 100, 100}, {0, 500, 200}, {200, -40, 0}};
  for (const auto& c : snaps) EXPECT_EQ(keys.Snap(c.From, c.Request), c.Expected) << c.From << " " << c.Request;
  EXPECT_EQ(TZSETabControlKeyPositions().Snap(10, 77), 77);
  EXPECT_EQ(keys.Nearest(150), 1);  // the first of equally near keys
  EXPECT_EQ(TZSETabControlKeyPositions().Nearest(150), 0);
  TZSETabControlKeyPositions added;
  for (Integer v : {30, 10, 30}) added.AddUnique(v);
  EXPECT_EQ(added, (std::vector<Integer>{30, 10}));

  // Four tabs 125 wide: content 500 in a view of 300.
  const std::vector<std::pair<Integer, Integer>> tabs{{0, 125}, {125, 250}, {250, 375}, {375, 500}};
  EXPECT_EQ(TZSETabControlKeyPositions::Calculate(tabs, 300, false), (std::vector<Integer>{0, 125, 250}));
  EXPECT_EQ(TZSETabControlKeyPositions::Calculate(tabs, 300, true), (std::vector<Integer>{0, 125, 200}));
  EXPECT_EQ(TZSETabControlKeyPositions::Calculate(tabs, 600, true), (std::vector<Integer>{0}));
  EXPECT_TRUE(TZSETabControlKeyPositions::Calculate({}, 300, true).empty());
}

TEST(TabControlLayout, FramesFallBackToSimplerStates) {
  const Byte h = ZSETabStateHot, p = ZSETabStatePlaying, a = ZSETabStateActive;
  const struct {
    Byte State;
    Integer Frames, Expected;
  } cases[] = {
      {0, 8, 0},           {a, 8, 1},
      {h, 8, 2},           {Byte(a | h), 8, 3},
      {p, 8, 4},           {Byte(p | a), 8, 5},
      {Byte(p | h), 8, 6}, {Byte(p | a | h), 8, 7},
      {Byte(p | h), 7, 4}, {Byte(p | a | h), 6, 5},  // a hot playing tab without hot playing frames
      {Byte(p | h), 5, 2}, {Byte(p | a), 4, 1},
      {h, 3, 0},           {Byte(a | h), 2, 1},
      {p, 2, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZSETabControlFrame(c.State, c.Frames), c.Expected) << int(c.State) << "/" << c.Frames;
}

TEST(TabControlLayout, DropNameFromConfiguration) {
  auto name = [](const std::string& Text) {
    // UTF-16 text with its byte-order mark, as the drag data carries it.
    TMemoryStream* s = new TMemoryStream();
    const String text = u"\uFEFF" + String(Text.begin(), Text.end());
    s->WriteBuffer(text.data(), Integer(text.size() * 2));
    s->SetPosition(0);
    const String result = ZSETabControlDropName(s);
    Free(s);
    return StringToUTF8(result);
  };
  EXPECT_EQ(name("[ZEPH:Playlists]\r\nName=Road trip\r\n"), "Road trip");
  EXPECT_EQ(name("[Other]\r\nName=x\r\n"), "");
  EXPECT_EQ(name(""), "");
  EXPECT_EQ(StringToUTF8(ZSETabControlDropName(nullptr)), "");
}

TEST_F(TabControl, OptionsKeepTheirRanges) {
  Tabs->GetTabsOptions()->SetAutoSizeMaxWidth(-5);
  EXPECT_EQ(Tabs->GetTabsOptions()->GetAutoSizeMaxWidth(), 0);
  Tabs->GetTabsOptions()->SetAutoSizeMaxWidth(40);
  EXPECT_EQ(Tabs->GetTabsOptions()->GetAutoSizeMaxWidth(), 40);
  // A provider chooses the background frame through pin "SkinDrawingState".
  ctltest::TTestSource* states = Create<ctltest::TTestSource>(nullptr);
  Tabs->GetBindings()->AddLink(states, u"State", u"SkinDrawingState");
  states->SetState(3);
  EXPECT_EQ(Tabs->GetSkinDrawingIndex(), 3);
  Free(Tabs);
  Tabs = nullptr;
  Free(states);
}

TEST_F(TabControl, WithoutTabsNothingScrolls) {
  Bind({}, 0);
  EXPECT_TRUE(Tabs->GetKeyPositions().empty());
  Integer max, min, page, step, position;
  Viewport()->GetScrollInfo(max, min, page, step, position);
  EXPECT_EQ(max, -1);
  EXPECT_FALSE(Accessible(u"Viewport"));
  EXPECT_FALSE(Accessible(u"ScrollDown"));
  EXPECT_FALSE(Accessible(u"ScrollUp"));
  // A drop shows the bar at the tab area's origin and creates an item at the end.
  bool accept = false;
  Tabs->DragEnter(nullptr);
  Tabs->DragOver(nullptr, {}, TPoint(150, 10), accept);
  EXPECT_TRUE(accept);
  EXPECT_EQ(Tabs->GetDropInfo().Rect, TRect(0, 0, 2, 20));
  Tabs->DropFiles({u"/a.mp3"}, u"List");
  EXPECT_EQ(Service->Last(), "drop new -1 1 List");
  Tabs->DragLeave(nullptr);
}

TEST_F(TabControl, BindingReadsTabsAndStates) {
  Service->Playing = 2;
  Bind({1, 2, 3, 4, 5}, 2);
  ASSERT_EQ(Tabs->GetTabCount(), 5);
  EXPECT_EQ(Tabs->GetActiveTab(), Tabs->GetTab(1));
  EXPECT_EQ(Tabs->GetPlayingTab(), Tabs->GetTab(1));
  EXPECT_EQ(Tabs->GetTab(4)->Bounds, TRect(400, 0, 500, 20));
  EXPECT_EQ(Tabs->GetKeyPositions(), (std::vector<Integer>{0, 100, 200}));
  // The active tab is painted last, the others from both ends towards it.
  std::vector<TZSETabControlTab*> order;
  for (Integer i : {0, 4, 3, 2, 1}) order.push_back(Tabs->GetTab(i));
  EXPECT_EQ(Tabs->GetPaintOrder(), order);

  // The service's notifications.
  Tabs->ItemAdded(Id(6));
  Tabs->ItemAdded(Id(6));  // known already
  EXPECT_EQ(Tabs->GetTabCount(), 6);
  Tabs->ItemMoved(Id(6), 0);
  EXPECT_EQ(Tabs->GetTab(0)->ID, Id(6));
  EXPECT_EQ(Tabs->GetTab(0)->Bounds.Left, 0);
  Tabs->ItemMoved(Id(99), 0);
  Tabs->ItemRemoved(Id(2));
  EXPECT_EQ(Tabs->GetTabCount(), 5);
  EXPECT_EQ(Tabs->GetActiveTab(), nullptr);
  EXPECT_EQ(Tabs->GetPlayingTab(), nullptr);
  Service->Active = 5;
  Tabs->ItemsChanged(nullptr);
  EXPECT_EQ(Tabs->GetActiveTab(), Tabs->FindTab(Id(5)));
}

TEST_F(TabControl, ViewportServiceAndAnimatedScrolling) {
  Bind({1, 2, 3, 4, 5}, 1);
  Integer max, min, page, step, position;
  Viewport()->GetScrollInfo(max, min, page, step, position);
  EXPECT_EQ(std::vector<Integer>({max, min, page, step, position}), std::vector<Integer>({2, 0, 1, 1, 0}));
  EXPECT_TRUE(Accessible(u"Viewport"));
  EXPECT_FALSE(Accessible(u"ScrollDown"));
  EXPECT_TRUE(Accessible(u"ScrollUp"));

  // The position setter jumps to the key of the index; an index out of range is ignored.
  Integer index = 2;
  Viewport()->SetPosition(index);
  EXPECT_EQ(Tabs->GetViewport(), 200);
  index = 7;
  Viewport()->SetPosition(index);
  EXPECT_EQ(Tabs->GetViewport(), 200);
  EXPECT_TRUE(Accessible(u"ScrollDown"));
  EXPECT_FALSE(Accessible(u"ScrollUp"));

  // ScrollByKey animates linearly over 200 ms.
  Tabs->ScrollByKey(0);
  EXPECT_TRUE(Tabs->IsAnimating());
  Headless::Advance(100);
  EXPECT_NEAR(Tabs->GetViewport(), 150, 10);
  Headless::Advance(150);
  EXPECT_FALSE(Tabs->IsAnimating());
  EXPECT_EQ(Tabs->GetViewport(), 100);

  // Pixels: without AutoAlignTabs the range is the content in pixels.
  Tabs->GetTabsOptions()->SetAutoAlignTabs(false);
  Viewport()->GetScrollInfo(max, min, page, step, position);
  EXPECT_EQ(std::vector<Integer>({max, min, page, step, position}), std::vector<Integer>({500, 0, 300, 5, 100}));
}

TEST_F(TabControl, TabSizesAndPlaces) {
  Bind({1, 2, 3}, 1);
  auto lefts = [&] {
    std::vector<Integer> r;
    for (Integer i = 0; i < Tabs->GetTabCount(); ++i) r.push_back(Tabs->GetTab(i)->Bounds.Left);
    return r;
  };
  Tabs->GetTabsOptions()->SetIndentBetweenTabs(10);
  EXPECT_EQ(lefts(), (std::vector<Integer>{0, 110, 220}));
  // Growing to fill the width: the indents come on top of the shared width.
  Tabs->GetTabsOptions()->SetFillTheWidth(true);
  Tabs->SetBounds(TRect(0, 0, 450, 20));
  EXPECT_EQ(Tabs->GetTab(0)->Bounds.Width() + Tabs->GetTab(1)->Bounds.Width() + Tabs->GetTab(2)->Bounds.Width(), 450);
  Tabs->GetTabsOptions()->SetFillTheWidth(false);
  Tabs->GetTabsOptions()->SetIndentBetweenTabs(0);
  // Sized to the caption: never below the frame, never above AutoSizeMaxWidth.
  Service->Captions[1] = u"x";
  Service->Captions[2] = String(40, u'W');
  Tabs->GetTabsOptions()->SetAutoSize(true);
  EXPECT_EQ(Tabs->GetTab(0)->Bounds.Width(), 100);
  EXPECT_GT(Tabs->GetTab(1)->Bounds.Width(), 200);
  Tabs->GetTabsOptions()->SetAutoSizeMaxWidth(150);
  EXPECT_EQ(Tabs->GetTab(1)->Bounds.Width(), 150);
  EXPECT_EQ(lefts(), (std::vector<Integer>{0, 100, 250}));
  // A column: tabs below one another, the viewport along y.
  Tabs->GetTabsOptions()->SetAutoSize(false);
  Tabs->SetBounds(TRect(0, 0, 100, 50));
  Tabs->SetVerticalLayout(true);
  EXPECT_EQ(Tabs->GetTab(2)->Bounds, TRect(0, 40, 100, 60));
  EXPECT_EQ(Tabs->GetKeyPositions(), (std::vector<Integer>{0, 20}));
  Tabs->ScrollByKey(1);
  Headless::Advance(250);
  EXPECT_EQ(Tabs->TabRect(Tabs->GetTab(1)), TRect(0, 0, 100, 20));
  // The margins of the tab area move the tabs' origin.
  Tabs->GetTabsOffset()->SetValue(TRect(3, 4, 0, 0));
  EXPECT_EQ(Tabs->GetTabArea(), TRect(3, 4, 100, 50));
}

TEST_F(TabControl, AScrollBarFollowsAndScrollsTheViewport) {
  Bind({1, 2, 3, 4, 5}, 1);
  TZSEScrollBar* bar = Create<TZSEScrollBar>(nullptr);
  bar->SetBounds(TRect(0, 0, 100, 10));
  bar->GetBindings()->AddLink(Tabs, u"Viewport", u"Action");
  bar->ReadScrollInfo();
  EXPECT_TRUE(bar->GetEnabled());
  EXPECT_EQ(bar->GetEngine()->GetPosition(), 0);
  // The strip reports its changes: the bar follows.
  Tabs->ScrollByKey(1);
  Headless::Advance(250);
  EXPECT_EQ(bar->GetEngine()->GetPosition(), 1);
  // The bar scrolls the strip, by key positions.
  Integer position = 2;
  bar->ScrollBarScroll(scPosition, position);
  EXPECT_EQ(Tabs->GetViewport(), 200);
  // The strip may go first.
  Free(Tabs);
  Tabs = nullptr;
  bar->ReadScrollInfo();
  Free(bar);
}

TEST_F(TabControl, AColumnTilesItsBackgroundAlongTheColumn) {
  ctltest::SetFrameStrip(Tabs->GetSkin(), 1, 30, 30);
  TZCLSkinImage* image = Tabs->GetSkin()->GetCurrentImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetTiledAreasMode(), tpmHorizontal);
  Tabs->SetVerticalLayout(true);
  EXPECT_EQ(Tabs->GetSkin()->GetCurrentImage()->GetTiledAreasMode(), tpmVertical);
  Tabs->SetVerticalLayout(false);
  EXPECT_EQ(Tabs->GetSkin()->GetCurrentImage()->GetTiledAreasMode(), tpmHorizontal);
}

TEST_F(TabControl, AColumnsDropMarksLieAcross) {
  Tabs->SetBounds(TRect(0, 0, 100, 300));
  Tabs->SetVerticalLayout(true);
  Bind({1, 2, 3}, 1);
  bool accept = false;
  Tabs->DragEnter(nullptr);
  Tabs->DragOver(nullptr, {}, TPoint(50, 38), accept);  // the lower fifth of the second tab
  EXPECT_EQ(Tabs->GetDropInfo().Mode, 2);
  EXPECT_EQ(Tabs->GetDropInfo().Rect, TRect(0, 39, 100, 41));
  Tabs->DragOver(nullptr, {}, TPoint(50, 22), accept);  // its upper fifth
  EXPECT_EQ(Tabs->GetDropInfo().Mode, 1);
  EXPECT_EQ(Tabs->GetDropInfo().Rect, TRect(0, 19, 100, 21));
  EXPECT_EQ(Tabs->GetDropInfo().Points.front(), TPoint(100, 20));
  Tabs->DragOver(nullptr, {}, TPoint(50, 200), accept);  // below the tabs: after the last one
  EXPECT_EQ(Tabs->GetDropInfo().Target, nullptr);
  EXPECT_EQ(Tabs->GetDropInfo().Rect, TRect(0, 59, 100, 61));
  Tabs->DragLeave(nullptr);
}

TEST_F(TabControl, PartlyVisibleTabsAreHiddenUnlessAskedFor) {
  Tabs->SetBounds(TRect(0, 0, 250, 20));
  Bind({1, 2, 3}, 1);
  // The far edge exactly on the viewport's edge is fully visible; a cut tab is not shown.
  EXPECT_EQ(Tabs->TabVisibility(Tabs->GetTab(1)), 2);
  EXPECT_EQ(Tabs->TabVisibility(Tabs->GetTab(2)), 1);
  EXPECT_FALSE(Tabs->IsTabShown(Tabs->GetTab(2)));
  EXPECT_EQ(Tabs->TabAt(TPoint(220, 10), false), nullptr);
  Tabs->GetTabsOptions()->SetShowPartiallyVisibleTabs(true);
  EXPECT_EQ(Tabs->TabAt(TPoint(220, 10), false), Tabs->GetTab(2));
  EXPECT_EQ(Tabs->GetKeyPositions(), (std::vector<Integer>{0, 50}));
}

// Each sorting, with an active tab and without one (a = -1): the order in which tabs are painted,
// and so which of two overlapping tabs takes a click.
TEST_F(TabControl, PaintOrderFollowsTheSortingWithOrWithoutAnActiveTab) {
  const struct {
    TZSETabControlTabsZOrder Sorting;
    Integer Active;  // item number, 0 for none
    std::vector<Integer> Order;  // tab indexes, bottom first
  } cases[] = {
      {tctzFromLeftAndRightToMain, 3, {0, 1, 4, 3, 2}},
      {tctzFromLeftAndRightToMain, 0, {4, 3, 2, 1, 0}},
      {tctzFromLeftToRight, 3, {0, 1, 3, 4, 2}},
      {tctzFromLeftToRight, 0, {0, 1, 2, 3, 4}},
      {tctzFromRightToLeft, 3, {4, 3, 1, 0, 2}},
      {tctzFromRightToLeft, 0, {4, 3, 2, 1, 0}},
  };
  Tabs->GetTabsOptions()->SetIndentBetweenTabs(-20);  // each tab covers 20 pixels of the next
  Bind({1, 2, 3, 4, 5}, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sorting " << static_cast<int>(c.Sorting) << " active " << c.Active);
    Tabs->GetTabsOptions()->SetZOrderSorting(c.Sorting);
    Service->Active = c.Active;
    Tabs->ItemsChanged(nullptr);
    std::vector<TZSETabControlTab*> order;
    for (Integer i : c.Order) order.push_back(Tabs->GetTab(i));
    EXPECT_EQ(Tabs->GetPaintOrder(), order);
    // Tabs 1 and 2 (items 1 and 2) overlap at x 80..99: the one painted later is on top.
    const auto first = std::find(order.begin(), order.end(), Tabs->GetTab(0));
    const auto second = std::find(order.begin(), order.end(), Tabs->GetTab(1));
    EXPECT_EQ(Tabs->TabAt(TPoint(90, 10), false), first > second ? Tabs->GetTab(0) : Tabs->GetTab(1));
  }
}

TEST_F(TabControl, ClicksWheelAndCoreMessage) {
  Bind({1, 2, 3, 4, 5}, 1);
  Tabs->MouseDown(mbLeft, {}, TPoint(150, 10));
  Tabs->MouseUp(mbLeft, {}, TPoint(150, 10));
  EXPECT_EQ(Service->Last(), "activate 2");
  Tabs->MouseDown(mbMiddle, {}, TPoint(250, 10));
  Tabs->MouseUp(mbMiddle, {}, TPoint(250, 10));
  EXPECT_EQ(Service->Last(), "close 3");
  Tabs->MouseDown(mbLeft, TShiftState{ssDouble}, TPoint(50, 10));
  EXPECT_EQ(Service->Last(), "activate 1");
  Service->ClickCloses = true;
  Service->Active = 1;
  Tabs->ItemsChanged(nullptr);
  Tabs->MouseDown(mbLeft, TShiftState{ssDouble}, TPoint(50, 10));
  EXPECT_EQ(Service->Last(), "close 1");

  // The wheel switches to the neighbouring tab; Ctrl+wheel scrolls by a key.
  Service->Active = 2;
  Tabs->ItemsChanged(nullptr);
  EXPECT_EQ(Service->Direction, 0);  // a click picks the tab directly
  Tabs->MouseWheel({}, false);
  EXPECT_EQ(Service->Last(), "activate 3");
  EXPECT_EQ(Service->Direction, 1);
  Tabs->ItemsChanged(nullptr);  // as the service tells of its new active item
  Tabs->MouseWheel({}, true);
  EXPECT_EQ(Service->Last(), "activate 2");
  EXPECT_EQ(Service->Direction, -1);
  Tabs->ItemsChanged(nullptr);
  const size_t calls = Service->Log.size();
  Tabs->MouseWheel(TShiftState{ssCtrl}, false);
  EXPECT_EQ(Service->Log.size(), calls);
  Headless::Advance(250);
  EXPECT_EQ(Tabs->GetViewport(), 100);

  // One tab: the wheel does nothing.
  Tabs->ItemRemoved(Id(1));
  Tabs->ItemRemoved(Id(2));
  Tabs->ItemRemoved(Id(3));
  Tabs->ItemRemoved(Id(4));
  const size_t before = Service->Log.size();
  Tabs->MouseWheel({}, true);
  Tabs->MouseWheel(TShiftState{ssCtrl}, true);
  EXPECT_EQ(Service->Log.size(), before);
}

TEST_F(TabControl, HoverGivesTheTabsHintAndCursor) {
  Bind({1, 2, 3}, 1);
  Tabs->MouseMove({}, TPoint(150, 10));
  EXPECT_EQ(Tabs->GetHotTab(), Tabs->GetTab(1));
  EXPECT_EQ(Tabs->GetCursor(), crHandPoint);
  TZSEHintData data;
  Tabs->GetHint(TPoint(150, 10), data);
  EXPECT_EQ(StringToUTF8(data.Text), "hint 2");
  Tabs->MouseMove({}, TPoint(50, 10));  // the active tab
  EXPECT_EQ(Tabs->GetCursor(), crDefault);
  Tabs->MouseLeave(TPoint());
  EXPECT_EQ(Tabs->GetHotTab(), nullptr);
  // Where no tab is, the control itself is the menu's object.
  Tabs->SetBounds(TRect(0, 0, 400, 20));
  EXPECT_EQ(Tabs->GetPopupComponent(TPoint(350, 10)), Tabs);
  EXPECT_EQ(Tabs->GetPopupComponent(TPoint(50, 10)), nullptr);
  EXPECT_EQ(Tabs->GetDragMode(TPoint(50, 10)), 1);
  EXPECT_EQ(Tabs->GetDragMode(TPoint(350, 10)), 3);
}

TEST_F(TabControl, SkinLoadedShowsTheActiveTabAtOnce) {
  Bind({1, 2, 3, 4, 5}, 5);
  EXPECT_EQ(Tabs->GetViewport(), 0);
  HRESULT result = S_OK;
  Tabs->CoreMessage(0x200F, 0, nullptr, result);
  EXPECT_FALSE(Tabs->IsAnimating());
  EXPECT_EQ(Tabs->GetViewport(), 200);
}

TEST_F(TabControl, FilesDropOntoOrBesideATab) {
  Bind({1, 2, 3}, 1);
  const struct {
    Integer X;
    bool Accept;
    const char* Expected;
  } cases[] = {
      {110, true, "drop new 1 2 Mix"},  // the outer fifth before the second tab
      {150, true, "drop on 2 2"},       // its middle three fifths
      {190, true, "drop new 2 2 Mix"},  // the outer fifth after it
      {250, false, nullptr},            // a tab that takes no files
  };
  Tabs->DragEnter(nullptr);
  for (const auto& c : cases) {
    bool accept = !c.Accept;
    Tabs->DragOver(nullptr, {}, TPoint(c.X, 10), accept);
    EXPECT_EQ(accept, c.Accept) << c.X;
    if (!c.Expected) continue;
    Tabs->DropFiles({u"/a.mp3", u"/b.mp3"}, u"Mix");
    EXPECT_EQ(Service->Last(), c.Expected) << c.X;
  }
  // The edge strip of the control has no target.
  bool accept = false;
  Tabs->DragOver(nullptr, {}, TPoint(150, 2), accept);
  EXPECT_EQ(Tabs->GetDropInfo().Target, nullptr);
  Tabs->DragLeave(nullptr);
  EXPECT_TRUE(Tabs->GetDropInfo().Rect.IsEmpty());
}

TEST_F(TabControl, HoveringADropActivatesTheTab) {
  Bind({1, 2, 3}, 1);
  bool accept = false;
  Tabs->DragEnter(nullptr);
  Tabs->DragOver(nullptr, {}, TPoint(150, 10), accept);
  Headless::Advance(900);
  Tabs->DragOver(nullptr, {}, TPoint(151, 10), accept);  // the same target: the wait goes on
  Headless::Advance(150);
  EXPECT_EQ(Service->Last(), "activate 2");
  Tabs->DragLeave(nullptr);
  Service->Log.clear();
  Headless::Advance(3000);
  EXPECT_TRUE(Service->Log.empty());
}

TEST_F(TabControl, ADragNearAnEndScrolls) {
  Bind({1, 2, 3, 4, 5}, 1);
  bool accept = false;
  Tabs->DragEnter(nullptr);
  Tabs->DragOver(nullptr, {}, TPoint(290, 10), accept);  // in the far strip, 20 pixels deep
  Headless::Advance(199);
  EXPECT_FALSE(Tabs->IsAnimating());
  Headless::Advance(1);
  EXPECT_TRUE(Tabs->IsAnimating());  // one key further every 200 ms, up to the last key
  Headless::Advance(1000);
  EXPECT_EQ(Tabs->GetViewport(), 200);
  Tabs->DragOver(nullptr, {}, TPoint(10, 10), accept);  // the start strip
  Headless::Advance(1000);
  EXPECT_EQ(Tabs->GetViewport(), 0);
  Tabs->DragOver(nullptr, {}, TPoint(150, 10), accept);  // the middle: no scrolling
  Headless::Advance(210);
  EXPECT_EQ(Tabs->GetViewport(), 0);
  Tabs->DragLeave(nullptr);
}

TEST_F(TabControl, DraggingATabMovesIt) {
  Bind({1, 2, 3}, 1);
  auto drag = [&](TPoint To) {
    Tabs->MouseDown(mbLeft, {}, TPoint(50, 10));
    Tabs->MouseMove({ssLeft}, TPoint(70, 10));
    Tabs->MouseMove({ssLeft}, To);
  };
  drag(TPoint(260, 10));
  EXPECT_EQ(Tabs->GetDragState(), 1);
  EXPECT_EQ(Tabs->GetDropInfo().Mode, 2);
  EXPECT_TRUE(Tabs->GetDropInfo().Polygon);
  EXPECT_EQ(Tabs->GetDropInfo().Points.size(), 7u);
  Tabs->MouseUp(mbLeft, {}, TPoint(260, 10));
  EXPECT_EQ(Service->Last(), "move 1 2");
  EXPECT_EQ(Tabs->GetDragState(), 0);

  // Before its right neighbour is where it came from: no indicator, no move.
  Service->Log.clear();
  drag(TPoint(120, 10));
  EXPECT_EQ(Tabs->GetDropInfo().Target, nullptr);
  EXPECT_TRUE(Tabs->GetDropInfo().Rect.IsEmpty());
  Tabs->MouseUp(mbLeft, {}, TPoint(120, 10));
  EXPECT_TRUE(Service->Log.empty());

  // A cancelled drag ends without moving.
  drag(TPoint(260, 10));
  Tabs->Perform(CM_CANCELMODE);
  EXPECT_EQ(Tabs->GetDragState(), 2);
  Tabs->MouseUp(mbLeft, {}, TPoint(260, 10));
  EXPECT_TRUE(Service->Log.empty());

  // A service that keeps its order takes no drags.
  Service->CanMove = false;
  drag(TPoint(260, 10));
  EXPECT_EQ(Tabs->GetDropInfo().Target, nullptr);
  Tabs->MouseUp(mbLeft, {}, TPoint(260, 10));
  EXPECT_TRUE(Service->Log.empty());
}

// Tabs of 60 x 20 at (10, 10) of a shown form.
struct TabControlPaint : ControlsForm {
  TTabSource* Source = nullptr;
  TZSETabControl* Tabs = nullptr;
  void SetUp() override {
    ControlsForm::SetUp();
    Source = Create<TTabSource>(nullptr);
    Tabs = Add<TZSETabControl>(10, 10, TSize(180, 20));
    ctltest::SetFrameStrip(Tabs->GetTabsOptions()->GetSkin(), 8, 60, 20);
  }
  void TearDown() override {
    Free(Tabs);
    Free(Source);
    ControlsForm::TearDown();
  }
  void Bind(Integer Active, Integer Playing) {
    Source->Service->Items = {1, 2, 3};
    Source->Service->Active = Active;
    Source->Service->Playing = Playing;
    Tabs->GetBindings()->AddLink(Source, u"Tabs", u"Action");
    Tabs->ReadService(true);
  }
  Integer Frame(Integer Tab) { return ctltest::FrameOfPixel(Pixel(10 + Tab * 60 + 30, 20)); }
};

TEST_F(TabControlPaint, TabsShowTheFrameOfTheirState) {
  Bind(2, 2);
  Tabs->MouseMove({}, TPoint(150, 10));  // the third tab is hot
  EXPECT_EQ(Frame(0), 0);
  EXPECT_EQ(Frame(1), 5);  // playing active
  EXPECT_EQ(Frame(2), 2);  // hot
  Source->Service->Playing = 3;
  Tabs->ItemsChanged(nullptr);
  EXPECT_EQ(Frame(1), 1);
  EXPECT_EQ(Frame(2), 6);  // playing hot
  ctltest::SetFrameStrip(Tabs->GetTabsOptions()->GetSkin(), 6, 60, 20);
  EXPECT_EQ(Frame(2), 4);  // playing, without its hot frame
  ctltest::SetFrameStrip(Tabs->GetTabsOptions()->GetSkin(), 2, 60, 20);
  EXPECT_EQ(Frame(2), 0);
}

TEST_F(TabControlPaint, OnlyTheTabLeavingTheHotStateFades) {
  Bind(1, 0);
  Tabs->MouseMove({}, TPoint(150, 10));
  EXPECT_EQ(Frame(2), 2);
  Tabs->MouseMove({}, TPoint(90, 10));  // the second tab becomes hot at once
  EXPECT_EQ(Frame(1), 2);
  const Integer red = Integer((Pixel(10 + 150, 20) >> 16) & 0xFF);
  EXPECT_GT(red, 0);  // on its way from frame 2 (red 20) to frame 0
  Headless::Advance(100);
  const Integer halfway = Integer((Pixel(10 + 150, 20) >> 16) & 0xFF);
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 20);
  Headless::Advance(200);
  EXPECT_EQ(Frame(2), 0);
  // Without fading the tab switches at once.
  Tabs->SetAllowFading(false);
  Tabs->MouseMove({}, TPoint(150, 10));
  Tabs->MouseMove({}, TPoint(30, 10));
  EXPECT_EQ(Frame(2), 0);
}

TEST_F(TabControlPaint, ReplacedBackgroundLeavesTheTabsOut) {
  // See-through tabs over an opaque background frame (red 30).
  ctltest::SetFrameStrip(Tabs->GetSkin(), 4, 180, 20);
  Tabs->SetSkinDrawingIndex(3);
  ctltest::SetFrames(Tabs->GetTabsOptions()->GetSkin(), 1, 60, 20, [](Integer, Integer, Integer) {
    return TZCLPixel32{0, 0, 0, 0};
  });
  Source->Service->Items = {1};
  Tabs->GetBindings()->AddLink(Source, u"Tabs", u"Action");
  Tabs->ReadService(true);
  EXPECT_EQ(ctltest::FrameOfPixel(Pixel(40, 20)), 3);
  EXPECT_EQ(ctltest::FrameOfPixel(Pixel(150, 20)), 3);
  Tabs->GetTabsOptions()->SetSkinFillMode(pfmReplace);
  EXPECT_NE(Pixel(40, 20), Pixel(150, 20));
  EXPECT_EQ(ctltest::FrameOfPixel(Pixel(150, 20)), 3);
}

TEST_F(TabControlPaint, DropHighlightIsSeeThrough) {
  Bind(1, 0);
  auto highlight = [&](TAlphaColor Fill) {
    Tabs->GetDragDropIndicator()->SetValue(Fill);
    bool accept = false;
    Tabs->DragEnter(nullptr);
    Tabs->DragOver(nullptr, {}, TPoint(90, 10), accept);  // the middle of the second tab
    const uint32_t pixel = Pixel(100, 20);
    Tabs->DragLeave(nullptr);
    return pixel;
  };
  // Frame 0 is opaque blue; an opaque green highlight is drawn at alpha 50.
  uint32_t p = highlight(0xFF00FF00);
  EXPECT_NEAR(Integer((p >> 8) & 0xFF), 50, 2);
  EXPECT_NEAR(Integer(p & 0xFF), 205, 2);
  // A colour with its own alpha is drawn as it is.
  p = highlight(0x8000FF00);
  EXPECT_NEAR(Integer((p >> 8) & 0xFF), 128, 2);
  EXPECT_NEAR(Integer(p & 0xFF), 127, 2);
  // The 1-pixel outline has the border colour.
  Tabs->GetDragDropIndicatorBorder()->SetValue(0xFFFF0000);
  bool accept = false;
  Tabs->DragEnter(nullptr);
  Tabs->DragOver(nullptr, {}, TPoint(90, 10), accept);
  EXPECT_EQ(Pixel(10 + 60, 20) & 0xFFFFFF, 0xFF0000u);
  Tabs->DragLeave(nullptr);
}

// The page selector over the same service: a hand over its marks, each mark's hint from the
// service, and a click activates the mark's page.
TEST(PageSelectorOnTabs, HandHintAndClickPerPage) {
  TTabSource* source = Create<TTabSource>(nullptr);
  TZSEPageSelector* selector = Create<TZSEPageSelector>(nullptr);
  selector->SetBounds(TRect(0, 0, 40, 10));
  EXPECT_EQ(selector->GetCursorAt(TPoint(5, 5)), crHandPoint);
  source->Service->Items = {1, 2, 3, 4};
  source->Service->Active = 2;
  selector->GetBindings()->AddLink(source, u"Tabs", u"Action");
  selector->ReadService(true);
  ASSERT_EQ(selector->GetPageCount(), 4);
  EXPECT_EQ(selector->GetActiveIndex(), 1);
  selector->SetHint(u"own");
  const struct {
    Integer X;
    const Char* Hint;
  } cases[] = {{0, u"hint 1"}, {15, u"hint 2"}, {39, u"hint 4"}, {60, u"hint 4"}};
  for (const auto& c : cases) {
    TZSEHintData data;
    selector->GetHint(TPoint(c.X, 5), data);
    EXPECT_EQ(data.Text, c.Hint) << c.X;
  }
  selector->MouseDown(mbLeft, {}, TPoint(25, 5));
  EXPECT_EQ(source->Service->Last(), "activate 3");
  // With one page there are no marks: the control's own hint.
  source->Service->Items = {1};
  selector->ReadService(true);
  TZSEHintData data;
  selector->GetHint(TPoint(5, 5), data);
  EXPECT_EQ(data.Text, u"own");
  // The left button is the page switch, never a menu.
  EXPECT_FALSE(selector->HasContextMenu(0));
  EXPECT_FALSE(selector->HasContextMenu(2));
  Free(selector);
  Free(source);
}

}  // namespace
