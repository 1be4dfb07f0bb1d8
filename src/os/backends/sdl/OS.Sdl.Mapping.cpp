/*
 * Translates between SDL's and the program's values for keys, cursors, window styles, DPI, alpha
 * masks and clipboard text, with functions that keep no state between calls. For a key press
 * VirtualKey comes first, because KeyCharacter works from its result together with the keycode;
 * AcceptsText then decides about text that arrives separately. WindowTraits sorts a window into
 * menu, hint or ordinary window and fills in frame bits for a captioned one. UpdateAlphaMask alone
 * changes a buffer of the caller's; the others return a new value.
 */
#include "os/backends/sdl/OS.Sdl.Mapping.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Windows.h"

namespace SdlMapping {

namespace {

// Virtual keys the input unit does not name.
constexpr WORD VK_OEM_102 = 0xE2;
constexpr WORD VK_VOLUME_MUTE = 0xAD;
constexpr WORD VK_VOLUME_DOWN = 0xAE;
constexpr WORD VK_VOLUME_UP = 0xAF;
constexpr WORD VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr WORD VK_MEDIA_PREV_TRACK = 0xB1;
constexpr WORD VK_MEDIA_STOP = 0xB2;
constexpr WORD VK_MEDIA_PLAY_PAUSE = 0xB3;

// Expects one of the eleven keys that VirtualKey lets through, since whatever is not a digit is
// taken for the decimal point. Keypad 7 has index 6, so it gives VK_NUMPAD0 + 7 with NumLock and
// navigation[6], VK_HOME, without.
WORD KeypadKey(int Scancode, bool NumLock) {
  // Keypad 1..9, 0 and the decimal point: digits with NumLock, navigation without.
  static constexpr WORD navigation[] = {VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,  VK_CLEAR,
                                        VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR, VK_INSERT};
  if (Scancode >= SDL_SCANCODE_KP_1 && Scancode <= SDL_SCANCODE_KP_9) {
    const int index = Scancode - SDL_SCANCODE_KP_1;
    return NumLock ? WORD(VK_NUMPAD0 + 1 + index) : navigation[index];
  }
  // SDL numbers keypad 0 after keypad 9, so it cannot share the index arithmetic above.
  if (Scancode == SDL_SCANCODE_KP_0) return NumLock ? VK_NUMPAD0 : VK_INSERT;
  return NumLock ? VK_DECIMAL : VK_DELETE;  // SDL_SCANCODE_KP_PERIOD
}

}  // namespace

// The order of the tests matters: the layout's letter or digit wins, then the position of the key,
// then the table. On a German layout the key at the US Y position has keycode 'z' and gives 'Z',
// although its scancode says Y.
WORD VirtualKey(int Keycode, int Scancode, bool NumLock) {
  if (Keycode >= 'a' && Keycode <= 'z') return WORD(Keycode - 'a' + 'A');
  // A digit from the keypad's scancode range must not end here, or NumLock would have no effect on
  // it; it goes on to KeypadKey.
  if (Keycode >= '0' && Keycode <= '9' && (Scancode < SDL_SCANCODE_KP_DIVIDE || Scancode > SDL_SCANCODE_KP_PERIOD))
    return WORD(Keycode);
  // Reached when the layout gives no Latin letter or digit: a Cyrillic layout has a keycode far
  // above 'z' on the A key, and the position still gives 'A', so shortcuts keep working.
  if (Scancode >= SDL_SCANCODE_A && Scancode <= SDL_SCANCODE_Z) return WORD('A' + Scancode - SDL_SCANCODE_A);
  // A French layout has '&' on the first digit key without Shift; the position turns it into '1'.
  if (Scancode >= SDL_SCANCODE_1 && Scancode <= SDL_SCANCODE_9) return WORD('1' + Scancode - SDL_SCANCODE_1);
  if (Scancode >= SDL_SCANCODE_F1 && Scancode <= SDL_SCANCODE_F12) return WORD(VK_F1 + Scancode - SDL_SCANCODE_F1);
  // SDL numbers F13 to F24 apart from F1 to F12, while the virtual keys run on without a gap,
  // hence the second range and the offset of 12.
  if (Scancode >= SDL_SCANCODE_F13 && Scancode <= SDL_SCANCODE_F24)
    return WORD(VK_F1 + 12 + Scancode - SDL_SCANCODE_F13);
  if ((Scancode >= SDL_SCANCODE_KP_1 && Scancode <= SDL_SCANCODE_KP_0) || Scancode == SDL_SCANCODE_KP_PERIOD)
    return KeypadKey(Scancode, NumLock);
  // The remaining keys go by position alone, punctuation included: a layout that moves a
  // punctuation mark does not move its virtual key.
  switch (Scancode) {
    // SDL puts 0 after 9, so the digit arithmetic above would give ':' for it.
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_RETURN:
      return VK_RETURN;
    case SDL_SCANCODE_RETURN2:
      return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER:
      return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
      return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
      return VK_BACK;
    case SDL_SCANCODE_TAB:
      return VK_TAB;
    case SDL_SCANCODE_SPACE:
      return VK_SPACE;
    case SDL_SCANCODE_MINUS:
      return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS:
      return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET:
      return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET:
      return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH:
      return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH:
      return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON:
      return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE:
      return VK_OEM_7;
    case SDL_SCANCODE_GRAVE:
      return VK_OEM_3;
    case SDL_SCANCODE_COMMA:
      return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD:
      return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
      return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK:
      return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN:
      return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK:
      return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
      return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
      return VK_INSERT;
    case SDL_SCANCODE_HOME:
      return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
      return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
      return VK_DELETE;
    case SDL_SCANCODE_END:
      return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
      return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
      return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
      return VK_LEFT;
    case SDL_SCANCODE_DOWN:
      return VK_DOWN;
    case SDL_SCANCODE_UP:
      return VK_UP;
    case SDL_SCANCODE_CLEAR:
      return VK_CLEAR;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE:
      return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
      return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
      return VK_ADD;
    case SDL_SCANCODE_KP_COMMA:
      return VK_SEPARATOR;
    case SDL_SCANCODE_APPLICATION:
      return VK_APPS;
    case SDL_SCANCODE_MENU:
      return VK_APPS;
    case SDL_SCANCODE_HELP:
      return VK_HELP;
    // Both sides of Ctrl, Shift and Alt give the key without a side, so a caller cannot tell left
    // from right by the result; the two GUI keys keep their side.
    case SDL_SCANCODE_LCTRL:
      return VK_CONTROL;
    case SDL_SCANCODE_RCTRL:
      return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
      return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT:
      return VK_SHIFT;
    case SDL_SCANCODE_LALT:
      return VK_MENU;
    case SDL_SCANCODE_RALT:
      return VK_MENU;
    case SDL_SCANCODE_LGUI:
      return VK_LWIN;
    case SDL_SCANCODE_RGUI:
      return VK_RWIN;
    case SDL_SCANCODE_MUTE:
      return VK_VOLUME_MUTE;
    case SDL_SCANCODE_AUDIOMUTE:
      return VK_VOLUME_MUTE;
    case SDL_SCANCODE_VOLUMEDOWN:
      return VK_VOLUME_DOWN;
    case SDL_SCANCODE_VOLUMEUP:
      return VK_VOLUME_UP;
    case SDL_SCANCODE_AUDIONEXT:
      return VK_MEDIA_NEXT_TRACK;
    case SDL_SCANCODE_AUDIOPREV:
      return VK_MEDIA_PREV_TRACK;
    case SDL_SCANCODE_AUDIOSTOP:
      return VK_MEDIA_STOP;
    case SDL_SCANCODE_AUDIOPLAY:
      return VK_MEDIA_PLAY_PAUSE;
    default:
      return 0;
  }
}

// Tests the four editing keys first, so they give their character whatever the letter rules below
// say; Alt+Enter still gives a carriage return. With Ctrl and Alt both held, or neither, the other
// keys give 0 and the character is left to text input.
Char KeyCharacter(WORD VirtKey, int Keycode, bool Shift, bool Ctrl, bool Alt, bool CapsLock) {
  switch (VirtKey) {
    case VK_RETURN:
      return u'\r';
    case VK_ESCAPE:
      return 27;
    case VK_BACK:
      return Ctrl ? 127 : 8;
    case VK_TAB:
      // With Ctrl or Alt held, Tab is a command and types nothing.
      return Ctrl || Alt ? 0 : u'\t';
  }
  // Ctrl alone ends here even without a match, so a Ctrl combination cannot reach the Alt rule.
  // Ctrl+C gives 'C' - 'A' + 1 = 3, and the three bracket and backslash keys continue the control
  // codes after Ctrl+Z at 26.
  if (Ctrl && !Alt) {
    if (VirtKey >= 'A' && VirtKey <= 'Z') return Char(VirtKey - 'A' + 1);
    if (VirtKey == VK_OEM_4) return 27;
    if (VirtKey == VK_OEM_5) return 28;
    if (VirtKey == VK_OEM_6) return 29;
    return 0;
  }
  if (Alt && !Ctrl && Keycode >= 32 && Keycode < 127) {
    // The keycode is that of the unshifted key, so the case of a letter is worked out here. Shift
    // and CapsLock cancel each other: Alt+Shift+F gives 102 - 32 = 70, 'F', but 'f' when CapsLock
    // is on too.
    if (Keycode >= 'a' && Keycode <= 'z') return Shift != CapsLock ? Char(Keycode - 32) : Char(Keycode);
    return Char(Keycode);
  }
  return 0;
}

// Complements KeyCharacter: where this is true, that function gives characters for the editing
// keys alone, so a typed letter does not arrive twice.
bool AcceptsText(bool Ctrl, bool Alt) { return Ctrl == Alt; }

int SystemCursor(uintptr_t CursorId) {
  switch (CursorId) {
    case IDC_IBEAM:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT:
      return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENWSE:
      return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW:
      return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO:
      return SDL_SYSTEM_CURSOR_NO;
    case IDC_HAND:
      return SDL_SYSTEM_CURSOR_HAND;
    case IDC_APPSTARTING:
      return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;  // arrow, up-arrow, help and unknown ids
  }
}

// The first matching kind wins. A menu or hint returns early with no frame bits and with Utility
// and SkipTaskbar left false, so Topmost has to be set before those tests.
TWindowTraits WindowTraits(DWORD Style, DWORD ExStyle, DWORD ClassStyle, bool Owned) {
  TWindowTraits t;
  t.Topmost = (ExStyle & WS_EX_TOPMOST) != 0;
  // WS_CAPTION consists of two bits, one of them WS_BORDER, so it is compared whole: a popup with
  // just a thin border still counts as bare.
  const bool bare = (Style & WS_POPUP) && (Style & WS_CAPTION) != WS_CAPTION;
  if (bare && (ExStyle & WS_EX_NOACTIVATE)) {
    t.PopupMenu = true;
    return t;
  }
  // Hint windows: captionless topmost tool popups whose class asks for a shadow or saved bits.
  if (bare && (ExStyle & WS_EX_TOOLWINDOW) && t.Topmost && (ClassStyle & (CS_DROPSHADOW | CS_SAVEBITS))) {
    t.Tooltip = true;
    return t;
  }
  t.Framed = (Style & WS_CAPTION) == WS_CAPTION;
  t.Resizable = t.Framed && (Style & WS_THICKFRAME);
  // A captioned window with a sizing border, system menu and both boxes ends with all five
  // function bits and all six decoration bits. Without WS_SYSMENU the two boxes are ignored and
  // the frame offers moving and, where allowed, resizing.
  if (t.Framed) {
    t.FrameFunctions = MwmFuncMove;
    t.FrameDecorations = MwmDecorBorder | MwmDecorTitle;
    if (t.Resizable) {
      t.FrameFunctions |= MwmFuncResize;
      t.FrameDecorations |= MwmDecorResizeH;
    }
    // The caption shows its buttons only with the system menu; a fixed-size frame has nothing to
    // maximize to.
    if (Style & WS_SYSMENU) {
      t.FrameFunctions |= MwmFuncClose;
      t.FrameDecorations |= MwmDecorMenu;
      if (Style & WS_MINIMIZEBOX) {
        t.FrameFunctions |= MwmFuncMinimize;
        t.FrameDecorations |= MwmDecorMinimize;
      }
      if ((Style & WS_MAXIMIZEBOX) && t.Resizable) {
        t.FrameFunctions |= MwmFuncMaximize;
        t.FrameDecorations |= MwmDecorMaximize;
      }
    }
  }
  const bool app = (ExStyle & WS_EX_APPWINDOW) != 0;
  // WS_EX_APPWINDOW overrides both reasons to stay off the task bar. An owned dialog without it is
  // skipped there but is no utility window; a tool window without it is both.
  t.Utility = (ExStyle & WS_EX_TOOLWINDOW) && !app;
  t.SkipTaskbar = t.Utility || (Owned && !app);
  return t;
}

UINT SnapDpi(float Dpi) {
  // Infinity and NaN must be gone before lround, whose result for them is unspecified.
  if (!std::isfinite(Dpi) || Dpi <= 0) return USER_DEFAULT_SCREEN_DPI;
  // Rounds to the nearest step of 24: 93.7 gives 3.9, so 4 steps and 96; 110 gives 4.6, so 5 steps
  // and 120; 600 gives 25 steps, held to 20 and 480.
  const long steps = std::lround(Dpi / 24.0f);
  return static_cast<UINT>(std::clamp<long>(steps, 4, 20) * 24);
}

bool UpdateAlphaMask(std::vector<Byte>& Mask, const uint32_t* Pixels, int Width, int Height, const TRect& Area,
                     Byte Cutoff, const Byte* Clip) {
  // A negative width or height counts as zero; the loops below then do not run.
  const size_t size = static_cast<size_t>(std::max(0, Width)) * static_cast<size_t>(std::max(0, Height));
  bool changed = false;
  if (Mask.size() != size) {
    Mask.assign(size, 1);
    // A rebuilt mask reports a change even when its bytes come out the same.
    changed = true;
  }
  // Area may reach outside the picture or be empty: after clamping, the loops touch existing
  // pixels or nothing.
  const int left = std::max(0, Area.Left), right = std::min(Width, Area.Right);
  const int top = std::max(0, Area.Top), bottom = std::min(Height, Area.Bottom);
  for (int y = top; y < bottom; ++y) {
    const uint32_t* line = Pixels + static_cast<size_t>(y) * Width;
    Byte* mask = Mask.data() + static_cast<size_t>(y) * Width;
    const Byte* clip = Clip ? Clip + static_cast<size_t>(y) * Width : nullptr;
    for (int x = left; x < right; ++x) {
      // Alpha is the top byte of the pixel: 0x80FFFFFF gives 128, shown with a Cutoff of 128 and
      // hidden with 129. A zero in Clip hides the pixel whatever its alpha.
      const Byte shown = (line[x] >> 24) >= Cutoff && (!clip || clip[x]) ? 1 : 0;
      if (mask[x] != shown) {
        mask[x] = shown;
        changed = true;
      }
    }
  }
  return changed;
}

// Drops a CR just where an LF follows; a lone CR stays. "a\r\nb\r" becomes "a\nb\r".
String TextToDesktop(StringView Text) {
  String out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i)
    if (!(Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')) out += Text[i];
  return out;
}

// Adds a CR before an LF that has none, so text that already has CR LF passes unchanged:
// "a\nb\r\nc" becomes "a\r\nb\r\nc".
String TextFromDesktop(StringView Text) {
  String out;
  // The extra sixteenth is room for added CRs; text with shorter lines makes the string grow
  // further.
  out.reserve(Text.size() + Text.size() / 16);
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'\n' && (i == 0 || Text[i - 1] != u'\r')) out += u'\r';
    out += Text[i];
  }
  return out;
}

// Separates names with LF and puts none after the last, so the result already has the desktop's
// line ends. An empty list gives empty text.
String FileListText(const std::vector<String>& Files) {
  String out;
  for (const String& file : Files) {
    if (!out.empty()) out += u'\n';
    out += file;
  }
  return out;
}

}  // namespace SdlMapping
