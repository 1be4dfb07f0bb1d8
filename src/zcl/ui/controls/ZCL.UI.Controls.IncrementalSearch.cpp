/*
 * Grows and shrinks a search text key by key and finds it in row texts. ProcessChar, ProcessKey
 * and Cancel all go through SetText, the one place where the text, its upper-case form and its
 * length change together. The length decides whether a search is active, and with it which keys
 * CanProcessKey accepts and whether rows are tested at all.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.IncrementalSearch.h"

#include <algorithm>

#include "os/OS.Input.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Where Upper sits in the upper case of Text, found in place: plain ASCII text maps letter by
// letter when the locale does (AsciiMapsPlain), so a filter makes no upper-case copy of each row.
size_t FindUpper(const String& Text, const String& Upper, bool AsciiMapsPlain) {
  Char all = 0;  // no early exit: rows are mostly ASCII, and a branch-free loop reads them fastest
  for (Char c : Text) all |= c;
  // The OR of all characters reaches 0x80 exactly when one of them does, so a single é (0xE9)
  // sends the row to the full conversion.
  if (!AsciiMapsPlain || all >= 0x80) return zcUpperCase(Text).find(Upper);
  if (Upper.empty()) return 0;
  if (Upper.size() > Text.size()) return String::npos;
  const auto up = [](Char c) { return c >= u'a' && c <= u'z' ? Char(c - 32) : c; };
  // The size test above keeps this unsigned subtraction from wrapping. Five characters searched
  // for three give 2, the last possible start.
  const size_t last = Text.size() - Upper.size();
  for (size_t i = 0; i <= last; ++i) {
    if (up(Text[i]) != Upper[0]) continue;
    size_t k = 1;
    while (k < Upper.size() && up(Text[i + k]) == Upper[k]) ++k;
    if (k == Upper.size()) return i;
  }
  return String::npos;
}
}  // namespace

void TZCLIncrementalSearch::SetText(const String& Value) {
  // The lock drops calls made from inside OnLookup or OnChange, which would otherwise recurse.
  if (FLocked || Value == FText) return;
  FLocked = true;
  try {
    const String oldText = FText;
    const Integer oldLength = FTextLength;
    FText = Value;
    FUpperText = zcUpperCase(Value);
    // Asked once per text, not per row tested: Turkish and Azeri map i apart.
    FAsciiMapsPlain = zcUpperCase(u"i") == u"I";
    FTextLength = static_cast<Integer>(Value.size());
    // The new text is already in place here, so the handler can read it through GetText. A refusal
    // puts the old one back.
    if (!Value.empty() && OnLookup) {
      bool found = false;
      OnLookup(this, found);
      if (!found) {
        FText = oldText;
        FUpperText = zcUpperCase(oldText);
        FTextLength = oldLength;
      }
    }
    if (OnChange) OnChange(this);
  } catch (...) {
    // Without this, one exception in a handler would leave the lock set and each later text
    // ignored.
    FLocked = false;
    throw;
  }
  FLocked = false;
}

void TZCLIncrementalSearch::SetMode(TZCLIncrementalSearchMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  if (Active() && OnChange) OnChange(this);
}

bool TZCLIncrementalSearch::ProcessChar(Char Character) {
  // A space cannot start a search, but it is accepted within one.
  if (Character < 32 || Character == VK_BACK || Character == 127 || (Character == u' ' && !Active())) return false;
  SetText(FText + Character);
  return true;
}

bool TZCLIncrementalSearch::ProcessKey(Word Key, TShiftState Shift) {
  switch (Key) {
    case VK_BACK:
      SetText(FText.empty() ? FText : FText.substr(0, FText.size() - 1));
      return true;
    case VK_ESCAPE:
      Cancel();
      return true;
    case VK_SPACE:
      return Active() && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
    default:
      return false;
  }
}

bool TZCLIncrementalSearch::CanProcessKey(Word Key, TShiftState Shift, const TZCLIncrementalSearchKeyFilter& Filter) const {
  switch (Key) {
    case VK_RETURN:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_LWIN:
      return false;
    default:
      // Covers the twenty keys F1 to F20.
      if (Key >= VK_F1 && Key <= VK_F1 + 19) return false;
  }
  if (Shift.Contains(ssAlt) || Shift.Contains(ssCtrl)) return false;
  if (Shift.Contains(ssShift) && !Active()) return false;
  if (Active()) return true;
  if (Key == VK_SPACE) return false;
  bool allow = true;
  if (Filter) Filter(Key, Shift, allow);
  return allow;
}

bool TZCLIncrementalSearch::GetHighlightBounds(const String& Text, Integer& Start, Integer& Finish) const {
  if (!Active()) return false;
  if (FMode == ismSearch) {
    if (!zcBeginsWith(Text, FText, true)) return false;
    Start = 0;
  } else {
    const size_t at = FindUpper(Text, FUpperText, FAsciiMapsPlain);
    if (at == String::npos) return false;
    Start = static_cast<Integer>(at);
  }
  Finish = Start + FTextLength;
  return true;
}

bool TZCLIncrementalSearch::Contains(const String& Text) const {
  Integer start, finish;
  // With no search active every row passes, so an empty filter hides nothing.
  return !Active() || GetHighlightBounds(Text, start, finish);
}
