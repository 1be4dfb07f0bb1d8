/*
 * Loads plugin headers, tracks the live plugins and takes a plugin out of service when it fails. A
 * TZEPHPlugin gets its header after construction, passes notifications to its presenter and
 * header, and gives both up in Finalize, which must come before its library is freed. Exceptions
 * caught in a plugin, or logged through the core handler with a sender a plugin owns, end in
 * HandlePluginFailure, which removes the plugin at once and leaves disabling and finalizing to the
 * main thread. The global GManager ties these paths together and is set by the manager's own
 * constructor.
 */
#include "zeph/plugins/ZEPH.Plugins.h"

#include <algorithm>
#include <cstddef>

#include "os/OS.Environment.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/plugins/ZEPH.Plugins.Presenter.h"
#include "zeph/plugins/ZEPH.Plugins.Visuals.h"

namespace {
// Compares field by field because the two sides declare their GUIDs as different types; constexpr
// lets the build check them.
constexpr bool SameIID(const ZEPHPluginGUID& A, const TGUID& B) {
  if (A.D1 != B.D1 || A.D2 != B.D2 || A.D3 != B.D3) return false;
  for (int i = 0; i < 8; ++i)
    if (A.D4[i] != B.D4[i]) return false;
  return true;
}
// Plugins ask for interfaces by their own copies of these ids, so a mismatch would make a valid
// request fail; here it stops the build instead.
static_assert(SameIID(ZEPH_IID_UNKNOWN, IInterface::IID));
static_assert(SameIID(ZEPH_IID_STRING, IZEPHString::IID));
static_assert(SameIID(ZEPH_IID_CORE, IZEPHCore::IID));
static_assert(SameIID(ZEPH_IID_SERVICE_ATTR_EXTENDABLE, IZEPHServiceAttrExtendable::IID));
static_assert(SameIID(ZEPH_IID_CORE_SYSTEM_NOTIFICATION, IZEPHCoreSystemNotification::IID));
static_assert(SameIID(ZEPH_IID_SERVICE_VISUALIZATIONS, IZEPHServiceVisualizations::IID));
static_assert(SameIID(ZEPH_IID_EMBEDDED_VISUALIZATION, IZEPHExtensionEmbeddedVisualization::IID));
static_assert(SameIID(ZEPH_IID_CUSTOM_VISUALIZATION, IZEPHExtensionCustomVisualization::IID));
// Both declarations must describe the same bytes, since a frame filled through one is read through
// the other.
static_assert(sizeof(ZEPHPluginVisualData) == sizeof(TZEPHVisualData) &&
              offsetof(ZEPHPluginVisualData, LogarithmicSpectrum) == offsetof(TZEPHVisualData, LogarithmicSpectrum));
static_assert(sizeof(ZEPHPluginGUID) == sizeof(TGUID) && alignof(ZEPHPluginGUID) == alignof(TGUID));

TZEPHPluginManager* GManager = nullptr;
String GModuleFileName;

constexpr Cardinal GCategoryFlags[5] = {1, 2, 4, 8, 16};

// Log entry of the exception being handled (from a catch block); nothing without a debug log.
void LogCurrentException(StringView Context) {
  const String log = DefaultLogFile();
  if (log.empty()) return;
  try {
    throw;
  } catch (const Exception& e) {
    LogWriteException(log, u"Plugins", e, Context);
  } catch (const std::exception& e) {
    LogWriteEntry(log, u"Plugins", u"std::exception", UTF8ToString(e.what()), u"", Context);
  } catch (...) {
    LogWriteEntry(log, u"Plugins", u"", u"", u"", Context);
  }
}

String RemoveLineBreaks(const String& S) {
  String result;
  // Drops breaks without a replacement, so "a", CR, LF, "b" becomes "ab"; the cached value has to
  // stay on one line.
  for (Char c : S)
    if (c != u'\r' && c != u'\n') result += c;
  return result;
}

// CR LF, CR and LF each become the two characters "\n".
String EscapeLineBreaks(const String& S) {
  String result;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'\r') {
      // Takes CR LF as a pair, which would otherwise give two marks for one break.
      if (i + 1 < S.size() && S[i + 1] == u'\n') ++i;
      result += u"\\n";
    } else if (S[i] == u'\n') {
      result += u"\\n";
    } else {
      result += S[i];
    }
  }
  return result;
}

void ManagerLogHandler(TObject* Sender, const Exception& E, const String& Text) {
  if (!GManager) return;
  // A sender that is null or no interface becomes null, and the exception is then logged without
  // blaming a plugin.
  GManager->LogException(&E, dynamic_cast<IInterface*>(Sender), Text);
}
}  // namespace

TZEPHPluginCategories PluginCategoriesFromFlags(Cardinal Flags) {
  TZEPHPluginCategories result = 0;
  for (Integer n = 0; n < 5; ++n)
    if ((Flags & GCategoryFlags[n]) == GCategoryFlags[n]) result |= static_cast<Byte>(1u << n);
  // Flags 5 set bits 0 and 2; flags 0 or 32 match no entry and fall back to the base category, so
  // a plugin is never without one.
  return result ? result : ZEPH_PLUGIN_CATEGORY_BASE;
}

Cardinal PluginCategoriesToFlags(TZEPHPluginCategories Categories) {
  Cardinal result = 0;
  for (Integer n = 0; n < 5; ++n)
    if (Categories & (1u << n)) result += GCategoryFlags[n];
  return result;
}

String PluginHostModuleFileName() { return GModuleFileName.empty() ? GetModuleFileName() : GModuleFileName; }

void detail::SetPluginHostModuleFileName(const String& FileName) { GModuleFileName = FileName; }

// ---- TZEPHPlugin ---------------------------------------------------------------------------------

TZEPHPlugin::TZEPHPlugin(HMODULE AHandle, const String& AFileName)
    : FFileName(AFileName), FHandle(AHandle), FPresenterLock(this, u"Plugin.Presenter") {}

void TZEPHPlugin::AfterConstruction() {
  TZCLUnknownObject::AfterConstruction();
  // GetHeader is virtual, and a call from the base constructor would miss an override such as the
  // one in the wrapped plugin. A throw here makes the creation fail.
  FHeader = GetHeader();
}

bool TZEPHPlugin::IsPluginLibrary(HMODULE Handle) {
  return Handle && GetProcAddress(Handle, ZEPH_PLUGIN_EXPORT_NAME) != nullptr;
}

IZEPHPlugin* TZEPHPlugin::GetHeader() {
  auto proc =
      FHandle ? reinterpret_cast<TZEPHPluginGetHeaderProc>(GetProcAddress(FHandle, ZEPH_PLUGIN_EXPORT_NAME)) : nullptr;
  if (proc) {
    IZEPHPlugin* header = nullptr;
    // The header comes with a reference that Finalize releases. If the call reports failure but
    // still set a header, that reference is given back before throwing.
    if (proc(&header) >= 0 && header) return header;
    if (header) header->Release();
  }
  throw EZEPHPluginError(Format(u"Cannot load plugin \"%s\"", {FFileName}));
}

void TZEPHPlugin::BeforeDestruction() {
  // Must run before the destructor: the header's code lives in the library that the destructor
  // frees.
  Finalize();
  TZCLUnknownObject::BeforeDestruction();
}

TZEPHPlugin::~TZEPHPlugin() {
  try {
    if (FHandle) {
      HMODULE handle = FHandle;
      FHandle = 0;
      FreeLibrary(handle);
    }
  } catch (...) {
    HandleException(u"Destroy");
  }
  Free(FPresenter);
}

void TZEPHPlugin::Finalize() {
  // The exchange lets only one caller shut the plugin down, however often Finalize is called. The
  // flag is already false when a failure is caught below, so HandleException only logs it.
  if (FInitialized.exchange(false)) {
    // Makes SystemNotify return early while the extensions and the header are being taken down.
    ++FFinalizingCount;
    try {
      if (FPresenter) FPresenter->UnregisterAll();
      if (FHeader) FHeader->Finalize();
    } catch (...) {
      HandleException(u"Finalize");
    }
    --FFinalizingCount;
  }
  // Also reached by a plugin that was never initialized, which still holds its header. The field
  // is cleared first, so a call coming back during Release finds no header.
  IZEPHPlugin* header = FHeader;
  FHeader = nullptr;
  if (header) {
    try {
      header->Release();
    } catch (...) {
    }
  }
}

void TZEPHPlugin::HandleException(const String& Operation) {
  LogCurrentException(ExtractFileName(FFileName) + u": " + Operation);
  // Only an initialized plugin is treated as crashed; for others the log entry is all.
  if (GManager && FInitialized.load()) GManager->HandlePluginFailure(FFileName, this);
}

void TZEPHPlugin::SystemNotify(Integer Code, IInterface* Object) {
  if (FFinalizingCount.load() != 0) return;
  try {
    // The presenter is told even before the plugin is initialized; the header only afterwards.
    GetPresenter()->SystemNotify(Code, Object);
    if (FInitialized.load() && FHeader) NotifyHeader(Code, Object);
  } catch (...) {
    HandleException(u"SystemNotify");
  }
}

void TZEPHPlugin::NotifyHeader(Integer Code, IInterface* Object) {
  // A library plugin gets the plugin-side object behind the proxy; the wrapped plugin overrides
  // this to receive the program's object itself.
  FHeader->SystemNotify(Code, TZEPHPluginObjectProxy::PluginObjectOf(Object));
}

TZEPHPluginCategories TZEPHPlugin::GetCategories() {
  Cardinal flags = 0;
  try {
    if (FHeader) flags = FHeader->GetCategories();
  } catch (...) {
    flags = 0;
  }
  return PluginCategoriesFromFlags(flags);
}

String TZEPHPlugin::GetInfo(Integer Index) {
  try {
    const char16_t* text = FHeader ? FHeader->GetInfo(Index) : nullptr;
    // Copies the text, so the result does not depend on the plugin's memory.
    return text ? String(text) : String();
  } catch (...) {
    return String();
  }
}

// Keyed by file name without folder and with case, so equal names in two folders share one
// setting.
bool TZEPHPlugin::GetEnabled() { return PluginManager()->GetDisabledList()->IndexOf(ExtractFileName(FFileName)) < 0; }

void TZEPHPlugin::SetEnabled(bool Value) {
  if (Value == GetEnabled()) return;
  TZEPHPluginManager* manager = PluginManager();
  const String name = ExtractFileName(FFileName);
  if (Value) {
    const Integer index = manager->GetDisabledList()->IndexOf(name);
    if (index >= 0) manager->GetDisabledList()->Delete(index);
  } else {
    // Reads the texts from the live header, so a plugin must be disabled before it is finalized;
    // afterwards the cache would get empty texts.
    manager->GetInfoCache()->Update(FFileName, this);
    manager->GetDisabledList()->Add(name);
  }
}

TZEPHPluginPresenter* TZEPHPlugin::GetPresenter() {
  // The lock keeps two threads from each creating a presenter on first use.
  TZCLLockGuard guard(FPresenterLock);
  if (!FPresenter) FPresenter = Create<TZEPHPluginPresenter>(this);
  return FPresenter;
}

String TZEPHPlugin::GetFolder() const { return ExtractFilePath(FFileName); }

// ---- TZEPHPluginManagerInfoCache -----------------------------------------------------------------

// File names differ by case: "a.so" and "A.so" are two plugins.
TZEPHPluginManagerInfoCache::TZEPHPluginManagerInfoCache() : FItems(Create<TZCLStringList>()) {
  FItems->SetIgnoreCase(false);
}

TZEPHPluginManagerInfoCache::~TZEPHPluginManagerInfoCache() { Free(FItems); }

String TZEPHPluginManagerInfoCache::BuildValue(const String& FileName, TZEPHPlugin* Plugin) {
  const Integer flags = Plugin ? static_cast<Integer>(PluginCategoriesToFlags(Plugin->GetCategories())) : 0;
  const String info1 = Plugin ? RemoveLineBreaks(Plugin->GetInfo(1)) : String();
  const String name = Plugin ? RemoveLineBreaks(Plugin->GetInfo(0)) : String();
  const String info2 = Plugin ? EscapeLineBreaks(Plugin->GetInfo(2)) : String();
  const String info3 = Plugin ? EscapeLineBreaks(Plugin->GetInfo(3)) : String();
  // The order is flags, text 1, name, text 2, text 3, file age. Without a plugin the texts are
  // empty, as in "0|||||123" for an age of 123.
  return Format(u"%d|%s|%s|%s|%s|%d", {flags, info1, name, info2, info3, zcFileGetDosAge(FileName)});
}

void TZEPHPluginManagerInfoCache::Update(const String& FileName, TZEPHPlugin* Plugin) {
  FItems->SetValues(ExtractFileName(FileName), BuildValue(FileName, Plugin));
}

// ---- TZEPHPluginManager --------------------------------------------------------------------------

namespace {
TZEPHPluginFolderHook GPluginFolderHook;
}  // namespace

const TZEPHPluginFolderHook& PluginFolderHook() { return GPluginFolderHook; }

TZEPHPluginManager::TZEPHPluginManager()
    : FDisabledList(Create<TZCLStringList>()),
      FPluginFolders(Create<TZCLStringList>()),
      FInfoCache(Create<TZEPHPluginManagerInfoCache>()),
      FPluginsLock(this, u"PluginManager.Plugins") {
  // Set first, so that a PluginManager() call made during the steps below finds this object
  // instead of creating a second one.
  GManager = this;
  FDisabledList->SetIgnoreCase(false);
  CoreSetLogHandler(ManagerLogHandler);
  GPluginFolderHook = [this](const String& Path, const TZEPHPluginFolderEntry& Entry) {
    return PluginFolderFound(Path, Entry);
  };
  TZEPHCore::Instance()->RegisterService(static_cast<IZEPHCoreSystemNotification*>(this));
  RegisterPluginClass(TZEPHPlugin::StaticClass(), ZEPH_PLUGIN_CATEGORY_BASE);
}

TZEPHPluginManager::~TZEPHPluginManager() {
  // The ways in are closed first: log handler, folder hook and the queued failure procedures,
  // which are tagged with this manager and use it.
  CoreSetLogHandler(nullptr);
  GPluginFolderHook = nullptr;
  TZCLMainThread::RemoveQueuedFor(this);
  const std::vector<TZEPHPlugin*> plugins = SnapshotPlugins();
  // Last added, first finalized, while the lists and the core service are still there.
  for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) (*it)->Finalize();
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->UnregisterService(static_cast<IZEPHCoreSystemNotification*>(this));
  {
    TZCLLockGuard guard(FPluginsLock);
    for (auto* plugin : FPlugins) Free(plugin);
    FPlugins.clear();
  }
  Free(FDisabledList);
  Free(FPluginFolders);
  FPluginClasses.clear();
  Free(FInfoCache);
  // Cleared last, because a plugin asking for PluginManager() during the teardown would otherwise
  // create a new manager.
  if (GManager == this) GManager = nullptr;
}

void TZEPHPluginManager::RegisterPluginClass(TZEPHPluginClass Class, TZEPHPluginCategories Categories) {
  FCategories |= Categories;
  // Needs exactly 16: a class registered with 17 joins the list but does not become the special
  // class. A null class only adds its categories.
  if (Categories == 16) FSpecialClass = Class;
  if (Class) FPluginClasses.push_back(Class);
}

Integer TZEPHPluginManager::Count() {
  TZCLLockGuard guard(FPluginsLock);
  return static_cast<Integer>(FPlugins.size());
}

TZEPHPlugin* TZEPHPluginManager::Plugins(Integer Index) {
  // Count and Plugins lock separately, so the list can change between the two calls; use
  // SnapshotPlugins to walk it.
  TZCLLockGuard guard(FPluginsLock);
  if (Index < 0 || Index >= static_cast<Integer>(FPlugins.size()))
    throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FPlugins[Index];
}

void TZEPHPluginManager::AddPlugin(TZEPHPlugin* Plugin) {
  TZCLLockGuard guard(FPluginsLock);
  FPlugins.push_back(Plugin);
}

bool TZEPHPluginManager::ExtractPlugin(TZEPHPlugin* Plugin) {
  TZCLLockGuard guard(FPluginsLock);
  auto pos = std::find(FPlugins.begin(), FPlugins.end(), Plugin);
  // False tells that the plugin was already taken out. The object is not freed here.
  if (pos == FPlugins.end()) return false;
  FPlugins.erase(pos);
  return true;
}

std::vector<TZEPHPlugin*> TZEPHPluginManager::SnapshotPlugins() {
  // A plugin taken out by a failure stays allocated, so a copy is safe to walk.
  TZCLLockGuard guard(FPluginsLock);
  return FPlugins;
}

bool TZEPHPluginManager::FindPluginByInterface(IInterface* Interface, TZEPHPlugin*& Plugin) {
  Plugin = nullptr;
  if (!Interface) return false;
  try {
    const std::vector<TZEPHPlugin*> plugins = SnapshotPlugins();
    for (auto* plugin : plugins)
      if (plugin->GetPresenter()->OwnsInterface(Interface)) {
        Plugin = plugin;
        return true;
      }
    // One object can have several interface pointers. If the given one is unknown, its IInterface
    // pointer, the same for every request under COM rules, is tried in a second pass.
    IPtr<IInterface> identity;
    if (Interface->QueryInterface(IInterface::IID, reinterpret_cast<void**>(&identity)) < 0 || !identity) return false;
    for (auto* plugin : plugins)
      if (plugin->GetPresenter()->OwnsInterface(identity.get())) {
        Plugin = plugin;
        return true;
      }
  } catch (...) {
  }
  Plugin = nullptr;
  return false;
}

void TZEPHPluginManager::LogException(const Exception* E, IInterface* Sender, const String& Text) {
  try {
    const String log = DefaultLogFile();
    if (E && !log.empty()) LogWriteException(log, u"Plugins", *E, Text);
    TZEPHPlugin* plugin = nullptr;
    // An exception whose sender belongs to a plugin counts as a crash of that plugin, even though
    // it was caught elsewhere.
    if (FindPluginByInterface(Sender, plugin)) HandlePluginFailure(plugin->GetFileName(), plugin);
  } catch (...) {
  }
}

void TZEPHPluginManager::HandlePluginFailure(const String& FileName, TZEPHPlugin* Plugin) {
  // The program's own file is exempt, or a failing built-in plugin would get the program itself
  // renamed.
  if (!Plugin || FileName == PluginHostModuleFileName()) return;
  // Atomic: failures arrive from any thread; the first one wins, the others are only logged.
  bool expected = false;
  if (!FHandlingFailure.compare_exchange_strong(expected, true)) return;
  struct TClearFlag {
    std::atomic<bool>& Flag;
    ~TClearFlag() { Flag.store(false); }
  } clearFlag{FHandlingFailure};

  const String message = u"Plugin \"" + ExtractFileName(FileName) + u"\" crashed and will be unload! " +
                         u"We do not recommend you using this version of the plugin for stability reasons! " +
                         u"Do you want to restart the app now?";
  // Finalizing and the message box belong on the main thread, while failures come from any. The
  // message is captured by value because this method has returned by the time it is shown.
  TZCLMainThread::QueueProc(
      [Plugin, message] {
        try {
          Plugin->SetEnabled(false);
          Plugin->Finalize();
        } catch (...) {
        }
        if (Application && Application->MessageBox(message, u"", MB_YESNO | MB_ICONSTOP) == IDYES) CoreRestart(u"");
      },
      this);
  // Later notifications and owner searches no longer find the plugin; the object must stay
  // allocated for the queued procedure.
  ExtractPlugin(Plugin);
  // "vis.so" becomes "vis.so_unstable", so it is no longer found under its old name.
  MoveFile(FileName, FileName + u"_unstable");
}

void TZEPHPluginManager::Notify(Integer Code, IInterface* Object) {
  if (Code <= 0) return;
  // Walks a copy, so the lock is not held while plugins run and one that fails can be extracted
  // meanwhile.
  for (auto* plugin : SnapshotPlugins()) plugin->SystemNotify(Code, Object);
}

bool TZEPHPluginManager::PluginFolderFound(const String& Path, const TZEPHPluginFolderEntry& Entry) {
  if (Entry.Flag != 0 || (Entry.Attributes & 16) == 0) return false;
  // Folder names end at "/" only and keep their case: ".../Vis" and ".../vis" are two folders.
  auto lastComponent = [](const String& S) {
    String p = S;
    while (!p.empty() && p.back() == u'/') p.pop_back();
    const size_t pos = p.rfind(u'/');
    return pos == String::npos ? p : p.substr(pos + 1);
  };
  const String name = lastComponent(Path);
  // The last folder found wins: with "/a/Vis" listed, "/b/Vis/" replaces it. Goes backwards
  // because Delete shifts the entries behind it.
  for (Integer i = FPluginFolders->GetCount() - 1; i >= 0; --i)
    if (lastComponent(FPluginFolders->GetStrings(i)) == name) FPluginFolders->Delete(i);
  FPluginFolders->Add(Path);
  return true;
}

TZEPHPluginManager* PluginManager() {
  // The result is not needed, as the constructor stores itself in GManager.
  if (!GManager) Create<TZEPHPluginManager>();
  return GManager;
}

TZEPHPluginManager* PluginManagerIfExists() { return GManager; }

void FreePluginManager() {
  TZEPHPluginManager* manager = GManager;
  // GManager stays set while the destructor runs, so plugins being finalized still reach this
  // manager.
  Free(manager);
  GManager = nullptr;
}
