/*
 * Keeps a private font list, FFonts, and mirrors it in a two-column tree list. LoadSettings fills
 * FFonts from the skin manager and SaveSettings assigns it back; adding, removing and clearing in
 * between touch the private list alone. Those three operations change FFonts first, rebuild the
 * rows through RefreshList and then report the change with DoModified. A row holds no link to its
 * font: row i simply stands for font i, so the two must be brought in step after every change.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinFonts.h"

#include "os/OS.Input.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.h"

TZEPHSESkinFontsForm::TZEPHSESkinFontsForm(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHSESkinFontsForm");
  SetCaption(u"Fonts");
  SetClientWidth(479);
  SetClientHeight(387);
  FFonts = Create<TZSESkinFonts>();
  // Set before the first font arrives: assigning a font needs its data, which SaveSettings relies
  // on when it hands the list back.
  FFonts->SetKeepData(true);
  ListView =
      PlaceControl<TZCLTreeList>(this, this, u"ListView", 8, 8, 463, 340, TAnchors{akLeft, akTop, akRight, akBottom});
  ListView->GetColumns()->Add(u"Name");
  ListView->GetColumns()->Add(u"Family");
  ListView->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  ListView->GetOptionsView()->GetColumns()->SetVisible(false);
  ListView->GetOptionsView()->GetNodes()->SetGridLines(TZCLTreeListGridLines{tlglVertical});
  ListView->GetSubClass()->OnFocusedNodeChanged = {this, &TZEPHSESkinFontsForm::FocusedNodeChanged};
  ListView->OnKeyDown = {this, &TZEPHSESkinFontsForm::ListKeyDown};
  const TAnchors bottomLeft{akLeft, akBottom};
  bAddFont = PlaceCaptioned<TZCLButton>(this, this, u"bAddFont", 8, 355, 110, 25, u"Add Font", bottomLeft);
  bAddFont->OnClick = {this, &TZEPHSESkinFontsForm::AddClick};
  bRemoveFont = PlaceCaptioned<TZCLButton>(this, this, u"bRemoveFont", 124, 355, 110, 25, u"Remove Font", bottomLeft);
  bRemoveFont->OnClick = {this, &TZEPHSESkinFontsForm::RemoveClick};
  // Without the shared image data the two buttons just show their captions.
  if (TdmSkinEditorData* data = dmSkinEditorData()) {
    for (TZCLButton* button : {bAddFont, bRemoveFont}) button->SetImages(data->GetImageList(u"ilActionImages"));
    bAddFont->SetImageIndex(9);
    bRemoveFont->SetImageIndex(10);
  }
  bClear = PlaceCaptioned<TZCLButton>(this, this, u"bClear", 240, 355, 110, 25, u"Clear All", bottomLeft);
  bClear->OnClick = {this, &TZEPHSESkinFontsForm::ClearClick};
  OpenDialog = Create<TZCLFileDialog>(this);
  OpenDialog->SetName(u"OpenDialog");
  OpenDialog->SetFilter(u"All Supported Fonts (*.ttf;*.otf;)|*.ttf;*.otf;");
  OpenDialog->SetMRUId(u"SkinFonts");
  UpdateButtons();
}

// FFonts was created without an owner, so it is freed here; the dialog and the controls belong to
// the form.
TZEPHSESkinFontsForm::~TZEPHSESkinFontsForm() { Free(FFonts); }

void TZEPHSESkinFontsForm::LoadSettings() {
  FFonts->Clear();
  FFonts->Assign(SkinManager()->GetFonts());
  RefreshList();
}

void TZEPHSESkinFontsForm::SaveSettings() { SkinManager()->GetFonts()->Assign(FFonts); }

void TZEPHSESkinFontsForm::AddFontFile(const String& FileName) {
  // Other programs may read the file meanwhile but not write to it. The holder closes it even when
  // Add raises.
  TObjectHolder<TFileStream> stream(Create<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
  FFonts->Add(stream.Get(), zcExtractFileNameWithoutExt(FileName));
  stream.Reset();
  RefreshList();
  // RefreshList has recreated the rows, so the new one is looked up afterwards, as the last child:
  // with three fonts that is child 2.
  ListView->SetFocusedNode(ListView->GetRootNode()->GetChild(ListView->GetRootNode()->GetChildrenCount() - 1));
  DoModified(false);
}

void TZEPHSESkinFontsForm::RemoveFocusedFont() {
  TZCLTreeListNode* node = ListView->GetFocusedNode();
  if (!node) return;
  // The row's index serves as the font's index. It must be read before RefreshList, which deletes
  // the node.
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
  ListView->BeginUpdate();
  // Rows are rebuilt in the order of FFonts, which RemoveFocusedFont depends on.
  ListView->GetRootNode()->DeleteChildren();
  for (Integer i = 0; i < FFonts->GetCount(); ++i)
    ListView->GetRootNode()->AddChild({FFonts->GetItem(i)->GetFileName(), FFonts->GetItem(i)->GetName()});
  ListView->EndUpdate();
  UpdateButtons();
}

// Clear All depends on there being rows, Remove Font on the focus, so this runs after a rebuild as
// well as on a focus change.
void TZEPHSESkinFontsForm::UpdateButtons() {
  bClear->SetEnabled(ListView->GetRootNode()->GetChildrenCount() > 0);
  bRemoveFont->SetEnabled(ListView->GetFocusedNode() != nullptr);
}

void TZEPHSESkinFontsForm::FocusedNodeChanged(TObject*) { UpdateButtons(); }

void TZEPHSESkinFontsForm::AddClick(TObject*) {
  if (OpenDialog->Execute(false, GetHandle())) AddFontFile(OpenDialog->GetFileName());
}

void TZEPHSESkinFontsForm::RemoveClick(TObject*) { RemoveFocusedFont(); }

void TZEPHSESkinFontsForm::ClearClick(TObject*) { ClearFonts(); }

void TZEPHSESkinFontsForm::ListKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_DELETE) return;
  // A zeroed key counts as handled, so the list does not process Delete any further.
  Key = 0;
  RemoveFocusedFont();
}

namespace detail {
void SkinFontsInit() { RegisterClasses({TZEPHSESkinFontsForm::StaticClass()}); }
}  // namespace detail
