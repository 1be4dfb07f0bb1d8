// Projects one after another in the running editor: File > New and Open start from nothing of the
// project before, and an open that fails leaves the editor as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/OS.Files.h"
#include "os/OS.Taskbar.h"
#include "program/ProgramFixture.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/dialogs/TextureTestImages.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.LocalizationsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ProjectTestSupport.h"
#include "zephse/project/ZEPHSE.Clipboard.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.ScrollBar.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/providers/ZSE.Providers.Actions.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

// The loaded project as a save writes it: each file's bytes by its name, and the details.
using TImage = std::map<String, TBytesVec>;
TImage Saved(TZEPHSEProjectManager* Project) {
  TOwned<TZSESkin> skin(Project->CreateSkin(TZSESkinResources::StaticClass()), &Free);
  TImage image;
  for (Integer i = 0; i < skin->GetFiles()->GetCount(); ++i)
    image[skin->GetFiles()->GetItem(i)->GetFileName()] = FileBytes(skin->GetFiles()->GetItem(i));
  const TZSESkinDetails* details = SkinManager()->GetDetails();
  const String text = details->GetName() + u"|" + details->GetAuthor() + u"|" + details->GetDescription();
  image[u"<details>"] = TBytesVec(reinterpret_cast<const Byte*>(text.data()),
                                  reinterpret_cast<const Byte*>(text.data() + text.size()));
  return image;
}

// The files that differ between two images, each shown around its first difference.
std::string Differences(const TImage& Expected, const TImage& Actual) {
  auto text = [](const TImage& Image, const String& Name) {
    auto it = Image.find(Name);
    if (it == Image.end()) return std::string("<none>");
    std::string printable;
    for (Byte b : it->second)
      if (b >= 32 && b < 127) printable += char(b);
    return printable;
  };
  std::string out;
  std::map<String, bool> names;
  for (const auto& [name, data] : Expected) names[name] = true;
  for (const auto& [name, data] : Actual) names[name] = true;
  for (const auto& [name, seen] : names) {
    auto a = Expected.find(name), b = Actual.find(name);
    if (a != Expected.end() && b != Actual.end() && a->second == b->second) continue;
    const std::string x = text(Expected, name), y = text(Actual, name);
    size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
    const size_t from = at > 200 ? at - 200 : 0;
    out += StringToUTF8(name) + ":\n  expected ..." + x.substr(from, 400) + "\n  actual   ..." + y.substr(from, 400) + "\n";
  }
  return out;
}

// A generation-5 project of the given files, each (name, kind, content).
struct TProjectFile {
  const Char* Name;
  TZSESkinFileKind Kind;
  std::string Data;
};
void WriteProject(const String& FileName, const std::vector<TProjectFile>& Files) {
  TOwned<TZSESkin> skin = Make<TZSESkin>();
  skin->GetDetails()->SetVersion(SkinEngineVersion);
  for (const TProjectFile& f : Files) AddFile(skin.get(), f.Name, f.Kind, f.Data);
  TFileStream stream(FileName, fmCreate);
  TZEPHSEProjectFormat::StaticClass()->Save(&stream, skin.get(), {});
}

// A small project a designer wrote by hand: a schema with one form of one property, its layout a
// container, editor data of its own shape, a language file and a script.
std::vector<TProjectFile> HandWritten(const std::string& Layout = "<item class=\"Container\"/>") {
  return {{u"Schema", sfkDocument,
           "<skin><forms><form name=\"ZEPHMainForm\"><properties><property name=\"Caption\" value=\"Hand\"/>"
           "</properties></form></forms></skin>"},
          {u"ZEPHMainForm", sfkDocument, Layout},
          {u"SkinEditor", sfkDocument, "<editor><guidelines/><todo text=\"\"/></editor>"},
          {u"English", sfkIni, "[Main]\r\nTitle=Hand\r\n"},
          {u"Main", sfkScript, "procedure OnLoad;\r\nbegin\r\nend;\r\n"}};
}

// An older project of the given files, each named with its kind's extension: generation 4 holds
// the skin version and a details block behind its length, generation 3 of the second layout
// (version byte 2) the details block only, of the first layout (version byte 1) neither.
TBytesVec OlderProject(Byte Version, const std::vector<std::pair<String, std::string>>& Files,
                       Cardinal SkinVersion = 0) {
  TBytesVec body;
  if (Version >= 2) {
    const TBytesVec record = DetailsRecord(u"Older", u"", u"");
    PutInt(body, Cardinal(record.size()));
    body.insert(body.end(), record.begin(), record.end());
  }
  PutInt(body, Cardinal(Files.size()));
  for (const auto& [name, data] : Files) {
    PutText(body, name);
    PutInt(body, Cardinal(data.size()));
    PutData(body, data);
  }
  return OldProject(Version, body, SkinVersion);
}

// Counts its runs in the skin's custom settings and captions the button "Play".
constexpr const Char* LoadedScript =
    u"procedure Execute(Sender: TComponent);\r\n"
    u"begin\r\n"
    u"  ConfigSet('Runs', ConfigGet('Runs', 0) + 1);\r\n"
    u"  FindObject('Play').Set('Caption', 'Loaded');\r\n"
    u"end;";

struct ProjectsTest : TProgramTest {
  TZEPHSEProjectManager* Project() const { return Windows.MainForm->GetProject(); }
  TZEPHSEMainForm* Main() const { return Windows.MainForm; }
  static TZSEMainScene* MainScene() { return dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm")); }
  String FirstTab() const {
    TZCLTabsList* tabs = Main()->DesktopTabs->GetTabs();
    return tabs->GetCount() > 0 ? tabs->GetTab(0)->GetCaption() : String(u"<no tab>");
  }
  // The rows of the structure tree as they show: each caption, indented by its level, with a mark
  // when the row is open.
  std::vector<String> TreeRows() const {
    std::vector<String> rows;
    std::function<void(TZCLTreeListNode*, const String&)> add = [&](TZCLTreeListNode* Node, const String& Indent) {
      for (Integer i = 0; i < Node->GetChildrenCount(); ++i) {
        TZCLTreeListNode* child = Node->GetChild(i);
        rows.push_back(Indent + child->GetValue(0) + (child->GetExpanded() ? u" +" : u""));
        if (child->GetExpanded()) add(child, Indent + u"  ");
      }
    };
    add(Main()->tvStructure->GetRootNode(), String());
    return rows;
  }
  // The tree and the desktop draw: no load left them locked.
  bool Drawing() const { return !Main()->tvStructure->GetSubClass()->IsUpdateLocked(); }
  String Folder() const { return UTF8ToString(TempDir()) + u"/"; }
  void Open(const String& FileName) {
    Project()->OpenFile(FileName);
    RunUntilIdle();
  }
  void New() {
    Project()->New();
    RunUntilIdle();
  }

  // Whatever a project can hold besides its forms: a script on the main form that runs as it
  // loads, a name on its tab, a button, a guideline, a to-do note, custom variables, a provider,
  // a global variable, texts of its own, searches in the tree and the inspector and a selection.
  void MakeProjectA() {
    TZSEMainScene* main = MainScene();
    ASSERT_NE(main, nullptr);
    auto* client = ::Create<TZSELayoutContainer>();
    client->SetName(SkinManager()->GenerateUniqueName(u"ClientA"));
    client->SetAlignment(laClient);
    client->SetParent(main->GetLayout());
    auto* button = ::Create<TZSEButton>(nullptr);
    button->SetName(u"Play");
    button->SetParent(client);
    dynamic_cast<TZSEScript*>(main->GetOnLoadedObject())->SetText(LoadedScript);
    main->SetDisplayName(u"Gen A");
    Main()->RebuildDesktop();
    ASSERT_NE(Main()->DesignDesktop->CurrentGuidelines(), nullptr);
    Main()->DesignDesktop->CurrentGuidelines()->Add(40, true);
    Main()->meToDo->SetText(u"Remember A");
    TZEPHSEGlobalVariables::SetSource(u"const GlobalA = 7;");
    SkinManager()->CreateProvider(u"acProjectA", TZSEAction::StaticClass());
    TZSECustomLocalizations* texts = SkinManager()->GetLocalizations();
    texts->Add(u"English")->WriteString(u"SkinCustoms", u"901", u"Text of A");
    texts->SetDefaultName(u"English");
    Main()->seStructure->SetText(u"Play");
    Main()->tvObjectInspector->GetSubClass()->SetSearchText(u"Cap");
    Main()->DesignDesktop->Select(button);
    RunUntilIdle();
  }
};

// A project leaves with everything it held: File > New and Open bring exactly what they bring
// after a start, and nothing of the project before runs, shows or stays selected.
TEST_F(ProjectsTest, NewAndOpenStartFromNothingOfTheProjectBefore) {
  DeleteFile(TZSESkinPackage().GetSettingsFileName());
  StartEditor();
  const String plain = Folder() + u"Plain.zcs5proj", projectA = Folder() + u"A.zcs5proj";
  ASSERT_TRUE(Project()->SaveToFile(plain));
  Open(plain);
  const TImage plainImage = Saved(Project());
  const String plainTab = FirstTab();
  const std::vector<String> plainRows = TreeRows();
  // A new skin after a project (a kept control's texture, which no template names, keeps how the
  // project before loaded it: a thing of its own, left alone here).
  New();
  const TImage newSkin = Saved(Project());
  const std::vector<String> newRows = TreeRows();
  MakeProjectA();
  ASSERT_TRUE(Project()->SaveToFile(projectA));

  struct {
    const char* Name;
    std::function<void(ProjectsTest&)> Leave;
    const TImage* Expected;
    const std::vector<String>* Rows;
  } ways[] = {{"File > New", [](ProjectsTest& T) { T.New(); }, &newSkin, &newRows},
              {"File > Open", [&](ProjectsTest& T) { T.Open(plain); }, &plainImage, &plainRows}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    Open(projectA);
    ASSERT_EQ(Project()->GetFileName(), projectA);
    ASSERT_EQ(FirstTab(), u"Gen A");
    ASSERT_FALSE(SkinManager()->GetCustomSettings()->GetValue(u"Runs").empty()) << "the script of A did not run";
    // The localizations editor stays open over the change of project, and applies after it.
    TZEPHSELocalizationsEditorDialog::Execute();
    // Another form shown: the desktop keeps the main form's tree as it was, for when it comes back.
    ASSERT_GT(Main()->DesktopTabs->GetTabCount(), 1);
    Main()->DesignDesktop->SetActiveForm(dynamic_cast<TZSEBaseForm*>(Main()->DesktopTabs->GetTabData(1)));
    RunUntilIdle();
    way.Leave(*this);
    ASSERT_NE(TZEPHSELocalizationsEditorDialog::Instance(), nullptr);
    EXPECT_EQ(TZEPHSELocalizationsEditorDialog::Instance()->GetHighestID(), 0) << "the texts of A are edited";
    Free(TZEPHSELocalizationsEditorDialog::Instance());
    RunUntilIdle();
    EXPECT_EQ(Differences(*way.Expected, Saved(Project())), "");
    EXPECT_EQ(TreeRows(), *way.Rows) << StringToUTF8(Main()->seStructure->GetText());
    // What a save does not show.
    EXPECT_EQ(SkinManager()->GetCustomSettings()->GetValue(u"Runs"), u"") << "the script of A ran";
    EXPECT_EQ(dynamic_cast<TZSEScript*>(MainScene()->GetOnLoadedObject())->GetText(), u"");
    if (way.Expected == &plainImage) {
      EXPECT_EQ(FirstTab(), plainTab);
    }
    EXPECT_NE(FirstTab(), u"Gen A");
    EXPECT_EQ(Main()->DesignDesktop->GetSelected(), nullptr);
    EXPECT_EQ(Main()->tvObjectInspector->GetInspectedObject(), nullptr);
    EXPECT_EQ(LangFile()->ReadString(u"SkinCustoms", u"901", u""), u"");
    EXPECT_FALSE(TZSEExpressionGlobalVariables::Exists(u"GlobalA"));
    EXPECT_EQ(SkinManager()->FindObject(u"acProjectA"), nullptr);
    EXPECT_TRUE(Drawing());
  }
  EXPECT_EQ(Modals, std::vector<String>{});
}

// Older projects opened in a row (generation 4, then 3 of the first and of the second layout) each
// show as they do after a new skin: the caption the generation-4 project gave its main form, and
// whatever else it held, stay with it.
TEST_F(ProjectsTest, OlderProjectsInARowKeepNothingOfTheOneBefore) {
  StartEditor();
  const String gen4 = Folder() + u"Named.zcs4proj", gen31 = Folder() + u"Classic.zcs3proj",
               gen32 = Folder() + u"Second.zcs3proj";
  WriteFileBytes(gen4, OlderProject(4,
                                    {{u"Schema.xml",
                                      "<skin><forms><form name=\"ZEPHMainForm\"><properties>"
                                      "<property name=\"Caption\" value=\"Gen 4\"/></properties></form>"
                                      "</forms></skin>"}},
                                    450));
  WriteFileBytes(gen31, OlderProject(1, {{u"Main.ini", "[FILE]\r\nAuthor=Bo\r\nSkinName=Classic\r\n"}}));
  WriteFileBytes(gen32, OlderProject(2, {{u"Info.txt", "About"}}));
  std::map<String, std::pair<TImage, String>> afterNew;
  for (const String& file : {gen31, gen32}) {
    New();
    Open(file);
    ASSERT_EQ(Project()->GetFileName(), file) << StringToUTF8(Modals.empty() ? String() : Modals.back());
    afterNew[file] = {Saved(Project()), FirstTab()};
  }
  Open(gen4);
  ASSERT_EQ(Project()->GetFileName(), gen4) << StringToUTF8(Modals.empty() ? String() : Modals.back());
  ASSERT_EQ(FirstTab(), u"Gen 4");
  for (const String& file : {gen31, gen32}) {
    SCOPED_TRACE(StringToUTF8(file));
    Open(file);
    ASSERT_EQ(Project()->GetFileName(), file);
    EXPECT_EQ(FirstTab(), afterNew[file].second);
    EXPECT_EQ(Differences(afterNew[file].first, Saved(Project())), "");
  }
  EXPECT_EQ(Modals, std::vector<String>{});
}

// A project written by hand, with editor data of its own shape, opens from the command line.
TEST_F(ProjectsTest, AHandWrittenProjectOpens) {
  const String file = Folder() + u"Hand.zcs5proj";
  WriteProject(file, HandWritten());
  StartEditor(file);
  EXPECT_EQ(Modals, std::vector<String>{});
  EXPECT_EQ(Project()->GetFileName(), file);
  EXPECT_EQ(FirstTab(), u"Hand");
  EXPECT_TRUE(Drawing());
  EXPECT_FALSE(Project()->IsModified());
}

// The inspector's search kept with a project comes back with it from the command line, in the
// search box as on the rows it filters, and leaves both with it: a new skin has neither.
TEST_F(ProjectsTest, AnInspectorSearchKeptWithTheProjectOpensInItsBox) {
  const String file = Folder() + u"Searched.zcs5proj";
  std::vector<TProjectFile> files = HandWritten();
  files[2].Data = "<SkinEditor><view><oi search=\"Template\"/></view></SkinEditor>";
  WriteProject(file, files);
  StartEditor(file);
  ASSERT_EQ(Project()->GetFileName(), file);
  TZCLObjectInspector* inspector = Main()->tvObjectInspector;
  EXPECT_EQ(inspector->GetSearchEdit()->GetText(), u"Template");
  EXPECT_EQ(inspector->GetSubClass()->GetSearchText(), u"Template");
  EXPECT_FALSE(Project()->IsModified());
  New();
  EXPECT_EQ(inspector->GetSearchEdit()->GetText(), u"");
  EXPECT_EQ(inspector->GetSubClass()->GetSearchText(), u"");
  EXPECT_EQ(Modals, std::vector<String>{});
}

// The engine fails on a layout with an alignment it does not know.
const std::string BrokenLayout =
    "<layout><items><item class=\"Container\"><properties><property name=\"Alignment\" value=\"Sideways\"/>"
    "</properties></item></items></layout>";

// An open that fails inside the engine leaves the project that was there as it was: its file,
// its forms, the form shown and the element selected, and whether it had unsaved changes (which
// stay). The error names the file at fault and what is wrong in it.
TEST_F(ProjectsTest, AFailedOpenLeavesTheProjectAsItWas) {
  StartEditor();
  const String kept = Folder() + u"Kept.zcs5proj", broken = Folder() + u"Broken.zcs5proj";
  WriteProject(broken, HandWritten(BrokenLayout));
  ASSERT_TRUE(Project()->SaveToFile(kept));
  Open(kept);
  auto* shown = dynamic_cast<TZSEBaseForm*>(Main()->DesktopTabs->GetTabData(1));
  ASSERT_NE(shown, nullptr);
  Main()->DesignDesktop->SetActiveForm(shown);
  Main()->DesignDesktop->Select(shown);
  const String shownName = shown->GetName();

  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "with an unsaved change" : "saved");
    if (changed) {
      // As the inspector changes it: the desktop is rebuilt after.
      MainScene()->SetDisplayName(u"Unsaved");
      Main()->RebuildDesktop();
      Main()->DesignDesktop->SetActiveForm(shown);
      Main()->DesignDesktop->Select(shown);
    }
    ASSERT_EQ(Project()->IsModified(), changed);
    const TImage before = Saved(Project());
    const std::vector<String> rows = TreeRows();
    const String tab = FirstTab();
    Modals.clear();
    Open(broken);
    ASSERT_EQ(Modals.size(), 1u);
    EXPECT_NE(Modals[0].find(u"Cannot open"), String::npos) << StringToUTF8(Modals[0]);
    EXPECT_NE(Modals[0].find(u"ZEPHMainForm.xml: "), String::npos) << StringToUTF8(Modals[0]);
    EXPECT_NE(Modals[0].find(u"Sideways"), String::npos) << StringToUTF8(Modals[0]);
    EXPECT_EQ(Project()->GetFileName(), kept);
    EXPECT_EQ(Main()->GetCaption(), u"ZEPH Skin Editor - Kept.zcs5proj");
    EXPECT_EQ(Differences(before, Saved(Project())), "");
    EXPECT_EQ(Project()->IsModified(), changed);
    EXPECT_TRUE(Drawing());
    ASSERT_NE(Main()->DesignDesktop->GetActiveForm(), nullptr);
    EXPECT_EQ(Main()->DesignDesktop->GetActiveForm()->GetName(), shownName);
    ASSERT_NE(Main()->DesignDesktop->GetSelected(), nullptr);
    EXPECT_EQ(Main()->DesignDesktop->GetSelected()->GetName(), shownName);
    EXPECT_EQ(TreeRows(), rows);
    EXPECT_EQ(FirstTab(), tab) << "the failed project named the form";
  }
  EXPECT_EQ(MainScene()->GetDisplayName(), u"Unsaved");
}

// With nothing open before (a start with the project on the command line), a failed open leaves a
// new skin, as File > New makes it, with nothing to save.
TEST_F(ProjectsTest, AFailedOpenAtAStartLeavesANewSkin) {
  const String broken = Folder() + u"Broken.zcs5proj";
  WriteProject(broken, HandWritten(BrokenLayout));
  StartEditor(broken);
  ASSERT_EQ(Modals.size(), 1u);
  EXPECT_NE(Modals[0].find(u"ZEPHMainForm.xml: "), String::npos) << StringToUTF8(Modals[0]);
  EXPECT_EQ(Project()->GetFileName(), u"");
  EXPECT_FALSE(Project()->IsModified());
  EXPECT_TRUE(Drawing());
  const TImage failed = Saved(Project());
  const String tab = FirstTab();
  New();
  EXPECT_EQ(Differences(Saved(Project()), failed), "");
  EXPECT_EQ(FirstTab(), tab);
  EXPECT_EQ(Modals.size(), 1u);
}

// Textures added to the resource repository, each with a picture of its own, keep their own
// pictures through a save and an open (they were all saved under one name, the last one's
// picture for all of them).
TEST_F(ProjectsTest, TexturesOfTheResourceRepositoryKeepTheirOwnPictures) {
  StartEditor();
  TZCLResourceCollectionItems* items = SkinManager()->GetTheme()->GetItems();
  const String ids[] = {u"Skin.Texture.One", u"Skin.Texture.Two", u"Skin.Texture.Three"};
  // Texture i: i + 1 frames of 4 x 3 pixels, frame k of FrameColor(k).
  for (Integer i = 0; i < 3; ++i) {
    auto* texture = dynamic_cast<TZCLResourceTexture*>(items->Add(ids[i], TZCLResourceTexture::StaticClass()));
    ASSERT_NE(texture, nullptr);
    MakeFrames(texture->GetImageSet()->GetItem(0), i + 1, 4, 3);
  }
  const String file = Folder() + u"Textures.zcs5proj";
  ASSERT_TRUE(Project()->SaveToFile(file));
  Open(file);
  ASSERT_EQ(Project()->GetFileName(), file);
  for (Integer i = 0; i < 3; ++i) {
    SCOPED_TRACE(StringToUTF8(ids[i]));
    TZCLResourceCollectionItem* item = SkinManager()->GetTheme()->GetItems()->FindItem(ids[i]);
    ASSERT_NE(item, nullptr);
    auto* texture = dynamic_cast<TZCLResourceTexture*>(item->GetItemResource());
    ASSERT_NE(texture, nullptr);
    TZCLSkinImage* image = texture->GetImageSet()->GetItem(0);
    EXPECT_EQ(image->GetFrameCount(), i + 1);
    ASSERT_EQ(image->GetWidth(), 4 * (i + 1));
    TZCLPixel32 last{};
    ASSERT_TRUE(image->GetPixel(4 * i + 1, 1, last));
    EXPECT_TRUE(SamePixel(last, FrameColor(i)));
  }
  EXPECT_FALSE(Project()->IsModified());
}

}  // namespace

namespace {

// A button's description pasted onto the blank template's form, its background and its layout's
// root leaves them links to the Action pin, which none of them has: a save and reopen keeps those
// of the form and the background (the bindings editor shows them for removal), and File > New then
// starts from nothing of any of them, the root of the form the program keeps included.
TEST_F(ProjectsTest, LinksAPasteBrokeStayWithTheirProjectOnly) {
  StartEditor();
  New();
  const TImage newSkin = Saved(Project());
  Project()->NewFromTemplate(2);
  RunUntilIdle();
  auto* background = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"Background"));
  ASSERT_NE(background, nullptr);
  auto* button = ::Create<TZSEButton>(SkinManager());
  button->SetName(u"Linked");
  button->SetParent(background);
  button->GetBindings()->AddLink(SkinManager()->CreateProvider(u"acLinked", TZSEAction::StaticClass()), u"Action",
                                 u"Action");
  TOwned<TMemoryStream> block(TZEPHSEClipboard::Export(button, false, ZEPHSECopyDefault), &Free);
  Free(button);
  auto linksOf = [](TObject* Object) {
    TZSEBindings* bindings = nullptr;
    return TryGetBindings(Object, bindings) ? bindings->GetCount() : 0;
  };
  auto links = [&] { return linksOf(MainScene()) + linksOf(SkinManager()->FindObject(u"Background")); };
  for (TObject* target : {static_cast<TObject*>(MainScene()), static_cast<TObject*>(background),
                          static_cast<TObject*>(MainScene()->GetLayout())}) {
    block->SetPosition(0);
    ASSERT_TRUE(TZEPHSEClipboard::Import(target, block.get()));
  }
  ASSERT_EQ(links(), 2);
  ASSERT_EQ(linksOf(MainScene()->GetLayout()), 1);
  const String file = Folder() + u"Pasted.zcs5proj";
  ASSERT_TRUE(Project()->SaveToFile(file));
  New();
  Open(file);
  EXPECT_EQ(links(), 2) << "the save lost them";
  New();
  EXPECT_EQ(links(), 0);
  EXPECT_EQ(linksOf(MainScene()->GetLayout()), 0) << "the root of the form kept its link";
  EXPECT_EQ(Differences(newSkin, Saved(Project())), "");
}

// The progress a save shows on the program's task-bar entry: the build of the skin fills the first
// half in its four stages (fonts, document, layouts, store), the file the second.
TEST_F(ProjectsTest, ASaveShowsItsBuildInFourStages) {
  struct TRecorder : TTaskbarHost {
    std::vector<Integer> Percents;
    void SetProgress(bool Visible, double Fraction, bool) override {
      const Integer percent = Visible ? Integer(std::lround(Fraction * 100)) : -1;
      if (Percents.empty() || Percents.back() != percent) Percents.push_back(percent);
    }
  };
  StartEditor();
  auto recorder = std::make_unique<TRecorder>();
  TRecorder* seen = recorder.get();
  std::unique_ptr<TTaskbarHost> previous = InstallTaskbarHost(std::move(recorder));
  const bool saved = Project()->SaveToFile(Folder() + u"Stages.zcs5proj");
  const std::vector<Integer> percents = seen->Percents;
  InstallTaskbarHost(std::move(previous));
  ASSERT_TRUE(saved);
  std::vector<Integer> build;
  for (Integer p : percents)
    if (p >= 0 && p < 50) build.push_back(p);
  std::string text;
  for (Integer p : percents) text += std::to_string(p) + " ";
  ASSERT_FALSE(build.empty()) << text;
  EXPECT_TRUE(std::is_sorted(build.begin(), build.end())) << text;
  // The fonts end at 12 %, the document at 25 %, the layouts at 37 %, where the store begins.
  for (Integer stage : {12, 25, 37}) EXPECT_NE(std::find(build.begin(), build.end(), stage), build.end()) << stage << ": " << text;
  EXPECT_EQ(build.back(), 37) << text;
}

// A tabbed group's paper-slide options are stored in the order background offset, background
// opacity, direction, foreground opacity; a project stored with the direction first still opens.
TEST_F(ProjectsTest, PaperSlideOptionsKeepTheirStoredOrder) {
  StartEditor();
  const String name = SkinManager()->GenerateUniqueName(u"Pages");
  auto* group = ::Create<TZSELayoutTabbedGroup>();
  group->SetName(name);
  group->SetParent(MainScene()->GetLayout());
  TZSEPaperSlideAnimationOptions* options = group->GetAnimationOptionsPaperSlide();
  options->SetDirection(samTopToBottom);
  options->SetBackgroundOffsetInPercents(30);
  options->SetBackgroundOpacity(100);
  options->SetForegroundOpacity(200);
  TOwned<TZSESkin> skin(Project()->CreateSkin(TZSESkinResources::StaticClass()), &Free);
  const String form = MainScene()->GetName();
  const std::string layout = FileText(skin.get(), form, sfkDocument);
  std::vector<size_t> at;
  for (const char* property : {"BackgroundOffsetInPercents", "BackgroundOpacity", "Direction", "ForegroundOpacity"}) {
    at.push_back(layout.find("\"" + std::string(property) + "\""));
    ASSERT_NE(at.back(), std::string::npos) << property << " in " << layout;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << layout;

  // The same project with the direction stored first, as saves wrote it before.
  const size_t begin = layout.rfind('<', at[2]), end = layout.find('>', at[2]) + 1;
  std::string older = layout;
  const std::string direction = older.substr(begin, end - begin);
  older.erase(begin, end - begin);
  older.insert(older.rfind('<', at[0]), direction);
  ASSERT_LT(older.find("\"Direction\""), older.find("\"BackgroundOffsetInPercents\"")) << older;
  skin->GetFiles()->Delete(form, sfkDocument);
  AddFile(skin.get(), form, sfkDocument, older);
  const String file = Folder() + u"PaperSlide.zcs5proj";
  {
    TFileStream stream(file, fmCreate);
    TZEPHSEProjectFormat::StaticClass()->Save(&stream, skin.get(), {});
  }
  New();
  Open(file);
  EXPECT_TRUE(Modals.empty()) << StringToUTF8(Modals.front());
  auto* loaded = dynamic_cast<TZSELayoutTabbedGroup*>(SkinManager()->FindObject(name));
  ASSERT_NE(loaded, nullptr);
  TZSEPaperSlideAnimationOptions* back = loaded->GetAnimationOptionsPaperSlide();
  EXPECT_EQ(back->GetDirection(), samTopToBottom);
  EXPECT_EQ(back->GetBackgroundOffsetInPercents(), 30);
  EXPECT_EQ(back->GetBackgroundOpacity(), 100);
  EXPECT_EQ(back->GetForegroundOpacity(), 200);
}

// A 3.51 project whose spectrum is drawn from the bottom opens converted: its tiled picture,
// taller than the control, is cut to the control's height as a new image, laid out as a new image
// is (one frame, horizontally), and turned upside down.
TEST_F(ProjectsTest, AnOlderBottomSpectrumsCutPictureIsANewImage) {
  StartEditor();
  std::vector<TZCLPixel32> pixels;
  for (Byte y = 0; y < 10; ++y)
    for (int x = 0; x < 4; ++x) pixels.push_back(TZCLPixel32{y, 0, 0, 255});
  TOwned<TZCLSkinImage> picture = Make<TZCLSkinImage>();
  picture->LoadFromBits(pixels.data(), 4, 10);
  picture->SetLayout(ilVertical);
  picture->SetFrameCount(2);
  picture->SetStretchMode(isTile);
  TOwned<TMemoryStream> data = Make<TMemoryStream>();
  picture->SaveToStream(*data);
  const TBytesVec bytes = StreamBytes(data.get());
  const String file = Folder() + u"Spectrum.zcs4proj";
  WriteFileBytes(file, OlderProject(4,
                                    {{u"Schema.xml",
                                      "<skin><forms><form name=\"ZEPHMainForm\"><properties/></form></forms></skin>"},
                                     {u"ZEPHMainForm.xml",
                                      "<layout><items><item class=\"Container\" name=\"Client\"><controls>"
                                      "<control class=\"SpectrumDisplay\" name=\"Spectrum\"><properties>"
                                      "<property name=\"Orientation\" value=\"asoBottom\"/>"
                                      "<property name=\"PlaceInfo\" Size=\"4,6\"/>"
                                      "<property name=\"Skin\" value=\"Bars\"/></properties></control>"
                                      "</controls></item></items></layout>"},
                                     {u"Bars.img", std::string(bytes.begin(), bytes.end())}},
                                    351));
  Open(file);
  ASSERT_EQ(Project()->GetFileName(), file) << StringToUTF8(Modals.empty() ? String() : Modals.back());
  TOwned<TZSESkin> skin(Project()->CreateSkin(TZSESkinResources::StaticClass()), &Free);
  TOwned<TZCLSkinImage> bars = Make<TZCLSkinImage>();
  // The build stores the spectrum's picture under the control's name and property.
  skin->GetResources()->LoadImage(u"Spectrum.Skin", bars.get());
  ASSERT_EQ(bars->GetHeight(), 6);
  EXPECT_EQ(bars->GetLayout(), ilHorizontal);
  EXPECT_EQ(bars->GetFrameCount(), 1);
  TZCLPixel32 top{};
  bars->GetPixel(0, 0, top);
  EXPECT_EQ(top.B, 5) << "the cut rows upside down";
}

// An older skin gains the lyrics window as it opens: its title bar's buttons and caption and the
// lyrics text are live controls of their containers, not only the window's textures.
TEST_F(ProjectsTest, AnOlderSkinsLyricsWindowHoldsItsControls) {
  StartEditor();
  const String file = Folder() + u"Lyrics.zcs4proj";
  WriteFileBytes(file, OlderProject(4,
                                    {{u"Schema.xml",
                                      "<skin><forms><form name=\"ZEPHMainForm\"><properties/></form></forms></skin>"},
                                     {u"ZEPHMainForm.xml", "<layout><items><item class=\"Container\"/></items></layout>"}},
                                    351));
  Open(file);
  ASSERT_EQ(Project()->GetFileName(), file) << StringToUTF8(Modals.empty() ? String() : Modals.back());
  ASSERT_NE(SkinManager()->FindForm(u"LyricsFrame"), nullptr);
  const struct {
    const Char* Name;
    TClass Class;
    const Char* Container;
  } controls[] = {
      {u"lyfTrackLyrics", TZSETextDisplayEx::StaticClass(), u"lyfTrackLyricsView"},
      {u"lyfTrackLyricsScrollbar", TZSEScrollBar::StaticClass(), u"lyfTrackLyricsScrollbarArea"},
      {u"lyfQTE", TZSEButton::StaticClass(), u"lyfContent"},
      {u"lyfClose", TZSEButton::StaticClass(), u"lyfContent"},
      {u"lyfTitle", TZSETextDisplay::StaticClass(), u"lyfContent"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    auto* control = dynamic_cast<TZSECustomVisualItem*>(SkinManager()->FindObject(c.Name));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->ClassType()->InheritsFrom(c.Class)) << StringToUTF8(control->ClassType()->ClassName());
    auto* container = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(c.Container));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(control->GetParent(), container);
    const auto& list = container->GetControls();
    EXPECT_NE(std::find(list.begin(), list.end(), control), list.end());
    // Laid out inside its container, where it shows.
    const TRect r = control->GetBounds(), area = container->GetBounds();
    EXPECT_TRUE(r.Width() > 0 && r.Height() > 0 && r.Left >= area.Left && r.Top >= area.Top &&
                r.Right <= area.Right && r.Bottom <= area.Bottom)
        << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << " in " << area.Left << "," << area.Top << ","
        << area.Right << "," << area.Bottom;
  }
  EXPECT_NE(dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"lyfShadow")), nullptr);
  EXPECT_NE(dynamic_cast<TZSELayoutScrollView*>(SkinManager()->FindObject(u"lyfTrackLyricsView")), nullptr);
  // The scroll bar scrolls the view around the text.
  auto* scrollBar = dynamic_cast<TZSEScrollBar*>(SkinManager()->FindObject(u"lyfTrackLyricsScrollbar"));
  ASSERT_NE(scrollBar, nullptr);
  EXPECT_EQ(scrollBar->GetOrientation(), oVertical);
  IPtr<IZSEBindingServiceActionScroll> scroll;
  EXPECT_TRUE(scrollBar->GetBindings()->GetService(u"Action", scroll));
}

}  // namespace
