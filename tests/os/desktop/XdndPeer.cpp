/*
 * Plays both ends of an XDND drag on a separate X connection, so tests can drag to and from the
 * program under test. Public calls queue functions; one thread runs them in order and handles X
 * events whenever the queue is empty. A drag runs as one such function and pumps events itself
 * while it waits for replies, which arrive through the same event handler. Results are gathered in
 * two state structs that callers copy out under a lock.
 */
#include "XdndPeer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int GuardMs = 10000;  // only against a hang: every wait ends on an event

// Once the constructor has started the thread, only that thread touches FD until the destructor
// has joined it. New X calls belong inside Do or Post, not directly in a public method.
class TPeer : public TXdndPeer {
 public:
  explicit TPeer(Display* D) : FD(D) {
    auto a = [D](const char* Name) { return XInternAtom(D, Name, False); };
    FAware = a("XdndAware");
    FProxy = a("XdndProxy");
    FEnter = a("XdndEnter");
    FPosition = a("XdndPosition");
    FStatus = a("XdndStatus");
    FLeave = a("XdndLeave");
    FDrop = a("XdndDrop");
    FFinished = a("XdndFinished");
    FSelection = a("XdndSelection");
    FCopy = a("XdndActionCopy");
    FUriList = a("text/uri-list");
    FTextUtf8 = a("text/plain;charset=utf-8");
    FUtf8 = a("UTF8_STRING");
    FData = a("PEER_DATA");
    XSetWindowAttributes attributes{};
    // A 1x1 input-only window outside the screen, never mapped: it exists to own the selection and
    // to be the address that replies are sent to.
    FSourceWindow = XCreateWindow(FD, DefaultRootWindow(FD), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                                  &attributes);
    XFlush(FD);
    // Started last, since Run needs the atoms and the source window in place.
    FThread = std::thread([this] { Run(); });
  }
  ~TPeer() override {
    // The thread checks the flag between queued functions, so a running drag ends first and
    // functions still queued are dropped. The display may close only after the join.
    FStop = true;
    FThread.join();
    XCloseDisplay(FD);
  }

  void ShowTarget(int X, int Y, int Width, int Height) override {
    Do([=, this] {
      XSetWindowAttributes attributes{};
      // Keeps a window manager from moving or framing the window, so it stays at the coordinates
      // the test chose.
      attributes.override_redirect = True;
      attributes.background_pixel = 0x00FF00;
      FTargetWindow = XCreateWindow(FD, DefaultRootWindow(FD), X, Y, unsigned(Width), unsigned(Height), 0,
                                    CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                    &attributes);
      // Xlib takes format 32 property data as an array of long, even where long has 64 bits, so
      // this must not become an int.
      const long version = 5;
      XChangeProperty(FD, FTargetWindow, FAware, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&version), 1);
      XMapRaised(FD, FTargetWindow);
      // Waits until the server has handled the map, so the target can be dragged to as soon as
      // ShowTarget returns.
      XSync(FD, False);
    });
  }
  TTargetState Target() override {
    std::lock_guard lock(FLock);
    return FTarget;
  }

  std::string TextAt(int X, int Y, const std::string& Property) override {
    std::string text;
    Do([&, this] {
      Window dest = None;
      const Window w = Find(X, Y, dest);
      if (w == None) return;
      Atom actual = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(FD, w, XInternAtom(FD, Property.c_str(), False), 0, 1024, False, AnyPropertyType, &actual,
                             &format, &count, &after, &data) == Success &&
          data && format == 8)
        text.assign(reinterpret_cast<char*>(data), count);
      if (data) XFree(data);
    });
    return text;
  }

  bool AwareAt(int X, int Y) override {
    bool aware = false;
    Do([&, this] {
      Window dest = None;
      aware = Find(X, Y, dest) != None;
    });
    return aware;
  }

  void DragText(const std::string& Text, const std::vector<std::pair<int, int>>& Points, bool Drop,
                bool Hold) override {
    {
      std::lock_guard lock(FLock);
      FSource = TSourceState();
    }
    // Set before the drag is queued, so that the drag cannot see the value left by an earlier one.
    // The call returns at once; callers poll Source until Finished.
    FReleased = !Hold;
    Post([=, this] { RunDrag(Text, Points, Drop); });
  }
  void Release() override { FReleased = true; }
  TSourceState Source() override {
    std::lock_guard lock(FLock);
    return FSource;
  }

 private:
  // Runs F on the peer's thread and waits for it.
  void Do(std::function<void()> F) {
    // F may capture the caller's locals by reference because the caller stays here until it has
    // run. Calling this on the peer's own thread would hang, and a call made during a held drag
    // returns only after that drag ends.
    std::atomic<bool> done{false};
    Post([&] {
      F();
      done = true;
    });
    while (!done) std::this_thread::yield();
  }
  void Post(std::function<void()> F) {
    std::lock_guard lock(FLock);
    FQueue.push_back(std::move(F));
  }

  void Run() {
    while (!FStop) {
      std::function<void()> next;
      {
        // The lock covers only the removal: the function itself may take FLock, as RunDrag does,
        // and the mutex is not recursive.
        std::lock_guard lock(FLock);
        if (!FQueue.empty()) {
          next = std::move(FQueue.front());
          FQueue.pop_front();
        }
      }
      if (next) {
        next();
        continue;
      }
      // Posting does not wake the poll, so a function queued while idle may start up to about 20
      // ms later.
      Step(20);
    }
  }

  // Handles what arrives within Ms.
  void Step(int Ms) {
    XFlush(FD);
    // Events Xlib has already read no longer make the socket readable, so poll is used only when
    // none are pending.
    if (!XPending(FD)) {
      pollfd fd{ConnectionNumber(FD), POLLIN, 0};
      poll(&fd, 1, Ms);
    }
    while (XPending(FD)) {
      XEvent e;
      XNextEvent(FD, &e);
      Handle(e);
    }
  }
  template <class F>
  bool Until(F Done) {
    // Handling events inside the wait lets a drag receive its replies and serve its text on the
    // one thread. False means GuardMs ran out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step(20);
    }
    return true;
  }

  // To receives the message while About is the window it concerns; they differ when the target has
  // a proxy.
  void Send(Window To, Window About, Atom Type, long L0, long L1, long L2, long L3, long L4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = About;
    e.xclient.message_type = Type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = L0;
    e.xclient.data.l[1] = L1;
    e.xclient.data.l[2] = L2;
    e.xclient.data.l[3] = L3;
    e.xclient.data.l[4] = L4;
    XSendEvent(FD, To, False, NoEventMask, &e);
    XFlush(FD);
  }

  // Walks down from the root through the child under the point and returns the first window with a
  // nonzero XdndAware. Dest becomes its proxy, if it names one, and is otherwise the window
  // itself.
  Window Find(int X, int Y, Window& Dest) {
    const Window root = DefaultRootWindow(FD);
    Window w = root;
    for (int depth = 0; depth < 32; ++depth) {
      Window child = None;
      int cx = 0, cy = 0;
      if (!XTranslateCoordinates(FD, root, w, X, Y, &cx, &cy, &child) || child == None) return None;
      if (Long(child, FAware, XA_ATOM) != 0) {
        const long proxy = Long(child, FProxy, XA_WINDOW);
        Dest = proxy ? Window(proxy) : child;
        return child;
      }
      w = child;
    }
    return None;
  }
  // Gives 0 for a property that is missing, empty or of another type, so callers cannot tell these
  // from a stored 0.
  long Long(Window W, Atom Property, Atom Type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = 0;
    if (XGetWindowProperty(FD, W, Property, 0, 1, False, Type, &actual, &format, &count, &after, &data) == Success &&
        data && count)
      value = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return value;
  }

  void RunDrag(const std::string& Text, const std::vector<std::pair<int, int>>& Points, bool Drop) {
    FText = Text;
    // Owned before the first enter message, since the target may ask for the text from then on.
    XSetSelectionOwner(FD, FSelection, FSourceWindow, CurrentTime);
    Window target = None, dest = None;
    bool accepted = false;
    for (const auto& [x, y] : Points) {
      Window d = None;
      const Window t = Find(x, y, d);
      // Leave goes to the old window before enter goes to the new one; points within one window
      // add only position messages.
      if (t != target) {
        if (target != None) Send(dest, target, FLeave, long(FSourceWindow), 0, 0, 0, 0);
        target = t;
        dest = d;
        // The top byte carries protocol version 5, and the clear lowest bit says that the types
        // all fit in this message.
        if (target != None)
          Send(dest, target, FEnter, long(FSourceWindow), 5L << 24, long(FTextUtf8), long(FUtf8), 0);
      }
      int answer = -1;
      if (target != None) {
        // Cleared before sending, so that only a status handled after this position ends the wait.
        FStatusSeen = false;
        // Root coordinates share one value: x 300 and y 200 give 300 * 65536 + 200 = 19661000.
        Send(dest, target, FPosition, long(FSourceWindow), 0, (long(x) << 16) | y, CurrentTime, long(FCopy));
        if (Until([this] { return FStatusSeen; })) answer = FStatusAccepted ? 1 : 0;
      }
      // Overwritten at each point, so the last one alone decides whether a drop may follow; a
      // refusal or silence there ends in a leave.
      accepted = answer == 1;
      std::lock_guard lock(FLock);
      FSource.Accepted.push_back(answer);
    }
    Until([this] { return FReleased.load(); });
    bool dropAccepted = false;
    if (target != None && Drop && accepted) {
      FFinishedSeen = false;
      Send(dest, target, FDrop, long(FSourceWindow), 0, CurrentTime, 0, 0);
      Until([this] { return FFinishedSeen; });
      dropAccepted = FFinishedAccepted;
    } else if (target != None) {
      Send(dest, target, FLeave, long(FSourceWindow), 0, 0, 0, 0);
    }
    // Both fields change under one lock, so a caller that sees Finished also sees the final
    // DropAccepted.
    std::lock_guard lock(FLock);
    FSource.Finished = true;
    FSource.DropAccepted = dropAccepted;
  }

  void Handle(XEvent& E) {
    if (E.type == SelectionRequest) {
      const XSelectionRequestEvent& r = E.xselectionrequest;
      XSelectionEvent answer{};
      answer.type = SelectionNotify;
      answer.requestor = r.requestor;
      answer.selection = r.selection;
      answer.target = r.target;
      answer.time = r.time;
      // None tells the requestor it was refused; it stays so for targets other than the two text
      // types.
      answer.property = None;
      if (r.target == FTextUtf8 || r.target == FUtf8) {
        XChangeProperty(FD, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(FText.data()), int(FText.size()));
        answer.property = r.property;
      }
      XSendEvent(FD, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
      XFlush(FD);
      return;
    }
    if (E.type == SelectionNotify && E.xselection.requestor == FTargetWindow) {
      std::vector<std::string> uris;
      if (E.xselection.property != None) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Deletes the property once it is read to the end. The length counts 32-bit units, so up
        // to 4 MiB are read.
        XGetWindowProperty(FD, FTargetWindow, FData, 0, 1 << 20, True, AnyPropertyType, &actual, &format, &count,
                           &after, &data);
        const std::string list(data ? reinterpret_cast<char*>(data) : "", data ? count : 0);
        if (data) XFree(data);
        size_t start = 0;
        while (start < list.size()) {
          size_t end = list.find("\r\n", start);
          if (end == std::string::npos) end = list.size();
          if (end > start) uris.push_back(list.substr(start, end - start));
          start = end + 2;
        }
      }
      Send(FDropSource, FDropSource, FFinished, long(FTargetWindow), uris.empty() ? 0 : 1,
           uris.empty() ? 0 : long(FCopy), 0, 0);
      std::lock_guard lock(FLock);
      FTarget.Dropped = true;
      FTarget.Uris = uris;
      return;
    }
    if (E.type != ClientMessage) return;
    const XClientMessageEvent& m = E.xclient;
    if (m.message_type == FStatus) {
      FStatusSeen = true;
      FStatusAccepted = (m.data.l[1] & 1) != 0;
    } else if (m.message_type == FFinished) {
      FFinishedSeen = true;
      FFinishedAccepted = (m.data.l[1] & 1) != 0;
    } else if (m.message_type == FEnter && m.window == FTargetWindow) {
      std::lock_guard lock(FLock);
      FTarget.Entered = true;
      FTargetAcceptsFiles = false;
      // Slots 2 to 4 hold the offered types; the position replies accept only if one of them is a
      // file list.
      for (int i = 2; i < 5; ++i) FTargetAcceptsFiles = FTargetAcceptsFiles || Atom(m.data.l[i]) == FUriList;
    } else if (m.message_type == FPosition && m.window == FTargetWindow) {
      Send(Window(m.data.l[0]), Window(m.data.l[0]), FStatus, long(FTargetWindow), FTargetAcceptsFiles ? 1 : 0, 0, 0,
           FTargetAcceptsFiles ? long(FCopy) : 0);
      std::lock_guard lock(FLock);
      ++FTarget.Positions;
    } else if (m.message_type == FLeave && m.window == FTargetWindow) {
      std::lock_guard lock(FLock);
      FTarget.Left = true;
    } else if (m.message_type == FDrop && m.window == FTargetWindow) {
      // Kept for the finished message, which is sent only when the converted data arrives as a
      // SelectionNotify.
      FDropSource = Window(m.data.l[0]);
      XConvertSelection(FD, FSelection, FUriList, FData, FTargetWindow, Time(m.data.l[2]));
      XFlush(FD);
    }
  }

  Display* FD;
  Atom FAware, FProxy, FEnter, FPosition, FStatus, FLeave, FDrop, FFinished, FSelection, FCopy, FUriList, FTextUtf8,
      FUtf8, FData;
  Window FSourceWindow = None, FTargetWindow = None, FDropSource = None;
  // This text and the flags below are used on the peer's thread alone and so need no lock.
  std::string FText;
  bool FStatusSeen = false, FStatusAccepted = false, FFinishedSeen = false, FFinishedAccepted = false;
  bool FTargetAcceptsFiles = false;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FReleased{true};
  std::mutex FLock;  // guards the queue and the states
  std::deque<std::function<void()>> FQueue;
  TTargetState FTarget;
  TSourceState FSource;
};

}  // namespace

std::unique_ptr<TXdndPeer> TXdndPeer::Open() {
  // A null name takes the display from the DISPLAY variable, so the server must be exported first.
  // The peer then owns the connection and closes it.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  return std::make_unique<TPeer>(d);
}
