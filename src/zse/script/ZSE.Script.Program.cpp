/*
 * Holds the run-time side of a script program: its named items, the routines, helpers and classes
 * among them, the handles that stand for native objects, and the limits on a run. A program finds
 * names in its own entries and then in its parent's, so a routine's inner program sees the program
 * around it. Source text becomes IL and then statements; running those reads and writes items
 * through GetValue and SetValue. Objects travel through Variants as numbers from one process-wide
 * handle table, which drops tracked objects when they are removed. Modules and their items carry a
 * mark that lets Clear keep them while it removes the script's own.
 */
#include "zse/script/ZSE.Script.Program.h"

#include <algorithm>
#include <chrono>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zse/script/ZSE.Script.Compiler.h"
#include "zse/script/ZSE.Script.Designators.h"
#include "zse/script/ZSE.Script.Errors.h"
#include "zse/script/ZSE.Script.Limits.h"
#include "zse/script/ZSE.Script.Statements.h"
#include "zse/script/ZSE.Script.Tokenizer.h"
#include "zse/script/ZSE.Script.XML.h"

// --- TzsItemList

TzsItemList::~TzsItemList() { TzsItemList::Clear(); }

// The list is emptied before the first delete, so an item whose destructor calls Remove meets an
// empty list and cannot upset the loop.
void TzsItemList::Clear() {
  std::vector<TObject*> items;
  items.swap(FItems);
  for (TObject* item : items) delete item;
}

// Takes the item out without deleting it; the caller has it from then on. An item that is not in
// the list is ignored.
void TzsItemList::Remove(TObject* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it != FItems.end()) FItems.erase(it);
}

// --- TzsCustomVariable

TzsCustomVariable::TzsCustomVariable(const String& AName, TzsVarType ATyp, const String& ATypeName)
    : FName(AName), FTyp(ATyp), FTypeName(ATypeName), FUppercaseName(AnsiUpperCase(AName)) {}

Variant TzsCustomVariable::GetValue() { return FValue; }

// Writing to a read-only item is ignored without an error, so a value must be stored before the
// flag is set, as AddConst does.
void TzsCustomVariable::SetValue(const Variant& Value) {
  if (!FIsReadOnly) FValue = Value;
}

String TzsCustomVariable::GetFullTypeName() const { return ZsFullTypeName(FTyp, FTypeName); }

// Counts the parameters not marked optional, wherever they stand. For "a, b: Integer = 5" only b
// is optional, so the answer is 1.
Integer TzsCustomVariable::GetNumberOfRequiredParams() const {
  Integer n = 0;
  for (Integer i = 0; i < Count(); ++i)
    if (!GetParam(i)->FIsOptional) ++n;
  return n;
}

// --- variables

void TzsVariable::SetValue(const Variant& Value) {
  if (FIsReadOnly) return;
  // The value is converted to the declared type on the way in, so readers find that type whatever
  // was assigned. Types without a case here, such as Variant, class and array, keep the value as
  // it comes.
  switch (FTyp) {
    case zvtInt:
      FValue.SetInteger(Value.AsInteger());
      break;
    case zvtBool:
      FValue = Variant(Value.AsBoolean());
      break;
    case zvtFloat:
      // A date keeps its own Variant type in a float variable; turned into a plain double it would
      // no longer be known as a date.
      if (Value.VarType() == varDate)
        FValue = Value;
      else
        FValue.SetDouble(Value.AsDouble());
      break;
    case zvtString:
      FValue = Variant(Value.AsString());
      break;
    case zvtInt64:
      FValue = Variant(static_cast<long long>(Value.AsInt64()));
      break;
    default:
      FValue = Value;
  }
}

// The text lives in FStr, not in FValue. Code that reaches for FValue directly must leave string
// variables out, as TzsArrayHelper::GetValue does.
void TzsStringVariable::SetValue(const Variant& Value) {
  if (!FIsReadOnly) FStr = Value.AsString();
}

// --- routines

TzsProcVariable::TzsProcVariable(const String& AName, TzsVarType ATyp, const String& ATypeName, TzsScript* AParent,
                                 bool AIsFunc)
    : TzsCustomVariable(AName, ATyp, ATypeName), FIsFunc(AIsFunc) {
  // Makes the inherited SetValue ignore assignments to the routine itself; a function's value goes
  // through its Result variable instead.
  FIsReadOnly = true;
  // The routine has a program of its own for its local names. The parent link lets lookups go on
  // into the surrounding program when a name is not local.
  FProgram = new TzsScript(nullptr);
  FProgram->SetParent(AParent);
  if (AIsFunc) {
    TzsVariable* result = ATyp == zvtString || ATyp == zvtChar ? new TzsStringVariable(u"Result", ATyp, ATypeName)
                                                               : new TzsVariable(u"Result", ATyp, ATypeName);
    // FRefItem only points at Result. The inner program owns it and deletes it with its other
    // entries.
    FRefItem = result;
    FProgram->Add(u"Result", result);
  }
}

TzsProcVariable::~TzsProcVariable() {
  // The parameters are entered in the own program too; take them out before it goes.
  for (TObject* param : FItems) FProgram->Extract(param);
  // The inner program deletes whatever is still entered in it, Result included. The parameters
  // were extracted above, so the Clear that follows is the one place that deletes them.
  delete FProgram;
  TzsItemList::Clear();
}

// Runs the routine's statements and answers Result, or Null for a procedure. The parameters must
// have their values before the call, since none are passed here.
Variant TzsProcVariable::GetValue() {
  TzsRunLimits::EnterCall();
  // A recursive call finds the flag already set. Restoring the old value, rather than clearing it,
  // keeps the outer call marked as executing when the inner one returns.
  const bool wasExecuting = FExecuting;
  FExecuting = true;
  struct TLeave {
    TzsProcVariable* Self;
    bool Was;
    ~TLeave() {
      Self->FProgram->FExitCalled = false;
      Self->FExecuting = Was;
      TzsRunLimits::LeaveCall();
    }
  } leave{this, wasExecuting};
  // Result belongs to the routine and not to one call, so it is reset here; otherwise a function
  // that assigns nothing would answer with the value of its last run.
  if (FIsFunc) FRefItem->SetValue(Variant());
  // An exit flag left standing must not reach a new run. TLeave clears it again afterwards, also
  // when a statement throws.
  FProgram->FExitCalled = false;
  FProgram->GetStatement()->Execute();
  if (FIsFunc) return FRefItem->GetValue();
  return Null();
}

// --- helpers

TObject* TzsCustomHelper::ParentObject() const {
  // A helper used without an object has a clear parent value, and its handler then gets null. Any
  // other value must be a valid handle, or ObjectOf raises.
  if (VarIsClear(FParentValue)) return nullptr;
  return TzsObjectHandles::ObjectOf(FParentValue);
}

TzsArrayHelper::TzsArrayHelper(const String& AName, Integer ADimensions, TzsVarType ATyp, const String& ATypeName)
    : TzsCustomHelper(AName, ATyp, ATypeName) {
  // With -1 the number of dimensions is open: one index is required and two more may follow. A
  // given number makes exactly that many indexes, all required.
  if (ADimensions == -1) {
    Add(new TzsParamItem(u"i0", zvtInt64, String(), false, false));
    Add(new TzsParamItem(u"i1", zvtInt64, String(), true, false));
    Add(new TzsParamItem(u"i2", zvtInt64, String(), true, false));
  } else {
    for (Integer i = 0; i < ADimensions; ++i)
      Add(new TzsParamItem(u"i" + IntToStr(i), zvtInt64, String(), false, false));
  }
}

namespace {

// Arrays of several dimensions are arrays of arrays.
Integer ArrayIndexCount(TzsCustomVariable* Helper) {
  // Answers the position after the last index that has a value. With i0 = 2, i1 = 5 and i2 clear
  // the result is 2, so optional indexes must be clear when they are not used.
  Integer n = 0;
  for (Integer i = 0; i < Helper->Count(); ++i)
    if (!VarIsClear(Helper->GetParam(i)->FValue)) n = i + 1;
  return n;
}

// Writes one element by working on a copy of each inner array and storing it back on the way out.
// For A[1, 2] := 7, level 0 copies A[1], level 1 puts 7 at index 2 of the copy, and the copy then
// replaces A[1]. Without that last store the change would be lost.
void SetNested(Variant& Array, TzsCustomVariable* Helper, Integer Level, Integer Levels, const Variant& Value) {
  const Integer index = Helper->GetParam(Level)->FValue.AsInteger();
  if (Level + 1 == Levels) {
    Array.SetElement(index, Value);
    return;
  }
  Variant inner = Array.GetElement(index);
  SetNested(inner, Helper, Level + 1, Levels, Value);
  Array.SetElement(index, inner);
}

}  // namespace

Variant TzsArrayHelper::GetValue() {
  const Integer levels = ArrayIndexCount(this);
  if (levels == 0) return Null();
  // A variable's array is read in place rather than copied whole.
  Variant holder;
  const Variant* cur;
  if (FParentRef && dynamic_cast<TzsVariable*>(FParentRef) && !dynamic_cast<TzsStringVariable*>(FParentRef)) {
    cur = &FParentRef->FValue;
  } else {
    // The cursor points into this holder while the loop below goes down the levels, so the holder
    // must live until the element has been copied out by the return.
    holder = FParentRef ? FParentRef->GetValue() : FParentValue;
    cur = &holder;
  }
  for (Integer i = 0; i < levels; ++i) cur = &cur->GetElement(GetParam(i)->FValue.AsInteger());
  return *cur;
}

// Without a parent variable there is nowhere to store the element, and without an index there is
// no element; both cases do nothing. A parent that holds no array raises.
void TzsArrayHelper::SetValue(const Variant& Value) {
  if (!FParentRef) return;
  const Integer levels = ArrayIndexCount(this);
  if (levels == 0) return;
  // Write into the parent variable's own array.
  Variant& target = FParentRef->FValue;
  if (!target.IsArray()) throw EVariantNotAnArrayError(u"Variant is not an array");
  SetNested(target, this, 0, levels, Value);
}

TzsStringHelper::TzsStringHelper() : TzsCustomHelper(u"__StringHelper", zvtChar, String()) {
  Add(new TzsParamItem(u"Index", zvtInt, String(), false, false));
}

// Script strings count from 1, so index 2 of "abc" reads s[1] and gives "b". An index below 1 or
// past the end gives an empty string, not an error.
Variant TzsStringHelper::GetValue() {
  const String s = FParentValue.AsString();
  const Integer index = GetParam(0)->FValue.AsInteger();
  if (index < 1 || index > static_cast<Integer>(s.size())) return Variant(String());
  return Variant(String(1, s[static_cast<size_t>(index - 1)]));
}

// Changes one character in a copy of the text and assigns the whole string to the parent variable.
// Only the first character of the value counts: "abc" at index 2 with "xy" becomes "axc". An index
// out of range or an empty value changes nothing.
void TzsStringHelper::SetValue(const Variant& Value) {
  String s = FParentValue.AsString();
  const Integer index = GetParam(0)->FValue.AsInteger();
  const String v = Value.AsString();
  if (index < 1 || index > static_cast<Integer>(s.size()) || v.empty()) return;
  s[static_cast<size_t>(index - 1)] = v[0];
  if (FParentRef) FParentRef->SetValue(Variant(s));
}

Variant TzsPropertyHelper::GetValue() {
  if (!OnGetValue) return Null();
  Variant v = OnGetValue(ParentObject(), this);
  // A getter may answer a Boolean property with a number: 0 becomes False and another number True.
  // Null passes through, so a missing value is not taken for False.
  if (FTyp == zvtBool && !v.IsNull() && v.VarType() != varBoolean) v = Variant(!(v == Variant(0)));
  return v;
}

// A read-only property, or one without a setter, ignores the assignment silently.
void TzsPropertyHelper::SetValue(const Variant& Value) {
  if (FIsReadOnly || !OnSetValue) return;
  OnSetValue(ParentObject(), Value, this);
}

// --- method declarations

namespace {

// Reads a declaration such as "function F(a, b: Integer; var c: string): Boolean" into the item's
// name, type and parameters. Text that ends early or breaks the pattern just ends the parsing, and
// the parameters read up to then stay. Type names are looked up in Program as they are met, so
// those types must be added first.
void ParseMethodSyntax(TzsCustomVariable* Item, const String& Syntax, const TzsScript* Program) {
  TzsParser p;
  p.SetText(Syntax);
  String kind = p.GetWord();
  if (SameText(kind, u"macro")) {
    Item->FIsMacro = true;
    kind = p.GetWord();
  }
  const bool isFunc = SameText(kind, u"function");
  Item->FName = p.GetWord();
  Item->FUppercaseName = AnsiUpperCase(Item->FName);
  String resultType;
  if (isFunc) {
    // Parameters have colons of their own, so the result type is taken after the last one.
    const size_t colon = Syntax.rfind(u':');
    if (colon != String::npos) {
      TzsParser rp;
      rp.SetText(Syntax.substr(colon + 1));
      resultType = rp.GetWord();
    }
    Item->FTyp = StrToVarType(resultType, Program);
    Item->FTypeName = resultType;
  } else {
    // A procedure gives no value: as a class of no name it fits nothing but a Variant.
    Item->FTyp = zvtClass;
    Item->FTypeName.clear();
  }
  p.SkipSpaces();
  if (p.GetChar() != u"(") return;
  for (;;) {
    // The modifier holds for one group of names. In "var a, b: Integer; c: Integer" both a and b
    // are passed by reference and c is not.
    bool isVar = false;
    std::vector<String> names;
    for (;;) {
      p.SkipSpaces();
      // Ends the loop when the text runs out before a colon or a closing bracket.
      if (p.GetPosition() > p.GetSize()) return;
      const String ch = p.GetChar();
      if (ch == u":") break;
      if (ch == u")") return;
      if (ch == u",") continue;
      if (!ch.empty()) continue;
      const String w = p.GetWord();
      if (w.empty()) {
        p.SetPosition(p.GetPosition() + 1);
        // Steps over a character that is neither a sign nor the start of a word; without this the
        // loop would stay on it for ever.
        continue;
      }
      if (SameText(w, u"var"))
        isVar = true;
      else if (!SameText(w, u"const"))
        names.push_back(w);
    }
    const String typeName = p.GetWord();
    Variant def = Null();
    p.SkipSpaces();
    const Integer save = p.GetPosition();
    if (p.GetChar() == u"=") {
      // A default may be a number, a quoted string, a negative number or a name, tried in that
      // order. The minus is read apart from its digits and joined to them again.
      String text = p.GetNumber();
      if (text.empty()) text = p.GetString();
      if (text.empty()) {
        p.SkipSpaces();
        const Integer minus = p.GetPosition();
        if (p.GetChar() == u"-") {
          const String n = p.GetNumber();
          if (!n.empty())
            text = u"-" + n;
          else
            p.SetPosition(minus);
        }
      }
      if (!text.empty()) {
        def = ParseConstValue(text);
      } else {
        const String name = p.GetWord();
        // A named default is read now, while the declaration is parsed, so the name must already
        // exist and later changes to it have no effect. An unknown name gives Null, which leaves
        // the parameter required.
        TzsCustomVariable* found = Program ? Program->Find(name) : nullptr;
        def = found ? found->GetValue() : Null();
      }
    } else {
      // The character just read was no equals sign; it goes back, since the separator check below
      // needs it.
      p.SetPosition(save);
    }
    const TzsVarType typ = StrToVarType(typeName, Program);
    for (size_t i = 0; i < names.size(); ++i) {
      // A default belongs to the last name of its group. "a, b: Integer = 5" makes b optional with
      // 5 and leaves a required.
      const bool last = i + 1 == names.size();
      auto* param = new TzsParamItem(names[i], typ, typeName, last && !def.IsNull(), isVar);
      if (last) param->FDefValue = def;
      Item->Add(param);
    }
    p.SkipSpaces();
    const String sep = p.GetChar();
    // Only a semicolon leads to another group; the closing bracket, or anything else, ends the
    // list.
    if (sep != u";") return;
  }
}

}  // namespace

TzsMethodHelper::TzsMethodHelper(const String& ASyntax, TzsScript* AProgram)
    : TzsCustomHelper(String(), zvtVariant, String()), FSyntax(ASyntax) {
  ParseMethodSyntax(this, ASyntax, AProgram);
}

Variant TzsMethodHelper::GetValue() {
  if (!OnCall) return Variant(0);
  return OnCall(ParentObject(), this);
}

// Being static, the Null outlives the call, so the reference handed out stays valid.
const Variant& TzsMethodHelper::NullParam() {
  static const Variant null = Null();
  return null;
}

void TzsMethodHelper::SetVParam(Integer Index, const Variant& Value) {
  if (Index >= 0 && Index < Count()) GetParam(Index)->FValue = Value;
}

Variant TzsIndexedMethodHelper::GetValue() {
  if (!OnGetValue) return Variant(0);
  return OnGetValue(ParentObject(), this);
}

void TzsIndexedMethodHelper::SetValue(const Variant& Value) {
  if (OnSetValue) OnSetValue(ParentObject(), Value, this);
}

// --- classes

TzsClassVariable::TzsClassVariable(TClass AClassRef, const String& AAncestor)
    : TzsCustomVariable(String(), zvtClass, String()), FAncestor(AAncestor), FClassRef(AClassRef) {
  // The one optional argument decides what using the class name means: with a value it is a type
  // cast, without one it creates an object.
  Add(new TzsParamItem(String(), zvtVariant, String(), true, false));
}

TzsClassVariable::~TzsClassVariable() = default;

Variant TzsClassVariable::GetValue() {
  TzsParamItem* arg = GetParam(0);
  Variant v = arg->FValue;
  // The argument is taken out before anything can throw. Left in place, it would turn the next
  // plain use of the class into a cast of the old object.
  arg->FValue = Null();
  if (!v.IsNull()) {
    // A type cast: the object must be of this class.
    TzsObjectHandles::ObjectOf(v, FClassRef);
    return v;
  }
  // A factory goes before the class reference, so it also serves abstract classes and classes
  // known by name alone. Without it, both of these raise.
  if (FFactory) return Variant(static_cast<long long>(TzsObjectHandles::HandleOf(FFactory())));
  if (!FClassRef || FClassRef->IsAbstract())
    throw EZScriptObjectError(u"Class %s cannot be created by a script", {FName});
  // Components are created through their constructor with an owner, here null, so no owner will
  // free the new object.
  TObject* obj = FClassRef->InheritsFrom(TComponent::StaticClass())
                     ? static_cast<TObject*>(FClassRef->Create<TComponent>(static_cast<TComponent*>(nullptr)))
                     : FClassRef->Create<TObject>();
  return Variant(static_cast<long long>(TzsObjectHandles::HandleOf(obj)));
}

// Rewrites the declaration as a function so that AddMethod can parse it: "constructor Create(A:
// Integer);" becomes "function Create(A: Integer): Constructor". The first word is dropped
// whatever it is, and trailing semicolons and blanks must go before the result type is added.
TzsMethodHelper* TzsClassVariable::AddConstructor(const String& Syntax, TzsCallMethodEvent Handler) {
  const size_t blank = Syntax.find(u' ');
  String rest = blank == String::npos ? String() : Syntax.substr(blank + 1);
  while (!rest.empty() && (rest.back() == u';' || rest.back() <= 32)) rest.pop_back();
  return AddMethod(u"function " + rest + u": Constructor", std::move(Handler));
}

TzsMethodHelper* TzsClassVariable::AddMethod(const String& Syntax, TzsCallMethodEvent Handler) {
  auto* m = new TzsMethodHelper(Syntax, FProgram);
  m->OnCall = std::move(Handler);
  m->FClassRef = this;
  FMembers.Add(m);
  return m;
}

TzsPropertyHelper* TzsClassVariable::AddProperty(const String& AName, const String& ATypeName, TzsGetValueEvent Getter,
                                                 TzsSetValueEvent Setter) {
  auto* p = new TzsPropertyHelper(AName, StrToVarType(ATypeName, FProgram), ATypeName);
  p->FClassRef = this;
  // Tested before the move below, which may leave Setter empty. A property without a setter is
  // read-only.
  p->FIsReadOnly = !Setter;
  p->OnGetValue = std::move(Getter);
  p->OnSetValue = std::move(Setter);
  FMembers.Add(p);
  return p;
}

// Builds a function declaration from the list of index types and lets the method parser read it.
// "Integer, string" gives the parameters "p0: Integer; p1: string".
TzsIndexedMethodHelper* TzsClassVariable::AddIndexProperty(const String& AName, const String& ParamTypes,
                                                           const String& ATypeName, TzsGetValueEvent Getter,
                                                           TzsSetValueEvent Setter) {
  String params;
  Integer index = 0;
  size_t start = 0;
  // The test includes the end of the text so that the last type, which has no comma after it, is
  // handled too. Empty pieces are skipped and use up no parameter number.
  while (start <= ParamTypes.size()) {
    size_t comma = ParamTypes.find(u',', start);
    if (comma == String::npos) comma = ParamTypes.size();
    const String type = Trim(StringView(ParamTypes).substr(start, comma - start));
    if (!type.empty()) {
      if (!params.empty()) params += u"; ";
      params += u"p" + IntToStr(index++) + u": " + type;
    }
    start = comma + 1;
  }
  auto* m = new TzsIndexedMethodHelper(u"function " + AName + u"(" + params + u"): " + ATypeName, FProgram);
  m->FClassRef = this;
  m->FIsReadOnly = !Setter;
  m->OnGetValue = std::move(Getter);
  m->OnSetValue = std::move(Setter);
  FMembers.Add(m);
  return m;
}

// Searches this class from the newest member back, then its ancestors, so a later member hides an
// earlier one of that name and a class hides its ancestors. Ancestors are linked by name, which
// could form a circle; the guard stops after 64 classes.
TzsCustomHelper* TzsClassVariable::Find(StringView AName) const {
  const TzsClassVariable* cls = this;
  for (Integer guard = 0; cls && guard < 64; ++guard) {
    for (Integer i = cls->GetMembersCount() - 1; i >= 0; --i)
      if (SameText(cls->GetMember(i)->FName, AName)) return cls->GetMember(i);
    if (cls->FAncestor.empty() || !cls->FProgram) return nullptr;
    cls = cls->FProgram->FindClass(cls->FAncestor);
  }
  return nullptr;
}

// A class counts as its own descendant. Names are compared as well as pointers, so two class items
// of one name, entered in different programs, match.
bool TzsClassVariable::InheritsFromClass(const TzsClassVariable* AClass) const {
  const TzsClassVariable* cls = this;
  for (Integer guard = 0; cls && guard < 64; ++guard) {
    if (cls == AClass || SameText(cls->FName, AClass->FName)) return true;
    if (cls->FAncestor.empty() || !cls->FProgram) return false;
    cls = cls->FProgram->FindClass(cls->FAncestor);
  }
  return false;
}

// --- TzsScript

TzsScript::TzsScript(TComponent* AOwner) : TComponent(AOwner), FStatement(new TzsStatement(this, String())) {}

TzsScript::~TzsScript() {
  Clear();
  ClearRTTI();
  // The entries are moved out before they are deleted, so an item that searches this program from
  // its destructor finds nothing instead of a dead neighbour. Deletion runs from the newest to the
  // oldest.
  std::vector<TEntry> entries;
  entries.swap(FEntries);
  FIndex.clear();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) delete it->Item;
  delete FStatement;
}

// Enters the item, which the program then owns, under its upper-case name. A name may be entered
// more than once. The current FAddedBy mark is copied to the variable and later decides whether
// Clear or ClearRTTI removes it.
void TzsScript::Add(const String& Name, TObject* Item) {
  if (auto* v = dynamic_cast<TzsCustomVariable*>(Item)) v->FAddedBy = FAddedBy;
  String key = AnsiUpperCase(Name);
  // Must come before the push below: the size at this moment is the position the new entry will
  // take. The key is also moved away there.
  FIndex[key].push_back(FEntries.size());
  FEntries.push_back({std::move(key), Item});
}

// Gives the item back to the caller without deleting it. Erasing an entry shifts the positions of
// those after it, so the index is rebuilt.
void TzsScript::Extract(TObject* Item) {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Item == Item) {
      FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
      Reindex();
      return;
    }
}

void TzsScript::Reindex() {
  FIndex.clear();
  for (size_t i = 0; i < FEntries.size(); ++i) FIndex[FEntries[i].Key].push_back(i);
}

// Splits the entries into those to delete and those to keep, each group in its old order. The
// program is consistent again before the first delete, so destructors that look up names see only
// the kept items.
void TzsScript::RemoveEntries(const std::function<bool(TObject*)>& Which) {
  std::vector<TObject*> doomed;
  std::vector<TEntry> kept;
  for (TEntry& e : FEntries) {
    if (Which(e.Item))
      doomed.push_back(e.Item);
    else
      kept.push_back(std::move(e));
  }
  FEntries.swap(kept);
  Reindex();
  // Routines first: their programs may refer to other items while they go.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
}

// Removes what a script added and keeps the modules and the items they registered, so the program
// can compile another script without AddRTTI. The statements go first, as they may refer to the
// items.
void TzsScript::Clear() {
  FStatement->Clear();
  RemoveEntries([](TObject* item) {
    if (dynamic_cast<TzsRTTIModule*>(item)) return false;
    auto* v = dynamic_cast<TzsCustomVariable*>(item);
    return !(v && v->FAddedBy == ZsAddedByRTTI);
  });
}

// The counterpart of Clear: it takes out just the modules and their marked items. Resetting the
// flag lets AddRTTI fill the program again.
void TzsScript::ClearRTTI() {
  if (!FRTTIAdded) return;
  RemoveEntries([](TObject* item) {
    if (dynamic_cast<TzsRTTIModule*>(item)) return true;
    auto* v = dynamic_cast<TzsCustomVariable*>(item);
    return v && v->FAddedBy == ZsAddedByRTTI;
  });
  FRTTIAdded = false;
}

// The newest entry of a name wins. Entries that are no variables, such as the modules entered
// under an empty name, are passed over.
TzsCustomVariable* TzsScript::FindLocal(StringView Name) const {
  auto it = FIndex.find(AnsiUpperCase(Name));
  if (it == FIndex.end()) return nullptr;
  for (auto i = it->second.rbegin(); i != it->second.rend(); ++i)
    if (auto* v = dynamic_cast<TzsCustomVariable*>(FEntries[*i].Item)) return v;
  return nullptr;
}

// The nearest program wins, so a routine's local name hides the same name outside.
TzsCustomVariable* TzsScript::Find(StringView Name) const {
  for (const TzsScript* p = this; p; p = p->FParent)
    if (TzsCustomVariable* v = p->FindLocal(Name)) return v;
  return nullptr;
}

// The nearest item of the name decides: if it is no class, the answer is null even when an outer
// program has a class of that name.
TzsClassVariable* TzsScript::FindClass(StringView Name) const { return dynamic_cast<TzsClassVariable*>(Find(Name)); }

// Works in two steps: the source becomes an IL document, and that document becomes this program's
// items and statements. SetILCode takes the second step alone, on a stored document.
void TzsScript::Compile() {
  TzsILParser parser(this);
  parser.MakeILScript(FSourceCode);
  parser.ParseILScript();
}

// Runs only the top-level statements marked as initializers, in their order, and leaves the others
// alone.
void TzsScript::RunInitializers() {
  for (Integer i = 0; i < FStatement->Count(); ++i)
    if (FStatement->GetChild(i)->FInitializer) FStatement->GetChild(i)->Execute();
}

// The document passes to the caller, who must delete it. The program gets no statements from this,
// as ParseILScript is not called.
TzsXMLDocument* TzsScript::GetILCode() {
  TzsILParser parser(this);
  parser.MakeILScript(FSourceCode);
  return parser.TakeILScript();
}

void TzsScript::GetILCode(TStream* Stream) {
  std::unique_ptr<TzsXMLDocument> doc(GetILCode());
  doc->SaveToBinaryStream(Stream);
}

void TzsScript::SetILCode(TStream* Stream) {
  TzsILParser parser(this);
  parser.GetILScript()->LoadFromStream(Stream);
  parser.ParseILScript();
}

// Find looks through the parents too, so a name taken in an outer program also makes this do
// nothing.
void TzsScript::AddType(const String& Name, TzsVarType ParentType) {
  if (Find(Name)) return;
  Add(Name, new TzsTypeVariable(Name, ParentType, String()));
}

// Answers null when the name is taken, so callers must check before adding members.
TzsClassVariable* TzsScript::AddClass(TClass AClass, const String& Ancestor) {
  if (!AClass || Find(AClass->ClassName())) return nullptr;
  auto* cls = new TzsClassVariable(AClass, Ancestor);
  cls->FName = AClass->ClassName();
  cls->FUppercaseName = AnsiUpperCase(cls->FName);
  cls->FTypeName = cls->FName;
  cls->FProgram = this;
  // The default property is copied at this moment. The ancestor must therefore be added, with its
  // default property set, before its descendants.
  if (TzsClassVariable* anc = FindClass(Ancestor)) cls->FDefProperty = anc->FDefProperty;
  Add(cls->FName, cls);
  return cls;
}

// A class known by name alone has no native class behind it: a cast checks only that the handle is
// valid, and creation needs a factory.
TzsClassVariable* TzsScript::AddClass(const String& ClassName, const String& Ancestor) {
  if (Find(ClassName)) return nullptr;
  auto* cls = new TzsClassVariable(nullptr, Ancestor);
  cls->FName = ClassName;
  cls->FUppercaseName = AnsiUpperCase(ClassName);
  cls->FTypeName = ClassName;
  cls->FProgram = this;
  if (TzsClassVariable* anc = FindClass(Ancestor)) cls->FDefProperty = anc->FDefProperty;
  Add(ClassName, cls);
  return cls;
}

void TzsScript::AddConst(const String& Name, const String& TypeName, const Variant& Value) {
  if (Find(Name)) return;
  auto* v = new TzsVariable(Name, StrToVarType(TypeName, this), TypeName);
  v->SetValue(Value);
  // Set after the value, because SetValue ignores read-only variables.
  v->FIsReadOnly = true;
  Add(Name, v);
}

void TzsScript::AddVariable(const String& Name, const String& TypeName, const Variant& Value) {
  if (Find(Name)) return;
  const TzsVarType typ = StrToVarType(TypeName, this);
  TzsVariable* v = typ == zvtString || typ == zvtChar ? new TzsStringVariable(Name, typ, TypeName)
                                                      : new TzsVariable(Name, typ, TypeName);
  v->SetValue(Value);
  Add(Name, v);
}

// Unlike AddConst and AddVariable this does not look for an existing name; a second method of the
// same name hides the first in lookups.
TzsMethodHelper* TzsScript::AddMethod(const String& Syntax, TzsCallMethodEvent Handler) {
  auto* m = new TzsMethodHelper(Syntax, this);
  m->OnCall = std::move(Handler);
  Add(m->FName, m);
  return m;
}

void TzsScript::AddRTTI() {
  if (FRTTIAdded) return;
  std::vector<TzsRTTIModuleFactory>* classes = RTTIModuleClasses();
  if (!classes) return;
  // While this mark is set, Add stamps it on each variable, so what the module factories register
  // is told apart from the script's items. It must be taken off on every way out.
  FAddedBy = ZsAddedByRTTI;
  try {
    for (TzsRTTIModuleFactory factory : *classes) Add(String(), factory(this));
  } catch (...) {
    FAddedBy = nullptr;
    // Set after a failure too, because ClearRTTI does nothing without it and the modules added so
    // far would stay.
    FRTTIAdded = true;
    throw;
  }
  FAddedBy = nullptr;
  FRTTIAdded = true;
}

// --- module classes and the shared program

namespace {
std::vector<TzsRTTIModuleFactory>* GModuleClasses = nullptr;
TzsScript* GGlobalProgram = nullptr;
// Keeps the module list and the shared program from being created anew by a late call after
// shutdown.
bool GFinalized = false;
}  // namespace

TzsRTTIModule* CreateBuiltInFunctions(TzsScript* Script);  // ZSE.Script.BuiltIns

// Creates the list on first use with the built-in functions at its head, so AddRTTI adds them
// before the other modules. After shutdown it answers null.
std::vector<TzsRTTIModuleFactory>* RTTIModuleClasses() {
  if (!GModuleClasses && !GFinalized) GModuleClasses = new std::vector<TzsRTTIModuleFactory>{&CreateBuiltInFunctions};
  return GModuleClasses;
}

// Registering a factory twice has no effect. A program that has already run AddRTTI does not pick
// up a module registered later.
void RegisterRTTIModule(TzsRTTIModuleFactory Factory) {
  if (auto* list = RTTIModuleClasses())
    if (std::find(list->begin(), list->end(), Factory) == list->end()) list->push_back(Factory);
}

// The pointer is set before the modules are added, so a module that asks for the shared program
// while it is being created gets this one. Null after shutdown.
TzsScript* GlobalScriptProgram() {
  if (!GGlobalProgram && !GFinalized) {
    GGlobalProgram = new TzsScript(nullptr);
    GGlobalProgram->AddRTTI();
  }
  return GGlobalProgram;
}

void ZsRuntimeInitialize() {
  GFinalized = false;
  RTTIModuleClasses();
}

void ZsRuntimeFinalize() {
  // Comes first so that nothing destroyed below can bring the shared program or the list back. The
  // handles go last, so objects that die with the program can still release theirs.
  GFinalized = true;
  delete GGlobalProgram;
  GGlobalProgram = nullptr;
  delete GModuleClasses;
  GModuleClasses = nullptr;
  TzsObjectHandles::Clear();
}

// --- type helpers

TzsVarType StrToVarType(StringView TypeName, const TzsScript* Program) {
  // A name that is not found counts as a class, so a misspelt or not yet added type gives no error
  // here.
  TzsCustomVariable* item = Program ? Program->Find(TypeName) : nullptr;
  return item ? item->FTyp : zvtClass;
}

String ZsFullTypeName(TzsVarType Typ, const String& TypeName) {
  switch (Typ) {
    case zvtInt:
      return u"Integer";
    case zvtBool:
      return u"Boolean";
    case zvtFloat:
      return u"Extended";
    case zvtChar:
      return u"Char";
    case zvtString:
      return u"string";
    case zvtClass:
    case zvtEnum:
      return TypeName;
    case zvtArray:
      return u"array";
    case zvtInt64:
      return u"Int64";
    default:
      return u"Variant";
  }
}

// Left is the type that receives and Right the type that is given, and the order matters: an enum
// fits an Integer or a Float only as listed, and a class fits its ancestor but not the reverse.
// The nameless class of a procedure is found nowhere, so it fits only a Variant.
bool TypesCompatible(const TzsTypeRec& Left, const TzsTypeRec& Right, const TzsScript* Program) {
  const TzsVarType r = Right.Typ;
  switch (Left.Typ) {
    case zvtInt:
    case zvtInt64:
      return r == zvtInt || r == zvtFloat || r == zvtVariant || r == zvtEnum || r == zvtInt64;
    case zvtBool:
      return r == zvtBool || r == zvtVariant;
    case zvtFloat:
      return r == zvtInt || r == zvtFloat || r == zvtVariant || r == zvtInt64;
    case zvtChar:
    case zvtString:
      return r == zvtChar || r == zvtString || r == zvtVariant;
    case zvtClass: {
      if (r == zvtVariant) return true;
      if (r != zvtClass || !Program) return false;
      TzsClassVariable* left = Program->FindClass(Left.TypeName);
      TzsClassVariable* right = Program->FindClass(Right.TypeName);
      return left && right && right->InheritsFromClass(left);
    }
    case zvtArray:
      return r == zvtArray || r == zvtVariant;
    case zvtVariant:
      return true;
    case zvtEnum:
      return r == zvtInt || r == zvtVariant || r == zvtInt64 ||
             (r == zvtEnum && SameText(Left.TypeName, Right.TypeName));
    default:
      return false;
  }
}

bool AssignCompatible(const TzsCustomVariable* Variable, const TzsCustomVariable* Expression,
                      const TzsScript* Program) {
  // Mixing the two is accepted by TypesCompatible, but storing a Float in an Integer variable
  // would lose its fraction, so the assignment is refused.
  if (Variable->FTyp == zvtInt && Expression->FTyp == zvtFloat) return false;
  return TypesCompatible(Variable->GetTypeRec(), Expression->GetTypeRec(), Program);
}

// Turns constant text into the narrowest fitting value: quoted text into a string, whole numbers
// into Integer or, outside 32 bits, Int64, the rest into a float. 2147483647 stays an Integer and
// 2147483648 becomes an Int64. Text that is no number raises in StrToFloat.
Variant ParseConstValue(StringView Text) {
  if (!Text.empty() && Text[0] == u'\'') {
    if (Text.size() < 2) return Variant(String());
    return Variant(String(Text.substr(1, Text.size() - 2)));
  }
  Int64 i = 0;
  if (TryStrToInt64(Text, i)) {
    if (i >= INT32_MIN && i <= INT32_MAX) return Variant(static_cast<Integer>(i));
    return Variant(static_cast<long long>(i));
  }
  String s(Text);
  const size_t dot = s.find(u'.');
  // Scripts write a point, but StrToFloat expects the separator of the current format settings.
  // Where that is a comma, "1.5" must become "1,5".
  if (dot != String::npos) s[dot] = FormatSettings.DecimalSeparator;
  return Variant(StrToFloat(s));
}

bool ValidInt(StringView S) {
  Integer v;
  return TryStrToInt(S, v);
}

bool ValidFloat(StringView S) {
  Extended v;
  return TryStrToFloat(S, v);
}

bool ValidDate(StringView S) {
  TDateTime v;
  return TryStrToDate(S, v);
}

Integer DaysInMonth(Integer Year, Integer Month) {
  static const Integer days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) throw EConvertError(u"Invalid month: %d", {Month});
  // Century years are leap years only when 400 divides them: February has 29 days in 2000 and 28
  // in 1900.
  const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
  return days[Month - 1] + (Month == 2 && leap ? 1 : 0);
}

// --- handles

namespace {

struct THandleEntry {
  TObject* Object;
  bool Tracked;
};

class THandleListener;

// The two maps mirror each other and must change together. Numbering starts at 1 because 0 stands
// for null, and a number is not given out again while the table lives.
struct THandleTable {
  std::unordered_map<Int64, THandleEntry> ByHandle;
  std::unordered_map<TObject*, Int64> ByObject;
  Int64 Next = 1;
  IPtr<IZCLObjectRemoveNotify> Listener;
};

THandleTable* GHandles = nullptr;

class THandleListener : public TInterfacedObject, public IZCLObjectRemoveNotify {
 public:
  RTL_INTERFACES(TInterfacedObject, IZCLObjectRemoveNotify)
  void OnRemove(TObject* Object) override { TzsObjectHandles::Release(Object); }
};

THandleTable& Handles() {
  if (!GHandles) {
    GHandles = new THandleTable;
    GHandles->Listener = IPtr<IZCLObjectRemoveNotify>(Create<THandleListener>());
  }
  return *GHandles;
}

}  // namespace

// An object keeps one handle until it is released, so comparing handles compares objects.
Int64 TzsObjectHandles::HandleOf(TObject* Obj) {
  if (!Obj) return 0;
  THandleTable& t = Handles();
  auto it = t.ByObject.find(Obj);
  if (it != t.ByObject.end()) return it->second;
  bool tracked = false;
  // Only these objects can report their removal. The entry of any other object stays until Release
  // or Clear, so whoever frees such an object must release it first.
  if (dynamic_cast<TComponent*>(Obj) || dynamic_cast<IZCLObjectLinksSupport*>(Obj)) {
    TZCLObjectLinks::RegisterRemoveListener(Obj, t.Listener);
    tracked = true;
  }
  const Int64 h = t.Next++;
  t.ByHandle[h] = {Obj, tracked};
  t.ByObject[Obj] = h;
  return h;
}

// Handle 0 gives null even when a class is required. A handle that is no longer in the table
// raises, so a script holding a removed object gets an error and not an old pointer.
TObject* TzsObjectHandles::ObjectOf(Int64 Handle, TClass Required) {
  if (Handle == 0) return nullptr;
  THandleTable& t = Handles();
  auto it = t.ByHandle.find(Handle);
  if (it == t.ByHandle.end()) throw EZScriptObjectError(u"Invalid object reference");
  TObject* obj = it->second.Object;
  if (Required && !obj->InheritsFrom(Required))
    throw EZScriptObjectError(u"Invalid class typecast: %s is not %s", {obj->ClassName(), Required->ClassName()});
  return obj;
}

TObject* TzsObjectHandles::ObjectOf(const Variant& Value, TClass Required) {
  if (VarIsClear(Value)) return nullptr;
  // Only whole-number values can be handles; a string or a float raises here instead of being
  // converted to some number.
  if (!VarIsOrdinal(Value)) throw EZScriptObjectError(u"Invalid object reference");
  return ObjectOf(Value.AsInt64(), Required);
}

void TzsObjectHandles::Release(TObject* Obj) {
  if (!GHandles || !Obj) return;
  auto it = GHandles->ByObject.find(Obj);
  if (it == GHandles->ByObject.end()) return;
  // Read before the entries go, since it decides whether a listener must be taken off at the end.
  const bool tracked = GHandles->ByHandle[it->second].Tracked;
  GHandles->ByHandle.erase(it->second);
  GHandles->ByObject.erase(it);
  if (tracked) TZCLObjectLinks::UnregisterRemoveListener(GHandles->Listener, Obj);
}

bool TzsObjectHandles::IsKnown(TObject* Obj) { return GHandles && GHandles->ByObject.count(Obj) != 0; }

bool TzsObjectHandles::IsTracked(TObject* Obj) {
  if (!GHandles) return false;
  auto it = GHandles->ByObject.find(Obj);
  return it != GHandles->ByObject.end() && GHandles->ByHandle[it->second].Tracked;
}

// The listener is taken off every tracked object while the table still holds it; otherwise their
// later removal would still call it.
void TzsObjectHandles::Clear() {
  if (!GHandles) return;
  for (auto& [h, e] : GHandles->ByHandle)
    if (e.Tracked) TZCLObjectLinks::UnregisterRemoveListener(GHandles->Listener, e.Object);
  delete GHandles;
  GHandles = nullptr;
}

// --- run limits

thread_local Integer TzsRunLimits::FDepth = 0;
// An absolute time in milliseconds of the steady clock, separate for each thread; 0 means no time
// limit.
thread_local Int64 TzsRunLimits::FDeadline = 0;
thread_local Integer TzsRunLimits::FTick = 0;

namespace {
// The steady clock does not follow changes of the system time, so setting the clock cannot shorten
// or extend a run.
Int64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Nested calls are limited by count and by the stack that is left, whichever runs out first. The
// second test matters on threads with a small stack or for calls with large frames.
void TzsRunLimits::EnterCall() {
  if (FDepth >= ZsMaxCallDepth || ZsStackNearlyFull())
    throw EZScriptLimitError(String(), u"Stack overflow: too many nested calls");
  ++FDepth;
  Check();
}

// Answers the previous deadline, which is a point in time and not a duration: at 10000 a budget of
// 500 stores 10500. Passing the answer back in as milliseconds would set a wrong limit. Zero or
// less removes the limit.
Int64 TzsRunLimits::SetBudget(Int64 Milliseconds) {
  const Int64 previous = FDeadline;
  FDeadline = Milliseconds > 0 ? NowMs() + Milliseconds : 0;
  FTick = 0;
  return previous;
}

// Makes sense only while a deadline is set; with FDeadline at 0 any current time would count as
// late.
void TzsRunLimits::CheckSlow() {
  FTick = 0;
  if (NowMs() > FDeadline) throw EZScriptLimitError(String(), u"Script timed out");
}
