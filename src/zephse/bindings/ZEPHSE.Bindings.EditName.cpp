/*
 * Every change to the edit box runs one check of the name, whose result sets the warning label and
 * the OK button together, so the two cannot disagree. Load must run before the user sees the form,
 * because it stores the name that the duplicate check compares against and does the first check.
 * Execute ties this together and writes the caller's string only after OK.
 */
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Strings.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Manager.h"

namespace {
template <class T>
T* Place(TZEPHSEEditNameForm* Form, StringView Name, Integer Left, Integer Top, Integer Width, Integer Height) {
  T* control = Create<T>(static_cast<TComponent*>(Form));
  control->SetName(String(Name));
  control->SetParent(Form);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}
}  // namespace

TZEPHSEEditNameForm::TZEPHSEEditNameForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetUpDialog(this, u"ZEPHSEEditNameForm", u"Name Property", poMainFormCenter, 335, 120);

  lbPrompt = Place<TZCLLabel>(this, u"lbPrompt", 8, 8, 319, 16);
  lbPrompt->SetAlign(alTop);
  lbPrompt->GetStyle()->SetWordWrap(true);
  lbPrompt->SetAutoSize(true);
  edName = Place<TZCLEdit>(this, u"edName", 8, 30, 319, 23);
  edName->SetAlign(alTop);
  edName->OnChange = {this, &TZEPHSEEditNameForm::edNameChanged};
  edName->OnKeyDown = {this, &TZEPHSEEditNameForm::edNameKeyDown};
  // OK spans 166 to 244 and Cancel starts at 250, which leaves a gap of 6; change either width or
  // position together with the other.
  bOk = Place<TZCLButton>(this, u"bOk", 166, 88, 78, 25);
  bOk->SetCaption(u"OK");
  bOk->SetDefault(true);
  bOk->SetModalResult(mrOk);
  bOk->SetAnchors(TAnchors{akRight, akBottom});
  bCancel = Place<TZCLButton>(this, u"bCancel", 250, 88, 78, 25);
  bCancel->SetCaption(u"Cancel");
  bCancel->SetCancel(true);
  bCancel->SetModalResult(mrCancel);
  bCancel->SetAnchors(TAnchors{akRight, akBottom});
  lbWarning = Place<TZCLValidationLabel>(this, u"lbWarning", 8, 60, 319, 22);
  lbWarning->SetIcon(vliError);
  lbWarning->SetVisible(false);
  SetActiveControl(edName);
}

void TZEPHSEEditNameForm::LocalizeForm() {
  inherited::LocalizeForm();
  lbPrompt->SetCaption(ZEPHSEMessage(17, u"Enter the name:"));
}

// The empty test has to come first, since the digit test reads Name[0]. "Skin_2" passes, "2Skin"
// fails on its first character and "Skin-2" fails on the hyphen.
bool TZEPHSEEditNameForm::IsValidName(const String& Name) {
  if (Name.empty() || (Name[0] >= u'0' && Name[0] <= u'9')) return false;
  for (Char c : Name)
    if (!(c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
      return false;
  return true;
}

bool TZEPHSEEditNameForm::Execute(HWND OwnerWindow, String& Name) {
  return ExecuteDialog<TZEPHSEEditNameForm>(
      OwnerWindow, [&](TZEPHSEEditNameForm* form) { form->Load(Name); },
      [&](TZEPHSEEditNameForm* form, bool confirmed) {
        if (confirmed) Name = form->edName->GetText();
      });
}

// FInitialName is set before the text, so that a change event raised by SetText already compares
// with the right name. The direct call then sets the OK state even if no such event comes.
void TZEPHSEEditNameForm::Load(const String& Name) {
  FInitialName = Name;
  edName->SetText(Name);
  edNameChanged(edName);
}

// An empty Text means the name is accepted: it hides the label and enables OK.
void TZEPHSEEditNameForm::ShowWarning(const String& Text) {
  lbWarning->SetCaption(Text);
  lbWarning->SetVisible(!Text.empty());
  bOk->SetEnabled(Text.empty());
}

void TZEPHSEEditNameForm::edNameChanged(TObject*) {
  const String name = edName->GetText();
  // The form of the name is checked first, and for the initial name too; only the duplicate check
  // lets the initial name through. SameText ignores case, so changing "Cover" to "cover" is not
  // reported as a clash with itself.
  if (!IsValidName(name))
    ShowWarning(Format(ZEPHSEMessage(16, u"\"%s\" is not a valid name."), {name}));
  else if (!SameText(name, FInitialName) && SkinManager()->FindObject(name))
    ShowWarning(Format(ZEPHSEMessage(22, u"The name \"%s\" is already used."), {name}));
  else
    ShowWarning(String());
}

void TZEPHSEEditNameForm::edNameKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key != VK_RETURN || !Shift.Empty()) return;
  // Enter never falls through to the default button: a refused name keeps the dialog open.
  Key = 0;
  if (bOk->GetEnabled()) SetModalResult(mrOk);
}
