/*
 * Owns and reads the X11 clipboard over an Xlib connection and a window of its own. Own takes the
 * selection and keeps the content in TState; from then on other programs ask for it by events,
 * which Handle passes to Answer. Fetch goes the other way, asking the current owner for one format
 * after another through Convert. Events are handled inside Pump and during the waits of Own and
 * Fetch, so Pump must run whenever events arrive, or programs that paste get no reply.
 */
#include "os/backends/sdl/OS.Sdl.Selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "os/backends/sdl/OS.Sdl.X11.h"

namespace SdlX11 {

namespace {

// How long another program may take to answer a request for its clipboard.
constexpr int AnswerTimeoutMs = 2000;

}  // namespace

// State shared by both directions, over one event queue. It does not release the display or the
// window itself; the destructor of TSelection does.
struct TSelection::TState {
  ::Display* Dpy = nullptr;
  ::Window Window = None;
  // Transfer names the property of our window in which owners leave converted data; Stamp names
  // the one that Own touches to learn the server's time.
  Atom Clipboard = None, Targets = None, Timestamp = None, Multiple = None, Incr = None, Utf8 = None,
       Text = None, PlainUtf8 = None, Plain = None, Transfer = None, Stamp = None;
  // Ours while we own the selection.
  bool Owned = false;
  // CurrentTime here means that the time is unknown; Answer then accepts requests of whatever
  // time.
  Time OwnedSince = CurrentTime;
  bool HasText = false;
  std::string OwnText;
  TTargets OwnTargets;
  // What the last fetch found: its owner and time (or content, for owners that give no time).
  ::Window FetchedOwner = None;
  // Zero means that the owner gave no time, so Fetch has to compare content.
  Time FetchedTime = 0;
  bool FetchedHasText = false;
  std::string FetchedText;
  TTargets FetchedTargets;

  bool IsText(Atom Target) const {
    return Target == Utf8 || Target == Text || Target == PlainUtf8 || Target == Plain || Target == XA_STRING;
  }
  // Waits for an event of Type on our window that Matches, answering requests meanwhile.
  template <typename TMatch>
  bool WaitFor(int Type, XEvent& Event, TMatch Matches);
  void Answer(const XSelectionRequestEvent& Request);
  void Handle(XEvent& Event);
  // The selection converted to Target: its type and bytes. False when the owner refuses or does
  // not answer.
  bool Convert(Atom Target, Atom& Type, int& Format, std::vector<unsigned char>& Data);
  bool ReadProperty(Atom& Type, int& Format, std::vector<unsigned char>& Data);
};

// Empties the queue before sleeping, since events that Xlib has already read no longer wake a poll
// on the socket. The deadline covers the whole wait, however many other events come in between.
template <typename TMatch>
bool TSelection::TState::WaitFor(int Type, XEvent& Event, TMatch Matches) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs);
  for (;;) {
    while (XPending(Dpy)) {
      XNextEvent(Dpy, &Event);
      if (Event.type == Type && Event.xany.window == Window && Matches(Event)) return true;
      // Requests must be served during the wait: two programs reading each other's clipboard would
      // otherwise both stall until their timeouts. Events that Handle has no use for are lost
      // here.
      Handle(Event);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(Dpy), POLLIN, 0};
    // The result is not needed: after data, a timeout or a signal, the loop looks at the queue and
    // the clock again.
    poll(&fd, 1, static_cast<int>(left));
  }
}

void TSelection::TState::Handle(XEvent& Event) {
  if (Event.xany.window != Window) return;
  if (Event.type == SelectionRequest) {
    Answer(Event.xselectionrequest);
  } else if (Event.type == SelectionClear && Event.xselectionclear.selection == Clipboard) {
    // Without Owned, Answer refuses requests, so the content can go.
    Owned = false;
    OwnText.clear();
    OwnTargets.clear();
  }
}

// Starts from a refusal, which put turns into an acceptance by naming the property. A reply goes
// out in either case, because the asking program waits for one.
void TSelection::TState::Answer(const XSelectionRequestEvent& Request) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = Dpy;
  reply.xselection.requestor = Request.requestor;
  reply.xselection.selection = Request.selection;
  reply.xselection.target = Request.target;
  reply.xselection.time = Request.time;
  reply.xselection.property = None;  // refused unless answered below
  // Old programs name no property: the target's name serves.
  const Atom property = Request.property != None ? Request.property : Request.target;
  // A request from before we took the selection is for an earlier owner's content.
  const bool ours = Owned && Request.selection == Clipboard &&
                    (Request.time == CurrentTime || OwnedSince == CurrentTime || Request.time >= OwnedSince);
  // Larger than one request carries: refused (the incremental transfer is not offered).
  const long maxRequest = XExtendedMaxRequestSize(Dpy) ? XExtendedMaxRequestSize(Dpy) : XMaxRequestSize(Dpy);
  // The request size counts units of four bytes, and 256 bytes are kept for the request's own
  // header: 65535 units leave 262140 - 256 = 261884 bytes for data.
  const size_t maxBytes = static_cast<size_t>(maxRequest) * 4 - 256;
  // Count is in items and Bytes is the size on the wire. They differ for format 32, where Xlib
  // takes an array of longs but sends four bytes for each.
  auto put = [&](Atom Type, int Format, const void* Data, size_t Count, size_t Bytes) {
    if (Bytes > maxBytes) return;
    XChangeProperty(Dpy, Request.requestor, property, Type, Format, PropModeReplace,
                    static_cast<const unsigned char*>(Data), static_cast<int>(Count));
    reply.xselection.property = property;
  };
  if (ours && Request.target == Targets) {
    // Atom is an unsigned long, so the vector already has the layout Xlib expects for format 32.
    std::vector<Atom> targets{Targets, Timestamp};
    if (HasText) targets.insert(targets.end(), {Utf8, PlainUtf8, Text});
    for (const auto& [name, data] : OwnTargets) targets.push_back(XInternAtom(Dpy, name.c_str(), False));
    put(XA_ATOM, 32, targets.data(), targets.size(), targets.size() * 4);
  } else if (ours && Request.target == Timestamp) {
    const long time = static_cast<long>(OwnedSince);
    put(XA_INTEGER, 32, &time, 1, 4);
  } else if (ours && HasText && (Request.target == Utf8 || Request.target == PlainUtf8 || Request.target == Text)) {
    // TEXT leaves the encoding to the owner, so the reply states UTF8_STRING as the actual type.
    put(Request.target == Text ? Utf8 : Request.target, 8, OwnText.data(), OwnText.size(), OwnText.size());
  } else if (ours) {
    for (const auto& [name, data] : OwnTargets)
      if (XInternAtom(Dpy, name.c_str(), False) == Request.target) {
        put(Request.target, 8, data.data(), data.size(), data.size());
        break;
      }
  }
  // Sent after the property is written, so the data is in place when the asking program hears of
  // it. An empty event mask delivers the event to the client that created the window.
  XSendEvent(Dpy, Request.requestor, False, NoEventMask, &reply);
  XFlush(Dpy);
}

// Reads the property in pieces, with offset and length in units of four bytes: 1 << 20 units are 4
// MiB, and that many bytes of format 8 move offset on by 1048576. A property that does not exist
// gives true with empty Data.
bool TSelection::TState::ReadProperty(Atom& Type, int& Format, std::vector<unsigned char>& Data) {
  Data.clear();
  for (long offset = 0;;) {
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(Dpy, Window, Transfer, offset, 1 << 20, False, AnyPropertyType, &Type, &Format, &count,
                           &after, &bytes) != Success)
      return false;
    // Xlib hands 32-bit items as longs.
    const size_t size = Format == 32 ? sizeof(long) : static_cast<size_t>(Format / 8);
    // Items of format 32 take sizeof(long) bytes each in Data, eight on 64-bit Linux, so readers
    // must step through it by long.
    if (bytes && count) Data.insert(Data.end(), bytes, bytes + count * size);
    if (bytes) XFree(bytes);
    offset += static_cast<long>(count * static_cast<unsigned long>(Format) / 32);
    if (after == 0 || count == 0) break;
  }
  // For a transfer in parts, this deletion is also the signal for the owner to send the next part.
  XDeleteProperty(Dpy, Window, Transfer);
  return true;
}

bool TSelection::TState::Convert(Atom Target, Atom& Type, int& Format, std::vector<unsigned char>& Data) {
  // Clears what a late answer to an earlier request may have left.
  XDeleteProperty(Dpy, Window, Transfer);
  XConvertSelection(Dpy, Clipboard, Target, Transfer, Window, CurrentTime);
  XFlush(Dpy);
  XEvent event;
  // Matching the target skips a late answer to a request for another format that had already timed
  // out.
  if (!WaitFor(SelectionNotify, event, [&](const XEvent& E) { return E.xselection.target == Target; }))
    return false;
  if (event.xselection.property == None || !ReadProperty(Type, Format, Data)) return false;
  // ReadProperty has already deleted the INCR property, which tells the owner to begin.
  if (Type != Incr) return true;
  // The owner sends a large content in parts, each when we deleted the one before.
  std::vector<unsigned char> whole;
  for (;;) {
    // Our own deletions raise PropertyNotify too, so just new values count. The timeout starts
    // afresh with each part, so a large transfer may take longer than one AnswerTimeoutMs in
    // total.
    if (!WaitFor(PropertyNotify, event, [&](const XEvent& E) {
          return E.xproperty.atom == Transfer && E.xproperty.state == PropertyNewValue;
        }))
      return false;
    if (!ReadProperty(Type, Format, Data)) return false;
    // An empty part marks the end of the transfer.
    if (Data.empty()) break;
    whole.insert(whole.end(), Data.begin(), Data.end());
  }
  Data = std::move(whole);
  return true;
}

TSelection::TSelection(std::unique_ptr<TState> State) : F(std::move(State)) {}

// Gives null when no X display can be opened.
std::unique_ptr<TSelection> TSelection::Open() {
  ::Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  auto state = std::make_unique<TState>();
  state->Dpy = dpy;
  // The window is not mapped; it serves as the selection's owner and as the place where answers
  // arrive.
  state->Window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
  // Own and the transfer in parts wait for PropertyNotify, which the server sends just to clients
  // that select it. The selection events need no mask.
  XSelectInput(dpy, state->Window, PropertyChangeMask);
  // One round trip for all of them: the connection is new, none is known to it yet.
  const char* names[] = {"CLIPBOARD",
                         "TARGETS",
                         "TIMESTAMP",
                         "MULTIPLE",
                         "INCR",
                         "UTF8_STRING",
                         "TEXT",
                         "text/plain;charset=utf-8",
                         "text/plain",
                         "ZEPHSE_SELECTION",
                         "ZEPHSE_TIMESTAMP"};
  // Must keep the order of names: the assertion below compares the counts, not the pairing.
  Atom* fields[] = {&state->Clipboard, &state->Targets,  &state->Timestamp, &state->Multiple,
                    &state->Incr,      &state->Utf8,     &state->Text,      &state->PlainUtf8,
                    &state->Plain,     &state->Transfer, &state->Stamp};
  static_assert(std::size(names) == std::size(fields));
  Atom atoms[std::size(names)] = {};
  XInternAtoms(dpy, const_cast<char**>(names), int(std::size(names)), False, atoms);
  for (size_t i = 0; i < std::size(names); ++i) *fields[i] = atoms[i];
  XFlush(dpy);
  return std::unique_ptr<TSelection>(new TSelection(std::move(state)));
}

// The clipboard content goes with the window: the server drops a selection whose owner window is
// destroyed.
TSelection::~TSelection() {
  XDestroyWindow(F->Dpy, F->Window);
  XCloseDisplay(F->Dpy);
}

int TSelection::Fd() const { return ConnectionNumber(F->Dpy); }

bool TSelection::Quiet() const { return ConnectionQuiet(F->Dpy); }

// Events that Xlib has already read do not show on Fd, so a wait on Fd must be preceded by this.
bool TSelection::Pending() const { return XPending(F->Dpy) > 0; }

void TSelection::Pump() {
  // XNextEvent blocks on an empty queue, hence the check before each call.
  while (XPending(F->Dpy)) {
    XEvent event;
    XNextEvent(F->Dpy, &event);
    F->Handle(event);
  }
}

// HasText is separate from Text so that an empty text can still be offered. The new content is
// stored after the wait for the time, so requests served during that wait still get the old
// content with its old time.
void TSelection::Own(bool HasText, const std::string& Text, TTargets Targets) {
  // The server's time of taking the selection, which requests are compared with: the time of an
  // empty change to a property of our window.
  XChangeProperty(F->Dpy, F->Window, F->Stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(F->Dpy);
  XEvent event;
  const bool stamped =
      F->WaitFor(PropertyNotify, event, [&](const XEvent& E) { return E.xproperty.atom == F->Stamp; });
  F->OwnedSince = stamped ? event.xproperty.time : CurrentTime;
  F->HasText = HasText;
  F->OwnText = Text;
  F->OwnTargets = std::move(Targets);
  XSetSelectionOwner(F->Dpy, F->Clipboard, F->Window, F->OwnedSince);
  // The server ignores a claim older than the last change of owner and reports no error, so the
  // owner is asked for. If the claim failed, Answer refuses requests.
  F->Owned = XGetSelectionOwner(F->Dpy, F->Clipboard) == F->Window;
  XFlush(F->Dpy);
}

// Returns true when another program's clipboard differs from the last one fetched; on false the
// three results stay untouched. It blocks during the conversions, each of which may wait for the
// owner until the timeout.
bool TSelection::Fetch(const std::vector<std::string>& Wanted, bool& HasText, std::string& Text, TTargets& Targets) {
  Pump();  // a SelectionClear waiting tells us that we lost the clipboard
  const ::Window owner = XGetSelectionOwner(F->Dpy, F->Clipboard);
  if (owner == None || owner == F->Window) return false;
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> data;
  Time time = 0;
  if (F->Convert(F->Timestamp, type, format, data) && format == 32 && data.size() >= sizeof(long))
    time = static_cast<Time>(*reinterpret_cast<const long*>(data.data()));
  // The same owner and time mean the same content, which saves converting it again.
  if (time != 0 && owner == F->FetchedOwner && time == F->FetchedTime) return false;
  std::vector<Atom> offered;
  if (F->Convert(F->Targets, type, format, data) && format == 32)
    for (size_t i = 0; i + sizeof(long) <= data.size(); i += sizeof(long))
      offered.push_back(static_cast<Atom>(*reinterpret_cast<const long*>(data.data() + i)));
  auto offers = [&](Atom Target) { return std::find(offered.begin(), offered.end(), Target) != offered.end(); };
  bool hasText = false;
  std::string text;
  // UTF-8 first; plain STRING is Latin-1.
  if (offers(F->Utf8) || offered.empty()) {
    hasText = F->Convert(F->Utf8, type, format, data) && format == 8;
    if (hasText) text.assign(data.begin(), data.end());
  }
  if (!hasText && offers(XA_STRING) && F->Convert(XA_STRING, type, format, data) && format == 8) {
    hasText = true;
    for (unsigned char c : data) {
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else {
        // Latin-1 values equal the first 256 code points, so two bytes are enough: 0xE9 gives 0xC0
        // | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  }
  TTargets targets;
  for (const std::string& name : Wanted) {
    // True asks for an existing atom without creating one; a name the server does not know cannot
    // be on offer.
    const Atom target = XInternAtom(F->Dpy, name.c_str(), True);
    if (target != None && offers(target) && F->Convert(target, type, format, data) && format == 8)
      targets.emplace_back(name, data);
  }
  // An owner that gives no time: the same content from it is no change.
  if (time == 0 && owner == F->FetchedOwner && hasText == F->FetchedHasText && text == F->FetchedText &&
      targets == F->FetchedTargets)
    return false;
  // Remembered as copies, because the local values are moved to the caller below.
  F->FetchedOwner = owner;
  F->FetchedTime = time;
  F->FetchedHasText = hasText;
  F->FetchedText = text;
  F->FetchedTargets = targets;
  HasText = hasText;
  Text = std::move(text);
  Targets = std::move(targets);
  return true;
}

}  // namespace SdlX11
