#pragma once
// The bindings validator: while a skin loads, and before a build, every broken link and every
// unresolved reference becomes one line, and all of them are shown together in one error dialog.

#include <functional>

#include "rtl/RTL.Forward.h"
#include "rtl/RTL.Interfaces.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"
#include "zse/engine/ZSE.Types.h"

// Shows the collected problems or an open failure (the modal error dialog titled with the main
// window's caption); tests and headless runs replace it.
extern std::function<void(const String& Text)> ZEPHSEShowErrorDialog;

// Appends a line per problem the engine reports to a message list (not owned).
class TZEPHSEErrorHandler : public TInterfacedObject, public IZSEErrorHandler {
  ZCL_CLASS(TZEPHSEErrorHandler, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEErrorHandler)
 public:
  explicit TZEPHSEErrorHandler(TZCLStringList* AMessages) : FMessages(AMessages) {}
  void InvalidExpression(const String& Text, const String& Message) override;
  void ReferenceNotFound(TObject* Object, const String& PropertyName, const String& ObjectName) override;

 private:
  TZCLStringList* FMessages;
};

// One validation pass at a time (process-wide, UI thread).
class TZEPHSEValidator {
 public:
  TZEPHSEValidator() = delete;
  // EInvalidOperation "TZEPHSEValidator" while a pass runs; otherwise installs the error handler
  // as the engine's sink.
  static void BeginValidation();
  // OnlyNew: the walk at the end reports only what the skin did not have when the pass began, so
  // that what an earlier command broke (and reported) is not laid at the door of this one.
  static void BeginValidation(bool OnlyNew);
  // Walks the bindings of the application's and the skin manager's components, removes the
  // sink and shows every line collected; nothing when no pass runs.
  static void EndValidation();
  static bool IsRunning();
  // Source set and both pins named.
  static bool IsLinkComplete(TZSEBindingLink* Link);
  static bool AreLinksComplete(TZSECustomBindings* Bindings);
  // The link's bindings' owner; a component's name, else its class name.
  static String DisplayName(TObject* Object);
  // The lines for a link of Owner (a link or its owner, named as DisplayName names them) whose
  // source pin Source does not offer, and for one whose target pin Owner does not register.
  static String MissingSourcePin(const String& Pin, TObject* Source, TObject* Owner);
  static String MissingTargetPin(const String& Pin, TObject* Owner);
  // Appends the problems of the links of one collection.
  static void CheckBindings(TZSECustomBindings* Bindings, TZCLStringList* Messages);
  // Every component Root owns, recursively, and the layout trees of its scenes.
  static void CheckComponents(TComponent* Root, TZCLStringList* Messages);
};
