/*
 * Keeps named colour and style attributes for a line scanner and passes their changes on to hooked
 * listeners. A setter that really changes a value raises OnChange, which AddAttribute has bound to
 * DefHighlightChange; that either calls the listeners or, between BeginUpdate and EndUpdate, notes
 * that a call is due. The scanning half holds the line and two positions, which SetLine resets
 * before the derived class's Next finds the first token. A separate process-wide list records
 * highlighter classes until SourceHighlighterFin empties it.
 */
#include "vcl/VCL.SourceHighlighter.h"

#include <algorithm>

#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"

// ---- TSourceHighlighterAttributes -------------------------------------------------------------

void TSourceHighlighterAttributes::DeclareProperties(TClassDeclaration<TSourceHighlighterAttributes>& D) {
  D.Property(u"Background", &TSourceHighlighterAttributes::GetBackground, &TSourceHighlighterAttributes::SetBackground)
      .Type(TypeInfoTColor())
      .Default(clNone);
  D.Property(u"Foreground", &TSourceHighlighterAttributes::GetForeground, &TSourceHighlighterAttributes::SetForeground)
      .Type(TypeInfoTColor())
      .Default(clNone);
  D.Property(u"Style", &TSourceHighlighterAttributes::GetStyle, &TSourceHighlighterAttributes::SetStyle)
      .Default(TFontStyles{});
}

void TSourceHighlighterAttributes::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TSourceHighlighterAttributes*>(Source)) {
    // Equal values return before anything is raised; otherwise the fields are written directly, so
    // three differences raise one change and not three.
    if (FBackground == other->FBackground && FForeground == other->FForeground && FStyle == other->FStyle) return;
    FBackground = other->FBackground;
    FForeground = other->FForeground;
    FStyle = other->FStyle;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

void TSourceHighlighterAttributes::SetBackground(TColor Value) {
  if (FBackground == Value) return;
  FBackground = Value;
  Changed();
}

void TSourceHighlighterAttributes::SetForeground(TColor Value) {
  if (FForeground == Value) return;
  FForeground = Value;
  Changed();
}

void TSourceHighlighterAttributes::SetStyle(TFontStyles Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}

void TSourceHighlighterAttributes::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TSourceHighlighter -----------------------------------------------------------------------

TSourceHighlighter::TSourceHighlighter(TComponent* AOwner) : TComponent(AOwner) {}

TSourceHighlighter::~TSourceHighlighter() {
  for (TSourceHighlighterAttributes* a : FAttributes) Free(a);
}

TSourceHighlighterAttributes* TSourceHighlighter::FindAttribute(const String& Name) const {
  for (TSourceHighlighterAttributes* a : FAttributes)
    if (SameText(a->GetName(), Name)) return a;
  return nullptr;
}

void TSourceHighlighter::AddAttribute(TSourceHighlighterAttributes* Attribute) {
  // This binding routes the attribute's changes to the listeners; it replaces any handler set
  // before.
  Attribute->OnChange = TNotifyEvent(this, &TSourceHighlighter::DefHighlightChange);
  FAttributes.push_back(Attribute);
}

void TSourceHighlighter::SetLine(const String& Line, Integer LineIndex) {
  FLine = Line;
  FLineIndex = LineIndex;
  FRun = 0;
  FTokenPos = 0;
  // Next starts from FRun, so the line and both positions must be in place before it runs.
  Next();
}

bool TSourceHighlighter::IsIdentChar(Char C) const { return IsLetterOrDigit(C) || C == u'_'; }

String TSourceHighlighter::GetToken() const {
  const Integer start = std::clamp(FTokenPos, 0, LineLength());
  // Clamped to the line: with 5 characters, FTokenPos 3 and FRun 7, the end becomes 5 and the
  // token has 2 characters.
  const Integer end = std::clamp(FRun, start, LineLength());
  return FLine.substr(size_t(start), size_t(end - start));
}

void TSourceHighlighter::HookAttrChangeEvent(const TNotifyEvent& Event) {
  if (std::find(FListeners.begin(), FListeners.end(), Event) == FListeners.end()) FListeners.push_back(Event);
}

void TSourceHighlighter::UnhookAttrChangeEvent(const TNotifyEvent& Event) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), Event), FListeners.end());
}

void TSourceHighlighter::EndUpdate() {
  // The outermost EndUpdate notifies, and one without a matching BeginUpdate leaves the count at
  // 0. The flag is cleared first, so changes made by a listener are recorded afresh.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedWhileUpdating) {
    FChangedWhileUpdating = false;
    DefHighlightChange(this);
  }
}

void TSourceHighlighter::DefHighlightChange(TObject*) {
  if (FUpdateCount > 0) {
    FChangedWhileUpdating = true;
    return;
  }
  // A listener may unhook itself while it runs.
  const std::vector<TNotifyEvent> listeners = FListeners;
  // The sender is the highlighter, whichever attribute changed. Hooking or unhooking during the
  // round counts from the next one.
  for (const TNotifyEvent& e : listeners) e(this);
}

// ---- registration -----------------------------------------------------------------------------

namespace {
// Built on first use, so a class can register during static initialization.
std::vector<TClass>& Placeable() {
  static std::vector<TClass> list;
  return list;
}
}  // namespace

void RegisterPlaceableHighlighter(TClass Highlighter) {
  std::vector<TClass>& list = Placeable();
  if (std::find(list.begin(), list.end(), Highlighter) == list.end()) list.push_back(Highlighter);
}

const std::vector<TClass>& GetPlaceableHighlighters() { return Placeable(); }

namespace detail {
void SourceHighlighterInit() { RegisterPropertiesLazily<TSourceHighlighterAttributes>(); }
void SourceHighlighterFin() { Placeable().clear(); }
}  // namespace detail
