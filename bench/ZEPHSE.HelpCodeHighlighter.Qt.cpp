// The Qt 6 half of the help-code highlighter benchmark: a QSyntaxHighlighter with the same rules
// (tag brackets and names, "=" in a tag, parameters, url parameters, "?" links) rehighlighting a
// QTextDocument of the same lines. Kept apart from the library's headers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextDocument>
#include <memory>

#include "support/HelpCodeBenchData.h"

namespace {

// Rehighlights one document built from the shared bench lines, so each iteration runs the
// tokenizer over every line and stores its formats. StartQtPeer has to run before the benchmark
// and StopQtPeer after it, since the highlighter and document work under the application object
// they create and destroy.
std::unique_ptr<QApplication> GApplication;
// QApplication keeps references to the count and the array, so both must outlive it.
int GArgc = 1;
char GName[] = "zephse_helpcode_bench";
char* GArgv[] = {GName, nullptr};

class THelpCodeRules : public QSyntaxHighlighter {
 public:
  explicit THelpCodeRules(QTextDocument* Document) : QSyntaxHighlighter(Document) {
    FCode.setFontWeight(QFont::Bold);
    FCode.setForeground(QColor(0x00, 0x00, 0x80));
    FParam.setFontWeight(QFont::Bold);
    FParam.setForeground(QColor(0x80, 0x00, 0x00));
    FUrl.setFontUnderline(true);
    FUrl.setForeground(QColor(0x00, 0x00, 0xA0));
  }

 protected:
  // Kinds as the editor's highlighter: 1 text, 2 tag, 3 parameter, 4 "=", 5 url parameter,
  // 6 link, 7 link in a parameter.
  void highlightBlock(const QString& Text) override {
    const int n = int(Text.size());
    const QChar* s = Text.constData();
    // Reads 0 outside the line, which is neither a link character nor a bracket, so lookahead
    // needs no bounds check.
    auto at = [&](int I) { return I >= 0 && I < n ? s[I].unicode() : char16_t(0); };
    auto linkChar = [](char16_t C) {
      return C == '_' || C == '.' || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    };
    // Both restart with each line: no token state is carried from one block to the next.
    int kind = 1, i = 0;
    QString tag;
    while (i < n) {
      const int start = i, previous = kind;
      const char16_t c = s[i].unicode();
      if (c == '[') {
        kind = 2;
        tag.clear();
        ++i;
        // Stops at "=" or just past "]": "[b]" is one token of 3, while "[url=x]" stops after
        // "[url" and leaves tag "url".
        while (i < n && s[i] != '=') {
          ++i;
          if (s[i - 1] == ']') break;
        }
        if (i < n && s[i] == '=') tag = Text.mid(start + 1, i - start - 1);
      } else if (c == ']') {
        kind = 2;
        ++i;
      } else if (c == '=') {
        kind = previous == 2 ? 4 : 1;
        ++i;
      } else if (c == '/' && previous == 3) {
        // After a parameter, "/]" is taken as one closing token of two characters.
        kind = at(i + 1) == ']' ? 2 : 3;
        i += kind == 2 ? 2 : 1;
      } else if (c == '?' && linkChar(at(i + 1))) {
        kind = previous == 3 ? 7 : 6;
        ++i;
        while (i < n && linkChar(s[i].unicode())) ++i;
        // A closing full stop is left out of the link: "?a." gives "?a", but "?." keeps its dot as
        // the only character.
        if (at(i - 1) == '.' && i - 1 > start + 1) --i;
      } else if (c == '?') {
        kind = previous == 3 ? 3 : 1;
        ++i;
      } else if (c != '/' && (previous == 4 || previous == 7)) {
        // The tag outlives a link inside its value: in "[b=a?x c]" the " c" after "?x" is again a
        // parameter.
        const QString lower = tag.toLower();
        kind = lower == QLatin1String("url") || lower == QLatin1String("include") ? 5 : 3;
        ++i;
        while (i < n && s[i] != '/' && s[i] != '?' && s[i] != ']') ++i;
      } else {
        kind = 1;
        ++i;
        while (i < n && s[i] != '?' && s[i] != '[') ++i;
      }
      // Kind 1 sets no format.
      if (kind == 2 || kind == 4)
        setFormat(start, i - start, FCode);
      else if (kind == 3)
        setFormat(start, i - start, FParam);
      else if (kind >= 5)
        setFormat(start, i - start, FUrl);
    }
  }

 private:
  QTextCharFormat FCode, FParam, FUrl;
};

void BM_HelpCodeHighlighterScan_Qt6(benchmark::State& State) {
  QStringList lines;
  for (const std::u16string& line : helpcodebench::Lines())
    lines << QString::fromUtf16(line.data(), qsizetype(line.size()));
  QTextDocument document;
  document.setPlainText(lines.join('\n'));
  // Declared after the document, its parent, so that it is destroyed first and the document does
  // not delete a stack object.
  THelpCodeRules rules(&document);
  for (auto _ : State) {
    rules.rehighlight();
    benchmark::DoNotOptimize(document.blockCount());
  }
  State.counters["blocks"] = document.blockCount();
}
BENCHMARK(BM_HelpCodeHighlighterScan_Qt6)->Unit(benchmark::kMillisecond);

}  // namespace

void StartQtPeer() {
  // Must precede the constructor, which picks the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  GApplication = std::make_unique<QApplication>(GArgc, GArgv);
}

void StopQtPeer() { GApplication.reset(); }
