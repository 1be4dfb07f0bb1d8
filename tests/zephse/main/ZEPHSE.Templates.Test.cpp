// The project templates as a user meets them in the editor: each loads its forms, builds into a
// package the package reader takes back, and gives the skin linter nothing to report about its own
// objects.
// "Ember" draws as its stored reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "os/OS.Timers.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zse/providers/ZSE.Providers.RunningLine.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.SkinAnalyzer.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/preview/ZEPHSE.Preview.Emulator.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

constexpr Integer EmberIndex = 0, GladeIndex = 1, BlankIndex = 2;
// The main forms of both skins: 400 x 150 at the desktop's content origin.
constexpr Integer MainWidth = 400, MainHeight = 150, Origin = 8;
// The reference is the form shrunk by this factor (block averages).
constexpr Integer Shrink = 4;

struct EditorTemplatesTest : THeadlessTest {
  TManualClock Clock;
  TdmDialogsData* DialogsData = nullptr;
  TdmSkinEditorData* Data = nullptr;
  TZEPHSEMainForm* Form = nullptr;
  std::vector<String> Errors;

  void SetUp() override {
    THeadlessTest::SetUp();
    SetClock(&Clock);
    UIAnimationsEnabled = false;
    ZEPHSEShowErrorDialog = [this](const String& Text) { Errors.push_back(Text); };
    CoreConfigGetIniFile()->Clear();
    CoreConfigGetIniFile()->WriteBool(u"SkinEditor", u"Rulers", false);
    DialogsData = ::Create<TdmDialogsData>(static_cast<TComponent*>(nullptr));
    Data = ::Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
    Form = ::Create<TZEPHSEMainForm>(static_cast<TComponent*>(nullptr));
    Form->SetBounds(0, 0, 1280, 800);
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(Form);
    Free(Data);
    Free(DialogsData);
    SkinManager()->UnloadSkin();
    ZEPHSEShowErrorDialog = nullptr;
    Headless::RunUntilIdle();
    UIAnimationsEnabled = true;
    SetClock(nullptr);
    THeadlessTest::TearDown();
  }

  void Open(Integer Index) {
    Errors.clear();
    Form->GetProject()->NewFromTemplate(Index);
    Headless::RunUntilIdle();
  }
  // A pixel of the skin form shown on the design desktop, as 0x00RRGGBB.
  uint32_t FormPixel(Integer X, Integer Y) const {
    const TPoint screen = Form->DesignDesktop->ClientToScreen(TPoint(Origin + X, Origin + Y));
    return Headless::WindowPixel(Form->GetHandle(), Form->ScreenToClient(screen)) & 0xFFFFFF;
  }
  std::vector<uint32_t> FormArea(const TRect& R) const {
    std::vector<uint32_t> pixels;
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x) pixels.push_back(FormPixel(x, y));
    return pixels;
  }
};

// The main form shrunk to block averages, as RGB bytes row by row.
std::string Shrunk(const std::vector<uint32_t>& Pixels) {
  std::string out;
  for (Integer by = 0; by < MainHeight / Shrink; ++by)
    for (Integer bx = 0; bx < MainWidth / Shrink; ++bx)
      for (Integer shift : {16, 8, 0}) {
        Integer sum = 0;
        for (Integer y = 0; y < Shrink; ++y)
          for (Integer x = 0; x < Shrink; ++x)
            sum += Integer(Pixels[size_t((by * Shrink + y) * MainWidth + bx * Shrink + x)] >> shift & 0xFF);
        out += char(sum / (Shrink * Shrink));
      }
  return out;
}

TEST_F(EditorTemplatesTest, EachTemplateLoadsBuildsAndLintsClean) {
  TZCLStringList names;
  TZEPHSEProjectManager::GetTemplateNames(&names);
  ASSERT_EQ(names.GetCount(), 3);
  // An editor window that came and went before must leave the preview's scenes to the next one.
  Free(Form);
  Form = ::Create<TZEPHSEMainForm>(static_cast<TComponent*>(nullptr));
  Form->SetBounds(0, 0, 1280, 800);
  Form->Show();
  Headless::RunUntilIdle();
  struct TCase {
    Integer Index;
    const Char* Name;
    const Char* Prefix;  // of the names of the skin's own objects and images
  };
  for (const TCase& c : {TCase{EmberIndex, u"Ember", u"Ember"}, TCase{GladeIndex, u"Glade 4K", u"Glade"},
                         TCase{BlankIndex, u"Blank", u"Background"}}) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    EXPECT_EQ(names.GetStrings(c.Index), c.Name);
    Open(c.Index);
    EXPECT_EQ(Errors, std::vector<String>{}) << (Errors.empty() ? std::string() : StringToUTF8(Errors[0]));
    // Every form of a player skin holds the skin's own layout.
    if (c.Index != BlankIndex)
      for (const Char* name : {u"ZEPHMainForm", u"PlaylistFrame", u"QFI", u"TrayControl", u"DropWheel"}) {
        auto* form = dynamic_cast<TZSEForm*>(SkinManager()->FindForm(name));
        ASSERT_NE(form, nullptr) << StringToUTF8(name);
        ASSERT_GT(form->GetLayout()->GetCount(), 0) << StringToUTF8(name);
        EXPECT_TRUE(StartsText(c.Prefix, form->GetLayout()->GetItem(0)->GetName())) << StringToUTF8(name);
      }

    const String package = UTF8ToString(TempDir()) + u"/" + c.Name + u".zcs5";
    Form->GetProject()->BuildToFile(package);
    TZSESkin* built = ::Create<TZSESkin>();
    {
      TFileStream stream(package, fmOpenRead | fmShareDenyNone);
      stream.SetPosition(5);  // past the signature the loader checks
      TZSESkinFormatZCS5::StaticClass()->Load(&stream, built, nullptr);
    }
    EXPECT_EQ(built->GetDetails()->GetName(), c.Name);
    TZSESkinFile* schema = nullptr;
    EXPECT_TRUE(built->GetFiles()->Find(u"Schema", sfkDocument, schema));
    Free(built);

    // The linter walks the preview's built-in objects too; what it says about the skin's own
    // objects and images must be nothing.
    std::vector<String> findings;
    auto previous = ScriptDebugOutput;
    ScriptDebugOutput = [&](const String& Text) {
      if (Text.find(u"\"" + String(c.Prefix)) != String::npos || Text.find(u"." + String(c.Prefix)) != String::npos)
        findings.push_back(Text);
    };
    TZEPHSESkinLinter* linter = ::Create<TZEPHSESkinLinter>();
    linter->Run();
    EXPECT_EQ(linter->GetErrors()->GetCount(), 0) << StringToUTF8(linter->GetErrors()->GetText());
    Free(linter);
    ScriptDebugOutput = previous;
    EXPECT_EQ(findings, std::vector<String>{});
  }
}

// The analyzers walk each form's layout inside its update bracket, which ends with the walk.
TEST_F(EditorTemplatesTest, AnalyzersWalkEachFormLayoutInsideItsUpdate) {
  Open(EmberIndex);
  struct TRecorder : TZEPHSESkinAnalyzer {
    Integer InUpdate = 0, Outside = 0;
    void ProcessResource(TZCLResource*, const String&) override {
      for (Integer i = 0; i < SkinManager()->GetFormCount(); ++i)
        if (auto* form = dynamic_cast<TZSEForm*>(SkinManager()->GetForm(i)); form && form->GetLayout())
          if (form->GetLayout()->GetUpdateCount() > 0) {
            ++InUpdate;
            return;
          }
      ++Outside;
    }
  };
  TRecorder* recorder = ::Create<TRecorder>();
  recorder->Run();
  EXPECT_GT(recorder->InUpdate, 0);
  EXPECT_GT(recorder->Outside, 0);  // the theme, components and providers lie outside the layouts
  Free(recorder);
  for (Integer i = 0; i < SkinManager()->GetFormCount(); ++i)
    if (auto* form = dynamic_cast<TZSEForm*>(SkinManager()->GetForm(i)); form && form->GetLayout())
      EXPECT_EQ(form->GetLayout()->GetUpdateCount(), 0);
}

// The design desktop shows "Ember" as its reference, within a small tolerance per channel; with
// ZEPHSE_WRITE_TEMPLATE_REFERENCE set the reference is written instead.
TEST_F(EditorTemplatesTest, EmberMainFormDrawsAsItsReference) {
  Open(EmberIndex);
  const std::vector<uint32_t> pixels = FormArea(TRect(0, 0, MainWidth, MainHeight));
  std::set<uint32_t> colours(pixels.begin(), pixels.end());
  EXPECT_GE(colours.size(), 300u);
  const std::string shrunk = Shrunk(pixels);
  const std::string path = FixturePath("zephse/main/data/EmberMainForm.ppm");
  const std::string header = "P6\n" + std::to_string(MainWidth / Shrink) + " " + std::to_string(MainHeight / Shrink) + "\n255\n";
  if (std::getenv("ZEPHSE_WRITE_TEMPLATE_REFERENCE")) {
    std::ofstream(path, std::ios::binary) << header << shrunk;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(stored.size(), header.size() + shrunk.size()) << path;
  ASSERT_EQ(stored.substr(0, header.size()), header);
  Integer worst = 0, total = 0;
  for (size_t i = 0; i < shrunk.size(); ++i) {
    const Integer d = std::abs(Integer(Byte(shrunk[i])) - Integer(Byte(stored[header.size() + i])));
    worst = std::max(worst, d);
    total += d;
  }
  // The running title stands elsewhere from one moment to the next, and text may move by a pixel
  // between font versions: the picture as a whole may not change.
  EXPECT_LE(total / Integer(shrunk.size()), 4) << "worst block channel " << worst;
}

// Playing animates "Ember" on the desktop: the time, the spectrum, the seek bar and the running
// title each draw differently a few seconds on.
TEST_F(EditorTemplatesTest, EmberAnimatesWhilePlaying) {
  // Timers are due by the clock in effect, and Advance moves the backend's. The running lines'
  // shared timer outlives the tests: it starts again on this clock.
  SetClock(Headless::Clock());
  TZCLTimer* lines = TZSERunningLineController::Instance()->GetTimer();
  lines->SetEnabled(false);
  lines->SetEnabled(true);
  Open(EmberIndex);
  ASSERT_NE(TZEPHSEProviders::PlayerEmulator(), nullptr);
  TZEPHSEProviders::PlayerEmulator()->SetState(PreviewStatePlaying);
  Headless::Advance(1000);
  struct TArea {
    const char* Name;
    TRect Bounds;
  };
  const TArea areas[] = {{"time", TRect(24, 22, 84, 42)},
                         {"spectrum", TRect(282, 42, 380, 72)},
                         {"seek bar", TRect(12, 86, 388, 98)},
                         {"title", TRect(98, 18, 378, 38)}};
  std::vector<std::vector<uint32_t>> before;
  for (const TArea& a : areas) before.push_back(FormArea(a.Bounds));
  Headless::Advance(3000);
  for (size_t i = 0; i < std::size(areas); ++i) EXPECT_NE(FormArea(areas[i].Bounds), before[i]) << areas[i].Name;

  // Stopped from the player-state box, the title stands still; playing again, it runs.
  TZSERunningLineAnimation* settings = TZSERunningLineController::Instance()->GetSettings();
  const TZSERunningLineRunningAnimation running = settings->GetRunningAnimation();
  const TRect title = areas[3].Bounds;
  TZEPHSEProviders::SetPlayerState(PreviewStateStopped);
  Headless::Advance(1000);
  const std::vector<uint32_t> still = FormArea(title);
  Headless::Advance(3000);
  EXPECT_EQ(FormArea(title), still);
  TZEPHSEProviders::SetPlayerState(PreviewStatePlaying);
  Headless::Advance(1000);
  const std::vector<uint32_t> moving = FormArea(title);
  Headless::Advance(3000);
  EXPECT_NE(FormArea(title), moving);
  TZEPHSEProviders::SetPlayerState(PreviewStateStopped);
  settings->SetRunningAnimation(running);
  Headless::RunUntilIdle();
}

}  // namespace
