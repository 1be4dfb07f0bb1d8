#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"

#include <algorithm>

#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/playlists/ZEPH.FilesRemover.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Layout.h"

namespace {
TZEPHOptionsDialogFrames* GFrames = nullptr;
TZEPHOptionsForm* GDialog = nullptr;
bool GCreating = false;
TZEPHOptionsDialogMaker GDialogMaker;
std::function<void(TObject*)> GAboutAction;
Integer GActivePage = -1;
TZEPHElevatedRunner GElevatedRunner;

constexpr Integer kElevationImage = 12;

TZCLIniFile* Config() { return CoreConfigGetIniFile(); }

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID; }

// The registry's wrapper of one program page.
class TZEPHOptionsDialogFrame : public TInterfacedObject, public IZEPHOptionsDialogFrame {
  ZCL_CLASS(TZEPHOptionsDialogFrame, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHOptionsDialogFrame)
 public:
  explicit TZEPHOptionsDialogFrame(TZEPHOptionsFrameClass AMake) : FMake(std::move(AMake)) {}
  ~TZEPHOptionsDialogFrame() override { DestroyFrame(); }

  TZEPHOptionsDialogCustomFrameWindow* GetWindow() const { return FWindow; }

  HRESULT GetName(String& Name) override {
    if (!FWindow) return E_FAIL;
    Name = FWindow->GetCaption();
    return S_OK;
  }
  HWND CreateFrame(HWND Parent) override {
    DestroyFrame();
    TWinControl* parent = FindControl(Parent);
    if (!parent) return 0;
    FWindow = FMake(nullptr);
    FWindow->SetBorderStyle(bsNone);
    FWindow->SetParent(parent);
    FWindow->SetAlign(alClient);
    return FWindow->GetHandle();
  }
  void DestroyFrame() override {
    TZEPHOptionsDialogCustomFrameWindow* window = FWindow;
    FWindow = nullptr;
    Free(window);
  }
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
};

TZEPHOptionsDialogFrameInfo* NodeInfo(TZCLTreeListNode* Node) {
  return Node ? static_cast<TZEPHOptionsDialogFrameInfo*>(Node->Data) : nullptr;
}

bool DefaultElevatedRunner(const String& Commands) { return TZEPHElevator::Execute(Commands); }
}  // namespace

// ---- page base -----------------------------------------------------------------------------------

TZEPHOptionsDialogCustomFrameWindow::TZEPHOptionsDialogCustomFrameWindow(TComponent* AOwner)
    : TZCLLocalizableForm(AOwner) {}

void TZEPHOptionsDialogCustomFrameWindow::BeforeDestruction() {
  TZCLMainThread::RemoveQueuedFor(this);
  if (FConfigLoaded) ConfigSave(Config(), GetConfigSection());
  inherited::BeforeDestruction();
}

void TZEPHOptionsDialogCustomFrameWindow::DoModified(bool ElevationRequired) {
  if (FModifiedLockCount == 0) CoreSendMessage(ZEPH_MSG_OPTIONS_FRAME_MODIFIED, ElevationRequired ? 1 : 0, nullptr);
}

void TZEPHOptionsDialogCustomFrameWindow::EnsureConfigLoaded() {
  if (FConfigLoaded) return;
  FConfigLoaded = true;
  ConfigLoad(Config(), GetConfigSection());
}

void TZEPHOptionsDialogCustomFrameWindow::ConfigLoad(TZCLIniFile*, const String&) {}
void TZEPHOptionsDialogCustomFrameWindow::ConfigSave(TZCLIniFile*, const String&) {}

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

void TZEPHOptionsDialogCustomFrameWindow::Reload() {
  if (LoadOnDemand() && !GetVisible()) {
    FLoaded = false;
    return;
  }
  EnsureConfigLoaded();
  Load();
}

void TZEPHOptionsDialogCustomFrameWindow::EnsureLoaded() {
  EnsureConfigLoaded();
  if (!FLoaded) Load();
}

void TZEPHOptionsDialogCustomFrameWindow::Reset() {
  EnsureLoaded();
  ResetSettings();
}

void TZEPHOptionsDialogCustomFrameWindow::Save() {
  if (FLoaded) SaveSettings();
}

IZEPHOptionsDialog* TZEPHOptionsDialogCustomFrameWindow::GetOptionsDialog() const {
  for (TWinControl* control = GetParent(); control; control = control->GetParent())
    if (auto* dialog = dynamic_cast<IZEPHOptionsDialog*>(control)) return dialog;
  return nullptr;
}

void TZEPHOptionsDialogCustomFrameWindow::DoShow() {
  inherited::DoShow();
  TZCLMainThread::QueueProc([this] { EnsureLoaded(); }, this);
}

// ---- registry ------------------------------------------------------------------------------------

TZEPHOptionsDialogCustomFrameWindow* TZEPHOptionsDialogFrameInfo::ProgramWindow() const {
  if (IsExtension || !Window) return nullptr;
  auto* frame = dynamic_cast<TZEPHOptionsDialogFrame*>(Frame.get());
  return frame ? frame->GetWindow() : nullptr;
}

TZEPHOptionsDialogFrames::TZEPHOptionsDialogFrames(TShowCallback AShow) : FShow(std::move(AShow)) {}

TZEPHOptionsDialogFrames::~TZEPHOptionsDialogFrames() { Clear(); }

void TZEPHOptionsDialogFrames::Add(std::unique_ptr<TZEPHOptionsDialogFrameInfo> Info) {
  FFrames.push_back(std::move(Info));
  if (TZEPHCore::InstanceIfExists()) CoreSendMessage(ZEPH_MSG_OPTIONS_FRAMES_CHANGED, 0, nullptr);
}

void TZEPHOptionsDialogFrames::RegisterFrame(TZEPHOptionsFrameClass Make, Integer ID, Byte ChildFlag) {
  auto info = std::make_unique<TZEPHOptionsDialogFrameInfo>();
  info->Frame = IPtr<IZEPHOptionsDialogFrame>(Create<TZEPHOptionsDialogFrame>(std::move(Make)));
  info->ID = ID;
  info->ChildFlag = ChildFlag;
  Add(std::move(info));
}

void TZEPHOptionsDialogFrames::RegisterExtension(IInterface* Object) {
  IPtr<IZEPHOptionsDialogFrame> frame;
  if (!Object || !Supports(Object, frame)) return;
  auto info = std::make_unique<TZEPHOptionsDialogFrameInfo>();
  info->Frame = frame;
  info->ID = ++FExtensionID;
  info->IsExtension = true;
  Add(std::move(info));
}

void TZEPHOptionsDialogFrames::UnregisterExtension(IInterface* Object) {
  IPtr<IZEPHOptionsDialogFrame> frame;
  if (!Object || !Supports(Object, frame)) return;
  auto it = std::find_if(FFrames.begin(), FFrames.end(),
                         [&](const auto& Info) { return Info->IsExtension && Info->Frame.get() == frame.get(); });
  if (it == FFrames.end()) return;
  if ((*it)->Window) (*it)->Frame->DestroyFrame();
  FFrames.erase(it);
  if (TZEPHCore::InstanceIfExists()) CoreSendMessage(ZEPH_MSG_OPTIONS_FRAMES_CHANGED, 0, nullptr);
}

void TZEPHOptionsDialogFrames::Clear() {
  DestroyFrameWindows();
  FFrames.clear();
}

TZEPHOptionsDialogFrameInfo* TZEPHOptionsDialogFrames::FindByID(Integer ID) const {
  for (const auto& info : FFrames)
    if (info->ID == ID) return info.get();
  return nullptr;
}

void TZEPHOptionsDialogFrames::NotifyAll(Integer Code) {
  // A copy: a frame may register or unregister others while it is notified.
  std::vector<TZEPHOptionsDialogFrameInfo*> infos;
  for (const auto& info : FFrames) infos.push_back(info.get());
  for (TZEPHOptionsDialogFrameInfo* info : infos) {
    if (!info->Window) continue;
    try {
      info->Frame->Notification(Code);
    } catch (...) {
      // One page's failure does not keep the others from their notification.
    }
  }
}

void TZEPHOptionsDialogFrames::CreateFrameWindows(TWinControl* Container) {
  FWindowsCreated = true;
  for (const auto& info : FFrames) {
    if (info->Window) continue;
    info->Window = info->Frame->CreateFrame(Container->GetHandle());
    if (!info->Window) continue;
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
    info->Window = 0;
    info->Frame->DestroyFrame();
  }
}

HRESULT TZEPHOptionsDialogFrames::FrameModified() {
  if (!OnMainThread()) return E_ACCESSDENIED;
  CoreSendMessage(ZEPH_MSG_OPTIONS_FRAME_MODIFIED, 0, nullptr);
  return S_OK;
}

HRESULT TZEPHOptionsDialogFrames::FrameShow(IInterface* Frame, bool ForceShow) {
  if (!OnMainThread()) return E_ACCESSDENIED;
  try {
    Integer id = -1;
    if (Frame) {
      IPtr<IZEPHOptionsDialogFrame> frame;
      Supports(Frame, frame);
      auto it = std::find_if(FFrames.begin(), FFrames.end(),
                             [&](const auto& Info) { return frame && Info->Frame.get() == frame.get(); });
      if (it == FFrames.end()) return E_INVALIDARG;
      id = (*it)->ID;
    }
    return FShow && FShow(id, 0, ForceShow) ? S_OK : E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

TZEPHOptionsDialogFrames* OptionsFrames() {
  if (!GFrames) throw EInvalidOperation(u"FOptionsFrames = nil");
  return GFrames;
}

// ---- dialog --------------------------------------------------------------------------------------

TZEPHOptionsForm::TZEPHOptionsForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHOptionsForm");
  SetCaption(u"Options");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetShowHint(true);
  SetClientWidth(742);
  SetClientHeight(574);
  FModifiedLockCount = 1;

  Background = PlaceControl<TZEPHBackground>(this, this, u"Background", 0, 0, 742, 574);
  Background->SetAlign(alClient);
  Background->SetMenuAreaWidth(226);
  Background->SetShowSearchBox(true);
  lbProfile = PlaceControl<TZCLLabel>(this, Background, u"lbProfile", 8, 60, 212, 15);
  lbProfile->GetFont()->SetStyle(TFontStyles{fsUnderline});
  lbProfile->SetCursor(crHandPoint);
  Menu = PlaceControl<TZCLTreeList>(this, Background, u"Menu", 8, 80, 212, 440);
  Menu->GetColumns()->Add(u"");
  Menu->GetOptionsView()->GetColumns()->SetVisible(false);
  Menu->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  Menu->GetOptionsView()->GetNodes()->SetGridLines(TZCLTreeListGridLines());
  Menu->GetSubClass()->OnFocusedNodeChanged = {this, &TZEPHOptionsForm::FocusedNodeChanged};
  Container = PlaceControl<TZCLPanel>(this, Background, u"Container", 238, 60, 496, 460);
  Container->SetBorders({});

  btnApply = PlaceControl<TZCLButton>(this, Background, u"btnApply", 634, 541, 100, 25);
  btnApply->SetCaption(u"Apply");
  btnApply->SetEnabled(false);
  btnApply->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::ApplyClick);
  btnCancel = PlaceControl<TZCLButton>(this, Background, u"btnCancel", 528, 541, 100, 25);
  btnCancel->SetCaption(u"Cancel");
  btnCancel->SetCancel(true);
  btnCancel->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::CancelClick);
  btnOk = PlaceControl<TZCLButton>(this, Background, u"btnOk", 422, 541, 100, 25);
  btnOk->SetCaption(u"OK");
  btnOk->SetDefault(true);
  btnOk->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::OkClick);
  btnAbout = PlaceControl<TZCLButton>(this, Background, u"btnAbout", 8, 541, 100, 25);
  btnAbout->SetCaption(u"About");
  btnAbout->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::AboutClick);
  btnReset = PlaceControl<TZCLButton>(this, Background, u"btnReset", 114, 541, 120, 25);
  btnReset->SetCaption(u"Reset");
  btnReset->OnClick = TNotifyEvent(this, &TZEPHOptionsForm::ResetClick);
  Background->GetFooterControls()->Add(btnOk);
  Background->GetFooterControls()->Add(btnCancel);
  Background->GetFooterControls()->Add(btnApply);
  Background->GetFooterControls()->Add(btnAbout)->SetAlignment(taLeftJustify);
  Background->GetFooterControls()->Add(btnReset)->SetAlignment(taLeftJustify);

  GActivePage = Config()->ReadInteger(u"Options", u"ActivePage", 0);
  btnAbout->SetEnabled(static_cast<bool>(GAboutAction));
  TZEPHCore::Instance()->GetDispatcher()->Hook(this);
}

void TZEPHOptionsForm::AfterConstruction() {
  inherited::AfterConstruction();
  RebuildTree();
  FModifiedLockCount = 0;
}

void TZEPHOptionsForm::BeforeDestruction() {
  Config()->WriteInteger(u"Options", u"ActivePage", GActivePage);
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    if (core->GetDispatcher()) core->GetDispatcher()->Unhook(this);
  Menu->GetSubClass()->OnFocusedNodeChanged = {};
  if (GFrames) GFrames->DestroyFrameWindows();
  if (GDialog == this) GDialog = nullptr;
  inherited::BeforeDestruction();
}

void TZEPHOptionsForm::LocalizeForm() {
  inherited::LocalizeForm();
  if (GFrames) GFrames->NotifyAll(ZEPH_OPTIONS_NOTIFY_LOCALIZE);
  lbProfile->SetCaption(LangGetMsg(74));
}

void TZEPHOptionsForm::RebuildTree() {
  TZEPHOptionsDialogFrames* frames = OptionsFrames();
  Menu->BeginUpdate();
  try {
    Menu->GetRootNode()->DeleteChildren();
    frames->CreateFrameWindows(Container);
    // Top-level pages keep their registration order; the pages below one are sorted by caption.
    struct TEntry {
      TZEPHOptionsDialogFrameInfo* Info;
      String Name;
    };
    auto nameOf = [](TZEPHOptionsDialogFrameInfo* Info) {
      String name;
      if (Info->Frame->GetName(name) != S_OK) name = u"none";
      return name;
    };
    auto addSorted = [](TZCLTreeListNode* Parent, std::vector<TEntry>& Entries) {
      std::stable_sort(Entries.begin(), Entries.end(),
                       [](const TEntry& A, const TEntry& B) { return zcLogicalCompare(A.Name, B.Name) < 0; });
      for (const TEntry& entry : Entries) Parent->AddChild({entry.Name})->Data = entry.Info;
      Entries.clear();
    };
    TZCLTreeListNode* lastTop = nullptr;
    TZCLTreeListNode* extensionParent = nullptr;
    std::vector<TEntry> children;
    for (Integer i = 0; i < frames->GetCount(); ++i) {
      TZEPHOptionsDialogFrameInfo* info = frames->GetInfo(i);
      if (!info->Window || info->IsExtension) continue;
      if (info->ChildFlag && lastTop) {
        children.push_back({info, nameOf(info)});
        continue;
      }
      if (lastTop) addSorted(lastTop, children);
      lastTop = Menu->GetRootNode()->AddChild({nameOf(info)});
      lastTop->Data = info;
    }
    if (lastTop) addSorted(lastTop, children);
    if (TZEPHOptionsDialogFrameInfo* host = frames->FindByID(21))
      extensionParent = Menu->GetRootNode()->FindNode(host, true);
    if (extensionParent) {
      for (Integer i = 0; i < frames->GetCount(); ++i) {
        TZEPHOptionsDialogFrameInfo* info = frames->GetInfo(i);
        if (info->Window && info->IsExtension) children.push_back({info, nameOf(info)});
      }
      addSorted(extensionParent, children);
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
  if (!node && Menu->GetRootNode()->GetChildrenCount() > 0) node = Menu->GetRootNode()->GetChild(0);
  Menu->SetFocusedNode(node);
  FocusedNodeChanged(nullptr);
}

TZEPHOptionsDialogFrameInfo* TZEPHOptionsForm::GetActiveInfo() const { return NodeInfo(Menu->GetFocusedNode()); }

void TZEPHOptionsForm::FocusedNodeChanged(TObject*) {
  TZEPHOptionsDialogFrameInfo* active = GetActiveInfo();
  TZEPHOptionsDialogFrames* frames = OptionsFrames();
  for (Integer i = 0; i < frames->GetCount(); ++i) {
    TZEPHOptionsDialogFrameInfo* info = frames->GetInfo(i);
    if (!info->Window || info == active) continue;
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
  Background->SetCaption(Menu->GetFocusedNode() ? Menu->GetFocusedNode()->GetValue(0) : String());
}

void TZEPHOptionsForm::ShowPage(Integer PageID, Integer TabIndex) {
  TZCLTreeListNode* node = nullptr;
  if (TZEPHOptionsDialogFrameInfo* info = OptionsFrames()->FindByID(PageID))
    node = Menu->GetRootNode()->FindNode(info, true);
  if (!node && Menu->GetRootNode()->GetChildrenCount() > 0) node = Menu->GetRootNode()->GetChild(0);
  Menu->SetFocusedNode(node);
  FocusedNodeChanged(nullptr);
  ShowAndActivate();
  if (TabIndex < 0) return;
  if (TZEPHOptionsDialogFrameInfo* info = GetActiveInfo())
    if (TZEPHOptionsDialogCustomFrameWindow* window = info->ProgramWindow()) window->EnsureConfigLoaded();
}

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
    if (FModifiedLockCount != 0) return;
    SetModifiedState(true, FElevationMark || Param1 != 0);
  }
}

void TZEPHOptionsForm::AddElevatedCommand(const String& Text) {
  if (!FElevatedCommands.empty()) FElevatedCommands += u" ";
  FElevatedCommands += Text;
}

bool TZEPHOptionsForm::Apply() {
  TZEPHOptionsDialogFrames* frames = OptionsFrames();
  ++FApplyingCount;
  ++FModifiedLockCount;
  bool applied = true;
  try {
    frames->NotifyAll(ZEPH_OPTIONS_NOTIFY_BEFORE_SAVE);
    SetModifiedState(false, false);
    FElevatedCommands.clear();
    frames->NotifyAll(ZEPH_OPTIONS_NOTIFY_SAVE);
    Config()->UpdateFile();
    if (!FElevatedCommands.empty()) {
      bool ran = false;
      String error;
      try {
        ran = (GElevatedRunner ? GElevatedRunner : DefaultElevatedRunner)(FElevatedCommands);
      } catch (const Exception& E) {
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
    frames->NotifyAll(ZEPH_OPTIONS_NOTIFY_LOAD);
    CoreSendMessage(ZEPH_MSG_OPTIONS_APPLIED, 1, nullptr);
  } catch (...) {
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
  if (!btnApply->GetEnabled() || Apply()) Close();
}

void TZEPHOptionsForm::CancelClick(TObject*) { Close(); }

void TZEPHOptionsForm::AboutClick(TObject* Sender) {
  if (GAboutAction) GAboutAction(Sender);
}

void TZEPHOptionsForm::ResetClick(TObject*) {
  if (TZEPHOptionsDialogFrameInfo* info = GetActiveInfo()) {
    try {
      info->Frame->Notification(ZEPH_OPTIONS_NOTIFY_RESET);
    } catch (...) {
    }
  }
}

bool TZEPHOptionsForm::CloseQuery() { return FApplyingCount == 0 && inherited::CloseQuery(); }

void TZEPHOptionsForm::DoClose(TCloseAction& Action) {
  inherited::DoClose(Action);
  Action = FApplyingCount > 0 ? caNone : caFree;
}

// ---- globals -------------------------------------------------------------------------------------

void SetOptionsDialogClass(TZEPHOptionsDialogMaker Maker) { GDialogMaker = std::move(Maker); }
void SetOptionsAboutAction(std::function<void(TObject*)> Action) { GAboutAction = std::move(Action); }
TZEPHOptionsForm* OptionsDialog() { return GDialog; }
Integer OptionsActivePage() { return GActivePage; }

TZEPHElevatedRunner SetOptionsElevatedRunner(TZEPHElevatedRunner Runner) {
  TZEPHElevatedRunner previous = std::move(GElevatedRunner);
  GElevatedRunner = std::move(Runner);
  return previous;
}

bool ShowOptionsDialog(Integer PageID, Integer TabIndex, bool Create) {
  if (Create && !GDialog && !GCreating) {
    GCreating = true;
    try {
      GDialog = GDialogMaker ? GDialogMaker(Application) : ::Create<TZEPHOptionsForm>(Application);
    } catch (...) {
      GCreating = false;
      throw;
    }
    GCreating = false;
  }
  if (!GDialog) return false;
  GDialog->ShowPage(PageID < 0 ? GActivePage : PageID, TabIndex);
  return true;
}

namespace detail {
void OptionsInit() {
  RegisterClasses({TZEPHOptionsForm::StaticClass(), TZEPHSEOptionsDialog::StaticClass()});
  GFrames = Create<TZEPHOptionsDialogFrames>(ShowOptionsDialog);
}
void OptionsFin() {
  if (GDialog) Free(GDialog);
  Free(GFrames);
  GFrames = nullptr;
  GAboutAction = nullptr;
  GDialogMaker = nullptr;
}
}  // namespace detail
