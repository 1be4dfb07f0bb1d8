// The floor of the whole-program start benchmark: the least a program on the same window layer
// (SDL on X11) does to show a window and answer a click. One window of the given size, filled and
// presented once; a click opens a filled popup window under the pointer, as a menu would.
//   zephse_sdl_floor WIDTH HEIGHT
#include <SDL.h>

#include <cstdlib>

namespace {

void Fill(SDL_Window* Window, Uint8 R, Uint8 G, Uint8 B) {
  SDL_Surface* surface = SDL_GetWindowSurface(Window);
  if (!surface) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, R, G, B));
  SDL_UpdateWindowSurface(Window);
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 1280, height = argc > 2 ? std::atoi(argv[2]) : 800;
  // Plain X11 images, as the editor's window layer presents (no GL under Xvfb).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that comes with the focus counts, as in the editor.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("SDL floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
  if (!window) return 1;
  Fill(window, 0xF0, 0xF0, 0xF0);
  SDL_Window* popup = nullptr;
  for (SDL_Event e; SDL_WaitEvent(&e);) {
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
      Fill(SDL_GetWindowFromID(e.window.windowID), 0xF0, 0xF0, 0xF0);
    if (e.type == SDL_MOUSEBUTTONDOWN && !popup) {
      int x = 0, y = 0;
      SDL_GetGlobalMouseState(&x, &y);
      popup =
          SDL_CreateWindow("", x, y + 12, 200, 240, SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
      if (popup) Fill(popup, 0xFF, 0xFF, 0xFF);
    }
  }
  SDL_Quit();
  return 0;
}
