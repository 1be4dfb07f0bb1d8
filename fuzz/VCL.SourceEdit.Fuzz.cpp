#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.SourceEdit.h"
#include "vcl/VCL.Units.h"

// Random edit sequences on the source editor, checked against a plain string: replacing a
// selection, undo and redo (single steps and blocks). After every step the editor's text equals
// the model's, the selection reads what the model holds there, and undo and redo walk through
// exactly the states the model went through.
namespace {
String Piece(uint8_t Code) {
  static const Char* const Pieces[] = {u"",  u"a",      u"bc", u"\r\n", u"\n",     u"\t", u" ",
                                       u"x\ny", u"\U0001F600", u"\r", u"end;\r\n", u"é",  u"  "};
  return Pieces[Code % (sizeof(Pieces) / sizeof(Pieces[0]))];
}

// The text with every break as CR LF, as the editor gives it back.
String Normalized(const String& Text) {
  String out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'\r' || Text[i] == u'\n') {
      if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
      out += u"\r\n";
    } else {
      out += Text[i];
    }
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(VclUnits());
    return true;
  }();
  (void)initialized;
  TSourceEdit* edit = Create<TSourceEdit>(nullptr);
  String model;
  std::vector<String> undo, redo;
  Integer block = 0;
  for (size_t i = 0; i + 3 <= Size && i < 3 * 200; i += 3) {
    const uint8_t op = Data[i], a = Data[i + 1], b = Data[i + 2];
    switch (op % 6) {
      case 0:
      case 1:
      case 2: {
        edit->SetSelStart(a % (static_cast<Integer>(model.size()) + 1));
        edit->SetSelLength(b % 8);
        const Integer start = edit->GetSelStart(), length = edit->GetSelLength();
        if (start + length > Integer(model.size()) || edit->GetSelText() != model.substr(size_t(start), size_t(length)))
          std::abort();
        const String insert = Piece(op / 6);
        if (length > 0 || !insert.empty()) {
          if (block != 2) undo.push_back(model);
          if (block == 1) block = 2;
          redo.clear();
          model = Normalized(model.substr(0, size_t(start)) + insert + model.substr(size_t(start + length)));
        }
        edit->SetSelText(insert);
        break;
      }
      case 3:
        if (block) break;
        if (!undo.empty()) {
          redo.push_back(model);
          model = undo.back();
          undo.pop_back();
        }
        edit->Undo();
        break;
      case 4:
        if (block) break;
        if (!redo.empty()) {
          undo.push_back(model);
          model = redo.back();
          redo.pop_back();
        }
        edit->Redo();
        break;
      case 5:
        // Blocks: the changes between begin and end undo together.
        if (block) {
          edit->EndUndoBlock();
          block = 0;
        } else {
          edit->BeginUndoBlock();
          block = 1;
        }
        break;
    }
    if (edit->GetText() != model) std::abort();
    if (edit->CanUndo() != !undo.empty() || edit->CanRedo() != !redo.empty()) std::abort();
  }
  Free(edit);
  // As a program's message loop would: what the destroyed window left behind is freed.
  Headless::RunUntilIdle();
  return 0;
}
