/*
 * Drives scene windows and checks the named services through which skin elements read and follow
 * them. The fixture makes a plain scene and a main scene for each test; docking, pinning, showing
 * or minimizing them must then change what the services return and which names the clients hear. A
 * design desktop, installed for the whole process, can veto visibility changes, so it is removed
 * before the scenes are freed. Further tests cover captions, focus, and what is kept in XML and in
 * settings. Some of them work on real window handles and the primary monitor.
 */
#include <gtest/gtest.h>

#include "os/OS.Windows.h"
#include "rtl/RTL.Objects.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.h"
#include "zse/engine/ZSE.Scene.h"

#include <algorithm>

#include "zcl/ui/ZCL.UI.Application.h"

namespace {

// A design desktop that refuses visibility changes.
class TRefusingDesktop : public TInterfacedObject, public IZSEDesignDesktop {
  RTL_INTERFACES(TInterfacedObject, IZSEDesignDesktop)
  void Invalidate(TControl*, const TRect&, bool) override {}
  // The veto is the point of this class; the other methods give neutral answers.
  bool CanChangeSceneVisibility(TComponent*) override { return false; }
  TWinControl* GetFormsParent() override { return nullptr; }
  void FormLayoutChanged(TComponent*) override {}
  Integer GetDesignDpi() override { return 96; }
};

// Counts the changes a provider reports per service.
class TCountingClient : public TInterfacedObject, public IZSEBindingClient {
  RTL_INTERFACES(TInterfacedObject, IZSEBindingClient)
 public:
  // Names are kept in the order of arrival, repeats included, so a test can compare the exact
  // sequence. Tests clear the list between steps to tell the notices of one step from those of the
  // next.
  void Changed(TComponent*, const String& ServiceName) override { Names.push_back(ServiceName); }
  std::vector<String> Names;
};

// Gives null both when the scene does not know the name and when no pointer comes back for the
// interface asked for. Adopt takes over the raw pointer that GetService handed out.
template <class I>
IPtr<I> ServiceOf(TZSEScene* Scene, const String& Name) {
  void* out = nullptr;
  if (!Scene->GetService(Name, IIDOf<I>(), &out) || !out) return nullptr;
  return IPtr<I>::Adopt(static_cast<I*>(out));
}

struct SceneFixture : ::testing::Test {
  TZSEScene* Scene = nullptr;
  TZSEScene* Master = nullptr;
  void SetUp() override {
    // The names matter later on: "Playlist" is the fallback caption and the language key, and
    // "Main" is part of the settings keys.
    Scene = TCustomForm::CreateNew<TZSEScene>(nullptr);
    Scene->SetName(u"Playlist");
    Master = TCustomForm::CreateNew<TZSEMainScene>(nullptr);
    Master->SetName(u"Main");
  }
  void TearDown() override {
    // The desktop is shared by the whole process. It goes first, so that it has no say while the
    // scenes are freed and does not reach the next test.
    ZSESetDesignDesktop(nullptr);
    Free(Scene);
    Free(Master);
  }
  // A missing service is recorded as a failure, and the test goes on with -1, which no caller
  // expects as a value.
  Integer ReadInteger(const String& Service) {
    IPtr<IZSEBindingServiceDataInteger> data = ServiceOf<IZSEBindingServiceDataInteger>(Scene, Service);
    EXPECT_TRUE(data);
    return data ? data->GetIntegerValue() : -1;
  }
  IPtr<IZSEBindingServiceAccessibility> Accessibility(const String& Service) {
    return ServiceOf<IZSEBindingServiceAccessibility>(Scene, Service);
  }
};

// The state is 0 for a free scene, 1 for a maximized one and 10 plus the edge for a docked one:
// edge 2 reads 12, edge 1 reads 11. The pin can be used once the scene is docked.
TEST_F(SceneFixture, StateFollowsThePlacement) {
  EXPECT_EQ(ReadInteger(u"State"), 0);
  EXPECT_FALSE(Accessibility(u"Pin")->GetAccessible());
  Scene->DockToEdge(2);
  EXPECT_EQ(ReadInteger(u"State"), 12);
  EXPECT_TRUE(Accessibility(u"Pin")->GetAccessible());
  Scene->DockToEdge(1);
  EXPECT_EQ(ReadInteger(u"State"), 11);
  // Undocking comes first because a docked scene cannot be maximized.
  Scene->Undock();
  Scene->ToggleMaximize();
  EXPECT_EQ(ReadInteger(u"State"), 1);

  // A link of a bindable element reads the same value.
  TZSEComponent* element = Create<TZSEComponent>(nullptr);
  Scene->ToggleMaximize();
  Scene->DockToEdge(2);
  // The first name is the scene's service, the second the element's own end of the link, by which
  // the value is then read.
  element->GetBindings()->AddLink(Scene, u"State", u"DisplayValue");
  Integer value = 0;
  EXPECT_TRUE(element->GetBindings()->GetDataAsInteger(u"DisplayValue", value));
  EXPECT_EQ(value, 12);
  Free(element);
}

TEST_F(SceneFixture, TextureSwitchesWithTheDockingState) {
  TZSELayoutTexture* face = Create<TZSELayoutTexture>();
  face->SetParent(Scene->GetLayout());
  face->GetBindings()->AddLink(Scene, u"State", u"State");
  // Visibility hangs on another scene than the state does. The main scene is not on top yet, so
  // the link hides the texture at once.
  face->GetBindings()->AddLink(Master, u"StayOnTop", u"Visibility");
  EXPECT_EQ(face->GetTextureDrawingState(), 0);
  EXPECT_FALSE(face->GetVisible());
  EXPECT_FALSE(face->CanAutoHide());  // a link decides its visibility
  Scene->DockToEdge(2);
  EXPECT_EQ(face->GetTextureDrawingState(), 12);
  Master->SetStayOnTop(true);
  EXPECT_TRUE(face->GetVisible());
}

TEST_F(SceneFixture, PinnedToTheMaster) {
  TZSEFormMasterFormPin* pin = Scene->GetMasterFormPin();
  pin->SetSide(2);
  pin->SetPinned(true);
  // Port 0 stands for a pin without effect. Once there is a master, side 2 reads as port 3, one
  // more than the side.
  EXPECT_EQ(ReadInteger(u"MasterPort"), 0);  // no master form yet
  Scene->SetMasterForm(Master);
  EXPECT_EQ(ReadInteger(u"MasterPort"), 3);
  EXPECT_EQ(ReadInteger(u"State"), 4);
  // Docking suspends the pin: the port drops to 0, although pin and master are still set.
  Scene->SetDockedState(true);
  EXPECT_EQ(ReadInteger(u"MasterPort"), 0);
  Scene->SetDockedState(false);

  // Kept off the screen's right edge, the scene sits left of its master: the port says so, and a
  // link hears of it.
  IPtr<TCountingClient> client(Create<TCountingClient>());
  Scene->AddClient(client.get());
  const TRect work = Screen->GetPrimaryMonitor()->GetWorkareaRect();
  pin->SetPreventExceedScreenEdges(true);
  Scene->SetBounds(0, 0, 150, 200);
  // The master now touches the right edge of the work area. A scene 150 wide on its right would
  // end at work.Right + 150, so it moves to the other side, with its right edge at work.Right -
  // 300, and the port becomes 1. The master is moved last because that move places the scene.
  Master->SetBounds(work.Right - 300, 100, 300, 200);
  EXPECT_EQ(Scene->GetBoundsRect().Right, work.Right - 300);
  EXPECT_EQ(ReadInteger(u"MasterPort"), 1);
  // Other services may be announced along with it, so the name is searched for and the list is not
  // compared as a whole.
  EXPECT_NE(std::find(client->Names.begin(), client->Names.end(), u"MasterPort"), client->Names.end());
  Scene->RemoveClient(client.get());

  // Freeing the master drops the pin's effect.
  Free(Master);
  // TearDown frees Master as well; the null keeps it from being freed twice.
  Master = nullptr;
  EXPECT_EQ(ReadInteger(u"MasterPort"), 0);
}

// The main scene adds the night-mode service, last, after the services of every scene.
TEST_F(SceneFixture, MaximizeIsUsableWhereTheFormCanBeMaximized) {
  EXPECT_TRUE(Accessibility(u"Maximize")->GetAccessible());
  // A form limited in size, or docked to a screen edge, cannot be maximized.
  Scene->GetConstraints()->SetMaxWidth(300);
  EXPECT_FALSE(Accessibility(u"Maximize")->GetAccessible());
  // A maximum width of 0 means no limit.
  Scene->GetConstraints()->SetMaxWidth(0);
  Scene->DockToEdge(2);
  EXPECT_FALSE(Accessibility(u"Maximize")->GetAccessible());
  Scene->Undock();
  EXPECT_TRUE(Accessibility(u"Maximize")->GetAccessible());
}

TEST_F(SceneFixture, OnlyTheMainSceneHasTheNightModeService) {
  TZSEMainScene* main = dynamic_cast<TZSEMainScene*>(Master);
  ASSERT_NE(main, nullptr);
  // The name is in lower case on purpose: services are found whatever the case. The plain scene is
  // asked below with the usual spelling, so it is not the case that makes it fail there.
  IPtr<IZSEBindingServiceDataBoolean> night = ServiceOf<IZSEBindingServiceDataBoolean>(Master, u"nightmode");
  ASSERT_TRUE(night) << "a skin's link to the main window's night mode finds it";
  EXPECT_EQ(night->GetBooleanValue(), TZCLApplication::IsDarkMode());
  EXPECT_FALSE(ServiceOf<IZSEBindingServiceDataBoolean>(Scene, u"NightMode"));
}

// Execute toggles the visibility, so two calls end where they began. With the refusing desktop
// installed, a third call changes nothing.
TEST_F(SceneFixture, VisibleActionAndPinRespectTheDesignDesktop) {
  Scene->SetSceneVisible(true);
  IPtr<IZSEBindingServiceAction> action = ServiceOf<IZSEBindingServiceAction>(Scene, u"visible");
  ASSERT_TRUE(action);
  action->Execute();
  EXPECT_FALSE(Scene->GetVisible());
  action->Execute();
  EXPECT_TRUE(Scene->GetVisible());

  ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(Create<TRefusingDesktop>()));
  action->Execute();
  EXPECT_TRUE(Scene->GetVisible());
}

TEST_F(SceneFixture, VisibilityPinShowsAndHidesOutsideTheDesigner) {
  // The scene itself is set to show, so it is the link that hides it while the main scene is not
  // on top.
  Scene->SetSceneVisible(true);
  // Bound to another scene's stay-on-top state.
  Scene->GetBindings()->AddLink(Master, u"StayOnTop", u"Visibility");
  EXPECT_FALSE(Scene->GetVisible());
  Master->SetStayOnTop(true);
  EXPECT_TRUE(Scene->GetVisible());
  ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(Create<TRefusingDesktop>()));
  // The bound value turns false, which hid the scene before, but the desktop refuses and it stays
  // visible.
  Master->SetStayOnTop(false);
  EXPECT_TRUE(Scene->GetVisible());
}

// The desktop minimizes or restores the window itself: the scene's state services follow.
TEST_F(SceneFixture, AMinimizeByTheDesktopIsAnnounced) {
  Scene->SetBounds(100, 100, 120, 80);
  Scene->SetSceneVisible(true);
  // Without this check GetHandle could make the window only now, and the minimize would not act on
  // the one shown.
  ASSERT_TRUE(Scene->HandleAllocated());
  IPtr<TCountingClient> client(Create<TCountingClient>());
  Scene->AddClient(client.get());
  // Called on the handle, past the scene's own methods, so the scene has to learn of it from its
  // window.
  ShowWindow(Scene->GetHandle(), SW_MINIMIZE);
  EXPECT_NE(std::find(client->Names.begin(), client->Names.end(), u"State"), client->Names.end());
  // Cleared so that the search after the restore cannot find the notice of the minimize.
  client->Names.clear();
  ShowWindow(Scene->GetHandle(), SW_RESTORE);
  EXPECT_NE(std::find(client->Names.begin(), client->Names.end(), u"State"), client->Names.end());
  Scene->RemoveClient(client.get());
}

TEST_F(SceneFixture, ChangesAreAnnounced) {
  IPtr<TCountingClient> client(Create<TCountingClient>());
  Scene->AddClient(client.get());
  Scene->DockToEdge(3);
  // Comparing the whole list fixes the order too: a notice added, repeated or moved breaks the
  // test.
  EXPECT_EQ(client->Names, (std::vector<String>{u"Maximize", u"State", u"Pin", u"Visible"}));
  client->Names.clear();
  Scene->SetStayOnTop(true);
  EXPECT_EQ(client->Names, std::vector<String>{u"StayOnTop"});
  client->Names.clear();
  Scene->SetWindowShapeState(2);
  EXPECT_EQ(client->Names, std::vector<String>{u"IsLayered"});
  Scene->RemoveClient(client.get());
}

// Without a display name the component name serves. SetDisplayName brings the caption up to date
// by itself, with no call of UpdateCaption.
TEST_F(SceneFixture, CaptionAndDisplayName) {
  EXPECT_EQ(Scene->GetActualDisplayName(), u"Playlist");
  Scene->UpdateCaption();
  EXPECT_EQ(Scene->GetCaption(), u"Playlist");
  Scene->SetDisplayName(u"Queue");
  EXPECT_EQ(Scene->GetCaption(), u"Queue");
}

// A scene named by the language ("Actions") takes the new language's name when it changes.
TEST_F(SceneFixture, TheCaptionFollowsALanguageChange) {
  Scene->UpdateCaption();
  EXPECT_EQ(Scene->GetCaption(), u"Playlist");
  // The key in the "Actions" section is the scene's name. The caption is checked after
  // LangChanged, the call that tells of the new text.
  LangFile()->WriteString(u"Actions", u"Playlist", u"Wiedergabeliste");
  LangFile()->LangChanged();
  EXPECT_EQ(Scene->GetCaption(), u"Wiedergabeliste");
  // The language file is shared with other tests, so the entry is removed. The caption then falls
  // back to the name.
  LangFile()->DeleteKey(u"Actions", u"Playlist");
  LangFile()->LangChanged();
  EXPECT_EQ(Scene->GetCaption(), u"Playlist");
}

// Notice 4 shows a locked menu window whose rule says it should show, without forcing one the
// user hid.
TEST_F(SceneFixture, TheShowNoticeFollowsTheVisibilityRule) {
  Scene->SetBounds(100, 100, 120, 80);
  Scene->SetRegisterInMenu(true);
  Scene->SetLocked(true);
  Scene->SetSceneVisible(false);
  Scene->Notify(ZSEFormNotifyShowEligible, 1);
  EXPECT_FALSE(Scene->GetSceneVisible()) << "the user's choice stays";
  EXPECT_FALSE(Scene->GetVisible());

  Scene->SetSceneVisible(true);
  // SetSceneVisible holds the user's choice, SetVisible acts on the window alone. Together they
  // give a scene that should show but does not, the one state in which the notice has work to do.
  Scene->SetVisible(false);
  ASSERT_TRUE(Scene->ShouldBeVisible());
  Scene->Notify(ZSEFormNotifyShowEligible, 0);
  EXPECT_FALSE(Scene->GetVisible()) << "only with an argument";
  Scene->Notify(ZSEFormNotifyShowEligible, 1);
  EXPECT_TRUE(Scene->GetVisible());
  // Showing by the notice must not leave this flag set.
  EXPECT_FALSE(Scene->GetShowWithoutActivation());
}

// A scene that is focused (a skin element of it took the focus) takes the keys in its own window,
// not in a form docked into it that had them last, and is the focused control of its form.
TEST_F(SceneFixture, AFocusedSceneTakesTheKeysItself) {
  Master->SetBounds(100, 100, 300, 200);
  Master->Show();
  Scene->SetParent(Master);
  Scene->SetBounds(10, 10, 100, 80);
  Scene->Show();
  Scene->SetFocus();
  ASSERT_EQ(GetFocus(), Scene->GetHandle());
  ASSERT_EQ(Master->GetFocusedControl(), Scene);
  // The scene inside had the focus last, and the master must not hand it back there: window focus,
  // focused control and active control all have to name the master.
  Master->SetFocus();
  EXPECT_EQ(GetFocus(), Master->GetHandle());
  EXPECT_EQ(Master->GetFocusedControl(), Master);
  EXPECT_EQ(Screen->GetActiveControl(), Master);
  // Taken out of the master again, since TearDown frees the two one by one.
  Scene->SetParent(nullptr);
}

TEST_F(SceneFixture, PlacementInXml) {
  TZSESchema schema;
  auto* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* node = doc->Add(u"form");
  Scene->GetMasterFormPin()->SetPinned(true);
  Scene->SetRegisterInMenu(true);
  // Not made by the skin manager: neither placement nor menu registration is stored.
  Scene->Save(node, &schema);
  TZCLXMLNode* properties = node->FindNode(u"properties");
  TZCLXMLNode* found = nullptr;
  // The properties node may be absent when there is nothing to store, which counts as not found.
  EXPECT_FALSE(properties && XMLNodeFindByName(properties, u"Placement", found));
  EXPECT_FALSE(properties && XMLNodeFindByName(properties, u"RegisterInMenu", found));

  Scene->SetCreatedBySkinManager(true);
  Scene->GetMasterFormPin()->SetSide(3);
  // Emptied first, so that what is found next can only come from the second save.
  node->Clear();
  Scene->Save(node, &schema);
  properties = node->FindNode(u"properties");
  ASSERT_NE(properties, nullptr);
  ASSERT_TRUE(XMLNodeFindByName(properties, u"Placement", found));
  // The placement is stored as the number of the side. On loading, a valid number both sets the
  // side and turns the pin on.
  EXPECT_EQ(found->GetAttributes()->GetValue(u"value"), u"3");

  TZSEScene* copy = TCustomForm::CreateNew<TZSEScene>(nullptr);
  copy->Load(node, &schema);
  EXPECT_TRUE(copy->GetMasterFormPin()->GetPinned());
  EXPECT_EQ(copy->GetMasterFormPin()->GetSide(), 3);
  EXPECT_TRUE(copy->GetRegisterInMenu());
  Free(copy);

  // A side outside 0..3 leaves the pin alone.
  found->GetAttributes()->SetValueAsInteger(u"value", 7);
  // A fresh scene is used because the first copy was already pinned by the valid value.
  copy = TCustomForm::CreateNew<TZSEScene>(nullptr);
  copy->Load(node, &schema);
  EXPECT_FALSE(copy->GetMasterFormPin()->GetPinned());
  Free(copy);
  Free(doc);
}

// What a skin document keeps of a form comes back; the defaults reset what a document leaves out.
TEST_F(SceneFixture, FormPropertiesRoundTripThroughTheDocument) {
  TZSESchema schema;
  auto* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* node = doc->Add(u"form");
  // Each of these differs from its default, so a value that was not saved or loaded shows up as a
  // mismatch.
  Scene->SetBorderWidth(3);
  Scene->SetCaptionAreaHeight(30);
  Scene->SetSizingHitTestAreaWidth(7);
  Scene->SetSizingHitTestAreaTakeMagnetOffsetsIntoAccount(false);
  Scene->SetMagnetRectOffsets(TRect(5, 4, 3, 2));
  Scene->Save(node, &schema);

  TZSEScene* copy = TCustomForm::CreateNew<TZSEScene>(nullptr);
  copy->Load(node, &schema);
  EXPECT_EQ(copy->GetBorderWidth(), 3);
  EXPECT_EQ(copy->GetCaptionAreaHeight(), 30);
  EXPECT_EQ(copy->GetSizingHitTestAreaWidth(), 7);
  EXPECT_FALSE(copy->GetSizingHitTestAreaTakeMagnetOffsetsIntoAccount());
  EXPECT_EQ(copy->GetMagnetRectOffsets(), TRect(5, 4, 3, 2));
  // The copy still holds the loaded values here, so the checks below show them being put back: 0
  // for border and caption area, 5 for the sizing area, and the magnet offsets counted in again.
  copy->SetSchemaDefaults();
  EXPECT_EQ(copy->GetBorderWidth(), 0);
  EXPECT_EQ(copy->GetCaptionAreaHeight(), 0);
  EXPECT_EQ(copy->GetSizingHitTestAreaWidth(), 5);
  EXPECT_TRUE(copy->GetSizingHitTestAreaTakeMagnetOffsetsIntoAccount());
  Free(copy);
  Free(doc);
}

TEST_F(SceneFixture, SharedSettingsStartUnlockedAndNotOnTop) {
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  Master->SetStayOnTop(true);
  Master->SetLocked(true);
  // The file is empty and both flags are on. A missing key therefore means false and does not keep
  // the current value.
  Master->LoadSettings(ini);
  EXPECT_FALSE(Master->GetStayOnTop());
  EXPECT_FALSE(Master->GetLocked());
  Master->SetLocked(true);
  Master->SaveSettings(ini);
  // The defaults passed are the opposite of what is expected, so a key that was not written fails
  // the check. The key is made of the scene's name and the setting.
  EXPECT_TRUE(ini->ReadBool(u"shared", u"Main.Locked", false));
  EXPECT_FALSE(ini->ReadBool(u"shared", u"Main.StayOnTop", true));
  Free(ini);
}

}  // namespace
