/*
 * Builds an options page that edits a working copy of the loaded skin's tray icons and tries it
 * out in the notification area. LoadSettings copies the theme's texture into the page's own one,
 * the texture editor and the test controls work on that copy, and SaveSettings assigns it back to
 * the theme. Every change of frame, test state or texture runs through UpdateIcon, which renders
 * the chosen frame into the test icon. Loading again replaces edits that were not saved.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinTray.h"

#include <memory>

#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.TrayIcon.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {
// Follows the chain without null tests, so call it only while a skin manager with a theme exists.
TZCLResourceTexture* ThemeTrayIcons() { return SkinManager()->GetTheme()->GetStyleMisc()->GetTrayIcons(); }
}  // namespace

TZEPHSESkinTray::TZEPHSESkinTray(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHSESkinTray");
  SetCaption(u"Tray Icon");
  SetClientWidth(516);
  SetClientHeight(510);
  FTexture = Create<TZCLResourceTexture>(static_cast<TObject*>(this));
  tiIcon = Create<TZCLTrayIcon>(this);
  tiIcon->SetName(u"tiIcon");
  // The hint is also the text of the balloon that TestChanged shows.
  tiIcon->SetHint(u"ZEPH Skin Editor - Test");
  // Shown whenever enabled: the test box enables it.
  tiIcon->SetIconVisible(true);

  B1 = PlaceCaptioned<TZCLButton>(this, this, u"B1", 8, 8, 160, 25, u"Edit Icons...");
  B1->OnClick = {this, &TZEPHSESkinTray::EditClick};
  btnTest = PlaceCaptioned<TZCLGroupBox>(this, this, u"btnTest", 8, 44, 500, 60, u"Test");
  lbFrame = PlaceCaptioned<TZCLLabel>(this, btnTest, u"lbFrame", 12, 28, 80, 15, u"Frame:");
  seFrame = PlaceControl<TZCLSpinEdit>(this, btnTest, u"seFrame", 100, 24, 80, 23);
  // Limits the frame index that UpdateIcon passes on to 0 to 3.
  seFrame->GetOptionsValue()->SetMinValue(0);
  seFrame->GetOptionsValue()->SetMaxValue(3);
  seFrame->SetValue(0);
  seFrame->OnChange = {this, &TZEPHSESkinTray::FrameChanged};
  // After the children: unchecking disables those that exist by then.
  btnTest->GetCheckBox()->SetAction(cbaToggleChildrenEnableState);
  btnTest->GetCheckBox()->SetVisible(true);
  btnTest->GetCheckBox()->SetChecked(false);
  btnTest->OnCheckBoxStateChanged = {this, &TZEPHSESkinTray::TestChanged};
}

// The texture got this page as a plain TObject, not as an owning component, so it is freed by
// hand.
TZEPHSESkinTray::~TZEPHSESkinTray() { Free(FTexture); }

TZCLResource* TZEPHSESkinTray::GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) {
  // Only the working texture looks its references up in the theme; other senders keep the
  // inherited lookup.
  if (Sender != FTexture) return inherited::GetResource(ID, ResourceClass, Sender);
  TZSESkinTheme* theme = SkinManager() ? SkinManager()->GetTheme() : nullptr;
  return theme ? theme->GetResource(ID, ResourceClass, Sender) : nullptr;
}

void TZEPHSESkinTray::LoadSettings() {
  FTexture->Assign(ThemeTrayIcons());
  // Images of its own, so that editing them leaves the skin's alone until Apply.
  if (FTexture->GetID().empty())
    if (TZCLSkinImageSet* set = FTexture->GetImageSet()) set->MakeUnique();
  UpdateIcon();
}

void TZEPHSESkinTray::SaveSettings() { ThemeTrayIcons()->Assign(FTexture); }

bool TZEPHSESkinTray::EditTexture() {
  const bool accepted = TZEPHSETextureEditorForm::Execute(FTexture, CoreConfigGetIniFile());
  // Runs whatever the editor returned, so the test icon also matches the texture after a cancel.
  UpdateIcon();
  DoModified(false);
  return accepted;
}

void TZEPHSESkinTray::UpdateIcon() {
  TObjectHolder<TBitmap> bitmap(Create<TBitmap>());
  TObjectHolder<TIcon> icon(Create<TIcon>());
  const Variant value = seFrame->GetValue();
  // A spin edit without a value counts as frame 0.
  const Integer frame = value.IsNull() ? 0 : Integer(value);
  if (TZSESkinTheme::GetTrayIcon(FTexture, frame, bitmap.Get())) icon->AddImage(bitmap.Get());
  tiIcon->SetIcon(icon.Get());
}

void TZEPHSESkinTray::EditClick(TObject*) { EditTexture(); }

void TZEPHSESkinTray::TestChanged(TObject*) {
  const bool on = btnTest->GetCheckBox()->GetChecked();
  // Rendered before the icon is enabled, so that it appears with the current frame.
  UpdateIcon();
  tiIcon->SetEnabled(on);
  if (on) tiIcon->BalloonHint(u"Test", tiIcon->GetHint());
}

void TZEPHSESkinTray::FrameChanged(TObject*) { UpdateIcon(); }

namespace detail {
void SkinTrayInit() { RegisterClasses({TZEPHSESkinTray::StaticClass()}); }
}  // namespace detail
