// Opening a project of about 5 MB (40 forms of 60 controls, 16 textures of noisy PNG data) in the
// headless editor: TZEPHSEProjectManager::OpenFile as the editor makes it (the checksum snapshot
// deferred) until the design desktop has painted the main form, timed per stage through the
// owner's calls (read and CRC until ProjectLoading, engine load and validation until
// ProjectLoaded, the desktop's rebuild inside it, the rest of the open, its first paint). Goal:
// under 150 ms in all. The snapshot, which the editor takes once the first frame is drawn, is
// timed after it as a stage of its own, outside the whole. No library does this work to set
// beside it, so each stage has a row of its own, and the stage table gives its milliseconds and
// share.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "os/OS.Files.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Units.h"
#include "support/HeadlessUnits.h"
#include "support/ProjectBenchData.h"
#include "support/StageBench.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.Desktop.Units.h"
#include "zephse/project/ZEPHSE.Project.CheckSum.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zephse/project/ZEPHSE.Project.Units.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"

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

// The editor's window, desktop and structure tree, and the project written once.
struct TOpenFixture {
  TForm* Host = nullptr;
  TZEPHSEDesignDesktop* Desktop = nullptr;
  IPtr<TBenchOwner> Owner;
  TZEPHSEProjectManager* Projects = nullptr;
  String Folder, FileName;
  double MB = 0;

  TOpenFixture() {
    Host = TCustomForm::CreateNew<TForm>(nullptr);
    Host->SetBorderStyle(bsNone);
    Host->SetBounds(0, 0, 1280, 800);
    Desktop = Create<TZEPHSEDesignDesktop>(Host);
    Desktop->SetParent(Host);
    Desktop->SetAlign(alClient);
    // The structure tree is rebuilt with every load, as in the editor.
    auto* structure = Create<TZCLTreeList>(Host);
    structure->SetParent(Host);
    structure->SetAlign(alLeft);
    structure->SetWidth(240);
    Desktop->SetStructureBrowser(structure);
    ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(static_cast<IZSEDesignDesktop*>(Desktop)));
    Host->Show();
    Owner = IPtr<TBenchOwner>(Create<TBenchOwner>());
    Owner->Desktop = Desktop;
    Projects = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(Owner.get()));
    Folder = GetTempPath() + u"zephse-open-bench-" + IntToStr(static_cast<Integer>(getpid()));
    ForceDirectories(Folder);
    FileName = Folder + u"/Big" + TZEPHSEProjectFormat::GetExtension();
    projectbench::WriteProject(Projects, FileName);
    MB = static_cast<double>(std::filesystem::file_size(StringToUTF8(FileName))) / 1e6;
  }
  ~TOpenFixture() {
    Desktop->SetActiveForm(nullptr);
    Projects->Close();
    Free(Projects);
    ZSESetDesignDesktop(nullptr);
    Free(Host);
    std::error_code ec;
    std::filesystem::remove_all(StringToUTF8(Folder), ec);
  }

  // One open, stage by stage, then the snapshot the editor takes once the loop is idle.
  stagebench::TSample Open() {
    const TClock::time_point start = TClock::now();
    Projects->OpenFile(FileName, true);
    const TClock::time_point opened = TClock::now();
    const bool pending = Projects->IsCheckSumPending();
    Headless::RunUntilIdle();  // the first paint of the desktop and its form
    const TClock::time_point painted = TClock::now();
    Projects->TakePendingCheckSum();
    const TClock::time_point taken = TClock::now();
    stagebench::TSample s;
    s.Ms = {Ms(start, Owner->Loading), Ms(Owner->Loading, Owner->Loaded), Ms(Owner->Loaded, Owner->Shown),
            Ms(Owner->Shown, opened),  Ms(opened, painted),                Ms(painted, taken)};
    s.Extra["MB"] = MB;
    if (!Desktop->GetActiveForm() || Desktop->GetActiveForm() != SkinManager()->GetMainForm() ||
        !Desktop->GetActiveForm()->GetVisible())
      s.Error = "the desktop does not show the main form";
    else if (!pending || Projects->GetCheckSum()->GetCount() == 0)
      s.Error = "the checksum snapshot was not deferred or not taken";
    return s;
  }
};

std::unique_ptr<TOpenFixture> GFixture;

}  // namespace

int main(int argc, char** argv) {
  StartHeadlessUnits();
  InitializeUnits(ZephseDesktopUnits());
  InitializeUnits(ZephseProjectUnits());
  // The editor's actions and preview providers are not here, so the template's links to them do
  // not resolve: the validation's report would wait for a click.
  ZEPHSEShowErrorDialog = [](const String&) {};
  // OpenFile until the desktop has painted the main form: reading with the format's CRC check, the
  // engine's load with the validation, the desktop's rebuild (view state and main form), the rest
  // of the open (the read skin freed, the progress closed), the first paint; after it, the
  // checksum snapshot.
  stagebench::Add(
      "open", {"read+crc", "engine", "desktop_rebuild", "finish", "first_paint"}, 8, 150.0,
      [] {
        if (!GFixture) GFixture = std::make_unique<TOpenFixture>();
        return GFixture->Open();
      },
      {"checksum"});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  stagebench::PrintTable();
  benchmark::Shutdown();
  GFixture.reset();
  FinalizeUnits();
  return 0;
}
