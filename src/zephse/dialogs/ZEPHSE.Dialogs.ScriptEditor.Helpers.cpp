/*
 * Supports script editing in four parts: recolouring an object's fonts and colours to the skin,
 * the Cut, Copy and Paste actions, code completion, and the custom variables script. Completion
 * works on plain text: the token before the cursor chooses what to offer, and after a dot the
 * designator is resolved from the script's declarations and then member by member through the
 * global script program. List building and insertion share the entry's kind number, which sets
 * both sort order and inserted text. The custom variables' source is held in one module-wide
 * string, which Apply replaces once a script has compiled.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"

#include <algorithm>
#include <functional>
#include <set>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.SourceEdit.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/script/ZSE.Script.Errors.h"
#include "zse/script/ZSE.Script.Program.h"

// ---- styling ----------------------------------------------------------------------------------

namespace {
// Maps a standard colour straight to a skin colour resource; colours not in the table get their
// lightness mixed instead.
struct TStyleColorEntry {
  TColor Color;
  const Char* ID;  // null: the colour stays
};
const TStyleColorEntry StyleColors[] = {
    {clBtnFace, u"Common.Colors.Background1"},   {clBtnText, u"Common.Colors.Text"},
    {clGrayText, u"EditBox.Colors.TextDisabled"}, {clHighlight, nullptr},
    {clHighlightText, nullptr},                   {clInfoBk, u"Hint.Colors.Background1"},
    {clInfoText, u"Hint.Colors.Text"},            {clSilver, u"EditBox.Colors.TextDisabled"},
    {clWindow, u"EditBox.Colors.Content"},        {clWindowText, u"EditBox.Colors.Text"},
};

Single Lightness(TColor Color) {
  Single h, s, l;
  TZCLColors::ColorToHSL(Color, h, s, l);
  return l;
}

// Reaches what Apply rewrites: fonts, and colour properties of the platform colour type that hold a
// colour, also inside owned objects that are not components.
void WalkColours(TObject* Object, std::set<TObject*>& Seen, const std::function<void(TFont*)>& OnFont,
                 const std::function<void(TObject*, PPropInfo, TColor)>& OnColour) {
  // Visiting an object once ends reference cycles and keeps Apply from remapping an already mapped
  // colour of a shared object.
  if (!Object || !Seen.insert(Object).second) return;
  // A font goes to its own callback whole, so its properties are not also treated as ordinary
  // colours.
  if (auto* font = dynamic_cast<TFont*>(Object)) {
    OnFont(font);
    return;
  }
  std::vector<PPropInfo> props;
  if (!TRTTI::GetPropList(Object, props)) return;
  for (PPropInfo prop : props) {
    if (prop->PropType == TypeInfoTColor()) {
      const TColor color = static_cast<TColor>(GetOrdProp(Object, prop));
      if (color == TColor(0x80000000) || color == clDefault || color == clNone) continue;
      OnColour(Object, prop, color);
    } else if (prop->PropType && prop->PropType->Kind == tkClass) {
      TObject* value = GetObjectProp(Object, prop);
      // Components are not entered, so a property that links to another control does not pull that
      // control into the walk; the starting object may itself be a component.
      if (value && !dynamic_cast<TComponent*>(value)) WalkColours(value, Seen, OnFont, OnColour);
    }
  }
}
}  // namespace

TColor TStylingHelper::StyleColor(const String& ID) {
  // An unknown ID or a resource of another kind gives clNone, which Apply takes as no skin colour.
  auto* color = dynamic_cast<TZCLResourceColor*>(
      TZCLRootResourceCollection::GetResource(ID, TZCLResourceColor::StaticClass(), nullptr));
  return color ? color->GetAsColor() : clNone;
}

// Not repeatable on its own result: with a dark skin white becomes dark, and a second run would
// mix that dark colour towards light again. Run the setters from Remember before applying once
// more.
void TStylingHelper::Apply(TObject* Object) {
  TColor background = StyleColor(u"EditBox.Colors.Content");
  TColor foreground = StyleColor(u"EditBox.Colors.Text");
  if (background == clNone) background = clWhite;
  if (foreground == clNone) foreground = clBlack;
  std::set<TObject*> seen;
  WalkColours(
      Object, seen, [&](TFont* Font) { Font->SetColor(foreground); },
      [&](TObject* Owner, PPropInfo Prop, TColor Color) {
        TColor mapped = CalculateColor(Color, background, foreground);
        for (const TStyleColorEntry& e : StyleColors)
          if (e.Color == Color) {
            mapped = e.ID ? StyleColor(e.ID) : Color;
            if (mapped == clNone) mapped = Color;
            break;
          }
        SetOrdProp(Owner, Prop, mapped);
      });
}

// Call before Apply, while the colours are still the original ones. The returned setters hold
// plain pointers to the objects, so they must not run after one of these is freed.
std::vector<std::function<void()>> TStylingHelper::Remember(TObject* Object) {
  std::vector<std::function<void()>> design;
  std::set<TObject*> seen;
  WalkColours(
      Object, seen,
      [&](TFont* Font) { design.push_back([Font, color = Font->GetColor()] { Font->SetColor(color); }); },
      [&](TObject* Owner, PPropInfo Prop, TColor Color) {
        design.push_back([Owner, Prop, Color] { SetOrdProp(Owner, Prop, Color); });
      });
  return design;
}

// Keeps hue and saturation and moves lightness between the two ends: with a background of 0.2 and
// a foreground of 0.9, white (1) becomes 0.2, black (0) becomes 0.9 and 0.5 becomes 0.5 * 0.2 +
// 0.5 * 0.9 = 0.55.
TColor TStylingHelper::CalculateColor(TColor Color, TColor Background, TColor Foreground) {
  Single h, s, l;
  TZCLColors::ColorToHSL(Color, h, s, l);
  const Single mixed = l * Lightness(Background) + (1 - l) * Lightness(Foreground);
  return TZCLColors::HSLToColor(h, s, mixed);
}

// ---- clipboard actions -------------------------------------------------------------------------

TSourceEditClipboardActions::TSourceEditClipboardActions(TComponent* AOwner, TActionList* Actions,
                                                         TCustomSourceEdit* Editor)
    : TComponent(AOwner), FEditor(Editor) {
  // Menu, items and actions are owned by AOwner, yet the actions call back into this object, so it
  // has to exist as long as they can fire.
  FMenu = Create<TPopupMenu>(AOwner);
  FMenu->SetName(u"pmContext");
  struct TEntry {
    const Char* Name;
    const Char* Caption;
    Char Key;
    void (TSourceEditClipboardActions::*Handler)(TObject*);
  } entries[] = {{u"acCut", u"Cut", u'X', &TSourceEditClipboardActions::CutExecute},
                 {u"acCopy", u"Copy", u'C', &TSourceEditClipboardActions::CopyExecute},
                 {u"acPaste", u"Paste", u'V', &TSourceEditClipboardActions::PasteExecute}};
  for (const TEntry& e : entries) {
    auto* action = Create<TAction>(AOwner);
    action->SetName(e.Name);
    action->SetCaption(LangGet(u"ZEPHSEScriptEditorForm", e.Name, e.Caption));
    action->SetShortCut(ShortCut(Word(e.Key), scCtrl));
    action->SetActionList(Actions);
    action->SetOnExecute(TNotifyEvent(this, e.Handler));
    action->OnUpdate = TNotifyEvent(this, &TSourceEditClipboardActions::Update);
    auto* item = Create<TMenuItem>(AOwner);
    item->SetAction(action);
    FMenu->GetItems()->Add(item);
    // Overwritten on each pass and left at the last entry, so Paste must stay last in the table
    // for Update to recognise it.
    FPaste = action;
  }
  Editor->SetPopupMenu(FMenu);
}

void TSourceEditClipboardActions::CutExecute(TObject*) { FEditor->CutToClipboard(); }
void TSourceEditClipboardActions::CopyExecute(TObject*) { FEditor->CopyToClipboard(); }
void TSourceEditClipboardActions::PasteExecute(TObject*) { FEditor->PasteFromClipboard(); }

void TSourceEditClipboardActions::Update(TObject* Sender) {
  static_cast<TAction*>(Sender)->SetEnabled(Sender == FPaste ? FEditor->CanPaste() : FEditor->GetSelAvail());
}

// ---- code completion --------------------------------------------------------------------------

namespace {
const Char* const KeywordList[] = {u"and",    u"as",     u"begin", u"case",   u"const", u"div",       u"do",
                                u"downto", u"else",   u"end",   u"except", u"finally", u"for",     u"function",
                                u"if",     u"in",     u"is",    u"mod",    u"nil",   u"not",       u"of",
                                u"on",     u"or",     u"procedure", u"record", u"repeat", u"set",   u"shl",
                                u"shr",    u"string", u"then",  u"to",     u"try",   u"type",      u"until",
                                u"var",    u"while",  u"with",  u"xor"};
// Stands between the name and the detail in an entry's display text only; the name used for
// insertion is kept without it.
const String Column = u"\\column{}";

void AddObject(TAutoCompleteList& List, std::set<String>& Names, TComponent* Component) {
  if (!Component || Component->GetName().empty()) return;
  // Names are compared without case and the first component wins, so a later one of the same name
  // is not listed again.
  if (!Names.insert(UpperCase(Component->GetName())).second) return;
  List.push_back({Component->GetName(), Component->GetName(), 1, nullptr});
}

void AddLayoutItems(TAutoCompleteList& List, std::set<String>& Names, TZSELayoutCustomItem* Item) {
  AddObject(List, Names, Item);
  for (Integer i = 0; i < Item->GetCount(); ++i) AddLayoutItems(List, Names, Item->GetItem(i));
}

// Every item of the global program, whatever registered it.
template <class F>
void EnumGlobal(F&& Proc) {
  TzsScript* global = GlobalScriptProgram();
  if (!global) return;
  for (Integer i = 0; i < global->Count(); ++i) Proc(global->GetItem(i));
}
}  // namespace

// Finds the word that decides what may follow. For "x := FindObject(" the bracket is dropped and
// FindObject returned; for "x: " the result is "x:", because a colon does not end a token, and
// GetFlags relies on that to offer types.
String TAutoCompleteHelper::PreviousToken(const String& Line, Integer Start) {
  Integer end = std::min<Integer>(Start, static_cast<Integer>(Line.size()));
  while (end > 0 && Line[size_t(end - 1)] == u' ') --end;
  if (end > 0 && (Line[size_t(end - 1)] == u'(' || Line[size_t(end - 1)] == u'.')) --end;
  while (end > 0 && Line[size_t(end - 1)] == u' ') --end;
  Integer begin = end;
  while (begin > 0) {
    const Char c = Line[size_t(begin - 1)];
    if (c <= u' ' || String(u"()[].,;").find(c) != String::npos) break;
    --begin;
  }
  return Line.substr(size_t(begin), size_t(end - begin));
}

// Refuses only after a dot with no designator before it: "12." fails because the word starts with
// a digit, "Box1." and "Items[0]." pass, and text without a dot before the cursor always passes.
bool TAutoCompleteHelper::CanComplete(const String& Line, Integer Start) {
  Integer dot = std::min<Integer>(Start, static_cast<Integer>(Line.size()));
  while (dot > 0 && Line[size_t(dot - 1)] == u' ') --dot;
  if (dot == 0 || Line[size_t(dot - 1)] != u'.') return true;
  Integer end = dot - 1;
  while (end > 0 && Line[size_t(end - 1)] == u' ') --end;
  if (end == 0) return false;
  const Char last = Line[size_t(end - 1)];
  if (last == u')' || last == u']') return true;
  auto isWordChar = [](Char c) {
    return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 127;
  };
  Integer begin = end;
  while (begin > 0 && isWordChar(Line[size_t(begin - 1)])) --begin;
  return begin < end && !(Line[size_t(begin)] >= u'0' && Line[size_t(begin)] <= u'9');
}

Integer TAutoCompleteHelper::GetFlags(const String& PreviousToken) {
  if (SameText(PreviousToken, u"FindObject") || StartsText(u"BindingsGetDataAs", PreviousToken))
    return Objects | Variables;
  if (SameText(PreviousToken, u"FindResource")) return Resources | Variables;
  if (EndsStr(u":", PreviousToken)) return Types;
  // Any other token, such as ":=", leaves methods and variables; an empty one, as at the start of
  // a line, adds types and keywords.
  if (!PreviousToken.empty()) return Methods | Variables;
  return Methods | Variables | Types | Keywords;
}

namespace {
bool IsIdentStart(Char c) { return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 127; }
bool IsIdentChar(Char c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); }

// The kind is the first key: resources 0, objects 1, methods 2, variables and properties 3, types
// 4, keywords 5. Entries that compare equal keep the order they were found in.
void SortEntries(TAutoCompleteList& List) {
  std::stable_sort(List.begin(), List.end(), [](const TAutoCompleteEntry& A, const TAutoCompleteEntry& B) {
    if (A.Kind != B.Kind) return A.Kind < B.Kind;
    return AnsiCompareStr(A.Display, B.Display) < 0;
  });
}

// The identifiers and the characters ",", ":", ";", "(", ")" of a script, without its comments and
// string literals; ":=" is one token.
std::vector<String> DeclarationTokens(const String& Source) {
  std::vector<String> tokens;
  const size_t n = Source.size();
  for (size_t i = 0; i < n;) {
    const Char c = Source[i];
    if (c == u'/' && i + 1 < n && Source[i + 1] == u'/') {
      while (i < n && Source[i] != u'\n' && Source[i] != u'\r') ++i;
    } else if (c == u'{') {
      // An unclosed comment swallows the rest of the source, as an unclosed string does below.
      const size_t end = Source.find(u'}', i);
      i = end == String::npos ? n : end + 1;
    } else if (c == u'(' && i + 1 < n && Source[i + 1] == u'*') {
      const size_t end = Source.find(u"*)", i + 2);
      i = end == String::npos ? n : end + 2;
    } else if (c == u'\'') {
      const size_t end = Source.find(u'\'', i + 1);
      i = end == String::npos ? n : end + 1;
    } else if (IsIdentStart(c)) {
      const size_t begin = i;
      while (i < n && IsIdentChar(Source[i])) ++i;
      tokens.push_back(Source.substr(begin, i - begin));
    } else if (c == u':' && i + 1 < n && Source[i + 1] == u'=') {
      // Kept apart from ":" so that "x := Y" is not taken for a declaration of x with type Y.
      tokens.push_back(u":=");
      i += 2;
    } else {
      // Everything else vanishes, so neighbours here need not be neighbours in the source: "A.B =
      // C" gives A, B, C.
      if (String(u",:;()").find(c) != String::npos) tokens.push_back(String(1, c));
      ++i;
    }
  }
  return tokens;
}
}  // namespace

bool TAutoCompleteHelper::FollowsDot(const String& Line, Integer Start) {
  Integer end = std::min<Integer>(Start, static_cast<Integer>(Line.size()));
  while (end > 0 && Line[size_t(end - 1)] == u' ') --end;
  return end > 0 && Line[size_t(end - 1)] == u'.';
}

namespace {
// The tokens of Line before End: identifiers, string literals (as "'"), numbers (as "0") and
// single other characters; blanks dropped.
std::vector<String> LineTokens(const String& Line, Integer End) {
  std::vector<String> tokens;
  const size_t n = std::min<size_t>(size_t(std::max<Integer>(End, 0)), Line.size());
  for (size_t i = 0; i < n;) {
    const Char c = Line[i];
    if (c <= u' ') {
      ++i;
    } else if (c == u'\'') {
      const size_t end = Line.find(u'\'', i + 1);
      // A literal that reaches past End is cut there, so the scan cannot pass the cursor.
      i = end == String::npos || end >= n ? n : end + 1;
      tokens.push_back(u"'");
    } else if (IsIdentStart(c)) {
      const size_t begin = i;
      while (i < n && IsIdentChar(Line[i])) ++i;
      tokens.push_back(Line.substr(begin, i - begin));
    } else if (c >= u'0' && c <= u'9') {
      while (i < n && IsIdentChar(Line[i])) ++i;
      // A number's token begins with a digit, so DesignatorNames never takes it for a name.
      tokens.push_back(u"0");
    } else {
      tokens.push_back(String(1, c));
      ++i;
    }
  }
  return tokens;
}

// The names of the designator that Tokens end with, the last first: "Parent", "L" for
// "L.Parent" and "FindObject" for "FindObject('x')"; the brackets of calls and indexes are passed
// over. Empty when the tokens do not end with a designator.
std::vector<String> DesignatorNames(const std::vector<String>& Tokens) {
  // Walks backwards from the end: "Grid.Cells[1]" skips the index, takes Cells, steps over the
  // dot, takes Grid and stops as nothing precedes it.
  std::vector<String> names;
  Integer i = Integer(Tokens.size()) - 1;
  for (;;) {
    // A loop, since bracket groups can follow each other, as in "F(1)[2]".
    while (i >= 0 && (Tokens[size_t(i)] == u")" || Tokens[size_t(i)] == u"]")) {
      Integer depth = 0;
      for (; i >= 0; --i) {
        const String& t = Tokens[size_t(i)];
        if (t == u")" || t == u"]") {
          ++depth;
        } else if ((t == u"(" || t == u"[") && --depth == 0) {
          break;
        }
      }
      if (i < 0) return {};
      --i;
    }
    if (i < 0 || !IsIdentStart(Tokens[size_t(i)][0])) return {};
    names.push_back(Tokens[size_t(i)]);
    if (--i < 0 || Tokens[size_t(i)] != u".") break;
    --i;
  }
  return names;
}
}  // namespace

// Resolves the designator before the dot from left to right. For "L.Parent." the names are Parent,
// L: the type of L comes from the script or else the global program, then Parent is looked up in
// that class and its type is the result. An empty string means the type is unknown.
String TAutoCompleteHelper::MemberOwnerType(const String& Source, const String& Line, Integer Start) {
  if (!FollowsDot(Line, Start)) return String();
  Integer dot = std::min<Integer>(Start, static_cast<Integer>(Line.size()));
  while (Line[size_t(dot - 1)] == u' ') --dot;
  const std::vector<String> names = DesignatorNames(LineTokens(Line, dot - 1));
  if (names.empty()) return String();
  TzsScript* global = GlobalScriptProgram();
  String type = DeclaredType(Source, names.back());
  if (type.empty() && global)
    if (TzsCustomVariable* item = global->Find(names.back())) type = item->FTypeName;
  for (auto it = names.rbegin() + 1; it != names.rend() && !type.empty(); ++it) {
    TzsClassVariable* cls = global ? global->FindClass(type) : nullptr;
    TzsCustomHelper* member = cls ? cls->Find(*it) : nullptr;
    if (!member) return String();
    // A constructor is registered as a function of the result type "Constructor".
    type = SameText(member->FTypeName, u"Constructor") ? cls->FName : member->FTypeName;
  }
  return type;
}

// Takes the first occurrence followed by a type, ignoring case and scope. In "A, B: TLabel" the
// search for A skips over ", B" to the colon and yields TLabel; a mere use such as "A := 1" has no
// colon token, so the search goes on.
String TAutoCompleteHelper::DeclaredType(const String& Source, const String& Name) {
  if (Name.empty()) return String();
  const std::vector<String> tokens = DeclarationTokens(Source);
  // A declaration list: identifiers separated by "," and ended by ":" and the type.
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!SameText(tokens[i], Name)) continue;
    size_t at = i + 1;
    while (at + 1 < tokens.size() && tokens[at] == u"," && IsIdentStart(tokens[at + 1][0])) at += 2;
    // A function's parameter list stands between its name and its result type.
    if (at < tokens.size() && tokens[at] == u"(" && i > 0 && SameText(tokens[i - 1], u"function"))
      for (Integer depth = 0; at < tokens.size(); ++at)
        if (tokens[at] == u"(") {
          // Nested brackets are counted, so the scan ends behind the bracket that closes the list,
          // at the colon of the result type.
          ++depth;
        } else if (tokens[at] == u")" && --depth == 0) {
          ++at;
          break;
        }
    if (at + 1 < tokens.size() && tokens[at] == u":" && IsIdentStart(tokens[at + 1][0])) return tokens[at + 1];
  }
  TzsScript* global = GlobalScriptProgram();
  // A class name is its own type, so "TLabel.Create." can be resolved; the registered spelling is
  // returned.
  if (TzsClassVariable* cls = global ? global->FindClass(Name) : nullptr) return cls->FName;
  return String();
}

void TAutoCompleteHelper::PopulateMembers(TAutoCompleteList& List, const String& ClassName) {
  List.clear();
  TzsScript* global = GlobalScriptProgram();
  std::set<String> names;
  // Own members first, so that a member an ancestor also has is listed once, as the class has it.
  std::set<const TzsClassVariable*> seen;
  // Climbs by ancestor name; an empty or unknown name ends the chain, and the set of visited
  // classes stops one that loops. An unknown class leaves the list empty.
  for (TzsClassVariable* cls = global && !ClassName.empty() ? global->FindClass(ClassName) : nullptr;
       cls && seen.insert(cls).second; cls = cls->FAncestor.empty() ? nullptr : global->FindClass(cls->FAncestor))
    for (Integer i = 0; i < cls->GetMembersCount(); ++i) {
      TzsCustomHelper* member = cls->GetMember(i);
      if (member->FName.empty() || !names.insert(UpperCase(member->FName)).second) continue;
      if (auto* method = dynamic_cast<TzsMethodHelper*>(member))
        List.push_back({method->FName, method->FName + Column + method->FSyntax, 2, method});
      else
        List.push_back({member->FName, member->FName + Column + u"property", 3, member});
    }
  SortEntries(List);
}

void TAutoCompleteHelper::Populate(TAutoCompleteList& List, Integer Flags) {
  List.clear();
  if (Flags & Methods)
    EnumGlobal([&](TObject* item) {
      if (auto* method = dynamic_cast<TzsMethodHelper*>(item))
        List.push_back({method->FName, method->FName + Column + method->FSyntax, 2, method});
    });
  if (Flags & Objects) {
    // Shared by providers, manager components and layout items, so a name found in several of them
    // is listed once, from the earliest source.
    std::set<String> names;
    TZCLComponentList* providers = TZSEBindingProviders::List();
    for (Integer i = 0; i < providers->GetCount(); ++i) AddObject(List, names, providers->GetItems(i));
    if (TZSEManager* manager = TZSEManager::Instance()) {
      for (Integer i = 0; i < manager->GetComponentCount(); ++i) AddObject(List, names, manager->GetComponent(i));
      for (Integer i = 0; i < manager->GetProviders()->GetCount(); ++i)
        AddObject(List, names, manager->GetProviders()->GetItems(i));
      for (Integer i = 0; i < manager->GetFormCount(); ++i)
        if (auto* form = dynamic_cast<TZSEForm*>(manager->GetForm(i)))
          if (form->GetLayout()) AddLayoutItems(List, names, form->GetLayout());
    }
  }
  if (Flags & Resources)
    if (TZSEManager* manager = TZSEManager::Instance())
      manager->GetTheme()->EnumResources(nullptr, [&](TZCLResourceCollectionItem* item) {
        List.push_back({item->GetResourceID(), item->GetResourceID(), 0, nullptr});
        return false;
      });
  if (Flags & Variables)
    EnumGlobal([&](TObject* item) {
      auto* variable = dynamic_cast<TzsVariable*>(item);
      if (variable && !dynamic_cast<TzsParamItem*>(item))
        List.push_back({variable->FName, variable->FName + Column + u"var", 3, variable});
    });
  if (Flags & Types)
    EnumGlobal([&](TObject* item) {
      if (dynamic_cast<TzsTypeVariable*>(item) || dynamic_cast<TzsClassVariable*>(item)) {
        auto* type = static_cast<TzsCustomVariable*>(item);
        List.push_back({type->FName, type->FName + Column + u"type", 4, type});
      }
    });
  if (Flags & Keywords)
    for (const Char* word : KeywordList) List.push_back({word, word, 5, nullptr});
  SortEntries(List);
}

String TAutoCompleteHelper::GetCompletionText(const TAutoCompleteList& List, Integer Index, bool Placeholders) {
  if (Index < 0 || Index >= static_cast<Integer>(List.size())) return String();
  const TAutoCompleteEntry& e = List[size_t(Index)];
  // Resources and objects are inserted as quoted string literals, since scripts name them in calls
  // such as FindObject('x').
  if (e.Kind <= 1) return QuotedStr(e.Name);
  // With placeholders, a method that has parameters A and B becomes Name(A{Integer}, B{String});
  // without them, or with no parameters, only the name goes in.
  if (Placeholders && e.Kind == 2 && e.Item && e.Item->Count() > 0) {
    String text = e.Name + u"(";
    for (Integer i = 0; i < e.Item->Count(); ++i) {
      TzsParamItem* param = e.Item->GetParam(i);
      if (i > 0) text += u", ";
      text += param->FName + Format(u"{%s}", {param->FTypeName});
    }
    return text + u")";
  }
  return e.Name;
}

// ---- custom variables -------------------------------------------------------------------------

namespace {
// Allocated by the first SetSource and released by Finalize. The null pointer is a valid state and
// reads as empty text.
String* GSource = nullptr;
}

// The sample is a comment line, "// const MyConst = 0.0;", so it defines nothing by itself.
String TZEPHSECustomVariablesScript::GetDefaultText() const {
  return u"// " + Format(u"const %s = %s;", {String(u"MyConst"), String(u"0.0")});
}

void TZEPHSEGlobalVariables::SetSource(const String& Text) {
  if (!GSource) GSource = new String();
  *GSource = Text;
}

const String& TZEPHSEGlobalVariables::GetSource() {
  static const String empty;
  return GSource ? *GSource : empty;
}

// Created without an owner, so the caller has to free the script.
TZSEScript* TZEPHSEGlobalVariables::CreateScript() {
  auto* script = Create<TZEPHSECustomVariablesScript>(static_cast<TComponent*>(nullptr));
  script->SetText(GetSource());
  return script;
}

// No shared state changes until the script has compiled: a failed one throws and leaves the stored
// source and the published variables as they were. After that the source is stored, the old
// variables cleared and the new values published.
void TZEPHSEGlobalVariables::Apply(TZSEScript* Script) {
  try {
    Script->Compile();
  } catch (const EZScriptError&) {
  }
  if (Script->GetState() != 2) throw EZEPHSECustomVariablesError(u"Custom variables script is invalid");
  SetSource(Script->GetText());
  // Clearing first removes variables that the new script no longer declares.
  TZSEExpressionGlobalVariables::Clear();
  TzsScript* program = Script->GetProgram();
  program->RunInitializers();
  for (Integer i = 0; i < program->Count(); ++i)
    if (auto* variable = dynamic_cast<TzsVariable*>(program->GetItem(i)))
      if (!dynamic_cast<TzsParamItem*>(variable) && variable->FAddedBy != ZsAddedByRTTI)
        TZSEExpressionGlobalVariables::SetValue(variable->FName, variable->GetValue());
}

// Rebuilds the variables from the stored source; the holder frees the script even when Apply
// throws.
void TZEPHSEGlobalVariables::Update() {
  TObjectHolder<TZSEScript> script(CreateScript());
  Apply(script.Get());
}

void TZEPHSEGlobalVariables::Finalize() {
  delete GSource;
  GSource = nullptr;
}

namespace detail {
void ScriptEditorHelpersInit() {
  // Registration lets the class be found by its name.
  RegisterClasses({TZEPHSECustomVariablesScript::StaticClass()});
}
void ScriptEditorHelpersFin() { TZEPHSEGlobalVariables::Finalize(); }
}  // namespace detail
