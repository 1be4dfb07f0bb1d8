/*
 * Checks scripts that belong to a component of a skin, from setting their text through compiling
 * and running to saving and loading. In these tests GetState is 0 after Clear, 1 after a failure
 * that disables the script and 2 once a program is ready. Attributes and files are kept in memory
 * by two small fakes, while the last tests go through the real schema and main scene. The fixture
 * replaces two process-wide hooks, the skin name and the debug output, and resets them after each
 * test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/script/ZSE.Script.Skin.h"
#include "zse/script/ZSE.Script.TestUtil.h"

namespace {

// Keeps attributes in a map. An absent attribute reads as an empty string, so a reader cannot tell
// it from an empty one.
class TNode : public IZSEScriptSchemaNode {
 public:
  String GetAttribute(StringView Name) const override {
    auto it = Values.find(String(Name));
    return it == Values.end() ? String() : it->second;
  }
  void SetAttribute(StringView Name, const String& Value) override { Values[String(Name)] = Value; }
  std::map<String, String> Values;
};

// Files are keyed by name and kind together, so one name can hold several kinds. Optimized decides
// whether a script is saved as source or as a compiled program.
class TFiles : public IZSEScriptResourceSet {
 public:
  bool IsOptimized() const override { return Optimized; }
  // Returns null for an unknown file; otherwise a new stream on a copy of the data, which the
  // caller has to free.
  TStream* OpenFile(StringView Name, Integer Kind) override {
    auto it = Files.find({String(Name), Kind});
    if (it == Files.end()) return nullptr;
    auto* s = new TMemoryStream;
    s->WriteBuffer(it->second.data(), static_cast<Int64>(it->second.size()));
    // Writing leaves the stream at its end, so it is rewound for the reader.
    s->SetPosition(0);
    return s;
  }
  void AddFile(StringView Name, Integer Kind, const std::vector<Byte>& Data) override {
    Files[{String(Name), Kind}] = Data;
  }
  // Problems are collected and not thrown, which lets a save carry on and the test count them.
  void ReportProblem(const String& Message) override { Problems.push_back(Message); }
  bool Optimized = false;
  std::map<std::pair<String, Integer>, std::vector<Byte>> Files;
  std::vector<String> Problems;
};

struct ScriptSkin : ::testing::Test {
  // The initializer list copies the current name function before the body replaces it, so the
  // destructor has the real one to put back.
  ScriptSkin() : Owner(new TComponent(nullptr)), FSkinName(ScriptSkinName) {
    Owner->SetName(u"Counter");
    ScriptDebugOutput = nullptr;
    ScriptSkinName = [] { return String(u"MySkin"); };
  }
  ~ScriptSkin() override {
    // Tests assign lambdas that refer to their own local log, which no longer exists by now, so
    // the hook must not survive the test.
    ScriptDebugOutput = nullptr;
    ScriptSkinName = FSkinName;
    delete Owner;
  }
  TComponent* Owner;
  std::function<String()> FSkinName;
};

// Run-time errors name the skin the manager holds; the built-in one is "Default".
TEST(ScriptSkinName, IsTheSkinManagersPackage) {
  // Uses no fixture, because the fixture would replace the very function being checked.
  ASSERT_TRUE(ScriptSkinName);
  EXPECT_EQ(ScriptSkinName(), SkinManager()->GetPackage().GetDisplayName());
  EXPECT_EQ(ScriptSkinName(), u"Default");
}

TEST_F(ScriptSkin, DefaultTextIsStoredAsEmpty) {
  TZSEScript script(Owner);
  // Upper-case words and blanks around the text do not stop it from counting as the default.
  script.SetText(u"\r\n  PROCEDURE Execute(Sender: TComponent);\r\nbegin\r\n\r\nEND;  \r\n");
  EXPECT_TRUE(script.IsEmpty());
  EXPECT_EQ(script.GetText(), String());
}

// The argument is passed by reference and a var parameter is copied back after the run: 20 * 2 + 1
// gives 41.
TEST_F(ScriptSkin, RunsExecuteAndWritesParametersBack) {
  TZSEScript script(Owner);
  script.SetText(u"procedure Execute(var State: Integer); begin State := State * 2 + 1 end;");
  Integer state = 20;
  script.Execute(state);
  EXPECT_EQ(state, 41);
  EXPECT_EQ(script.GetState(), 2);
  script.SetText(u"procedure Execute(var State: Integer); begin State := State * 2 + 1 end;");
  EXPECT_EQ(script.GetState(), 2);  // the same text keeps the compiled program

  TZSEScript none(Owner);
  // A script without an Execute procedure compiles and reaches state 2. Running it does nothing
  // and leaves the argument alone.
  none.SetText(u"var x: Integer;");
  Integer untouched = 3;
  none.Execute(untouched);
  EXPECT_EQ(none.GetState(), 2);
  EXPECT_EQ(untouched, 3);
}

// Only Execute is called, yet the globals already hold their initial values: 5 plus the length of
// 'x' gives 6.
TEST_F(ScriptSkin, GlobalInitialValuesAreSet) {
  TZSEScript script(Owner);
  script.SetText(
      u"var k: Integer = 5; s: string = 'x';\nprocedure Execute(var State: Integer); begin State := k + Length(s) "
      u"end;");
  Integer state = 0;
  script.Execute(state);
  EXPECT_EQ(state, 6);
}

TEST_F(ScriptSkin, CompileFailureDisablesUntilTheTextChanges) {
  TZSEScript script(Owner);
  script.SetText(u"procedure Execute(var State: Integer); begin State := end;");
  Integer state = 1;
  // A compile error is not thrown from Execute; it only shows in the state. Calling Compile
  // directly does throw it.
  script.Execute(state);
  EXPECT_EQ(script.GetState(), 1);
  EXPECT_THROW(script.Compile(), EZScriptCompileError);
  // New text clears the failed state, so the next Execute compiles again.
  script.SetText(u"procedure Execute(var State: Integer); begin State := 7 end;");
  script.Execute(state);
  EXPECT_EQ(state, 7);
}

// What happens to a run-time error depends on the debug output. Without one the error is thrown
// and the script is disabled; with one it is logged and the script stays usable.
TEST_F(ScriptSkin, RunTimeErrorsAreRaisedOrReported) {
  TZSEScript script(Owner);
  script.SetText(u"procedure Execute(var State: Integer); begin State := 1 div State end;");
  Integer zero = 0;
  try {
    script.Execute(zero);
    FAIL() << "no error";
  } catch (const EZScriptRunTimeError& e) {
    // A search with rfind that may only match at position 0 tests whether the message starts with
    // the skin and owner names.
    EXPECT_EQ(Utf8(e.GetMessage()).rfind("MySkin.Counter: Error at ", 0), 0u) << Utf8(e.GetMessage());
  }
  EXPECT_EQ(script.GetState(), 1);

  std::vector<String> log;
  ScriptDebugOutput = [&log](const String& s) { log.push_back(s); };
  TZSEScript reported(Owner);
  reported.SetText(u"procedure Execute(var State: Integer); begin State := 1 div State end;");
  // The failed run leaves zero unchanged, so the second call divides by zero as well and adds a
  // second log line.
  reported.Execute(zero);
  reported.Execute(zero);
  ASSERT_EQ(log.size(), 2u);
  // A logged error carries the owner's name only, without the skin name that the thrown one has.
  EXPECT_EQ(Utf8(log[0]).rfind("Counter: Error at ", 0), 0u);
  EXPECT_EQ(reported.GetState(), 2);
}

TEST_F(ScriptSkin, DebugOutputNamesTheScript) {
  std::vector<String> log;
  ScriptDebugOutput = [&log](const String& s) { log.push_back(s); };
  TZSEScript script(Owner);
  script.SetText(u"procedure Execute(var State: Integer); begin OutputDebugString('state ' + IntToStr(State)) end;");
  Integer state = 3;
  script.Execute(state);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(Utf8(log[0]), "Counter: state 3");
}

// A plain object cannot announce its destruction, so its handle is dropped when the run ends, even
// though the script's variable keep still holds the number.
TEST_F(ScriptSkin, PlainObjectsAreKnownForOneRunOnly) {
  TZSEScript script(Owner);
  script.SetText(u"var keep: Variant; procedure Execute(Sender: TComponent); begin keep := Sender end;");
  TObject plain;
  script.Execute(&plain);
  EXPECT_FALSE(TzsObjectHandles::IsKnown(&plain));
  script.Execute(Owner);  // a component reports its destruction: it stays known
  EXPECT_TRUE(TzsObjectHandles::IsKnown(Owner));
}

TEST_F(ScriptSkin, MoreArgumentsThanParametersIsAnError) {
  TZSEScript script(Owner);
  script.SetText(u"procedure Execute(a: Integer); begin end;");
  // The procedure takes one parameter, so the two extra values are refused and not ignored.
  std::vector<Variant> args{Variant(1), Variant(2), Variant(3)};
  EXPECT_THROW(script.Execute(args), EZScriptRunTimeError);
}

// Saves the same script to a project as text and to an optimized build as a program, then loads
// both.
TEST_F(ScriptSkin, SavedAsTextOrAsCompiledProgram) {
  TZSEScript script(Owner);
  script.SetText(u"procedure Execute(var State: Integer); begin State := State + 100 end;");
  TNode node;
  TFiles project;
  script.Save(node, project);
  EXPECT_EQ(Utf8(node.Values[u"Compiled"]), "0");
  EXPECT_EQ(project.Files.begin()->second[0], 0xFF);

  TFiles build;
  build.Optimized = true;
  TNode built;
  script.Save(built, build);
  EXPECT_EQ(Utf8(built.Values[u"Compiled"]), "1");
  TZSEScript loaded(Owner);
  loaded.Load(built, build);
  // State 2 straight after loading shows that a usable program came from the build before anything
  // was run.
  EXPECT_EQ(loaded.GetState(), 2);
  Integer state = 1;
  loaded.Execute(state);
  EXPECT_EQ(state, 101);

  TZSEScript fromText(Owner);
  fromText.Load(node, project);
  EXPECT_EQ(fromText.GetText(), script.GetText());

  TNode missing;
  // The value attribute names the file to read. When there is no such file, loading leaves the
  // present text in place.
  missing.Values[u"value"] = u"Nothing";
  fromText.Load(missing, project);
  EXPECT_EQ(fromText.GetText(), script.GetText());
}

TEST_F(ScriptSkin, BuildReportsAScriptThatDoesNotCompile) {
  TZSEScript script(Owner);
  script.SetText(u"procedure Execute(Sender: TComponent); begin x := end;");
  TFiles build;
  build.Optimized = true;
  TNode node;
  script.Save(node, build);
  ASSERT_EQ(build.Problems.size(), 1u);
  EXPECT_NE(Utf8(build.Problems[0]).find("Counter"), std::string::npos);
  // The build carries no program for it, and no source either.
  EXPECT_TRUE(node.Values.empty());
  EXPECT_TRUE(build.Files.empty());
}

// The loop never ends by itself, so the time budget, given in milliseconds, has to stop it.
TEST_F(ScriptSkin, RunawayScriptIsStoppedByItsBudget) {
  const Int64 saved = ScriptRunBudgetMs;
  ScriptRunBudgetMs = 30;
  TZSEScript script(Owner);
  script.SetText(u"procedure Execute(var State: Integer); begin while True do State := State + 1 end;");
  Integer state = 0;
  EXPECT_THROW(script.Execute(state), EZScriptLimitError);
  // The budget is shared by the whole process. EXPECT_THROW does not leave the test when it fails,
  // so this line is still reached.
  ScriptRunBudgetMs = saved;
}

TEST(ScriptBuiltIns, Values) {
  // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while Trunc cuts towards
  // zero. Copy treats index 0 as the first character. StringReplace replaces every match and
  // ignores case. ExtractFilePath splits at "/" only, so a backslash is an ordinary character.
  // Length of a number counts the digits of its text.
  struct Case {
    const char16_t* Expr;
    const char* Value;
  } cases[] = {
      {u"BoolToStr(True)", "-1"},
      {u"IntToStr(2147483648)", "2147483648"},
      {u"Round(2.5)", "2"},
      {u"Round(-2.5)", "-2"},
      {u"Round(3.5)", "4"},
      {u"Trunc(-2.7)", "-2"},
      {u"Int(2.7)", "2"},
      {u"Copy('abc', 0, 2)", "ab"},
      {u"Copy('abc', 5, 2)", ""},
      {u"Pos('', 'abc')", "0"},
      {u"DaysInMonth(2000, 2)", "29"},
      {u"DaysInMonth(1900, 2)", "28"},
      {u"DaysInMonth(2024, 12)", "31"},
      {u"DayOfWeek(EncodeDate(2024, 6, 2))", "1"},
      {u"ValidInt('$1F')", "True"},
      {u"ValidInt('12a')", "False"},
      {u"ExtractFilePath('/music/a:b.mp3')", "/music/"},
      {u"ExtractFilePath('a/b/c.txt')", "a/b/"},
      {u"ExtractFilePath('c.txt')", ""},
      {u"ExtractFilePath('C:\\x\\y.txt')", ""},
      {u"ExtractFilePath('C:y.txt')", ""},
      {u"ExtractFilePath('/m\\u/a\\b.txt')", "/m\\u/"},
      {u"StringReplace('aXbxc', 'x', '-')", "a-b-c"},
      {u"VarType('s')", "258"},
      {u"VarType(Null)", "1"},
      {u"Length([1, 2, 3])", "3"},
      {u"Length(123)", "3"},
      {u"Format('%d-%s', [7, 'x'])", "7-x"},
      {u"Format('%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d', [1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, "
       u"9, 0])",
       "12345678901234567890"},
      {u"Chr(65) + Uppercase('b')", "AB"},
      {u"Sqr(3) + Abs(-1)", "10"},
  };
  for (const Case& c : cases) {
    TScriptRun run(u"var r: Variant; begin r := " + String(c.Expr) + u" end.");
    EXPECT_EQ(run.Str(u"r"), c.Value) << Utf8(c.Expr);
  }
  // Only the presence of an error is checked: 'x' does not fit %d.
  EXPECT_NE(ScriptError(u"var r: Variant; begin r := Format('%d', ['x']) end."), "");
}

TEST_F(ScriptSkin, StoredInTheSkinSchemaOnlyWithContent) {
  TZSEScript script(Owner);
  TZSESchemaClassAdapterClass adapter = SchemaFindClassAdapter(&script);
  ASSERT_EQ(adapter, TZSEScriptSchemaAdapter::StaticClass());
  EXPECT_FALSE(adapter->IsStored(&script));
  // An empty body written on one line still counts as content, so the match with the default text
  // does not treat line breaks as blanks.
  script.SetText(u"procedure Execute(Sender: TComponent); begin end;");
  EXPECT_TRUE(adapter->IsStored(&script));

  TZSESkinResources* files = Create<TZSESkinResources>();
  TZSESchema schema(files);
  TZCLXMLNode node;
  adapter->Save(&script, &node, &schema, u"Counter.");
  // The node holds only the file's name and the mark for source text; the text itself goes into
  // the skin's files.
  EXPECT_EQ(node.GetAttributes()->GetValue(u"value"), u"Counter");
  EXPECT_EQ(node.GetAttributes()->GetValue(u"Compiled"), u"0");
  TZSEScript back(Owner);
  adapter->Load(&back, &node, &schema);
  EXPECT_EQ(back.GetText(), script.GetText());
  // Without a schema's skin files there is nothing to read, and nothing breaks.
  TZSESchema bare;
  TZSEScript none(Owner);
  adapter->Load(&none, &node, &bare);
  EXPECT_TRUE(none.IsEmpty());
  Free(files);
}

TEST_F(ScriptSkin, MainSceneGetsAnOnLoadedScript) {
  ASSERT_TRUE(ZSESceneScriptFactory);
  // The factory returns the interface, and made owns the object. The cast only borrows it to reach
  // members that the tests need.
  std::unique_ptr<IZSESceneScript> made(ZSESceneScriptFactory(Owner));
  auto* script = dynamic_cast<TZSEScript*>(made.get());
  ASSERT_NE(script, nullptr);
  script->SetText(u"var Seen: Variant; procedure Execute(Sender: TComponent); begin Seen := Sender end;");
  made->Execute(Owner);
  // Script globals keep their values after the run, so Seen still holds the handle of the sender.
  EXPECT_EQ(TzsObjectHandles::ObjectOf(script->GetProgram()->FindLocal(u"Seen")->GetValue()), Owner);
  made->Clear();
  EXPECT_EQ(script->GetState(), 0);
}

TEST_F(ScriptSkin, MainSceneStoresItsOnLoadedScript) {
  TZSESkinResources* files = Create<TZSESkinResources>();
  TZSESchema schema(files);
  TZCLXMLNode node;
  const String text = u"procedure Execute(Sender: TComponent); begin OutputDebugString('up') end;";
  {
    // The scene is saved twice, empty and then with text, and freed before a second scene is
    // loaded, so the text can only come from the saved files.
    TZSEMainScene* scene = Create<TZSEMainScene>(static_cast<TComponent*>(nullptr));
    scene->SetName(u"Main");
    TZCLXMLNode empty;
    schema.Save(scene, &empty);  // an empty script is not written
    EXPECT_EQ(files->GetFiles()->GetCount(), 0);
    dynamic_cast<TZSEScript*>(scene->GetOnLoaded())->SetText(text);
    schema.Save(scene, &node);
    Free(scene);
  }
  TZSEMainScene* back = Create<TZSEMainScene>(static_cast<TComponent*>(nullptr));
  schema.Load(back, &node);
  EXPECT_EQ(dynamic_cast<TZSEScript*>(back->GetOnLoaded())->GetText(), text);
  Free(back);
  Free(files);
}

}  // namespace
