/*
 * Collects the faults of data bindings over a stretch of work and shows them together at its end.
 * BeginValidation opens a pass and installs an error handler that turns the engine's binding
 * errors into lines of text; EndValidation removes the handler, walks the component trees and
 * scene layouts for broken links, and passes the gathered text to ZEPHSEShowErrorDialog. The lists
 * of the running pass are file-level state, so passes cannot nest and each begin needs its end.
 */
#include "zephse/project/ZEPHSE.Project.Validator.h"

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.ErrorDialog.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

// Replaceable by other code; when left empty, EndValidation drops the gathered lines without
// showing them.
std::function<void(const String& Text)> ZEPHSEShowErrorDialog = [](const String& Text) {
  ShowErrorDialog(Text, nullptr);
};

namespace {

TZCLStringList* GMessages = nullptr;  // the running pass's lines
TZCLStringList* GKnown = nullptr;     // the walk's lines as the pass began, when only new ones count

// The walk over the application's and the skin manager's components.
void CheckAll(TZCLStringList* Messages) {
  if (Application) TZEPHSEValidator::CheckComponents(Application, Messages);
  TZEPHSEValidator::CheckComponents(SkinManager(), Messages);
}

// Depth first: an item's own bindings are checked before its children's, and an item with no
// children ends the recursion.
void CheckLayoutItem(TZSELayoutCustomItem* Item, TZCLStringList* Messages) {
  TZSEBindings* bindings;
  if (TryGetBindings(Item, bindings)) TZEPHSEValidator::CheckBindings(bindings, Messages);
  for (Integer i = 0; i < Item->GetCount(); ++i) CheckLayoutItem(Item->GetItem(i), Messages);
}

}  // namespace

void TZEPHSEErrorHandler::InvalidExpression(const String& Text, const String& Message) {
  FMessages->Add(Format(u"Bindings: The \"%s\" expression is invalid (%s)", {Text, Message}));
}

// For a link the missing source has only its name, so ObjectName fills both places: with target
// "Slider.Position", source pin "Value" and ObjectName "Volume", the line says Source "Volume" was
// not found for link between "Slider.Position" and "Volume.Value".
void TZEPHSEErrorHandler::ReferenceNotFound(TObject* Object, const String& PropertyName, const String& ObjectName) {
  if (auto* link = dynamic_cast<TZSEBindingLink*>(Object)) {
    FMessages->Add(Format(u"Bindings: Source \"%s\" was not found for link between \"%s.%s\" and \"%s.%s\"",
                          {ObjectName, TZEPHSEValidator::DisplayName(link), link->GetTargetPin(), ObjectName,
                           link->GetSourcePin()}));
    return;
  }
  FMessages->Add(Format(u"Bindings: Reference \"%s\" was not found for \"%s.%s\"",
                        {ObjectName, TZEPHSEValidator::DisplayName(Object), PropertyName}));
}

void TZEPHSEValidator::BeginValidation() { BeginValidation(false); }

void TZEPHSEValidator::BeginValidation(bool OnlyNew) {
  if (GMessages) throw EInvalidOperation(u"TZEPHSEValidator");
  // This walk comes before GMessages is set: if it throws, the holder frees the list and no pass
  // has begun.
  if (OnlyNew) {
    TObjectHolder<TZCLStringList> known(Create<TZCLStringList>());
    CheckAll(known.Get());
    GKnown = known.Release();
  }
  GMessages = Create<TZCLStringList>();
  ZSESetErrorHandler(IPtr<IZSEErrorHandler>(Create<TZEPHSEErrorHandler>(GMessages)));
}

void TZEPHSEValidator::EndValidation() {
  if (!GMessages) return;
  // The handler writes into the list: it goes first.
  TScopeGuard freeMessages([] {
    FreeAndNil(GMessages);
    FreeAndNil(GKnown);
  });
  // Guards run in reverse order of declaration, so on an exception the handler is dropped before
  // the list it writes into is freed.
  TScopeGuard dropHandler([] { ZSESetErrorHandler(nullptr); });
  // The walk's lines are compared as a multiset: with A known and A, A, B found, the first A uses
  // up the known one, and the second A and B are reported. Lines the handler added during the pass
  // are not compared and stay.
  if (GKnown) {
    TObjectHolder<TZCLStringList> found(Create<TZCLStringList>());
    CheckAll(found.Get());
    // Each line known before stands for one line found now: a second equal fault is new.
    for (Integer i = 0; i < found->GetCount(); ++i)
      if (const Integer k = GKnown->IndexOf(found->GetStrings(i)); k >= 0)
        GKnown->Delete(k);
      else
        GMessages->Add(found->GetStrings(i));
  } else {
    CheckAll(GMessages);
  }
  dropHandler.Dismiss();
  ZSESetErrorHandler(nullptr);
  if (GMessages->GetCount() > 0 && ZEPHSEShowErrorDialog) ZEPHSEShowErrorDialog(GMessages->GetText());
}

// Stays true while EndValidation shows its text, since the lists are freed only on leaving it; a
// BeginValidation from there would throw.
bool TZEPHSEValidator::IsRunning() { return GMessages != nullptr; }

bool TZEPHSEValidator::IsLinkComplete(TZSEBindingLink* Link) {
  return Link->GetSource() && !Link->GetSourcePin().empty() && !Link->GetTargetPin().empty();
}

// True for bindings without links.
bool TZEPHSEValidator::AreLinksComplete(TZSECustomBindings* Bindings) {
  for (Integer i = 0; i < Bindings->GetCount(); ++i)
    if (!IsLinkComplete(Bindings->GetLink(i))) return false;
  return true;
}

// A link goes by the name of the component that owns its bindings, or an empty string without one.
// An unnamed component falls back to its class name, and null gives an empty string.
String TZEPHSEValidator::DisplayName(TObject* Object) {
  if (auto* link = dynamic_cast<TZSEBindingLink*>(Object)) {
    TZSECustomBindings* bindings = link->GetBindings();
    return bindings && bindings->GetOwnerComponent() ? DisplayName(bindings->GetOwnerComponent()) : String();
  }
  if (auto* component = dynamic_cast<TComponent*>(Object); component && !component->GetName().empty())
    return component->GetName();
  return Object ? Object->ClassName() : String();
}

String TZEPHSEValidator::MissingSourcePin(const String& Pin, TObject* Source, TObject* Owner) {
  return Format(u"Bindings: Source pin \"%s\" was not found in \"%s\" provider for \"%s\" object",
                {Pin, DisplayName(Source), DisplayName(Owner)});
}

String TZEPHSEValidator::MissingTargetPin(const String& Pin, TObject* Owner) {
  return Format(u"Bindings: Target pin \"%s\" was not found in \"%s\" object", {Pin, DisplayName(Owner)});
}

void TZEPHSEValidator::CheckBindings(TZSECustomBindings* Bindings, TZCLStringList* Messages) {
  TZCLSortedStrings* targets = nullptr;
  for (Integer i = 0; i < Bindings->GetCount(); ++i) {
    TZSEBindingLink* link = Bindings->GetLink(i);
    TComponent* source = link->GetSource();
    if (!source) {
      Messages->Add(Format(u"Bindings: Object \"%s\" contains an empty link", {DisplayName(link)}));
      // Without a source there is nothing to look the pins up in, so the link gives this one line
      // only.
      continue;
    }
    // An empty pin name is passed over here, though IsLinkComplete counts such a link as
    // incomplete.
    if (!link->GetSourcePin().empty()) {
      IPtr<IZSEBindingProvider> provider;
      if (Supports(source, provider)) {
        TZCLSortedStrings services;
        services.SetIgnoreCase(true);
        provider->EnumServices(&services);
        if (services.IndexOf(link->GetSourcePin()) < 0)
          Messages->Add(MissingSourcePin(link->GetSourcePin(), source, link));
      } else {
        Messages->Add(Format(u"Bindings: Provider \"%s\" was not found for \"%s\" object",
                             {DisplayName(source), DisplayName(link)}));
      }
    }
    if (!link->GetTargetPin().empty()) {
      // The target pins belong to the bindings, not to a link, so they are listed once, at the
      // first link that needs them, and reused for the rest.
      if (!targets) {
        targets = Create<TZCLSortedStrings>();
        targets->SetIgnoreCase(true);
        Bindings->EnumPins([&](const String& Name, Integer) { targets->Add(Name); });
      }
      if (targets->IndexOf(link->GetTargetPin()) < 0) Messages->Add(MissingTargetPin(link->GetTargetPin(), link));
    }
  }
  Free(targets);
}

// Root's own bindings are not checked, only those of the components below it, at every depth.
void TZEPHSEValidator::CheckComponents(TComponent* Root, TZCLStringList* Messages) {
  for (Integer i = 0; i < Root->GetComponentCount(); ++i) {
    TComponent* component = Root->GetComponent(i);
    TZSEBindings* bindings;
    if (TryGetBindings(component, bindings)) CheckBindings(bindings, Messages);
    if (auto* scene = ZCLCachedCast<TZSEScene>(component); scene && scene->GetLayout())
      CheckLayoutItem(scene->GetLayout(), Messages);
    CheckComponents(component, Messages);
  }
}
