/*
 * Implements actions that offer extra values to skins through named binding services, and actions
 * that show or hide a scene. Constructors register the services, and later changes are announced
 * under the same names. The radio-capture action pulls its statistics from a host event into
 * fields, which its three services read back through the owning action. The visibility actions
 * hold a link to a scene, drop it when the scene is removed, and copy the scene's visibility into
 * their own checked state on update. The container variant works out that scene from an item each
 * time it updates.
 */
#include "zse/providers/ZSE.Providers.Actions.Special.h"

#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.Time.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Scene.h"

// ---- TZSEAboutAction ------------------------------------------------------------------------------

TZSEAboutAction::TZSEAboutAction(TComponent* AOwner) : TZSEAction(AOwner) {
  GetBinding()->RegisterService(u"Version", new TZSEBindingProviderIntegerPropertyBasedService(this, u"Version"));
  SetCommandID(AboutCommand);
}

void TZSEAboutAction::DeclareProperties(TClassDeclaration<TZSEAboutAction>& D) {
  D.Property(u"Version", &TZSEAboutAction::GetVersion);
  D.Publish(u"Enabled").Stored(false);
}

// ---- TZSEPlaybackModeAction -----------------------------------------------------------------------

TZSEPlaybackModeAction::TZSEPlaybackModeAction(TComponent* AOwner) : TZSEFlashingAction(AOwner) {
  // The service name skins bind to differs from the property it reads, and SetGlobalStateIndex has
  // to announce the service name, "GlobalState".
  GetBinding()->RegisterService(u"GlobalState",
                                new TZSEBindingProviderIntegerPropertyBasedService(this, u"GlobalStateIndex"));
}

void TZSEPlaybackModeAction::DeclareProperties(TClassDeclaration<TZSEPlaybackModeAction>& D) {
  D.Property(u"GlobalStateIndex", &TZSEPlaybackModeAction::GetGlobalStateIndex,
             &TZSEPlaybackModeAction::SetGlobalStateIndex)
      .Stored(false);
}

void TZSEPlaybackModeAction::SetGlobalStateIndex(Integer Value) {
  if (FGlobalStateIndex == Value) return;
  FGlobalStateIndex = Value;
  GetBinding()->Changed(u"GlobalState");
}

// ---- TZSERadioCapAction ---------------------------------------------------------------------------

namespace {

class TZSERadioCapDurationService : public TZSEProviderTimeCustomService {
  ZCL_CLASS(TZSERadioCapDurationService, TZSEProviderTimeCustomService)
 public:
  using TZSEProviderTimeCustomService::TZSEProviderTimeCustomService;
  // The cast relies on FOwner being the radio-capture action, which holds because that action's
  // constructor creates these services with itself as owner.
  Single GetSeconds() override { return static_cast<TZSERadioCapAction*>(FOwner)->GetRecordingDuration(); }
};

class TZSERadioCapFileSizeService : public TZSEProviderSizeCustomService {
  ZCL_CLASS(TZSERadioCapFileSizeService, TZSEProviderSizeCustomService)
 public:
  using TZSEProviderSizeCustomService::TZSEProviderSizeCustomService;
  Int64 GetSize() override { return static_cast<TZSERadioCapAction*>(FOwner)->GetRecordingSize(); }
};

// One service serves the recording's file as text, accessibility flag and command. The text is cut
// down to the file name, while Execute passes on the full stored path. An empty path makes the
// service inaccessible.
class TZSERadioCapFileNameService : public TZSEBindingProviderCustomService,
                                    public IZSEBindingServiceDataText,
                                    public IZSEBindingServiceAccessibility,
                                    public IZSEBindingServiceAction {
  ZCL_CLASS(TZSERadioCapFileNameService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataText, IZSEBindingServiceAccessibility,
                 IZSEBindingServiceAction)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  String GetTextValue() override { return zcExtractFileName(FileName()); }
  bool GetAccessible() override { return !FileName().empty(); }
  void Execute() override { ShellShowInFolder(FileName()); }

 private:
  const String& FileName() const { return static_cast<TZSERadioCapAction*>(FOwner)->GetRecordingFileName(); }
};

}  // namespace

TZSERadioCapAction::TZSERadioCapAction(TComponent* AOwner) : TZSEFlashingAction(AOwner) {
  GetBinding()->RegisterService(u"RecordingDuration", new TZSERadioCapDurationService(this));
  GetBinding()->RegisterService(u"RecordingFileSize", new TZSERadioCapFileSizeService(this));
  GetBinding()->RegisterService(u"RecordingFileName", new TZSERadioCapFileNameService(this));
}

void TZSERadioCapAction::DeclareProperties(TClassDeclaration<TZSERadioCapAction>& D) {
  using T = TZSERadioCapAction;
  D.Property(u"RecordingDuration", &T::GetRecordingDuration).Stored(false);
  D.Property(u"RecordingFileName", &T::GetRecordingFileName).Stored(false);
  D.Property(u"RecordingSize", &T::GetRecordingSize).Stored(false);
  D.Event(u"OnGetStats", &T::OnGetStats);
}

// Without a handler the old values stay. The name is cleared first, so a handler that leaves it
// alone reports no file, whereas duration and size go in with their previous values and keep them
// unless the handler writes to them.
void TZSERadioCapAction::RefreshStats() {
  if (!OnGetStats) return;
  FRecordingFileName.clear();
  OnGetStats(this, FRecordingFileName, FRecordingDuration, FRecordingSize);
}

void TZSERadioCapAction::Change() {
  // Refreshing comes first so that whatever the inherited Change notifies reads the new
  // statistics.
  RefreshStats();
  inherited::Change();
}

void TZSERadioCapAction::Flash() {
  RefreshStats();
  inherited::Flash();
  // These are service names, not property names: the size is announced as "RecordingFileSize"
  // although the property is "RecordingSize".
  GetBinding()->Changed(u"RecordingDuration");
  GetBinding()->Changed(u"RecordingFileName");
  GetBinding()->Changed(u"RecordingFileSize");
}

// ---- TZSEToggleFormVisibilityAction ---------------------------------------------------------------

TZSEToggleFormVisibilityAction::TZSEToggleFormVisibilityAction(TComponent* AOwner) : TZSEAction(AOwner) {}

void TZSEToggleFormVisibilityAction::AfterConstruction() {
  inherited::AfterConstruction();
  SetAutoCheck(true);
  LangAddListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
}

// Undoes AfterConstruction and unhooks the form before the inherited teardown, so neither the
// localization list nor the form keeps a reference to this action.
void TZSEToggleFormVisibilityAction::BeforeDestruction() {
  LangRemoveListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  SetForm(nullptr);
  inherited::BeforeDestruction();
}

void TZSEToggleFormVisibilityAction::DeclareProperties(TClassDeclaration<TZSEToggleFormVisibilityAction>& D) {
  // Update recomputes Checked, Enabled and Visible from the form, and AfterConstruction sets
  // AutoCheck, so none of them needs to be stored with the skin.
  D.Publish(u"AutoCheck").Stored(false);
  D.Publish(u"Checked").Stored(false);
  D.Publish(u"Enabled").Stored(false);
  D.Publish(u"Visible").Stored(false);
}

void TZSEToggleFormVisibilityAction::SetForm(TZSEScene* Value) {
  // The container variant calls this on every update, so an unchanged form must not be hooked
  // again or trigger another Change.
  if (FForm == Value) return;
  // The old form is released before FForm is overwritten, since afterwards there is no pointer
  // left to remove its handler and free notification.
  if (FForm) {
    FForm->RemoveFreeNotification(this);
    FForm->OnDisplayNameChanged = nullptr;
  }
  FForm = Value;
  if (FForm) {
    FForm->OnDisplayNameChanged = {this, &TZSEToggleFormVisibilityAction::DisplayNameChanged};
    FForm->FreeNotification(this);
  }
  UpdateCaption();
  Change();
}

// Runs when the form, its display name or the language changes. A form without a display name
// leaves the present caption in place and only clears FHasCaption, which Update consults.
void TZSEToggleFormVisibilityAction::UpdateCaption() {
  FHasCaption = FForm && !FForm->GetDisplayName().empty();
  if (FHasCaption) SetCaption(LocalizeSkinText(FForm->GetDisplayName()));
}

void TZSEToggleFormVisibilityAction::Loaded() {
  inherited::Loaded();
  FLoaded = true;
}

bool TZSEToggleFormVisibilityAction::Execute() {
  if (!FForm) return false;
  FForm->SetSceneVisible(!FForm->GetSceneVisible());
  return true;
}

// Enabled and Visible follow the presence of a form. A visible form gives checked and state index
// 1, a hidden one unchecked and 0.
bool TZSEToggleFormVisibilityAction::Update() {
  SetEnabled(FForm != nullptr);
  SetVisible(FForm != nullptr);
  // The form is dereferenced below only when this is true, so the code depends on both getters
  // returning false once a missing form has set them to false.
  const bool result = GetVisible() && GetEnabled();
  // The form's state is mirrored only once there is a caption taken from the form or loading has
  // finished.
  if (result && (FHasCaption || FLoaded)) {
    SetChecked(FForm->GetSceneVisible());
    SetStateIndex(FForm->GetSceneVisible() ? 1 : 0);
  }
  return result;
}

void TZSEToggleFormVisibilityAction::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Going through SetForm also clears the caption flag and calls Change, which a plain assignment
  // would skip.
  if (Operation == opRemove && AComponent == FForm) SetForm(nullptr);
}

// ---- TZSEToggleContainerVisibilityAction ----------------------------------------------------------

void TZSEToggleContainerVisibilityAction::BeforeDestruction() {
  SetItem(nullptr);
  inherited::BeforeDestruction();
}

void TZSEToggleContainerVisibilityAction::DeclareProperties(TClassDeclaration<TZSEToggleContainerVisibilityAction>& D) {
  D.Property(u"Item", &TZSEToggleContainerVisibilityAction::GetItem, &TZSEToggleContainerVisibilityAction::SetItem);
}

void TZSEToggleContainerVisibilityAction::SetItem(TZSECustomVisualItem* Value) {
  if (SetComponentReference(FItem, this, Value)) Change();
}

bool TZSEToggleContainerVisibilityAction::Update() {
  TZSEScene* form = FItem ? TZSEScene::SceneOf(FItem) : nullptr;
  // An item on the main scene counts as having no form, so the inherited Update disables and hides
  // the action instead of letting it hide the main window's scene.
  if (dynamic_cast<TZSEMainScene*>(form)) form = nullptr;
  // Must precede the inherited Update, which reads the form set here.
  SetForm(form);
  return inherited::Update();
}

void TZSEToggleContainerVisibilityAction::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Only the item is forgotten here. The form link stays until the next Update finds no item and
  // passes null to SetForm.
  if (Operation == opRemove && AComponent == FItem) FItem = nullptr;
}

// ---- registration ---------------------------------------------------------------------------------

void ProvidersSpecialActionsInitialization() {
  RegisterPropertiesLazily<TZSEAboutAction>();
  RegisterPropertiesLazily<TZSEPlaybackModeAction>();
  RegisterPropertiesLazily<TZSERadioCapAction>();
  RegisterPropertiesLazily<TZSEToggleFormVisibilityAction>();
  RegisterPropertiesLazily<TZSEToggleContainerVisibilityAction>();
  // TZSEToggleFormVisibilityAction has its properties registered above but is absent from this
  // class list. The finalization names the same four classes, so the two lists must change
  // together.
  RegisterClasses({TZSEAboutAction::StaticClass(), TZSERadioCapAction::StaticClass(),
                   TZSEToggleContainerVisibilityAction::StaticClass(), TZSEPlaybackModeAction::StaticClass()});
}

void ProvidersSpecialActionsFinalization() {
  UnRegisterClasses({TZSEAboutAction::StaticClass(), TZSERadioCapAction::StaticClass(),
                     TZSEToggleContainerVisibilityAction::StaticClass(), TZSEPlaybackModeAction::StaticClass()});
}
