// The D-Bus tray host against a private bus with a small watcher and notification server.

#include "os/backends/dbus/OS.DBusTray.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "os/OS.Icons.h"
#include "os/backends/headless/OS.Headless.h"
#include "PrivateBus.h"
#include "support/HeadlessFixture.h"

namespace {

// The message number Data puts in uCallbackMessage, so icon callbacks can be told from other
// messages; Events counts this one alone.
constexpr UINT WM_TRAY = 0x800;
constexpr int GuardMs = 10000;  // only a guard against a hang: every wait ends on an event

// The desktop's side: a watcher and a notification server on their own thread.
class TDesktop {
 public:
  // What one Notify call carried. Icon, Summary and Body stay empty unless exactly four top-level
  // strings were found.
  struct TNote {
    std::string Icon, Summary, Body;
    std::vector<std::string> Actions;
  };

  // Names are requested and the filter is added before the thread starts, so calls that arrive
  // early wait in the connection's queue and are first dispatched with Filter in place. If Open
  // gives null, no thread runs and the tests stop at Ok.
  TDesktop(const std::string& Address, bool Watcher) : FConnection(Open(Address)) {
    if (!FConnection) return;
    DBusError error;
    dbus_error_init(&error);
    // Without the watcher name the bus looks like a desktop that has notifications but no tray
    // panel, which the second test needs.
    if (Watcher)
      dbus_bus_request_name(FConnection, "org.kde.StatusNotifierWatcher", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_bus_request_name(FConnection, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_error_free(&error);
    dbus_connection_add_filter(FConnection, Filter, this, nullptr);
    // The 20 ms limit on each read bounds how long the destructor waits in join: an idle loop
    // looks at FStop again after that time.
    FThread = std::thread([this] {
      while (!FStop) dbus_connection_read_write_dispatch(FConnection, 20);
    });
  }
  // The thread is stopped and joined first. Closing the connection or destroying the vectors
  // earlier would let Filter run on objects that are already gone.
  ~TDesktop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FConnection) {
      dbus_connection_remove_filter(FConnection, Filter, this);
      CloseConnection(FConnection);
    }
  }
  bool Ok() const { return FConnection != nullptr; }
  // Takes the lock because the desktop thread may be appending at the same moment. Don't call it
  // from a WaitFor predicate: FLock is already held there and is not recursive.
  size_t NoteCount() {
    std::lock_guard lock(FLock);
    return Notes.size();
  }

  // Waits until Ready holds (under the lock); false when the guard ran out.
  template <class F>
  bool WaitFor(F Ready) {
    // Ready is tested before the first sleep, so an event that came before this call is not
    // missed. Filter changes the vectors under the same lock and then notifies, so a change cannot
    // slip between test and sleep.
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::milliseconds(GuardMs), [&] { return Ready(); });
  }
  std::vector<std::string> Items;  // registered services
  std::vector<TNote> Notes;

 private:
  // Runs on the desktop thread, from dispatch; Self is the object given to
  // dbus_connection_add_filter. The two calls the desktop serves are answered here, and other
  // messages go on to libdbus's normal handling.
  static DBusHandlerResult Filter(DBusConnection* C, DBusMessage* M, void* Self) {
    auto* self = static_cast<TDesktop*>(Self);
    if (dbus_message_is_method_call(M, "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem")) {
      // Starts as an empty string so that push_back still gets a valid pointer when the arguments
      // don't parse. On success it points into M, and push_back copies the text while M is alive.
      const char* service = "";
      dbus_message_get_args(M, nullptr, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
      self->Reply(C, M, nullptr);
      std::lock_guard lock(self->FLock);
      self->Items.push_back(service);
      self->FChanged.notify_all();
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_is_method_call(M, "org.freedesktop.Notifications", "Notify")) {
      TNote note;
      DBusMessageIter it;
      dbus_message_iter_init(M, &it);
      // Notify has application name, replaced id, icon, summary, body, actions, hints and timeout.
      // The loop sorts them by type: strings are collected in order, the string array becomes
      // Actions, and the numbers and the hints dictionary are skipped.
      std::vector<std::string> strings;
      do {
        const int type = dbus_message_iter_get_arg_type(&it);
        if (type == DBUS_TYPE_STRING) {
          const char* s;
          dbus_message_iter_get_basic(&it, &s);
          strings.push_back(s);
        } else if (type == DBUS_TYPE_ARRAY && dbus_message_iter_get_element_type(&it) == DBUS_TYPE_STRING) {
          DBusMessageIter a;
          dbus_message_iter_recurse(&it, &a);
          while (dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_STRING) {
            const char* s;
            dbus_message_iter_get_basic(&a, &s);
            note.Actions.push_back(s);
            dbus_message_iter_next(&a);
          }
        }
      } while (dbus_message_iter_next(&it));
      // Index 0 is the application name, which is not kept. With another count the note is still
      // recorded, with empty texts, so a malformed call shows up in the comparison instead of as a
      // timeout.
      if (strings.size() == 4) {
        note.Icon = strings[1];
        note.Summary = strings[2];
        note.Body = strings[3];
      }
      // The same id is given to every notification; the first test emits its action signal with 42
      // to match it.
      dbus_uint32_t id = 42;
      self->Reply(C, M, &id);  // the answer first, so that the sender knows the id before any action
      std::lock_guard lock(self->FLock);
      self->Notes.push_back(note);
      self->FChanged.notify_all();
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }

  // With a null Id the method return is empty, as registration needs; otherwise it carries one
  // uint32, the notification's id. The flush writes the reply out before Filter records the event
  // and wakes the test.
  void Reply(DBusConnection* C, DBusMessage* M, const dbus_uint32_t* Id) {
    DBusMessage* reply = dbus_message_new_method_return(M);
    if (Id) dbus_message_append_args(reply, DBUS_TYPE_UINT32, Id, DBUS_TYPE_INVALID);
    dbus_connection_send(C, reply, nullptr);
    dbus_connection_flush(C);
    // The connection holds its own reference to a queued message, so this drops just the one made
    // here.
    dbus_message_unref(reply);
  }

  DBusConnection* FConnection;
  // Started in the constructor's body, so FStop, FLock and FChanged, though declared later, are
  // already built when the thread uses them.
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::condition_variable FChanged;
};

// A client of the item: blocking calls and waits for signals on its own connection.
class TClient {
 public:
  // The bus delivers broadcast signals only to connections with a matching rule. The tests make
  // the client before they install the host, so signals sent while the icon is being set up wait
  // in its queue.
  explicit TClient(const std::string& Address) : FConnection(Open(Address)) {
    if (!FConnection) return;
    DBusError error;  // with an error the matches are in place when the calls return
    dbus_error_init(&error);
    dbus_bus_add_match(FConnection, "type='signal',interface='org.kde.StatusNotifierItem'", &error);
    dbus_error_free(&error);
    dbus_bus_add_match(FConnection, "type='signal',member='NameOwnerChanged'", &error);
    dbus_error_free(&error);
  }
  ~TClient() {
    if (FConnection) CloseConnection(FConnection);
  }

  // The reply to Member(Args) of the item, or null.
  DBusMessage* Call(const std::string& Service, const char* Interface, const char* Member, int FirstType, ...) {
    // The variable arguments are libdbus pairs of type and address, ended by DBUS_TYPE_INVALID. A
    // string is passed as the address of its const char*, not as the pointer itself.
    DBusMessage* call = dbus_message_new_method_call(Service.c_str(), "/StatusNotifierItem", Interface, Member);
    va_list args;
    va_start(args, FirstType);
    dbus_message_append_args_valist(call, FirstType, args);
    va_end(args);
    DBusError error;
    dbus_error_init(&error);
    // An error reply or a timeout gives null. Signals that arrive during the wait stay queued for
    // a later WaitSignal. The caller owns the reply and must unref it.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(FConnection, call, GuardMs, &error);
    dbus_error_free(&error);
    dbus_message_unref(call);
    return reply;
  }

  // The property's variant, read by Reader; false when the call failed.
  template <class F>
  bool Get(const std::string& Service, const char* Name, F Reader) {
    // Properties.Get takes the interface that owns the property as its first argument and the
    // property's name as its second.
    const char* iface = "org.kde.StatusNotifierItem";
    DBusMessage* reply =
        Call(Service, "org.freedesktop.DBus.Properties", "Get", DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &Name,
             DBUS_TYPE_INVALID);
    if (!reply) return false;
    DBusMessageIter it, v;
    // Reader runs only if the reply starts with a variant, and gets an iterator placed on the
    // value inside it. Strings and arrays read there point into the reply, so Reader must copy
    // them before the unref below.
    const bool ok = dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT;
    if (ok) {
      dbus_message_iter_recurse(&it, &v);
      Reader(&v);
    }
    dbus_message_unref(reply);
    return ok;
  }

  std::string GetString(const std::string& Service, const char* Name) {
    std::string value = "<none>";
    Get(Service, Name, [&](DBusMessageIter* V) {
      const char* s;
      dbus_message_iter_get_basic(V, &s);
      value = s;
    });
    return value;
  }

  // Waits for a signal that Match accepts.
  template <class F>
  bool WaitSignal(F Match) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs);
    while (std::chrono::steady_clock::now() < end) {
      // Reads without dispatching, so messages stay in the queue for the loop below to pop. The 50
      // ms limit lets the deadline be checked while the bus is quiet.
      dbus_connection_read_write(FConnection, 50);
      // Messages that don't match are dropped for good, while those behind a hit stay queued. Wait
      // for signals in the order they are sent: one passed over here cannot be found by a later
      // call.
      while (DBusMessage* m = dbus_connection_pop_message(FConnection)) {
        const bool hit = dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_SIGNAL && Match(m);
        dbus_message_unref(m);
        if (hit) return true;
      }
    }
    return false;
  }

  // The signal leaves from the client's connection, not from the one owning the notifications
  // name. A host that accepted only that owner as sender would not see the click.
  void EmitActionInvoked(dbus_uint32_t Id, const char* Action) {
    DBusMessage* signal =
        dbus_message_new_signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    dbus_message_append_args(signal, DBUS_TYPE_UINT32, &Id, DBUS_TYPE_STRING, &Action, DBUS_TYPE_INVALID);
    dbus_connection_send(FConnection, signal, nullptr);
    dbus_connection_flush(FConnection);
    dbus_message_unref(signal);
  }

  bool Ok() const { return FConnection != nullptr; }

 private:
  DBusConnection* FConnection;
};

// Each test gets its own bus and calls UseBus to swap the D-Bus host in. TearDown undoes the swap,
// so later tests find the headless host again.
class DBusTrayTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    FBus = std::make_unique<TPrivateBus>();
    // A skip in SetUp leaves out the test body, but TearDown still runs. It therefore has to cope
    // with a null FWindow and a null FHeadless.
    if (FBus->Address().empty()) GTEST_SKIP() << "dbus-daemon could not start";
  }
  void TearDown() override {
    // Removes the icon of tests that left theirs, while the D-Bus host is still installed. The
    // result is ignored because the first test has already deleted its icon.
    NOTIFYICONDATA d;
    d.hWnd = FWindow;
    d.uID = 5;
    Shell_NotifyIcon(NIM_DELETE, &d);
    // InstallTrayHost hands back the host it replaces. Resetting that at once destroys the D-Bus
    // host while its bus is still running; FBus goes after it.
    if (FHeadless) InstallTrayHost(std::move(FHeadless)).reset();  // the D-Bus host goes first
    FBus.reset();
    THeadlessTest::TearDown();
  }

  // The replaced headless host is kept for TearDown. A failed assertion here leaves only this
  // function, not the calling test.
  void UseBus() {
    auto host = CreateDBusTrayHost(FBus->Address());
    ASSERT_NE(host, nullptr);
    FHeadless = InstallTrayHost(std::move(host));
  }

  // Window and id 5 together identify the icon, so each call built here means the same one.
  // FWindow must be set before the call.
  NOTIFYICONDATA Data(UINT Flags) {
    NOTIFYICONDATA d;
    d.hWnd = FWindow;
    d.uID = 5;
    d.uFlags = Flags;
    d.uCallbackMessage = WM_TRAY;
    return d;
  }

  // Waits for the window's callback messages until Count arrived.
  std::vector<std::pair<LPARAM, TPoint>> Events(HWND Window, size_t Count) {
    // Callbacks must still be in the queue when this is called, since the handler is installed
    // only now. After a timeout the result is shorter than Count, and one pass over the queue can
    // make it longer, so callers check the size or the whole list.
    std::vector<std::pair<LPARAM, TPoint>> events;
    Handlers[Window] = [&events](HWND, UINT Msg, WPARAM, LPARAM L) -> std::optional<LRESULT> {
      if (Msg == WM_TRAY) {
        // GetMessagePos gives the position of the message being handled, x in the low word and y
        // in the high word, so it has to be read inside the handler.
        const DWORD pos = GetMessagePos();
        events.emplace_back(L, TPoint(GET_X_LPARAM(LPARAM(pos)), GET_Y_LPARAM(LPARAM(pos))));
      }
      return std::nullopt;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs);
    while (events.size() < Count && std::chrono::steady_clock::now() < end) {
      MsgWaitForReady(nullptr, 100, QS_ALLINPUT);
      Headless::RunUntilIdle();
    }
    // The handler refers to the local vector, so it must be gone before the function returns.
    Handlers.erase(Window);
    return events;
  }

  std::unique_ptr<TPrivateBus> FBus;
  // The original host while the D-Bus one is installed; null until UseBus has succeeded, which
  // tells TearDown whether there is anything to put back.
  std::unique_ptr<TTrayHost> FHeadless;
  HWND FWindow = nullptr;
};

TEST_F(DBusTrayTest, TheItemRegistersShowsItselfAndReportsTheUser) {
  TDesktop desktop(FBus->Address(), true);
  TClient client(FBus->Address());
  ASSERT_TRUE(desktop.Ok() && client.Ok());
  UseBus();
  FWindow = Create(Bounds(0, 0, 10, 10), WS_POPUP);
  // The second pixel is premultiplied: alpha 0x80, red 0x40. Straight red is 64 * 255 / 128 =
  // 127.5, rounded to 0x80, hence the bytes 80 80 00 00 expected below. The first is opaque and
  // keeps its colour: FF 10 20 30.
  const uint32_t pixels[2] = {0xFF102030u, 0x80400000u};
  HICON icon = CreateIconFromPixels(pixels, 2, 1);
  NOTIFYICONDATA d = Data(NIF_MESSAGE | NIF_TIP | NIF_ICON);
  d.hIcon = icon;
  d.szTip = u"Hello";
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  // Destroyed before the pixmap is asked for, so the item has to serve it without this handle.
  DestroyIcon(icon);
  ASSERT_TRUE(desktop.WaitFor([&] { return !desktop.Items.empty(); }));
  const std::string service = desktop.Items[0];
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the name is left open.
  EXPECT_EQ(service.rfind("org.kde.StatusNotifierItem-", 0), 0u) << service;

  EXPECT_EQ(client.GetString(service, "Status"), "Active");
  EXPECT_EQ(client.GetString(service, "Category"), "ApplicationStatus");
  EXPECT_EQ(client.GetString(service, "Title"), "Hello");
  std::string tipTitle;
  // The tooltip is a structure of icon name, icon pixmaps, title and text; two steps forward reach
  // the title.
  client.Get(service, "ToolTip", [&](DBusMessageIter* V) {
    DBusMessageIter s;
    dbus_message_iter_recurse(V, &s);
    dbus_message_iter_next(&s);
    dbus_message_iter_next(&s);
    const char* t;
    dbus_message_iter_get_basic(&s, &t);
    tipTitle = t;
  });
  EXPECT_EQ(tipTitle, "Hello");
  std::vector<unsigned char> bytes;
  int width = 0, height = 0;
  // The value is an array of (width, height, bytes) structures, one for each size; the first is
  // read.
  client.Get(service, "IconPixmap", [&](DBusMessageIter* V) {
    DBusMessageIter a, s, y;
    dbus_message_iter_recurse(V, &a);
    dbus_message_iter_recurse(&a, &s);
    dbus_message_iter_get_basic(&s, &width);
    dbus_message_iter_next(&s);
    dbus_message_iter_get_basic(&s, &height);
    dbus_message_iter_next(&s);
    dbus_message_iter_recurse(&s, &y);
    const unsigned char* data;
    int n = 0;
    dbus_message_iter_get_fixed_array(&y, &data, &n);
    // Copied at once, because data points into the reply that Get is about to release.
    bytes.assign(data, data + n);
  });
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  // ARGB in network order, straight alpha.
  EXPECT_EQ(bytes, (std::vector<unsigned char>{0xFF, 0x10, 0x20, 0x30, 0x80, 0x80, 0x00, 0x00}));

  // Activate is the click, ContextMenu the menu request, each at its point.
  dbus_int32_t x = 10, y = 20;
  DBusMessage* reply =
      client.Call(service, "org.kde.StatusNotifierItem", "Activate", DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                  DBUS_TYPE_INVALID);
  ASSERT_NE(reply, nullptr);
  dbus_message_unref(reply);
  using E = std::pair<LPARAM, TPoint>;
  // One Activate call becomes a press and a release, both at the point from the call: no pointer
  // was moved there.
  EXPECT_EQ(Events(FWindow, 2), (std::vector<E>{{WM_LBUTTONDOWN, TPoint(10, 20)}, {WM_LBUTTONUP, TPoint(10, 20)}}));
  x = 30;
  y = 40;
  reply = client.Call(service, "org.kde.StatusNotifierItem", "ContextMenu", DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                      DBUS_TYPE_INVALID);
  ASSERT_NE(reply, nullptr);
  dbus_message_unref(reply);
  // A context menu request makes three callbacks; only the last, the menu message itself, is
  // compared.
  const auto menu = Events(FWindow, 3);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[2], E(WM_CONTEXTMENU, TPoint(30, 40)));

  // A balloon is a notification whose default action is the balloon click.
  NOTIFYICONDATA balloon = Data(NIF_INFO);
  balloon.szInfoTitle = u"Title";
  balloon.szInfo = u"Body";
  balloon.dwInfoFlags = NIIF_WARNING;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &balloon));
  ASSERT_TRUE(desktop.WaitFor([&] { return !desktop.Notes.empty(); }));
  EXPECT_EQ(desktop.Notes[0].Icon, "dialog-warning");
  EXPECT_EQ(desktop.Notes[0].Summary, "Title");
  EXPECT_EQ(desktop.Notes[0].Body, "Body");
  // Actions come as pairs of key and label. "default" is the key for a click on the notification
  // itself, and its label is empty.
  EXPECT_EQ(desktop.Notes[0].Actions, (std::vector<std::string>{"default", ""}));
  client.EmitActionInvoked(41, "default");  // another program's notification: not ours
  client.EmitActionInvoked(42, "default");
  const auto clicked = Events(FWindow, 1);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0].first, LPARAM(NIN_BALLOONUSERCLICK));

  // Status follows visibility; removing the icon takes the item off the bus.
  NOTIFYICONDATA hide = Data(NIF_STATE);
  // The mask names the bits that count and dwState gives their values, so both need NIS_HIDDEN for
  // the icon to be hidden.
  hide.dwState = hide.dwStateMask = NIS_HIDDEN;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &hide));
  // Waiting for the announcement first makes sure that Status is read after the change.
  EXPECT_TRUE(client.WaitSignal([](DBusMessage* M) { return dbus_message_is_signal(M, "org.kde.StatusNotifierItem", "NewStatus"); }));
  EXPECT_EQ(client.GetString(service, "Status"), "Passive");
  NOTIFYICONDATA remove = Data(0);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &remove));
  // A name is released when NameOwnerChanged reports an empty new owner. The signal from when the
  // same name was taken has a non-empty one and is passed over.
  EXPECT_TRUE(client.WaitSignal([&](DBusMessage* M) {
    const char *name = "", *from = "", *to = "";
    return dbus_message_is_signal(M, DBUS_INTERFACE_DBUS, "NameOwnerChanged") &&
           dbus_message_get_args(M, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &from, DBUS_TYPE_STRING, &to,
                                 DBUS_TYPE_INVALID) &&
           service == name && !*to;
  }));
}

TEST_F(DBusTrayTest, WithoutAWatcherNothingFailsAndNoBalloonShows) {
  EXPECT_EQ(CreateDBusTrayHost("unix:path=/nonexistent/zephse-bus"), nullptr);  // no bus: no host
  TDesktop desktop(FBus->Address(), false);  // notifications, but no watcher
  TClient client(FBus->Address());
  ASSERT_TRUE(desktop.Ok() && client.Ok());
  UseBus();
  FWindow = Create(Bounds(0, 0, 10, 10), WS_POPUP);
  NOTIFYICONDATA d = Data(NIF_MESSAGE | NIF_TIP);
  d.szTip = u"a";
  // Adding and changing the icon must report success although there is no panel to show it.
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  NOTIFYICONDATA balloon = Data(NIF_INFO);
  balloon.szInfo = u"never shown";
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &balloon));
  // The item handles balloons before announcing changes: once the new tooltip is announced, the
  // balloon has been dealt with.
  NOTIFYICONDATA tip = Data(NIF_TIP);
  tip.szTip = u"b";
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tip));
  EXPECT_TRUE(client.WaitSignal([](DBusMessage* M) { return dbus_message_is_signal(M, "org.kde.StatusNotifierItem", "NewToolTip"); }));
  EXPECT_EQ(desktop.NoteCount(), 0u);
}

TEST_F(DBusTrayTest, APanelStartedLaterGetsTheIconAndReportsMiddleClickAndWheel) {
  TClient client(FBus->Address());
  ASSERT_TRUE(client.Ok());
  UseBus();
  FWindow = Create(Bounds(0, 0, 10, 10), WS_POPUP);
  NOTIFYICONDATA d = Data(NIF_MESSAGE | NIF_TIP);
  d.szTip = u"late";
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
  // The icon is on the bus before any panel is.
  std::string service;
  // The client was connected before the host, so the name's arrival cannot be missed. Changes of
  // other names are consumed on the way; after the hit, service holds the item's name. A non-empty
  // new owner means the name was taken, not released.
  ASSERT_TRUE(client.WaitSignal([&](DBusMessage* M) {
    const char *name = "", *from = "", *to = "";
    if (!dbus_message_is_signal(M, DBUS_INTERFACE_DBUS, "NameOwnerChanged") ||
        !dbus_message_get_args(M, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &from, DBUS_TYPE_STRING, &to,
                               DBUS_TYPE_INVALID))
      return false;
    service = name;
    return service.rfind("org.kde.StatusNotifierItem-", 0) == 0 && *to;
  }));
  // The watcher's name appears only now, so the host has to notice it and register an icon that
  // already exists.
  TDesktop desktop(FBus->Address(), true);
  ASSERT_TRUE(desktop.Ok());
  ASSERT_TRUE(desktop.WaitFor([&] { return !desktop.Items.empty(); }));
  // The same name as before: the existing item is announced to the panel, not a second one made.
  EXPECT_EQ(desktop.Items[0], service);

  // The secondary activation is the middle click; a wheel over the icon is a hover.
  dbus_int32_t x = 7, y = 8;
  DBusMessage* reply = client.Call(service, "org.kde.StatusNotifierItem", "SecondaryActivate", DBUS_TYPE_INT32, &x,
                                   DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
  ASSERT_NE(reply, nullptr);
  dbus_message_unref(reply);
  dbus_int32_t delta = 120;
  const char* orientation = "vertical";
  reply = client.Call(service, "org.kde.StatusNotifierItem", "Scroll", DBUS_TYPE_INT32, &delta, DBUS_TYPE_STRING,
                      &orientation, DBUS_TYPE_INVALID);
  ASSERT_NE(reply, nullptr);
  dbus_message_unref(reply);
  // The two calls were answered in turn, so their callbacks are expected in that order: press and
  // release of the middle button, then one move for the wheel. Scroll carries no point, so none is
  // compared for the move.
  const auto events = Events(FWindow, 3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], std::make_pair(LPARAM(WM_MBUTTONDOWN), TPoint(7, 8)));
  EXPECT_EQ(events[1], std::make_pair(LPARAM(WM_MBUTTONUP), TPoint(7, 8)));
  EXPECT_EQ(events[2].first, LPARAM(WM_MOUSEMOVE));
}

}  // namespace
