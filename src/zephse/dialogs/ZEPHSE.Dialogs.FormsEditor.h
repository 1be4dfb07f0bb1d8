#pragma once
// The forms editor: the skin's forms with their master forms; creates, deletes and edits them
// on the live skin at once. UI thread.

#include <functional>

#include "vcl/VCL.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSEFormsEditorDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEFormsEditorDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHSEFormsEditorDialog(TComponent* AOwner);

  static void Execute(HWND OwnerWindow = nullptr);

  // How forms come and go, and how the main window refreshes its desktop afterwards. The
  // defaults create and free forms through the skin manager and refresh nothing; the main
  // window puts its forms helper and desktop rebuild here.
  static inline std::function<TZSEBaseForm*(const String& Name)> CreateForm;
  static inline std::function<void(TZSEBaseForm* Form)> DeleteForm;
  static inline std::function<void()> RebuildDesktop;

  void Fill();
  void CreateNewForm();
  void DeleteSelected();
  void EditFocused();
  // After rows were dragged: the skin's forms take the table's order.
  void ApplyTableOrder();

  TZCLTreeList* GetTable() const { return lvTable; }

 private:
  void acEditExecute(TObject* Sender);
  void acDeleteExecute(TObject* Sender);
  void ActionsUpdate(TObject* Sender);
  void btnCreateClick(TObject* Sender);
  void NodeDblClicked(TObject* Sender, TZCLTreeListNode* Node);
  void TableDragSorted(TObject* Sender);
  void Refresh();

  TZCLTreeList* lvTable;
  TZCLButton* btnCreate;
  TZCLButton* btnEdit;
  TZCLButton* btnDelete;
  TZCLButton* btnClose;
  TActionList* alActions;
  TAction* acEdit;
  TAction* acDelete;
};

namespace detail {
void FormsEditorInit();
}  // namespace detail
