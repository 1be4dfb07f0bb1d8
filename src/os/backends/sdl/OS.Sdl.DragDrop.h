#pragma once
// Drags with other programs for the SDL backend on X11: drags of the program leaving its windows
// and drags of other programs over them, through the XDND connection of OS.Sdl.Xdnd.h.

#include <memory>
#include <string>

#include "os/OS.DragDrop.h"

struct SDL_Window;

namespace SdlXdnd {
class TConnection;
}

class TSdlDesktopDrags : public TDesktopDragHost {
 public:
  // Null where the display is not X11 or cannot be opened again. Installs itself as the desktop
  // drag host while it lives.
  static std::unique_ptr<TSdlDesktopDrags> Open();
  ~TSdlDesktopDrags() override;

  int Fd() const;
  // Whether only what arrives on Fd can give Process work: no events held, nothing to send, no tick.
  bool Quiet() const;
  void Process();
  // Whether events wait in the connection's queue, which a wait on Fd does not see.
  bool Pending() const;
  // Whether the pump must come back soon (a drag is coming in), and when.
  bool Ticking() const;
  static int TickMs();
  void AddWindow(SDL_Window* Window);

  DWORD Over(IDataObject* Data, TPoint Point, DWORD OkEffects) override;
  void Leave() override;
  DWORD Drop(IDataObject* Data, DWORD OkEffects) override;

 private:
  TSdlDesktopDrags();
  std::unique_ptr<SdlXdnd::TConnection> FConnection;
  IPtr<IDataObject> FIncoming;  // the data of the drag coming in, made at its first position
};

namespace detail {
// "file:///a%20b" gives "/a b"; anything but a local file URI gives "".
std::string XdndUriToPath(const std::string& Uri);
// "/a b" gives "file:///a%20b".
std::string XdndPathToUri(const std::string& Path);
}  // namespace detail
