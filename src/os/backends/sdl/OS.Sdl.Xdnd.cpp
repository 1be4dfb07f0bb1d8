/*
 * Speaks both sides of XDND over one X connection and one small unmapped window, which stands in
 * for the program as proxy, selection owner and requestor. Messages from other programs pass
 * through Handle into FIn: an enter starts a record, the first position reads the data, and each
 * position or tick asks the callbacks and reports back. A drag going out keeps its state in the
 * FOut fields: DragOver finds and enters a target, and DragDrop finishes with it or DragLeave
 * abandons it. Calls that need an answer block in WaitFor, which goes on handling events, so
 * Handle, and with it the callbacks, can run inside them.
 */
#include "os/backends/sdl/OS.Sdl.Xdnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "os/backends/sdl/OS.Sdl.X11.h"

namespace SdlXdnd {
namespace {

constexpr long XdndVersion = 5;
constexpr int StatusWaitMs = 1000;  // a target's answer to a position
constexpr int DataWaitMs = 2000;    // a source's data, a target's end of a drop
constexpr unsigned ScrollBit = 0x80000000u;

struct TAtoms {
  Atom Aware, Proxy, Enter, Position, StatusMessage, Leave, Drop, Finished, Selection, TypeList, Copy, Move, Link,
      UriList, TextUtf8, Utf8String, TextPlain, Targets, Property;
  explicit TAtoms(Display* D) {
    // One round trip for all of them: the connection is new, none is known to it yet.
    const char* names[] = {
        "XdndAware",      "XdndProxy",      "XdndEnter",      "XdndPosition",    "XdndStatus",
        "XdndLeave",      "XdndDrop",       "XdndFinished",   "XdndSelection",   "XdndTypeList",
        "XdndActionCopy", "XdndActionMove", "XdndActionLink", "text/uri-list",   "text/plain;charset=utf-8",
        "UTF8_STRING",    "text/plain",     "TARGETS",        "ZEPHSE_XDND_DATA"};
    // The order must match the names above one for one; the assertion below compares only the
    // counts, so a swapped pair would go unnoticed.
    Atom* fields[] = {&Aware,    &Proxy,      &Enter,     &Position, &StatusMessage, &Leave, &Drop,
                      &Finished, &Selection,  &TypeList,  &Copy,     &Move,          &Link,  &UriList,
                      &TextUtf8, &Utf8String, &TextPlain, &Targets,  &Property};
    static_assert(std::size(names) == std::size(fields));
    Atom atoms[std::size(names)] = {};
    // False has the server create atoms that do not exist yet, so none depends on another program
    // having used it before.
    XInternAtoms(D, const_cast<char**>(names), int(std::size(names)), False, atoms);
    for (size_t i = 0; i < std::size(names); ++i) *fields[i] = atoms[i];
  }
};

// A window property of Type and Format 32 as a list; empty when absent.
std::vector<unsigned long> ReadLongs(Display* D, Window W, Atom Property, Atom Type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> result;
  // Xlib hands format 32 data over as an array of longs, whatever the size of a long, hence the
  // cast below. At most 1024 items are read.
  if (XGetWindowProperty(D, W, Property, 0, 1024, False, Type, &actual, &format, &count, &after, &data) == Success &&
      actual == Type && format == 32 && data)
    result.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  if (data) XFree(data);
  return result;
}

std::vector<std::string> SplitUris(const std::string& List) {
  std::vector<std::string> uris;
  size_t start = 0;
  while (start < List.size()) {
    size_t end = List.find('\n', start);
    if (end == std::string::npos) end = List.size();
    std::string line = List.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    if (!line.empty() && line[0] != '#') uris.push_back(line);
    start = end + 1;
  }
  return uris;
}

// Owns the display passed to it and closes it in the destructor, after destroying the proxy
// window.
class TXdnd : public TConnection {
 public:
  TXdnd(Display* D, TTargetCallbacks Callbacks) : FD(D), FA(D), FCallbacks(std::move(Callbacks)) {
    XSetWindowAttributes attributes{};
    // The window is never mapped: it exists to receive messages and to hold properties and the
    // selection.
    FProxy = XCreateWindow(FD, DefaultRootWindow(FD), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    // The proxy names itself as its own proxy: a source accepts a proxy only when it does, as
    // FindTarget also checks.
    SetAware(FProxy);
    XFlush(FD);
  }
  ~TXdnd() override {
    XDestroyWindow(FD, FProxy);
    XCloseDisplay(FD);
  }

  int Fd() const override { return ConnectionNumber(FD); }
  bool Quiet() const override { return SdlX11::ConnectionQuiet(FD); }
  bool Pending() const override { return XPending(FD) > 0; }

  void Process() override {
    while (XPending(FD)) {
      XEvent event;
      XNextEvent(FD, &event);
      Handle(event);
    }
    // AskTarget renews FIn.Asked, so a position handled in the loop above also postpones this
    // repeat by a full TickMs.
    if (Ticking() && std::chrono::steady_clock::now() - FIn.Asked >= std::chrono::milliseconds(TickMs)) AskTarget();
  }

  // Read turns true at the first position, so a drag that has only entered is not asked about yet:
  // it has no place or data.
  bool Ticking() const override { return FIn.Source != None && FIn.Read; }

  void AddWindow(unsigned long W) override {
    SetAware(W);
    XFlush(FD);
  }

  // Finds the target under the point, enters it if it differs from the last one, then sends a
  // position. The result comes from the latest status received, which after a timeout may be the
  // answer to an earlier position.
  unsigned DragOver(const TOffer& Offer, int X, int Y, unsigned Allowed) override {
    FOut = Offer;
    Window dest = None;
    long version = 0;
    const Window target = FindTarget(X, Y, dest, version);
    if (target != FOutTarget) {
      // The old target is left before the new one is entered; this also clears its acceptance and
      // pending answer, which must not count for the new one.
      DragLeave();
      if (target == None) return 0;
      FOutTarget = target;
      FOutDest = dest;
      // Both sides talk the lower of the two versions: a target of version 4 gets 4, one of a
      // later version gets 5.
      FOutVersion = std::min(version, XdndVersion);
      std::vector<Atom> types;
      if (!FOut.Uris.empty()) types.push_back(FA.UriList);
      // Files are offered as text as well, for targets that take only text; Serve then hands out
      // the URI list in its place.
      if (FOut.HasText || !FOut.Uris.empty()) {
        types.push_back(FA.TextUtf8);
        types.push_back(FA.Utf8String);
        types.push_back(FA.TextPlain);
      }
      XChangeProperty(FD, FProxy, FA.TypeList, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
      // The type list and the selection are in place before the enter message goes out, since the
      // target may ask for either as soon as it arrives.
      XSetSelectionOwner(FD, FA.Selection, FProxy, CurrentTime);
      // The version sits in the top byte, and bit 0 says that the full list is in the type list
      // property because the message holds only three. Files give four types, so at version 5 this
      // is 0x05000001; text alone gives three and 0x05000000.
      long data[5] = {long(FProxy), (FOutVersion << 24) | (types.size() > 3 ? 1 : 0), 0, 0, 0};
      for (size_t i = 0; i < types.size() && i < 3; ++i) data[2 + i] = long(types[i]);
      Send(FOutDest, FOutTarget, FA.Enter, data);
    }
    // One action is proposed, copy before move before link: Allowed 6 (move and link) proposes
    // move.
    const Atom action = (Allowed & 1) ? FA.Copy : (Allowed & 2) ? FA.Move : FA.Link;
    // The root point is packed into one value, x in the high half: 100, 50 becomes 0x00640032.
    long data[5] = {long(FProxy), 0, (long(X) << 16) | (Y & 0xFFFF), CurrentTime, long(action)};
    Send(FOutDest, FOutTarget, FA.Position, data);
    // The answer usually comes at once. A target that let the last one wait costs no more waits:
    // its answer counts when it comes, and the drop waits for it.
    const bool wait = !FOutWaiting;
    FOutWaiting = true;
    if (wait) WaitFor([this] { return !FOutWaiting; }, StatusWaitMs);
    // An action the target chose outside Allowed counts as none: a copy answered to a move-only
    // drag gives 0.
    return FOutAccepted ? FOutAction & Allowed : 0;
  }

  void DragLeave() override {
    if (FOutTarget == None) return;
    long data[5] = {long(FProxy), 0, 0, 0, 0};
    Send(FOutDest, FOutTarget, FA.Leave, data);
    XFlush(FD);
    FOutTarget = FOutDest = None;
    FOutAccepted = FOutWaiting = false;
    FOutAction = 0;
  }

  // Completes the drag at the entered target. One that refused, or did not answer in time and had
  // accepted nothing before, gets a leave instead of a drop.
  unsigned DragDrop() override {
    if (FOutTarget == None) return 0;
    if (FOutWaiting) WaitFor([this] { return !FOutWaiting; }, DataWaitMs);
    if (!FOutAccepted) {
      DragLeave();
      return 0;
    }
    long data[5] = {long(FProxy), 0, CurrentTime, 0, 0};
    Send(FOutDest, FOutTarget, FA.Drop, data);
    // Clearing the flag after sending loses nothing: Send handles no events, so the reply can only
    // be seen in the wait below.
    FOutFinished = false;
    // The target reads the data now, from us: serve it until it says it is done.
    WaitFor([this] { return FOutFinished; }, DataWaitMs);
    // FOut and the selection are kept, so a target that reads late is still served.
    FOutTarget = FOutDest = None;
    // Without a finished message in time the drop counts as not performed. Otherwise the action is
    // the one Handle took from that message, or from the last status for targets below version 5.
    return FOutFinished ? FOutAction : 0;
  }

 private:
  void SetAware(Window W) {
    const long version = XdndVersion;
    XChangeProperty(FD, W, FA.Aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
    const long proxy = long(FProxy);
    XChangeProperty(FD, W, FA.Proxy, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&proxy), 1);
  }

  // Dest receives the message, About is the window it concerns; they differ when a proxy stands in
  // for the target. With an empty event mask the server delivers to the client that created Dest.
  void Send(Window Dest, Window About, Atom Type, const long (&Data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = FD;
    event.xclient.window = About;
    event.xclient.message_type = Type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = Data[i];
    XSendEvent(FD, Dest, False, NoEventMask, &event);
    XFlush(FD);
  }

  // Handles events until Done or TimeoutMs passed.
  template <class F>
  bool WaitFor(F Done, int TimeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    XFlush(FD);
    // Done is tested before the clock and after each event, so an answer already handled counts
    // even once the time is up.
    while (!Done()) {
      if (XPending(FD)) {
        XEvent event;
        XNextEvent(FD, &event);
        Handle(event);
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{ConnectionNumber(FD), POLLIN, 0};
      // An early return, by a signal for instance, does no harm: the loop tests again and computes
      // the time left anew.
      poll(&fd, 1, int(left.count()));
    }
    return true;
  }

  // The window that knows XDND under root point X, Y, going down from the root; Dest is where
  // its messages go (its proxy, or itself).
  Window FindTarget(int X, int Y, Window& Dest, long& Version) {
    const Window root = DefaultRootWindow(FD);
    Window w = root;
    for (int depth = 0; depth < 32; ++depth) {
      Window child = None;
      int cx = 0, cy = 0;
      // Gives the child of w that holds the point. The walk starts at the root and usually meets a
      // window manager's frame first, then the client inside it.
      if (!XTranslateCoordinates(FD, root, w, X, Y, &cx, &cy, &child) || child == None) return None;
      const std::vector<unsigned long> aware = ReadLongs(FD, child, FA.Aware, XA_ATOM);
      // The outermost window that announces version 3 or later wins; an older one is passed over
      // and the search goes on inside it.
      if (!aware.empty() && long(aware[0]) >= 3) {
        Version = long(aware[0]);
        Dest = child;
        const std::vector<unsigned long> proxy = ReadLongs(FD, child, FA.Proxy, XA_WINDOW);
        if (!proxy.empty()) {
          const std::vector<unsigned long> self = ReadLongs(FD, Window(proxy[0]), FA.Proxy, XA_WINDOW);
          // A proxy counts only when its own property names itself; otherwise the messages go to
          // the window found.
          if (!self.empty() && self[0] == proxy[0]) Dest = Window(proxy[0]);
        }
        return child;
      }
      w = child;
    }
    return None;
  }

  unsigned ActionBits(Atom A) const {
    return A == FA.Move ? 2u : A == FA.Link ? 4u : A == None ? 0u : 1u;  // others: copy
  }
  // With several bits set the lowest wins: 3 (copy and move) gives copy.
  Atom ActionAtom(unsigned Bits) const {
    return (Bits & 1) ? FA.Copy : (Bits & 2) ? FA.Move : (Bits & 4) ? FA.Link : None;
  }

  // Dispatches one event, from Process or from within a wait. Selection requests come first
  // because a target reads our data while DragOver or DragDrop is waiting for it; event types not
  // named here are dropped.
  void Handle(XEvent& E) {
    if (E.type == SelectionRequest) {
      Serve(E.xselectionrequest);
      return;
    }
    if (E.type != ClientMessage) return;
    const XClientMessageEvent& m = E.xclient;
    const Atom type = m.message_type;
    if (type == FA.StatusMessage) {
      // A late answer from a window the drag has already left must not count for the present one.
      if (Window(m.data.l[0]) != FOutTarget) return;
      FOutAccepted = (m.data.l[1] & 1) != 0;
      FOutAction = FOutAccepted ? ActionBits(Atom(m.data.l[4])) : 0;
      FOutWaiting = false;
    } else if (type == FA.Finished) {
      // From version 5 on the message carries a success bit and the action performed; before that
      // the action of the last status stands.
      if (FOutVersion >= 5 && !(m.data.l[1] & 1))
        FOutAction = 0;
      else if (FOutVersion >= 5)
        FOutAction = ActionBits(Atom(m.data.l[2]));
      FOutFinished = true;
    } else if (type == FA.Enter) {
      // Whatever an earlier drag left behind is discarded, so its types and data cannot mix with
      // the new one's.
      FIn = TIncoming();
      FIn.Source = Window(m.data.l[0]);
      FIn.Target = m.window;
      // Bit 0 means more than three types, listed in a property on the source's window; otherwise
      // up to three stand in the message, with unused places zero.
      if (m.data.l[1] & 1) {
        for (unsigned long t : ReadLongs(FD, FIn.Source, FA.TypeList, XA_ATOM)) FIn.Types.push_back(Atom(t));
      } else {
        for (int i = 2; i < 5; ++i)
          if (m.data.l[i]) FIn.Types.push_back(Atom(m.data.l[i]));
      }
    } else if (type == FA.Position) {
      if (Window(m.data.l[0]) != FIn.Source) return;
      FIn.X = int((m.data.l[2] >> 16) & 0xFFFF);
      FIn.Y = int(m.data.l[2] & 0xFFFF);
      FIn.Allowed = ActionBits(Atom(m.data.l[4]));
      // A source that names no action is taken to offer a copy.
      if (!FIn.Allowed) FIn.Allowed = 1;
      // The data is read once for each drag, at the time stamp the source gave, so that the
      // selection is asked for as of this drag.
      if (!FIn.Read) Read(Time(m.data.l[3]));
      AskTarget();
    } else if (type == FA.Leave) {
      if (Window(m.data.l[0]) != FIn.Source) return;
      if (FCallbacks.Leave) FCallbacks.Leave();
      FIn = TIncoming();
    } else if (type == FA.Drop) {
      if (Window(m.data.l[0]) != FIn.Source) return;
      // A drop may come with no position before it; nothing has been accepted then, and it ends as
      // refused.
      if (!FIn.Read) Read(Time(m.data.l[2]));
      // Only a target whose last answer accepted gets the drop; one that refused is told the drag
      // left. The source gets its finished message either way, since it waits for one.
      const unsigned done = FIn.Accepted && FCallbacks.Drop ? FCallbacks.Drop(FIn.Offer, FIn.X, FIn.Y, FIn.Allowed) : 0;
      if (!FIn.Accepted && FCallbacks.Leave) FCallbacks.Leave();
      long data[5] = {long(FIn.Target), done ? 1 : 0, long(ActionAtom(done)), 0, 0};
      Send(FIn.Source, FIn.Source, FA.Finished, data);
      FIn = TIncoming();
    }
  }

  // The target under the drag says what it accepts; the source hears it.
  void AskTarget() {
    FIn.Asked = std::chrono::steady_clock::now();
    FIn.Answer = FCallbacks.Over ? FCallbacks.Over(FIn.Offer, FIn.X, FIn.Y, FIn.Allowed) : 0;
    // The scroll flag is no action and must not reach the source: 0x80000001 leaves 1, a copy.
    FIn.Accepted = FIn.Answer & ~ScrollBit;
    // Every move is wanted (bit 1): the target's answer changes within a window.
    long data[5] = {long(FIn.Target), (FIn.Accepted ? 1 : 0) | 2, 0, 0, long(ActionAtom(FIn.Accepted))};
    Send(FIn.Source, FIn.Source, FA.StatusMessage, data);
  }

  // The source's data in the forms we read: its URI list and its text.
  void Read(Time When) {
    // Set before the conversions: their waits handle events, and a position among them would
    // otherwise start reading again.
    FIn.Read = true;
    auto offered = [this](Atom A) { return std::find(FIn.Types.begin(), FIn.Types.end(), A) != FIn.Types.end(); };
    std::string bytes;
    if (offered(FA.UriList) && Convert(FA.UriList, When, bytes)) FIn.Offer.Uris = SplitUris(bytes);
    // Tried from the most definite encoding to the least; the first that converts is kept, and a
    // failed one leads on to the next.
    for (Atom text : {FA.TextUtf8, FA.Utf8String, FA.TextPlain})
      if (offered(text) && Convert(text, When, bytes)) {
        FIn.Offer.Text = bytes;
        FIn.Offer.HasText = true;
        break;
      }
  }

  // Asks the selection's owner to write its data into a property of our window, waits for the
  // notification and reads it. False on timeout, refusal or data that is not in bytes; Bytes is
  // then unchanged.
  bool Convert(Atom Type, Time When, std::string& Bytes) {
    // Removes what an earlier conversion may have left, so old data cannot pass for the new
    // answer.
    XDeleteProperty(FD, FProxy, FA.Property);
    XConvertSelection(FD, FA.Selection, Type, FA.Property, FProxy, When);
    XEvent notify{};
    bool got = false;
    WaitFor(
        [&] {
          // Takes the notification out of the queue itself, as Handle has no case for it and would
          // drop it. Once got is set, notify is not overwritten.
          got = got || XCheckTypedWindowEvent(FD, FProxy, SelectionNotify, &notify);
          return got;
        },
        DataWaitMs);
    if (!got || notify.xselection.property == None) return false;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts units of four bytes, so up to 64 MiB are read; True deletes the property
    // once it was read to its end.
    const bool ok = XGetWindowProperty(FD, FProxy, FA.Property, 0, 1 << 24, True, AnyPropertyType, &actual, &format,
                                       &count, &after, &data) == Success &&
                    format == 8 && data;
    if (ok) Bytes.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return ok;
  }

  // Answers a request for the dragged data. A notification goes out in every case: with property
  // None it tells the requestor that it was refused, rather than leaving it to wait.
  void Serve(const XSelectionRequestEvent& R) {
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.display = FD;
    answer.requestor = R.requestor;
    answer.selection = R.selection;
    answer.target = R.target;
    answer.time = R.time;
    answer.property = None;
    // Old clients may name no property; the convention is then to use the target's name as the
    // property.
    const Atom property = R.property != None ? R.property : R.target;
    std::string uris;
    for (const std::string& u : FOut.Uris) uris += u + "\r\n";
    if (R.selection == FA.Selection) {
      if (R.target == FA.Targets) {
        const Atom targets[] = {FA.Targets, FA.UriList, FA.TextUtf8, FA.Utf8String, FA.TextPlain};
        XChangeProperty(FD, R.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 5);
        answer.property = property;
      } else if (R.target == FA.UriList && !FOut.Uris.empty()) {
        XChangeProperty(FD, R.requestor, property, R.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
        answer.property = property;
      } else if (R.target == FA.TextUtf8 || R.target == FA.Utf8String || R.target == FA.TextPlain) {
        const std::string& text = FOut.HasText ? FOut.Text : uris;
        XChangeProperty(FD, R.requestor, property, R.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        answer.property = property;
      }
    }
    XSendEvent(FD, R.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    XFlush(FD);
  }

  // One drag coming in, replaced whole by a fresh value on enter, leave and drop. Source None
  // means there is none, which also stops the ticking.
  struct TIncoming {
    Window Source = None, Target = None;
    std::vector<Atom> Types;
    bool Read = false;
    TOffer Offer;
    int X = 0, Y = 0;
    unsigned Allowed = 0, Accepted = 0, Answer = 0;
    std::chrono::steady_clock::time_point Asked;
  };

  Display* FD;
  TAtoms FA;
  TTargetCallbacks FCallbacks;
  // Also the source window named in outgoing messages, by which targets address their answers to
  // us.
  Window FProxy = None;
  TIncoming FIn;
  // The drag going out.
  TOffer FOut;
  Window FOutTarget = None, FOutDest = None;
  // The version agreed with the present target; it decides how its finished message is read.
  long FOutVersion = 0;
  bool FOutAccepted = false, FOutWaiting = false, FOutFinished = false;
  unsigned FOutAction = 0;
};

}  // namespace

// Opens a second connection to the default display and passes its ownership to the object
// returned.
std::unique_ptr<TConnection> TConnection::Open(TTargetCallbacks Callbacks) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  return std::make_unique<TXdnd>(d, std::move(Callbacks));
}

}  // namespace SdlXdnd
