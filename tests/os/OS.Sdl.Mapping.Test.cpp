// The SDL backend's display-free parts: key, cursor and window-kind mapping, DPI snapping,
// dirty-rectangle merging, shape masks, clipboard text, and the program's backend choice.
#include <SDL.h>
#include <gtest/gtest.h>

#include "os/OS.Input.h"
#include "os/OS.Windows.h"
#include "os/backends/OS.Backends.h"
#include "os/backends/sdl/OS.Sdl.Mapping.h"

using namespace SdlMapping;

// SDL's keycode follows the keyboard layout and its scancode names the physical key. A Latin
// letter is taken from the keycode, so AZERTY's 'a' is 'A' wherever it sits; a character that is
// no Latin letter falls back to the position. The keypad depends on NumLock as well: the same key
// gives a digit with it and a navigation key without it.
TEST(SdlMapping, VirtualKeysFollowLayoutForLettersAndPositionOtherwise) {
  struct TCase {
    int Keycode, Scancode;
    bool NumLock;
    WORD Expected;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, false, 'A'},
      {SDLK_a, SDL_SCANCODE_Q, false, 'A'},  // AZERTY: the key left of Z gives 'a'
      {'&', SDL_SCANCODE_1, false, '1'},     // AZERTY top row: digits by position
      {0x444, SDL_SCANCODE_A, false, 'A'},   // Cyrillic letter: by position
      {SDLK_0, SDL_SCANCODE_0, false, '0'},
      {SDLK_KP_1, SDL_SCANCODE_KP_1, true, VK_NUMPAD0 + 1},
      {SDLK_KP_1, SDL_SCANCODE_KP_1, false, VK_END},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, true, VK_NUMPAD0},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, VK_DELETE},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, true, VK_RETURN},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, false, VK_RETURN},
      {SDLK_F12, SDL_SCANCODE_F12, false, VK_F12},
      {SDLK_F13, SDL_SCANCODE_F13, false, VK_F12 + 1},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, VK_SHIFT},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, VK_CONTROL},
      {SDLK_LALT, SDL_SCANCODE_LALT, false, VK_MENU},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, false, VK_PRIOR},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, VK_OEM_1},
      {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, false, 0xE2},
      {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, false, 0xB3},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(VirtualKey(c.Keycode, c.Scancode, c.NumLock), c.Expected) << "keycode " << c.Keycode;
}

// Expected is the character the mapping itself must supply; 0 means it supplies none. Ctrl with a
// letter gives the control code, so Ctrl+C is 'C' - 64 = 3. For Alt with a letter the case is
// worked out here: Shift gives 'F', and Shift with Caps Lock cancels back to 'f'.
TEST(SdlMapping, KeyCharactersCoverWhatTextInputDoesNotBring) {
  struct TCase {
    WORD Vk;
    int Keycode;
    bool Shift, Ctrl, Alt, Caps;
    Char Expected;
  } cases[] = {
      {VK_RETURN, SDLK_RETURN, false, false, false, false, u'\r'},
      {VK_ESCAPE, SDLK_ESCAPE, false, false, false, false, 27},
      {VK_BACK, SDLK_BACKSPACE, false, false, false, false, 8},
      {VK_BACK, SDLK_BACKSPACE, false, true, false, false, 127},
      {VK_TAB, SDLK_TAB, false, false, false, false, u'\t'},
      {VK_TAB, SDLK_TAB, false, true, false, false, 0},
      {'C', SDLK_c, false, true, false, false, 3},
      {'F', SDLK_f, false, false, true, false, u'f'},  // Alt+F: WM_SYSCHAR for the menu
      {'F', SDLK_f, true, false, true, false, u'F'},
      {'F', SDLK_f, true, false, true, true, u'f'},
      {'A', SDLK_a, false, false, false, false, 0},  // printable: comes as text input
      {'Q', SDLK_q, false, true, true, false, 0},    // Ctrl+Alt stands for AltGr
      {VK_SPACE, SDLK_SPACE, false, false, false, false, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(KeyCharacter(c.Vk, c.Keycode, c.Shift, c.Ctrl, c.Alt, c.Caps), c.Expected) << "vk " << c.Vk;
  // Text is accepted when the two flags agree and refused when just one is set. Both set has to
  // pass, because KeyCharacter gives 0 for Ctrl+Alt and the character would otherwise be lost.
  EXPECT_TRUE(AcceptsText(false, false));
  EXPECT_TRUE(AcceptsText(true, true));
  EXPECT_FALSE(AcceptsText(true, false));
  EXPECT_FALSE(AcceptsText(false, true));
}

TEST(SdlMapping, StandardCursorsMapToSystemShapes) {
  EXPECT_EQ(SystemCursor(IDC_ARROW), SDL_SYSTEM_CURSOR_ARROW);
  EXPECT_EQ(SystemCursor(IDC_IBEAM), SDL_SYSTEM_CURSOR_IBEAM);
  EXPECT_EQ(SystemCursor(IDC_CROSS), SDL_SYSTEM_CURSOR_CROSSHAIR);
  EXPECT_EQ(SystemCursor(IDC_SIZEWE), SDL_SYSTEM_CURSOR_SIZEWE);
  EXPECT_EQ(SystemCursor(IDC_SIZENESW), SDL_SYSTEM_CURSOR_SIZENESW);
  EXPECT_EQ(SystemCursor(IDC_HAND), SDL_SYSTEM_CURSOR_HAND);
  EXPECT_EQ(SystemCursor(IDC_APPSTARTING), SDL_SYSTEM_CURSOR_WAITARROW);
  EXPECT_EQ(SystemCursor(IDC_NO), SDL_SYSTEM_CURSOR_NO);
  // An identifier outside the known set falls back to the arrow.
  EXPECT_EQ(SystemCursor(12345), SDL_SYSTEM_CURSOR_ARROW);
}

// The traits come from the style, the extended style, the class style and a final flag that takes
// a window off the taskbar. The cases differ in few bits, so that each shows which combination
// decides a trait.
TEST(SdlMapping, WindowStylesChooseHowWindowsAppear) {
  const TWindowTraits main = WindowTraits(WS_OVERLAPPEDWINDOW, 0, 0, false);
  EXPECT_FALSE(main.PopupMenu || main.Tooltip || main.Utility || main.SkipTaskbar || main.Topmost);
  EXPECT_TRUE(main.Framed);

  // WS_EX_NOACTIVATE without a caption makes this a popup menu; the skinned window below is
  // topmost and captionless too, but lacks that bit and is not one.
  const TWindowTraits menu = WindowTraits(WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOPMOST, 0, true);
  EXPECT_TRUE(menu.PopupMenu);
  EXPECT_TRUE(menu.Topmost);
  EXPECT_FALSE(menu.Framed);

  // This differs from the skinned window below only by WS_BORDER and CS_DROPSHADOW. Tool window
  // and topmost alone must therefore not be enough for a tooltip.
  const TWindowTraits hint = WindowTraits(WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, CS_DROPSHADOW, false);
  EXPECT_TRUE(hint.Tooltip);

  // A skinned main window may be a captionless topmost tool popup: it stays a managed window.
  const TWindowTraits skinned = WindowTraits(WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, false);
  EXPECT_FALSE(skinned.Tooltip || skinned.PopupMenu);
  EXPECT_TRUE(skinned.Utility && skinned.SkipTaskbar && skinned.Topmost);
  EXPECT_FALSE(skinned.Framed);

  // Dialogs and tool windows have a caption the window manager's frame shows; a border alone
  // asks for no frame.
  EXPECT_TRUE(WindowTraits(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, 0, true).Framed);
  EXPECT_TRUE(WindowTraits(WS_CAPTION | WS_BORDER, WS_EX_TOOLWINDOW, 0, true).Framed);
  // WS_CAPTION is made of two bits, and WS_BORDER is one of them. A caption test has to compare
  // both bits, or this bordered popup would get a frame.
  EXPECT_FALSE(WindowTraits(WS_POPUP | WS_BORDER, 0, 0, true).Framed);

  // Only a sizing border lets the frame resize and maximize the window; a captionless one has no frame.
  EXPECT_TRUE(main.Resizable);
  EXPECT_TRUE(WindowTraits(WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW, 0, true).Resizable);
  EXPECT_FALSE(WindowTraits(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, 0, true).Resizable);
  EXPECT_FALSE(WindowTraits(WS_CAPTION | WS_BORDER, 0, 0, true).Resizable);
  EXPECT_FALSE(WindowTraits(WS_POPUP | WS_THICKFRAME, 0, 0, false).Resizable);

  // A captioned window is never an unmanaged popup.
  EXPECT_FALSE(WindowTraits(WS_POPUP | WS_CAPTION, WS_EX_NOACTIVATE, 0, false).PopupMenu);

  // The final flag alone removes the taskbar entry: main has the same style without it and keeps
  // the entry. WS_EX_APPWINDOW outweighs the flag.
  EXPECT_TRUE(WindowTraits(WS_OVERLAPPEDWINDOW, 0, 0, true).SkipTaskbar);
  EXPECT_FALSE(WindowTraits(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW, 0, true).SkipTaskbar);
}

// The buttons a form's border icons ask for reach the window manager's frame: the system menu
// brings close, the boxes minimize and maximize (these only beside the system menu, maximize only
// on a sizing border); a frameless window leaves SDL's own hints alone.
TEST(SdlMapping, CaptionButtonsBecomeFrameHints) {
  // Functions are the actions the window manager offers, decorations the parts its frame draws.
  // Both are bit masks, and a button has to appear in both to be shown and to work.
  constexpr unsigned long Move = MwmFuncMove, Resize = MwmFuncResize, Close = MwmFuncClose, Min = MwmFuncMinimize,
                          Max = MwmFuncMaximize;
  // The two bases for framed windows: border and title, with resize handles added for a sizing
  // border. Buttons are then added to one of them.
  constexpr unsigned long Fixed = MwmDecorBorder | MwmDecorTitle, Sizing = Fixed | MwmDecorResizeH;
  const struct {
    const char* Name;
    DWORD Style;
    unsigned long Functions, Decorations;
  } cases[] = {
      {"main window", WS_OVERLAPPEDWINDOW, Move | Resize | Close | Min | Max,
       Sizing | MwmDecorMenu | MwmDecorMinimize | MwmDecorMaximize},
      {"sizable, system menu only", WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, Move | Resize | Close,
       Sizing | MwmDecorMenu},
      {"dialog without system buttons", WS_POPUP | WS_CAPTION, Move, Fixed},
      {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, Move | Close, Fixed | MwmDecorMenu},
      {"boxes without system menu", WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, Move | Resize,
       Sizing},
      {"fixed single border", WS_CAPTION | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, Move | Close | Min,
       Fixed | MwmDecorMenu | MwmDecorMinimize},
      {"frameless", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0},
  };
  for (const auto& c : cases) {
    // No extended or class style is passed, so both masks come from the style alone.
    // WS_OVERLAPPEDWINDOW already contains the caption, system menu, sizing border and both boxes,
    // which is why the main window gets the full set.
    const TWindowTraits t = WindowTraits(c.Style, 0, 0, false);
    EXPECT_EQ(t.FrameFunctions, c.Functions) << c.Name;
    EXPECT_EQ(t.FrameDecorations, c.Decorations) << c.Name;
  }
}

// A reading goes to a nearby layout step, so 93.7 gives 96 and 141.2 gives 144. Values below the
// range rise to 96 and 2000 drops to 480. Zero, negative, NaN and infinite readings all give 96;
// infinity must be caught before the upper limit, or it would end at 480 like 2000.
TEST(SdlMapping, DpiSnapsToLayoutSteps) {
  struct TCase {
    float Dpi;
    UINT Expected;
  } cases[] = {{96.0f, 96}, {93.7f, 96},   {0.0f, 96},    {-5.0f, 96},   {NAN, 96},     {INFINITY, 96},
               {40.0f, 96}, {120.0f, 120}, {141.2f, 144}, {190.0f, 192}, {2000.0f, 480}};
  for (const TCase& c : cases) EXPECT_EQ(SnapDpi(c.Dpi), c.Expected) << c.Dpi;
}

TEST(SdlMapping, DirtyRectsMergeNeighboursAndStayBounded) {
  TDirtyRects dirty;
  dirty.Add(TRect(0, 0, 10, 10));
  // Right and bottom edges are exclusive, so these two share the edge x = 10 but no pixel, and are
  // still joined.
  dirty.Add(TRect(10, 0, 20, 10));  // touching: one rectangle
  dirty.Add(TRect(5, 5, 15, 15));   // overlapping mostly: merged as well
  dirty.Add(TRect(0, 0, 0, 0));     // empty: ignored
  ASSERT_EQ(dirty.Rects().size(), 1u);
  // The result is the bounding box, which may hold clean pixels: the inputs cover 100 + 100 + 100
  // - 50 = 250 pixels, the box 20 * 15 = 300.
  EXPECT_EQ(dirty.Rects()[0], TRect(0, 0, 20, 15));

  dirty.Add(TRect(500, 500, 510, 510));  // far away: kept apart
  EXPECT_EQ(dirty.Rects().size(), 2u);

  // Many scattered rectangles: never more than MaxRects, and every input stays covered.
  TDirtyRects many;
  std::vector<TRect> inputs;
  // No two of these 40 squares touch, as their left edges lie at least 11 apart and each is 8
  // wide. Joining neighbours alone would not shorten the list; the limit has to force distant ones
  // together.
  for (int i = 0; i < 40; ++i) inputs.push_back(Bounds((i * 97) % 900, (i * 53) % 700, 8, 8));
  for (const TRect& r : inputs) many.Add(r);
  EXPECT_LE(many.Rects().size(), TDirtyRects::MaxRects);
  for (const TRect& r : inputs) {
    bool covered = false;
    // An input counts only when one kept rectangle holds it whole; parts spread over two would not
    // do.
    for (const TRect& m : many.Rects()) covered |= m.Contains(r);
    EXPECT_TRUE(covered) << r.Left << "," << r.Top;
  }
}

// The mask has one byte per pixel, row by row: 1 where alpha reaches the cutoff and the clip, if
// given, is set, otherwise 0. The return value tells whether the mask changed.
TEST(SdlMapping, AlphaMaskFollowsPixelsAndClip) {
  const int w = 4, h = 2;
  std::vector<uint32_t> pixels(w * h, 0xFF000000u);
  pixels[1] = 0x40000000u;  // below the cutoff
  std::vector<Byte> mask;
  // The mask starts empty, so the first call counts as a change. Pixel 1 has alpha 0x40 = 64,
  // below 128, and becomes the single 0.
  EXPECT_TRUE(UpdateAlphaMask(mask, pixels.data(), w, h, TRect(0, 0, w, h), 128));
  EXPECT_EQ(mask, (std::vector<Byte>{1, 0, 1, 1, 1, 1, 1, 1}));
  EXPECT_FALSE(UpdateAlphaMask(mask, pixels.data(), w, h, TRect(0, 0, w, h), 128));  // nothing changed

  const std::vector<Byte> clip{1, 1, 1, 1, 0, 0, 1, 1};
  pixels[1] = 0xFF000000u;
  // The rectangle reaches beyond the 4 by 2 bitmap and must be cut to it before any pixel is read.
  // Pixel 1 is opaque by now, while the clip's zeros at indexes 4 and 5, the start of the second
  // row, win over opaque pixels.
  EXPECT_TRUE(UpdateAlphaMask(mask, pixels.data(), w, h, TRect(-5, -5, 50, 50), 128, clip.data()));
  EXPECT_EQ(mask, (std::vector<Byte>{1, 1, 1, 1, 0, 0, 1, 1}));
}

TEST(SdlMapping, ClipboardTextLineEndsAndFileLists) {
  // Only the pair CR LF becomes LF; a lone CR stays.
  EXPECT_EQ(TextToDesktop(u"a\r\nb\rc\n"), u"a\nb\rc\n");
  // A line feed gets a CR unless one already stands before it, so the existing pair after b is not
  // doubled.
  EXPECT_EQ(TextFromDesktop(u"a\nb\r\nc\n"), u"a\r\nb\r\nc\r\n");
  // The round trip holds for text with CR LF line ends; a lone LF would come back as CR LF.
  EXPECT_EQ(TextFromDesktop(TextToDesktop(u"x\r\ny")), u"x\r\ny");
  // Paths are joined by line feeds with none at the end, and spaces are neither quoted nor
  // escaped.
  EXPECT_EQ(FileListText({u"/tmp/a b.png", u"/tmp/c"}), u"/tmp/a b.png\n/tmp/c");
  EXPECT_EQ(FileListText({}), u"");
}

// A known name decides whatever the display flag says: headless is taken with a display present,
// sdl without one. A null or empty name leaves the choice to the flag.
TEST(SdlBackendChoice, EnvironmentDecides) {
  String error;
  EXPECT_EQ(ChooseDisplayBackend("headless", false, error), TDisplayBackendKind::Headless);
  EXPECT_EQ(ChooseDisplayBackend("headless", true, error), TDisplayBackendKind::Headless);
  EXPECT_EQ(ChooseDisplayBackend("sdl", false, error), TDisplayBackendKind::Sdl);
  EXPECT_EQ(ChooseDisplayBackend(nullptr, true, error), TDisplayBackendKind::Sdl);
  EXPECT_EQ(ChooseDisplayBackend("", true, error), TDisplayBackendKind::Sdl);
  // The string is shared by all calls, so it has to be checked here, before the first failing
  // choice fills it.
  EXPECT_TRUE(error.empty());

  EXPECT_EQ(ChooseDisplayBackend(nullptr, false, error), TDisplayBackendKind::None);
  EXPECT_NE(error.find(u"no display available"), String::npos);
  EXPECT_NE(error.find(u"ZEPHSE_BACKEND=headless"), String::npos);

  // An unknown name is refused even with a display at hand, and the message repeats it, so a
  // typing mistake does not quietly start SDL.
  EXPECT_EQ(ChooseDisplayBackend("vulkan", true, error), TDisplayBackendKind::None);
  EXPECT_NE(error.find(u"vulkan"), String::npos);
}

// An empty result means no cache folder is to be set. Otherwise it is the cache folder, the
// program's folder and "compose", with a single slash whether or not the cache folder ends in one.
// Each condition comes in as an argument, so the root and missing HOME cases need no change to the
// real environment. A null and an empty variable both count as unset.
TEST(SdlBackendChoice, ComposeTableCacheOnlyWhereXWouldUseOneAndHasNone) {
  struct TCase {
    const char* Variable;
    const char* Home;
    bool RealUser, HomeCacheExists;
    const char16_t* CacheFolder;
    const char16_t* Expected;
  } cases[] = {
      {nullptr, "/home/u", true, false, u"/home/u/.cache", u"/home/u/.cache/zephse/compose"},
      {"", "/home/u", true, false, u"/home/u/.cache/", u"/home/u/.cache/zephse/compose"},
      {nullptr, "/root", false, false, u"/root/.cache", u""},      // root or set ids: X keeps none
      {nullptr, nullptr, true, false, u"/tmp/.cache", u""},        // no HOME: X keeps none
      {nullptr, "", true, false, u"/.cache", u""},
      {"/var/xc", "/home/u", true, false, u"/home/u/.cache", u""},  // the user's own choice stands
      {nullptr, "/home/u", true, true, u"/home/u/.cache", u""},     // X's own ~/.compose-cache
      {nullptr, "/home/u", true, false, u"", u""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ComposeTableCacheFolder(c.Variable, c.Home, c.RealUser, c.HomeCacheExists, c.CacheFolder, u"zephse"),
              c.Expected)
        << (c.Variable ? c.Variable : "(unset)") << " " << (c.Home ? c.Home : "(unset)") << " " << c.RealUser;
}
