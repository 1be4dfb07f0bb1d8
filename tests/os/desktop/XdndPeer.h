#pragma once
// Another program's side of XDND, played by the tests on an X connection of their own and a
// thread of its own: a small target window that records what is dragged over and dropped on it,
// and a source that drags text to a point. Only plain types cross this header (Xlib's macros
// clash with the window layer's names).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/Xvfb.h"

TXvfb& XdndServer();
std::string& XdndSkipReason();

class TXdndPeer {
 public:
  // Null when the display cannot be opened.
  static std::unique_ptr<TXdndPeer> Open();
  virtual ~TXdndPeer() = default;

  // ---- target ----
  // Maps a target window at X, Y (root coordinates) of Width x Height; it accepts copies of
  // file lists.
  virtual void ShowTarget(int X, int Y, int Width, int Height) = 0;
  struct TTargetState {
    int Positions = 0;  // XdndPosition messages received
    bool Entered = false, Left = false, Dropped = false;
    std::vector<std::string> Uris;  // read at the drop
  };
  virtual TTargetState Target() = 0;

  // ---- source ----
  // A text property of the window knowing XDND at X, Y (our windows know it); empty when none.
  virtual std::string TextAt(int X, int Y, const std::string& Property) = 0;
  // Whether a window knowing XDND is at X, Y (the proxy of our windows counts).
  virtual bool AwareAt(int X, int Y) = 0;
  // Drags Text over each point in turn, then drops at the last (Drop) or leaves; runs on the
  // peer's thread. Hold: the pointer rests at the last point until Release.
  virtual void DragText(const std::string& Text, const std::vector<std::pair<int, int>>& Points, bool Drop,
                        bool Hold = false) = 0;
  virtual void Release() = 0;
  struct TSourceState {
    std::vector<int> Accepted;  // per point: 1 accepted, 0 refused, -1 no answer
    bool Finished = false;      // the drag ended (drop finished or left)
    bool DropAccepted = false;
  };
  virtual TSourceState Source() = 0;
};
