#pragma once
// The highlighter of the script language (a Pascal dialect): comments in braces, in "(* *)"
// (both may run over lines) and after "//"; strings in single quotes with "#" character codes;
// decimal and "$" hexadecimal numbers; keywords (case-insensitive); identifiers; symbols; blanks.

#include "vcl/VCL.SourceHighlighter.h"

enum TPascalTokenKind : Byte {
  ptkComment,
  ptkIdentifier,
  ptkKey,
  ptkNumber,
  ptkSpace,
  ptkString,
  ptkSymbol,
  ptkUnknown
};

class TPascalHighlighter : public TSourceHighlighter {
  ZCL_CLASS(TPascalHighlighter, TSourceHighlighter)
 public:
  // Ranges carried between lines.
  static constexpr Integer rsNone = 0;
  static constexpr Integer rsBraceComment = 1;
  static constexpr Integer rsParenComment = 2;

  explicit TPascalHighlighter(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TPascalHighlighter>& D);

  String GetLanguageName() const override { return u"Pascal"; }
  String GetFriendlyLanguageName() const override { return u"Pascal script"; }
  String GetSampleSource() const override;
  bool IsIdentChar(Char C) const override;

  void Next() override;
  Integer GetTokenKind() const override { return FTokenKind; }
  TSourceHighlighterAttributes* GetTokenAttribute() const override;
  Integer GetRange() const override { return FRange; }
  void SetRange(Integer Value) override { FRange = Value; }
  void ResetRange() override { FRange = rsNone; }

  // True for the language's reserved words, any case.
  static bool IsKeyword(StringView Word);

  // The attributes (owned); the setters copy.
  TSourceHighlighterAttributes* GetCommentAttri() const { return FCommentAttri; }
  void SetCommentAttri(TSourceHighlighterAttributes* Value) { FCommentAttri->Assign(Value); }
  TSourceHighlighterAttributes* GetIdentifierAttri() const { return FIdentifierAttri; }
  void SetIdentifierAttri(TSourceHighlighterAttributes* Value) { FIdentifierAttri->Assign(Value); }
  TSourceHighlighterAttributes* GetKeyAttri() const { return FKeyAttri; }
  void SetKeyAttri(TSourceHighlighterAttributes* Value) { FKeyAttri->Assign(Value); }
  TSourceHighlighterAttributes* GetNumberAttri() const { return FNumberAttri; }
  void SetNumberAttri(TSourceHighlighterAttributes* Value) { FNumberAttri->Assign(Value); }
  TSourceHighlighterAttributes* GetSpaceAttri() const { return FSpaceAttri; }
  void SetSpaceAttri(TSourceHighlighterAttributes* Value) { FSpaceAttri->Assign(Value); }
  TSourceHighlighterAttributes* GetStringAttri() const { return FStringAttri; }
  void SetStringAttri(TSourceHighlighterAttributes* Value) { FStringAttri->Assign(Value); }
  TSourceHighlighterAttributes* GetSymbolAttri() const { return FSymbolAttri; }
  void SetSymbolAttri(TSourceHighlighterAttributes* Value) { FSymbolAttri->Assign(Value); }

 private:
  // Runs a comment of the current range to its end or to the end of the line.
  void CommentRun();
  TSourceHighlighterAttributes* FCommentAttri;
  TSourceHighlighterAttributes* FIdentifierAttri;
  TSourceHighlighterAttributes* FKeyAttri;
  TSourceHighlighterAttributes* FNumberAttri;
  TSourceHighlighterAttributes* FSpaceAttri;
  TSourceHighlighterAttributes* FStringAttri;
  TSourceHighlighterAttributes* FSymbolAttri;
  Integer FRange = rsNone;
  Integer FTokenKind = ptkUnknown;
};

namespace detail {
void PascalHighlighterInit();
}  // namespace detail
