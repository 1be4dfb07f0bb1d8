/*
 * Turns script source into a runnable program in two stages. First MakeILScript lets the XML
 * grammar drive a backtracking matcher, Match, which writes an intermediate XML tree as text lines
 * and loads it into FILScript. Then ParseILScript walks that tree, and the Build methods fill
 * FProgram with routines, variables, statements and expressions. The compiled grammar is shared by
 * all parsers in the process, while the line buffer, the error text and the latest error position
 * belong to one TzsILParser. A language must be selected before matching, and the source text must
 * stay loaded during building, because expressions cut their own text out of it.
 */
#include "zse/script/ZSE.Script.Compiler.h"

#include <unordered_map>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zse/script/ZSE.Script.Designators.h"
#include "zse/script/ZSE.Script.Errors.h"
#include "zse/script/ZSE.Script.Expressions.h"
#include "zse/script/ZSE.Script.Limits.h"
#include "zse/script/ZSE.Script.Statements.h"
#include "zse/script/ZSE.Script.Tokenizer.h"
#include "zse/script/ZSE.Script.XML.h"

// --- the grammar, compiled once from its document

enum class TzsGrammarKind : Byte {
  // Given to each direct child of the grammar's root, whatever its name. Below that level the
  // element name decides the kind, and a name that KindOf does not list is a Reference to a rule.
  Rule,
  Char,
  Keyword,
  Ident,
  Number,
  String,
  FrString,
  Eol,
  Sequence,
  Optional,
  Switch,
  OptionalSwitch,
  Loop,
  OptionalLoop,
  Reference
};

// One grammar element with its attributes read out in advance, so that matching needs no XML
// lookups. Children are held by value; Rule only points at a node owned by TzsGrammar::Rules.
struct TzsGrammarNode {
  TzsGrammarKind Kind;
  String Name;  // lower case; for a reference the rule's name
  String Text;  // the token's text (compared without case) or a loop's separator
  String Node;  // lower case
  String Add;
  String AddText;
  bool HasAddText = false;
  // A node without this name fails silently, so that the matcher can try something else;
  // RecordSyntaxError only reacts when it is set.
  String ErrName;
  String ErrMessage;  // resolved from the errors element
  // Copied to FTerm when this node's error is recorded. It lets a loop that has already completed
  // a round throw the error away instead of failing the script.
  bool Term = false;
  bool NoSkip = false;   // char: skip="0"
  bool SkipOne = false;  // loop: skip="1"
  const TzsGrammarNode* Rule = nullptr;
  std::vector<TzsGrammarNode> Children;
};

// Rules are held through unique_ptr so that their addresses stay fixed while the vector grows;
// ByName and the Rule links depend on that. Root, Types and Parser point into the XML document,
// which therefore has to live as long as the grammar is in use.
struct TzsGrammar {
  std::vector<std::unique_ptr<TzsGrammarNode>> Rules;
  std::unordered_map<String, const TzsGrammarNode*> ByName;
  TzsXMLItem* Root = nullptr;
  TzsXMLItem* Types = nullptr;
  TzsXMLItem* Parser = nullptr;
};

namespace {

TzsXMLDocument* GGrammarDoc = nullptr;
TzsGrammar* GGrammar = nullptr;
// The document GGrammar was compiled from, compared by address to tell whether the compiled form
// is still current.
TzsXMLDocument* GGrammarOfCompiled = nullptr;

TzsGrammarKind KindOf(const String& Name, bool IsRule) {
  if (IsRule) return TzsGrammarKind::Rule;
  static const std::unordered_map<String, TzsGrammarKind> kinds = {
      {u"char", TzsGrammarKind::Char},
      {u"keyword", TzsGrammarKind::Keyword},
      {u"ident", TzsGrammarKind::Ident},
      {u"number", TzsGrammarKind::Number},
      {u"string", TzsGrammarKind::String},
      {u"frstring", TzsGrammarKind::FrString},
      {u"eol", TzsGrammarKind::Eol},
      {u"sequence", TzsGrammarKind::Sequence},
      {u"optional", TzsGrammarKind::Optional},
      {u"switch", TzsGrammarKind::Switch},
      {u"optionalswitch", TzsGrammarKind::OptionalSwitch},
      {u"loop", TzsGrammarKind::Loop},
      {u"optionalloop", TzsGrammarKind::OptionalLoop},
  };
  auto it = kinds.find(Name);
  return it == kinds.end() ? TzsGrammarKind::Reference : it->second;
}

// Copies one element and, by recursion, everything below it. References stay unlinked here,
// because the rule they name may not have been compiled yet.
void CompileNode(TzsXMLItem* x, bool IsRule, TzsXMLItem* Errors, TzsGrammarNode& n) {
  n.Name = x->GetNameInLowerCase();
  n.Kind = KindOf(n.Name, IsRule);
  n.Text = x->GetAttribute(u"text");
  n.Node = AnsiLowerCase(x->GetAttribute(u"node"));
  n.Add = x->GetAttribute(u"add");
  // An addtext that is present but empty must still replace the token when the node is emitted, so
  // its presence is looked up in the raw attribute text and not judged by its value.
  n.HasAddText = ContainsText(x->GetText(), u"addtext=\"");
  n.AddText = x->GetAttribute(u"addtext");
  n.ErrName = x->GetAttribute(u"err");
  if (!n.ErrName.empty() && Errors) {
    const Integer i = Errors->Find(n.ErrName);
    if (i >= 0) n.ErrMessage = XMLToStr(Errors->GetItem(i)->GetText());
  }
  n.Term = x->GetAttribute(u"term") == u"1";
  n.NoSkip = x->GetAttribute(u"skip") == u"0";
  n.SkipOne = x->GetAttribute(u"skip") == u"1";
  n.Children.resize(static_cast<size_t>(x->GetCount()));
  for (Integer i = 0; i < x->GetCount(); ++i)
    CompileNode(x->GetItem(i), false, Errors, n.Children[static_cast<size_t>(i)]);
}

// Second pass, run once all rules are in ByName, so rules may refer to later rules or to
// themselves. An unknown name leaves Rule null, which is reported only if matching reaches that
// reference.
void LinkReferences(TzsGrammarNode& n, const TzsGrammar& g) {
  if (n.Kind == TzsGrammarKind::Reference) {
    auto it = g.ByName.find(n.Name);
    n.Rule = it == g.ByName.end() ? nullptr : it->second;
  }
  for (TzsGrammarNode& c : n.Children) LinkReferences(c, g);
}

TzsGrammar* CompileGrammar(TzsXMLDocument* Doc) {
  auto* g = new TzsGrammar;
  g->Root = Doc->GetRoot();
  TzsXMLItem* errors = nullptr;
  const Integer pi = g->Root->Find(u"parser");
  if (pi >= 0) {
    g->Parser = g->Root->GetItem(pi);
    const Integer ei = g->Parser->Find(u"errors");
    if (ei >= 0) errors = g->Parser->GetItem(ei);
  }
  const Integer ti = g->Root->Find(u"types");
  if (ti >= 0) g->Types = g->Root->GetItem(ti);
  // Every child of the root is compiled as a rule, the parser and types elements included. If two
  // rules share a name, emplace keeps the first one in ByName.
  for (Integer i = 0; i < g->Root->GetCount(); ++i) {
    TzsXMLItem* x = g->Root->GetItem(i);
    auto node = std::make_unique<TzsGrammarNode>();
    CompileNode(x, true, errors, *node);
    g->ByName.emplace(node->Name, node.get());
    g->Rules.push_back(std::move(node));
  }
  for (auto& r : g->Rules) LinkReferences(*r, *g);
  return g;
}

// Serves only the shared document from TzsGramma::Pascal; any other document gives null, which
// SelectLanguage turns into an exception. Compiling happens on the first request, and later
// parsers reuse the result.
TzsGrammar* GrammarFor(TzsXMLDocument* Doc) {
  if (Doc == GGrammarDoc) {
    if (!GGrammar || GGrammarOfCompiled != Doc) {
      delete GGrammar;
      GGrammar = CompileGrammar(Doc);
      GGrammarOfCompiled = Doc;
    }
    return GGrammar;
  }
  return nullptr;
}

String Attr(TzsXMLItem* x, StringView Name) { return x->GetAttribute(Name); }
String TextOf(TzsXMLItem* x) { return x->GetAttribute(u"text"); }
bool Named(TzsXMLItem* x, StringView Lower) { return x->GetNameInLowerCase() == Lower; }

}  // namespace

// Loads the grammar on first use. The holder gives the document up only after loading has
// succeeded, so a failed load leaves GGrammarDoc null and the next call tries again.
TzsXMLDocument* TzsGramma::Pascal() {
  if (!GGrammarDoc) {
    TObjectHolder<TzsXMLDocument> doc(Create<TzsXMLDocument>());
    doc->LoadFromResource(nullptr, u"SKINSCRIPT", RT_RCDATA);
    GGrammarDoc = doc.Release();
  }
  return GGrammarDoc;
}

// Parsers keep a plain pointer to the compiled grammar, so none may go on matching or building
// after this call. The pointers are reset so that a later Pascal call starts afresh.
void TzsGramma::Finalize() {
  delete GGrammar;
  GGrammar = nullptr;
  GGrammarOfCompiled = nullptr;
  delete GGrammarDoc;
  GGrammarDoc = nullptr;
}

// --- TzsILParser

TzsILParser::TzsILParser(TzsScript* AProgram)
    : FILScript(new TzsXMLDocument), FParser(std::make_unique<TzsParser>()), FProgram(AProgram) {
  SelectLanguage(TzsGramma::Pascal());
}

TzsILParser::~TzsILParser() { delete FILScript; }

// Ownership of the tree passes to the caller. An empty document takes its place, so FILScript is
// never left null for the next MakeILScript or for the destructor.
TzsXMLDocument* TzsILParser::TakeILScript() {
  TzsXMLDocument* doc = FILScript;
  FILScript = new TzsXMLDocument;
  return doc;
}

// Takes the lexer settings from the grammar's parser element. A setting whose element is absent is
// not touched here, so FNeedDeclareVars, for one, keeps its earlier value.
void TzsILParser::SelectLanguage(TzsXMLDocument* AGrammar) {
  FParser->Clear();
  FGrammar = GrammarFor(AGrammar);
  if (!FGrammar) throw Exception(u"Invalid language definition");
  TzsXMLItem* parser = FGrammar->Parser;
  if (!parser) return;
  const Integer ki = parser->Find(u"keywords");
  if (ki >= 0) {
    TzsXMLItem* k = parser->GetItem(ki);
    for (Integer i = 0; i < k->GetCount(); ++i) FParser->AddKeyword(k->GetItem(i)->GetName());
  }
  // The flags do not read alike: specstrchar and casesensitive are on only for "1", whereas
  // declarevars and skipeol are on for anything but "0".
  for (Integer i = 0; i < parser->GetCount(); ++i) {
    TzsXMLItem* c = parser->GetItem(i);
    const String& name = c->GetNameInLowerCase();
    const String value = XMLToStr(c->GetText());
    if (name == u"identchars")
      FParser->ConstructCharset(value);
    else if (name == u"commentline1")
      FParser->SetCommentLine1(value);
    else if (name == u"commentline2")
      FParser->SetCommentLine2(value);
    else if (name == u"commentblock1")
      FParser->SetCommentBlock1(value);
    else if (name == u"commentblock2")
      FParser->SetCommentBlock2(value);
    else if (name == u"stringquotes")
      FParser->SetStringQuotes(value);
    else if (name == u"hexsequence")
      FParser->SetHexSequence(value);
    else if (name == u"specstrchar")
      FParser->SetSpecStrChar(value == u"1");
    else if (name == u"declarevars")
      FNeedDeclareVars = value != u"0";
    else if (name == u"skipeol")
      FParser->SetSkipEOL(value != u"0");
    else if (name == u"skipchar")
      FParser->SetSkipChar(value);
    else if (name == u"casesensitive")
      FParser->SetCaseSensitive(value == u"1");
  }
}

String TzsILParser::PosText() const { return FParser->GetXYPosition(); }

// Runs the "program" rule over the text and loads the resulting lines as XML into FILScript.
// Errors and lines of an earlier run are cleared first, since RecordSyntaxError keeps only the
// first message it gets.
void TzsILParser::MakeILScript(const String& Text) {
  FLines.clear();
  FErrorMessage.clear();
  FRunErrorPos.clear();
  FTerm = false;
  FDepth = 0;
  FParser->SetText(Text);
  FParser->SetPosition(1);
  auto it = FGrammar->ByName.find(u"program");
  if (it == FGrammar->ByName.end()) throw Exception(u"Invalid language definition");
  const bool ok = Match(*it->second);
  // Success alone is not enough. An optional part or a loop may report a match although something
  // inside it recorded an error, and that error must still reject the script.
  if (!ok || !FErrorMessage.empty()) {
    FLines.clear();
    throw EZScriptCompileError(FRunErrorPos, FErrorMessage);
  }
  std::string utf8 = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<program>\n";
  for (const String& line : FLines) {
    utf8 += StringToUTF8(line);
    utf8 += '\n';
  }
  utf8 += "</program>\n";
  FLines.clear();
  TMemoryStream stream;
  stream.WriteBuffer(utf8.data(), static_cast<Int64>(utf8.size()));
  // Skips the three bytes of the byte order mark written at the start of the buffer.
  stream.SetPosition(3);
  FILScript->LoadFromStream(&stream);
  // The grammar's type table is put under the tree's root, where TypeOfName looks first when it
  // resolves a type name.
  if (FGrammar->Types) FILScript->GetRoot()->Add()->Assign(FGrammar->Types);
}

// Keeps the first error only. Inner nodes fail before the nodes around them, so the message
// closest to the cause wins. This moves the parser to the first non-space after StartPos to get
// the position, and the callers in Match move it back afterwards.
void TzsILParser::RecordSyntaxError(const TzsGrammarNode& E, Integer StartPos) {
  if (E.ErrName.empty() || !FErrorMessage.empty()) return;
  FErrorMessage = E.ErrMessage;
  FParser->SetPosition(StartPos);
  FParser->SkipSpaces();
  FRunErrorPos = PosText();
  FTerm = E.Term;
}

void TzsILParser::EmitNode(const TzsGrammarNode& E, bool Success, Integer StartPos, size_t StartLines) {
  if (E.Node.empty()) return;
  if (E.Node == u"uses" || !Success) {
    FLines.resize(StartLines);
    return;
  }
  // The end position is taken before the parser is moved back to find the start. Only an expr
  // carries it, as pos1, because BuildExpression uses the pair to cut out the source text.
  const Integer save = FParser->GetPosition();
  const String q = PosText();
  FParser->SetPosition(StartPos);
  FParser->SkipSpaces();
  const String p = PosText();
  FParser->SetPosition(save);
  String open = u"<" + E.Node + u" pos=\"" + p + u"\"";
  if (E.Node == u"expr") open += u" pos1=\"" + q + u"\"";
  open += u">";
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(StartLines), open);
  FLines.push_back(u"</" + E.Node + u">");
}

// Matches one grammar node at the current position and appends its output to FLines. Except for
// loops, which MatchLoop handles, a node that fails puts the parser position back to where it
// began, so the caller can try another alternative.
bool TzsILParser::Match(const TzsGrammarNode& E) {
  // Nested script constructs become nested calls here. Both the counted depth and the remaining
  // stack are checked, so deep nesting ends in a compile error rather than a stack overflow.
  if (FDepth >= ZsMaxParseDepth || ZsStackNearlyFull())
    throw EZScriptCompileError(PosText(), u"Too many nested levels");
  // Restores FDepth on every way out, including the early returns in the switch below and
  // exceptions.
  struct TDepth {
    Integer& D;
    explicit TDepth(Integer& d) : D(d) { ++D; }
    ~TDepth() { --D; }
  } depth(FDepth);

  const Integer startPos = FParser->GetPosition();
  const size_t startLines = FLines.size();
  const bool isRule = E.Kind == TzsGrammarKind::Rule;
  bool result = true;
  bool matched = false;
  String token;
  bool isToken = false;
  switch (E.Kind) {
    case TzsGrammarKind::Rule:
    case TzsGrammarKind::Sequence:
      // These kinds consume nothing themselves; their outcome rests on the children matched at the
      // end.
      matched = true;
      break;
    case TzsGrammarKind::Char:
      if (!E.NoSkip) FParser->SkipSpaces();
      token = FParser->GetChar();
      isToken = true;
      break;
    case TzsGrammarKind::Keyword:
      token = FParser->GetWord();
      isToken = true;
      break;
    case TzsGrammarKind::Ident:
      token = FParser->GetIdent();
      isToken = true;
      break;
    case TzsGrammarKind::Number:
      token = FParser->GetNumber();
      isToken = true;
      break;
    case TzsGrammarKind::String:
      token = FParser->GetString();
      isToken = true;
      break;
    // Writes a complete designator, a call of Get with the token as a quoted string argument. A
    // token abc thus yields the node Get with an expr holding the string 'abc', and the building
    // stage needs no special case for it.
    case TzsGrammarKind::FrString: {
      token = FParser->GetFRString();
      const String p = PosText();
      FLines.push_back(u"<dsgn pos=\"" + p + u"\">");
      FLines.push_back(u"<node text=\"Get\" pos=\"" + p + u"\"/>");
      FLines.push_back(u"<expr pos=\"" + p + u"\">");
      FLines.push_back(u"<string text=\"" + StrToXML(u"'" + token + u"'") + u"\" pos=\"" + p + u"\"/>");
      FLines.push_back(u"</expr>");
      FLines.push_back(u"</dsgn>");
      isToken = true;
      break;
    }
    case TzsGrammarKind::Eol:
      matched = FParser->GetEOL();
      break;
    case TzsGrammarKind::Switch:
    case TzsGrammarKind::OptionalSwitch:
      // The first alternative that matches wins, so their order in the grammar matters. These
      // kinds return from here, so a node or add attribute on the switch itself has no effect.
      for (const TzsGrammarNode& c : E.Children)
        if (Match(c)) return true;
      if (E.Kind == TzsGrammarKind::Switch) {
        RecordSyntaxError(E, startPos);
        FParser->SetPosition(startPos);
        return false;
      }
      return true;
    case TzsGrammarKind::Loop:
    case TzsGrammarKind::OptionalLoop:
      return MatchLoop(E, startPos);
    case TzsGrammarKind::Optional:
      // The children form a sequence that counts as a whole or not at all. At the first failure
      // the parser goes back to the start, and the node still reports success.
      for (const TzsGrammarNode& c : E.Children)
        if (!Match(c)) {
          FParser->SetPosition(startPos);
          break;
        }
      return true;
    case TzsGrammarKind::Reference:
      if (!E.Rule) throw Exception(u"Invalid language definition");
      matched = Match(*E.Rule);
      break;
  }
  if (isToken) {
    // An empty token never matches. With no text in the grammar any other token will do; otherwise
    // the two are compared under the language's case rule, so "begin" also accepts BEGIN when case
    // is ignored.
    matched =
        !token.empty() && (E.Text.empty() || (FParser->GetCaseSensitive() ? token == E.Text : SameText(token, E.Text)));
  }
  if (!matched) {
    result = false;
    RecordSyntaxError(E, startPos);
  } else {
    // A node other than a rule writes its element before its children are tried, so their output
    // follows it as siblings. A rule waits until its children are done, and its element encloses
    // them.
    if (!isRule) EmitNode(E, true, startPos, startLines);
    if (!E.Add.empty()) {
      // Kinds that read no token have an empty value here unless the grammar supplies addtext.
      const String value = E.HasAddText ? E.AddText : token;
      FLines.push_back(u"<" + E.Add + u" text=\"" + StrToXML(value) + u"\" pos=\"" + PosText() + u"\"/>");
    }
    for (const TzsGrammarNode& c : E.Children)
      if (!Match(c)) {
        result = false;
        break;
      }
  }
  // Only the position is put back here. Lines already written are dropped by an enclosing rule
  // that has a node name, through EmitNode.
  if (!result) FParser->SetPosition(startPos);
  if (isRule) EmitNode(E, result, startPos, startLines);
  return result;
}

// Repeats the children as a sequence until a round fails, the separator is missing, or a round
// consumes nothing. For "a, b" with separator ",", round one takes a and the comma. Round two
// takes b, finds no comma, steps back to just after b and stops.
bool TzsILParser::MatchLoop(const TzsGrammarNode& E, Integer StartPos) {
  Integer iterations = 0;
  bool result = true;
  Integer after = StartPos;
  for (;;) {
    ++iterations;
    bool stop = false;
    const Integer iterStart = FParser->GetPosition();
    for (const TzsGrammarNode& c : E.Children)
      if (!Match(c)) {
        result = false;
        stop = true;
        break;
      }
    after = FParser->GetPosition();
    if (result && !E.Text.empty()) {
      FParser->SkipSpaces();
      if (FParser->GetChar() != E.Text) {
        FParser->SetPosition(after);
        stop = true;
      }
    }
    // A round made only of optional parts can succeed without moving, and would otherwise repeat
    // forever.
    if (FParser->GetPosition() == iterStart) stop = true;
    if (stop) break;
  }
  // The count includes the round that stopped the loop, so more than one means at least one round
  // was complete, and the loop succeeds. A message from the failed last round is dropped only for
  // skip="1" or a term error; otherwise it stays and makes MakeILScript reject the script.
  if (iterations > 1) {
    if (E.SkipOne || FTerm) FErrorMessage.clear();
    FParser->SetPosition(after);
    result = true;
  }
  // Reached with a failure only when the very first round failed; the optional form then counts as
  // matching nothing.
  if (E.Kind == TzsGrammarKind::OptionalLoop && !result) {
    FParser->SetPosition(StartPos);
    result = true;
  }
  return result;
}

// --- building

void TzsILParser::NoteErrorPos(TzsXMLItem* xi) { FErrorPos = xi ? Attr(xi, u"pos") : String(); }

// Builds FProgram from the tree in FILScript. The Build methods throw plain exceptions and keep
// FErrorPos up to date as they go, so the position is attached here, in one place. Compile errors
// already carry theirs and pass unchanged.
void TzsILParser::ParseILScript() {
  FWithList.clear();
  try {
    BuildProgram(FILScript->GetRoot(), FProgram);
  } catch (const EZScriptCompileError&) {
    throw;
  } catch (const Exception& e) {
    throw EZScriptCompileError(FErrorPos, e.GetMessage());
  }
}

// If the language does not require declarations, an unknown name becomes a Variant variable. It is
// added to FProgram and not to Prog, so a name first used inside a routine belongs to the main
// program.
TzsCustomVariable* TzsILParser::FindIdentifier(TzsScript* Prog, const String& Name) {
  if (TzsCustomVariable* v = Prog->Find(Name)) return v;
  if (FNeedDeclareVars) throw Exception(u"Undeclared identifier: '" + Name + u"'");
  auto* v = new TzsVariable(Name, zvtVariant, String());
  FProgram->Add(Name, v);
  return v;
}

// Tests with FindLocal and not Find, so a name that only Find can reach may be declared again in
// this program.
void TzsILParser::CheckNotDeclared(TzsScript* Prog, const String& Name) {
  if (Prog->FindLocal(Name)) throw Exception(u"Identifier redeclared: '" + Name + u"'");
}

TzsClassVariable* TzsILParser::FindClassOrFail(const String& Name) {
  TzsClassVariable* c = FProgram->FindClass(Name);
  if (!c) throw Exception(u"Unknown type: '" + Name + u"'");
  return c;
}

void TzsILParser::CheckTypes(TzsCustomVariable* Item, TzsCustomVariable* Expression) {
  if (!AssignCompatible(Item, Expression, FProgram))
    throw Exception(u"Incompatible types: '" + Item->GetFullTypeName() + u"', '" + Expression->GetFullTypeName() +
                    u"'");
}

// Name is both input and output: an alias is replaced by the type attribute of its entry, and
// callers that still need the written name pass a copy. The types element under the program being
// built is searched first, then the grammar's own table. One step is made, so the result is not
// looked up as an alias again.
TzsVarType TzsILParser::TypeOfName(String& Name) {
  auto lookup = [&Name](TzsXMLItem* types) {
    if (!types) return false;
    const Integer i = types->Find(Name);
    if (i < 0) return false;
    Name = Attr(types->GetItem(i), u"type");
    return true;
  };
  TzsXMLItem* local = nullptr;
  if (FProgRoot) {
    const Integer i = FProgRoot->Find(u"types");
    if (i >= 0) local = FProgRoot->GetItem(i);
  }
  if (!lookup(local)) lookup(FGrammar->Types);
  const TzsVarType t = StrToVarType(Name, FProgram);
  if (t == zvtClass) FindClassOrFail(Name);
  return t;
}

// Declares all routines before building any statement, so a call may stand above the routine it
// names. Routine bodies come back here through BuildRoutine, which is why FProgRoot is saved and
// restored.
void TzsILParser::BuildProgram(TzsXMLItem* xi, TzsScript* Prog) {
  TzsXMLItem* saved = FProgRoot;
  FProgRoot = xi;
  DeclareRoutines(xi, Prog);
  BuildStatements(xi, Prog, Prog->GetStatement());
  FProgRoot = saved;
}

// Creates the routine variables with their parameters but leaves the bodies to BuildRoutine. It
// looks inside compound statements but not inside routines, whose nested routines are declared
// when BuildProgram runs on them.
void TzsILParser::DeclareRoutines(TzsXMLItem* xi, TzsScript* Prog) {
  for (Integer i = 0; i < xi->GetCount(); ++i) {
    TzsXMLItem* c = xi->GetItem(i);
    if (Named(c, u"compoundstmt")) {
      DeclareRoutines(c, Prog);
    } else if (Named(c, u"procedure")) {
      if (c->GetCount() == 0) throw Exception(u"Identifier expected");
      NoteErrorPos(c->GetItem(0));
      const String name = TextOf(c->GetItem(0));
      CheckNotDeclared(Prog, name);
      auto* r = new TzsProcVariable(name, zvtInt64, String(), Prog, false);
      r->FSourcePos = Attr(c, u"pos");
      Prog->Add(name, r);
      for (Integer k = 0; k < c->GetCount(); ++k)
        if (Named(c->GetItem(k), u"parameters")) DeclareParameters(c->GetItem(k), r);
    } else if (Named(c, u"function")) {
      String name, typeName;
      TzsVarType type = zvtVariant;
      // Type and name may come in either order, so both are collected before the variable is
      // created. Parameters need the finished variable and wait for a second pass.
      for (Integer k = 0; k < c->GetCount(); ++k) {
        TzsXMLItem* ck = c->GetItem(k);
        NoteErrorPos(ck);
        if (Named(ck, u"type")) {
          typeName = TextOf(ck);
          String resolved = typeName;
          type = TypeOfName(resolved);
        } else if (Named(ck, u"name")) {
          name = TextOf(ck);
          CheckNotDeclared(Prog, name);
        }
      }
      // Without a type element the result is a Variant. A function whose type reads "void" passes
      // the same false here as a procedure does.
      auto* r = new TzsProcVariable(name, type, typeName, Prog, !SameText(typeName, u"void"));
      r->FSourcePos = Attr(c, u"pos");
      Prog->Add(name, r);
      for (Integer k = 0; k < c->GetCount(); ++k)
        if (Named(c->GetItem(k), u"parameters")) DeclareParameters(c->GetItem(k), r);
    }
  }
}

// A varparams element applies to the whole var group that follows it, while varparam inside a
// group applies only to the next identifier. For varparams, var(a, b), var(c), the parameters a
// and b are by reference and c is not.
void TzsILParser::DeclareParameters(TzsXMLItem* xi, TzsProcVariable* R) {
  bool byRef = false;
  for (Integer i = 0; i < xi->GetCount(); ++i) {
    TzsXMLItem* group = xi->GetItem(i);
    if (Named(group, u"varparams")) {
      byRef = true;
      continue;
    }
    if (!Named(group, u"var")) continue;
    bool itemByRef = false;
    for (Integer k = 0; k < group->GetCount(); ++k) {
      TzsXMLItem* c = group->GetItem(k);
      NoteErrorPos(c);
      if (Named(c, u"varparam")) {
        itemByRef = true;
      } else if (Named(c, u"ident")) {
        const String name = TextOf(c);
        CheckNotDeclared(R->FProgram, name);
        auto* p =
            static_cast<TzsParamItem*>(CreateVariableItem(group, R->FProgram, name, nullptr, true, byRef || itemByRef));
        // With a null List, CreateVariableItem has already evaluated the initializer into FValue.
        // CheckArguments uses this copy when a call leaves the argument out.
        p->FDefValue = p->FValue;
        // The same object is both a formal parameter of the routine and a named variable in the
        // routine's program, which is how the body finds it.
        R->Add(p);
        R->FProgram->Add(name, p);
        itemByRef = false;
      }
    }
    byRef = false;
  }
}

void TzsILParser::BuildStatements(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  for (Integer i = 0; i < xi->GetCount(); ++i) BuildStatement(xi->GetItem(i), Prog, List);
}

// Chooses the builder by element name. Names that are not in the table are passed over, which
// matters for routines: BuildProgram sends all children of a function here, its name, type and
// parameters included.
void TzsILParser::BuildStatement(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (ZsStackNearlyFull()) throw Exception(u"Too many nested levels");
  using TBuilder = void (TzsILParser::*)(TzsXMLItem*, TzsScript*, TzsStatement*);
  static const std::unordered_map<String, TBuilder> factory = {
      {u"assignstmt", &TzsILParser::BuildAssign},
      {u"break", &TzsILParser::BuildFlow},
      {u"callstmt", &TzsILParser::BuildCall},
      {u"casestmt", &TzsILParser::BuildCase},
      {u"compoundstmt", &TzsILParser::BuildCompound},
      {u"const", &TzsILParser::BuildConst},
      {u"continue", &TzsILParser::BuildFlow},
      {u"delete", &TzsILParser::BuildDelete},
      {u"exit", &TzsILParser::BuildFlow},
      {u"forstmt", &TzsILParser::BuildFor},
      {u"function", &TzsILParser::BuildRoutine},
      {u"ifstmt", &TzsILParser::BuildIf},
      {u"procedure", &TzsILParser::BuildRoutine},
      {u"repeatstmt", &TzsILParser::BuildRepeat},
      {u"return", &TzsILParser::BuildReturn},
      {u"trystmt", &TzsILParser::BuildTry},
      {u"var", &TzsILParser::BuildVar},
      {u"whilestmt", &TzsILParser::BuildWhile},
      {u"with", &TzsILParser::BuildWith},
  };
  auto it = factory.find(xi->GetNameInLowerCase());
  if (it != factory.end()) (this->*(it->second))(xi, Prog, List);
}

namespace {

// A variant array of Variant elements with the given bounds; nested for several dimensions.
Variant MakeArray(const std::vector<std::pair<Integer, Integer>>& Bounds, size_t Level) {
  const auto [low, high] = Bounds[Level];
  Variant a = VarArrayCreate({low, high}, varVariant);
  // Each element of an outer dimension gets an array of its own. Bounds 0..1 and 0..2 give two
  // elements, each an array of three.
  if (Level + 1 < Bounds.size())
    for (Integer i = low; i <= high; ++i) a.SetElement(i, MakeArray(Bounds, Level + 1));
  return a;
}

}  // namespace

// Creates the variable or parameter for one name in a declaration. The caller has to register the
// result. With a List, the initializer becomes an assignment that runs in the script; without one,
// it is evaluated at once and becomes the starting value.
TzsCustomVariable* TzsILParser::CreateVariableItem(TzsXMLItem* xi, TzsScript* Prog, const String& Name,
                                                   TzsStatement* List, bool IsParam, bool ByRef) {
  // Saved first, because looking up the type moves FErrorPos away from the name.
  const String pos = FErrorPos;
  String typeName = u"Variant";
  bool typeAfterNames = true;
  for (Integer i = 0; i < xi->GetCount(); ++i)
    if (Named(xi->GetItem(i), u"type")) {
      // Tells the two declaration styles apart. With the type first, each name has its own array
      // and init parts; with the type last, the parts after the names are shared by all of them.
      typeAfterNames = i != 0;
      typeName = TextOf(xi->GetItem(i));
      NoteErrorPos(xi->GetItem(i));
      break;
    }
  String resolved = typeName;
  TzsVarType type = TypeOfName(resolved);
  Variant def;
  switch (type) {
    case zvtInt:
    case zvtFloat:
    case zvtClass:
    case zvtInt64:
      def = Variant(0);
      break;
    case zvtBool:
      def = Variant(false);
      break;
    case zvtChar:
    case zvtString:
      def = Variant(String());
      break;
    default:
      def = Null();
  }
  TzsArrayHelper* arrayHelper = nullptr;
  TzsXMLItem* init = nullptr;
  Integer nameIndex = -1;
  for (Integer i = 0; i < xi->GetCount(); ++i)
    if (SameText(TextOf(xi->GetItem(i)), Name)) {
      nameIndex = i;
      break;
    }
  if (nameIndex >= 0) {
    for (Integer i = nameIndex + 1; i < xi->GetCount(); ++i) {
      TzsXMLItem* c = xi->GetItem(i);
      // In the type-first style the next identifier ends this name's parts. For type, a, init, b,
      // init, building a stops at b and so takes only the first init.
      if (!typeAfterNames && Named(c, u"ident")) break;
      if (Named(c, u"array")) {
        std::vector<std::pair<Integer, Integer>> bounds;
        for (Integer d = 0; d < c->GetCount(); ++d) {
          TzsXMLItem* dim = c->GetItem(d);
          if (dim->GetCount() == 0) continue;
          // Bounds are evaluated now, during compilation. One expression is a length: 10 gives low
          // 10, then high 9 and low 0, so the range is 0..9.
          std::unique_ptr<TzsExpression> lowExpr(BuildExpression(dim->GetItem(0), Prog));
          Integer low = lowExpr->GetValue().AsInteger(), high;
          if (dim->GetCount() >= 2) {
            std::unique_ptr<TzsExpression> highExpr(BuildExpression(dim->GetItem(1), Prog));
            high = highExpr->GetValue().AsInteger();
          } else {
            high = low - 1;
            low = 0;
          }
          bounds.emplace_back(low, high);
        }
        // An array with no usable dimension gets the range 0..0, one element.
        if (bounds.empty()) bounds.emplace_back(0, 0);
        // A high bound one below the low bound is allowed and means an empty dimension. Each
        // dimension may span 16777216 elements at most, so 0..16777215 is accepted and 0..16777216
        // is not. Int64 keeps the subtraction from overflowing.
        for (auto& b : bounds)
          if (b.second < b.first - 1 || Int64(b.second) - b.first >= 16 * 1024 * 1024)
            throw Exception(u"Invalid array bounds");
        def = MakeArray(bounds, 0);
        // The helper has to be made while type still holds the element type, since the variable
        // itself becomes zvtArray just after. ResolveMemberNode later reaches the helper through
        // FRefItem when the variable is indexed.
        arrayHelper = new TzsArrayHelper(String(), static_cast<Integer>(bounds.size()), type, resolved);
        Prog->Add(String(), arrayHelper);
        type = zvtArray;
      } else if (Named(c, u"init")) {
        init = c;
        if (!List && c->GetCount() > 0) {
          std::unique_ptr<TzsExpression> e(BuildExpression(c->GetItem(0), Prog));
          def = e->GetValue();
          TzsCustomVariable temp(String(), type, typeName);
          CheckTypes(&temp, e.get());
        }
      }
    }
  }
  TzsCustomVariable* item;
  if (IsParam)
    item = new TzsParamItem(Name, type, typeName, init != nullptr, ByRef);
  else if (type == zvtChar || type == zvtString)
    item = new TzsStringVariable(Name, type, typeName);
  else
    item = new TzsVariable(Name, type, typeName);
  item->SetValue(def);
  item->FRefItem = arrayHelper;
  item->FSourcePos = pos;
  if (init && List && init->GetCount() > 0) {
    // The item is not registered anywhere yet, so the guard frees it if building or checking the
    // initializer throws. It is released only once the assignment is complete.
    std::unique_ptr<TzsCustomVariable> guard(item);
    auto* stmt = new TzsAssignmentStmt(Prog, Attr(xi, u"pos"));
    stmt->FInitializer = true;
    List->Add(stmt);
    auto* d = new TzsVariableDesignator(Prog);
    d->FRefItem = item;
    d->FTyp = item->FTyp;
    d->FTypeName = item->FTypeName;
    stmt->FDesignator = d;
    stmt->FExpression = BuildExpression(init->GetItem(0), Prog);
    CheckTypes(item, stmt->FExpression);
    stmt->Optimize();
    guard.release();
  }
  return item;
}

void TzsILParser::BuildVar(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  for (Integer i = 0; i < xi->GetCount(); ++i) {
    TzsXMLItem* c = xi->GetItem(i);
    NoteErrorPos(c);
    if (!Named(c, u"ident")) continue;
    const String name = TextOf(c);
    CheckNotDeclared(Prog, name);
    // The variable is added after it has been created, so its own initializer does not find it
    // under that name.
    TzsCustomVariable* item = CreateVariableItem(xi, Prog, name, List, false, false);
    Prog->Add(name, item);
  }
}

// Type and value both come from the expression, which is evaluated once, during compilation. Char
// and string constants need a TzsStringVariable, as in CreateVariableItem.
void TzsILParser::BuildConst(TzsXMLItem* xi, TzsScript* Prog, TzsStatement*) {
  if (xi->GetCount() < 2) throw Exception(u"Expression expected");
  const String name = TextOf(xi->GetItem(0));
  NoteErrorPos(xi->GetItem(0));
  CheckNotDeclared(Prog, name);
  std::unique_ptr<TzsExpression> e(BuildExpression(xi->GetItem(1), Prog));
  auto* v = new TzsVariable(name, e->FTyp, e->FTypeName);
  if (v->FTyp == zvtString || v->FTyp == zvtChar) {
    delete v;
    v = new TzsStringVariable(name, e->FTyp, e->FTypeName);
  }
  std::unique_ptr<TzsVariable> guard(v);
  v->SetValue(e->GetValue());
  v->FIsReadOnly = true;
  Prog->Add(name, guard.release());
}

// Children are the designator, an optional modificator and the expression. Both parts are held by
// unique_ptr until every check has passed, so a rejected assignment leaves nothing in List.
void TzsILParser::BuildAssign(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() < 2) throw Exception(u"Expression expected");
  String modificator = u" ";
  std::unique_ptr<TzsDesignator> d(DoDesignator(xi->GetItem(0), Prog, emNone));
  Integer k = 1;
  if (xi->GetCount() > 2 && Named(xi->GetItem(1), u"modificator")) {
    modificator = TextOf(xi->GetItem(1));
    k = 2;
  }
  std::unique_ptr<TzsExpression> e(BuildExpression(xi->GetItem(k), Prog));
  if (d->FIsReadOnly) throw Exception(u"Left side cannot be assigned to");
  CheckTypes(d.get(), e.get());
  // A single space means the script wrote no modificator. The expression may then return an
  // operator of its own, and one of + - * / turns the statement into a TzsAssignOpStmt just as a
  // written one does.
  if (modificator == u" ") modificator = e->Optimize(d.get());
  const Char op = modificator.empty() ? u' ' : modificator[0];
  TzsAssignmentStmt* stmt = op == u'+' || op == u'-' || op == u'*' || op == u'/'
                                ? new TzsAssignOpStmt(Prog, Attr(xi, u"pos"), op)
                                : new TzsAssignmentStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  stmt->FDesignator = d.release();
  stmt->FExpression = e.release();
  stmt->Optimize();
}

// The statement goes into List before its parts are built, so an exception leaves it reachable
// from the program. A second child is a modificator, and the designator must then be writable.
void TzsILParser::BuildCall(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() < 1) throw Exception(u"Statement expected");
  auto* stmt = new TzsCallStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  stmt->FDesignator = DoDesignator(xi->GetItem(0), Prog, emNone);
  if (xi->GetCount() > 1) {
    stmt->FModificator = TextOf(xi->GetItem(1));
    if (stmt->FDesignator->FIsReadOnly) throw Exception(u"Left side cannot be assigned to");
  }
}

void TzsILParser::BuildDelete(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() < 1) throw Exception(u"Statement expected");
  auto* stmt = new TzsCallStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  // emFree makes DoDesignator append a call of Free to the chain.
  stmt->FDesignator = DoDesignator(xi->GetItem(0), Prog, emFree);
}

// The then branch is added to the statement itself and the else branch to its FElseStmt.
void TzsILParser::BuildIf(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() < 1) throw Exception(u"Expression expected");
  auto* stmt = new TzsIfStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  stmt->FCondition = BuildExpression(xi->GetItem(0), Prog);
  for (Integer i = 1; i < xi->GetCount(); ++i) {
    TzsXMLItem* c = xi->GetItem(i);
    if (Named(c, u"thenstmt"))
      BuildStatements(c, Prog, stmt);
    else if (Named(c, u"elsestmt"))
      BuildStatements(c, Prog, stmt->FElseStmt);
  }
}

// A selector counts only if it has exactly two children, the set and one statement; others are
// skipped. A child that is not a selector is the else branch if it comes last, and is ignored
// anywhere else.
void TzsILParser::BuildCase(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() < 1) throw Exception(u"Expression expected");
  auto* stmt = new TzsCaseStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  stmt->FCondition = BuildExpression(xi->GetItem(0), Prog);
  for (Integer i = 1; i < xi->GetCount(); ++i) {
    TzsXMLItem* c = xi->GetItem(i);
    if (Named(c, u"caseselector")) {
      if (c->GetCount() != 2) continue;
      auto* sel = new TzsCaseSelector(Prog, Attr(c, u"pos"));
      stmt->Add(sel);
      sel->FSetExpression = BuildSet(c->GetItem(0), Prog);
      BuildStatement(c->GetItem(1), Prog, sel);
    } else if (i == xi->GetCount() - 1) {
      BuildStatement(c, Prog, stmt->FElseStmt);
    }
  }
}

void TzsILParser::BuildRepeat(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() < 1) throw Exception(u"Expression expected");
  auto* stmt = new TzsRepeatStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  // The condition is the last child, or the one before a closing "inverse". For s1, s2, expr,
  // inverse the index starts at 3 and drops to 2, so the body is children 0 and 1.
  Integer c = xi->GetCount() - 1;
  if (Named(xi->GetItem(c), u"inverse")) {
    stmt->FInverseCondition = true;
    --c;
    if (c < 0) throw Exception(u"Expression expected");
  }
  stmt->FCondition = BuildExpression(xi->GetItem(c), Prog);
  for (Integer i = 0; i < c; ++i) BuildStatement(xi->GetItem(i), Prog, stmt);
}

void TzsILParser::BuildWhile(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() < 1) throw Exception(u"Expression expected");
  auto* stmt = new TzsWhileStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  stmt->FCondition = BuildExpression(xi->GetItem(0), Prog);
  if (xi->GetCount() > 1) BuildStatement(xi->GetItem(1), Prog, stmt);
}

// Children are variable, start, an optional downto, end and an optional body. With downto the end
// value is child 3 and the body child 4; without it they are 2 and 3, which is what k tracks.
void TzsILParser::BuildFor(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() < 3) throw Exception(u"Expression expected");
  auto* stmt = new TzsForStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  NoteErrorPos(xi->GetItem(0));
  TzsCustomVariable* v = FindIdentifier(Prog, TextOf(xi->GetItem(0)));
  if (!dynamic_cast<TzsVariable*>(v) ||
      !(v->FTyp == zvtInt || v->FTyp == zvtFloat || v->FTyp == zvtVariant || v->FTyp == zvtInt64))
    throw Exception(u"For loop variable must be numeric variable");
  stmt->FVariable = v;
  stmt->FBeginValue = BuildExpression(xi->GetItem(1), Prog);
  CheckTypes(v, stmt->FBeginValue);
  Integer k = 2;
  if (Named(xi->GetItem(2), u"downto")) {
    stmt->FDown = true;
    k = 3;
  }
  if (k >= xi->GetCount()) throw Exception(u"Expression expected");
  stmt->FEndValue = BuildExpression(xi->GetItem(k), Prog);
  CheckTypes(v, stmt->FEndValue);
  if (k + 1 < xi->GetCount()) BuildStatement(xi->GetItem(k + 1), Prog, stmt);
}

// Except and finally parts both go into FExceptStmt, and FIsExcept tells them apart. Everything
// else belongs to the guarded body.
void TzsILParser::BuildTry(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  auto* stmt = new TzsTryStmt(Prog, Attr(xi, u"pos"));
  List->Add(stmt);
  for (Integer i = 0; i < xi->GetCount(); ++i) {
    TzsXMLItem* c = xi->GetItem(i);
    if (Named(c, u"exceptstmt")) {
      stmt->FIsExcept = true;
      BuildStatements(c, Prog, stmt->FExceptStmt);
    } else if (Named(c, u"finallystmt")) {
      BuildStatements(c, Prog, stmt->FExceptStmt);
    } else {
      BuildStatement(c, Prog, stmt);
    }
  }
}

void TzsILParser::BuildFlow(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  const String pos = Attr(xi, u"pos");
  const String& name = xi->GetNameInLowerCase();
  if (name == u"break")
    List->Add(new TzsBreakStmt(Prog, pos));
  else if (name == u"continue")
    List->Add(new TzsContinueStmt(Prog, pos));
  else
    List->Add(new TzsExitStmt(Prog, pos));
}

// A return with a value is built as an assignment to Result followed by an exit. A designator for
// Result is inserted before the expression, because BuildAssign expects the target as child 0.
// This changes the tree itself.
void TzsILParser::BuildReturn(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  if (xi->GetCount() == 1) {
    TzsXMLItem* d = new TzsXMLItem;
    d->SetName(u"dsgn");
    TzsXMLItem* n = d->Add();
    n->SetName(u"node");
    n->SetText(u"text=\"Result\" pos=\"" + Attr(xi->GetItem(0), u"pos") + u"\"");
    xi->InsertItem(0, d);
    BuildAssign(xi, Prog, List);
  }
  List->Add(new TzsExitStmt(Prog, Attr(xi, u"pos")));
}

// The last child is the body and those before it are the objects. Each object gets a hidden
// variable and an entry in FWithList, which WithLookup searches from the end. Entries are added
// one by one, so in a list of two objects the second may be a member of the first.
void TzsILParser::BuildWith(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  const Integer n = xi->GetCount();
  if (n == 0) return;
  Integer processed = 0;
  for (Integer i = 0; i < n - 1; ++i) {
    std::unique_ptr<TzsDesignator> d(DoDesignator(xi->GetItem(i), Prog, emNone));
    if (d->FTyp != zvtClass && d->FTyp != zvtVariant) throw Exception(u"Class type required");
    String name;
    // The name must be free both in this program and among the open with entries, so nested
    // statements count up: _WithList_0, _WithList_1 and so on.
    for (Integer k = 0;; ++k) {
      name = u"_WithList_" + IntToStr(k);
      bool taken = Prog->FindLocal(name) != nullptr;
      for (auto& w : FWithList) taken = taken || SameText(w.first, name);
      if (!taken) break;
    }
    auto* v = new TzsVariable(name, d->FTyp, d->FTypeName);
    Prog->Add(name, v);
    auto* stmt = new TzsWithStmt(Prog, Attr(xi, u"pos"));
    stmt->FVariable = v;
    stmt->FDesignator = d.release();
    List->Add(stmt);
    FWithList.emplace_back(name, stmt);
    ++processed;
  }
  try {
    BuildStatement(xi->GetItem(n - 1), Prog, List);
  } catch (...) {
    // Only the entries added by this call are removed, on failure as on success, so that FWithList
    // again matches the with statements still open around it.
    FWithList.resize(FWithList.size() - static_cast<size_t>(processed));
    throw;
  }
  FWithList.resize(FWithList.size() - static_cast<size_t>(processed));
}

// DeclareRoutines has already created the variable, so here it is only looked up by name, and the
// body is built into the routine's own program.
void TzsILParser::BuildRoutine(TzsXMLItem* xi, TzsScript* Prog, TzsStatement*) {
  String name;
  if (Named(xi, u"procedure")) {
    if (xi->GetCount() > 0) name = TextOf(xi->GetItem(0));
  } else {
    for (Integer i = 0; i < xi->GetCount(); ++i)
      if (Named(xi->GetItem(i), u"name")) name = TextOf(xi->GetItem(i));
  }
  auto* r = dynamic_cast<TzsProcVariable*>(FindIdentifier(Prog, name));
  if (!r) throw Exception(u"Undeclared identifier: '" + name + u"'");
  BuildProgram(xi, r->FProgram);
}

// Opens no scope: declarations go into the same program and statements into the same list as the
// surrounding code.
void TzsILParser::BuildCompound(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* List) {
  BuildStatements(xi, Prog, List);
}

// --- expressions, sets and designators

TzsSetExpression* TzsILParser::BuildSet(TzsXMLItem* X, TzsScript* Prog) {
  // A null entry marks a range between its neighbours. The set 1..3, 5 is stored as 1, null, 3, 5.
  auto set = std::make_unique<TzsSetExpression>();
  for (Integer i = 0; i < X->GetCount(); ++i) {
    TzsXMLItem* c = X->GetItem(i);
    if (Named(c, u"expr"))
      set->Add(BuildExpression(c, Prog));
    else if (Named(c, u"range"))
      set->Add(nullptr);
  }
  return set.release();
}

// Feeds the children to E in source order. A nested expr is fed into the same E and makes no
// expression of its own.
void TzsILParser::AddChildren(TzsXMLItem* X, TzsExpression* E, TzsScript* Prog) {
  const Integer n = X->GetCount();
  for (Integer i = 0; i < n; ++i) {
    TzsXMLItem* c = X->GetItem(i);
    NoteErrorPos(c);
    E->FSourcePos = FErrorPos;
    const String& name = c->GetNameInLowerCase();
    if (name == u"op") {
      const String t = TextOf(c);
      // An operator in last place has no right operand and is dropped; only a closing bracket may
      // end the list.
      if (t != u")" && i == n - 1) continue;
      E->AddOperator(LowerCase(t));
    } else if (name == u"number" || name == u"string") {
      E->AddConst(ParseConstValue(TextOf(c)));
    } else if (name == u"dsgn") {
      // The pointer is released only after E has accepted the designator, so an exception in
      // between still frees it. The set and new cases follow the same pattern.
      std::unique_ptr<TzsDesignator> d(DoDesignator(c, Prog, emNone));
      E->AddDesignator(d.get());
      d.release();
    } else if (name == u"set") {
      std::unique_ptr<TzsSetExpression> s(BuildSet(c, Prog));
      E->AddSet(s.get());
      s.release();
    } else if (name == u"new") {
      if (c->GetCount() == 0) continue;
      std::unique_ptr<TzsDesignator> d(DoDesignator(c->GetItem(0), Prog, emCreate));
      E->AddDesignator(d.get());
      d.release();
    } else if (name == u"expr") {
      AddChildren(c, E, Prog);
    }
  }
}

// Builds and finalizes one expression; the caller owns the result. Names are resolved in Prog,
// while the expression object itself belongs to FProgram.
TzsExpression* TzsILParser::BuildExpression(TzsXMLItem* X, TzsScript* Prog) {
  if (ZsStackNearlyFull()) throw Exception(u"Too many nested levels");
  auto e = std::make_unique<TzsExpression>(FProgram);
  AddChildren(X, e.get(), Prog);
  const Integer p1 = FParser->GetPlainPosition(TzsParser::SourcePosToPoint(Attr(X, u"pos")));
  const Integer p2 = FParser->GetPlainPosition(TzsParser::SourcePosToPoint(Attr(X, u"pos1")));
  const String& src = FParser->GetText();
  // Positions count from 1 and the end is exclusive, so 5 and 8 select three characters from index
  // 4. If the positions do not fit the text, FSource stays empty.
  if (p1 >= 1 && p2 >= p1 && p2 - 1 <= static_cast<Integer>(src.size()))
    e->FSource = src.substr(static_cast<size_t>(p1 - 1), static_cast<size_t>(p2 - p1));
  const String error = e->Finalize();
  if (!error.empty()) {
    // Finalize returns the position of a type conflict, or a single space when it has none to
    // give.
    FErrorPos = error == u" " ? String() : error;
    throw Exception(u"Incompatible types");
  }
  return e.release();
}

bool TzsILParser::WithLookup(TzsXMLItem* xi, TzsScript* Prog, TzsDesignator* D, TzsDesignatorItem* I, const String& t) {
  for (auto it = FWithList.rbegin(); it != FWithList.rend(); ++it) {
    // Entries made in another program, such as that of an enclosing routine, are passed over.
    if (!Prog->FindLocal(it->first)) continue;
    auto* w = static_cast<TzsWithStmt*>(it->second);
    TzsCustomVariable* v = w->FVariable;
    if (v->FTyp == zvtVariant) {
      // The members of a Variant are not known yet, so a name the program already knows wins, and
      // the search ends without looking at outer with objects.
      if (Prog->Find(t)) return false;
      I->FRef = v;
      D->Finalize();
      // Keeps a copy of the designator with the hidden variable in front, to be resolved later.
      // Caption inside such a with becomes _WithList_0 followed by Caption.
      auto* copy = new TzsXMLItem;
      copy->Assign(xi);
      auto* first = new TzsXMLItem;
      first->SetName(u"node");
      first->SetText(u"text=\"" + it->first + u"\"");
      copy->InsertItem(0, first);
      D->FLateBindingXmlSource = copy;
      return true;
    }
    TzsClassVariable* k = FindClassOrFail(v->FTypeName);
    if (TzsCustomHelper* m = k->Find(t)) {
      I->FRef = m;
      auto* before = new TzsDesignatorItem;
      before->FRef = v;
      before->FSourcePos = I->FSourcePos;
      // The hidden variable goes in before the member, so the chain reads as if the script had
      // written the object out in full.
      D->FItems.insert(D->FItems.end() - 1, before);
      return true;
    }
  }
  return false;
}

// Resolves the name that starts a chain. Members of with objects are tried before ordinary
// identifiers. The result is true when the designator became late bound and needs no further work.
bool TzsILParser::ResolveFirstNode(TzsXMLItem* xi, TzsScript* Prog, TzsDesignator* D, TzsDesignatorItem* Item,
                                   const String& t, TzsEmitOp EmitOp) {
  const bool resolved = WithLookup(xi, Prog, D, Item, t);
  if (D->FLateBindingXmlSource) return true;
  if (!resolved) Item->FRef = FindIdentifier(Prog, t);
  if (EmitOp == emCreate) {
    auto* cls = dynamic_cast<TzsClassVariable*>(Item->FRef);
    if (!cls) throw Exception(u"Class type required");
    // The constructor becomes the last item, so argument expressions that follow in the tree are
    // attached to it and not to the class name.
    auto* create = new TzsDesignatorItem;
    create->FRef = cls->Find(u"Create");
    create->FSourcePos = FErrorPos;
    if (!create->FRef) {
      delete create;
      throw Exception(u"Class %s has no constructor", {cls->FName});
    }
    D->Add(create);
  }
  return false;
}

// Finds t in the class, with "[" standing for the default property. FFlag records that the index
// bracket has been seen, so ResolveMemberNode does not ask for it a second time.
void TzsILParser::ResolveMemberOfClass(TzsDesignatorItem* Item, TzsCustomVariable* Parent, const String& TypeName,
                                       const String& t) {
  TzsClassVariable* k = FindClassOrFail(TypeName);
  if (t == u"[") {
    Item->FFlag = true;
    Item->FRef = k->FDefProperty;
    if (!Item->FRef) throw Exception(u"Class %s does not have a default property", {TypeName});
    return;
  }
  Item->FRef = k->Find(t);
  if (Item->FRef) return;
  // A component the object owns, by name.
  TObject* obj = VarIsOrdinal(Parent->FValue) ? TzsObjectHandles::ObjectOf(Parent->FValue) : nullptr;
  auto* owner = dynamic_cast<TComponent*>(obj);
  TComponent* owned = owner ? owner->FindComponent(t) : nullptr;
  if (!owned) throw Exception(u"Undeclared identifier: '" + t + u"'");
  // The component is looked up in the object the variable holds during compilation. Its handle is
  // stored in a read-only variable, so the reference is fixed from here on.
  auto* value = new TzsVariable(String(), zvtClass, owned->ClassName());
  value->FValue = Variant(static_cast<long long>(TzsObjectHandles::HandleOf(owned)));
  value->FIsReadOnly = true;
  FProgram->Add(String(), value);
  Item->FRef = value;
}

// Resolves a name or "[" against the item before it, which is why Item must already be in D. The
// result is true when the rest has to wait for late binding.
bool TzsILParser::ResolveMemberNode(TzsXMLItem* xi, TzsScript* Prog, TzsDesignator* D, TzsDesignatorItem* Item,
                                    const String& t) {
  TzsDesignatorItem* p = D->GetItem(D->Count() - 2);
  TzsCustomVariable* r = p->FRef;
  // An indexed member whose bracket has not come yet; the next node has to be "[".
  const bool indexed = dynamic_cast<TzsIndexedMethodHelper*>(r) && !p->FFlag;
  TzsVarType typ = r->FTyp;
  String typeName = r->FTypeName;
  // A Variant that already holds a value is treated by what it holds at this moment: a string, an
  // array or an object handle. Null, empty and computed values say nothing yet.
  if (typ == zvtVariant && !indexed) {
    const Variant v = r->FValue;
    if (v.IsNull() || v.IsEmpty() || dynamic_cast<TzsDesignator*>(r) || dynamic_cast<TzsProcVariable*>(r) ||
        dynamic_cast<TzsCustomHelper*>(r)) {
      // Resolved when first evaluated, against the value the chain then holds.
      D->Remove(Item);
      delete Item;
      D->Finalize();
      auto* copy = new TzsXMLItem;
      copy->Assign(xi);
      D->FLateBindingXmlSource = copy;
      return true;
    }
    if (VarIsStr(v)) {
      typ = zvtString;
    } else if (v.IsArray()) {
      if (t != u"[") throw Exception(u"Index required");
      Item->FRef = FindIdentifier(Prog, u"__ArrayHelper");
      return false;
    } else {
      typ = zvtClass;
      TObject* obj = TzsObjectHandles::ObjectOf(v);
      if (!obj) throw Exception(u"Invalid object reference");
      // The nearest class the program knows stands for the object's own class.
      typeName = obj->ClassName();
      for (TClass k = obj->ClassType(); k; k = k->ClassParent())
        if (FProgram->FindClass(k->ClassName())) {
          typeName = k->ClassName();
          break;
        }
    }
  }
  if (indexed) {
    // The bracket gets no item of its own. For Items[0] the "[" item is removed, and the index
    // expression that follows is attached to Items, which is again the last item.
    p->FFlag = true;
    D->Remove(Item);
    delete Item;
    FErrorPos = p->FSourcePos;
    if (t != u"[") throw Exception(u"Index required");
  } else if (typ == zvtString || typ == zvtChar) {
    if (t != u"[") throw Exception(u"Strings doesn't have properties or methods");
    Item->FRef = FindIdentifier(Prog, u"__StringHelper");
  } else if (typ == zvtClass) {
    ResolveMemberOfClass(Item, r, typeName, t);
  } else if (typ == zvtArray) {
    Item->FRef = r->FRefItem;
    if (!Item->FRef) throw Exception(u"Array type required");
  } else {
    throw Exception(u"Array type required");
  }
  return false;
}

// Only a class or Variant value can be freed. Free is taken from TObject, which serves any class,
// and it is added to D before the null test so that D already owns it when the exception is
// thrown.
void TzsILParser::AddFreeCall(TzsDesignator* D) {
  TzsCustomVariable* last = D->GetItem(D->Count() - 1)->FRef;
  if (last->FTyp != zvtClass && last->FTyp != zvtVariant) throw Exception(u"Class type required");
  TzsClassVariable* obj = FindClassOrFail(u"TObject");
  auto* free = new TzsDesignatorItem;
  free->FRef = obj->Find(u"Free");
  D->Add(free);
  if (!free->FRef) throw Exception(u"Class type required");
}

// Swaps the general designator for the class that suits its kind; other kinds come back unchanged.
// FKind must be settled, so this runs after Finalize.
std::unique_ptr<TzsDesignator> TzsILParser::Specialize(std::unique_ptr<TzsDesignator> D, TzsScript* Prog) {
  std::unique_ptr<TzsDesignator> result;
  switch (D->FKind) {
    case dkVariable:
      result = std::make_unique<TzsVariableDesignator>(Prog);
      break;
    case dkStringArray:
      result = std::make_unique<TzsStringDesignator>(Prog);
      break;
    case dkArray:
      result = std::make_unique<TzsArrayDesignator>(Prog);
      break;
    default:
      return D;
  }
  result->Borrow(D.get());
  return result;
}

// Checks each item's arguments against its declaration and fills in the missing ones from the
// defaults. With three parameters of which one is required, a call with one argument gets two
// more. Afterwards every checked item has exactly as many arguments as parameters.
void TzsILParser::CheckArguments(TzsDesignator* D) {
  for (Integer i = 0; i < D->Count(); ++i) {
    TzsDesignatorItem* item = D->GetItem(i);
    FErrorPos = item->FSourcePos;
    TzsCustomVariable* ref = item->FRef;
    if (!ref || dynamic_cast<TzsDesignator*>(ref)) continue;
    if (item->Count() < ref->GetNumberOfRequiredParams()) throw Exception(u"Not enough actual parameters");
    if (item->Count() > ref->Count()) throw Exception(u"Too many actual parameters");
    for (Integer k = item->Count(); k < ref->Count(); ++k) {
      auto* e = new TzsExpression(FProgram);
      item->Add(e);
      e->AddConst(ref->GetParam(k)->FDefValue);
      e->Finalize();
    }
    for (Integer k = 0; k < item->Count(); ++k) {
      TzsCustomExpression* arg = item->GetItem(k);
      // Moves the error position to the argument itself, so a type mismatch is reported there and
      // not at the routine's name.
      if (!arg->FSourcePos.empty()) FErrorPos = arg->FSourcePos;
      CheckTypes(ref->GetParam(k), arg);
    }
  }
}

// Builds a chain from node children, each resolved against the one before. An expr is an argument
// or index of the latest item, so for a, b, expr the value goes to b.
TzsDesignator* TzsILParser::DoDesignator(TzsXMLItem* xi, TzsScript* Prog, TzsEmitOp EmitOp) {
  auto d = std::make_unique<TzsDesignator>(Prog);
  for (Integer ci = 0; ci < xi->GetCount(); ++ci) {
    TzsXMLItem* c = xi->GetItem(ci);
    NoteErrorPos(c);
    const String t = TextOf(c);
    const String& name = c->GetNameInLowerCase();
    if (name == u"node") {
      auto* item = new TzsDesignatorItem;
      item->FSourcePos = FErrorPos;
      // Added before it is resolved, because the resolvers find the previous item by counting back
      // from the end of the chain.
      d->Add(item);
      const bool lateBound = d->Count() == 1 ? ResolveFirstNode(xi, Prog, d.get(), item, t, EmitOp)
                                             : ResolveMemberNode(xi, Prog, d.get(), item, t);
      // A late-bound designator is returned as it is; its remaining nodes are in the saved XML
      // copy.
      if (lateBound) return d.release();
    } else if (name == u"expr") {
      if (d->Count() == 0) throw Exception(u"Identifier expected");
      TzsDesignatorItem* last = d->GetItem(d->Count() - 1);
      last->Add(BuildExpression(c, Prog));
    } else if (name == u"addr") {
      // An addr yields the name of the following identifier as a read-only string. It uses up both
      // children, hence the exact count and the break.
      if (xi->GetCount() != 2) throw Exception(u"Variable required");
      auto* item = new TzsDesignatorItem;
      d->Add(item);
      NoteErrorPos(xi->GetItem(1));
      item->FSourcePos = FErrorPos;
      auto* s = new TzsStringVariable(String(), zvtString, String());
      s->FStr = TextOf(xi->GetItem(1));
      s->FIsReadOnly = true;
      Prog->Add(String(), s);
      item->FRef = s;
      break;
    }
  }
  if (d->Count() == 0) throw Exception(u"Identifier expected");
  // The order matters: Free must be in the chain before Finalize, Specialize needs the finished
  // kind, and arguments are checked on the designator that is returned.
  if (EmitOp == emFree) AddFreeCall(d.get());
  d->Finalize();
  d = Specialize(std::move(d), Prog);
  CheckArguments(d.get());
  return d.release();
}
