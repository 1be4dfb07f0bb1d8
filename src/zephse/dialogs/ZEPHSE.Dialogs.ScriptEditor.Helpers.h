#pragma once
// What the script editor shares with the other editors of skin texts: recolouring platform
// components to the current UI skin, the code completion lists built from the script engine and
// the loaded skin, and the project's custom variables script. UI thread.

#include <functional>
#include <vector>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Geometry.h"
#include "vcl/VCL.Forward.h"
#include "zse/script/ZSE.Script.Forward.h"
#include "zse/script/ZSE.Script.Skin.h"

class TStylingHelper {
 public:
  TStylingHelper() = delete;
  // Fonts take the UI skin's edit text colour; colours of the platform's system constants take
  // their style colour; other colours keep their lightness relation to the new background.
  static void Apply(TObject* Object);
  // What Apply rewrites, as calls that put it back. Apply maps a colour from what it is, so
  // styling again (another appearance) has to start from the design.
  static std::vector<std::function<void()>> Remember(TObject* Object);
  // Lightness L of Color becomes L x lightness(Background) + (1 - L) x lightness(Foreground).
  static TColor CalculateColor(TColor Color, TColor Background, TColor Foreground);
  // The UI skin's colour of a style ID as a platform colour (clNone when missing).
  static TColor StyleColor(const String& ID);
};

// Cut, Copy and Paste of a source editor as actions (Ctrl+X, C, V; enabled by the selection and
// the clipboard) in a popup menu that the editor shows. Captions come from the script editor's
// language section. Owned by the form; it creates its actions and menu as the form's components.
class TSourceEditClipboardActions : public TComponent {
  ZCL_CLASS(TSourceEditClipboardActions, TComponent)
 public:
  TSourceEditClipboardActions(TComponent* AOwner, TActionList* Actions, TCustomSourceEdit* Editor);
  TPopupMenu* GetMenu() const { return FMenu; }

 private:
  void CutExecute(TObject* Sender);
  void CopyExecute(TObject* Sender);
  void PasteExecute(TObject* Sender);
  void Update(TObject* Sender);
  TCustomSourceEdit* FEditor;
  TPopupMenu* FMenu;
  TObject* FPaste = nullptr;
};

// One completion entry: the inserted name, the display text with its columns, and its kind
// (0 resource, 1 skin object, 2 method, 3 variable, 4 type or class, 5 keyword).
struct TAutoCompleteEntry {
  String Name;
  String Display;
  Integer Kind = 0;
  TzsCustomVariable* Item = nullptr;  // the method, for its parameters
};
using TAutoCompleteList = std::vector<TAutoCompleteEntry>;

class TAutoCompleteHelper {
 public:
  TAutoCompleteHelper() = delete;
  static constexpr Integer Resources = 1;
  static constexpr Integer Objects = 2;
  static constexpr Integer Methods = 4;
  static constexpr Integer Variables = 8;
  static constexpr Integer Types = 16;
  static constexpr Integer Keywords = 32;

  // The groups offered after a token (compared ignoring case).
  static Integer GetFlags(const String& PreviousToken);
  // The groups of Flags, sorted by kind and then by display text.
  static void Populate(TAutoCompleteList& List, Integer Flags);
  // What choosing an entry inserts: quoted names of objects and resources, parameter placeholders
  // of methods, plain names otherwise. Without placeholders a method is its bare name, for a
  // completion that a typed "(" ends and that the "(" then follows.
  static String GetCompletionText(const TAutoCompleteList& List, Integer Index, bool Placeholders = true);
  // The members of the script class ClassName (a class of the global program) and of its
  // ancestors: methods as kind 2, properties as kind 3, sorted as Populate sorts. Empty for a
  // name that is no class.
  static void PopulateMembers(TAutoCompleteList& List, const String& ClassName);
  // Whether the word that starts at Start on Line follows a "." (blanks between).
  static bool FollowsDot(const String& Line, Integer Start);
  // The type of what stands before the "." that the word at Start on Line follows, whose members
  // are being typed: the type of the designator's first name (DeclaredType, else the type or
  // result of the global program's item of that name), then of each member in turn (a property's
  // type, a method's result, a constructor's class); calls and indexes count as what they give.
  // "TComponent" in "FindObject('x').Se" or "L.Parent.Se"; empty when the word follows no
  // "<designator>." or a part of it has no known type.
  static String MemberOwnerType(const String& Source, const String& Line, Integer Start);
  // The type that Source declares Name with ("L" in "var L: TComponent;" or a parameter list, the
  // result of "function Name(...): T"), or Name itself when it names a class of the global
  // program; empty when neither.
  static String DeclaredType(const String& Source, const String& Name);
  // The token before the word that starts at Start on Line: the non-blank run left of it, past one
  // "(" or "." and blanks.
  static String PreviousToken(const String& Line, Integer Start);
  // Whether a word starting at Start on Line may be offered completions: not right after a "."
  // unless an identifier or a closing bracket stands before it (after a number the dot is the
  // decimal point).
  static bool CanComplete(const String& Line, Integer Start);
};

// The project's custom variables script, whose constants and variables become global variables
// of the skin's expressions.
class TZEPHSECustomVariablesScript : public TZSEScript {
  ZCL_CLASS(TZEPHSECustomVariablesScript, TZSEScript)
 public:
  using TZSEScript::TZSEScript;
  String GetDefaultText() const override;
};

// An invalid custom variables script: the user's to correct, not a fault of the program.
RTL_EXCEPTION(EZEPHSECustomVariablesError, EArgumentException);

class TZEPHSEGlobalVariables {
 public:
  TZEPHSEGlobalVariables() = delete;
  static void SetSource(const String& Text);
  static const String& GetSource();
  // A new custom variables script holding the current source (owned by the caller).
  static TZSEScript* CreateScript();
  // EZEPHSECustomVariablesError "Custom variables script is invalid" when it does not compile.
  static void Apply(TZSEScript* Script);
  static void Update();
  static void Finalize();
};

namespace detail {
void ScriptEditorHelpersInit();
void ScriptEditorHelpersFin();
}  // namespace detail
