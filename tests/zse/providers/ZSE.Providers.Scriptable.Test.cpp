/*
 * Runs scripts inside a counter, an event handler and a visualization handler, and checks what
 * goes into each script and what comes out. A test sets the script text, triggers the host object,
 * then reads either the host's own value or a script global through the program's FindLocal. For
 * visualization the data path is longer: a provider tick fills the frame through OnGetData, and
 * the handler, attached as a binding client, runs its script on it.
 */
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "zse/providers/ZSE.Providers.Scriptable.h"
#include "zse/providers/ZSE.Providers.Visuals.h"
#include "zse/script/ZSE.Script.Program.h"

namespace {

TEST(ScriptableCounter, ScriptChangesEveryNewPosition) {
  const struct {
    const Char* Body;
    Integer Set;
    Integer Position;
  } cases[] = {
      {u"State := State + 5;", 3, 8},
      {u"State := State + 5;", 7, 2},
      {u"State := -1;", 4, 9},
      {u"", 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Body));
    TOwned<TZSEScriptableOperatorCounter> counter(Create<TZSEScriptableOperatorCounter>(nullptr), &Free);
    counter->SetModule(10);
    counter->GetScript()->SetText(String(u"procedure Execute(var State: Integer);\r\nbegin\r\n") + c.Body +
                                  u"\r\nend;");
    TAttached client(counter.get());
    counter->SetPosition(c.Set);
    EXPECT_EQ(counter->GetPosition(), c.Position);
    // The set value and the script's change to it are announced as one change, not two.
    EXPECT_EQ(client.Take(), TNames{u"Position"});
  }
}

TEST(ScriptableEventHandler, ScriptWithoutExecuteIgnoresEvents) {
  TOwned<TZSEScriptableEventHandler> handler(Create<TZSEScriptableEventHandler>(nullptr), &Free);
  handler->GetScript()->SetText(u"procedure Other;\r\nbegin\r\nend;");
  EXPECT_NO_THROW(handler->Execute(handler.get(), nullptr));
  handler->GetScript()->SetText(u"procedure Execute(Sender, Arguments: TComponent);\r\nbegin\r\nend;");
  EXPECT_NO_THROW(handler->Execute(handler.get(), nullptr));
}

TEST(ScriptableEventHandler, ScriptGetsTheSenderAndTheArguments) {
  TOwned<TZSEScriptableEventHandler> handler(Create<TZSEScriptableEventHandler>(nullptr), &Free);
  handler->GetScript()->SetText(
      u"var GotSender, GotArguments: Variant;\r\nprocedure Execute(Sender, Arguments: TComponent);\r\nbegin\r\n"
      u"GotSender := Sender;\r\nGotArguments := Arguments;\r\nend;");
  // Globals keep their values in the program after Execute returns, which is what lets the test
  // look at them.
  auto got = [&](const Char* Name) { return handler->GetScript()->GetProgram()->FindLocal(Name)->GetValue(); };
  TOwned<TComponent> sender(Create<TComponent>(nullptr), &Free);
  TZSEMouseEventArguments arguments(2, TPoint(3, 4));
  // Known beforehand, so the handle still resolves after the run.
  TzsObjectHandles::HandleOf(&arguments);
  handler->Execute(sender.get(), &arguments);
  EXPECT_EQ(TzsObjectHandles::ObjectOf(got(u"GotSender")), sender.get());
  EXPECT_EQ(TzsObjectHandles::ObjectOf(got(u"GotArguments")), &arguments);
  // The arguments live on the stack, so their handle is given up before the object goes.
  TzsObjectHandles::Release(&arguments);

  handler->Execute(handler.get(), nullptr);
  EXPECT_EQ(TzsObjectHandles::ObjectOf(got(u"GotSender")), handler.get());
  // A null argument reaches the script as zero.
  EXPECT_EQ(got(u"GotArguments").AsInt64(), 0);
}

// A visualization handler whose script stores what it reads in the global Got.
class ScriptableVisualization : public ::testing::Test {
 protected:
  void SetUp() override {
    Handler.reset(Create<TZSEScriptableVisualizationHandler>(nullptr));
    // The name matters to the error test, which expects it in front of the message.
    Handler->SetName(u"Vis");
  }
  void Script(const String& Body) {
    Handler->GetScript()->SetText(u"var Got: Double;\r\nprocedure Execute(Data: TVisualizationData);\r\nbegin\r\n" + Body +
                                  u"\r\nend;");
  }
  double Got() { return Handler->GetScript()->GetProgram()->FindLocal(u"Got")->GetValue().AsDouble(); }

  TOwned<TZSEScriptableVisualizationHandler> Handler{nullptr, &Free};
};

TEST_F(ScriptableVisualization, ScriptReadsEveryFrameInPlace) {
  EXPECT_EQ(Handler->GetDataKinds(), 3);
  EXPECT_EQ(Handler->GetScript()->GetDefaultText().rfind(u"procedure Execute(Data: TVisualizationData);\r\nbegin", 0), 0u);
  TOwned<TZSEProviderVisual> provider(Create<TZSEProviderVisual>(nullptr), &Free);
  Single left = 0;
  // Stands in for the host's data source. It holds a pointer to left, so a value assigned between
  // ticks is seen by the next tick without setting the event again.
  struct TSource {
    Single* Left;
    void GetData(TObject*, TZEPHVisualData& Data, Integer) {
      Data.Spectrum[2][0] = *Left;
      Data.Spectrum[0][255] = 2;
      Data.Waveform[1][511] = 0.25f;
    }
  } source{&left};
  provider->OnGetData = {&source, &TSource::GetData};
  IPtr<IZSEBindingClient> bindings = QueryIntf<IZSEBindingClient>(Handler->GetBindings());
  provider->GetBinding()->AddClient(bindings.get());
  // Attaching the handler's bindings passes its data kinds on to the provider's flags.
  EXPECT_EQ(provider->GetDataFlags() & 3, 3);
  const struct {
    const Char* Read;
    Single Left;
    double Got;
  } cases[] = {
      {u"Data.Spectrum[2, 0]", 0.5f, 0.5},   // both channels, lowest band
      {u"Data.Spectrum[2, 0]", 0.75f, 0.75},  // every frame anew
      {u"Data.Spectrum[0, 255]", 0, 2},
      {u"Data.Waveform[1, 511]", 0, 0.25},
      {u"Data.Spectrum[3, 0] + Data.Waveform[1, 512] + Data.Spectrum[0, -1]", 1, 0},  // outside: 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Read));
    Script(String(u"Got := ") + c.Read + u";");
    left = c.Left;
    // One tick fills the frame through the source and runs the script before it returns, so Got
    // can be read right away.
    provider->DataTick();
    EXPECT_DOUBLE_EQ(Got(), c.Got);
  }
  // Detached here because the handler belongs to the fixture and outlives the local provider.
  provider->GetBinding()->RemoveClient(bindings.get());
}

TEST_F(ScriptableVisualization, ErrorsNameTheSkinAndTheHandler) {
  // Got starts at 0, so Trunc(Got) is 0 and the division fails at run time.
  Script(u"Got := 1 div Trunc(Got);");
  TZSEProviderVisualFrame frame;
  // Both hooks are global, so they are saved here and put back at the end for the tests that
  // follow.
  auto oldOutput = ScriptDebugOutput;
  auto oldSkin = ScriptSkinName;
  String debug;
  ScriptDebugOutput = [&](const String& Text) { debug = Text; };
  // With a debug output set, the error goes there as text and UpdateData returns normally.
  Handler->UpdateData(&frame);
  EXPECT_EQ(debug.rfind(u"Vis: ", 0), 0u) << StringToUTF8(debug);
  ScriptDebugOutput = nullptr;
  ScriptSkinName = [] { return String(u"Night"); };
  try {
    // Without a debug output the same error leaves UpdateData as an exception, now with the skin
    // name in front of the handler's name.
    Handler->UpdateData(&frame);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage().rfind(u"Night.Vis: ", 0), 0u) << StringToUTF8(e.GetMessage());
  }
  ScriptDebugOutput = oldOutput;
  ScriptSkinName = oldSkin;
}

}  // namespace
