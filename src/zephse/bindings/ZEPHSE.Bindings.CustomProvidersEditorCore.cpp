/*
 * Supplies the default operations shared by the provider kinds, and the catalogue of those kinds.
 * The operations receive their class reference and call ProviderClass and CreateProvider through
 * it, so a descendant's own version is reached from the shared code. New asks for a name and then
 * creates the provider; Find leads from a live provider back to its kind.
 */
#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditorCore.h"

#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Forms.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/bindings/ZEPHSE.Providers.Custom.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Schema.h"

namespace {

// Empty until SetCustomProviderScriptEditor is called. Calling an empty std::function throws, so
// users must test it first.
TZEPHSECustomProviderScriptEditor GScriptEditor;

}  // namespace

HWND CustomProviderOwnerWindow(TControl* Owner) {
  TCustomForm* form = Owner ? GetParentForm(Owner, true) : nullptr;
  return form ? form->GetHandle() : nullptr;
}

String TZEPHSECustomProviderInfo::GetDescription(Self, TComponent* Provider) {
  String text = Provider->GetName();
  if (!text.empty()) text += u"\r\n";
  return text + u"Class: " + SchemaGetClassName(Provider->ClassType());
}

TComponent* TZEPHSECustomProviderInfo::CreateProvider(Self S, const String& Name) {
  TZSEManager* manager = SkinManager();
  // Made unique again, because the name typed in New's dialog may already be taken.
  return manager->CreateProvider(manager->GenerateUniqueName(Name), S->ProviderClass());
}

bool TZEPHSECustomProviderInfo::New(Self S, TControl* Owner, TComponent*& Provider) {
  // Cleared first, so that a cancelled dialog leaves the caller with null.
  Provider = nullptr;
  String name = SkinManager()->GenerateUniqueName(u"New" + SchemaGetClassName(S->ProviderClass()));
  if (!TZEPHSEEditNameForm::Execute(CustomProviderOwnerWindow(Owner), name)) return false;
  Provider = S->CreateProvider(name);
  return true;
}

String GetDescriptionTrimmed(TZEPHSECustomProviderInfoClass Info, TComponent* Provider) {
  if (!Info) Info = TZEPHSECustomProviderInfo::StaticClass();
  return Trim(Info->GetDescription(Provider));
}

TZEPHSECustomProvidersRepository& TZEPHSECustomProvidersRepository::Instance() {
  // The static is initialized from a finished catalogue, so no caller sees it half filled. The
  // order of registration is also that of the Create menu.
  static TZEPHSECustomProvidersRepository repository = [] {
    TZEPHSECustomProvidersRepository r;
    r.Register(TZEPHSECustomContextMenuInfo::StaticClass());
    r.Register(TZEPHSELogicalOperatorCommutatorInfo::StaticClass());
    r.Register(TZEPHSELogicalOperatorCounterInfo::StaticClass());
    r.Register(TZEPHSELogicalOperatorDelayerInfo::StaticClass());
    r.Register(TZEPHSELogicalOperatorMultiplexerInfo::StaticClass());
    r.Register(TZEPHSELogicalOperatorTimer::StaticClass());
    r.Register(TZEPHSEScriptableEventHandlerInfo::StaticClass());
    r.Register(TZEPHSEScriptableOperatorCounterInfo::StaticClass());
    r.Register(TZEPHSEScriptableVisualizationHandlerInfo::StaticClass());
    r.Register(TZEPHSEStringOperatorConcatenatorInfo::StaticClass());
    r.Register(TZEPHSEStringOperatorConcatenatorNotificatorInfo::StaticClass());
    return r;
  }();
  return repository;
}

TZEPHSECustomProviderInfoClass TZEPHSECustomProvidersRepository::Find(TComponent* Provider) const {
  if (!Provider) return nullptr;
  for (TZEPHSECustomProviderInfoClass info : FItems)
    if (info->ProviderClass() == Provider->ClassType()) return info;
  return nullptr;
}

void SetCustomProviderScriptEditor(TZEPHSECustomProviderScriptEditor Editor) { GScriptEditor = std::move(Editor); }

const TZEPHSECustomProviderScriptEditor& GetCustomProviderScriptEditor() { return GScriptEditor; }
