// Opening a project of about 5 MB (40 forms of 60 controls, 16 textures of noisy PNG data) in the
// headless editor: TZEPHSEProjectManager::OpenFile until the design desktop shows the main form,
// timed per stage through the owner's calls (read and CRC until ProjectLoading, engine load and
// validation until ProjectLoaded, the desktop's rebuild inside it and its first paint, the checksum
// snapshot after it). Goal: under 150 ms in all. No library does this work to set beside it, so
// the counters give each stage's milliseconds and share.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "os/OS.Files.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Units.h"
#include "skinplayer/controls/ZSE.Controls.Buttons.h"
#include "skinplayer/controls/ZSE.Controls.Panel.h"
#include "skinplayer/controls/ZSE.Controls.Units.h"
#include "skinplayer/providers/ZSE.Providers.Units.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Units.h"
#include "zeph/media/ZEPH.Media.Units.h"
#include "zeph/playlists/ZEPH.Playlists.Units.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/formats/ZSE.Formats.Legacy.Units.h"
#include "zse/formats/ZSE.Formats.Units.h"
#include "zse/script/ZSE.Script.Units.h"

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::time_point From, TClock::time_point To) {
  return std::chrono::duration<double, std::milli>(To - From).count();
}

// The main window's part in a load, as far as the desktop goes: brackets the engine's load, then
// loads the view state and shows the main form. Stamps the stage boundaries.
class TBenchOwner : public TInterfacedObject, public IZEPHSEProjectOwner {
  ZCL_CLASS(TBenchOwner, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHSEProjectOwner)
 public:
  void ProjectSaving(TZSESkinResources* Resources, bool ForBuild) override {
    if (ForBuild) return;
    TZCLXMLDocument* document = Create<TZCLXMLDocument>();
    Desktop->SaveViewState(document);
    Resources->SaveSchema(u"SkinEditor", document);
    Free(document);
  }
  void ProjectLoading() override {
    Loading = TClock::now();
    Desktop->BeginLoading();
  }
  void ProjectLoaded(TZSESkinResources* Resources) override {
    Loaded = TClock::now();
    Desktop->EndLoading();
    TZCLXMLDocument* document = Resources->LoadDocument(u"SkinEditor");
    Desktop->LoadViewState(document);
    Free(document);
    if (TZSEManager* manager = TZSEManager::Instance(); manager && manager->GetMainForm())
      Desktop->SetActiveForm(manager->GetMainForm());
    Shown = TClock::now();
  }
  void ProjectFileNameChanged() override {}

  TZEPHSEDesignDesktop* Desktop = nullptr;
  TClock::time_point Loading, Loaded, Shown;
};

// Opaque pixels of a smooth gradient with noise in the low bits: compresses like artwork does.
std::vector<TZCLPixel32> NoisyPixels(Integer W, Integer H, std::mt19937& Random) {
  std::vector<TZCLPixel32> pixels(size_t(W * H));
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) {
      const unsigned noise = Random();
      pixels[size_t(y * W + x)] = TZCLPixel32{Byte((x + (noise & 31)) & 255), Byte((y + (noise >> 5 & 31)) & 255),
                                              Byte((x + y + (noise >> 10 & 31)) & 255), 255};
    }
  return pixels;
}

constexpr Integer FormCount = 40;
constexpr Integer ControlsPerForm = 60;
constexpr Integer TextureCount = 16;

// Fills the engine with the project's forms and writes it to FileName.
void WriteProject(TZEPHSEProjectManager* Manager, const String& FileName) {
  Manager->NewFromTemplate(0);
  TZSEManager* manager = SkinManager();
  std::mt19937 random(11);
  Integer textures = 0;
  for (Integer f = 0; f < FormCount; ++f) {
    TZSEScene* scene = manager->CreateForm(u"Form" + IntToStr(f));
    scene->SetBounds(0, 0, 800, 600);
    auto* client = Create<TZSELayoutContainer>();
    client->SetName(u"Client" + IntToStr(f));
    client->SetAlignment(laClient);
    client->SetParent(scene->GetLayout());
    for (Integer i = 0; i < ControlsPerForm; ++i) {
      TZSEControl* control = i % 2 ? static_cast<TZSEControl*>(Create<TZSEButton>(nullptr))
                                   : static_cast<TZSEControl*>(Create<TZSEPanel>(nullptr));
      control->SetName((i % 2 ? u"Button" : u"Panel") + IntToStr(f) + u"x" + IntToStr(i));
      control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
      control->GetPlaceInfo()->GetMargins()->SetValue(TRect((i % 10) * 78, (i / 10) * 96, 0, 0));
      control->GetPlaceInfo()->GetSize()->SetValue(TSize(72, 90));
      control->SetColor(0xFF000000 | static_cast<TAlphaColor>(random() & 0xFFFFFF));
      if (i == 0 && textures < TextureCount) {
        const std::vector<TZCLPixel32> pixels = NoisyPixels(256, 256, random);
        control->GetSkin()->GetImageSet()->GetItem(0)->LoadFromBits(pixels.data(), 256, 256);
        ++textures;
      }
      control->SetParent(client);
    }
  }
  if (!Manager->SaveToFile(FileName)) std::fprintf(stderr, "cannot write %s\n", StringToUTF8(FileName).c_str());
}

void BM_OpenProjectToMainForm(benchmark::State& State) {
  TForm* host = TCustomForm::CreateNew<TForm>(nullptr);
  host->SetBorderStyle(bsNone);
  host->SetBounds(0, 0, 1280, 800);
  auto* desktop = Create<TZEPHSEDesignDesktop>(host);
  desktop->SetParent(host);
  desktop->SetAlign(alClient);
  // The structure tree is rebuilt with every load, as in the editor.
  auto* structure = Create<TZCLTreeList>(host);
  structure->SetParent(host);
  structure->SetAlign(alLeft);
  structure->SetWidth(240);
  desktop->SetStructureBrowser(structure);
  ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(static_cast<IZSEDesignDesktop*>(desktop)));
  host->Show();
  IPtr<TBenchOwner> owner(Create<TBenchOwner>());
  owner->Desktop = desktop;
  auto* projects = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
  const String folder = GetTempPath() + u"zephse-open-bench-" + IntToStr(static_cast<Integer>(getpid()));
  ForceDirectories(folder);
  const String fileName = folder + u"/Big" + TZEPHSEProjectFormat::GetExtension();
  WriteProject(projects, fileName);
  const Int64 size = static_cast<Int64>(std::filesystem::file_size(StringToUTF8(fileName)));

  double read = 0, engine = 0, desk = 0, checksum = 0;
  bool shown = true;
  for (auto _ : State) {
    const TClock::time_point start = TClock::now();
    projects->OpenFile(fileName);
    const TClock::time_point opened = TClock::now();
    Headless::RunUntilIdle();  // the first paint of the desktop and its form
    const TClock::time_point painted = TClock::now();
    read += Ms(start, owner->Loading);
    engine += Ms(owner->Loading, owner->Loaded);
    desk += Ms(owner->Loaded, owner->Shown) + Ms(opened, painted);
    checksum += Ms(owner->Shown, opened);
    shown = shown && desktop->GetActiveForm() && desktop->GetActiveForm() == SkinManager()->GetMainForm() &&
            desktop->GetActiveForm()->GetVisible();
  }
  if (!shown) State.SkipWithError("the desktop does not show the main form");
  const double total = read + engine + desk + checksum;
  const double n = static_cast<double>(State.iterations());
  State.counters["MB"] = static_cast<double>(size) / 1e6;
  State.counters["read+crc_ms"] = read / n;
  State.counters["engine_ms"] = engine / n;
  State.counters["checksum_ms"] = checksum / n;
  State.counters["desktop_ms"] = desk / n;
  State.counters["read+crc_%"] = 100 * read / total;
  State.counters["engine_%"] = 100 * engine / total;
  State.counters["checksum_%"] = 100 * checksum / total;
  State.counters["desktop_%"] = 100 * desk / total;
  State.SetBytesProcessed(State.iterations() * size);

  desktop->SetActiveForm(nullptr);
  projects->Close();
  Free(projects);
  ZSESetDesignDesktop(nullptr);
  Free(host);
  std::error_code ec;
  std::filesystem::remove_all(StringToUTF8(folder), ec);
}
BENCHMARK(BM_OpenProjectToMainForm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(RtlUnits());
  InitializeUnits(OsUnits());
  THeadlessConfig config;
  config.ManualClock = false;
  InstallHeadlessBackend(config);
  InitializeUnits(VclUnits());
  InitializeUnits(ZclBaseUnits());
  InitializeUnits(ZclGraphicsUnits());
  InitializeUnits(ZclUiUnits());
  InitializeUnits(ZclControlsUnits());
  InitializeUnits(ZseEngineUnits());
  InitializeUnits(ZseScriptUnits());
  InitializeUnits(ZseFormatsUnits());
  InitializeUnits(ZseFormatsLegacyUnits());
  InitializeUnits(ZephCoreUnits());
  InitializeUnits(ZephMediaUnits());
  InitializeUnits(ZephPlaylistsUnits());
  InitializeUnits(ZseProvidersUnits());
  InitializeUnits(ZseControlsUnits());
  ZEPHSEDesignDesktopInitialization();
  TZEPHSEHelper::RegisterProjectFormats();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinalizeUnits();
  return 0;
}
