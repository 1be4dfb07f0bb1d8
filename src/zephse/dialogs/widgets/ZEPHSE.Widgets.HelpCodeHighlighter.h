#pragma once
// The highlighter of the bracket markup of skin texts ("[code=param data]text[/code]"): tag
// brackets and names, "=" inside a tag, parameters (links in "url" and "include" tags), links
// that start with "?", and plain text. Nothing carries from one line to the next.

#include "vcl/VCL.SourceHighlighter.h"

enum THelpCodeTokenKind : Byte {
  htkEol,          // a character 0 inside the line
  htkText,
  htkTag,          // bracket and tag name
  htkParam,
  htkEquals,       // "=" inside a tag
  htkUrlParam,     // parameter of a "url" or "include" tag
  htkLink,         // link in text
  htkParamLink     // link inside a parameter
};

class TSynHelperHighlighter : public TSourceHighlighter {
  ZCL_CLASS(TSynHelperHighlighter, TSourceHighlighter)
 public:
  explicit TSynHelperHighlighter(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TSynHelperHighlighter>& D);

  String GetLanguageName() const override { return u"HelperCodes"; }
  String GetFriendlyLanguageName() const override { return u"Helper Codes Highlighter"; }
  String GetSampleSource() const override { return u"[code=param data]text[/code]"; }
  // A word runs up to the markup's own characters: "/", "=", "?", "[" and "]".
  bool IsIdentChar(Char C) const override;

  void SetLine(const String& Line, Integer LineIndex) override;
  void Next() override;
  Integer GetTokenKind() const override { return FTokenKind; }
  TSourceHighlighterAttributes* GetTokenAttribute() const override;

  // The colours the attribute colours keep their lightness relation to, and the colour set
  // (0, 1 or 2). Each setter recomputes the attributes.
  TColor GetBaseBackground() const { return FBaseBackground; }
  void SetBaseBackground(TColor Value);
  TColor GetBaseForeground() const { return FBaseForeground; }
  void SetBaseForeground(TColor Value);
  Integer GetTheme() const { return FTheme; }
  void SetTheme(Integer Value);

  TSourceHighlighterAttributes* GetCodeAttr() const { return FCodeAttr; }
  TSourceHighlighterAttributes* GetAutoUrlAttr() const { return FAutoUrlAttr; }
  TSourceHighlighterAttributes* GetParamAttr() const { return FParamAttr; }
  TSourceHighlighterAttributes* GetDefaultAttr() const { return FDefaultAttr; }

 private:
  void UpdateColors();
  TSourceHighlighterAttributes* FCodeAttr;
  TSourceHighlighterAttributes* FAutoUrlAttr;
  TSourceHighlighterAttributes* FParamAttr;
  TSourceHighlighterAttributes* FDefaultAttr;
  TColor FBaseBackground = clWindow;
  TColor FBaseForeground = clWindowText;
  Integer FTheme = 0;
  Integer FTokenKind = htkText;
  String FTagName;  // of the last tag opened on the line
};

namespace detail {
void HelpCodeHighlighterInit();
}  // namespace detail
