/*
 * Drives the two preimage dialogs and the search path list as a user would, on the headless
 * backend. Modal dialogs block their caller, so TModalDriver installs an idle handler first, and
 * the script then acts on the form from inside its loop. Other tests create a dialog without
 * showing it and call LoadFrom and SaveTo directly. Known formats, the language file, the
 * animation switch and the file chooser host are shared by the tests, so a test that changes one
 * puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "os/OS.Dialogs.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "support/ShownMenu.h"
#include "support/TestSupport.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.Legend.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Folders.Dialog.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Folders.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.Dialog.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.h"
#include "zeph/ui/ZEPH.UI.SearchPathList.h"

namespace {

// Lets unique_ptr release these objects through Free, the way the other tests here release theirs.
struct TFree {
  void operator()(TObject* Obj) const { Free(Obj); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

// The cast is not checked at run time, so ID has to name the factory that creates exactly a T. The
// caller owns the result.
template <class T>
std::unique_ptr<T> NewPreimage(const char16_t* ID) {
  TZEPHPlaylistPreimageFactory* factory = nullptr;
  EXPECT_TRUE(TZEPHPlaylistPreimageRepository::FindFactory(ID, factory));
  return std::unique_ptr<T>(static_cast<T*>(factory->CreatePreimage()));
}

// The saved XML serves as a snapshot: two equal texts mean that no saved setting has changed.
std::string Xml(TZEPHPlaylistCustomPreimage* Preimage) {
  TBytesStream stream;
  Preimage->SaveToStream(&stream);
  return std::string(reinterpret_cast<const char*>(stream.GetBytes().data()), static_cast<size_t>(stream.GetSize()));
}

// Runs Script once on the modal dialog of class T at the first idle moment of its loop, as a
// user would act on the shown form.
template <class T>
struct TModalDriver {
  // The driver has to exist before the dialog is opened, because ExecuteDialog returns only after
  // the dialog has closed. The type T decides which form the script waits for.
  explicit TModalDriver(std::function<void(T*)> AScript) : Script(std::move(AScript)) {
    Application->OnIdle = TIdleEvent(
        this, +[](TModalDriver* D, TObject*, bool& Done) {
          // Asks for further idle calls, so the handler keeps looking until the form is visible.
          Done = false;
          if (D->Ran) return;
          for (Integer i = 0; i < Screen->GetCustomFormCount(); ++i)
            if (T* form = dynamic_cast<T*>(Screen->GetCustomForms(i)); form && form->GetVisible()) {
              // Set before the script runs, as the script may process messages itself and bring
              // the loop back into this handler; the script would otherwise start a second time.
              D->Ran = true;
              D->Script(form);
              return;
            }
        });
  }
  // The handler holds a plain pointer to this driver, so it has to be removed before the driver is
  // gone.
  ~TModalDriver() { Application->OnIdle = nullptr; }
  std::function<void(T*)> Script;
  bool Ran = false;
};

struct FoldersDialog : ::testing::Test {
  void SetUp() override {
    // Audio formats as players register them: mixed case and repeated masks.
    Formats = GetFileManager()->GetKnownFormats()->Register(u"Test audio", u"*.ogg;*.Mp3;*.wav;*.mp3;", zfkAudio);
    Preimage = NewPreimage<TZEPHPlaylistFoldersPreimage>(u"TZEPHPlaylistFoldersPreimage");
    Preimage->GetPaths()->Add(u"/music/a", true);
    Preimage->SetIgnoredExts(u"*.WAV;");
    Preimage->SetSortingTemplate(u"%Artist");
  }
  // The user's edits: a second folder, the first one flat, both options on, other exclusions,
  // sorting off.
  static void Edit(TZEPHPlaylistFoldersPreimageDialog* D) {
    // The first checks make sure that the dialog shows what SetUp stored, since the edits below
    // rely on that state.
    EXPECT_EQ(D->tlPaths->GetCount(), 1);
    EXPECT_EQ(D->edSortTemplate->GetText(), u"%Artist");
    EXPECT_TRUE(D->cbSortTemplate->GetChecked());
    D->tlPaths->AddPath(u"/music/b/", false);
    // Row 0 was loaded as recursive, so one toggle makes it flat.
    D->tlPaths->ToggleRecursive(0);
    D->cbSyncOnChanges->Click();
    D->cbSyncOnStartup->Click();
    // The offered masks are sorted: 0 is *.MP3, 1 is *.OGG and 2 is *.WAV. SetUp stored *.WAV as
    // excluded, so it starts out checked.
    D->edIgnoredExts->GetItems()->GetItem(2)->SetChecked(false);  // *.WAV
    D->edIgnoredExts->GetItems()->GetItem(1)->SetChecked(true);   // *.OGG
    // Sorting starts switched on because a template was stored. One click switches it off, and the
    // edit is disabled with it.
    D->cbSortTemplate->Click();
    EXPECT_FALSE(D->edSortTemplate->GetEnabled());
  }
  // The format list belongs to the shared file manager; a leftover entry would add masks to the
  // dialogs of later tests.
  void TearDown() override { GetFileManager()->GetKnownFormats()->Unregister(Formats); }
  std::unique_ptr<TZEPHPlaylistFoldersPreimage> Preimage;
  TZEPHFileManagerKnownFormatInfo* Formats = nullptr;
};

TEST_F(FoldersDialog, ConfirmedEditsReachThePreimage) {
  TModalDriver<TZEPHPlaylistFoldersPreimageDialog> driver([](TZEPHPlaylistFoldersPreimageDialog* D) {
    Edit(D);
    D->btnOk->Click();
  });
  EXPECT_TRUE(Preimage->ExecuteDialog(nullptr));
  EXPECT_TRUE(driver.Ran);
  TZCLSearchPaths* paths = Preimage->GetPaths();
  ASSERT_EQ(paths->GetCount(), 2);
  // The folder was added as /music/a and comes back with a closing slash.
  EXPECT_EQ(paths->GetPath(0), u"/music/a/");
  EXPECT_FALSE(paths->GetRecursive(0));
  EXPECT_EQ(paths->GetPath(1), u"/music/b/");
  EXPECT_FALSE(paths->GetRecursive(1));
  EXPECT_TRUE(Preimage->GetAutoSyncOnChanges());
  EXPECT_TRUE(Preimage->GetAutoSyncOnStartup());
  // *.WAV was unchecked and *.OGG checked, so only the second is left, with the closing semicolon
  // of the stored form.
  EXPECT_EQ(Preimage->GetIgnoredExts(), u"*.OGG;");
  // Edit leaves the template's text alone; switching the option off is what stores an empty
  // template.
  EXPECT_EQ(Preimage->GetSortingTemplate(), u"");
}

TEST_F(FoldersDialog, EscapeAfterEditingChangesNothing) {
  const std::string before = Xml(Preimage.get());
  TModalDriver<TZEPHPlaylistFoldersPreimageDialog> driver([](TZEPHPlaylistFoldersPreimageDialog* D) {
    Edit(D);
    // Goes through the keyboard, so this also covers that Escape closes the dialog as cancelled.
    Headless::KeyPress(VK_ESCAPE);
  });
  EXPECT_FALSE(Preimage->ExecuteDialog(nullptr));
  EXPECT_TRUE(driver.Ran);
  EXPECT_EQ(Xml(Preimage.get()), before);
}

TEST_F(FoldersDialog, OkNeedsAFolderAndEnterDoesNothingWhileItIsOff) {
  Preimage->GetPaths()->Clear();
  // The script only records what it sees; the values are compared after the dialog has closed, in
  // the order they were taken.
  std::vector<bool> enabled;
  TModalDriver<TZEPHPlaylistFoldersPreimageDialog> driver([&](TZEPHPlaylistFoldersPreimageDialog* D) {
    enabled.push_back(D->btnOk->GetEnabled());
    Headless::KeyPress(VK_RETURN);  // the disabled default button ignores it
    // The key has to be handled before the modal result is read, otherwise the check would pass
    // without testing anything.
    Headless::RunUntilIdle();
    enabled.push_back(D->GetModalResult() == mrNone);
    D->tlPaths->AddPath(u"/music/c/", true);
    enabled.push_back(D->btnOk->GetEnabled());
    D->tlPaths->DeleteAll();
    enabled.push_back(D->btnOk->GetEnabled());
    D->btnCancel->Click();
  });
  EXPECT_FALSE(Preimage->ExecuteDialog(nullptr));
  // In order: OK is off without a folder, the dialog is still open after Enter, OK turns on with
  // the first folder, and it turns off again when the list is emptied.
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(Preimage->GetPaths()->GetCount(), 0);
}

std::vector<String> ItemTexts(TZCLCheckComboBox* Box) {
  std::vector<String> texts;
  for (Integer i = 0; i < Box->GetItems()->GetCount(); ++i) texts.push_back(Box->GetItems()->GetItem(i)->GetText());
  return texts;
}

TEST_F(FoldersDialog, AddBrowsesFromTheLastFolderAndTheButtonsFollowTheList) {
  // Without animations the windows reach their final state at once. The switch is global and is
  // set back at the end.
  UIAnimationsEnabled = false;
  const std::string dir = TempDir() + "/preimage-add";
  std::filesystem::create_directories(dir + "/a/b");
  const String a = UTF8ToString(dir + "/a/");
  TOwned<TZEPHPlaylistFoldersPreimageDialog> dialog(
      TCustomForm::CreateNew<TZEPHPlaylistFoldersPreimageDialog>(nullptr));
  dialog->LoadFrom(Preimage.get());
  EXPECT_TRUE(dialog->btnAdd->GetEnabled());
  // The one loaded folder is not selected, so there is nothing for this button to delete yet.
  EXPECT_FALSE(dialog->btnDeleteSelected->GetEnabled());
  EXPECT_TRUE(dialog->btnDeleteAll->GetEnabled());
  // Given without a closing slash; the browser starts here and returns the folder with one.
  dialog->tlPaths->LastPath = UTF8ToString(dir + "/a");
  // The key is queued before the click, because the click opens the modal folder browser and
  // returns only once that has closed.
  Headless::KeyPress(VK_RETURN);  // OK in the folder browser: the focused folder, recursive
  dialog->btnAdd->Click();
  ASSERT_EQ(dialog->tlPaths->GetCount(), 2);
  EXPECT_EQ(dialog->tlPaths->GetPath(1), a);
  EXPECT_TRUE(dialog->tlPaths->GetRecursive(1));
  EXPECT_EQ(dialog->tlPaths->LastPath, a);
  dialog->tlPaths->SetSelected(0, true);
  EXPECT_TRUE(dialog->btnDeleteSelected->GetEnabled());
  dialog->btnDeleteSelected->Click();
  ASSERT_EQ(dialog->tlPaths->GetCount(), 1);
  // Emptying the list also takes away OK, as a preimage needs at least one folder.
  dialog->btnDeleteAll->Click();
  EXPECT_FALSE(dialog->btnDeleteAll->GetEnabled());
  EXPECT_FALSE(dialog->btnOk->GetEnabled());
  // Insert on the list browses as well.
  Headless::KeyPress(VK_RETURN);
  // The Enter queued just before answers the browser that this key opens. SendMessage returns
  // after the key has been handled, so the list can be checked right away.
  SendMessage(dialog->tlPaths->GetHandle(), WM_KEYDOWN, VK_INSERT, 0);
  ASSERT_EQ(dialog->tlPaths->GetCount(), 1);
  EXPECT_EQ(dialog->tlPaths->GetPath(0), a);
  // The next dialog starts browsing where this one ended.
  dialog.reset();
  // The old dialog is destroyed in a step of its own. In a single reset the new one would be
  // created first, before the old one had ended and left its last folder behind.
  dialog.reset(TCustomForm::CreateNew<TZEPHPlaylistFoldersPreimageDialog>(nullptr));
  EXPECT_EQ(dialog->tlPaths->LastPath, a);
  UIAnimationsEnabled = true;
}

TEST_F(FoldersDialog, ExcludedTypesOfferTheKnownMasksAndKeepStoredOnesItDoesNotKnow) {
  TOwned<TZEPHPlaylistFoldersPreimageDialog> dialog(
      TCustomForm::CreateNew<TZEPHPlaylistFoldersPreimageDialog>(nullptr));
  const std::vector<String> offered = ItemTexts(dialog->edIgnoredExts);
  // SetUp registers four masks, two of which differ only in case. They come out as three, in upper
  // case and sorted.
  EXPECT_EQ(offered, (std::vector<String>{u"*.MP3", u"*.OGG", u"*.WAV"}));  // playlists are not offered

  // A lower-case known mask and a mask of a format no longer known both survive OK.
  Preimage->SetIgnoredExts(u"*.xyz;*.mp3;");
  dialog->LoadFrom(Preimage.get());
  // The known mask takes the spelling and place of the offered list; the unknown one follows,
  // spelled as it was stored.
  EXPECT_EQ(dialog->edIgnoredExts->GetText(), u"*.MP3;*.xyz;");
  dialog->SaveTo(Preimage.get());
  EXPECT_EQ(Preimage->GetIgnoredExts(), u"*.MP3;*.xyz;");
}

namespace {
// Leaves the legend's menu loop on its first idle turn.
struct TMenuCloser {
  // Must exist before the click that opens the menu, because that click returns only when the menu
  // loop has ended.
  TZCLPopupMenu* Menu;
  explicit TMenuCloser(TZCLPopupMenu* AMenu) : Menu(AMenu) { Application->OnIdle = TIdleEvent(this, &TMenuCloser::Idle); }
  ~TMenuCloser() { Application->OnIdle = nullptr; }
  void Idle(TObject*, bool& Done) {
    Done = false;
    // The window appears before its loop can be ended, so the idle turns pass without effect until
    // both are there.
    if (TZCLMenuPopupWindow* w = Menu->GetMenuWindow(); w != nullptr && w->GetLooper() != nullptr)
      w->GetLooper()->CloseMenu(nullptr);
  }
};
}  // namespace

TEST_F(FoldersDialog, TheTemplateButtonOpensTheLegendThatTypesIntoTheEdit) {
  TOwned<TZEPHPlaylistFoldersPreimageDialog> dialog(
      TCustomForm::CreateNew<TZEPHPlaylistFoldersPreimageDialog>(nullptr));
  dialog->LoadFrom(Preimage.get());
  // The edit is emptied so that the text typed by the legend can be compared exactly.
  dialog->edSortTemplate->SetText(u"");
  TZCLEditButton* button = dialog->edSortTemplate->GetButtons()->GetItem(0);
  ASSERT_TRUE(button->OnClick);
  TMenuCloser closer(TZEPHFileInfoFormatterLegend::Instance());
  button->OnClick(button);
  TZEPHFileInfoFormatterLegend* legend = TZEPHFileInfoFormatterLegend::Instance();
  EXPECT_EQ(legend->GetTarget(), dialog->edSortTemplate);
  // Held in a std::function because it calls itself for the submenus. Items are recognised by
  // their hint, and null means that no level has one that matches.
  std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* Parent) -> TMenuItem* {
    for (Integer i = 0; i < Parent->GetCount(); ++i) {
      if (Parent->GetItem(i)->GetHint() == u"%Title") return Parent->GetItem(i);
      if (TMenuItem* found = find(Parent->GetItem(i))) return found;
    }
    return nullptr;
  };
  TMenuItem* title = find(legend->GetItems());
  ASSERT_NE(title, nullptr);
  // The menu loop is over by now, but the legend still has its target, so a click on an item types
  // into the edit.
  title->Click();
  EXPECT_EQ(dialog->edSortTemplate->GetText(), u"%Title");
  dialog.reset();
  // The legend is a single shared object that outlives the dialog, so it has to forget the edit
  // when that is destroyed.
  EXPECT_EQ(legend->GetTarget(), nullptr);
}

TEST_F(FoldersDialog, TextsComeFromTheLanguageFile) {
  // The texts have to be in place before the dialog is created, as it takes its captions while it
  // is being built.
  TZCLLocalization* lang = LangFile();
  lang->WriteString(u"ZEPHPlaylistFoldersPreimageDialog", u"pcpSettings", u"Einstellungen");
  lang->WriteString(u"ZEPHPlaylistFoldersPreimageDialog", u"cbSyncOnStartup", u"Beim Start");
  lang->WriteString(u"ZEPHSearchPathList", u"acAdd", u"Hinzu...");
  lang->WriteString(u"ZEPHSearchPathList", u"colRecursive", u"Rekursiv");
  lang->WriteString(u"OptionsFrameSort", u"L1", u"Sortierhinweis");
  TOwned<TZEPHPlaylistFoldersPreimageDialog> dialog(
      TCustomForm::CreateNew<TZEPHPlaylistFoldersPreimageDialog>(nullptr));
  // The sections are removed right after the creation and before the checks, which keeps them out
  // of the other tests. The dialog already has its texts.
  for (const char16_t* section : {u"ZEPHPlaylistFoldersPreimageDialog", u"ZEPHSearchPathList", u"OptionsFrameSort"})
    lang->DeleteSection(section);
  EXPECT_EQ(dialog->pcpSettings->GetCaption(), u"Einstellungen");
  EXPECT_EQ(dialog->cbSyncOnStartup->GetCaption(), u"Beim Start");
  // The button shows the caption from the path list's section, not one from the dialog's own.
  EXPECT_EQ(dialog->btnAdd->GetCaption(), u"Hinzu...");
  EXPECT_EQ(dialog->tlPaths->GetColumnCaption(1), u"Rekursiv");
  EXPECT_EQ(dialog->tlPaths->GetAction(1)->GetCaption(), u"Delete");  // absent key: own text
  EXPECT_EQ(dialog->L1->GetCaption(), u"Sortierhinweis");
}

TEST(SearchPathList, KeepsEachFolderOnceAndReportsChanges) {
  TOwned<TZEPHSearchPathList> list(Create<TZEPHSearchPathList>(nullptr));
  Integer modified = 0;
  // The plus turns the lambda into a plain function pointer; the event passes the address of the
  // counter as its first argument.
  list->OnModified = TNotifyEvent(&modified, +[](Integer* M, TObject*) { ++*M; });
  list->AddPath(u"/m/a/", true);
  // The second call changes nothing: the row keeps its recursive flag, and no change is reported.
  list->AddPath(u"/m/a/", false);  // already listed
  list->AddPath(u"/m/b/", false);
  // Of the three names only /proc is taken, as a recursive folder. The second does not exist, and
  // the third is already listed.
  list->DropFiles({u"/proc", u"/no/such/folder", u"/m/a/"});
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_TRUE(list->GetRecursive(0));
  EXPECT_EQ(list->GetPath(2), u"/proc");
  EXPECT_TRUE(list->GetRecursive(2));
  // Two added folders and one drop make three reports. Deleting two selected rows below counts as
  // one more.
  EXPECT_EQ(modified, 3);
  list->SetSelected(0, true);
  list->SetSelected(2, true);
  list->DeleteSelected();
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetPath(0), u"/m/b/");
  EXPECT_EQ(modified, 4);
}

TEST(SearchPathList, PublishesItsOptionsAndEventsAndKeepsFoldersDifferingInCase) {
  // The class can be found by its name, which streaming a form needs in order to create the list.
  EXPECT_EQ(GetClass(u"TZEPHSearchPathList"), TZEPHSearchPathList::StaticClass());
  TOwned<TZEPHSearchPathList> list(Create<TZEPHSearchPathList>(nullptr));
  PPropInfo columns = GetPropInfo(list.get(), u"ShowColumns");
  ASSERT_NE(columns, nullptr);
  EXPECT_TRUE(columns->HasDefault());
  // Boolean properties are handled as ordinals here, so 1 means that headers are shown by default.
  EXPECT_EQ(columns->Default, 1);
  EXPECT_EQ(GetOrdProp(list.get(), columns), 1);
  // Written through the property and read back through the getter, which shows that both reach the
  // same setting.
  SetOrdProp(list.get(), columns, 0);
  EXPECT_FALSE(list->GetShowColumns());
  EXPECT_NE(GetPropInfo(list.get(), u"OnModified"), nullptr);
  EXPECT_NE(GetPropInfo(list.get(), u"OnUpdated"), nullptr);
  list->AddPath(u"/m/Rock/", true);
  list->AddPath(u"/m/rock/", false);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetPath(1), u"/m/rock/");
}

TEST(SearchPathList, TheFlagColumnIsNarrowWithoutHeadersAndAClickOnItToggles) {
  UIAnimationsEnabled = false;
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(100, 100, 400, 300);
  auto* list = Create<TZEPHSearchPathList>(form.get());
  list->SetParent(form.get());
  list->SetBounds(0, 0, 300, 200);
  ASSERT_EQ(list->GetColumns()->GetCount(), 2);
  TZCLTreeListColumn* flag = (*list->GetColumns())[1];
  EXPECT_FALSE(flag->GetCanResize());
  EXPECT_EQ(flag->GetTextAlign(), taCenter);
  EXPECT_TRUE(list->GetOptionsBehavior()->GetDropTarget());
  EXPECT_TRUE(list->GetOptionsSelection()->GetMultiSelect());
  for (const bool show : {false, true}) {
    list->SetShowColumns(show);
    EXPECT_EQ(list->GetOptionsView()->GetColumns()->GetVisible(), show);
    // With headers the column is 75 wide to hold its caption; without them 24 is enough for the
    // flag.
    EXPECT_EQ(flag->GetWidth(), show ? 75 : 24);
  }

  Integer modified = 0;
  list->OnModified = TNotifyEvent(&modified, +[](Integer* M, TObject*) { ++*M; });
  list->AddPath(u"/m/a/", false);
  form->Show();
  Headless::RunUntilIdle();
  // The first point of the flag column that hits the row.
  const Integer x = list->GetClientWidth() - 12;
  // The search goes down past the header until it meets the first row. The limit of 100 keeps it
  // from running forever if the row is not there.
  Integer y = 0;
  while (y < 100 && list->ObjectAtPos(x, y) != list->GetRootNode()->GetChild(0)) ++y;
  ASSERT_LT(y, 100);
  // Two points further down, the click is clear of the row's upper edge. Clicks take screen
  // coordinates, hence the conversion.
  Headless::Click(list->ClientToScreen(TPoint(x, y + 2)));
  Headless::RunUntilIdle();
  EXPECT_TRUE(list->GetRecursive(0));
  // Adding the folder was the first change, and the toggle by mouse is the second.
  EXPECT_EQ(modified, 2);
  UIAnimationsEnabled = true;
}

// A right-click on the list shows its menu of folder commands, which Escape closes.
TEST(SearchPathList, ARightClickShowsTheFolderCommands) {
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(100, 100, 400, 300);
  auto* list = Create<TZEPHSearchPathList>(form.get());
  list->SetParent(form.get());
  list->SetBounds(0, 0, 300, 200);
  list->AddPath(u"/m/a/", false);
  form->Show();
  Headless::RunUntilIdle();
  // Set up before the click, so that it is ready when the menu opens and can keep its items after
  // the menu has closed.
  TShownMenu shown(list);
  Headless::Click(list->ClientToScreen(TPoint(40, 100)), TMouseButton::Right);
  Headless::RunUntilIdle();
  std::vector<String> captions;
  for (TMenuItem* item : shown.Items) captions.push_back(item->GetCaption());
  EXPECT_EQ(captions, (std::vector<String>{u"Add...", u"Delete", u"Delete All"}));
  EXPECT_EQ(ShownMenuWindow(list), nullptr);
  // Opening the menu and leaving it runs none of its commands, so the folder is still there.
  EXPECT_EQ(list->GetCount(), 1);
}

struct PlaylistDialog : ::testing::Test {
  void SetUp() override {
    Preimage = NewPreimage<TZEPHPlaylistBasedPreimage>(u"TZEPHPlaylistBasedPreimage");
    Preimage->SetURI(u"/music/list.m3u");
  }
  std::unique_ptr<TZEPHPlaylistBasedPreimage> Preimage;
};

TEST_F(PlaylistDialog, TheSourceDecidesWhatMayBeConfirmedAndWatched) {
  struct TCase {
    const char16_t* Text;
    // An empty source cannot be confirmed. Watching for changes is ruled out only for a web
    // address, so it stays possible while the text is empty.
    bool CanConfirm, CanWatch;
  };
  const TCase cases[] = {
      {u"", false, true},
      {u"http://example.org/list.m3u", true, false},
      {u"/music/other.pls", true, true},
  };
  TOwned<TZEPHPlaylistPreimageDialog> dialog(TCustomForm::CreateNew<TZEPHPlaylistPreimageDialog>(nullptr));
  dialog->LoadFrom(Preimage.get());
  EXPECT_EQ(dialog->edFileURI->GetText(), u"/music/list.m3u");
  for (const TCase& c : cases) {
    // The distance from the start of the array is the row number shown when a check fails.
    SCOPED_TRACE(&c - cases);
    dialog->edFileURI->SetText(c.Text);
    EXPECT_EQ(dialog->B1->GetEnabled(), c.CanConfirm);
    EXPECT_EQ(dialog->CB2->GetEnabled(), c.CanWatch);
  }
}

TEST_F(PlaylistDialog, ConfirmedEditsReachThePreimageAndCancelKeepsThem) {
  // The cancelled pass comes first and has to leave the preimage as it was, so the confirmed pass
  // starts from the same state. Both options are off at that point, and one click each turns them
  // on.
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    const std::string before = Xml(Preimage.get());
    TModalDriver<TZEPHPlaylistPreimageDialog> driver([confirm](TZEPHPlaylistPreimageDialog* D) {
      D->edFileURI->SetText(u"/music/other.m3u");
      D->CB1->Click();
      D->CB2->Click();
      D->cbSortTemplate->Click();
      D->edSortTemplate->SetText(u"%Title");
      if (confirm)
        D->B1->Click();
      else
        Headless::KeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(Preimage->ExecuteDialog(nullptr), confirm);
    EXPECT_TRUE(driver.Ran);
    if (!confirm) {
      EXPECT_EQ(Xml(Preimage.get()), before);
      continue;
    }
    EXPECT_EQ(Preimage->GetURI(), u"/music/other.m3u");
    EXPECT_TRUE(Preimage->GetAutoSyncOnStartup());
    EXPECT_TRUE(Preimage->GetAutoSyncOnChanges());
    EXPECT_EQ(Preimage->GetSortingTemplate(), u"%Title");
  }
}

TEST_F(PlaylistDialog, OnlyADroppedPlaylistFileIsTaken) {
  TOwned<TZEPHPlaylistPreimageDialog> dialog(TCustomForm::CreateNew<TZEPHPlaylistPreimageDialog>(nullptr));
  dialog->LoadFrom(Preimage.get());
  // The first file decides: a playlist in second place is not taken, and the old source stays. In
  // the next drop the playlist comes first, and the text file after it does no harm.
  dialog->FilesDropped({u"/music/song.txt", u"/music/dropped.m3u"});
  EXPECT_EQ(dialog->edFileURI->GetText(), u"/music/list.m3u");
  dialog->FilesDropped({u"/music/dropped.pls", u"/music/song.txt"});
  EXPECT_EQ(dialog->edFileURI->GetText(), u"/music/dropped.pls");
}

// Answers the file chooser with one file and keeps what it was asked.
class TChooser : public TFileChooserHost {
 public:
  // The request is stored outside this object, because ownership of the host passes to
  // InstallFileChooserHost while the test still needs to read what was asked.
  explicit TChooser(TFileChooserRequest* ARequest) : FRequest(ARequest) {}
  TFileChooserAnswer Run(const TFileChooserRequest& Request) override {
    *FRequest = Request;
    return {TFileChooserOutcome::Chosen, {u"/music/chosen.xspf"}, 1};
  }

 private:
  TFileChooserRequest* FRequest;
};

TEST_F(PlaylistDialog, BrowsingOffersPlaylistFilesAndTheTemplateButtonOpensTheLegend) {
  TOwned<TZEPHPlaylistPreimageDialog> dialog(TCustomForm::CreateNew<TZEPHPlaylistPreimageDialog>(nullptr));
  dialog->LoadFrom(Preimage.get());
  EXPECT_EQ(dialog->B1->GetCaption(), TZCLDialogsStrs::ButtonCaptions[dbOK]);
  EXPECT_EQ(dialog->B2->GetCaption(), TZCLDialogsStrs::ButtonCaptions[dbCancel]);
  EXPECT_FALSE(dialog->L1->GetCaption().empty());
  EXPECT_FALSE(dialog->L2->GetEnabled());

  TFileChooserRequest request;
  // The host that was installed before is kept, to be put back after the last browsing.
  auto previous = InstallFileChooserHost(std::make_unique<TChooser>(&request));
  dialog->edFileURI->GetButtons()->GetItem(0)->OnClick(nullptr);
  EXPECT_EQ(dialog->edFileURI->GetText(), u"/music/chosen.xspf");
  // Only the name is proposed, without the folder /music.
  EXPECT_EQ(request.FileName, u"list.m3u");
  bool offersM3U = false, offersAudio = false;
  for (const TFileChooserFilter& f : request.Filters) {
    // A filter may hold several masks in one text, so the mask is searched for inside it.
    offersM3U = offersM3U || f.Patterns.find(u"*.m3u") != String::npos;
    offersAudio = offersAudio || f.Patterns.find(u"*.mp3") != String::npos;
  }
  EXPECT_TRUE(offersM3U);
  EXPECT_FALSE(offersAudio);

  // An address is not proposed as a file name.
  dialog->edFileURI->SetText(u"http://example.org/list.m3u");
  dialog->BrowseForFile();
  // The chooser is replaced before the last check; the request outlives it and still holds the
  // second question.
  InstallFileChooserHost(std::move(previous));
  EXPECT_EQ(request.FileName, u"");

  // The loaded preimage has no sorting template, so sorting is switched on before its button is
  // used.
  dialog->cbSortTemplate->Click();
  // Installed before the click, as the legend's menu loop would otherwise have nothing to end it.
  TMenuCloser closer(TZEPHFileInfoFormatterLegend::Instance());
  dialog->edSortTemplate->GetButtons()->GetItem(0)->OnClick(nullptr);
  EXPECT_EQ(TZEPHFileInfoFormatterLegend::Instance()->GetTarget(), dialog->edSortTemplate);
}

}  // namespace
