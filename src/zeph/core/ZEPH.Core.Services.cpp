/*
 * Implements the core's own services for plugins and the factory that creates them.
 * ServicesInitialize only stores the factory; the services come into being when the core calls it,
 * and CreateCoreServices then registers them one after another. Configuration and connection
 * settings forward to process-wide state, translating numbers and limits on the way. Shutdown
 * requests either open the countdown dialog or are posted as messages to the service's own
 * handler, and both ways end in CorePowerAction. Methods returning text hand out a new string
 * adapter.
 */
#include "zeph/core/ZEPH.Core.Services.h"

#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Web.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.ShutdownDialog.h"
#include "zeph/core/ZEPH.Core.Version.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/core/ZEPH.Core.Services.HttpClient.h"
#include "zeph/core/ZEPH.Core.Services.Threads.h"
#include "zeph/pluginui/ZEPH.Core.UI.Service.h"

// ---- configuration -------------------------------------------------------------------------------

bool TZEPHCoreServiceConfig::CheckAccess(HRESULT& Result) {
  // Result carries the reason for the refusal back to the caller, while the return value only says
  // whether to go on.
  Result = IsMainThread() ? S_OK : E_ACCESSDENIED;
  return Result == S_OK;
}

TZCLIniFile* TZEPHCoreServiceConfig::GetIniFile() { return CoreConfigGetIniFile(); }

HRESULT TZEPHCoreServiceConfig::FlushCache() {
  // Checks the thread itself, before the try block, so that a call from another thread never
  // touches the ini file.
  if (!IsMainThread()) return E_ACCESSDENIED;
  try {
    GetIniFile()->UpdateFile();
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// ---- connection settings -------------------------------------------------------------------------

namespace {
// The web settings number their modes 0 direct, 1 system, 2 proxy; plugins 0 direct, 1 proxy,
// 2 system.
Integer PluginConnectionType(Byte Mode) { return Mode == 1 ? 2 : (Mode == 2 ? 1 : 0); }
// The reverse of PluginConnectionType for the three known types: 0 stays 0, 1 becomes 2 and 2
// becomes 1. Another number, such as 7, also becomes 1, the system's settings, whereas an unknown
// mode on the way out reads as 0, direct.
Byte WebProxyMode(Integer Type) { return Type == 0 ? 0 : (Type == 1 ? 2 : 1); }
}  // namespace

void TZEPHCoreServiceConnectionSettings::DoGetValueAsVariant(Integer PropertyID, Variant& Value, HRESULT& Result) {
  const TZCLWebProxyInfo proxy = TZCLWebSettings::GetProxy();
  switch (PropertyID) {
    case ZEPH_CONN_TYPE: Value = PluginConnectionType(TZCLWebSettings::GetProxyMode()); break;
    case ZEPH_CONN_PROXY_SERVER: Value = proxy.Server; break;
    case ZEPH_CONN_PROXY_PORT: Value = proxy.ServerPort; break;
    case ZEPH_CONN_PROXY_USER: Value = proxy.UserName; break;
    case ZEPH_CONN_PROXY_PASSWORD: Value = proxy.UserPass; break;
    case ZEPH_CONN_TIMEOUT: Value = TZCLWebSettings::GetTimeOut(); break;
    case ZEPH_CONN_USER_AGENT: Value = TZCLWebSettings::GetUserAgent(); break;
    default: TZEPHSimpleObjectAdapter::DoGetValueAsVariant(PropertyID, Value, Result);
  }
}

void TZEPHCoreServiceConnectionSettings::DoSetValueAsVariant(Integer PropertyID, const Variant& Value,
                                                             HRESULT& Result) {
  // The four proxy identifiers must stay consecutive and in the order of the fields array, because
  // the identifier is turned into an index: ZEPH_CONN_PROXY_USER is 4, 4 - 2 = 2, which selects
  // UserName.
  if (PropertyID >= ZEPH_CONN_PROXY_SERVER && PropertyID <= ZEPH_CONN_PROXY_PASSWORD) {
    // The web settings take the proxy as one record, so the current one is read, one field
    // replaced and the whole written back; the other three fields keep their values.
    TZCLWebProxyInfo proxy = TZCLWebSettings::GetProxy();
    String* fields[] = {&proxy.Server, &proxy.ServerPort, &proxy.UserName, &proxy.UserPass};
    *fields[PropertyID - ZEPH_CONN_PROXY_SERVER] = Value.AsString();
    TZCLWebSettings::SetProxy(proxy);
    return;
  }
  switch (PropertyID) {
    case ZEPH_CONN_TYPE: TZCLWebSettings::SetProxyMode(WebProxyMode(Value.AsInteger())); break;
    // Values outside the range are moved to its nearer end, not refused: 500 is stored as 1000 and
    // 60000 as 30000.
    case ZEPH_CONN_TIMEOUT: TZCLWebSettings::SetTimeOut(std::clamp(Value.AsInteger(), 1000, 30000)); break;
    case ZEPH_CONN_USER_AGENT: TZCLWebSettings::SetUserAgent(Value.AsString()); break;
    default: TZEPHSimpleObjectAdapter::DoSetValueAsVariant(PropertyID, Value, Result);
  }
}

// ---- localization --------------------------------------------------------------------------------

namespace {
class TMUILanguageListener : public TInterfacedObject, public IZCLLocalizationListener3 {
  ZCL_CLASS(TMUILanguageListener, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZCLLocalizationListener3)
 public:
  void LanguageChanged() override {}
  void LanguageChanging() override { CoreSendMessage(ZEPH_EVENT_LANGUAGE_CHANGED, 0, nullptr); }
};

IPtr<IZEPHString> NewString(const String& Text) { return IPtr<IZEPHString>(Create<TZEPHStringAdapter>(Text)); }
}  // namespace

TZEPHCoreServiceMUI::TZEPHCoreServiceMUI() {
  // The same pointer is kept in FListener because the destructor needs it to take the listener off
  // the list again.
  FListener = IPtr<IInterface>(static_cast<IZCLLocalizationListener3*>(Create<TMUILanguageListener>()));
  LangAddListener(FListener);
}

TZEPHCoreServiceMUI::~TZEPHCoreServiceMUI() { LangRemoveListener(FListener); }

void TZEPHCoreServiceMUI::LanguageChanging() { CoreSendMessage(ZEPH_EVENT_LANGUAGE_CHANGED, 0, nullptr); }

HRESULT TZEPHCoreServiceMUI::GetName(IPtr<IZEPHString>& Value) {
  try {
    Value = NewString(ChangeFileExt(LangFile()->GetShortFileName(), u""));
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCoreServiceMUI::GetValue(IZEPHString* KeyPath, IPtr<IZEPHString>& Value) {
  return GetValuePart(KeyPath, -1, Value);
}

// Part -1 asks for the whole text, which is how GetValue uses this method; 0 and above select one
// part of it. Value is cleared first, so a caller sees null after a failure. A bad part or key
// path gives E_INVALIDARG, a text the language file lacks gives E_FAIL.
HRESULT TZEPHCoreServiceMUI::GetValuePart(IZEPHString* KeyPath, Integer Part, IPtr<IZEPHString>& Value) {
  Value = nullptr;
  try {
    if (Part < -1) return E_INVALIDARG;
    String section, key;
    bool hasKey = false;
    // A path that names only a section is refused too, since there would be no key to read.
    if (!TZEPHCustomConfigAdapter::SplitKeyPath(PluginStringToStr(KeyPath), section, key, hasKey) || !hasKey)
      return E_INVALIDARG;
    String text;
    if (!LangFile()->ReadValue(section, key, text)) return E_FAIL;
    if (Part >= 0) text = LangExtractPart(text, Part);
    Value = NewString(text);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// ---- shut-down -----------------------------------------------------------------------------------

namespace {
// Null means the system's own shutdown call; detail::SetPowerActionProc replaces it.
detail::TPowerActionProc GPowerActionProc = nullptr;
}

void detail::SetPowerActionProc(TPowerActionProc Proc) { GPowerActionProc = Proc; }

bool CorePowerAction(TZEPHPowerAction Action) {
  if (GPowerActionProc) return GPowerActionProc(Action);
  // The privilege comes first: when it cannot be enabled, the shutdown call is not made and the
  // result is false. The enum's numbers are passed on unchanged, so renumbering TZEPHPowerAction
  // would change what ShellShutdown is asked to do.
  return ShellEnableShutdownPrivilege() && ShellShutdown(static_cast<Integer>(Action));
}

TZEPHCoreServiceShutdown::TZEPHCoreServiceShutdown()
    : FMessage(TZCLMessaging::RegisterMessage(u"ZEPH.CoreService.Shutdown.PostMsg")) {
  // The handler is bound to this object, so the destructor has to remove the same pair before the
  // object goes away.
  TZCLMessaging::HandlerAdd({this, &TZEPHCoreServiceShutdown::HandleMessage});
}

TZEPHCoreServiceShutdown::~TZEPHCoreServiceShutdown() {
  TZCLMessaging::HandlerRemove({this, &TZEPHCoreServiceShutdown::HandleMessage});
}

// Receives what Shutdown posted: WParam 1 closes the application, WParam 2 carries out the power
// action whose number is in LParam. Messages with another number are left unhandled for other
// handlers.
void TZEPHCoreServiceShutdown::HandleMessage(TMessage& Message, bool& Handled) {
  if (Message.Msg != FMessage) return;
  Handled = true;
  if (Message.WParam == 1) CoreCloseApplication();
  if (Message.WParam == 2) CorePowerAction(static_cast<TZEPHPowerAction>(Message.LParam));
}

HRESULT TZEPHCoreServiceShutdown::Restart(IZEPHString* Params) {
  try {
    CoreRestart(PluginStringToStr(Params));
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCoreServiceShutdown::Shutdown(Integer Flags) {
  // Indexed by the low four bits of Flags. -1 stands for no action because 0 is already PowerOff,
  // which is why the tests below use >= 0.
  static const Integer actions[] = {-1,
                                    static_cast<Integer>(TZEPHPowerAction::Hibernate),
                                    static_cast<Integer>(TZEPHPowerAction::PowerOff),
                                    static_cast<Integer>(TZEPHPowerAction::Sleep),
                                    static_cast<Integer>(TZEPHPowerAction::Restart),
                                    static_cast<Integer>(TZEPHPowerAction::LogOff)};
  const Integer index = Flags & 0x0F;
  if (index > 5) return E_INVALIDARG;
  const Integer action = actions[index];
  const bool closeApplication = (Flags & 0x10) != 0;
  try {
    // Flags 0x12 gives index 2, PowerOff, and opens the dialog, which also closes the application
    // when it finishes. Flags 0x32 skips the dialog and posts WParam 1, then WParam 2 with LParam
    // 0. Flags 0x10 has no action, so the close is posted without asking.
    if (action >= 0 && !(Flags & 0x20)) {
      TZEPHShutdownDialogForm::Execute(static_cast<TZEPHPowerAction>(action), closeApplication);
      return S_OK;
    }
    // Posted: the work runs on the main thread after the caller has returned.
    if (closeApplication) TZCLMessaging::PostMessage(FMessage, 1, 0);
    if (action >= 0) TZCLMessaging::PostMessage(FMessage, 2, action);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// ---- version -------------------------------------------------------------------------------------

HRESULT TZEPHCoreServiceVersion::FormatInfo(IPtr<IZEPHString>& S) {
  try {
    S = NewString(CoreVersionText());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Unpacks the file date and packs it again with wider fields. The cast to unsigned before the
// shift matters once the top bit of the year field is set, as a signed shift would then drag the
// sign into the year. For 0x5C61 the top seven bits are 46, and 46 + 1980 goes into the upper half
// of the result.
Integer TZEPHCoreServiceVersion::GetBuildDate() {
  // The date half of the packed file date: 7 bits of years since 1980, 4 of month, 5 of day.
  const Cardinal date = static_cast<Cardinal>(CoreBuildDate()) >> 16;
  const Integer year = static_cast<Integer>(date >> 9) + 1980;
  const Integer month = static_cast<Integer>((date >> 5) & 15);
  const Integer day = static_cast<Integer>(date & 31);
  return (year << 16) | (month << 8) | day;
}

Integer TZEPHCoreServiceVersion::GetBuildState() {
  // Upper case makes the search independent of how the suffix is written. The first match wins, in
  // the order RC, beta, alpha, and an empty suffix falls through to 0.
  const String suffix = UpperCase(CoreBuildSuffix());
  if (suffix.find(u"RC") != String::npos) return 1;
  if (suffix.find(u"BETA") != String::npos) return 2;
  if (suffix.find(u"ALPHA") != String::npos) return 3;
  return 0;
}

Integer TZEPHCoreServiceVersion::GetBuildNumber() { return CoreBuildNumber(); }
Integer TZEPHCoreServiceVersion::GetVersionID() { return CoreVersionID(); }

// ---- creation ------------------------------------------------------------------------------------

namespace {
template <class T, class I>
void RegisterNew(TZEPHCore* Core) {
  IPtr<I> service(Create<T>());
  Core->RegisterService(service.get());
}

// The order counts: the core asks its services in the order of registration and takes the first
// that answers, and it releases them in reverse.
void CreateCoreServices(TZEPHCore* Core) {
  RegisterNew<TZEPHCoreServiceConfig, IZEPHServiceConfig>(Core);
  RegisterNew<TZEPHCoreServiceConnectionSettings, IZEPHServiceConnectionSettings>(Core);
  RegisterNew<TZEPHCoreServiceHttpClient, IZEPHServiceHTTPClient3>(Core);
  RegisterNew<TZEPHCoreServiceMUI, IZEPHServiceMUI>(Core);
  RegisterNew<TZEPHCoreServiceShutdown, IZEPHServiceShutdown>(Core);
  RegisterNew<TZEPHCoreServiceThreads, IZEPHServiceThreads>(Core);
  RegisterNew<TZEPHCoreServiceUI, IZEPHServiceUI>(Core);
  RegisterNew<TZEPHCoreServiceVersion, IZEPHServiceVersionInfo>(Core);
}
}  // namespace

// Must run before the core's CreateServices, which without a factory registers only the message
// dispatcher.
void ServicesInitialize() { SetCoreServicesFactory(CreateCoreServices); }
