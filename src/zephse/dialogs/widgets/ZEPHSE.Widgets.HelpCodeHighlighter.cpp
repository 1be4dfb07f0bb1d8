/*
 * Splits one line of bracket markup at a time into tokens and gives each token a colour attribute.
 * SetLine starts a line in the text state, and every call of Next takes the token at FRun,
 * choosing its kind from the first character and the kind of the token before. GetTokenAttribute
 * then maps that kind to one of four attributes. Their colours come from UpdateColors, which
 * combines the chosen theme with the two base colours, so each setter for these ends there.
 */
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.HelpCodeHighlighter.h"

#include "rtl/RTL.Strings.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"

namespace {
bool IsLinkChar(Char C) {
  return C == u'_' || C == u'.' || (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// One row per theme. UrlFixed means that Url is used exactly as written instead of being fitted to
// the base colours.
struct TThemeColors {
  TColor Url, Code, Param;
  bool UrlUnderline, ParamBold, UrlFixed;
};
// FTheme is the index here, so the clamp in SetTheme has to match the number of rows.
constexpr TThemeColors Themes[3] = {
    {TColor(0x00A00000), TColor(0x00800000), TColor(0x00000080), true, true, false},
    {TColor(0x00A3471F), TColor(0x00808080), TColor(0x00000080), false, false, false},
    {TColor(0x00F4C0A4), TColor(0x00C0C0C0), TColor(0x00000080), false, false, true},
};
}  // namespace

TSynHelperHighlighter::TSynHelperHighlighter(TComponent* AOwner) : TSourceHighlighter(AOwner) {
  FCodeAttr = new TSourceHighlighterAttributes(u"CodeAttr");
  FAutoUrlAttr = new TSourceHighlighterAttributes(u"AutoUrlAttr");
  FParamAttr = new TSourceHighlighterAttributes(u"ParamAttr");
  FDefaultAttr = new TSourceHighlighterAttributes(u"DefaultAttr");
  AddAttribute(FParamAttr);
  AddAttribute(FAutoUrlAttr);
  AddAttribute(FDefaultAttr);
  AddAttribute(FCodeAttr);
  // Runs last because it writes through the attribute pointers created above.
  UpdateColors();
}

void TSynHelperHighlighter::DeclareProperties(TClassDeclaration<TSynHelperHighlighter>& D) {
  using C = TSynHelperHighlighter;
  // The defaults declared here repeat the field initialisers in the class, so change both
  // together.
  D.Property(u"BaseBackground", &C::GetBaseBackground, &C::SetBaseBackground).Type(TypeInfoTColor()).Default(clWindow);
  D.Property(u"BaseForeground", &C::GetBaseForeground, &C::SetBaseForeground)
      .Type(TypeInfoTColor())
      .Default(clWindowText);
  D.Property(u"Theme", &C::GetTheme, &C::SetTheme).Default(0);
}

void TSynHelperHighlighter::SetBaseBackground(TColor Value) {
  if (FBaseBackground == Value) return;
  FBaseBackground = Value;
  UpdateColors();
}

void TSynHelperHighlighter::SetBaseForeground(TColor Value) {
  if (FBaseForeground == Value) return;
  FBaseForeground = Value;
  UpdateColors();
}

void TSynHelperHighlighter::SetTheme(Integer Value) {
  // Clamping before the comparison means a request for 7 while theme 2 is active counts as no
  // change.
  Value = std::clamp(Value, 0, 2);
  if (FTheme == Value) return;
  FTheme = Value;
  UpdateColors();
}

// Recomputes colours and styles of the link, code and parameter attributes as one update. The
// default attribute is left as it is.
void TSynHelperHighlighter::UpdateColors() {
  const TThemeColors& t = Themes[FTheme];
  auto calc = [&](TColor C) { return TStylingHelper::CalculateColor(C, FBaseBackground, FBaseForeground); };
  BeginUpdate();
  FAutoUrlAttr->SetForeground(t.UrlFixed ? t.Url : calc(t.Url));
  FAutoUrlAttr->SetStyle(t.UrlUnderline ? TFontStyles{fsUnderline} : TFontStyles{});
  FCodeAttr->SetForeground(calc(t.Code));
  FCodeAttr->SetStyle(TFontStyles{fsBold});
  FParamAttr->SetForeground(calc(t.Param));
  FParamAttr->SetStyle(t.ParamBold ? TFontStyles{fsBold} : TFontStyles{});
  EndUpdate();
}

bool TSynHelperHighlighter::IsIdentChar(Char C) const {
  // Blanks and line ends always part words: a double click takes a word, not the line.
  return C > u' ' && C != u'/' && C != u'=' && C != u'?' && C != u'[' && C != u']';
}

// The kind and tag name must be reset before the inherited call, so that nothing left from another
// line decides the first token.
void TSynHelperHighlighter::SetLine(const String& Line, Integer LineIndex) {
  FTokenKind = htkText;
  FTagName.clear();
  inherited::SetLine(Line, LineIndex);
}

// For "[code=a?b c]" the tokens are "[code", "=", "a", "?b", " c" and "]". The link "?b"
// interrupts the parameter, and its kind htkParamLink lets the next token carry on as a parameter.
void TSynHelperHighlighter::Next() {
  const Integer length = LineLength();
  const Integer previous = FTokenKind;
  FTokenPos = FRun;
  // At the end of the line the token is empty, as FTokenPos equals FRun.
  if (FRun >= length) return;
  const Char c = CharAt(FRun);
  // Plain text up to the end of the line, "?" or "[" (a character 0 ends it too).
  auto textRun = [&] {
    FTokenKind = htkText;
    ++FRun;
    while (FRun < length) {
      const Char d = CharAt(FRun);
      if (d == 0 || d == u'?' || d == u'[') break;
      ++FRun;
    }
  };
  switch (c) {
    case 0:
      FTokenKind = htkEol;
      ++FRun;
      return;
    case u'[': {
      FTokenKind = htkTag;
      FTagName.clear();
      ++FRun;
      while (FRun < length) {
        const Char d = CharAt(FRun);
        if (d == u'=') {
          // In "[url=x" the "=" is at index 4, so the name is the 3 characters from index 1. The
          // "=" stays unread and becomes the next token.
          FTagName = FLine.substr(size_t(FTokenPos + 1), size_t(FRun - FTokenPos - 1));
          break;
        }
        ++FRun;
        // A tag without "=", such as "[/code]", is one token including its closing bracket, and
        // FTagName stays empty.
        if (d == u']') break;
      }
      return;
    }
    case u']':
      FTokenKind = htkTag;
      ++FRun;
      return;
    case u'=':
      FTokenKind = previous == htkTag ? htkEquals : htkText;
      ++FRun;
      return;
    case u'/':
      if (previous == htkParam && CharAt(FRun + 1) == u']') {
        // "/]" straight after a parameter closes the tag as one token of two characters.
        FTokenKind = htkTag;
        FRun += 2;
      } else if (previous == htkParam) {
        FTokenKind = htkParam;
        ++FRun;
      } else {
        textRun();
      }
      return;
    case u'?':
      if (FRun + 1 < length && IsLinkChar(CharAt(FRun + 1))) {
        FTokenKind = previous == htkParam ? htkParamLink : htkLink;
        ++FRun;
        while (FRun < length && IsLinkChar(CharAt(FRun))) ++FRun;
        // A full stop after a link ends the sentence.
        if (CharAt(FRun - 1) == u'.' && FRun - 1 > FTokenPos + 1) --FRun;
      } else {
        FTokenKind = previous == htkParam ? htkParam : htkText;
        ++FRun;
      }
      return;
    default:
      break;
  }
  if (previous == htkEquals || previous == htkParamLink) {
    // Lower case makes "[URL=" behave like "[url=". A "=" within the parameter does not end it.
    const String tag = LowerCase(FTagName);
    FTokenKind = tag == u"url" || tag == u"include" ? htkUrlParam : htkParam;
    ++FRun;
    while (FRun < length) {
      const Char d = CharAt(FRun);
      if (d == u'/' || d == u'?' || d == u']') break;
      ++FRun;
    }
    return;
  }
  textRun();
}

TSourceHighlighterAttributes* TSynHelperHighlighter::GetTokenAttribute() const {
  switch (FTokenKind) {
    case htkTag:
    case htkEquals:
      return FCodeAttr;
    case htkParam:
      return FParamAttr;
    case htkUrlParam:
    case htkLink:
    case htkParamLink:
      return FAutoUrlAttr;
    default:
      return FDefaultAttr;
  }
}

namespace detail {
void HelpCodeHighlighterInit() {
  RegisterPropertiesLazily<TSynHelperHighlighter>();
  RegisterClasses({TSynHelperHighlighter::StaticClass()});
  RegisterPlaceableHighlighter(TSynHelperHighlighter::StaticClass());
}
}  // namespace detail
