#include "zse/providers/ZSE.Providers.Scriptable.h"

#include <vector>

#include "zse/script/ZSE.Script.Program.h"

namespace {

const std::initializer_list<TClass>& ScriptableClasses() {
  static const std::initializer_list<TClass> classes = {TZSEScriptableEventHandler::StaticClass(),
                                                        TZSEScriptableOperatorCounter::StaticClass()};
  return classes;
}

Variant ObjectArgument(TObject* Object) {
  return Variant(static_cast<long long>(TzsObjectHandles::HandleOf(Object)));
}

}  // namespace

String TZSEScriptableEventHandlerScript::GetDefaultText() const {
  return u"procedure Execute(Sender, Arguments: TComponent);\r\nbegin\r\n\r\nend;";
}

TZSEScriptableEventHandler::TZSEScriptableEventHandler(TComponent* AOwner)
    : TZSEEventHandler(AOwner), FScript(Create<TZSEScriptableEventHandlerScript>(this)) {}

TZSEScriptableEventHandler::~TZSEScriptableEventHandler() { Free(FScript); }

void TZSEScriptableEventHandler::DeclareProperties(TClassDeclaration<TZSEScriptableEventHandler>& D) {
  using T = TZSEScriptableEventHandler;
  D.Property(u"Script", &T::GetScript, &T::SetScript);
}

void TZSEScriptableEventHandler::Execute(TObject* Sender, TPersistent* Arguments) {
  // Objects the scripts do not track are known to them for this run only.
  struct TForget {
    TObject* Obj;
    bool Keep;
    ~TForget() {
      if (Obj && !Keep && !TzsObjectHandles::IsTracked(Obj)) TzsObjectHandles::Release(Obj);
    }
  } sender{Sender, TzsObjectHandles::IsKnown(Sender)}, arguments{Arguments, TzsObjectHandles::IsKnown(Arguments)};
  std::vector<Variant> args{Sender ? ObjectArgument(Sender) : Variant(0LL),
                            Arguments ? ObjectArgument(Arguments) : Variant(0LL)};
  FScript->Execute(args);
}

String TZSEScriptableOperatorCounterScript::GetDefaultText() const {
  return u"procedure Execute(var State: Integer);\r\nbegin\r\n\r\nend;";
}

void TZSEScriptableOperatorCounterScript::AfterConstruction() {
  TZSEScript::AfterConstruction();
  SetText(GetDefaultText());
}

TZSEScriptableOperatorCounter::TZSEScriptableOperatorCounter(TComponent* AOwner)
    : TZSELogicalOperatorCounter(AOwner), FScript(Create<TZSEScriptableOperatorCounterScript>(this)) {}

TZSEScriptableOperatorCounter::~TZSEScriptableOperatorCounter() { Free(FScript); }

void TZSEScriptableOperatorCounter::DeclareProperties(TClassDeclaration<TZSEScriptableOperatorCounter>& D) {
  using T = TZSEScriptableOperatorCounter;
  D.Property(u"Script", &T::GetScript, &T::SetScript);
}

void TZSEScriptableOperatorCounter::PositionChanged() {
  Integer state = GetPosition();
  FScript->Execute(state);
  StorePosition(state);
  TZSELogicalOperatorCounter::PositionChanged();
}

void ProvidersScriptableInitialization() {
  RegisterProperties<TZSEScriptableEventHandler>();
  RegisterProperties<TZSEScriptableOperatorCounter>();
  RegisterClasses(ScriptableClasses());
}

void ProvidersScriptableFinalization() { UnRegisterClasses(ScriptableClasses()); }
