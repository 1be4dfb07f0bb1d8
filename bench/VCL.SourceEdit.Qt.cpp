// The Qt 6 half of the source-editor benchmark: a QPlainTextEdit without line wrapping on the
// offscreen platform with a QSyntaxHighlighter of the same script rules (comments in braces, in
// "(* *)" and after "//", the first two across lines; strings with character codes; numbers;
// keywords; identifiers; symbols), given the same script and scrolled to its end with its
// vertical bar, the end painted. Kept apart from the library's headers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <algorithm>
#include <memory>

#include "support/SourceEditBenchData.h"

namespace {

// Measures setting a text, scrolling to its end and painting there in a Qt editor. StartQtPeer has
// to run before the benchmark, because widgets need a living QApplication, and StopQtPeer destroys
// it afterwards. Setting the text makes Qt call highlightBlock for the document's lines in order,
// and a comment left open travels from one line to the next as the block state.
std::unique_ptr<QApplication> GApplication;
// QApplication keeps a reference to the argument count and uses the argument array for as long as
// it lives, so these are globals and not locals of StartQtPeer.
int GArgc = 1;
char GName[] = "vcl_sourceedit_bench";
char* GArgv[] = {GName, nullptr};

class TPascalRules : public QSyntaxHighlighter {
 public:
  explicit TPascalRules(QTextDocument* Document) : QSyntaxHighlighter(Document) {
    FComment.setForeground(Qt::darkGreen);
    FComment.setFontItalic(true);
    FKey.setFontWeight(QFont::Bold);
    FNumber.setForeground(Qt::blue);
    FString.setForeground(Qt::blue);
    FSymbol.setForeground(Qt::darkRed);
  }

 protected:
  // Splits one line into tokens and formats each. The state is 0 outside comments, 1 inside a
  // brace comment and 2 inside "(*". Each branch moves i forward by at least one character, which
  // is what ends the loop.
  void highlightBlock(const QString& Text) override {
    const int n = int(Text.size());
    const QChar* s = Text.constData();
    // Gives 0 past the end of the line. The digit, hex and letter tests all reject 0, so lookahead
    // and scanning loops need no bounds check of their own.
    auto at = [&](int I) { return I < n ? s[I].unicode() : char16_t(0); };
    auto digit = [](char16_t C) { return C >= '0' && C <= '9'; };
    auto hex = [&](char16_t C) { return digit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); };
    auto letter = [](char16_t C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
    // Qt reports -1 when no earlier line has set a state; that counts as outside a comment.
    int state = std::max(0, previousBlockState());
    int i = 0;
    // Consumes up to and including the closer that matches the state, or to the end of the line.
    // In the second case the state stays set and the next line continues the comment.
    auto comment = [&]() {
      const int start = i;
      while (i < n) {
        if (state == 1 && s[i] == '}') {
          ++i;
          state = 0;
          break;
        }
        if (state == 2 && s[i] == '*' && at(i + 1) == ')') {
          i += 2;
          state = 0;
          break;
        }
        ++i;
      }
      setFormat(start, i - start, FComment);
    };
    while (i < n) {
      const int start = i;
      if (state) {
        comment();
        continue;
      }
      const char16_t c = s[i].unicode();
      if (c == '{') {
        state = 1;
        ++i;
        comment();
        // comment() formatted only what follows the opener; this covers the opener too.
        setFormat(start, i - start, FComment);
      } else if (c == '(' && at(i + 1) == '*') {
        state = 2;
        // Skips both characters of the opener, so the star in "(*)" is not taken as the start of a
        // closer.
        i += 2;
        comment();
        setFormat(start, i - start, FComment);
      } else if (c == '/' && at(i + 1) == '/') {
        setFormat(i, n - i, FComment);
        i = n;
      } else if (c <= ' ') {
        while (i < n && s[i].unicode() <= ' ') ++i;
      } else if (c == '\'' || (c == '#' && digit(at(i + 1)))) {
        // Joins quoted parts and character codes that touch, so 'a'#13#10'b' is formatted as one
        // string.
        for (;;) {
          if (at(i) == '\'') {
            // A doubled quote is stepped over as a pair, so 'it''s' stays whole. An unclosed
            // string runs to the end of the line.
            ++i;
            while (i < n && !(s[i] == '\'' && at(i + 1) != '\'')) i += s[i] == '\'' ? 2 : 1;
            if (i < n) ++i;
          } else if (at(i) == '#' && digit(at(i + 1))) {
            ++i;
            while (digit(at(i))) ++i;
          } else {
            break;
          }
        }
        setFormat(start, i - start, FString);
      } else if (digit(c) || (c == '$' && hex(at(i + 1)))) {
        ++i;
        while (hex(at(i)) || at(i) == '.' || at(i) == 'e') ++i;
        setFormat(start, i - start, FNumber);
      } else if (letter(c)) {
        while (letter(at(i)) || digit(at(i))) ++i;
        // The whole word is compared, so "ending" does not match "end"; other identifiers keep the
        // default format.
        if (IsKeyword(Text.mid(start, i - start))) setFormat(start, i - start, FKey);
      } else {
        ++i;
        setFormat(start, 1, FSymbol);
      }
    }
    // Read back as the previous state by the next line. When it changes, Qt highlights that next
    // line again.
    setCurrentBlockState(state);
  }

 private:
  static bool IsKeyword(const QString& Word) {
    static const QStringList keywords = {
        "and",  "array", "as",    "begin",  "case",      "class",     "const",  "div",   "do",    "downto",
        "else", "end",   "except", "for",   "function",  "if",        "in",     "is",    "mod",   "nil",
        "not",  "of",    "on",    "or",     "procedure", "record",    "repeat", "set",   "shl",   "shr",
        "string", "then", "to",   "try",    "type",      "until",     "var",    "while", "with",  "xor"};
    return keywords.contains(Word, Qt::CaseInsensitive);
  }
  QTextCharFormat FComment, FKey, FNumber, FString, FSymbol;
};

void BM_SourceEditSetTextScrollToEnd_Qt6(benchmark::State& State) {
  const std::u16string& source = sourceeditbench::Text();
  const QString text = QString::fromUtf16(source.data(), qsizetype(source.size()));
  QPlainTextEdit edit;
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.setFont(QFont("Courier New", 10));
  TPascalRules rules(edit.document());
  edit.resize(sourceeditbench::ViewWidth, sourceeditbench::ViewHeight);
  edit.show();
  // Lets the first show and layout finish before timing starts.
  QApplication::processEvents();
  for (auto _ : State) {
    edit.setPlainText(text);
    QScrollBar* bar = edit.verticalScrollBar();
    bar->setValue(bar->maximum());
    // repaint() paints before it returns, whereas update() would only queue the paint and leave it
    // out of the iteration.
    edit.viewport()->repaint();
    benchmark::DoNotOptimize(bar->value());
  }
  State.counters["top line"] = edit.verticalScrollBar()->value();
}
BENCHMARK(BM_SourceEditSetTextScrollToEnd_Qt6)->Unit(benchmark::kMillisecond);

}  // namespace

void StartQtPeer() {
  // Must precede the construction of QApplication, which picks its platform plugin then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtPeer() { GApplication.reset(); }
