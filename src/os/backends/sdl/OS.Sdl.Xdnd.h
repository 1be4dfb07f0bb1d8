#pragma once
// Drag and drop with other programs on X11 (the XDND protocol, version 5), both ways, on an X
// connection of its own so that SDL's event handling never sees it. Kept apart from the window
// layer's names, as OS.Sdl.X11.h is: only plain types cross this header.
//
// Drags coming in: every window of the program names a proxy window of this connection
// (XdndProxy), so the other program's messages come here; the data is read at the first position
// and handed to the callbacks. Drags going out: a drag of the program over another program's
// window that knows XDND is offered there as file URIs and text.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SdlXdnd {

// Actions, as the drop effects number them: 1 copy, 2 move, 4 link.
struct TOffer {
  std::vector<std::string> Uris;  // text/uri-list, one URI each
  std::string Text;               // UTF-8
  bool HasText = false;
};

struct TTargetCallbacks {
  // The drag is at root point X, Y over a window of ours; Allowed the actions the source offers.
  // Returns the actions accepted (0: refused), with 0x80000000 when the target scrolls.
  std::function<unsigned(const TOffer& Offer, int X, int Y, unsigned Allowed)> Over;
  std::function<void()> Leave;
  // Returns the action performed (0: none).
  std::function<unsigned(const TOffer& Offer, int X, int Y, unsigned Allowed)> Drop;
};

class TConnection {
 public:
  // Null when the display cannot be opened.
  static std::unique_ptr<TConnection> Open(TTargetCallbacks Callbacks);
  virtual ~TConnection() = default;

  // The descriptor to wait on beside SDL's.
  virtual int Fd() const = 0;
  // Whether only what arrives on Fd can give Process work (see SdlX11::ConnectionQuiet).
  virtual bool Quiet() const = 0;
  // Whether events wait in the connection's queue, which a wait on Fd does not see.
  virtual bool Pending() const = 0;
  // Handles what arrived (the backend's pump, UI thread). The target under a drag coming in is
  // asked again every TickMs, moved or not, as the system's own drag loop does: a list near its
  // edge goes on scrolling while the pointer rests.
  virtual void Process() = 0;
  static constexpr int TickMs = 50;
  // Whether the pump must come back within TickMs (a drag is coming in).
  virtual bool Ticking() const = 0;
  // A top-level window of ours (its X id) takes drops through the proxy.
  virtual void AddWindow(unsigned long Window) = 0;

  // A drag of ours at root point X, Y over none of our windows: the actions (of Allowed) that
  // another program's window there accepts, 0 for none. Waits briefly for its answer.
  virtual unsigned DragOver(const TOffer& Offer, int X, int Y, unsigned Allowed) = 0;
  virtual void DragLeave() = 0;
  // Drops where the last DragOver was; serves the data until the target has it. The action
  // performed.
  virtual unsigned DragDrop() = 0;
};

}  // namespace SdlXdnd
