#pragma once
// Handlers whose behaviour is a skin script: an event handler whose script runs when a linked
// event fires, and a counter whose script may change every new position.

#include "zse/engine/ZSE.Bindings.h"
#include "zse/providers/ZSE.Providers.Operators.h"
#include "zse/script/ZSE.Script.Skin.h"

class TZSEScriptableEventHandlerScript : public TZSEScript {
  ZCL_CLASS(TZSEScriptableEventHandlerScript, TZSEScript)
 public:
  using TZSEScript::TZSEScript;
  String GetDefaultText() const override;
};

class TZSEScriptableEventHandler : public TZSEEventHandler {
  ZCL_CLASS(TZSEScriptableEventHandler, TZSEEventHandler)
 public:
  explicit TZSEScriptableEventHandler(TComponent* AOwner);
  ~TZSEScriptableEventHandler() override;
  static void DeclareProperties(TClassDeclaration<TZSEScriptableEventHandler>& D);

  // Runs "Execute" with Sender and Arguments as object references (0 for none).
  void Execute(TObject* Sender, TPersistent* Arguments) override;
  TZSEScriptableEventHandlerScript* GetScript() const { return FScript; }
  void SetScript(TZSEScriptableEventHandlerScript* Value) { FScript->Assign(Value); }

 private:
  TZSEScriptableEventHandlerScript* FScript;
};

class TZSEScriptableOperatorCounterScript : public TZSEScript {
  ZCL_CLASS(TZSEScriptableOperatorCounterScript, TZSEScript)
 public:
  using TZSEScript::TZSEScript;
  String GetDefaultText() const override;
  void AfterConstruction() override;
};

class TZSEScriptableOperatorCounter : public TZSELogicalOperatorCounter {
  ZCL_CLASS(TZSEScriptableOperatorCounter, TZSELogicalOperatorCounter)
 public:
  explicit TZSEScriptableOperatorCounter(TComponent* AOwner);
  ~TZSEScriptableOperatorCounter() override;
  static void DeclareProperties(TClassDeclaration<TZSEScriptableOperatorCounter>& D);

  TZSEScriptableOperatorCounterScript* GetScript() const { return FScript; }
  void SetScript(TZSEScriptableOperatorCounterScript* Value) { FScript->Assign(Value); }

 protected:
  // The script may change the new position (var State) before it is announced.
  void PositionChanged() override;

 private:
  TZSEScriptableOperatorCounterScript* FScript;
};

void ProvidersScriptableInitialization();
void ProvidersScriptableFinalization();
