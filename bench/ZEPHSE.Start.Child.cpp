// The child of zephse_start_bench: one start of the editor on the headless backend, as the
// program makes it (src/app/Main.cpp), until the main window's first frame, printing the stamps of
// its stages; or the first session that prepares a saved profile. It is linked as zephse is
// (zephse_program_linking), so that the time until main is the program's own.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/App.Startup.h"
#include "os/OS.Fonts.MatchCache.h"
#include "support/HeadlessUnits.h"
#include "support/ProjectBenchData.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.Main.Units.h"
#include "zephse/main/ZEPHSE.MainForm.h"

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The stamps of one start, in the order they are taken; the parent turns them into stages.
std::vector<std::pair<std::string, double>> GStamps;
void Stamp(const char* Name) { GStamps.emplace_back(Name, NowMs()); }

// The editor's main window, stamping where the project's load hands over to the engine and where
// the desktop's rebuild begins and ends.
class TStampedMainForm : public TZEPHSEMainForm {
  ZCL_CLASS(TStampedMainForm, TZEPHSEMainForm)
 public:
  explicit TStampedMainForm(TComponent* AOwner) : TZEPHSEMainForm(AOwner) {}
  void ProjectLoading() override {
    Stamp("loading");
    inherited::ProjectLoading();
  }
  void ProjectLoaded(TZSESkinResources* Resources) override {
    Stamp("loaded");
    inherited::ProjectLoaded(Resources);
    Stamp("rebuilt");
  }
};

// The units and the core as the program starts them, with the program folder (its profile and
// languages) at Folder.
void StartUnits(const String& Folder) {
  StartHeadlessUnits();
  InitializeUnits(ZephseMainUnits());
  Stamp("units");
  detail::CoreSetProgramFolder(Folder);
  detail::CoreSetExecutableBaseName(u"zephse");
  ZEPHSEStartCore();
  // As the program names it: a start that finds its fonts there does without fontconfig's set-up.
  SetFontMatchCacheFile(CoreConfigGetPath(ZEPH_PATH_PROFILE) + FontMatchCacheName);
  Stamp("core");
}

// Prepares the saved profile: a first session that makes a new skin (and with ProjectFile, writes
// the 5 MB project and keeps it as the last one), then closes as the user would.
int PrepareProfile(const String& Folder, const String& ProjectFile) {
  StartUnits(Folder);
  // A profile with the editor's section asks no language question at the first start.
  CoreConfigGetIniFile()->WriteBool(u"SkinEditor", u"AutoLoadLastProject", true);
  Application->Initialize();
  TdmDialogsData* dialogsData = nullptr;
  Application->CreateForm(TdmDialogsData::StaticClass(), dialogsData);
  TdmSkinEditorData* editorData = nullptr;
  Application->CreateForm(TdmSkinEditorData::StaticClass(), editorData);
  TZEPHSEMainForm* mainForm = nullptr;
  Application->CreateForm(TZEPHSEMainForm::StaticClass(), mainForm);
  mainForm->SetVisible(true);
  Headless::RunUntilIdle();
  bool written = true;
  if (!ProjectFile.empty()) written = projectbench::WriteProject(mainForm->GetProject(), ProjectFile);
  Headless::RunUntilIdle();
  Free(mainForm);
  Free(editorData);
  Free(dialogsData);
  SaveFontMatchCache();
  CoreConfigGetIniFile()->UpdateFile();
  std::fflush(nullptr);
  _exit(written ? 0 : 1);
}

// One start with the saved profile, as src/app/Main.cpp makes it, until the main window's first
// frame; prints the stamps and ends without the shut-down, which is not part of the start.
int Start(const String& Folder) {
  Stamp("main");
  StartUnits(Folder);
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  TdmDialogsData* dialogsData = nullptr;
  Application->CreateForm(TdmDialogsData::StaticClass(), dialogsData);
  TdmSkinEditorData* editorData = nullptr;
  Application->CreateForm(TdmSkinEditorData::StaticClass(), editorData);
  Stamp("data_modules");
  TZEPHSEMainForm::SetStartFile(String());
  TStampedMainForm* mainForm = nullptr;
  Application->CreateForm(TStampedMainForm::StaticClass(), mainForm);
  Stamp("main_window");
  mainForm->SetVisible(true);  // what Application->Run does first
  Stamp("shown");
  // The message loop until the window layer presents the main window's first frame; a start that
  // hangs ends by the alarm.
  const HWND window = mainForm->GetHandle();
  alarm(60);
  while (Headless::PresentCount(window) == 0) Application->HandleMessage();
  Stamp("painted");
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  for (const auto& [name, ms] : GStamps) std::printf("stamp %s %.4f\n", name.c_str(), ms);
  std::printf("peak_kb %ld\n", usage.ru_maxrss);
  std::printf("page_faults %ld\n", usage.ru_minflt + usage.ru_majflt);
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--start") == 0) return Start(UTF8ToString(argv[2]));
  if (argc >= 4 && std::strcmp(argv[1], "--prepare-profile") == 0)
    return PrepareProfile(UTF8ToString(argv[2]), UTF8ToString(argv[3]));
  std::fprintf(stderr, "usage: %s --start FOLDER | --prepare-profile FOLDER PROJECT\n", argv[0]);
  return 2;
}
