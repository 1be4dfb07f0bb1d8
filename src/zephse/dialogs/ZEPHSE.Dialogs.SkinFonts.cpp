#include "zephse/dialogs/ZEPHSE.Dialogs.SkinFonts.h"

#include "os/OS.Input.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.h"

TZEPHSESkinFontsForm::TZEPHSESkinFontsForm(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHSESkinFontsForm");
  SetCaption(u"Fonts");
  SetClientWidth(460);
  SetClientHeight(420);
  FFonts = Create<TZSESkinFonts>();
  FFonts->SetKeepData(true);
  lvFonts =
      PlaceControl<TZCLTreeList>(this, this, u"lvFonts", 8, 8, 444, 370, TAnchors{akLeft, akTop, akRight, akBottom});
  lvFonts->GetColumns()->Add(u"Name");
  lvFonts->GetColumns()->Add(u"Family");
  lvFonts->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  lvFonts->GetSubClass()->OnFocusedNodeChanged = {this, &TZEPHSESkinFontsForm::FocusedNodeChanged};
  lvFonts->OnKeyDown = {this, &TZEPHSESkinFontsForm::ListKeyDown};
  const TAnchors bottomLeft{akLeft, akBottom};
  btnAdd = PlaceCaptioned<TZCLButton>(this, this, u"btnAdd", 8, 387, 110, 25, u"Add Font...", bottomLeft);
  btnAdd->OnClick = {this, &TZEPHSESkinFontsForm::AddClick};
  btnRemove = PlaceCaptioned<TZCLButton>(this, this, u"btnRemove", 124, 387, 110, 25, u"Remove Font", bottomLeft);
  btnRemove->OnClick = {this, &TZEPHSESkinFontsForm::RemoveClick};
  btnClear = PlaceCaptioned<TZCLButton>(this, this, u"btnClear", 240, 387, 110, 25, u"Clear All", bottomLeft);
  btnClear->OnClick = {this, &TZEPHSESkinFontsForm::ClearClick};
  UpdateButtons();
}

TZEPHSESkinFontsForm::~TZEPHSESkinFontsForm() { Free(FFonts); }

void TZEPHSESkinFontsForm::LoadSettings() {
  FFonts->Clear();
  FFonts->Assign(SkinManager()->GetFonts());
  RefreshList();
}

void TZEPHSESkinFontsForm::SaveSettings() { SkinManager()->GetFonts()->Assign(FFonts); }

void TZEPHSESkinFontsForm::AddFontFile(const String& FileName) {
  auto* stream = Create<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  try {
    FFonts->Add(stream, zcExtractFileNameWithoutExt(FileName));
  } catch (...) {
    Free(stream);
    throw;
  }
  Free(stream);
  RefreshList();
  lvFonts->SetFocusedNode(lvFonts->GetRootNode()->GetChild(lvFonts->GetRootNode()->GetChildrenCount() - 1));
  DoModified(false);
}

void TZEPHSESkinFontsForm::RemoveFocusedFont() {
  TZCLTreeListNode* node = lvFonts->GetFocusedNode();
  if (!node) return;
  FFonts->Delete(node->GetIndex());
  RefreshList();
  DoModified(false);
}

void TZEPHSESkinFontsForm::ClearFonts() {
  FFonts->Clear();
  RefreshList();
  DoModified(false);
}

void TZEPHSESkinFontsForm::RefreshList() {
  lvFonts->BeginUpdate();
  lvFonts->GetRootNode()->DeleteChildren();
  for (Integer i = 0; i < FFonts->GetCount(); ++i)
    lvFonts->GetRootNode()->AddChild({FFonts->GetItem(i)->GetFileName(), FFonts->GetItem(i)->GetName()});
  lvFonts->EndUpdate();
  UpdateButtons();
}

void TZEPHSESkinFontsForm::UpdateButtons() {
  btnClear->SetEnabled(lvFonts->GetRootNode()->GetChildrenCount() > 0);
  btnRemove->SetEnabled(lvFonts->GetFocusedNode() != nullptr);
}

void TZEPHSESkinFontsForm::FocusedNodeChanged(TObject*) { UpdateButtons(); }

void TZEPHSESkinFontsForm::AddClick(TObject*) {
  auto* dialog = Create<TZCLFileDialog>(this);
  try {
    dialog->SetFilter(u"Fonts (*.ttf;*.otf)|*.ttf;*.otf");
    if (dialog->Execute(false, GetHandle())) AddFontFile(dialog->GetFileName());
  } catch (...) {
    Free(dialog);
    throw;
  }
  Free(dialog);
}

void TZEPHSESkinFontsForm::RemoveClick(TObject*) { RemoveFocusedFont(); }

void TZEPHSESkinFontsForm::ClearClick(TObject*) { ClearFonts(); }

void TZEPHSESkinFontsForm::ListKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_DELETE) return;
  Key = 0;
  RemoveFocusedFont();
}

namespace detail {
void SkinFontsInit() { RegisterClasses({TZEPHSESkinFontsForm::StaticClass()}); }
}  // namespace detail
