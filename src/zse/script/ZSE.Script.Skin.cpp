/*
 * Keeps a component's event script as text together with the program compiled from it, and runs
 * that program's Execute procedure with values from the host. Compilation waits until something
 * asks for it; FState holds 0 for not tried, 1 for failed and 2 for ready, and both running and
 * saving depend on it. Arguments go into the procedure's parameters and are read back after the
 * run, which has a time budget. The schema adapter at the end moves scripts between skin nodes and
 * resource files, either as source text or as a compiled program.
 */
#include "zse/script/ZSE.Script.Skin.h"

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/script/ZSE.Script.Errors.h"
#include "zse/script/ZSE.Script.Statements.h"
#include "zse/script/ZSE.Script.XML.h"

std::function<void(const String&)> ScriptDebugOutput;
std::function<String()> ScriptSkinName;
// Milliseconds granted to each Execute; 0 or less lifts the limit.
Int64 ScriptRunBudgetMs = 5000;

// The nearest program with an owner decides the name. If that owner is unnamed the answer is
// UnknownScript, and the outer programs are not asked.
String GetScriptName(const TzsScript* Program) {
  for (const TzsScript* p = Program; p; p = p->GetParent())
    if (TComponent* owner = p->GetScriptOwner())
      return owner->GetName().empty() ? String(u"UnknownScript") : owner->GetName();
  return u"UnknownScript";
}

// The program gets no component owner, so the destructor must delete it; AOwner is only a
// reference. The global parent lets script code find what the host registered once.
TZSEScript::TZSEScript(TComponent* AOwner) : FProgram(new TzsScript(nullptr)), FOwner(AOwner) {
  FProgram->SetScriptOwner(AOwner);
  FProgram->SetParent(GlobalScriptProgram());
}

TZSEScript::~TZSEScript() { delete FProgram; }

String TZSEScript::GetDefaultText() const { return u"procedure Execute(Sender: TComponent);\r\nbegin\r\n\r\nend;"; }

// Compiled programs are not copied: a ready source makes this script compile its own from the
// text. A failed state is carried over, so the same bad text is not tried again.
void TZSEScript::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZSEScript*>(Source);
  if (!source) {
    TZCLUnknownPersistent::Assign(Source);
    return;
  }
  SetText(source->FText);
  if (source->FState == 2)
    IsCompiled();
  else
    FState = source->FState;
}

// The untouched template counts as no script, whatever its letter case. Unchanged text returns
// early and so keeps the compiled program; new text drops it and resets the state.
void TZSEScript::SetText(const String& Value) {
  String text = Trim(Value);
  if (AnsiSameText(text, Trim(GetDefaultText()))) text.clear();
  if (text == FText) return;
  Clear();
  FText = text;
}

void TZSEScript::Clear() {
  FProgram->Clear();
  FState = 0;
}

// The text holds only declarations, so an empty main block is added to complete the program.
String TZSEScript::FullSource() const { return FText + u"\r\nbegin end."; }

void TZSEScript::Compile() {
  FProgram->Clear();
  FProgram->SetSourceCode(FullSource());
  try {
    FProgram->Compile();
    // Execute is all that runs of a skin script: its variables' initial values are set here.
    FProgram->RunInitializers();
  } catch (...) {
    // State 1 keeps IsCompiled from compiling the same text at every event; Clear sets it back to
    // 0.
    FState = 1;
    throw;
  }
  FState = 2;
}

// Compiles on first need and swallows the error, leaving only the state. A program loaded in
// compiled form has no text and is answered for by FState alone.
bool TZSEScript::IsCompiled() {
  if (!FText.empty() && FState == 0) {
    try {
      Compile();
    } catch (const Exception&) {
    }
  }
  return FState == 2;
}

// Text alone does not decide, because a script loaded in compiled form has none. What RTTI modules
// registered does not count as content.
bool TZSEScript::IsEmpty() const {
  if (!FText.empty()) return false;
  for (Integer i = 0; i < FProgram->Count(); ++i) {
    auto* v = dynamic_cast<TzsCustomVariable*>(FProgram->GetItem(i));
    if (v && v->FAddedBy != ZsAddedByRTTI) return false;
  }
  return true;
}

// The caller owns the document in both cases; a script that is not ready gives an empty one.
TzsXMLDocument* TZSEScript::GetILCode() {
  if (!IsCompiled()) return new TzsXMLDocument;
  return FProgram->GetILCode();
}

void TZSEScript::Execute(TObject* Sender) {
  // An object that cannot report its destruction is known to scripts for this run only.
  const bool known = TzsObjectHandles::IsKnown(Sender);
  // HandleOf assigns a handle on first sight, so whether the object was known has to be asked
  // before this.
  std::vector<Variant> args{Variant(static_cast<long long>(TzsObjectHandles::HandleOf(Sender)))};
  // A destructor does the release so that it also happens when Execute raises.
  struct TForget {
    TObject* Obj;
    bool Keep;
    ~TForget() {
      if (!Keep && !TzsObjectHandles::IsTracked(Obj)) TzsObjectHandles::Release(Obj);
    }
  } forget{Sender, known};
  Execute(args);
}

void TZSEScript::Execute(Integer& Value) {
  std::vector<Variant> args{Variant(Value)};
  Execute(args);
  Value = args[0].AsInteger();
}

void TZSEScript::Execute(Variant& Value) {
  std::vector<Variant> args{Value};
  Execute(args);
  Value = args[0];
}

// Does nothing without a ready program or an Execute procedure. FindLocal keeps an Execute in a
// parent program from being run instead.
void TZSEScript::Execute(std::vector<Variant>& Args) {
  if (!IsCompiled()) return;
  auto* proc = dynamic_cast<TzsProcVariable*>(FProgram->FindLocal(u"Execute"));
  if (!proc) return;
  // The previous deadline is kept because a script may set off another; each way out puts the
  // outer one back.
  const Int64 previousBudget = TzsRunLimits::SetBudget(ScriptRunBudgetMs);
  try {
    // More arguments than the procedure declares has nowhere to go: an error, never a write
    // past its parameters.
    if (static_cast<Integer>(Args.size()) > proc->Count())
      throw EZScriptRunTimeError(proc->FSourcePos, u"Too many arguments for Execute: " +
                                                       IntToStr(static_cast<int>(Args.size())) + u" passed, " +
                                                       IntToStr(proc->Count()) + u" declared");
    for (size_t i = 0; i < Args.size(); ++i) proc->GetParam(static_cast<Integer>(i))->SetValue(Args[i]);
    proc->GetValue();
    // Every passed parameter is read back, whether or not it was declared var. If the run raises,
    // this is skipped and the caller's values stay as they were.
    for (size_t i = 0; i < Args.size(); ++i) Args[i] = proc->GetParam(static_cast<Integer>(i))->GetValue();
    TzsRunLimits::RestoreBudget(previousBudget);
  } catch (Exception& e) {
    TzsRunLimits::RestoreBudget(previousBudget);
    const String name = GetScriptName(FProgram);
    // With a debug listener the error ends here and the script stays ready for the next event.
    // Without one, state 1 stops further runs and the error goes on with skin and script name in
    // front.
    if (ScriptDebugOutput) {
      ScriptDebugOutput(name + u": " + e.GetMessage());
      return;
    }
    FState = 1;
    const String skin = ScriptSkinName ? ScriptSkinName() : String(u"Default");
    e.SetMessage(skin + u"." + name + u": " + e.GetMessage());
    throw;
  }
}

void TZSEScript::Load(const IZSEScriptSchemaNode& Node, IZSEScriptResourceSet& Resources) {
  Clear();
  const String name = Node.GetAttribute(u"value");
  std::unique_ptr<TStream> stream(Resources.OpenFile(name, ZseSkinFileKindScript));
  if (!stream) return;
  const String compiled = Node.GetAttribute(u"Compiled");
  if (compiled == u"1" || SameText(compiled, u"True")) {
    try {
      FProgram->SetILCode(stream.get());
      FProgram->RunInitializers();
      FState = 2;
    } catch (const Exception&) {
      // A compiled program that cannot be built leaves an empty, failed script instead of stopping
      // the load.
      FProgram->Clear();
      FState = 1;
    }
    return;
  }
  const Int64 size = stream->GetSize() - stream->GetPosition();
  TBytes bytes(static_cast<size_t>(std::max<Int64>(0, size)));
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  TEncoding* encoding = nullptr;
  // The result is the length of the byte order mark, which decoding skips: FF FE gives 2, so text
  // starts at the third byte. Without a mark the text is read as UTF-8.
  const Integer bom = TEncoding::GetBufferEncoding(bytes, encoding, TEncoding::GetUTF8());
  SetText(encoding->GetString(bytes, bom, static_cast<Integer>(bytes.size()) - bom));
}

void TZSEScript::Save(IZSEScriptSchemaNode& Node, IZSEScriptResourceSet& Resources) {
  const String name = FOwner ? FOwner->GetName() : String();
  auto saveText = [&] {
    Node.SetAttribute(u"value", name);
    Node.SetAttribute(u"Compiled", u"0");
    // UTF-16 with its mark, low byte first: the letter A (0x0041) is written as 41 00. Load
    // recognises the mark.
    std::vector<Byte> data{0xFF, 0xFE};
    for (Char c : FText) {
      data.push_back(static_cast<Byte>(c & 0xFF));
      data.push_back(static_cast<Byte>(c >> 8));
    }
    Resources.AddFile(name, ZseSkinFileKindScript, data);
  };
  if (!Resources.IsOptimized()) {
    saveText();
    return;
  }
  if (IsEmpty() && FText.empty()) return;
  if (!IsCompiled()) {
    // A build carries compiled programs only: a script that does not compile is left out, and
    // its author is told rather than left to find it missing. The project keeps the source.
    String message;
    try {
      // IsCompiled dropped the error text, so compiling once more is the way to get the message.
      Compile();
    } catch (const Exception& e) {
      message = e.GetMessage();
    }
    Resources.ReportProblem(u"Script " + name + u" does not compile: " + message);
    return;
  }
  std::unique_ptr<TzsXMLDocument> doc(FProgram->GetILCode());
  TMemoryStream stream;
  doc->SaveToBinaryStream(&stream);
  const auto* p = static_cast<const Byte*>(stream.GetMemory());
  Node.SetAttribute(u"value", name);
  Node.SetAttribute(u"Compiled", u"1");
  Resources.AddFile(name, ZseSkinFileKindScript, std::vector<Byte>(p, p + stream.GetSize()));
}

// --- storing in the skin schema

std::function<void(const String&)> ScriptBuildProblem;

namespace {

class TSchemaNode : public IZSEScriptSchemaNode {
 public:
  explicit TSchemaNode(TZCLXMLNode* ANode) : FNode(ANode) {}
  String GetAttribute(StringView Name) const override { return FNode->GetAttributes()->GetValue(Name); }
  void SetAttribute(StringView Name, const String& Value) override { FNode->GetAttributes()->SetValue(Name, Value); }

 private:
  TZCLXMLNode* FNode;
};

// Without resources it reports not optimized, opens nothing and ignores added files, so Save then
// only sets the node's attributes.
class TSchemaFiles : public IZSEScriptResourceSet {
 public:
  explicit TSchemaFiles(TZSESkinResources* AResources) : FResources(AResources) {}
  bool IsOptimized() const override { return FResources && FResources->GetOptimized(); }
  TStream* OpenFile(StringView Name, Integer Kind) override {
    if (!FResources) return nullptr;
    auto copy = std::make_unique<TMemoryStream>();
    if (!FResources->Load(String(Name), static_cast<TZSESkinFileKind>(Kind),
                          [&](TStream* Stream) { copy->CopyFrom(Stream, 0); }))
      return nullptr;
    // Copying leaves the position at the end, while the script's Load reads from the current
    // position.
    copy->SetPosition(0);
    return copy.release();
  }
  void AddFile(StringView Name, Integer Kind, const std::vector<Byte>& Data) override {
    if (!FResources) return;
    FResources->Save(String(Name), static_cast<TZSESkinFileKind>(Kind), [&](TStream* Stream) {
      if (!Data.empty()) Stream->WriteBuffer(Data.data(), static_cast<Int64>(Data.size()));
    });
  }
  void ReportProblem(const String& Message) override {
    if (ScriptBuildProblem)
      ScriptBuildProblem(Message);
    else
      LogWrite(DefaultLogFile(), u"Skin", Message, TZCLLogLevel::Error);
  }

 private:
  TZSESkinResources* FResources;
};

}  // namespace

bool TZSEScriptSchemaAdapter::IsStored(Self, TObject* Object) {
  auto* script = dynamic_cast<TZSEScript*>(Object);
  return script && !script->IsEmpty();
}

void TZSEScriptSchemaAdapter::Load(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema) {
  auto* script = dynamic_cast<TZSEScript*>(Object);
  if (!script || !Node) return;
  TSchemaNode node(Node);
  TSchemaFiles files(Schema ? Schema->GetResources() : nullptr);
  script->Load(node, files);
}

void TZSEScriptSchemaAdapter::Save(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema, const String&) {
  auto* script = dynamic_cast<TZSEScript*>(Object);
  if (!script || !Node) return;
  TSchemaNode node(Node);
  TSchemaFiles files(Schema ? Schema->GetResources() : nullptr);
  script->Save(node, files);
}

void ScriptSkinInitialize() {
  // The adapter is what connects scripts to skin loading and saving. A ScriptSkinName set earlier
  // by the host is kept.
  SchemaRegisterClassAdapter(TZSEScriptSchemaAdapter::StaticClass());
  // Errors name the skin the manager loaded last ("Default" for the built-in one).
  if (!ScriptSkinName) ScriptSkinName = [] { return SkinManager()->GetPackage().GetDisplayName(); };
  ZSESceneScriptFactory = [](TComponent* Owner) -> IZSESceneScript* { return new TZSESceneScript(Owner); };
  ZSESceneScriptType = TypeInfo<TZSESceneScript*>();
}

void ScriptSkinFinalize() {
  // From here on error messages fall back to the skin name Default.
  ScriptSkinName = nullptr;
  ZSESceneScriptFactory = nullptr;
  ZSESceneScriptType = nullptr;
  SchemaUnregisterClassAdapter(TZSEScriptSchemaAdapter::StaticClass());
}
