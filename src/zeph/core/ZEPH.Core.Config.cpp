/*
 * Brings the core up and takes it down around one shared state object, and derives its folders and
 * settings files from that state. CoreInitialize reads the global settings first, because they
 * decide the user mode and with it the profile folder; paths, language file, services and start
 * procedures follow in that order. CoreConfigGetPath and CoreConfigGetIniFile raise until
 * CoreConfigSetPath has run, and again once CoreFinalize has cleared the folder. Restart and reset
 * requests only set flags and ask the application to close; CoreFinalize carries them out.
 */
#include "zeph/core/ZEPH.Core.Config.h"

#include <cstring>
#include <vector>

#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "os/OS.Messages.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.SimpleIPC.h"
#include "zcl/base/ZCL.Utils.CommandLine.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Web.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/core/ZEPH.Core.Version.h"

namespace {
struct TCoreConfigState {
  String ProgramFolder;
  String ExecutableBaseName;
  bool Debug = false;
  bool UserModeDefault = false;
  bool UserMode = false;
  // Empty means not initialized: the path and configuration getters test this string, not IniFile
  // or the running flag.
  String ProfileFolder;
  // Owned here; made by CoreConfigGetIniFile on first use and freed at shut-down.
  TZCLSyncSafeIniFile* IniFile = nullptr;
  Cardinal FolderMask = ZEPH_FOLDERS_DEFAULT;
  TZCLAppAtom* Atom = nullptr;
  bool RestartRequested = false;
  String RestartParameters;
  // 0 keeps the settings, 1 hands the configuration file to ResetHook, 2 moves the profile folder
  // to the recycle bin. It counts only together with RestartRequested.
  Integer ResetMode = 0;
  IPtr<IZEPHCoreSettingsResetHook> ResetHook;
  IPtr<IInterface> LanguageListener;
  TZEPHCoreLogHandler LogHandler = nullptr;
};

// Being a local static, the state is built on the first call, so the setters can run before
// CoreInitialize, even from another unit's static initialization.
TCoreConfigState& State() {
  static TCoreConfigState state;
  return state;
}

const Char* const KSystem = u"System";

// "ZEPH.ini", opened for one use and written back when it changed. Every start writes its build
// and version, mostly those the file holds: bytes the file already holds are not written again.
class TGlobalSettings {
 public:
  TGlobalSettings() : FIni(Create<TZCLIniFile>(CoreGlobalSettingsFileName())) {}
  ~TGlobalSettings() {
    // An object that was only read, as in ChooseLanguageFile, stops at the first test, so no text
    // is built or compared for it.
    if (FIni->GetModified() && !FileHoldsIt()) FIni->UpdateFile();
    Free(FIni);
  }
  TZCLIniFile* operator->() const { return FIni; }

 private:
  // Whether the file holds what a save would write.
  bool FileHoldsIt() const {
    try {
      TMemoryStream text;
      // Saved in the file's own encoding, so that the bytes can be compared directly.
      FIni->SaveToStream(&text, FIni->GetEncoding());
      TStream* file = nullptr;
      if (!StreamCreateFileReader(FIni->GetFileName(), file)) return false;
      TObjectHolder<TStream> owner(file);
      const Int64 size = text.GetSize();
      if (file->GetSize() != size) return false;
      if (size == 0) return true;
      std::vector<Byte> held(static_cast<size_t>(size));
      return file->Read(held.data(), static_cast<Integer>(size)) == size &&
             std::memcmp(held.data(), text.GetMemory(), held.size()) == 0;
    } catch (const Exception&) {
      return false;  // written, as any change is
    }
  }

  TZCLIniFile* FIni;
};

String ProgramFolder() {
  const String& folder = State().ProgramFolder;
  return folder.empty() ? GetProgramFolder() : IncludeTrailingPathDelimiter(folder);
}

void Log(StringView Text) { LogWrite(DefaultLogFile(), u"Core", Text); }

[[noreturn]] void RaiseNotInitialized() { throw Exception(u"CoreConfig is not initalized"); }

// Takes the mode as an argument and does not use the stored ProfileFolder, so the log's name can
// be formed before CoreConfigSetPath runs.
String ProfileFolderFor(bool UserMode) {
  if (UserMode) return IncludeTrailingPathDelimiter(GetUserFolder(TUserFolder::RoamingAppData)) + u"ZEPH/";
  return ProgramFolder() + u"Profile/";
}

// Playlists, skins and the audio library lie under Profile, the other named folders under the
// program folder. A kind without a case, such as 7, gives the profile folder itself, just as kind
// 0 does.
String PathOf(Integer Kind, const String& Profile) {
  switch (Kind) {
    case ZEPH_PATH_PLAYLISTS: return Profile + u"PLS/";
    case ZEPH_PATH_LANGS: return ProgramFolder() + u"Langs/";
    case ZEPH_PATH_SKINS: return Profile + u"Skins/";
    case ZEPH_PATH_PLUGINS: return ProgramFolder() + u"Plugins/";
    case ZEPH_PATH_ICONS: return ProgramFolder() + u"Icons/";
    case ZEPH_PATH_AUDIO_LIBRARY: return Profile + u"AudioLibrary/";
    case ZEPH_PATH_HELP: return ProgramFolder() + u"Help/";
    case ZEPH_PATH_PROGRAM_SKINS: return ProgramFolder() + u"Skins/";
    case ZEPH_PATH_SYSTEM: return ProgramFolder() + u"System/";
    case ZEPH_PATH_ASSETS: return ProgramFolder() + u"Assets/";
    default: return Profile;
  }
}

// Merges the default language links in the early phase and remembers the chosen file at the end.
class TZEPHCoreLanguageListener : public TInterfacedObject, public IZCLLocalizationListener2 {
  ZCL_CLASS(TZEPHCoreLanguageListener, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZCLLocalizationListener2)
 public:
  void LanguageLoaded() override {
    try {
      LangFile()->MergeDefaultsFromResource(nullptr, u"DEFAULT_LANGLINKS", u"RCDATA");
    } catch (const EResNotFound&) {
      // The program carries no default links: the file stays as loaded.
    }
  }
  void LanguageChanged() override {
    const String name = LangFile()->GetShortFileName();
    // Without a profile folder CoreConfigGetIniFile would raise, so only the global default is
    // written then.
    if (!State().ProfileFolder.empty()) CoreConfigGetIniFile()->WriteString(KSystem, u"LangFile", name);
    TGlobalSettings global;
    global->WriteString(KSystem, u"DefaultLang", name);
  }
};

bool LangCandidate(const String& Name) { return !Name.empty() && FileExists(GetLangsFolder() + Name); }

// Tries the profile's choice, the global default and the language unit's default in turn and takes
// the first that exists in the languages folder. If LangFile names a deleted file and DefaultLang
// an existing one, DefaultLang wins. The last name is returned without a check.
String ChooseLanguageFile() {
  String name = CoreConfigGetIniFile()->ReadString(KSystem, u"LangFile", u"");
  if (LangCandidate(name)) return name;
  {
    TGlobalSettings global;
    name = global->ReadString(KSystem, u"DefaultLang", u"");
  }
  if (LangCandidate(name)) return name;
  name = LangGetDefaultFile();
  if (LangCandidate(name)) return name;
  return u"English.lng";
}

// Must run before the profile folder is worked out, since UserMode is settled here; the host's
// default counts only when the file has no UserMode value. The ID is made once and kept on later
// starts.
void ReadGlobalSettings() {
  TGlobalSettings global;
  State().Debug = global->ReadBool(KSystem, u"Debug", false);
  State().UserMode = global->ReadBool(KSystem, u"UserMode", State().UserModeDefault);
  if (!global->ExistsKey(KSystem, u"ID")) global->WriteString(KSystem, u"ID", TGUID::NewGuid().ToString());
  global->WriteInteger(KSystem, u"Build", CoreBuildNumber());
  global->WriteInteger(KSystem, u"Version", CoreVersionID());
}
}  // namespace

// ---- paths ---------------------------------------------------------------------------------------

String CoreExecutableBaseName() {
  const String& name = State().ExecutableBaseName;
  // A module "Player.exe" gives "Player". The configuration file, the log and the instance mark
  // take their names from it, so differently named executables keep them apart.
  return name.empty() ? ChangeFileExt(ExtractFileName(GetModuleFileName()), u"") : name;
}

String CoreProgramFolder() { return ProgramFolder(); }

String CoreGlobalSettingsFileName() { return ProgramFolder() + u"ZEPH.ini"; }

String CoreLogFileName() { return ProfileFolderFor(State().UserMode) + CoreExecutableBaseName() + u".log"; }

String CoreConfigGetPath(Integer Kind) {
  if (State().ProfileFolder.empty()) RaiseNotInitialized();
  return PathOf(Kind, State().ProfileFolder);
}

TZCLSyncSafeIniFile* CoreConfigGetIniFile() {
  TCoreConfigState& state = State();
  if (state.ProfileFolder.empty()) RaiseNotInitialized();
  // The name is fixed when the object is made and the object is kept until shut-down, so the path
  // must be set before the first call.
  if (!state.IniFile) {
    state.IniFile = Create<TZCLSyncSafeIniFile>(state.ProfileFolder + CoreExecutableBaseName() + u".ini", true);
    state.IniFile->SetEncoding(nullptr);
  }
  return state.IniFile;
}

void CoreConfigSetPath(const String& Folder) {
  TCoreConfigState& state = State();
  state.ProfileFolder = IncludeTrailingPathDelimiter(Folder);
  // Kind 22, the assets folder, is not in this list and so is not created here, whatever the mask.
  // The editor's mask 517 is 512 + 4 + 1 and makes kinds 9, 2 and 0, in that order.
  static const Integer order[] = {9, 5, 2, 6, 1, 4, 0, 3, 11, 20};
  for (Integer kind : order)
    if (state.FolderMask & (1u << kind)) ForceDirectories(PathOf(kind, state.ProfileFolder));
}

void CoreSetUserModeDefault(bool Value) { State().UserModeDefault = Value; }
void CoreSetFolderCreationMask(Cardinal Mask) { State().FolderMask = Mask; }
Cardinal CoreGetFolderCreationMask() { return State().FolderMask; }
void CoreSetSettingsResetHook(const IPtr<IZEPHCoreSettingsResetHook>& Hook) { State().ResetHook = Hook; }
void CoreSetLogHandler(TZEPHCoreLogHandler Handler) { State().LogHandler = Handler; }

bool CoreIsDebugMode() {
  // The command-line switch works even before the global settings have been read.
  return State().Debug || TZCLCommandLineProcessor::HasCommand(u"DEBUG");
}

bool CoreIsUserMode() { return State().UserMode; }

String CoreGetHelpFileName() {
  return CoreConfigGetPath(ZEPH_PATH_HELP) + LangGet(u"File", u"Help", u"ZEPH-en.chm");
}

void CoreLogException(TObject* Sender, const Exception* E, const String& Text) {
  if (!E) return;
  if (State().LogHandler)
    State().LogHandler(Sender, *E, Text);
  else
    LogWriteException(DefaultLogFile(), u"Core", *E, Text);
}

void CoreCloseApplication() {
  // The close message is posted, not sent, so the caller goes on before the form starts to close.
  TCustomForm* mainForm = Application ? Application->GetMainForm() : nullptr;
  if (mainForm)
    PostMessage(mainForm->GetHandle(), WM_CLOSE, 0, 0);
  else
    PostQuitMessage(0);
}

void CoreRestart(const String& Parameters) {
  if (!TZEPHCore::InstanceIfExists()) return;
  // Both fields are set before the close request; CoreFinalize reads them when it starts the
  // program again.
  State().RestartParameters = Parameters;
  State().RestartRequested = true;
  CoreCloseApplication();
}

void CoreResetAndRestart(bool Profile) {
  if (!TZEPHCore::InstanceIfExists()) return;
  // CoreRestart leaves this field alone. The test above repeats the one in CoreRestart, so that no
  // mode stays behind when the restart is refused.
  State().ResetMode = Profile ? 2 : 1;
  CoreRestart(u"");
}

// ---- start-up and shut-down ----------------------------------------------------------------------

void CoreInitialize() {
  // A second call while running changes nothing. The flag is set only at the end, so after a start
  // that raised midway the next call goes through the steps again.
  if (TZEPHCore::IsRunning()) return;
  TCoreConfigState& state = State();
  ReadGlobalSettings();
  if (CoreIsDebugMode()) {
    // The profile folder is made now, so that the first lines of the log are not lost.
    ForceDirectories(ProfileFolderFor(state.UserMode));
    SetDefaultLogFile(CoreLogFileName(), 1048576);
    Log(CoreVersionText());
    Log(GetOSVersionText());
    Log(u"Initializing");
  }
  // The first instance holds the mark; a later one runs on without it.
  Free(state.Atom);
  // A start that was broken off leaves its mark behind, which is why the old one is freed first.
  state.Atom = new TZCLAppAtom(u"TZEPHCoreAtom:" + CoreExecutableBaseName());
  TZCLWebSettings::SetUserAgentProduct(CoreUserAgentPrefix());
  // From here on CoreConfigGetPath and CoreConfigGetIniFile work; the next steps need both.
  CoreConfigSetPath(ProfileFolderFor(state.UserMode));
  // Must come before ChooseLanguageFile, which looks for its candidates in this folder.
  SetLangsFolder(CoreConfigGetPath(ZEPH_PATH_LANGS));
  // Kept across a repeated start, so that the listener is not added twice. It is added before the
  // load below so that it can hear of that load too.
  if (!state.LanguageListener) {
    state.LanguageListener = IPtr<IInterface>(static_cast<IZCLLocalizationListener2*>(Create<TZEPHCoreLanguageListener>()));
    LangAddListener(state.LanguageListener);
  }
  LangFile()->LoadFromFile(ChooseLanguageFile());
  // The fonts of "Assets" are only for Wine; the interface font is set everywhere.
  TZCLApplication::SetDefaultFont(u"Segoe UI", -11);
  // The services exist before the start procedures run, and both find the paths and the language
  // ready.
  TZEPHCore* core = TZEPHCore::Instance();
  core->CreateServices();
  core->RunStartProcs();
  TZEPHCore::SetRunning(true);
  Log(u"Initialized");
}

void CoreFinalize() {
  TCoreConfigState& state = State();
  // A core that is not running skips these steps and only has its instance freed.
  if (TZEPHCore::IsRunning()) {
    Log(u"Finalizing");
    TZEPHCore::SetRunning(false);
    // The stop procedures run while the paths and the configuration file still work.
    TZEPHCore::Instance()->RunStopProcs();
    // Comes after the stop procedures, so that settings they write are reset too.
    if (state.RestartRequested && state.ResetMode == 1 && state.ResetHook) state.ResetHook->Reset(CoreConfigGetIniFile());
    // Copied because the state is cleared before the folder is deleted.
    const String profile = state.ProfileFolder;
    state.ProfileFolder.clear();
    TZCLSyncSafeIniFile* ini = state.IniFile;
    // Detached before it is freed, so that nothing called meanwhile can reach the dying object
    // through the state.
    state.IniFile = nullptr;
    Free(ini);
    // Waits until the file object is gone, so that it no longer uses a file in this folder.
    if (state.RestartRequested && state.ResetMode == 2) TZCLRecycleBin::Delete(ExcludeTrailingPathDelimiter(profile));
    // Released before the new process is started below, so that the new one can hold the mark.
    Free(state.Atom);
    state.Atom = nullptr;
    if (state.LanguageListener) {
      LangRemoveListener(state.LanguageListener);
      state.LanguageListener = nullptr;
    }
    Log(u"Finalized");
    if (state.RestartRequested) ShellRun(GetModuleFileName(), state.RestartParameters);
    // Cleared so that a later start and shut-down in the same process does not restart again.
    state.RestartRequested = false;
    state.RestartParameters.clear();
    state.ResetMode = 0;
  }
  TZEPHCore::FreeInstance();
}

namespace detail {
void CoreSetProgramFolder(const String& Folder) { State().ProgramFolder = Folder; }
void CoreSetExecutableBaseName(const String& Name) { State().ExecutableBaseName = Name; }
// Unlike CoreFinalize, this frees the configuration file whether or not the core ran, for instance
// when only CoreConfigSetPath and CoreConfigGetIniFile were called. The instance mark and the
// language listener are left alone.
void CoreConfigFinalize() {
  State().ProfileFolder.clear();
  State().ResetHook = nullptr;
  Free(State().IniFile);
  State().IniFile = nullptr;
}
}  // namespace detail
