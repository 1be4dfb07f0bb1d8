/*
 * Turns a string with bracket tags into blocks, arranges the blocks in rows inside a rectangle,
 * and then paints, hit-tests or exports them. The importer cuts the text into blocks that point
 * into the layout's own string. The calculator walks the blocks with a render that measures text,
 * gives each placed block a position and collects the blocks in rows. Painters, the shadow painter
 * and the hit test walk those rows as exporters, and an exporter's handler ends the walk by
 * returning false. Text must be set before calculating. A changed bound, option or alignment marks
 * the layout dirty, and drawing recalculates a dirty layout first.
 */
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "os/OS.Text.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.RegularExpressions.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"

namespace {
// Block lengths are stored in a Word, so a longer run of text must be split over several blocks
// and a longer tag is not accepted as one.
constexpr Integer MaxBlockLength = 65535;

bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }

// First marks that no rectangle has been taken yet. Without it the empty starting rectangle would
// count as a point at 0,0 and stretch each union to the origin.
TRect UnionBounds(const TRect& A, const TRect& B, bool& First) {
  if (First) {
    First = false;
    return B;
  }
  return TRect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom));
}
}  // namespace

// ---- blocks ---------------------------------------------------------------------------------------

void TZCLTextLayoutBlock::Shrink(TZCLTextLayoutRender*, Integer MaxRight) {
  // For blocks without a width of their own, such as tag markers: they are only pulled back to the
  // limit, so they never lie beyond the cut.
  Position.X = std::min(Position.X, MaxRight);
}

bool TZCLTextLayoutBlockLineBreak::Export(TZCLTextLayoutExporter* E) { return E->OnLineBreak(this); }
bool TZCLTextLayoutBlockSpace::Export(TZCLTextLayoutExporter* E) { return E->OnSpace(this); }
bool TZCLTextLayoutBlockText::Export(TZCLTextLayoutExporter* E) { return E->OnText(this); }
bool TZCLTextLayoutBlockFillColor::Export(TZCLTextLayoutExporter* E) { return E->OnFillColor(this); }
bool TZCLTextLayoutBlockFontColor::Export(TZCLTextLayoutExporter* E) { return E->OnFontColor(this); }
bool TZCLTextLayoutBlockFontSize::Export(TZCLTextLayoutExporter* E) { return E->OnFontSize(this); }
bool TZCLTextLayoutBlockFontStyle::Export(TZCLTextLayoutExporter* E) { return E->OnFontStyle(this); }
bool TZCLTextLayoutBlockHyperlink::Export(TZCLTextLayoutExporter* E) { return E->OnHyperlink(this); }
bool TZCLTextLayoutBlockSpan::Export(TZCLTextLayoutExporter* E) { return E->OnSpan(this); }

// The width is cut before the position is clamped, because it depends on the old position. A space
// at 90 of width 8 with a limit of 94 keeps 4; one at 100 gets 0 and moves to 94.
void TZCLTextLayoutBlockSpace::Shrink(TZCLTextLayoutRender*, Integer MaxRight) {
  const Integer right = Position.X + Width;
  if (right > MaxRight) Width = Word(std::max(0, MaxRight - Position.X));
  Position.X = std::min(Position.X, MaxRight);
}

// Three cases: a block starting at or past the limit shows nothing, one crossing it is cut by
// whole characters in the render, and one ending before it stays as it is. Length is left alone,
// so OnText can tell later that the block was cut and must be measured again.
void TZCLTextLayoutBlockText::Shrink(TZCLTextLayoutRender* Render, Integer MaxRight) {
  if (Position.X >= MaxRight) {
    VisibleLength = 0;
    Width = 0;
  } else if (Position.X + Width > MaxRight) {
    Render->Shrink(this, MaxRight - Position.X);
  }
  Position.X = std::min(Position.X, MaxRight);
}

// A zero width is what the calculator's OnText takes for "not measured", so clearing it makes the
// next calculation measure the text afresh.
void TZCLTextLayoutBlockText::ResetMetrics() {
  Width = 0;
  Height = 0;
  VisibleLength = 0;
  CharWidths.clear();
}

// Whole numbers are tried first because they would also parse as a factor: "12" gives 12 points,
// "1.5" gives one and a half times the current height. Unreadable text becomes the factor 1.0, so
// the tag still opens a level that its closing tag can remove.
void TZCLTextLayoutBlockFontSize::SetValueText(StringView Value) {
  Integer points = 0;
  Extended factor = 0;
  if (TryStrToInt(Value, points)) {
    IsFactor = false;
    Points = points;
  } else if (TryStrToFloat(Value, factor)) {
    IsFactor = true;
    Factor = Double(factor);
  } else {
    IsFactor = true;
    Factor = 1.0;
  }
}

// The span owns the blocks inside it; rows and other lists only refer to them.
TZCLTextLayoutBlockSpan::TZCLTextLayoutBlockSpan() : Blocks(new TZCLTextLayoutBlockList(true)) {}
TZCLTextLayoutBlockSpan::~TZCLTextLayoutBlockSpan() { delete Blocks; }
TRect TZCLTextLayoutBlockSpan::GetBounds() const { return Blocks->GetBounds(); }
// Forwarded to the pieces, since a refresh of the layout visits only the top-level blocks.
void TZCLTextLayoutBlockSpan::ResetMetrics() {
  for (TZCLTextLayoutBlock* b : *Blocks) b->ResetMetrics();
}

// ---- render ---------------------------------------------------------------------------------------

void TZCLTextLayoutRender::Shrink(TZCLTextLayoutBlockText* Block, Integer MaxWidth) {
  // Drops characters from the end until the rest fits, using the advances Measure stored. With
  // advances 7, 7, 7 and a maximum of 15, one character goes and the width becomes 14. Taking the
  // smaller of the visible length and the number of advances keeps the index inside CharWidths for
  // a block never measured.
  Integer width = Block->Width;
  Integer visible = std::min<Integer>(Block->VisibleLength, Integer(Block->CharWidths.size()));
  while (visible > 0 && width > MaxWidth) {
    --visible;
    width -= Block->CharWidths[size_t(visible)];
    // The low half of a pair has no advance of its own: drop the high half with it.
    if (visible > 0 && IsHighSurrogate(Block->Text[visible - 1])) {
      --visible;
      width -= Block->CharWidths[size_t(visible)];
    }
  }
  Block->VisibleLength = Word(visible);
  Block->Width = Word(std::max(0, width));
}

// ---- block lists -----------------------------------------------------------------------------------

TRect TZCLTextLayoutBlockList::GetBounds() const {
  TRect r;
  bool first = true;
  for (TZCLTextLayoutBlock* b : FItems) r = UnionBounds(r, b->GetBounds(), first);
  return r;
}

// Walks the blocks in order and stops at the first handler that returns false. With FreeExporter
// set the exporter belongs to this call.
bool TZCLTextLayoutBlockList::Export(TZCLTextLayoutExporter* Exporter, bool FreeExporter) {
  // A destructor does the freeing, so the exporter also goes when the walk stops early or a
  // handler throws.
  struct TGuard {
    TZCLTextLayoutExporter* E;
    bool Free;
    ~TGuard() {
      if (Free) delete E;
    }
  } guard{Exporter, FreeExporter};
  for (TZCLTextLayoutBlock* b : FItems)
    if (!b->Export(Exporter)) return false;
  return true;
}

// The pieces of a span hold absolute positions of their own, so they must move together with the
// span.
void TZCLTextLayoutBlockList::Offset(Integer DX, Integer DY) {
  for (TZCLTextLayoutBlock* b : FItems) {
    b->Position.X += DX;
    b->Position.Y += DY;
    if (auto* span = dynamic_cast<TZCLTextLayoutBlockSpan*>(b)) span->Blocks->Offset(DX, DY);
  }
}

// The block keeps a pointer into the source text, not a copy, so that text must stay unchanged for
// as long as the block lives. Cursor is moved past the block's characters, which is how the
// handlers consume their input.
void TZCLTextLayoutBlockList::AddBlock(TZCLTextLayoutBlock* Block, const Char*& Cursor, Integer Count) {
  FItems.push_back(Block);
  Block->Text = Cursor;
  Block->Length = Word(Count);
  Cursor += Count;
}

// Compares the exact class, so blocks of a derived class are not counted.
Integer TZCLTextLayoutBlockList::CountOfClass(TClass Class) const {
  return Integer(std::count_if(FItems.begin(), FItems.end(), [&](auto* b) { return b->ClassType() == Class; }));
}

Integer TZCLTextLayoutBlockList::IndexOf(const TZCLTextLayoutBlock* Block) const {
  auto it = std::find(FItems.begin(), FItems.end(), Block);
  return it == FItems.end() ? -1 : Integer(it - FItems.begin());
}

// Only an owning list deletes its blocks; a list that merely refers to them just forgets them.
void TZCLTextLayoutBlockList::Clear() {
  if (FOwnsObjects)
    for (TZCLTextLayoutBlock* b : FItems) delete b;
  FItems.clear();
}

// By default a span is walked as if its pieces stood in the list themselves, and a refusal by one
// piece ends the whole walk.
bool TZCLTextLayoutExporter::OnSpan(TZCLTextLayoutBlockSpan* Block) {
  for (TZCLTextLayoutBlock* b : *Block->Blocks)
    if (!b->Export(this)) return false;
  return true;
}

// ---- rows --------------------------------------------------------------------------------------------

TZCLTextLayoutRow::~TZCLTextLayoutRow() { delete Ellipsis; }

// Moves the blocks already in the row by the change, so they stay on the common baseline when a
// larger font joins. Going from 12 to 20 puts them 8 pixels lower.
void TZCLTextLayoutRow::SetBaseline(Integer Value) {
  if (Value == Baseline) return;
  const Integer delta = Value - Baseline;
  for (TZCLTextLayoutBlock* b : *this) b->Position.Y += delta;
  Baseline = Value;
}

void TZCLTextLayoutRow::Offset(Integer DX, Integer DY) {
  TZCLTextLayoutBlockList::Offset(DX, DY);
  Bounds.Offset(DX, DY);
}

TRect TZCLTextLayoutRows::GetBounds() const {
  TRect r;
  bool first = true;
  for (TZCLTextLayoutRow* row : FItems) r = UnionBounds(r, row->Bounds, first);
  return r;
}

// Rows go without their text blocks, which belong to the layout's block list; a row deletes only
// its ellipsis.
void TZCLTextLayoutRows::Clear() {
  for (TZCLTextLayoutRow* row : FItems) delete row;
  FItems.clear();
}

// ---- import --------------------------------------------------------------------------------------------

bool TZCLTextImporter::IsDelimiter(Char C) {
  // Each of these characters becomes a block of its own or white space, so a row may break on
  // either side of it. The list holds brackets, quotation marks, the backslash, the zero-width
  // space and East Asian and Arabic punctuation. The ASCII full stop, comma and colon are absent,
  // which keeps addresses and time codes in one word for the word handlers.
  switch (C) {
    case 0x005B:
    case 0x005D:
    case 0x0028:
    case 0x0029:
    case 0x005C:
    case 0x200B:
    case 0x201C:
    case 0x201D:
    case 0x2018:
    case 0x2019:
    case 0xFF08:
    case 0xFF09:
    case 0xFF0C:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1F:
    case 0x060C:
    case 0x3000:
    case 0x3001:
    case 0x3002:
    case 0x300C:
    case 0x300D:
    case 0x300E:
    case 0x300F:
    case 0x300A:
    case 0x300B:
    case 0x3008:
    case 0x3009:
    case 0x3014:
    case 0x3015:
    case 0x0020:
    case 0x000D:
    case 0x000A:
    case 0x0009:
    case 0x0000:
      return true;
    default:
      return false;
  }
}

// Ends the current word. Words and tags gather in Pending until a delimiter or space arrives, and
// a word made of two or more text pieces becomes a span so that wrapping does not tear it. For
// "[B]wo[/B]rd" Pending holds four blocks, two of them text, and the span covers 11 characters.
// With fewer text pieces the blocks are passed on singly.
void TZCLTextImporter::TContext::Flush() {
  if (Pending.GetCount() >= 2 && Pending.CountOfClass(TZCLTextLayoutBlockText::StaticClass()) >= 2) {
    auto* span = new TZCLTextLayoutBlockSpan();
    for (TZCLTextLayoutBlock* b : Pending) span->Blocks->Add(b);
    TZCLTextLayoutBlock* first = Pending[0];
    TZCLTextLayoutBlock* last = Pending.Last();
    span->Text = first->Text;
    // Tags inside the span count towards its length, so the sum may exceed what a Word holds and
    // is capped.
    span->Length = Word(std::min<std::ptrdiff_t>(last->Text + last->Length - first->Text, MaxBlockLength));
    Blocks->Add(span);
  } else {
    for (TZCLTextLayoutBlock* b : Pending) Blocks->Add(b);
  }
  // Pending has to let go of the blocks here, since Blocks or the span now holds them.
  Pending.Detach();
}

namespace {

using TContext = TZCLTextImporter::TContext;

// A carriage return followed by a line feed is one break of two characters. Looking at Cursor[1]
// is always possible because the text ends with a zero.
bool HandleLineBreak(TContext& C, const Char*& Cursor) {
  Integer count = 0;
  if (Cursor[0] == u'\n')
    count = 1;
  else if (Cursor[0] == u'\r')
    count = Cursor[1] == u'\n' ? 2 : 1;
  else
    return false;
  C.Flush();
  C.Blocks->AddBlock(new TZCLTextLayoutBlockLineBreak(), Cursor, count);
  return true;
}

// A backslash followed by "n" typed as two characters breaks the row. This has to run before
// HandleDelimiter, which would otherwise take the backslash as text.
bool HandleEscapedLineBreak(TContext& C, const Char*& Cursor) {
  if (Cursor[0] != u'\\' || Cursor[1] != u'n') return false;
  C.Flush();
  C.Blocks->AddBlock(new TZCLTextLayoutBlockLineBreak(), Cursor, 2);
  return true;
}

// One block for each character, so a run of spaces can be split at the row's end. Line ends are
// accepted too, but HandleLineBreak stands earlier in the handler list and takes them first.
bool HandleSpace(TContext& C, const Char*& Cursor) {
  const Char ch = Cursor[0];
  if (ch != u' ' && ch != u'\t' && ch != u'\r' && ch != u'\n' && ch != 0) return false;
  C.Flush();
  C.Blocks->AddBlock(new TZCLTextLayoutBlockSpace(), Cursor, 1);
  return true;
}

// Written straight to Blocks after the flush, so the delimiter is never joined to the word before
// or after it.
bool HandleDelimiter(TContext& C, const Char*& Cursor) {
  if (!TZCLTextImporter::IsDelimiter(Cursor[0])) return false;
  C.Flush();
  C.Blocks->AddBlock(new TZCLTextLayoutBlockText(), Cursor, 1);
  return true;
}

// The last handler, and one that never refuses: it takes at least one character, which guarantees
// that the import loop moves on. The word is first offered to the word handlers, unless it stands
// inside a URL tag, where a second link would be nested in the first.
bool HandleWord(TContext& C, const Char*& Cursor) {
  Integer length = 1;
  while (Cursor[length] != 0 && !TZCLTextImporter::IsDelimiter(Cursor[length])) ++length;
  if (length > MaxBlockLength) {
    // Longer runs go on in further blocks; a surrogate pair stays in one.
    length = MaxBlockLength;
    // When the cut falls between the halves of a surrogate pair, the block ends one character
    // earlier, at 65534, and the pair starts the next block.
    if (IsHighSurrogate(Cursor[length - 1])) --length;
  }
  if (C.URLDepth < 1)
    for (TZCLTextImporter::TWordHandler handler : C.WordHandlers)
      if (handler(C, Cursor, length)) {
        // A handler that accepts has already added its blocks, but it works on a copy of the
        // pointer, so the caller's cursor is moved here.
        Cursor += length;
        return true;
      }
  C.Pending.AddBlock(new TZCLTextLayoutBlockText(), Cursor, length);
  return true;
}

// Ignores the case of ASCII letters in Name only; Tag must be given in capitals.
bool SameTag(const Char* Name, Integer Length, StringView Tag) {
  if (Length != Integer(Tag.size())) return false;
  for (Integer i = 0; i < Length; ++i) {
    Char a = Name[i];
    if (a >= u'a' && a <= u'z') a = Char(a - 32);
    if (a != Tag[size_t(i)]) return false;
  }
  return true;
}

// Accepts a bracket only when it closes and its name is known. Otherwise it returns false without
// having moved the cursor, and the bracket ends up as ordinary text through HandleDelimiter.
bool HandleTag(TContext& C, const Char*& Cursor) {
  if (Cursor[0] != u'[') return false;
  const Char* end = Cursor + 1;
  while (*end != 0 && *end != u']') ++end;
  if (*end == 0 || end - Cursor + 1 > MaxBlockLength) return false;
  const bool closing = Cursor[1] == u'/';
  const Char* name = Cursor + (closing ? 2 : 1);
  const Char* nameEnd = end;
  String value;
  // A closing tag carries no value, so an equals sign in it stays part of the name and the tag is
  // not recognised.
  if (!closing) {
    const Char* eq = std::find(name, end, u'=');
    if (eq != end) {
      nameEnd = eq;
      value.assign(eq + 1, end);
    }
  }
  const Integer nameLength = Integer(nameEnd - name);
  TZCLTextLayoutBlockStyle* block = nullptr;
  // The order matters: the index is stored as StyleIndex and later cast to TFontStyle.
  static const StringView styles[] = {u"B", u"I", u"U", u"S"};
  for (Byte i = 0; i < 4 && block == nullptr; ++i)
    if (SameTag(name, nameLength, styles[i])) {
      auto* b = new TZCLTextLayoutBlockFontStyle();
      b->StyleIndex = i;
      block = b;
    }
  if (block != nullptr) {
  } else if (SameTag(name, nameLength, u"COLOR")) {
    auto* b = new TZCLTextLayoutBlockFontColor();
    b->Color = StringToColor(value);
    block = b;
  } else if (SameTag(name, nameLength, u"BACKCOLOR")) {
    auto* b = new TZCLTextLayoutBlockFillColor();
    b->Color = StringToColor(value);
    block = b;
  } else if (SameTag(name, nameLength, u"BIG") || SameTag(name, nameLength, u"SMALL")) {
    auto* b = new TZCLTextLayoutBlockFontSize();
    // The length tells the two names apart: BIG has three letters and gives 1.1, SMALL gives 0.9.
    b->Factor = nameLength == 3 ? 1.1 : 0.9;
    block = b;
  } else if (SameTag(name, nameLength, u"SIZE")) {
    auto* b = new TZCLTextLayoutBlockFontSize();
    b->SetValueText(value);
    block = b;
  } else if (SameTag(name, nameLength, u"URL")) {
    auto* b = new TZCLTextLayoutBlockHyperlink();
    b->Hyperlink = value;
    // Counts open URL tags, so HandleWord knows when to leave words inside a link undetected.
    C.URLDepth += closing ? -1 : 1;
    block = b;
  } else {
    return false;
  }
  block->IsOpening = !closing;
  // Tags go to Pending and not to Blocks, so a tag in the middle of a word does not end the word.
  C.Pending.AddBlock(block, Cursor, Integer(end - Cursor + 1));
  return true;
}

// Puts the word between an opening and a closing hyperlink block. The flush comes first, so text
// gathered earlier stays ahead of the link. The two markers are added without source text because
// nothing in the string stands for them.
void AddLink(TContext& C, const Char* Word, Integer Length, String Target) {
  C.Flush();
  auto* open = new TZCLTextLayoutBlockHyperlink();
  open->Hyperlink = std::move(Target);
  C.Blocks->Add(open);
  const Char* cursor = Word;
  C.Blocks->AddBlock(new TZCLTextLayoutBlockText(), cursor, Length);
  auto* close = new TZCLTextLayoutBlockHyperlink();
  close->IsOpening = false;
  C.Blocks->Add(close);
}

// The expression is built at the first call and kept, so later words do not pay for compiling it.
const TRegEx& EmailExpression() {
  static const TRegEx expression(
      u"^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
      u"(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$");
  return expression;
}

bool DetectEmail(TContext& C, const Char* Word, Integer Length) {
  const StringView word(Word, size_t(Length));
  // A cheap test that spares ordinary words the regular expression.
  if (word.find(u'@') == StringView::npos) return false;
  const String text(word);
  if (!EmailExpression().IsMatch(text)) return false;
  AddLink(C, Word, Length, u"mailto:" + text);
  return true;
}

bool DetectURL(TContext& C, const Char* Word, Integer Length) {
  if (!C.Pending.IsEmpty()) return false;
  const String word(Word, size_t(Length));
  String target;
  if (zcIsURL(word))
    target = word;
  else if (Length > 4 && word.compare(0, 4, u"www.") == 0 && word.find(u'.', 4) != String::npos)
    target = u"https://" + word;
  else
    return false;
  AddLink(C, Word, Length, target);
  return true;
}

bool IsDigit(Char C) { return C >= u'0' && C <= u'9'; }

// [h]h:mm[:ss][.fraction], then the end, a character below 33, ")" or "]"; whole seconds.
bool ParseTimeCode(const Char* P, const Char* End, Integer& Seconds) {
  while (P < End && *P < 33) ++P;
  // The first group takes one or two digits, the others exactly two. "12:34" gives 12 * 60 + 34 =
  // 754 seconds and "1:02:03" gives 3723. "123:45" fails because a third digit stands where the
  // colon is expected. A fraction is skipped, not rounded.
  Integer parts[3] = {};
  Integer count = 0;
  auto digits = [&](Integer Min, Integer Max, Integer& Value) {
    Integer n = 0;
    Value = 0;
    while (P < End && IsDigit(*P) && n < Max) {
      Value = Value * 10 + (*P++ - u'0');
      ++n;
    }
    return n >= Min;
  };
  if (!digits(1, 2, parts[count++])) return false;
  while (count < 3 && P < End && *P == u':') {
    ++P;
    if (!digits(2, 2, parts[count++])) return false;
  }
  // A single group is just a number and not a time.
  if (count < 2) return false;
  if (P < End && *P == u'.') {
    ++P;
    while (P < End && IsDigit(*P)) ++P;
  }
  if (P < End && !(*P < 33 || *P == u')' || *P == u']')) return false;
  Seconds = count == 2 ? parts[0] * 60 + parts[1] : (parts[0] * 60 + parts[1]) * 60 + parts[2];
  return true;
}

// Beyond the form of the word, what stands before it counts: white space, "(" or "[" is allowed,
// while another delimiter such as a quotation mark is not. The comparison with TextStart keeps
// Word[-1] from reading ahead of the string.
bool DetectTimeCode(TContext& C, const Char* Word, Integer Length) {
  if (!IsDigit(Word[0]) || !C.Pending.IsEmpty()) return false;
  if (!C.Blocks->IsEmpty() && Word > C.TextStart) {
    const Char before = Word[-1];
    if (!(before < 33 || before == u'(' || before == u'[')) return false;
  }
  Integer seconds = 0;
  if (!ParseTimeCode(Word, Word + Length, seconds)) return false;
  AddLink(C, Word, Length, u"time:" + IntToStr(seconds));
  return true;
}

}  // namespace

// The order of the handlers is part of the grammar, as the first one to accept wins. Tags come
// before delimiters, which would take the bracket; line breaks come before spaces, which accept
// the same characters; words come last because they accept whatever is left.
void TZCLTextImporter::CreateContext(TContext& Context, const TZCLTextFormatSettings& Settings,
                                     TZCLTextLayoutBlockList* Blocks) {
  Context.Blocks = Blocks;
  Context.Handlers.clear();
  if (Settings.BracketTags) Context.Handlers.push_back(HandleTag);
  Context.Handlers.push_back(HandleLineBreak);
  if (Settings.EscapedLineBreaks) Context.Handlers.push_back(HandleEscapedLineBreak);
  Context.Handlers.push_back(HandleSpace);
  Context.Handlers.push_back(HandleDelimiter);
  Context.Handlers.push_back(HandleWord);
  Context.WordHandlers.clear();
  if (Settings.DetectEmails) Context.WordHandlers.push_back(DetectEmail);
  if (Settings.DetectURLs) Context.WordHandlers.push_back(DetectURL);
  if (Settings.DetectTimeCodes) Context.WordHandlers.push_back(DetectTimeCode);
}

// Each round offers the cursor to the handlers until one consumes something. Text must end with a
// zero and outlive Blocks.
void TZCLTextImporter::Import(const Char* Text, const TZCLTextFormatSettings& Settings,
                              TZCLTextLayoutBlockList* Blocks) {
  TContext context;
  CreateContext(context, Settings, Blocks);
  context.TextStart = Text;
  const Char* cursor = Text;
  try {
    while (*cursor != 0)
      for (THandler handler : context.Handlers)
        if (handler(context, cursor)) break;
    // The last word has no delimiter after it, so it is still waiting in Pending.
    context.Flush();
  } catch (...) {
    // Hands over what was gathered before the error, so those blocks get an owner and are freed
    // with the list.
    context.Flush();
    throw;
  }
}

// ---- layout ----------------------------------------------------------------------------------------------

TZCLTextLayout::TZCLTextLayout(TFont* AFont)
    : FFont(AFont), FBlocks(new TZCLTextLayoutBlockList(true)), FRows(new TZCLTextLayoutRows()) {
  if (AFont != nullptr) FTargetDPI = AFont->GetPixelsPerInch();
}

TZCLTextLayout::~TZCLTextLayout() {
  delete FRows;
  delete FBlocks;
}

// Rows refer to blocks and blocks point into FText, so they are cleared in that order before the
// string is replaced. The import reads FText and not the argument, which may go away after the
// call.
void TZCLTextLayout::SetText(const String& AText, const TZCLTextFormatSettings& Settings) {
  FDirty = true;
  FRows->Clear();
  FBlocks->Clear();
  FText = AText;
  TZCLTextImporter::Import(FText.c_str(), Settings, FBlocks);
}

void TZCLTextLayout::SetBounds(const TRect& Value) {
  if (Value == FBounds) return;
  FBounds = Value;
  FDirty = true;
}

void TZCLTextLayout::SetHorzAlignment(TAlignment Value) {
  if (Value == FHorzAlignment) return;
  FHorzAlignment = Value;
  FDirty = true;
}

void TZCLTextLayout::SetVertAlignment(TVerticalAlignment Value) {
  if (Value == FVertAlignment) return;
  FVertAlignment = Value;
  FDirty = true;
}

void TZCLTextLayout::SetOptions(TZCLTextLayoutOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  FDirty = true;
}

// ---- visual exporter --------------------------------------------------------------------------------------

namespace {

// Keeps the kind of font, so a TZCLFont stays one, and sets the height again after Assign so that
// the copy has the source's exact height. Without a source it returns a font with default
// settings.
TFont* CopyFont(TFont* Font) {
  TFont* copy = dynamic_cast<TZCLFont*>(Font) != nullptr ? new TZCLFont() : new TFont();
  if (Font != nullptr) {
    copy->Assign(Font);
    copy->SetHeight(Font->GetHeight());
  }
  return copy;
}

const Char GEllipsisText[] = u"\u2026";

// Joins a valid surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
// = 0x1F600. A lone half is returned as it is, and a block without text gives 0.
Cardinal FirstCodePoint(const TZCLTextLayoutBlock* Block) {
  if (Block->Text == nullptr || Block->Length == 0) return 0;
  const Char c = Block->Text[0];
  if (IsHighSurrogate(c) && Block->Length > 1 && Block->Text[1] >= 0xDC00 && Block->Text[1] <= 0xDFFF)
    return 0x10000 + ((Cardinal(c) - 0xD800) << 10) + (Cardinal(Block->Text[1]) - 0xDC00);
  return c;
}

}  // namespace

// Works on a copy of the layout's font, so tags can change it freely. The starting height is
// pushed under a null key, which no closing tag uses, so the size stack always has a value to go
// back to.
TZCLTextLayoutVisualExporter::TZCLTextLayoutVisualExporter(TZCLTextLayout* ALayout, TZCLTextLayoutRender* ARender)
    : TZCLTextLayoutExporter(ALayout), FFont(CopyFont(ALayout->GetFont())), FRender(ARender) {
  FSizeStack.Push(FFont->GetHeight(), nullptr);
  FFont->OnChange = {this, &TZCLTextLayoutVisualExporter::FontChangedEvent};
  if (FRender != nullptr) FRender->SetFont(FFont);
}

TZCLTextLayoutVisualExporter::~TZCLTextLayoutVisualExporter() { delete FFont; }

// Takes over the open tags as well as the font, so a second exporter can go on from the middle of
// the text. The explicit FontChanged at the end brings the render in line with the copied font.
void TZCLTextLayoutVisualExporter::Assign(TZCLTextLayoutVisualExporter* Source) {
  FSizeStack.Assign(Source->FSizeStack);
  std::copy(std::begin(Source->FStyleCounters), std::end(Source->FStyleCounters), FStyleCounters);
  FFont->Assign(Source->FFont);
  FFont->SetHeight(Source->FFont->GetHeight());
  FontChanged();
}

void TZCLTextLayoutVisualExporter::FontChanged() {
  if (FRender != nullptr) FRender->SetFont(FFont);
}

// A factor multiplies the height now in force, so nested tags add up: -16 with 1.1 gives -18 after
// rounding. Points become a negative height, which GDI reads as character height: 12 points at 96
// DPI give -16.
bool TZCLTextLayoutVisualExporter::OnFontSize(TZCLTextLayoutBlockFontSize* Block) {
  const TClass key = TZCLTextLayoutBlockFontSize::StaticClass();
  if (Block->IsOpening) {
    Integer height;
    if (Block->IsFactor)
      height = Integer(std::nearbyint(FFont->GetHeight() * Block->Factor));
    else
      height = -MulDiv(Block->Points, FLayout->GetTargetDPI(), 72);
    FSizeStack.Push(height, key);
  } else {
    FSizeStack.Remove(key);
  }
  FFont->SetHeight(FSizeStack.Peek());
  return true;
}

// Counts the open tags for each style, so in "[B]a[B]b[/B]c[/B]" the letter c is still bold. A
// closing tag without an opening one leaves the counter at 0 instead of wrapping the Word round.
bool TZCLTextLayoutVisualExporter::OnFontStyle(TZCLTextLayoutBlockFontStyle* Block) {
  const Byte index = Block->StyleIndex;
  if (index > 3) return true;
  Word& counter = FStyleCounters[index];
  if (Block->IsOpening)
    ++counter;
  else if (counter > 0)
    --counter;
  TFontStyles style = FFont->GetStyle();
  if (counter > 0)
    style.Include(TFontStyle(index));
  else
    style.Exclude(TFontStyle(index));
  FFont->SetStyle(style);
  return true;
}

// ---- calculator -----------------------------------------------------------------------------------------------

TZCLTextLayoutCalculator::TZCLTextLayoutCalculator(TZCLTextLayout* ALayout, TZCLTextLayoutRender* ARender)
    : TZCLTextLayoutVisualExporter(ALayout, ARender), FRows(ALayout->GetRows()) {
  const TZCLTextLayoutOptions options = ALayout->GetOptions();
  FWholeRowsOnly = options & tloWholeRowsOnly;
  FEndEllipsis = options & tloEndEllipsis;
  FSingleLine = options & tloSingleLine;
  FWordWrap = (options & tloWordWrap) && !FSingleLine;
  const TRect m = FontShadowMargins(ALayout->GetFont());
  const TRect b = ALayout->GetBounds();
  FBounds = TRect(b.Left + m.Left, b.Top + m.Top, b.Right - m.Right, b.Bottom - m.Bottom);
  // The largest Integer stands for "no limit", so the comparisons further down need no special
  // case.
  FMaxWidth = options & tloNoWidthLimit ? 0x7FFFFFFF : FBounds.Width();
  FMaxHeight = options & tloNoHeightLimit ? 0x7FFFFFFF : FBounds.Height();
  // With centred or right-aligned text in a limited width, text starting beyond the limit is left
  // out, since it would count towards the row's width and shift the visible part.
  FSkipOverflow = ALayout->GetHorzAlignment() != taLeftJustify && !(options & tloNoWidthLimit);
  FRow = new TZCLTextLayoutRow();
  FRuns.reserve(8);
  // The base constructor set the render's font but could not reach this class's override, which
  // also reads the metrics.
  FontChanged();
}

// Makes a calculator that only measures. It goes on from the source's font and open tags but is
// not given the source's rows, and CompleteRow then discards its row instead of storing it.
TZCLTextLayoutCalculator::TZCLTextLayoutCalculator(TZCLTextLayoutCalculator* Source)
    : TZCLTextLayoutVisualExporter(Source->GetLayout(), Source->FRender) {
  FRow = new TZCLTextLayoutRow();
  Assign(Source);
}

TZCLTextLayoutCalculator::~TZCLTextLayoutCalculator() {
  delete FRow;
  delete FPreparedEllipsis;
}

// The metrics belong to the font, so they are read again at every change; Place and OnSpace rely
// on them being current.
void TZCLTextLayoutCalculator::FontChanged() {
  TZCLTextLayoutVisualExporter::FontChanged();
  FRender->GetMetrics(FBaseline, FLineHeight, FSpaceWidth);
}

// Aligns blocks by baseline. A taller font first lowers the row's baseline and the blocks already
// there; a smaller one is set lower by the difference. With a row baseline of 20 and a font
// baseline of 12, the block starts 8 pixels below the row's top.
void TZCLTextLayoutCalculator::Place(TZCLTextLayoutBlock* Block) {
  if (FRow->Baseline < FBaseline) FRow->SetBaseline(FBaseline);
  Block->Position = TPoint(FCursorX, FCursorY + FRow->Baseline - FBaseline);
  FRow->Add(Block);
}

bool TZCLTextLayoutCalculator::PlaceMarker(TZCLTextLayoutBlock* Block) {
  if (FRow == nullptr) return false;
  Place(Block);
  return true;
}

// The size is changed before an opening marker is placed and after a closing one, so both markers
// are placed with the metrics of the text between them.
bool TZCLTextLayoutCalculator::OnFontSize(TZCLTextLayoutBlockFontSize* Block) {
  if (FRow == nullptr) return false;
  if (Block->IsOpening) {
    TZCLTextLayoutVisualExporter::OnFontSize(Block);
    Place(Block);
  } else {
    Place(Block);
    TZCLTextLayoutVisualExporter::OnFontSize(Block);
  }
  return true;
}

bool TZCLTextLayoutCalculator::OnFontStyle(TZCLTextLayoutBlockFontStyle* Block) {
  if (FRow == nullptr) return false;
  TZCLTextLayoutVisualExporter::OnFontStyle(Block);
  Place(Block);
  return true;
}

// Returns false when no further row may start, either because the finished row was refused or
// because the next one would begin at or below the height limit. FRow is null from then on, and
// the handlers take that as the signal to end the walk.
bool TZCLTextLayoutCalculator::BreakRow() {
  if (!CompleteRow()) return false;
  if (FCursorY >= FMaxHeight) {
    TruncateAtHeight();
    return false;
  }
  FRow = new TZCLTextLayoutRow();
  FRow->Bounds = TRect(FCursorX, FCursorY, FCursorX, FCursorY);
  FRowTruncated = false;
  return true;
}

// In single-line mode a break is shown as a gap one space wide and the row goes on.
bool TZCLTextLayoutCalculator::OnLineBreak(TZCLTextLayoutBlockLineBreak* Block) {
  if (FRow == nullptr) return false;
  Block->Position = TPoint(FCursorX, FCursorY);
  if (FSingleLine) {
    FCursorX += FSpaceWidth;
    return true;
  }
  return BreakRow();
}

// A space that would cross the width limit while wrapping gets no width, so trailing spaces
// neither widen the row nor start the next one. After an ellipsis, spaces are dropped but the walk
// continues.
bool TZCLTextLayoutCalculator::OnSpace(TZCLTextLayoutBlockSpace* Block) {
  if (FRow == nullptr) return false;
  if (FRowTruncated) return true;
  Block->Height = Word(std::clamp(FLineHeight, 0, 65535));
  Block->Width = FWordWrap && FCursorX + FSpaceWidth > FMaxWidth ? 0 : Word(std::clamp(FSpaceWidth, 0, 65535));
  Place(Block);
  FCursorX += Block->Width;
  return true;
}

// Wraps, cuts or places one piece of text. Measuring is repeated only for a block without a width
// or one that an earlier ellipsis shortened; other widths are reused.
bool TZCLTextLayoutCalculator::OnText(TZCLTextLayoutBlockText* Block) {
  if (FRow == nullptr) return false;
  if (Block->Width == 0 || Block->VisibleLength < Block->Length) FRender->Measure(Block);
  if (FWordWrap) {
    // The test for a cursor above 0 lets a word wider than the whole row stand at its start.
    // Breaking there would gain nothing.
    if (FCursorX > 0 && (FRowTruncated || FCursorX + Block->Width > FMaxWidth) && !BreakRow()) return false;
  } else if (FCursorX >= FMaxWidth) {
    CutRow();
    // Once a row has its ellipsis, a single-line layout has nothing left to do, while a multi-line
    // one must go on to reach the next line break.
    if (FRowTruncated) return !FSingleLine;
    if (FSkipOverflow) return true;
  }
  if (FRowTruncated) return true;
  // The first character decides the block's direction. A positive value ends a right-to-left run,
  // a negative one starts it, and a neutral block inside a run extends it. The index is the place
  // the block is about to take in the row, so it must be read before Place.
  const Integer direction = CharStrongDirection(FirstCodePoint(Block));
  const Integer index = FRow->GetCount();
  if (direction > 0) {
    FInRightToLeftRun = false;
  } else if (FInRightToLeftRun) {
    FRuns.back().Finish = index;
  } else if (direction < 0) {
    FRuns.push_back({index, index});
    FInRightToLeftRun = true;
  }
  Place(Block);
  FCursorX += Block->Width;
  if (FCursorX > FMaxWidth) CutRow();
  return true;
}

// Keeps the pieces of one word on one row. The word is first measured by a second calculator, then
// a new row is started if it does not fit, and at last the pieces are placed with wrapping
// switched off so OnText cannot break between them.
bool TZCLTextLayoutCalculator::OnSpan(TZCLTextLayoutBlockSpan* Block) {
  if (FRow == nullptr) return false;
  if (!FWordWrap) return TZCLTextLayoutVisualExporter::OnSpan(Block);
  {
    TZCLTextLayoutCalculator measuring(this);
    Block->Blocks->Export(&measuring);
    measuring.Finish();
  }
  // The measuring calculator left its own font in the shared render, so this one's font and
  // metrics are put back.
  FontChanged();
  const Integer width = Block->Blocks->GetBounds().Width();
  const bool fits = FCursorX <= 0 || (!FRowTruncated && FCursorX + width <= FMaxWidth) || BreakRow();
  if (!fits) return false;
  FWordWrap = false;
  const bool result = TZCLTextLayoutVisualExporter::OnSpan(Block);
  FWordWrap = true;
  return result;
}

TZCLTextLayoutBlockText* TZCLTextLayoutCalculator::NewEllipsis() {
  auto* ellipsis = new TZCLTextLayoutBlockText();
  ellipsis->Text = GEllipsisText;
  ellipsis->Length = 1;
  FRender->Measure(ellipsis);
  return ellipsis;
}

// Reports the text as truncated in either case, but the row is closed to further text only when an
// ellipsis is wanted. A row gets one ellipsis at most.
void TZCLTextLayoutCalculator::CutRow() {
  FLayout->SetTruncated(true);
  if (!FEndEllipsis) return;
  if (FRow->Ellipsis == nullptr) FRow->SetEndEllipsis(FRender, FMaxWidth, NewEllipsis());
  FCursorX = FRow->Ellipsis->Position.X;
  FRowTruncated = true;
}

// Drops the current row and, if wanted, ends the last stored row with the prepared ellipsis.
// Leaving FRow null stops all further placing.
void TZCLTextLayoutCalculator::TruncateAtHeight() {
  FLayout->SetTruncated(true);
  delete FRow;
  FRow = nullptr;
  if (FEndEllipsis && FPreparedEllipsis != nullptr && FRows != nullptr && FRows->GetCount() > 0) {
    TZCLTextLayoutRow* last = (*FRows)[FRows->GetCount() - 1];
    if (last->Ellipsis == nullptr) {
      last->SetEndEllipsis(FRender, FMaxWidth, FPreparedEllipsis);
      // The row owns the ellipsis now and deletes it, so the pointer must be cleared to avoid a
      // second delete.
      FPreparedEllipsis = nullptr;
    }
  }
}

// Closes the current row: fixes its bounds, checks the height, stores it and reorders its
// right-to-left runs. It returns false when the row was not stored.
bool TZCLTextLayoutCalculator::CompleteRow() {
  if (FRow == nullptr) return false;
  // An empty row has no blocks to take a height from and gets one line of the current font, so
  // blank lines keep their space.
  if (FRow->IsEmpty())
    FRow->Bounds = TRect(FRow->Bounds.Left, FRow->Bounds.Top, FRow->Bounds.Left, FRow->Bounds.Top + FLineHeight);
  else
    FRow->Bounds = FRow->GetBounds();
  // Measuring needs only the positions left in the blocks, so the row itself is thrown away.
  if (FRows == nullptr) {
    delete FRow;
    FRow = nullptr;
    return false;
  }
  // With a limit of 50 and lines of 20, the third row spans 40 to 60. It is dropped when only
  // whole rows are wanted; otherwise it stays, cut by the clipping, and BreakRow stops after it.
  if (FRow->Bounds.Top > FMaxHeight || (FWholeRowsOnly && FRow->Bounds.Bottom > FMaxHeight)) {
    TruncateAtHeight();
    return false;
  }
  FCursorX = 0;
  FCursorY = FRow->Bounds.Bottom;
  FRows->Add(FRow);
  for (const TRun& run : FRuns) {
    // A run of one block needs no reordering.
    if (run.Start >= run.Finish) continue;
    TRect u;
    for (Integer i = run.Start; i <= run.Finish; ++i) {
      const TRect r = (*FRow)[i]->GetBounds();
      u = i == run.Start ? r
                         : TRect(std::min(u.Left, r.Left), std::min(u.Top, r.Top), std::max(u.Right, r.Right),
                                 std::max(u.Bottom, r.Bottom));
    }
    for (Integer i = run.Start; i <= run.Finish; ++i) {
      TZCLTextLayoutBlock* b = (*FRow)[i];
      // Mirrors each block within the run's bounds. For a run from 10 to 60 the sum is 70: a word
      // at 10 to 30 moves to 40 to 60, a space at 30 to 35 goes to 35, and a word at 35 to 60 goes
      // to 10.
      b->Position.X = u.Left + u.Right - (b->Position.X + b->GetBounds().Width());
    }
  }
  FRuns.clear();
  FInRightToLeftRun = false;
  FRow = nullptr;
  // The ellipsis is measured now, with the font that ends this row. Whether it is needed shows
  // only when the next row fails, and by then the font may have changed.
  if (FEndEllipsis) {
    if (FPreparedEllipsis == nullptr) {
      FPreparedEllipsis = new TZCLTextLayoutBlockText();
      FPreparedEllipsis->Text = GEllipsisText;
      FPreparedEllipsis->Length = 1;
    }
    FRender->Measure(FPreparedEllipsis);
  }
  return true;
}

// Moves the rows from their 0,0 layout into the bounds. In bounds 200 wide, a row ending at 80
// moves by 60 when centred and by 120 when right-aligned. Limiting the shift to 0 or more keeps
// text larger than the bounds at the top left edge, so its beginning stays visible.
void TZCLTextLayoutCalculator::Align() {
  const TZCLTextLayout* layout = FLayout;
  Integer y0 = FBounds.Top;
  const TRect u = FRows->GetBounds();
  if (layout->GetVertAlignment() == taAlignBottom)
    y0 += std::max(0, FBounds.Height() - u.Bottom);
  else if (layout->GetVertAlignment() == taVerticalCenter)
    y0 += std::max(0, (FBounds.Height() - u.Bottom) / 2);
  for (TZCLTextLayoutRow* row : *FRows) {
    Integer x0 = FBounds.Left;
    if (layout->GetHorzAlignment() == taRightJustify)
      x0 += std::max(0, FBounds.Width() - row->Bounds.Right);
    else if (layout->GetHorzAlignment() == taCenter)
      x0 += std::max(0, (FBounds.Width() - row->Bounds.Right) / 2);
    else
      x0 -= row->Bounds.Left;
    row->Offset(x0, y0);
  }
}

// Stores the last row, which no line break has closed, and then aligns. CompleteRow leaves FRow
// set in no case where it was stored, so the delete only concerns a row that was refused. A
// measuring calculator has no rows to align.
void TZCLTextLayoutCalculator::Finish() {
  CompleteRow();
  delete FRow;
  FRow = nullptr;
  if (FRows != nullptr) Align();
  delete FPreparedEllipsis;
  FPreparedEllipsis = nullptr;
}

// Goes back from the row's end, shortening blocks to make room, until one starts left of the
// limit. With a right edge of 100 and an ellipsis of 10 the limit is 90, so a block at 85 may keep
// 5 pixels and the ellipsis follows one pixel after it. Blocks wholly beyond the limit are
// emptied. The row takes ownership, and the ellipsis also joins its blocks so that it is painted
// and moved with them.
void TZCLTextLayoutRow::SetEndEllipsis(TZCLTextLayoutRender* Render, Integer MaxRight,
                                       TZCLTextLayoutBlockText* AEllipsis) {
  Ellipsis = AEllipsis;
  const Integer limit = MaxRight - AEllipsis->Width;
  AEllipsis->Position.X = Bounds.Right;
  for (Integer i = GetCount() - 1; i >= 0; --i) {
    TZCLTextLayoutBlock* b = (*this)[i];
    b->Shrink(Render, limit);
    if (b->Position.X < limit) {
      AEllipsis->Position.X = b->GetBounds().Right + 1;
      break;
    }
  }
  AEllipsis->Position.Y = IsEmpty() ? Bounds.Top : Last()->Position.Y;
  Add(AEllipsis);
  Bounds.Right = AEllipsis->Position.X + AEllipsis->Width;
}

// ---- canvas render ------------------------------------------------------------------------------------------------

TZCLTextLayoutCanvasRender::~TZCLTextLayoutCanvasRender() {
  // The canvas gets its own font back before the cached ones go.
  if (FFontSelected) SelectObject(FCanvas->GetHandle(), ToGdiObject(FCanvas->GetFont()->GetHandle()));
  for (TFont* font : FFonts) delete font;
}

// Sets the background mode, colours and font at every call, so whatever was done with the DC in
// between cannot affect the text. A brush that is not clear makes GDI fill behind the glyphs,
// which is how a fill colour gets under drawn text. The mask removes the top byte, which a
// COLORREF must have at zero.
HDC TZCLTextLayoutCanvasRender::PreparedDC() {
  HDC dc = FCanvas->GetHandle();
  TBrush* brush = FCanvas->GetBrush();
  SetBkMode(dc, brush->GetStyle() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
  SetBkColor(dc, COLORREF(ColorToRGB(brush->GetColor())) & 0x00FFFFFF);
  if (FCurrentFont != nullptr) {
    SelectObject(dc, ToGdiObject(FCurrentFont->GetHandle()));
    SetTextColor(dc, COLORREF(ColorToRGB(FCurrentColor)) & 0x00FFFFFF);
    FFontSelected = true;
  }
  return dc;
}

TZCLTextLayoutRender* TZCLTextLayoutCanvasRender::CreateCompatibleRender(TZCLDib* Dib) {
  return new TZCLTextLayoutCanvasRender(Dib->GetCanvas());
}

void TZCLTextLayoutCanvasRender::DrawImage(TZCLDib* Dib, const TRect& R) {
  Dib->DrawBlendRect(FCanvas, R, Dib->ClientRect(), 255, false);
}

// Passing the measured advances makes the drawn text exactly as wide as the layout assumed. The
// count never exceeds the number of advances, which GDI reads one for each character.
void TZCLTextLayoutCanvasRender::DrawText(TZCLTextLayoutBlockText* Block, Integer X, Integer Y) {
  const Integer count = std::min<Integer>(Block->VisibleLength, Integer(Block->CharWidths.size()));
  if (count <= 0) return;
  ExtTextOutW(PreparedDC(), X, Y, 0, nullptr, Block->Text, UINT(count), Block->CharWidths.data());
}

// Draws a single space whose advance is the whole width of R, so the font's own underline runs
// through the gap between words at the right height and thickness.
void TZCLTextLayoutCanvasRender::DrawUnderline(const TRect& R) {
  const int advance = R.Width();
  const Char space = u' ';
  ExtTextOutW(PreparedDC(), R.Left, R.Top, ETO_CLIPPED, &R, &space, 1, &advance);
}

void TZCLTextLayoutCanvasRender::FillBackground(const TRect& R) {
  if (FCanvas->GetBrush()->GetStyle() == TBrushStyle::bsClear) return;
  FCanvas->FillRect(R);
}

bool TZCLTextLayoutCanvasRender::GetClipBox(TRect& R) { return ::GetClipBox(FCanvas->GetHandle(), &R) != NULLREGION; }

// The baseline is the distance from the top of the cell to the foot of the letters, that is height
// less descent. The line height adds the external leading the font asks for between rows.
void TZCLTextLayoutCanvasRender::GetMetrics(Integer& Baseline, Integer& LineHeight, Integer& SpaceWidth) {
  TEXTMETRICW tm{};
  GetTextMetricsW(PreparedDC(), &tm);
  Baseline = Integer(tm.tmHeight - tm.tmDescent);
  LineHeight = Integer(tm.tmHeight + tm.tmExternalLeading);
  TSize space{};
  GetTextExtentPoint32W(PreparedDC(), u" ", 1, &space);
  SpaceWidth = space.cx;
}

void TZCLTextLayoutCanvasRender::Measure(TZCLTextLayoutBlockText* Block) {
  const Integer length = Block->Length;
  Block->CharWidths.assign(size_t(length), 0);
  TSize size{};
  int fit = 0;
  if (length > 0)
    GetTextExtentExPointW(PreparedDC(), Block->Text, length, 0x7FFFFFFF, &fit, Block->CharWidths.data(), &size);
  // GDI returns running totals, and this turns them into single advances: 7, 15, 20 becomes 7, 8,
  // 5. It goes from the end so that each step still finds the total before it unchanged.
  for (Integer i = length - 1; i > 0; --i) Block->CharWidths[size_t(i)] -= Block->CharWidths[size_t(i - 1)];
  Block->VisibleLength = Word(length);
  Block->Width = Word(std::clamp(Integer(size.cx), 0, 65535));
  Block->Height = Word(std::clamp(Integer(size.cy), 0, 65535));
}

void TZCLTextLayoutCanvasRender::SetFill(TColor Color) {
  if (Color == clNone || Color == clDefault) {
    FCanvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  } else {
    FCanvas->GetBrush()->SetColor(Color);
    FCanvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  }
}

// Keeps one copy of each distinct font for the life of the render, so switching back and forth
// between tags does not create the GDI font again. The copies belong to the render.
void TZCLTextLayoutCanvasRender::SetFont(TFont* Font) {
  auto it = std::find_if(FFonts.begin(), FFonts.end(), [&](const TFont* F) { return FontsLookAlike(F, Font); });
  if (it == FFonts.end()) {
    auto* copy = new TFont();
    copy->Assign(Font);
    copy->SetHeight(Font->GetHeight());
    FFonts.push_back(copy);
    it = FFonts.end() - 1;
  }
  FCurrentFont = *it;
  // Kept apart: a colour change would drop the font's handle.
  FCurrentColor = Font->GetColor();
}

// ---- layout calculation -------------------------------------------------------------------------------------------

TZCLTextLayoutRender* TZCLTextLayout::CreateRender(TCanvas* Canvas) { return new TZCLTextLayoutCanvasRender(Canvas); }

// Checks the flag before creating a render, which would be wasted on a layout that is up to date.
void TZCLTextLayout::Calculate(TCanvas* Canvas) {
  if (!FDirty) return;
  TObjectHolder<TZCLTextLayoutRender> render(CreateRender(Canvas));
  CalculateWithRender(render.Get());
}

// Rebuilds the rows from the blocks. The dirty flag is cleared before the walk, so after an
// exception the layout counts as calculated with the rows finished so far, until something marks
// it dirty again.
void TZCLTextLayout::CalculateWithRender(TZCLTextLayoutRender* Render) {
  if (!FDirty) return;
  FTruncated = false;
  FRows->Clear();
  FDirty = false;
  if (FBlocks->IsEmpty()) return;
  TZCLTextLayoutCalculator calculator(this, Render);
  try {
    FBlocks->Export(&calculator);
  } catch (...) {
    // Aligns the rows stored before the error, so they lie inside the bounds like those of a
    // complete run.
    calculator.Finish();
    throw;
  }
  calculator.Finish();
}

namespace {
void RequireCalculated(const TZCLTextLayout* Layout) {
  if (Layout->GetDirty()) throw EInvalidOperation(Layout->ClassName() + u" is not yet calculated");
}
}  // namespace

// Needs a calculated layout and raises otherwise. The shadow margins the calculator took off the
// bounds are added again, except for an empty result, which is returned as it is.
TSize TZCLTextLayout::MeasureSize() const {
  RequireCalculated(this);
  const TSize size = FRows->GetBounds().Size();
  if (size.cx <= 0 || size.cy <= 0) return size;
  const TRect m = FontShadowMargins(FFont);
  return TSize(size.cx + m.Left + m.Right, size.cy + m.Top + m.Bottom);
}

Integer TZCLTextLayout::RowCount() const {
  RequireCalculated(this);
  return FRows->GetCount();
}

// ---- painting -------------------------------------------------------------------------------------------------------

namespace {

bool Intersects(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

}  // namespace

// The two flags split painting into passes: with a shadow, backgrounds and text are painted by
// separate painters. The clip box lets blocks outside the visible area be skipped.
TZCLTextLayoutPainter::TZCLTextLayoutPainter(TZCLTextLayout* ALayout, TZCLTextLayoutRender* ARender,
                                             bool ADrawBackgrounds, bool ADrawText)
    : TZCLTextLayoutVisualExporter(ALayout, ARender), FDrawBackgrounds(ADrawBackgrounds), FDrawText(ADrawText) {
  if (!ARender->GetClipBox(FClipRect)) FClipRect = TRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  FDefaultTextColor = ALayout->GetDefaultTextColor();
  FFont->SetColor(FDefaultTextColor);
  ARender->SetFill(clNone);
}

bool TZCLTextLayoutPainter::OnFillColor(TZCLTextLayoutBlockFillColor* Block) {
  const TClass key = TZCLTextLayoutBlockFillColor::StaticClass();
  if (Block->IsOpening)
    FFillStack.Push(Block->Color, key);
  else
    FFillStack.Remove(key);
  // In a pass without backgrounds the render's fill stays clear, so text painted after the shadow
  // does not cover it.
  if (FDrawBackgrounds) {
    FHasFill = !FFillStack.IsEmpty();
    FRender->SetFill(FHasFill ? FFillStack.Peek() : clNone);
  }
  return true;
}

bool TZCLTextLayoutPainter::OnFontColor(TZCLTextLayoutBlockFontColor* Block) {
  const TClass key = TZCLTextLayoutBlockFontColor::StaticClass();
  if (Block->IsOpening)
    FColorStack.Push(Block->Color, key);
  else
    FColorStack.Remove(key);
  UpdateTextColor();
  return true;
}

// A link changes both style and colour. Its colour goes on the same stack as colour tags, so a
// colour tag opened inside the link wins until it is closed.
bool TZCLTextLayoutPainter::OnHyperlink(TZCLTextLayoutBlockHyperlink* Block) {
  TZCLTextLayoutVisualExporter::OnFontStyle(Block);
  const TClass key = TZCLTextLayoutBlockHyperlink::StaticClass();
  if (Block->IsOpening)
    FColorStack.Push(FLayout->GetDefaultHyperlinkColor(), key);
  else
    FColorStack.Remove(key);
  UpdateTextColor();
  return true;
}

// A tag may name the default colour itself, so that value is replaced by the layout's text colour
// as well, not only an empty stack.
void TZCLTextLayoutPainter::UpdateTextColor() {
  TColor color = FColorStack.IsEmpty() ? clDefault : FColorStack.Peek();
  if (color == clDefault) color = FDefaultTextColor;
  FFont->SetColor(color);
}

// An underlined space must be drawn as text, or the line would have gaps between words. Otherwise
// a space matters only when there is a fill.
bool TZCLTextLayoutPainter::OnSpace(TZCLTextLayoutBlockSpace* Block) {
  const TRect r = Block->GetBounds();
  if (Block->Width == 0 || !Intersects(r, FClipRect)) return true;
  if (FDrawText && FFont->GetStyle().Contains(fsUnderline))
    FRender->DrawUnderline(r);
  else if (FHasFill)
    FRender->FillBackground(r);
  return true;
}

bool TZCLTextLayoutPainter::OnText(TZCLTextLayoutBlockText* Block) {
  const TRect r = Block->GetBounds();
  if (Block->VisibleLength == 0 || !Intersects(r, FClipRect)) return true;
  if (FDrawText)
    FRender->DrawText(Block, Block->Position.X, Block->Position.Y);
  else if (FHasFill)
    FRender->FillBackground(r);
  return true;
}

// Draws the text's shadow into a picture of its own. The layout's font must be a TZCLFont with a
// shadow, which DrawCore checks before using this class. The base gets no render because the
// picture's size is known only after the rows' bounds, widened by the shadow margins, have been
// cut to the clip box.
TZCLTextLayoutShadowPainter::TZCLTextLayoutShadowPainter(TZCLTextLayout* ALayout, TZCLTextLayoutRender* ATarget)
    : TZCLTextLayoutVisualExporter(ALayout, nullptr), FTarget(ATarget) {
  auto* font = dynamic_cast<TZCLFont*>(ALayout->GetFont());
  FShadow = font->GetShadow();
  const TRect m = FShadow->GetShadowMargins();
  TRect r = ALayout->GetRows()->GetBounds();
  r = TRect(r.Left - m.Left, r.Top - m.Top, r.Right + m.Right, r.Bottom + m.Bottom);
  TRect clip;
  if (ATarget->GetClipBox(clip))
    r = TRect(std::max(r.Left, clip.Left), std::max(r.Top, clip.Top), std::min(r.Right, clip.Right),
              std::min(r.Bottom, clip.Bottom));
  // Keeps the picture at least one pixel in size when nothing is visible.
  if (r.Width() <= 0 || r.Height() <= 0) r = TRect(r.Left, r.Top, r.Left + 1, r.Top + 1);
  FOrigin = r.TopLeft();
  FDib = new TZCLDib(r.Width(), r.Height());
  FDib->Reset();
  FRender = ATarget->CreateCompatibleRender(FDib);
  FOffset = FShadow->GetOffset();
  FIsGlow = FOffset.X == 0 && FOffset.Y == 0;
  FSize = FShadow->GetSize();
  // Opaque white: a transparent text colour must not take the shadow with it on 32-bit renders.
  if (auto* font32 = dynamic_cast<TZCLFont*>(FFont)) font32->SetColorAlpha(255);
  FFont->SetColor(clWhite);
  FRender->SetFill(clNone);
  // The base constructor ran without a render, so the font is passed to the new one here.
  FontChanged();
}

TZCLTextLayoutShadowPainter::~TZCLTextLayoutShadowPainter() {
  delete FRender;
  delete FDib;
}

// Positions are taken relative to the picture's corner. A shadow with an offset is a row of
// copies: size 3 with offset 1,1 draws at 1,1, 2,2 and 3,3. Without an offset, copies around the
// text form a glow.
bool TZCLTextLayoutShadowPainter::OnText(TZCLTextLayoutBlockText* Block) {
  if (Block->Width == 0) return true;
  const Integer x = Block->Position.X - FOrigin.X, y = Block->Position.Y - FOrigin.Y;
  if (FIsGlow) {
    for (Integer i = -FSize; i <= FSize; ++i)
      for (Integer j = -FSize; j <= FSize; ++j)
        if (i != j) FRender->DrawText(Block, x + i, y + j);
  } else {
    for (Integer k = 1; k <= FSize; ++k) FRender->DrawText(Block, x + k * FOffset.X, y + k * FOffset.Y);
  }
  return true;
}

// The white text serves as a mask: it is blurred first, then given the shadow's colour and drawn
// onto the target. The render goes before the picture is processed, and its pointer is cleared
// because the destructor deletes it too.
void TZCLTextLayoutShadowPainter::Finish() {
  delete FRender;
  FRender = nullptr;
  FShadow->BlurImage(FDib);
  ColorizeTextImage(FDib, TAlphaColorHelper::ToPixel(TAlphaColorHelper::ToARGB(FShadow->GetColor())));
  FTarget->DrawImage(FDib, TRect(FOrigin, FDib->GetWidth(), FDib->GetHeight()));
}

// ---- 32-bit render
// ---------------------------------------------------------------------------------------------------

TZCLTextLayoutCanvasRender32::~TZCLTextLayoutCanvasRender32() { delete FFont32; }

TZCLTextLayoutRender* TZCLTextLayoutCanvasRender32::CreateCompatibleRender(TZCLDib* Dib) {
  return new TZCLTextLayoutCanvasRender32(Dib->GetCanvas());
}

void TZCLTextLayoutCanvasRender32::DrawText(TZCLTextLayoutBlockText* Block, Integer X, Integer Y) {
  if (FFont32 == nullptr) return;
  DrawText32Core(Block->Text, Block->Length, Block->Width, Block->Height, FFont32, TPoint(0, 0), 0,
                 [&](TZCLDib* Image) { Image->DrawBlendAt(FCanvas, TPoint(X, Y), 255); });
}

void TZCLTextLayoutCanvasRender32::DrawUnderline(const TRect& R) {
  if (FFont32 == nullptr) return;
  static const Char space[] = u" ";
  DrawText32Core(space, 1, R.Width(), R.Height(), FFont32, TPoint(0, 0), 0,
                 [&](TZCLDib* Image) { Image->DrawBlendAt(FCanvas, R.TopLeft(), 255); });
}

void TZCLTextLayoutCanvasRender32::FillBackground(const TRect& R) {
  TBrush* brush = FCanvas->GetBrush();
  if (brush->GetStyle() == TBrushStyle::bsClear) return;
  FillRectAlpha(FCanvas, R, TAlphaColorHelper::FromColor(brush->GetColor(), 255), 0);
}

// The shadow is removed from this copy because the layout paints shadows in a pass of its own. The
// base must get the font too, as measuring and metrics still go through its DC.
void TZCLTextLayoutCanvasRender32::SetFont(TFont* Font) {
  if (FFont32 == nullptr) FFont32 = new TZCLFont();
  FFont32->Assign(Font);
  FFont32->SetHeight(Font->GetHeight());
  FFont32->GetShadow()->Reset();
  TZCLTextLayoutCanvasRender::SetFont(Font);
}

TZCLTextLayoutRender* TZCLTextLayout32::CreateRender(TCanvas* Canvas) {
  return new TZCLTextLayoutCanvasRender32(Canvas);
}

// ---- hit testing and export
// -------------------------------------------------------------------------------------------

void TZCLTextLayoutHitTest::Reset() {
  FHitBlock = nullptr;
  FHyperlinks.clear();
}

// Keeps the links that are open at the current point of the walk. Since the walk stops at the hit
// block, what remains is the links around it, innermost last.
bool TZCLTextLayoutHitTest::OnHyperlink(TZCLTextLayoutBlockHyperlink* Block) {
  if (Block->IsOpening)
    FHyperlinks.push_back(Block);
  else if (!FHyperlinks.empty())
    FHyperlinks.pop_back();
  return true;
}

// Right and bottom edges do not belong to the block, so a point between two touching blocks hits
// only one. Returning false ends the walk and keeps the link list as it stands.
bool TZCLTextLayoutHitTest::Hit(TZCLTextLayoutBlock* Block) {
  const TRect r = Block->GetBounds();
  if (Point.X >= r.Left && Point.X < r.Right && Point.Y >= r.Top && Point.Y < r.Bottom) {
    FHitBlock = Block;
    return false;
  }
  return true;
}

TZCLTextLayoutBlockHyperlink* TZCLTextLayoutHitTest::GetHyperlink() const {
  return FHitBlock != nullptr && !FHyperlinks.empty() ? FHyperlinks.back() : nullptr;
}

// Compares blocks by address over all rows, and gives -1 without a hit.
Integer TZCLTextLayoutHitTest::GetHitRowIndex() const {
  if (FHitBlock == nullptr) return -1;
  const TZCLTextLayoutRows& rows = *FLayout->GetRows();
  for (Integer i = 0; i < rows.GetCount(); ++i)
    if (rows[i]->IndexOf(FHitBlock) >= 0) return i;
  return -1;
}

namespace {
// The index in Blocks of the top-level block that is or holds Block (a piece of a span).
Integer TopLevelIndexOf(const TZCLTextLayoutBlockList& Blocks, const TZCLTextLayoutBlock* Block) {
  for (Integer i = 0; i < Blocks.GetCount(); ++i) {
    TZCLTextLayoutBlock* b = Blocks[i];
    if (b == Block) return i;
    if (auto* span = dynamic_cast<TZCLTextLayoutBlockSpan*>(b))
      if (span->Blocks->IndexOf(Block) >= 0) return i;
  }
  return -1;
}
}  // namespace

// Gives the full text of a row that was cut with an ellipsis, and an empty string for other rows.
// The text runs from the row's first top-level block to the one before the next non-empty row:
// with rows starting at blocks 0 and 7 it exports 0 to 6. For the last row it runs to the end of
// the text. White space at both ends is removed.
String TZCLTextLayoutHitTest::GetHitRowText() const {
  const Integer rowCount = FLayout->RowCount();
  const Integer index = GetHitRowIndex();
  if (index < 0) return String();
  const TZCLTextLayoutRows& rows = *FLayout->GetRows();
  TZCLTextLayoutRow* row = rows[index];
  if (row->Ellipsis == nullptr || row->IsEmpty()) return String();
  const TZCLTextLayoutBlockList& blocks = *FLayout->GetBlocks();
  const Integer first = TopLevelIndexOf(blocks, (*row)[0]);
  if (first < 0) return String();
  Integer last = blocks.GetCount() - 1;
  for (Integer i = index + 1; i < rowCount; ++i)
    if (!rows[i]->IsEmpty()) {
      const Integer next = TopLevelIndexOf(blocks, (*rows[i])[0]);
      // The next row's first block may lie in the same top-level block, so the end is kept from
      // falling before the start.
      if (next >= 0) last = std::max(first, next - 1);
      break;
    }
  TZCLPlainTextExporter exporter(FLayout);
  for (Integer i = first; i <= last; ++i)
    if (!blocks[i]->Export(&exporter)) break;
  const String& text = exporter.GetText();
  size_t from = 0, to = text.size();
  while (from < to && text[from] < 33) ++from;
  while (to > from && text[to - 1] < 33) --to;
  return text.substr(from, to - from);
}

TZCLPlainTextExporter::TZCLPlainTextExporter(TZCLTextLayout* ALayout) : TZCLTextLayoutExporter(ALayout) {
  FText.reserve(ALayout->GetText().size());
}

bool TZCLPlainTextExporter::OnLineBreak(TZCLTextLayoutBlockLineBreak*) {
  FText += u"\r\n";
  return true;
}

bool TZCLPlainTextExporter::OnSpace(TZCLTextLayoutBlockSpace*) {
  FText += u' ';
  return true;
}

bool TZCLPlainTextExporter::OnText(TZCLTextLayoutBlockText* Block) {
  // Uses the full length and not the visible one, so text shortened for an ellipsis is exported
  // whole.
  if (Block->Text != nullptr) FText.append(Block->Text, Block->Length);
  return true;
}

// ---- layout painting
// ------------------------------------------------------------------------------------------------------

TColor TZCLTextLayout::GetDefaultHyperlinkColor() {
  Byte h, s, l;
  // Starts from the text colour and bounds its lightness to 100 to 200, so links stay
  // distinguishable from black as well as white text; the saturation is raised to at least 154.
  TZCLColors::ColorToHSLBytes(GetDefaultTextColor(), h, s, l);
  return TZCLColors::HSLToColorBytes(154, std::max<Byte>(s, 154), std::clamp<Byte>(l, 100, 200));
}

// Calculates if needed, then paints in one pass, or in three when the font has a visible shadow:
// backgrounds, shadow, text. This order keeps a block's background from covering the shadow of its
// neighbour.
void TZCLTextLayout::DrawCore(TZCLTextLayoutRender* Render) {
  CalculateWithRender(Render);
  // One exporter goes through all rows, since a tag opened in one row still applies in the next.
  auto walk = [&](TZCLTextLayoutExporter* Exporter) {
    for (TZCLTextLayoutRow* row : *FRows)
      if (!row->Export(Exporter)) return;
  };
  if (VisibleShadowOf(FFont) == nullptr) {
    TZCLTextLayoutPainter painter(this, Render, true, true);
    walk(&painter);
    return;
  }
  {
    TZCLTextLayoutPainter backgrounds(this, Render, true, false);
    walk(&backgrounds);
  }
  {
    TZCLTextLayoutShadowPainter shadow(this, Render);
    walk(&shadow);
    shadow.Finish();
  }
  TZCLTextLayoutPainter text(this, Render, false, true);
  walk(&text);
}

void TZCLTextLayout::Draw(TCanvas* Canvas) {
  if (FOptions & tloNoClip) {
    TObjectHolder<TZCLTextLayoutRender> render(CreateRender(Canvas));
    DrawCore(render.Get());
  } else {
    DrawClipped(Canvas, FBounds);
  }
}

// Restricts painting to R and restores the former clip region on both ways out. When the region
// cannot be set up, nothing is drawn.
void TZCLTextLayout::DrawClipped(TCanvas* Canvas, const TRect& R) {
  HDC dc = Canvas->GetHandle();
  HRGN saved = nullptr;
  if (!ClipRegionPush(dc, R, saved)) return;
  try {
    TObjectHolder<TZCLTextLayoutRender> render(CreateRender(Canvas));
    DrawCore(render.Get());
  } catch (...) {
    ClipRegionPop(dc, saved);
    throw;
  }
  ClipRegionPop(dc, saved);
}

// Shifts the text by P while the clip stays where it is. Moving the origin would also move the
// clip rectangle, so P is subtracted from R first: with P at 0,-40 a clip of 0 to 50 becomes 40 to
// 90, which lands at 0 to 50 again.
void TZCLTextLayout::DrawWithOrigin(TCanvas* Canvas, const TRect& R, const TPoint& P) {
  if (P.X == 0 && P.Y == 0) {
    DrawClipped(Canvas, R);
    return;
  }
  HDC dc = Canvas->GetHandle();
  const TPoint old = MoveWindowOrg(dc, P);
  try {
    DrawClipped(Canvas, TRect(R.Left - P.X, R.Top - P.Y, R.Right - P.X, R.Bottom - P.Y));
  } catch (...) {
    RestoreWindowOrg(dc, old);
    throw;
  }
  RestoreWindowOrg(dc, old);
}

// Uses the rows of the last calculation and does not calculate itself, so before the first one
// there is no hit.
bool TZCLTextLayout::HitTest(const TPoint& P, TZCLTextLayoutBlockHyperlink*& Hyperlink) {
  TZCLTextLayoutHitTest test(this);
  HitTestCore(P, &test);
  Hyperlink = test.GetHyperlink();
  return Hyperlink != nullptr;
}

// Rows are walked from the first without a reset between them, so a link opened in an earlier row
// is still known at the hit.
void TZCLTextLayout::HitTestCore(const TPoint& P, TZCLTextLayoutHitTest* Test) {
  Test->Reset();
  Test->Point = P;
  for (TZCLTextLayoutRow* row : *FRows)
    if (!row->Export(Test)) return;
}

// Exports the blocks and not the rows, so it needs no calculation and returns the text without
// ellipses or wrapping.
String TZCLTextLayout::ToString() const {
  TZCLPlainTextExporter exporter(const_cast<TZCLTextLayout*>(this));
  FBlocks->Export(&exporter);
  return exporter.GetText();
}

// For changes the layout cannot notice, such as a font altered from outside: stored widths are
// dropped along with the rows' validity.
void TZCLTextLayout::Refresh() {
  for (TZCLTextLayoutBlock* b : *FBlocks) b->ResetMetrics();
  FDirty = true;
}

bool TZCLTextLayout::FindBlock(Integer Position, TZCLTextLayoutBlock*& Block) const {
  Block = nullptr;
  if (Position < 1 || Position > Integer(FText.size())) return false;
  const Char* target = FText.c_str() + Position;
  for (TZCLTextLayoutBlock* b : *FBlocks)
    if (b->Text == target) {
      Block = b;
      return true;
    }
  return false;
}

// Draws with a copy of the canvas font and puts the original settings back at the end, so the
// caller's font is unchanged after a normal return. The inner scope ends the layout before that,
// as it refers to the copy.
void DrawFormattedText(TCanvas* Canvas, const String& Text, const TRect& R, TAlignment HorzAlignment,
                       TVerticalAlignment VertAlignment, bool WordWrap) {
  if (Text.empty() || !IsRectVisible(Canvas, R)) return;
  TObjectHolder<TFont> copy(Create<TFont>());
  copy->Assign(Canvas->GetFont());
  copy->SetHeight(Canvas->GetFont()->GetHeight());
  {
    TZCLTextLayout layout(copy.Get());
    layout.SetOption(tloWordWrap, WordWrap);
    layout.SetText(Text, TZCLTextFormatSettings::Default());
    layout.SetHorzAlignment(HorzAlignment);
    layout.SetVertAlignment(VertAlignment);
    layout.SetBounds(R);
    layout.Draw(Canvas);
  }
  Canvas->GetFont()->Assign(copy.Get());
}
