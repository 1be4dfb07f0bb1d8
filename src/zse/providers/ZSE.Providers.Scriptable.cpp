/*
 * Lets skin scripts act as event handlers, counters and visualization handlers. Each component
 * creates and frees its own script object and runs it with a list of arguments or, for the
 * counter, an integer the script can change. Objects reach a script as numeric handles from
 * TzsObjectHandles, and handles made just for one run are released when it ends. Visualization
 * scripts also share one parent program, built on first use and deleted at finalization, which
 * teaches them the class TVisualizationData.
 */
#include "zse/providers/ZSE.Providers.Scriptable.h"

#include <vector>

#include "zse/providers/ZSE.Providers.Visuals.h"
#include "zse/script/ZSE.Script.Program.h"

namespace {

// Registering and unregistering both use this list, so a new class needs to be added only here.
// The static list keeps its array alive for the whole run.
const std::initializer_list<TClass>& ScriptableClasses() {
  static const std::initializer_list<TClass> classes = {TZSEScriptableEventHandler::StaticClass(),
                                                        TZSEScriptableOperatorCounter::StaticClass(),
                                                        TZSEScriptableVisualizationHandler::StaticClass()};
  return classes;
}

Variant ObjectArgument(TObject* Object) {
  return Variant(static_cast<long long>(TzsObjectHandles::HandleOf(Object)));
}

// Floats of a frame: two peaks, then the spectrum, then the waveform.
constexpr Integer kSpectrumOffset = 2;
// 2 + 3 * 256 = 770, right after the last spectrum value at 769. Two channels of 512 samples
// follow, so a frame must hold 1794 floats.
constexpr Integer kWaveformOffset = 2 + 3 * 256;

TzsScript* GVisualizationProgram = nullptr;

TzsScript* VisualizationProgram() {
  if (GVisualizationProgram) return GVisualizationProgram;
  GVisualizationProgram = new TzsScript(nullptr);
  // With the global program as parent, visualization scripts keep access to what it declares.
  GVisualizationProgram->SetParent(GlobalScriptProgram());
  TzsClassVariable* data = GVisualizationProgram->AddClass(TVisualizationData::StaticClass(), u"TObject");
  auto indexed = [&](const String& Name, Single (TVisualizationData::*Getter)(Integer, Integer) const) {
    data->AddIndexProperty(
        Name, u"Integer, Integer", u"Single",
        [Getter](TObject* Instance, TzsCustomHelper* Caller) {
          auto* self = dynamic_cast<TVisualizationData*>(Instance);
          auto* helper = static_cast<TzsMethodHelper*>(Caller);
          // An instance that is null or of another class reads as 0.
          if (!self) return Variant(0.0);
          return Variant(static_cast<double>(
              (self->*Getter)(helper->GetVParam(0).AsInteger(), helper->GetVParam(1).AsInteger())));
        },
        nullptr);
  };
  indexed(u"Spectrum", &TVisualizationData::GetSpectrum);
  indexed(u"Waveform", &TVisualizationData::GetWaveform);
  return GVisualizationProgram;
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
    // Runs also when the script throws. A handle that existed before the run, or belongs to a
    // tracked object, is left alone.
    ~TForget() {
      if (Obj && !Keep && !TzsObjectHandles::IsTracked(Obj)) TzsObjectHandles::Release(Obj);
    }
  } sender{Sender, TzsObjectHandles::IsKnown(Sender)}, arguments{Arguments, TzsObjectHandles::IsKnown(Arguments)};
  // Has to come after the two guards: they record whether each object was known before HandleOf is
  // asked for its handle here.
  std::vector<Variant> args{Sender ? ObjectArgument(Sender) : Variant(0LL),
                            Arguments ? ObjectArgument(Arguments) : Variant(0LL)};
  FScript->Execute(args);
}

String TZSEScriptableOperatorCounterScript::GetDefaultText() const {
  return u"procedure Execute(var State: Integer);\r\nbegin\r\n\r\nend;";
}

void TZSEScriptableOperatorCounterScript::AfterConstruction() {
  TZSEScript::AfterConstruction();
  // The body of the default text is empty, so a new counter keeps its positions as they are until
  // a script is assigned.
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
  // The script works on a local copy passed by reference. If the position is 3 and the script sets
  // State to 0, then 0 is stored and the inherited call, which comes last, sees 0.
  FScript->Execute(state);
  StorePosition(state);
  TZSELogicalOperatorCounter::PositionChanged();
}

Single TVisualizationData::GetSpectrum(Integer Channel, Integer Band) const {
  // The indexes come from scripts and FData carries no length, so this test is the only bound. The
  // highest index, channel 2 and band 255, gives 2 + 512 + 255 = 769.
  if (Channel < 0 || Channel > 2 || Band < 0 || Band > 255) return 0;
  return FData[kSpectrumOffset + 256 * Channel + Band];
}

Single TVisualizationData::GetWaveform(Integer Channel, Integer Index) const {
  // Channel 1 and index 511 reach 770 + 512 + 511 = 1793, the last float of the frame.
  if (Channel < 0 || Channel > 1 || Index < 0 || Index > 511) return 0;
  return FData[kWaveformOffset + 512 * Channel + Index];
}

TZSEScriptableVisualizationHandlerScript::TZSEScriptableVisualizationHandlerScript(TComponent* AOwner)
    : TZSEScript(AOwner) {
  // Set in the constructor, so the parent is in place before the script is given a text that names
  // TVisualizationData.
  FProgram->SetParent(VisualizationProgram());
}

String TZSEScriptableVisualizationHandlerScript::GetDefaultText() const {
  // The comments inside this text tell script authors the index ranges, so they must be kept in
  // line with the limits in GetSpectrum and GetWaveform.
  return u"procedure Execute(Data: TVisualizationData);\r\nbegin\r\n\r\n  // Data contains:\r\n"
         u"  //    property Spectrum[channel, index]: Single\r\n  //        channel:\r\n"
         u"  //           0 - left\r\n  //           1 - right\r\n  //           2 - left+right\r\n"
         u"  //        index is band index [0..255]:\r\n  //           0 - 20 Hz\r\n"
         u"  //           255 - 20 KHz\r\n  //    property Waveform[channel, index]: Single\r\n"
         u"  //        channel:\r\n  //           0 - left\r\n  //           1 - right\r\n"
         u"  //        index [0..511]\r\n\r\nend;";
}

TZSEScriptableVisualizationHandler::TZSEScriptableVisualizationHandler(TComponent* AOwner)
    : TZSEComponent(AOwner), FScript(Create<TZSEScriptableVisualizationHandlerScript>(this)) {}

TZSEScriptableVisualizationHandler::~TZSEScriptableVisualizationHandler() { Free(FScript); }

void TZSEScriptableVisualizationHandler::DeclareProperties(TClassDeclaration<TZSEScriptableVisualizationHandler>& D) {
  using T = TZSEScriptableVisualizationHandler;
  D.Property(u"Script", &T::GetScript, &T::SetScript);
}

void TZSEScriptableVisualizationHandler::RegisterPins() {
  inherited::RegisterPins();
  if (TZSEBindings* bindings = PinBindings()) bindings->RegisterPin(u"Action");
}

void TZSEScriptableVisualizationHandler::UpdateData(TObject* Data) {
  // Null and objects of any other class are ignored.
  auto* frame = dynamic_cast<TZSEProviderVisualFrame*>(Data);
  if (!frame) return;
  // The data is read in place: the frame lives through the call only.
  TVisualizationData data(reinterpret_cast<const Single*>(&frame->Data));
  // Declared after data, so it is destroyed first and releases the handle while the object still
  // exists. Otherwise the handle would go on naming a stack object that is gone.
  struct TForget {
    TObject* Obj;
    ~TForget() { TzsObjectHandles::Release(Obj); }
  } forget{&data};
  std::vector<Variant> args{Variant(static_cast<long long>(TzsObjectHandles::HandleOf(&data)))};
  FScript->Execute(args);
}

void ProvidersScriptableInitialization() {
  RegisterPropertiesLazily<TZSEScriptableEventHandler>();
  RegisterPropertiesLazily<TZSEScriptableOperatorCounter>();
  RegisterPropertiesLazily<TZSEScriptableVisualizationHandler>();
  RegisterClasses(ScriptableClasses());
}

void ProvidersScriptableFinalization() {
  UnRegisterClasses(ScriptableClasses());
  delete GVisualizationProgram;
  // Cleared so that a later call of VisualizationProgram builds a new program instead of returning
  // the deleted one.
  GVisualizationProgram = nullptr;
}
