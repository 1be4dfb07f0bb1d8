/*
 * Runs the options dialog: a registry of pages, the window that shows them, a page tree, and the
 * routing of keys and changes between them. The registry owns the page records; the tree's nodes
 * and the dialog hold plain pointers to them, so a change in the registry is announced by a core
 * message that rebuilds the tree. Pages load their settings when shown or notified, report edits
 * through the core, and are saved by Apply, which also runs commands that need raised rights. Page
 * windows exist while the dialog does, and the registry outlives both. The init function must run
 * before any of this is used.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"

#include <algorithm>

#include "os/OS.Messages.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Insight.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/playlists/ZEPH.FilesRemover.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"

namespace {
// Made by OptionsInit and freed by OptionsFin; OptionsFrames() throws outside that span, while
// teardown and localization code tests the pointer itself.
TZEPHOptionsDialogFrames* GFrames = nullptr;
// Set by ShowOptionsDialog once construction has finished and cleared in the form's
// BeforeDestruction, so it stays null while the dialog is being built.
TZEPHOptionsForm* GDialog = nullptr;
// True while the dialog is under construction. A request to show it that arrives then returns
// false instead of building a second one.
bool GCreating = false;
TZEPHOptionsDialogMaker GDialogMaker;
std::function<void(TObject*)> GAboutAction;
// The ID of the page last shown. It is read from the configuration when a dialog is constructed,
// follows the focus in the tree, and is written back when the dialog is destroyed.
Integer GActivePage = -1;
// An empty runner means DefaultElevatedRunner; an empty restarter means CoreResetAndRestart.
TZEPHElevatedRunner GElevatedRunner;
TZEPHOptionsRestarter GRestarter;

constexpr Integer kElevationImage = 12;
// Screens from 1 up to and including this height make FitScreen drop the dialog's caption area.
constexpr Integer kSmallScreenHeight = 800;
// The message box's second button (No) as its default.
constexpr Cardinal kDefaultSecondButton = 0x100;
// In unscaled pixels; DrawCellValue scales it to the tree's DPI.
constexpr Integer kSquareSize = 5;
constexpr TColor kSquareTopLevel = static_cast<TColor>(0x808080);
constexpr TColor kSquareChild = static_cast<TColor>(0x0068EF);
constexpr WORD kVkExecute = 0x2B;
// Posted by the dialog to itself after a language change.
constexpr UINT kUpdatePageCaptionMessage = WM_USER + 200;

TZCLIniFile* Config() { return CoreConfigGetIniFile(); }

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID; }

// Wraps a path as the string interface that the configuration getters take.
IPtr<IZEPHString> KeyPath(const String& Path) { return IPtr<IZEPHString>(Create<TZEPHStringAdapter>(Path)); }

// The registry's wrapper of one program page.
class TZEPHOptionsDialogFrame : public TInterfacedObject, public IZEPHOptionsDialogFrame {
  ZCL_CLASS(TZEPHOptionsDialogFrame, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHOptionsDialogFrame)
 public:
  // Keeps only the maker. The page itself is made in CreateFrame, so registering a page costs no
  // window.
  explicit TZEPHOptionsDialogFrame(TZEPHOptionsFrameClass AMake) : FMake(std::move(AMake)) {}
  ~TZEPHOptionsDialogFrame() override { DestroyFrame(); }

  // Null before CreateFrame and again after DestroyFrame, so callers test it.
  TZEPHOptionsDialogCustomFrameWindow* GetWindow() const { return FWindow; }

  // Without a page there is no caption to give; the tree shows "none" for any result but S_OK.
  HRESULT GetName(String& Name) override {
    if (!FWindow) return E_FAIL;
    Name = FWindow->GetCaption();
    return S_OK;
  }
  // The client size the page was made with, at the container's DPI: the dialog grows to hold it.
  TPoint GetDesignSize() const { return FDesignSize; }

  // Replaces a page made earlier. The result is 0 when the parent handle belongs to no control of
  // the program, and the registry then treats the page as having no window.
  HWND CreateFrame(HWND Parent) override {
    DestroyFrame();
    TWinControl* parent = FindControl(Parent);
    if (!parent) return 0;
    FWindow = FMake(nullptr);
    // At least 1, since MulDiv fails on a zero divisor.
    const Integer ppi = std::max<Integer>(FWindow->GetCurrentPPI(), 1);
    // Measured before the page is aligned, because alClient would replace its own size with the
    // container's. A page 400 wide made at 96 DPI counts as 600 in a container at 144 DPI.
    FDesignSize = TPoint(MulDiv(FWindow->GetClientWidth(), parent->GetCurrentPPI(), ppi),
                         MulDiv(FWindow->GetClientHeight(), parent->GetCurrentPPI(), ppi));
    FWindow->SetBorderStyle(bsNone);
    FWindow->SetParent(parent);
    FWindow->SetAlign(alClient);
    return FWindow->GetHandle();
  }
  void DestroyFrame() override {
    // The field is cleared before the page is freed, so a call that comes in during its
    // destruction finds no window instead of a half-destroyed one.
    TZEPHOptionsDialogCustomFrameWindow* window = FWindow;
    FWindow = nullptr;
    Free(window);
  }
  // Translates the registry's codes into calls on the page. Codes without a case, such as the
  // localize and before-save ones, do nothing for program pages.
  void Notification(Integer Code) override {
    if (!FWindow) return;
    switch (Code) {
      case ZEPH_OPTIONS_NOTIFY_LOAD:
        FWindow->Reload();
        break;
      case ZEPH_OPTIONS_NOTIFY_SAVE:
        FWindow->Save();
        break;
      case ZEPH_OPTIONS_NOTIFY_RESET:
        FWindow->Reset();
        break;
      default:
        break;
    }
  }

 private:
  TZEPHOptionsFrameClass FMake;
  TZEPHOptionsDialogCustomFrameWindow* FWindow = nullptr;
  TPoint FDesignSize;
};

// Data is filled by AddItem with a record the registry owns. The pointer holds only as long as
// that record stays registered.
TZEPHOptionsDialogFrameInfo* NodeInfo(TZCLTreeListNode* Node) {
  return Node ? static_cast<TZEPHOptionsDialogFrameInfo*>(Node->Data) : nullptr;
}

bool DefaultElevatedRunner(const String& Commands) { return TZEPHElevator::Execute(Commands); }

// Dialog search: the tree and the footer buttons of the form; the top-level pages of the tree;
// a page's caption, then its controls and its sub-pages. Choosing a result focuses its page.
class TZEPHOptionsFormInsightAdapter : public TZCLUIInsightAdapterWinControl {
  ZCL_CLASS(TZEPHOptionsFormInsightAdapter, TZCLUIInsightAdapterWinControl)
 public:
  // Hidden buttons are left out, so the search does not lead to a control that can't be seen.
  void EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const override {
    auto* form = dynamic_cast<TZEPHOptionsForm*>(Object);
    if (!form) return;
    Builder->Add(form->GetMenu());
    for (TControl* button :
         {static_cast<TControl*>(form->GetOkButton()), static_cast<TControl*>(form->GetCancelButton()),
          static_cast<TControl*>(form->GetApplyButton()), static_cast<TControl*>(form->GetAboutButton()),
          static_cast<TControl*>(form->GetResetButton())})
      if (button->GetVisible()) Builder->Add(button);
  }
};

class TZEPHOptionsMenuInsightAdapter : public TZCLUIInsightAdapterWinControl {
  ZCL_CLASS(TZEPHOptionsMenuInsightAdapter, TZCLUIInsightAdapterWinControl)
 public:
  // False with an empty text: the tree adds no group heading of its own to the results.
  bool GetGroupCaption(TObject*, String& Text) const override {
    Text.clear();
    return false;
  }
  void EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const override {
    auto* menu = dynamic_cast<TZEPHOptionsMenu*>(Object);
    if (!menu) return;
    // Top-level nodes only; deeper ones are added by the adapter of their parent node.
    for (Integer i = 0; i < menu->GetRootNode()->GetChildrenCount(); ++i)
      Builder->Add(menu->GetRootNode()->GetChild(i));
  }
};

class TZEPHOptionsMenuItemInsightAdapter : public TZCLUIInsightAdapter {
  ZCL_CLASS(TZEPHOptionsMenuItemInsightAdapter, TZCLUIInsightAdapter)
 public:
  bool GetCaption(TObject* Object, String& Text) const override {
    auto* node = dynamic_cast<TZEPHOptionsMenuItem*>(Object);
    Text = node ? node->GetValue(0) : String();
    return node != nullptr;
  }
  // Fails with an empty rectangle when the dialog is gone, the node is no menu item, or the tree
  // has no visible cell for it.
  bool GetBounds(TObject* Object, TRect& Bounds) const override {
    Bounds = TRect();
    auto* node = dynamic_cast<TZEPHOptionsMenuItem*>(Object);
    TZEPHOptionsForm* dialog = OptionsDialog();
    return node && dialog && dialog->GetMenu()->GetNodeScreenBounds(node, Bounds);
  }
  void EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const override {
    auto* node = dynamic_cast<TZEPHOptionsMenuItem*>(Object);
    if (!node) return;
    // An extension's page has no program window, so its controls are not searched; its node can
    // still be found by caption.
    if (TZEPHOptionsDialogFrameInfo* info = node->GetInfo())
      if (TZEPHOptionsDialogCustomFrameWindow* window = info->ProgramWindow()) Builder->AddChildren(window);
    for (Integer i = 0; i < node->GetChildrenCount(); ++i) Builder->Add(node->GetChild(i));
  }
  bool MakeVisible(TObject* Object) const override {
    auto* node = dynamic_cast<TZEPHOptionsMenuItem*>(Object);
    TZEPHOptionsForm* dialog = OptionsDialog();
    if (!node || !dialog) return false;
    // The focus is read back afterwards, so a refused change is reported as a failure.
    dialog->GetMenu()->SetFocusedNode(node);
    return dialog->GetMenu()->GetFocusedNode() == node;
  }
};
}  // namespace

// ---- page base -----------------------------------------------------------------------------------

TZEPHOptionsDialogCustomFrameWindow::TZEPHOptionsDialogCustomFrameWindow(TComponent* AOwner)
    : TZCLLocalizableForm(AOwner) {}

// Queued loads capture this page, so they are removed before anything else is torn down. The
// configuration is saved only if it was loaded; otherwise values that were never read would
// overwrite the stored ones.
void TZEPHOptionsDialogCustomFrameWindow::BeforeDestruction() {
  TZCLMainThread::RemoveQueuedFor(this);
  if (FConfigLoaded) ConfigSave(Config(), GetConfigSection());
  inherited::BeforeDestruction();
}

// Silent while Load fills the controls, since their change events are not edits by the user. The
// message's first parameter is 1 when applying the change needs raised rights.
void TZEPHOptionsDialogCustomFrameWindow::DoModified(bool ElevationRequired) {
  if (FModifiedLockCount == 0) CoreSendMessage(ZEPH_MSG_OPTIONS_FRAME_MODIFIED, ElevationRequired ? 1 : 0, nullptr);
}

void TZEPHOptionsDialogCustomFrameWindow::EnsureConfigLoaded() {
  if (FConfigLoaded) return;
  // Set before the call, so that a nested EnsureConfigLoaded from within ConfigLoad does not load
  // a second time.
  FConfigLoaded = true;
  ConfigLoad(Config(), GetConfigSection());
}

// Empty by default; a page that keeps settings of its own view overrides both.
void TZEPHOptionsDialogCustomFrameWindow::ConfigLoad(TZCLIniFile*, const String&) {}
void TZEPHOptionsDialogCustomFrameWindow::ConfigSave(TZCLIniFile*, const String&) {}

// The lock is a counter, so nested loads keep DoModified silent until the outermost one ends. The
// exception path must lower it too, or the page could never report an edit again.
void TZEPHOptionsDialogCustomFrameWindow::Load() {
  ++FModifiedLockCount;
  try {
    FLoaded = true;
    LoadSettings();
  } catch (...) {
    --FModifiedLockCount;
    throw;
  }
  --FModifiedLockCount;
}

// A load-on-demand page that is hidden is only marked as stale, and EnsureLoaded reads it when it
// is next shown. Until then Save skips it, so its outdated controls are not written.
void TZEPHOptionsDialogCustomFrameWindow::Reload() {
  if (LoadOnDemand() && !GetVisible()) {
    FLoaded = false;
    return;
  }
  EnsureConfigLoaded();
  Load();
}

// The configuration comes first, so LoadSettings can rely on what ConfigLoad restored.
void TZEPHOptionsDialogCustomFrameWindow::EnsureLoaded() {
  EnsureConfigLoaded();
  if (!FLoaded) Load();
}

// Loads first because Save skips a page that is not loaded: without it a reset of a page never
// opened would not be stored.
void TZEPHOptionsDialogCustomFrameWindow::Reset() {
  EnsureLoaded();
  ResetSettings();
}

// A page that was never loaded has no user settings in its controls; saving it would overwrite the
// real ones.
void TZEPHOptionsDialogCustomFrameWindow::Save() {
  if (FLoaded) SaveSettings();
}

// Walks up the parents, so it works however deep the page is nested. The result is null while the
// page is in no options dialog.
IZEPHOptionsDialog* TZEPHOptionsDialogCustomFrameWindow::GetOptionsDialog() const {
  for (TWinControl* control = GetParent(); control; control = control->GetParent())
    if (auto* dialog = dynamic_cast<IZEPHOptionsDialog*>(control)) return dialog;
  return nullptr;
}

void TZEPHOptionsDialogCustomFrameWindow::DoShow() {
  inherited::DoShow();
  // Loading is left to the main thread's queue, after the show has finished. Naming the page as
  // the owner lets BeforeDestruction withdraw the call.
  TZCLMainThread::QueueProc([this] { EnsureLoaded(); }, this);
}

// ---- registry ------------------------------------------------------------------------------------

TZEPHOptionsDialogCustomFrameWindow* TZEPHOptionsDialogFrameInfo::ProgramWindow() const {
  // Null for extensions and for pages whose window has not been made, so callers can use it as the
  // test for "a program page that is live".
  if (IsExtension || !Window) return nullptr;
  auto* frame = dynamic_cast<TZEPHOptionsDialogFrame*>(Frame.get());
  return frame ? frame->GetWindow() : nullptr;
}

// A service of the core: plugins find the dialog and add their pages through it.
TZEPHOptionsDialogFrames::TZEPHOptionsDialogFrames(TShowCallback AShow) : FShow(std::move(AShow)) {
  TZEPHCore::Instance()->RegisterService(static_cast<IZEPHServiceOptionsDialog*>(this));
}

TZEPHOptionsDialogFrames::~TZEPHOptionsDialogFrames() {
  // The core can be gone already when the program ends, so it is asked for without being created.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->UnregisterService(static_cast<IZEPHServiceOptionsDialog*>(this));
  Clear();
}

// Takes ownership of the record, then tells an open dialog to rebuild its tree. Pages registered
// before the core exists are added without a message.
void TZEPHOptionsDialogFrames::Add(std::unique_ptr<TZEPHOptionsDialogFrameInfo> Info) {
  FFrames.push_back(std::move(Info));
  if (TZEPHCore::InstanceIfExists()) CoreSendMessage(ZEPH_MSG_OPTIONS_FRAMES_CHANGED, 0, nullptr);
}

// The order of registration matters: a page with a nonzero child flag goes below the last
// top-level page registered before it.
void TZEPHOptionsDialogFrames::RegisterFrame(TZEPHOptionsFrameClass Make, Integer ID, Byte ChildFlag) {
  auto info = std::make_unique<TZEPHOptionsDialogFrameInfo>();
  info->Frame = IPtr<IZEPHOptionsDialogFrame>(Create<TZEPHOptionsDialogFrame>(std::move(Make)));
  info->ID = ID;
  info->ChildFlag = ChildFlag;
  Add(std::move(info));
}

void TZEPHOptionsDialogFrames::RegisterExtension(IInterface* Object) {
  IPtr<IZEPHOptionsDialogFrame> frame;
  // An object without the page interface is ignored without an error.
  if (!Object || !Supports(Object, frame)) return;
  auto info = std::make_unique<TZEPHOptionsDialogFrameInfo>();
  info->Frame = frame;
  // A new number on each registration, so an object that is registered again does not get its
  // former ID back.
  info->ID = ++FExtensionID;
  info->IsExtension = true;
  Add(std::move(info));
}

void TZEPHOptionsDialogFrames::UnregisterExtension(IInterface* Object) {
  IPtr<IZEPHOptionsDialogFrame> frame;
  if (!Object || !Supports(Object, frame)) return;
  // Compares the page interface and not the given pointer, since one object can be passed in
  // through different interfaces.
  auto it = std::find_if(FFrames.begin(), FFrames.end(),
                         [&](const auto& Info) { return Info->IsExtension && Info->Frame.get() == frame.get(); });
  if (it == FFrames.end()) return;
  // The window has to go while the record still holds the frame that can destroy it.
  if ((*it)->Window) (*it)->Frame->DestroyFrame();
  FFrames.erase(it);
  // Nodes of an open dialog still point at the erased record; this message makes the dialog
  // rebuild them.
  if (TZEPHCore::InstanceIfExists()) CoreSendMessage(ZEPH_MSG_OPTIONS_FRAMES_CHANGED, 0, nullptr);
}

// Windows first, since only the records know which frames have one.
void TZEPHOptionsDialogFrames::Clear() {
  DestroyFrameWindows();
  FFrames.clear();
}

// The search follows the order of registration, so the first record wins if two have the same ID.
TZEPHOptionsDialogFrameInfo* TZEPHOptionsDialogFrames::FindByID(Integer ID) const {
  for (const auto& info : FFrames)
    if (info->ID == ID) return info.get();
  return nullptr;
}

void TZEPHOptionsDialogFrames::NotifyAll(Integer Code) {
  // A copy: a frame may register or unregister others while it is notified.
  std::vector<TZEPHOptionsDialogFrameInfo*> infos;
  for (const auto& info : FFrames) infos.push_back(info.get());
  for (TZEPHOptionsDialogFrameInfo* info : infos) NotifyFrame(info, Code);
}

void TZEPHOptionsDialogFrames::Notify(std::initializer_list<Integer> FrameIDs, Integer Code) {
  // IDs with no registered page are skipped.
  for (const Integer id : FrameIDs)
    if (TZEPHOptionsDialogFrameInfo* info = FindByID(id)) NotifyFrame(info, Code);
}

void TZEPHOptionsDialogFrames::NotifyFrame(TZEPHOptionsDialogFrameInfo* Info, Integer Code) {
  // A page without a window has nothing to load, save or localize.
  if (!Info->Window) return;
  try {
    Info->Frame->Notification(Code);
  } catch (...) {
    // One page's failure does not keep the others from their notification.
  }
}

// Pages that have a window keep it, so a rebuild after an extension was added makes only the
// missing ones. A page that returns no handle keeps Window at 0 and is left out of the tree.
void TZEPHOptionsDialogFrames::CreateFrameWindows(TWinControl* Container) {
  FWindowsCreated = true;
  for (const auto& info : FFrames) {
    if (info->Window) continue;
    info->Window = info->Frame->CreateFrame(Container->GetHandle());
    if (!info->Window) continue;
    // Names are localized before settings are loaded. A page that fails here keeps its window and
    // does not stop the pages after it.
    try {
      info->Frame->Notification(ZEPH_OPTIONS_NOTIFY_LOCALIZE);
      info->Frame->Notification(ZEPH_OPTIONS_NOTIFY_LOAD);
    } catch (...) {
    }
  }
}

void TZEPHOptionsDialogFrames::DestroyFrameWindows() {
  FWindowsCreated = false;
  for (const auto& info : FFrames) {
    if (!info->Window) continue;
    // Cleared before the frame is destroyed, so that NotifyFrame skips this page if a notification
    // comes in meanwhile.
    info->Window = 0;
    info->Frame->DestroyFrame();
  }
}

void TZEPHOptionsDialogFrames::UpdateDpi(Integer DPI) {
  if (!FWindowsCreated) return;
  // WM_DPICHANGED carries the horizontal DPI in the low word and the vertical one in the high
  // word. Both are the same here: 144, or 0x90, gives 0x00900090.
  for (const auto& info : FFrames)
    if (info->Window) SendMessage(info->Window, WM_DPICHANGED, WPARAM(DPI & 0xFFFF) | (WPARAM(DPI & 0xFFFF) << 16), 0);
}

HRESULT TZEPHOptionsDialogFrames::FrameModified() {
  // Windows belong to the main thread, so a call from another one is refused and not passed on.
  if (!OnMainThread()) return E_ACCESSDENIED;
  CoreSendMessage(ZEPH_MSG_OPTIONS_FRAME_MODIFIED, 0, nullptr);
  return S_OK;
}

// Accepts three things: null for the page last shown, a registered frame for its own page, or a
// configuration object that names a page and a tab. Failures and exceptions come back as result
// codes, because the caller may be a plugin.
HRESULT TZEPHOptionsDialogFrames::FrameShow(IInterface* Frame, bool ForceShow) {
  if (!OnMainThread()) return E_ACCESSDENIED;
  try {
    Integer id = -1;
    Integer tab = 0;
    IPtr<IZEPHConfig> config;
    if (Frame) {
      IPtr<IZEPHOptionsDialogFrame> frame;
      Supports(Frame, frame);
      auto it = std::find_if(FFrames.begin(), FFrames.end(), [&](const auto& Info) {
        return (frame && Info->Frame.get() == frame.get()) || static_cast<IInterface*>(Info->Frame.get()) == Frame;
      });
      if (it != FFrames.end()) {
        id = (*it)->ID;
      } else {
        // A configuration object naming the page ("!\Id") and the tab ("!\Page").
        if (!Supports(Frame, config) || config->GetValueAsInt32(KeyPath(u"!\\Id").get(), id) != S_OK)
          return E_INVALIDARG;
        if (config->GetValueAsInt32(KeyPath(u"!\\Page").get(), tab) != S_OK) tab = 0;
      }
    }
    // A negative ID means "the last page" to ShowOptionsDialog, so a configuration object may not
    // pass one in as if it named a page.
    if (Frame && id < 0) return E_INVALIDARG;
    // ForceShow decides whether a dialog may be created. With false, the call succeeds only if one
    // is open already.
    if (!FShow || !FShow(id, tab, ForceShow)) return E_FAIL;
    // Comes after the page is shown: for a tab of 0 or more ShowPage has loaded the page's stored
    // configuration by then, so the values from this object are the ones that stay.
    if (config)
      if (TZEPHOptionsDialogFrameInfo* info = FindByID(id))
        if (TZEPHOptionsDialogCustomFrameWindow* window = info->ProgramWindow()) {
          // The page reads its own settings from the file behind the configuration object.
          IPtr<IObject> object;
          auto* ini = Supports(static_cast<IInterface*>(config.get()), object)
                          ? dynamic_cast<TZCLIniFile*>(object->GetObject())
                          : nullptr;
          if (ini) window->ConfigLoad(ini, window->GetConfigSection());
        }
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

TZEPHOptionsDialogFrames* OptionsFrames() {
  if (!GFrames) throw EInvalidOperation(u"FOptionsFrames = nil");
  return GFrames;
}

// ---- page tree -----------------------------------------------------------------------------------

Integer TZEPHOptionsMenuSubClassSorter::Compare(TZCLTreeListNode* Left, TZCLTreeListNode* Right) {
  // Top-level pages keep the order in which they were added; deeper ones are sorted by caption.
  // Equal captions fall back to RootIndex, so the order is always definite.
  Integer result = 0;
  if (Left->GetParent() != FSubClass->GetRootNode()) result = zcLogicalCompare(Left->GetValue(0), Right->GetValue(0));
  return result != 0 ? result : Left->RootIndex - Right->RootIndex;
}

TZCLCompoundControlSubClass* TZEPHOptionsMenu::CreateSubClass() { return Create<TZEPHOptionsMenuSubClass>(this); }

void TZEPHOptionsMenu::AfterConstruction() {
  inherited::AfterConstruction();
  // Has to be paired with the removal in BeforeDestruction, or a language change would call into a
  // destroyed tree.
  LangAddListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  GetSubClass()->OnGetNodeCellStyle = {this, &TZEPHOptionsMenu::GetCellStyle};
  GetSubClass()->OnCustomDrawNodeCellValue = {this, &TZEPHOptionsMenu::DrawCellValue};
}

void TZEPHOptionsMenu::BeforeDestruction() {
  LangRemoveListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  inherited::BeforeDestruction();
}

TZEPHOptionsMenuItem* TZEPHOptionsMenu::AddItem(TZCLTreeListNode* Parent, const String& Caption,
                                                TZEPHOptionsDialogFrameInfo* Info) {
  // The cast relies on the tree making its nodes as TZEPHOptionsMenuItem. The node borrows the
  // record and does not own it.
  auto* item = static_cast<TZEPHOptionsMenuItem*>(Parent->AddChild({Caption}));
  item->Data = Info;
  return item;
}

// Walks the whole tree and asks the frames for their names again, without rebuilding nodes, so the
// focus is kept. A page that gives no name shows "none".
void TZEPHOptionsMenu::UpdateCaptions() {
  std::function<void(TZCLTreeListNode*)> update = [&](TZCLTreeListNode* Parent) {
    for (Integer i = 0; i < Parent->GetChildrenCount(); ++i) {
      auto* item = static_cast<TZEPHOptionsMenuItem*>(Parent->GetChild(i));
      String name;
      if (!item->GetInfo() || item->GetInfo()->Frame->GetName(name) != S_OK) name = u"none";
      item->SetValue(0, name);
      update(item);
    }
  };
  BeginUpdate();
  try {
    // The update lock is released on both paths; a lock left behind would keep the tree from
    // refreshing.
    update(GetRootNode());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TColor TZEPHOptionsMenu::SquareColor(TZCLTreeListNode* Node) const {
  TColor color = IsTopLevel(Node) ? kSquareTopLevel : kSquareChild;
  TZCLColors::ApplyColorSchemaToColor(color, TZCLApplication::GetColorSchema());
  return color;
}

// True only if the tree is visible and has a cell for the node. The cell's bounds are relative to
// the tree, hence the shift by its screen origin.
bool TZEPHOptionsMenu::GetNodeScreenBounds(TZCLTreeListNode* Node, TRect& Bounds) const {
  Bounds = TRect();
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  if (!HandleAllocated() || !IsWindowVisible(const_cast<TZEPHOptionsMenu*>(this)->GetHandle()) ||
      !GetSubClass()->GetContent()->GetCells()->Find(Node, cell))
    return false;
  Bounds = cell->AbsoluteBounds();
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  Bounds.Offset(origin.X, origin.Y);
  return true;
}

void TZEPHOptionsMenu::GetCellStyle(TObject*, TZCLTreeListNode* Node, TZCLTreeListColumn*, TFontStyles& Styles,
                                    TAlignment&) {
  if (IsTopLevel(Node)) Styles.Include(fsBold);
}

void TZEPHOptionsMenu::DrawCellValue(TObject*, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data, bool&) {
  // Nodes with sub-pages get no square; a page without any gets one, at the top level too.
  if (!Data.Node || Data.Node->GetChildrenCount() > 0) return;
  // A square as tall as the row, left of the text, with the mark centred in it.
  const Integer row = Data.NodeViewInfo ? Data.NodeViewInfo->GetBounds().Height() : Data.Bounds.Height();
  // For a row 17 high at 100% the offset is (17 - 5) / 2 = 6: the square takes pixels 6 to 11, and
  // the text area starts 17 further right.
  const Integer size = ScaleByDPI(kSquareSize, GetCurrentPPI());
  const Integer left = Data.Bounds.Left + (row - size) / 2, top = (row - size) / 2;
  FillRectColor(Canvas, TRect(left, top, left + size, top + size), SquareColor(Data.Node));
  // Drawing is not marked as handled, so the tree still draws the text itself, in the bounds
  // narrowed here.
  Data.Bounds.Left += row;
}

// ---- page container ------------------------------------------------------------------------------

namespace {
// One hook serves every container in the list: the first one installs it and the last one to go
// removes it.
HHOOK GKeyHook = nullptr;
std::vector<TZEPHOptionsDialogFrameContainer*> GContainers;
}  // namespace

TZEPHOptionsDialogFrameContainer::TZEPHOptionsDialogFrameContainer(TComponent* AOwner) : TZCLPanel(AOwner) {
  SetBorders({});
  // Keys reach a foreign window's own procedure only: the hook hands them to the container first.
  if (GContainers.empty()) GKeyHook = SetWindowsHookEx(WH_GETMESSAGE, &KeyHook, nullptr, GetCurrentThreadId());
  GContainers.push_back(this);
}

void TZEPHOptionsDialogFrameContainer::BeforeDestruction() {
  // The container leaves the list before it is torn down, since the hook walks this list on key
  // messages.
  GContainers.erase(std::remove(GContainers.begin(), GContainers.end(), this), GContainers.end());
  if (GContainers.empty() && GKeyHook) {
    UnhookWindowsHookEx(GKeyHook);
    GKeyHook = nullptr;
  }
  inherited::BeforeDestruction();
}

void TZEPHOptionsDialogFrameContainer::FitChildWindows() {
  // Asking for the handle would create the window, and without one there are no child windows to
  // fit.
  if (!HandleAllocated()) return;
  const TRect client = GetClientRect();
  // Program pages are client-aligned controls already.
  for (HWND child = GetWindow(GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (!FindControl(child))
      SetWindowPos(child, nullptr, client.Left, client.Top, client.Width(), client.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// Foreign windows know nothing of the program's alignment, so they are fitted again at each
// resize.
void TZEPHOptionsDialogFrameContainer::Resize() {
  inherited::Resize();
  FitChildWindows();
}

LRESULT TZEPHOptionsDialogFrameContainer::KeyHook(int Code, WPARAM WParam, LPARAM LParam) {
  auto* msg = reinterpret_cast<MSG*>(LParam);
  // The hook also runs for messages that are only peeked at. Testing PM_REMOVE makes a key count
  // once, when it is really taken from the queue.
  if (Code == HC_ACTION && (WParam & PM_REMOVE) && msg && msg->hwnd &&
      (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN || msg->message == WM_CHAR ||
       msg->message == WM_SYSCHAR) &&
      !FindControl(msg->hwnd))
    for (TZEPHOptionsDialogFrameContainer* container : GContainers)
      if (container->HandleAllocated() && IsChild(container->GetHandle(), msg->hwnd)) {
        // CN_BASE turns the key into the notification form that controls handle on behalf of a
        // child window. If it was used, the message becomes WM_NULL, so the focused window does
        // not act on the same key again.
        if (container->Perform(CN_BASE + msg->message, msg->wParam, msg->lParam) != 0) msg->message = WM_NULL;
        break;
      }
  return CallNextHookEx(GKeyHook, Code, WParam, LParam);
}

// ---- keyboard of the dialog ----------------------------------------------------------------------

const TMessageTable& TZEPHOptionsCustomForm::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_DIALOGCHAR, &TZEPHOptionsCustomForm::CMDialogChar),
                                    VCL_MESSAGE(CM_DIALOGKEY, &TZEPHOptionsCustomForm::CMDialogKey)});
  return table;
}

// Null when the active page has no window or its frame has no keyboard interface. The wrapper of
// program pages does not offer one, so their keys take the form's ordinary way.
IPtr<IZEPHOptionsFrameKeyboard> TZEPHOptionsCustomForm::ActiveKeyboard() const {
  IPtr<IZEPHOptionsFrameKeyboard> keyboard;
  if (TZEPHOptionsMenuItem* item = GetActiveItem())
    if (TZEPHOptionsDialogFrameInfo* info = item->GetInfo(); info && info->Window && info->Frame)
      Supports(static_cast<IInterface*>(info->Frame.get()), keyboard);
  return keyboard;
}

bool TZEPHOptionsCustomForm::FocusInContainer() const {
  TZEPHOptionsDialogFrameContainer* container = GetContainer();
  // The system's focus is asked, because a foreign window is never the form's active control.
  const HWND focus = ::GetFocus();
  return container && focus && container->HandleAllocated() && IsChild(container->GetHandle(), focus);
}

void TZEPHOptionsCustomForm::CMDialogChar(TMessage& Message) {
  if (FocusInContainer())
    if (IPtr<IZEPHOptionsFrameKeyboard> keyboard = ActiveKeyboard()) {
      // The page's answer is final here: a character it refuses is not tried on the form's own
      // accelerators.
      Message.Result = keyboard->DialogChar(static_cast<Integer>(Message.WParam), 0) ? 1 : 0;
      return;
    }
  InheritedMessage(inherited::MessageTable(), Message);
}

// Moves the focus from Current to the next stop, wrapping round at the ends. Tab goes through tab
// stops anywhere on the form; arrow keys stay among the controls with Current's parent. False
// means that nothing took the focus.
bool TZEPHOptionsCustomForm::SelectNextStop(TWinControl* Current, bool Forward, bool Tab,
                                            IZEPHOptionsFrameKeyboard* Keyboard) {
  TZEPHOptionsDialogFrameContainer* container = GetContainer();
  // The form's tab order with the container as one stop: its own children are skipped.
  std::vector<TWinControl*> order;
  GetTabOrderList(order);
  // Controls inside the container are left out because the page moves through them itself.
  std::erase_if(order, [&](TWinControl* C) { return C != container && container->ContainsControl(C); });
  const auto at = std::find(order.begin(), order.end(), Current);
  // Without a starting point in the list there is no "next", so the key is left to the caller.
  if (order.empty() || at == order.end()) return false;
  const size_t count = order.size(), start = static_cast<size_t>(at - order.begin());
  for (size_t step = 1; step < count; ++step) {
    // Adding count keeps the unsigned sum from going below zero. With 5 stops and start 1, going
    // back visits 0, 4, 3 and 2; the start itself is never tried.
    TWinControl* candidate = order[(Forward ? start + step : start + count - step) % count];
    if (!candidate->CanFocus()) continue;
    if (candidate == container) {
      if (!Tab && candidate->GetParent() != Current->GetParent()) continue;
      // Entering the page: at its first control, or at its last one going backwards when it can.
      IPtr<IZEPHOptionsFrameKeyboard2> keyboard2;
      // A page without the second interface is entered at its first control in both directions.
      // One that accepts neither is passed over.
      const bool accepted = !Forward && Supports(static_cast<IInterface*>(Keyboard), keyboard2)
                                ? keyboard2->SelectLastControl()
                                : Keyboard->SelectFirstControl();
      if (accepted) return true;
      continue;
    }
    if (Tab ? !candidate->GetTabStop() : candidate->GetParent() != Current->GetParent()) continue;
    candidate->SetFocus();
    return true;
  }
  return false;
}

// Result 1 ends the key here. Result 0 without the inherited call leaves it to the focused control
// as normal input, and the ordinary route gives it to the form, where Enter and Escape act on the
// default and cancel buttons.
void TZEPHOptionsCustomForm::CMDialogKey(TMessage& Message) {
  switch (RouteDialogKey(static_cast<Word>(Message.WParam))) {
    case krHandled:
      Message.Result = 1;
      break;
    case krLeftToControl:
      Message.Result = 0;
      break;
    case krOrdinary:
      InheritedMessage(inherited::MessageTable(), Message);
      break;
  }
}

// Decides who gets a dialog key: the focused window if it asks for such keys, then the page if the
// focus is inside it, and the form otherwise. Nothing is rerouted for a page without a keyboard
// interface.
TZEPHOptionsCustomForm::TKeyRoute TZEPHOptionsCustomForm::RouteDialogKey(Word Key) {
  IPtr<IZEPHOptionsFrameKeyboard> keyboard = ActiveKeyboard();
  TZEPHOptionsDialogFrameContainer* container = GetContainer();
  if (!keyboard || !container) return krOrdinary;
  const bool inside = FocusInContainer();
  // A key the focused window keeps for itself is left to it.
  LRESULT wanted = 0;
  switch (Key) {
    case VK_TAB:
      wanted = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      wanted = DLGC_WANTARROWS;
      break;
    case VK_CANCEL:
    case VK_RETURN:
    case VK_ESCAPE:
    case kVkExecute:
      wanted = DLGC_WANTALLKEYS;
      break;
    default:
      break;
  }
  // A window states its wishes through WM_GETDLGCODE. An edit box that wants arrows, for instance,
  // keeps them for its caret and the focus stays where it is.
  if (inside && wanted && (SendMessage(::GetFocus(), WM_GETDLGCODE, 0, 0) & wanted) != 0) return krLeftToControl;
  // GetKeyState is negative while a key is down, so Tab and arrows navigate only with Alt and Ctrl
  // up.
  const bool navigation = (wanted == DLGC_WANTTAB || wanted == DLGC_WANTARROWS) && GetKeyState(VK_MENU) >= 0 &&
                          GetKeyState(VK_CONTROL) >= 0;
  const bool tab = Key == VK_TAB;
  // Shift reverses Tab; for arrows, right and down go forward and left and up go back.
  const bool forward = tab ? GetKeyState(VK_SHIFT) >= 0 : Key == VK_RIGHT || Key == VK_DOWN;
  if (inside) {
    if (navigation) {
      // Through the page's controls, and out of the page into the form when it has no more.
      if (!keyboard->SelectNextControl(forward, tab)) SelectNextStop(container, forward, tab, keyboard.get());
      return krHandled;
    }
    // Escape the page does not take closes the dialog as usual.
    if (Key == VK_ESCAPE) return keyboard->DialogKey(Key, 0) ? krHandled : krOrdinary;
    // The page's answer is not used: Enter inside such a page does not press the form's OK button
    // even if the page ignores it.
    keyboard->DialogKey(Key, 0);
    return krHandled;
  }
  TWinControl* active = GetActiveControl();
  // With the focus on the form, the same search can lead into the page.
  if (navigation && active && SelectNextStop(active, forward, tab, keyboard.get())) return krHandled;
  return krOrdinary;
}

// ---- dialog --------------------------------------------------------------------------------------

TZEPHOptionsForm::TZEPHOptionsForm(TComponent* AOwner) : TZEPHOptionsCustomForm(AOwner) {
  SetName(u"ZEPHOptionsForm");
  SetCaption(u"Options");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetShowHint(true);
  SetClientWidth(742);
  SetClientHeight(574);
  // Held at 1 until AfterConstruction ends, so that changes reported while the pages are being
  // built do not enable Apply.
  FModifiedLockCount = 1;

  Background = PlaceAligned<TZEPHBackground>(this, this, u"Background", 0, 0, 742, 574, alClient);
  Background->SetMenuAreaWidth(226);
  Background->SetShowSearchBox(true);
  lbProfile = PlaceControl<TZCLLabel>(this, Background, u"lbProfile", 8, 60, 212, 15);
  lbProfile->GetFont()->SetStyle(TFontStyles{fsUnderline});
  lbProfile->SetCursor(crHandPoint);
  Menu = PlaceControl<TZEPHOptionsMenu>(this, Background, u"Menu", 8, 80, 212, 440,
                                        TAnchors{akLeft, akTop, akBottom});
  Menu->GetColumns()->Add(u"");
  Menu->GetOptionsView()->GetColumns()->SetVisible(false);
  Menu->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  Menu->GetOptionsView()->GetNodes()->SetGridLines(TZCLTreeListGridLines());
  Menu->GetOptionsView()->GetNodes()->SetHeight(17);
  Menu->GetOptionsView()->SetBorders({});
  // Rows of 17 pixels: the text keeps the side offsets only.
  Menu->GetStyle()->GetMargins(1)->SetValue(TRect(4, 0, 4, 0));
  Menu->GetOptionsBehavior()->SetAllowDefocus(false);
  if (TdmDialogsData* data = dmDialogsData()) Menu->GetStyleScrollBox()->SetCollection(data->GetTinyScrollBars());
  Menu->GetSubClass()->OnFocusedNodeChanged = {this, &TZEPHOptionsForm::FocusedNodeChanged};
  Container = PlaceControl<TZEPHOptionsDialogFrameContainer>(this, Background, u"Container", 238, 60, 496, 460,
                                                             TAnchors{akLeft, akTop, akRight, akBottom});
  Container->SetBorders({});

  btnApply = PlaceCaptioned<TZCLButton>(this, Background, u"btnApply", 634, 541, 100, 25, u"Apply");
  // Enabled by the first reported change and disabled again by Apply.
  btnApply->SetEnabled(false);
  btnApply->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::ApplyClick);
  btnCancel = PlaceCaptioned<TZCLButton>(this, Background, u"btnCancel", 528, 541, 100, 25, u"Cancel");
  btnCancel->SetCancel(true);
  btnCancel->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::CancelClick);
  btnOk = PlaceCaptioned<TZCLButton>(this, Background, u"btnOk", 422, 541, 100, 25, u"OK");
  btnOk->SetDefault(true);
  btnOk->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::OkClick);
  btnAbout = PlaceCaptioned<TZCLButton>(this, Background, u"btnAbout", 8, 541, 100, 25, u"About");
  btnAbout->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::AboutClick);
  btnReset = PlaceCaptioned<TZCLButton>(this, Background, u"btnReset", 114, 541, 120, 25, u"Reset");
  btnReset->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::ResetPageClick);
  pmResetOptions = Create<TPopupMenu>(this);
  pmResetOptions->SetName(u"pmResetOptions");
  miResetPage = PlaceMenuItem(this, pmResetOptions, u"miResetPage", nullptr);
  miResetPage->SetCaption(u"Reset page");
  miResetPage->SetDefault(true);
  // Shares its handler with the button itself: a plain click resets the page, and the wider resets
  // are reached through the drop-down menu.
  miResetPage->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::ResetPageClick);
  miResetSettings = PlaceMenuItem(this, pmResetOptions, u"miResetSettings", nullptr);
  miResetSettings->SetCaption(u"Reset all settings");
  miResetSettings->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::ResetSettingsClick);
  miResetProfile = PlaceMenuItem(this, pmResetOptions, u"miResetProfile", nullptr);
  miResetProfile->SetCaption(u"Reset profile");
  miResetProfile->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::ResetProfileClick);
  btnReset->SetKind(sbkDropDownButton);
  btnReset->SetDropDownMenu(pmResetOptions);
  Background->GetFooterControls()->Add(btnOk);
  Background->GetFooterControls()->Add(btnCancel);
  Background->GetFooterControls()->Add(btnApply);
  Background->GetFooterControls()->Add(btnAbout)->SetAlignment(taLeftJustify);
  Background->GetFooterControls()->Add(btnReset)->SetAlignment(taLeftJustify);

  // Read once, here: an About action set later does not enable the button of an open dialog.
  btnAbout->SetEnabled(static_cast<bool>(GAboutAction));
  Background->OnResourceChanged = TNotifyEvent(this, &TZEPHOptionsForm::BackgroundResourceChanged);
  // From here on CoreMessage can be called; BeforeDestruction undoes it.
  TZEPHCore::Instance()->GetDispatcher()->Hook(this);
  LoadPosition(Config());
  // Must be known before AfterConstruction builds the tree, which picks its first focused page by
  // this ID.
  GActivePage = Config()->ReadInteger(u"Options", u"ActivePage", 0);
  FitScreen(Screen ? Screen->GetHeight() : 0);
}

void TZEPHOptionsForm::FitScreen(Integer ScreenHeight) {
  // Done once at most, since a second pass would move the controls up again. A height of 0 stands
  // for "no screen known".
  if (FScreenFitted || ScreenHeight <= 0 || ScreenHeight > kSmallScreenHeight) return;
  FScreenFitted = true;
  const Integer caption = Background->GetViewInfo().HeaderHeight();
  Background->SetShowCaption(false);
  lbProfile->SetTop(lbProfile->GetTop() - caption);
  // With a caption of 40, the tree goes from top 80 and height 440 to top 40 and height 480. Its
  // bottom anchor takes the 40 off again when the form gets lower below.
  Menu->SetBounds(Menu->GetLeft(), Menu->GetTop() - caption, Menu->GetWidth(), Menu->GetHeight() + caption);
  // The pages move up with the tree, keeping their height while the form gets lower.
  Container->SetBounds(Container->GetLeft(), Container->GetTop() - caption, Container->GetWidth(),
                       Container->GetHeight() + caption);
  SetClientHeight(GetClientHeight() - caption);
}

// Grows the form until the largest program page fits, and never shrinks it. A page 560 wide in a
// container of 496 gives dx = 64, and the right anchor passes that on to the container. Extension
// pages are not measured.
void TZEPHOptionsForm::FitPages() {
  TPoint need(0, 0);
  for (Integer i = 0; i < OptionsFrames()->GetCount(); ++i)
    if (auto* frame = dynamic_cast<TZEPHOptionsDialogFrame*>(OptionsFrames()->GetInfo(i)->Frame.get());
        frame && frame->GetWindow()) {
      need.X = std::max(need.X, frame->GetDesignSize().X);
      need.Y = std::max(need.Y, frame->GetDesignSize().Y);
    }
  // The container and the tree are anchored to all the edges they share with the form.
  const Integer dx = need.X - Container->GetClientWidth(), dy = need.Y - Container->GetClientHeight();
  if (dx > 0) SetClientWidth(GetClientWidth() + dx);
  if (dy > 0) SetClientHeight(GetClientHeight() + dy);
}

// Keeps the tree's background equal to the menu area behind it when the resources change.
void TZEPHOptionsForm::BackgroundResourceChanged(TObject*) {
  const TColor menuArea = TZEPHDialogResources::Instance()->MenuArea;
  // Background, then both row colours.
  for (Integer slot : {1, 10, 11}) Menu->GetStyle()->GetColor(slot)->SetAsColor(menuArea);
}

void TZEPHOptionsForm::AfterConstruction() {
  inherited::AfterConstruction();
  // Called by hand for the first colours; later calls come from the background's event.
  BackgroundResourceChanged(nullptr);
  RebuildTree();
  // Released only after the tree is built and the pages have loaded, when a reported change can be
  // a real edit.
  FModifiedLockCount = 0;
}

// The order matters: settings are written first, messages and focus events are cut off next, and
// only then are the page windows destroyed, while the container they sit in still exists.
void TZEPHOptionsForm::BeforeDestruction() {
  SavePosition(Config());
  Config()->WriteInteger(u"Options", u"ActivePage", GActivePage);
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    if (core->GetDispatcher()) core->GetDispatcher()->Unhook(this);
  // Otherwise the tree's own teardown could switch pages whose windows are gone.
  Menu->GetSubClass()->OnFocusedNodeChanged = {};
  if (GFrames) GFrames->DestroyFrameWindows();
  if (GDialog == this) GDialog = nullptr;
  inherited::BeforeDestruction();
}

void TZEPHOptionsForm::LocalizeForm() {
  inherited::LocalizeForm();
  // The registry can be missing when the form is localized outside its lifetime, so it is tested
  // and not fetched through OptionsFrames(), which would throw.
  if (GFrames) GFrames->NotifyAll(ZEPH_OPTIONS_NOTIFY_LOCALIZE);
  lbProfile->SetCaption(ZEPHSEMessage(74, u"Open the profile folder"));
  try {
    lbProfile->SetURL(CoreConfigGetPath(ZEPH_PATH_PROFILE));
  } catch (const Exception&) {
    lbProfile->SetURL(String());  // no profile folder yet: nothing to open
  }
  // The language reaches the dialog before its pages: the tree takes their new names when the
  // language change has gone round, and the caption follows from the tree after that.
  if (HandleAllocated()) PostMessage(GetHandle(), kUpdatePageCaptionMessage, 0, 0);
}

const TMessageTable& TZEPHOptionsForm::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(kUpdatePageCaptionMessage, &TZEPHOptionsForm::WMUpdatePageCaption)});
  return table;
}

void TZEPHOptionsForm::WMUpdatePageCaption(TMessage&) { UpdatePageCaption(); }

void TZEPHOptionsForm::UpdatePageCaption() {
  // With no page in focus the caption is empty.
  Background->SetCaption(Menu->GetFocusedNode() ? Menu->GetFocusedNode()->GetValue(0) : String());
}

// Makes the missing page windows, sizes the form for them, fills the tree and restores the focused
// page. It runs at construction and whenever the set of pages changes.
void TZEPHOptionsForm::RebuildTree() {
  TZEPHOptionsDialogFrames* frames = OptionsFrames();
  Menu->BeginUpdate();
  try {
    Menu->GetRootNode()->DeleteChildren();
    // Alignment waits until the pages are in place; it has to be enabled again on the exception
    // path as well.
    Container->DisableAlign();
    try {
      frames->CreateFrameWindows(Container);
      frames->UpdateDpi(Container->GetCurrentPPI());
    } catch (...) {
      Container->EnableAlign();
      throw;
    }
    Container->EnableAlign();
    // The form takes its final size first, so the foreign windows are then fitted to the right
    // container size.
    FitPages();
    Container->FitChildWindows();
    // The menu's sorter puts the pages below a top-level page in order.
    auto nameOf = [](TZEPHOptionsDialogFrameInfo* Info) {
      String name;
      if (Info->Frame->GetName(name) != S_OK) name = u"none";
      return name;
    };
    // Child flags 0, 1, 1, 0 give a page with two sub-pages and then a second top-level page. A
    // child with no page before it becomes top-level itself.
    TZCLTreeListNode* lastTop = nullptr;
    for (Integer i = 0; i < frames->GetCount(); ++i) {
      TZEPHOptionsDialogFrameInfo* info = frames->GetInfo(i);
      if (!info->Window || info->IsExtension) continue;
      if (info->ChildFlag && lastTop)
        Menu->AddItem(lastTop, nameOf(info), info);
      else
        lastTop = Menu->AddItem(Menu->GetRootNode(), nameOf(info), info);
    }
    TZCLTreeListNode* extensionParent = nullptr;
    // Extension pages go below the page with ID 21, in a second pass because that node must exist
    // first. Without it they get no node.
    if (TZEPHOptionsDialogFrameInfo* host = frames->FindByID(21))
      extensionParent = Menu->GetRootNode()->FindNode(host, true);
    if (extensionParent)
      for (Integer i = 0; i < frames->GetCount(); ++i) {
        TZEPHOptionsDialogFrameInfo* info = frames->GetInfo(i);
        if (info->Window && info->IsExtension) Menu->AddItem(extensionParent, nameOf(info), info);
      }
    Menu->GetRootNode()->ExpandCollapseChildren(true, true);
  } catch (...) {
    Menu->EndUpdate();
    throw;
  }
  Menu->EndUpdate();
  TZCLTreeListNode* node = nullptr;
  if (TZEPHOptionsDialogFrameInfo* info = frames->FindByID(GActivePage))
    node = Menu->GetRootNode()->FindNode(info, true);
  // The remembered page may no longer be registered; the first top-level page then takes its
  // place.
  if (!node && Menu->GetRootNode()->GetChildrenCount() > 0) node = Menu->GetRootNode()->GetChild(0);
  Menu->SetFocusedNode(node);
  // Called directly, so the pages are switched even if setting the focus raised no event. Running
  // it twice does no harm, since it only sets the visibility again.
  FocusedNodeChanged(nullptr);
}

TZEPHOptionsDialogFrameInfo* TZEPHOptionsForm::GetActiveInfo() const { return NodeInfo(Menu->GetFocusedNode()); }

TZEPHOptionsMenuItem* TZEPHOptionsForm::GetActiveItem() const {
  return dynamic_cast<TZEPHOptionsMenuItem*>(Menu->GetFocusedNode());
}

// Hides the other pages before showing the active one, so two pages never overlap in the
// container. Without an active page the remembered ID is kept.
void TZEPHOptionsForm::FocusedNodeChanged(TObject*) {
  TZEPHOptionsDialogFrameInfo* active = GetActiveInfo();
  TZEPHOptionsDialogFrames* frames = OptionsFrames();
  for (Integer i = 0; i < frames->GetCount(); ++i) {
    TZEPHOptionsDialogFrameInfo* info = frames->GetInfo(i);
    if (!info->Window || info == active) continue;
    // Program pages are switched as controls, which keeps GetVisible right for Reload; a foreign
    // window knows only ShowWindow.
    if (TZEPHOptionsDialogCustomFrameWindow* window = info->ProgramWindow())
      window->SetVisible(false);
    else
      ShowWindow(info->Window, SW_HIDE);
  }
  if (active) {
    if (TZEPHOptionsDialogCustomFrameWindow* window = active->ProgramWindow()) {
      // A page shown inside the dialog loads after the switch, like a shown window does.
      if (!window->GetVisible()) TZCLMainThread::QueueProc([window] { window->EnsureLoaded(); }, window);
      window->SetVisible(true);
    } else
      ShowWindow(active->Window, SW_SHOW);
    GActivePage = active->ID;
  }
  UpdatePageCaption();
}

// An unknown ID leads to the first top-level page. A negative tab index leaves the page's tab as
// it is.
void TZEPHOptionsForm::ShowPage(Integer PageID, Integer TabIndex) {
  TZCLTreeListNode* node = nullptr;
  if (TZEPHOptionsDialogFrameInfo* info = OptionsFrames()->FindByID(PageID))
    node = Menu->GetRootNode()->FindNode(info, true);
  if (!node && Menu->GetRootNode()->GetChildrenCount() > 0) node = Menu->GetRootNode()->GetChild(0);
  Menu->SetFocusedNode(node);
  FocusedNodeChanged(nullptr);
  ShowAndActivate();
  if (TabIndex < 0) return;
  TZEPHOptionsDialogFrameInfo* info = GetActiveInfo();
  TZEPHOptionsDialogCustomFrameWindow* window = info ? info->ProgramWindow() : nullptr;
  if (!window) return;
  // The stored configuration is read first, so that loading it later can't undo the tab chosen
  // here.
  window->EnsureConfigLoaded();
  // Looks only at the page's direct children and uses the first tab control among them.
  for (Integer i = 0; i < window->GetControlCount(); ++i)
    if (auto* tabs = dynamic_cast<TZCLCustomTabControl*>(window->GetControl(i))) {
      tabs->SetActiveIndex(TabIndex);
      break;
    }
}

// The mark appears on both buttons, since OK applies the changes as well.
void TZEPHOptionsForm::SetModifiedState(bool Enabled, bool Elevated) {
  btnApply->SetEnabled(Enabled);
  FElevationMark = Elevated;
  btnApply->SetImageIndex(Elevated ? kElevationImage : -1);
  btnOk->SetImageIndex(Elevated ? kElevationImage : -1);
}

void TZEPHOptionsForm::CoreMessage(Cardinal Message, Integer Param1, void*, HRESULT&) {
  if (Message == ZEPH_MSG_OPTIONS_FRAMES_CHANGED) {
    RebuildTree();
  } else if (Message == ZEPH_MSG_OPTIONS_FRAME_MODIFIED) {
    // While the dialog is built or applied, such reports come from pages being filled and not from
    // the user.
    if (FModifiedLockCount != 0) return;
    // The mark is sticky: after one change that needs raised rights, a plain one does not clear
    // it. Apply does.
    SetModifiedState(true, FElevationMark || Param1 != 0);
  }
}

// Joins the commands with spaces, so that "a" and "b" run as "a b" in one elevated call. Apply
// empties the text just before the save notification, so commands have to be added during that
// notification.
void TZEPHOptionsForm::AddElevatedCommand(const String& Text) {
  if (!FElevatedCommands.empty()) FElevatedCommands += u" ";
  FElevatedCommands += Text;
}

// Saves the pages, writes the file, runs the collected elevated commands and reloads the pages.
// The result is false if the file or the commands failed; OK then keeps the dialog open.
bool TZEPHOptionsForm::Apply() {
  TZEPHOptionsDialogFrames* frames = OptionsFrames();
  // Message boxes and elevated commands can let other messages through, and this count keeps the
  // dialog from closing or being freed in the middle.
  ++FApplyingCount;
  ++FModifiedLockCount;
  bool applied = true;
  try {
    frames->NotifyAll(ZEPH_OPTIONS_NOTIFY_BEFORE_SAVE);
    // Cleared before saving, so that a failure further down can put Apply back on offer.
    SetModifiedState(false, false);
    FElevatedCommands.clear();
    frames->NotifyAll(ZEPH_OPTIONS_NOTIFY_SAVE);
    if (!Config()->UpdateFile()) {
      // The settings hold in memory but the file kept its old contents (a full disk, a read-only
      // profile): say so and keep Apply on offer, so that a later Apply can write them.
      applied = false;
      SetModifiedState(true, false);
      ShowMessageBox(GetHandle(), u"The settings could not be saved to \"" + Config()->GetFileName() + u"\".",
                     GetCaption(), MB_ICONSTOP);
    }
    if (!FElevatedCommands.empty()) {
      bool ran = false;
      String error;
      try {
        ran = (GElevatedRunner ? GElevatedRunner : DefaultElevatedRunner)(FElevatedCommands);
      } catch (const Exception& E) {
        // The runner's own words are shown if it threw; a plain false gets the general text.
        error = E.GetMessage();
      }
      if (!ran) {
        // Settings that need raised rights were not applied: say so and keep Apply on offer.
        applied = false;
        SetModifiedState(true, true);
        ShowMessageBox(
            GetHandle(),
            error.empty() ? String(u"The settings that need administrator rights could not be applied.") : error,
            GetCaption(), MB_ICONSTOP);
      }
    }
    // Reloading shows what was really stored. The modified lock is still held, so filling the
    // controls does not enable Apply.
    frames->NotifyAll(ZEPH_OPTIONS_NOTIFY_LOAD);
    CoreSendMessage(ZEPH_MSG_OPTIONS_APPLIED, 1, nullptr);
  } catch (...) {
    // Both counts must come down here too: a leftover applying count would keep the dialog from
    // ever closing.
    --FModifiedLockCount;
    --FApplyingCount;
    throw;
  }
  --FModifiedLockCount;
  --FApplyingCount;
  return applied;
}

void TZEPHOptionsForm::ApplyClick(TObject*) { Apply(); }

void TZEPHOptionsForm::OkClick(TObject*) {
  // With nothing to apply the dialog closes at once, without saving.
  if (!btnApply->GetEnabled() || Apply()) Close();
}

void TZEPHOptionsForm::CancelClick(TObject*) { Close(); }

void TZEPHOptionsForm::AboutClick(TObject* Sender) {
  if (GAboutAction) GAboutAction(Sender);
}

void TZEPHOptionsForm::ResetPageClick(TObject*) {
  if (TZEPHOptionsDialogFrameInfo* info = GetActiveInfo()) {
    try {
      // Only the page in focus is reset, and nothing is saved here.
      info->Frame->Notification(ZEPH_OPTIONS_NOTIFY_RESET);
    } catch (...) {
    }
  }
}

// The text comes from the language, with a built-in default. No is the default button, so pressing
// Enter by habit cancels.
bool TZEPHOptionsForm::Confirm(const String& Key, const String& Default) {
  return ShowMessageBox(GetHandle(), LangGet(GetLocalizedSection(), Key, Default), GetCaption(),
                        MB_YESNO | MB_ICONWARNING | kDefaultSecondButton) == mrYes;
}

void TZEPHOptionsForm::ResetSettingsClick(TObject*) {
  if (!Confirm(u"wcResetSettings",
               u"All settings will be reset to their defaults and the program will restart. "
               u"Continue?"))
    return;
  // Reset loads pages that were never opened, so the save that follows reaches them as well.
  OptionsFrames()->NotifyAll(ZEPH_OPTIONS_NOTIFY_RESET);
  OptionsFrames()->NotifyAll(ZEPH_OPTIONS_NOTIFY_SAVE);
  (GRestarter ? GRestarter : CoreResetAndRestart)(false);
}

void TZEPHOptionsForm::ResetProfileClick(TObject*) {
  if (!Confirm(u"wcResetProfile", u"The profile folder will be removed and the program will restart. Continue?"))
    return;
  (GRestarter ? GRestarter : CoreResetAndRestart)(true);
}

void TZEPHSEOptionsDialog::AfterConstruction() {
  inherited::AfterConstruction();
  // This dialog offers only the page and the profile reset.
  GetResetSettingsItem()->SetVisible(false);
}

// A dialog in the middle of Apply refuses to close.
bool TZEPHOptionsForm::CloseQuery() { return FApplyingCount == 0 && inherited::CloseQuery(); }

void TZEPHOptionsForm::DoClose(TCloseAction& Action) {
  inherited::DoClose(Action);
  // A closed dialog is destroyed, and the next request builds a new one. The test repeats
  // CloseQuery's for closes that do not ask first.
  Action = FApplyingCount > 0 ? caNone : caFree;
}

// ---- globals -------------------------------------------------------------------------------------

void SetOptionsDialogClass(TZEPHOptionsDialogMaker Maker) { GDialogMaker = std::move(Maker); }
void SetOptionsAboutAction(std::function<void(TObject*)> Action) { GAboutAction = std::move(Action); }
TZEPHOptionsForm* OptionsDialog() { return GDialog; }
Integer OptionsActivePage() { return GActivePage; }

// Hands back the former restarter, so a caller can put it back afterwards; the elevated runner's
// setter works the same way.
TZEPHOptionsRestarter SetOptionsRestarter(TZEPHOptionsRestarter Restarter) {
  TZEPHOptionsRestarter previous = std::move(GRestarter);
  GRestarter = std::move(Restarter);
  return previous;
}

TZEPHElevatedRunner SetOptionsElevatedRunner(TZEPHElevatedRunner Runner) {
  TZEPHElevatedRunner previous = std::move(GElevatedRunner);
  GElevatedRunner = std::move(Runner);
  return previous;
}

// Shows the one dialog, building it first if allowed. False means that there is none and none
// could be made now.
bool ShowOptionsDialog(Integer PageID, Integer TabIndex, bool Create) {
  if (Create && !GDialog && !GCreating) {
    GCreating = true;
    try {
      // The global function needs its "::" here, because the parameter Create hides it.
      GDialog = GDialogMaker ? GDialogMaker(Application) : ::Create<TZEPHOptionsForm>(Application);
    } catch (...) {
      // Without this, one failed construction would block the dialog until the program ends.
      GCreating = false;
      throw;
    }
    GCreating = false;
  }
  if (!GDialog) return false;
  // Read only now, since the constructor has just filled the remembered page from the
  // configuration.
  GDialog->ShowPage(PageID < 0 ? GActivePage : PageID, TabIndex);
  return true;
}

namespace detail {
void OptionsInit() {
  RegisterClasses({TZEPHOptionsForm::StaticClass(), TZEPHSEOptionsDialog::StaticClass(),
                   TZEPHOptionsMenu::StaticClass(), TZEPHOptionsDialogFrameContainer::StaticClass()});
  TZCLUIInsight::Register<TZEPHOptionsFormInsightAdapter>(TZEPHOptionsForm::StaticClass());
  TZCLUIInsight::Register<TZEPHOptionsMenuInsightAdapter>(TZEPHOptionsMenu::StaticClass());
  TZCLUIInsight::Register<TZEPHOptionsMenuItemInsightAdapter>(TZEPHOptionsMenuItem::StaticClass());
  // The registry gets ShowOptionsDialog as its callback, which is how a plugin's FrameShow reaches
  // the dialog.
  GFrames = Create<TZEPHOptionsDialogFrames>(ShowOptionsDialog);
}
void OptionsFin() {
  // The dialog goes first, because its teardown still uses the registry to destroy the page
  // windows.
  if (GDialog) Free(GDialog);
  Free(GFrames);
  GFrames = nullptr;
  GAboutAction = nullptr;
  GDialogMaker = nullptr;
  GRestarter = nullptr;
}
}  // namespace detail
