#pragma once
// The bindings editor: edits the links of one bindings object on a binding surface. The object's
// owner is the target card with its registered pins, every provider the links use is a source
// card with its services as rows. OK replaces the object's links with the surface's; Cancel
// leaves them. A link whose pin is missing from its card is shown on a greyed row of that pin;
// links without a source or a pin cannot be shown and are listed before the dialog opens.

#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/core/ZEPH.Core.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSEBindingsEditorForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEBindingsEditorForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEBindingsEditorForm(TComponent* AOwner);
  ~TZEPHSEBindingsEditorForm() override;
  void AfterConstruction() override;
  String GetLocalizedSection() override { return u"ZEPHSEBindingsEditorForm"; }
  String GetConfigSection() override { return u"ZEPHSEBindingsEditorForm"; }

  // Runs the dialog on Bindings (locked meanwhile); True when confirmed with OK.
  static bool Execute(TZSECustomBindings* Bindings);

  // Puts the owner, the providers of the links and the links onto the surface and collects the
  // links that cannot be shown; shows them in the error dialog when there are any.
  void Load(TZSECustomBindings* Bindings);
  // The surface's links replace the bindings' links.
  void Apply();
  // A source card for Component unless one has it already; EInvalidCast when it is no provider.
  void AddSourceCard(TComponent* Component);

  TZSECustomBindings* GetBindings() const { return FBindings; }
  TZCLStringList* GetLoadProblems() const { return FLoadProblems; }
  TZCLBindingSurface* GetSurface() const { return vbDisplay; }
  TZCLButton* GetAddButton() const { return btnAdd; }
  TZCLButton* GetEditButton() const { return btnClear; }
  TZCLButton* GetDeleteButton() const { return btnDelete; }
  TZCLButton* GetOkButton() const { return btnOk; }
  TZCLButton* GetCancelButton() const { return btnCancel; }
  TAction* GetEditAction() const { return acEdit; }
  TAction* GetDeleteAction() const { return acDelete; }
  TZCLPopupMenu* GetContextMenu() const { return pmContext; }

  void acAddExecute(TObject* Sender);
  void acEditExecute(TObject* Sender);
  void acEditUpdate(TObject* Sender);
  void acDeleteExecute(TObject* Sender);
  void acDeleteUpdate(TObject* Sender);
  void acApplyExecute(TObject* Sender);
  void pmContextPopup(TObject* Sender);
  void vbDisplayDblClick(TObject* Sender);
  void vbDisplayGetDirection(TObject* Sender, TZCLBindingSurfaceLink* Link,
                             TZCLBindingSurfaceLinkDirections& Directions);
  void vbDisplayGetHint(TObject* Sender, TZCLBindingSurfaceHitTest* HitTest, String& Hint);
  void vbDisplaySelect(TObject* Sender);

 private:

  TZSECustomBindings* FBindings = nullptr;  // not owned
  TZCLStringList* FLoadProblems = nullptr;  // owned

  TZEPHBackground* Background = nullptr;
  TZCLBindingSurface* vbDisplay = nullptr;
  TZCLButton* btnAdd = nullptr;
  TZCLButton* btnClear = nullptr;
  TZCLButton* btnDelete = nullptr;
  TZCLButton* btnOk = nullptr;
  TZCLButton* btnCancel = nullptr;
  TActionList* alActions = nullptr;
  TAction* acAdd = nullptr;
  TAction* acEdit = nullptr;
  TAction* acDelete = nullptr;
  TAction* acApply = nullptr;
  TZCLPopupMenu* pmContext = nullptr;
  TMenuItem* miEdit = nullptr;
  TMenuItem* N1 = nullptr;
  TMenuItem* miAdd = nullptr;
  TMenuItem* miDelete = nullptr;
};
