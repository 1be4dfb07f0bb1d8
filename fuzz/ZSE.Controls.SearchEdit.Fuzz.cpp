/*
 * Plays the input as a script of user actions against one search edit. Each turn of the loop reads
 * an opcode byte, picks one of six actions by its remainder and lets that action take its own
 * argument bytes through a shared index. The edit keeps its state from one action to the next, so
 * later actions start from whatever text, caret and selection the earlier ones left.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "os/OS.Input.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zse/controls/ZSE.Controls.Edit.h"
#include "zse/controls/ZSE.Controls.Units.h"
#include "vcl/VCL.Clipbrd.h"

namespace {

// The keys the edit and the search edit act on, with and without modifiers.
const Word GKeys[] = {VK_BACK, VK_DELETE, VK_SHIFT, VK_HOME, VK_END,    VK_LEFT, VK_RIGHT, VK_INSERT,
                      'A',     'C',       'V',      'X',     VK_RETURN, VK_ESCAPE, VK_UP,  VK_DOWN};
const TShiftState GShifts[] = {{}, {ssShift}, {ssCtrl}, {ssCtrl, ssShift}, {ssAlt}};

// The caret counts from 0 and may stand after the last character, while the selection start counts
// from 1. With 5 characters the caret may be 0 to 5 and the start 1 to 6; a start of 4 allows a
// length of at most 2.
void Check(TZSESearchEdit* Edit) {
  const Integer length = static_cast<Integer>(Edit->GetText().size());
  if (Edit->GetCaret() < 0 || Edit->GetCaret() > length) std::abort();
  if (Edit->GetSelStart() < 1 || Edit->GetSelStart() > length + 1) std::abort();
  if (Edit->GetSelLength() < 0 || Edit->GetSelStart() - 1 + Edit->GetSelLength() > length) std::abort();
}

}  // namespace

// Random keys, characters, pastes and mouse gestures: the caret and the selection always stay
// inside the text, whatever its length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(OsUnits()), InstallHeadlessBackend(THeadlessConfig::Single(96)),
                                   InitializeUnits(ZseControlsUnits()), true);
  (void)initialized;
  TZSESearchEdit* edit = Create<TZSESearchEdit>(nullptr);
  edit->SetBounds(TRect(0, 0, 120, 20));
  size_t i = 0;
  // Gives 0 once the input is used up, so an action cut short still runs, with zeros for its
  // missing arguments.
  auto next = [&]() -> uint8_t { return i < Size ? Data[i++] : 0; };
  while (i < Size) {
    const uint8_t op = next();
    switch (op % 6) {
      case 0: {
        Word key = GKeys[next() % std::size(GKeys)];
        edit->KeyDown(key, GShifts[next() % std::size(GShifts)]);
        break;
      }
      case 1: {
        Char c = static_cast<Char>(next() | (next() << 8));
        edit->KeyChar(c);
        break;
      }
      case 2: {
        // The following bytes as UTF-16 text, line breaks and lone surrogates included.
        const size_t wanted = next();
        // Capped to the whole pairs left: wanting 200 with 7 bytes remaining gives 3 characters,
        // and the odd byte becomes the next opcode.
        const size_t n = std::min<size_t>(wanted, (Size - i) / 2);
        String text;
        for (size_t k = 0; k < n; ++k) text += static_cast<Char>(Data[i + 2 * k] | (Data[i + 2 * k + 1] << 8));
        i += 2 * n;
        Clipboard()->SetAsText(text);
        edit->PasteFromClipboard();
        break;
      }
      case 3: {
        // X runs from -40 to 215 and Y from -10 to 29, so presses land both inside and outside the
        // 120 by 20 control.
        const TPoint p(Integer(next()) - 40, Integer(next() % 40) - 10);
        // The opcode's top bit makes it a double click: 3 and 129 both leave remainder 3, but only
        // 129 has the bit set.
        const TShiftState shift = (op & 0x80) ? TShiftState{ssDouble} : TShiftState{};
        edit->MouseDown(mbLeft, shift, p);
        edit->MouseMove({ssLeft}, TPoint(p.X + Integer(next()) - 128, p.Y));
        edit->MouseUp(mbLeft, {}, p);
        break;
      }
      case 4:
        // Values run from -1000 to 75500 in steps of 300, so the setters also get negative and far
        // too large requests, which must still leave a state that passes Check.
        edit->SetSelStart(Integer(next()) * 300 - 1000);
        edit->SetSelLength(Integer(next()) * 300 - 1000);
        break;
      default:
        edit->SetCaret(Integer(next()) * 300 - 1000);
        break;
    }
    Check(edit);
  }
  Free(edit);
  return 0;
}
