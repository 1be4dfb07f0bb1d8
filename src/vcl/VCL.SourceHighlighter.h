#pragma once
// The base of the source editor's highlighters: a scanner that splits one line at a time into
// tokens, each with a kind and an attribute (colours and font style), and that carries a range
// (an open comment, say) from one line to the next. Attributes belong to their highlighter;
// changing one notifies every editor that uses the highlighter, so they repaint.
//
// Scanning: SetLine(text, index) readies the first token; while !GetEol(): read GetTokenPos,
// GetTokenLen, GetTokenKind and GetTokenAttribute, then Next. Positions count UTF-16 code units
// from 0. GetRange after the last token of a line is the range the next line starts in.

#include <vector>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Delegates.h"
#include "vcl/VCL.Graphics.h"

class TSourceHighlighterAttributes : public TPersistent {
  ZCL_CLASS(TSourceHighlighterAttributes, TPersistent)
 public:
  TSourceHighlighterAttributes() = default;
  explicit TSourceHighlighterAttributes(const String& AName) : FName(AName) {}
  static void DeclareProperties(TClassDeclaration<TSourceHighlighterAttributes>& D);
  void Assign(TPersistent* Source) override;

  // The attribute's name, unique within its highlighter (not localized).
  const String& GetName() const { return FName; }
  // clNone: the editor's own colour.
  TColor GetBackground() const { return FBackground; }
  void SetBackground(TColor Value);
  TColor GetForeground() const { return FForeground; }
  void SetForeground(TColor Value);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles Value);

  // Raised after every change (the owning highlighter listens).
  TNotifyEvent OnChange;

 private:
  void Changed();
  String FName;
  TColor FBackground = clNone;
  TColor FForeground = clNone;
  TFontStyles FStyle;
};

class TSourceHighlighter : public TComponent {
  ZCL_CLASS(TSourceHighlighter, TComponent)
 public:
  explicit TSourceHighlighter(TComponent* AOwner);
  ~TSourceHighlighter() override;

  // The attributes in the order they were added (owned).
  Integer GetAttribCount() const { return static_cast<Integer>(FAttributes.size()); }
  TSourceHighlighterAttributes* GetAttribute(Integer Index) const { return FAttributes[size_t(Index)]; }
  // Case-insensitive; null when absent.
  TSourceHighlighterAttributes* FindAttribute(const String& Name) const;

  // A name for code (no blanks), the one shown to users, and a text that shows every kind.
  virtual String GetLanguageName() const = 0;
  virtual String GetFriendlyLanguageName() const { return GetLanguageName(); }
  virtual String GetSampleSource() const { return String(); }
  // Whether C belongs to a word of the language: what a double click selects and Ctrl+Left and
  // Ctrl+Right step over. Letters, digits and "_" unless the language says otherwise.
  virtual bool IsIdentChar(Char C) const;

  // ---- scanning
  virtual void SetLine(const String& Line, Integer LineIndex);
  virtual void Next() = 0;
  virtual bool GetEol() const { return FTokenPos >= LineLength(); }
  virtual Integer GetTokenKind() const = 0;
  virtual TSourceHighlighterAttributes* GetTokenAttribute() const = 0;
  Integer GetTokenPos() const { return FTokenPos; }
  // The current token's length (the editor clips it to the line).
  Integer GetTokenLen() const { return FRun - FTokenPos; }
  String GetToken() const;
  // The state carried to the next line; 0 is "nothing open".
  virtual Integer GetRange() const { return 0; }
  virtual void SetRange(Integer) {}
  virtual void ResetRange() {}

  // Listeners of attribute changes (editors). Each is called once per change, or once at
  // EndUpdate when changes came while updating.
  void HookAttrChangeEvent(const TNotifyEvent& Event);
  void UnhookAttrChangeEvent(const TNotifyEvent& Event);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

 protected:
  // Takes ownership and listens to its changes.
  void AddAttribute(TSourceHighlighterAttributes* Attribute);
  // Notifies the listeners (attributes call it; derived classes call it after their own changes).
  void DefHighlightChange(TObject* Sender);
  Integer LineLength() const { return static_cast<Integer>(FLine.size()); }
  // The character at I, 0 outside the line (the scanners' end marker).
  Char CharAt(Integer I) const { return I >= 0 && I < LineLength() ? FLine[size_t(I)] : Char(0); }

  String FLine;
  Integer FLineIndex = 0;
  Integer FRun = 0;       // where the next token starts
  Integer FTokenPos = 0;  // where the current token starts

 private:
  std::vector<TSourceHighlighterAttributes*> FAttributes;
  std::vector<TNotifyEvent> FListeners;
  Integer FUpdateCount = 0;
  bool FChangedWhileUpdating = false;
};

// Highlighters that can be placed on forms, in registration order (each once).
void RegisterPlaceableHighlighter(TClass Highlighter);
const std::vector<TClass>& GetPlaceableHighlighters();

namespace detail {
void SourceHighlighterInit();
void SourceHighlighterFin();
}  // namespace detail
