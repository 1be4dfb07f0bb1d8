/*
 * Shows the program's tray icons as StatusNotifierItem objects and their balloons as desktop
 * notifications. The tray host maps each icon key to an item with its own connection and thread.
 * Calls from the program just change the item's state and queues under a lock; the item's thread
 * picks them up, sends the signals and notifications, and answers the panel's property reads from
 * a copy of the state. Clicks travel the other way, from the panel's method calls or a
 * notification's action to TrayIconEvent on the item's thread. A removed icon is stopped at once
 * but destroyed later, when its thread has finished.
 */
#include "os/backends/dbus/OS.DBusTray.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "os/OS.Codecs.h"
#include "os/OS.Desktop.h"
#include "os/backends/dbus/OS.DBus.Connection.h"

namespace {

using dbusconn::AppendString;
using dbusconn::AppendVariant;
using dbusconn::Close;
using dbusconn::Connect;

constexpr const char* ItemPath = "/StatusNotifierItem";
constexpr const char* ItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* WatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* WatcherPath = "/StatusNotifierWatcher";
constexpr const char* NotificationsName = "org.freedesktop.Notifications";
constexpr const char* NotificationsPath = "/org/freedesktop/Notifications";
constexpr int CallTimeoutMs = 2000;
// Update and Balloon do not wake the item's thread, so on a quiet bus this is about the longest
// delay before a change goes out.
constexpr int PollMs = 50;

// a(iiay): the icon's pixels as ARGB32 in network byte order, straight alpha.
void AppendPixmaps(DBusMessageIter* It, const TTrayIconState& S) {
  DBusMessageIter array;
  // Opened and closed even without pixels, because the message needs the array in its place: an
  // empty one then.
  dbus_message_iter_open_container(It, DBUS_TYPE_ARRAY, "(iiay)", &array);
  if (!S.Pixels.empty()) {
    // A copy, since the conversion to straight alpha works in place and the state must keep its
    // own pixels.
    std::vector<uint32_t> pixels = S.Pixels;
    UnpremultiplyPixels(pixels.data(), pixels.size());
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() * 4);
    // Shifting from the top byte down gives network order on any machine: 0x80FF0000 becomes the
    // bytes 80 FF 00 00.
    for (uint32_t p : pixels)
      for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<unsigned char>(p >> shift));
    DBusMessageIter entry, data;
    dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
    dbus_int32_t w = S.Width, h = S.Height;
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &w);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &h);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &data);
    const unsigned char* first = bytes.data();
    dbus_message_iter_append_fixed_array(&data, DBUS_TYPE_BYTE, &first, int(bytes.size()));
    dbus_message_iter_close_container(&entry, &data);
    dbus_message_iter_close_container(&array, &entry);
  }
  dbus_message_iter_close_container(It, &array);
}

// The names GetAll reports. Each needs a branch in AppendProperty: GetAll ignores that function's
// result, so a name without one would leave a dictionary entry with no value.
const char* const PropertyNames[] = {"Category", "Id", "Title", "Status", "IconName", "IconPixmap", "ToolTip",
                                     "ItemIsMenu"};

// Appends the property's value as a variant; false for an unknown name.
bool AppendProperty(DBusMessageIter* It, const std::string& Name, const TTrayIconState& S) {
  // Held in a local because the Title branch passes a pointer into it, which must stay valid until
  // the value is appended.
  const std::string tip = StringToUTF8(S.Tip);
  if (Name == "Category") {
    AppendVariant(It, DBUS_TYPE_STRING, "s", "ApplicationStatus");
  } else if (Name == "Id") {
    const std::string id = "zephse-" + StringToUTF8(S.Id);
    AppendVariant(It, DBUS_TYPE_STRING, "s", id.c_str());
  } else if (Name == "Title") {
    AppendVariant(It, DBUS_TYPE_STRING, "s", tip.c_str());
  } else if (Name == "Status") {
    AppendVariant(It, DBUS_TYPE_STRING, "s", S.Visible ? "Active" : "Passive");
  } else if (Name == "IconName") {
    AppendVariant(It, DBUS_TYPE_STRING, "s", "");
  } else if (Name == "ItemIsMenu") {
    // Tells the panel that the item is more than a menu, so that a primary click arrives as
    // Activate.
    AppendVariant(It, DBUS_TYPE_BOOLEAN, "b", dbus_bool_t(false));
  } else if (Name == "IconPixmap") {
    DBusMessageIter v;
    dbus_message_iter_open_container(It, DBUS_TYPE_VARIANT, "a(iiay)", &v);
    AppendPixmaps(&v, S);
    dbus_message_iter_close_container(It, &v);
  } else if (Name == "ToolTip") {
    // (icon name, icon pixmaps, title, description)
    DBusMessageIter v, tt;
    dbus_message_iter_open_container(It, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &tt);
    AppendString(&tt, "");
    // A state without pixels, which makes the tooltip's pixmap list empty.
    TTrayIconState none;
    AppendPixmaps(&tt, none);
    AppendString(&tt, tip);
    AppendString(&tt, "");
    dbus_message_iter_close_container(&v, &tt);
    dbus_message_iter_close_container(It, &v);
  } else {
    // Nothing has been appended at this point, so the caller can still answer with an error.
    return false;
  }
  return true;
}

// One icon: its own connection, bus name and dispatching thread, which does all its bus I/O.
class TItem {
 public:
  // The thread starts in the body, after all fields are initialised, and takes over the
  // connection, which it closes at its end.
  TItem(DBusConnection* Connection, const TTrayIconState& State) : FConnection(Connection), FState(State) {
    FThread = std::thread([this] { Run(); });
  }
  ~TItem() {
    Stop();
    // Waits for the thread, which may first have to finish a blocking bus call of up to
    // CallTimeoutMs.
    if (FThread.joinable()) FThread.join();
  }
  // Just raises the flag and does not wait, so several items can be told to stop before any of
  // them is joined.
  void Stop() { FStop = true; }
  bool Finished() const { return FFinished; }

  // Notes which aspects changed, then replaces the state under the same lock. The signals form a
  // set: three new tips between two polls give one NewToolTip and one NewTitle, and the panel then
  // reads the latest tip.
  void Update(const TTrayIconState& State) {
    std::lock_guard lock(FLock);
    // The width is compared as well because a 2 by 8 and a 4 by 4 icon can hold the same 16 pixel
    // values.
    if (State.Pixels != FState.Pixels || State.Width != FState.Width) FSignals.insert("NewIcon");
    if (State.Tip != FState.Tip) {
      FSignals.insert("NewToolTip");
      FSignals.insert("NewTitle");
    }
    if (State.Visible != FState.Visible) FSignals.insert("NewStatus");
    FState = State;
  }

  // Balloons are queued in order and, unlike signals, not merged: each one is a message of its
  // own.
  void Balloon(const TTrayBalloon& B) {
    std::lock_guard lock(FLock);
    FBalloons.push_back(B);
  }

 private:
  void Run() {
    // Shared by all items and atomic, as each item's thread counts it up. In process 4711 the
    // second icon gets the name "org.kde.StatusNotifierItem-4711-2".
    static std::atomic<int> serial{0};
    const std::string name =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    DBusObjectPathVTable vtable{};
    vtable.message_function = [](DBusConnection*, DBusMessage* M, void* Self) {
      return static_cast<TItem*>(Self)->HandleCall(M);
    };
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_request_name(FConnection, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_error_free(&error);
    // The object is in place before Register announces it. Property reads that arrive while
    // Register waits for its reply stay queued until the loop dispatches them.
    dbus_connection_try_register_object_path(FConnection, ItemPath, &vtable, this, nullptr);
    dbus_connection_add_filter(FConnection, FilterThunk, this, nullptr);
    // This brings in the signals for other programs' notifications too; Filter tells them apart by
    // their ids.
    dbus_bus_add_match(FConnection, "type='signal',interface='org.freedesktop.Notifications'", &error);
    dbus_error_free(&error);
    // A panel that starts or restarts later brings a new watcher: the icon registers again there.
    dbus_bus_add_match(FConnection,
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                       &error);
    dbus_error_free(&error);
    FName = name;
    Register();

    while (!FStop && dbus_connection_get_is_connected(FConnection)) {
      // Filter raises this flag during dispatch; the blocking registration is made here, outside
      // the handler.
      if (FWatcherAppeared) {
        FWatcherAppeared = false;
        Register();
      }
      SendPending();
      dbus_connection_read_write_dispatch(FConnection, PollMs);
    }
    dbus_connection_remove_filter(FConnection, FilterThunk, this);
    Close(FConnection);  // the watcher sees the name go: the icon leaves the notification area
    // Set last: once Finished is true, joining the thread hardly waits.
    FFinished = true;
  }

  // Without a watcher the call fails: the icon is then nowhere and its balloons are dropped until
  // one appears.
  void Register() {
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* call =
        dbus_message_new_method_call(WatcherName, WatcherPath, WatcherName, "RegisterStatusNotifierItem");
    const char* service = FName.c_str();
    dbus_message_append_args(call, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(FConnection, call, CallTimeoutMs, &error);
    // A timeout and an error reply both come back as null. The icon's thread carries on either way
    // and tries again when a watcher appears.
    FRegistered = reply != nullptr;
    if (!FRegistered) OutputDebugString(u"tray icon not shown: no notification area (" + UTF8ToString(FName) + u")");
    if (reply) dbus_message_unref(reply);
    dbus_message_unref(call);
    dbus_error_free(&error);
  }

  // Takes both queues out under the lock and works on them without it. Notify can block for up to
  // CallTimeoutMs per balloon, and Update or Balloon would otherwise wait that long in the
  // program's thread.
  void SendPending() {
    std::set<std::string> signals;
    std::deque<TTrayBalloon> balloons;
    {
      std::lock_guard lock(FLock);
      signals.swap(FSignals);
      balloons.swap(FBalloons);
    }
    // Balloons before signals: whoever sees a signal knows that earlier balloons were dealt with.
    if (FRegistered)
      for (const TTrayBalloon& b : balloons) Notify(b);
    for (const std::string& member : signals) {
      DBusMessage* signal = dbus_message_new_signal(ItemPath, ItemInterface, member.c_str());
      // The one signal here that carries its new value. It is read when sending, not when queued:
      // an icon hidden and shown again between two polls sends "Active".
      if (member == "NewStatus") {
        std::lock_guard lock(FLock);
        const char* status = FState.Visible ? "Active" : "Passive";
        dbus_message_append_args(signal, DBUS_TYPE_STRING, &status, DBUS_TYPE_INVALID);
      }
      dbus_connection_send(FConnection, signal, nullptr);
      dbus_message_unref(signal);
    }
    dbus_connection_flush(FConnection);
  }

  // Waits for the server's reply because it holds the notification's id, without which a later
  // click could not be matched to this icon.
  void Notify(const TTrayBalloon& B) {
    DBusMessage* call = dbus_message_new_method_call(NotificationsName, NotificationsPath, NotificationsName, "Notify");
    DBusMessageIter it, actions, hints;
    dbus_message_iter_init_append(call, &it);
    AppendString(&it, "zephse");
    // Zero asks for a new notification instead of replacing an earlier one.
    dbus_uint32_t replaces = 0;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces);
    AppendString(&it, B.Kind == NIIF_ERROR     ? "dialog-error"
                      : B.Kind == NIIF_WARNING ? "dialog-warning"
                      : B.Kind == NIIF_INFO    ? "dialog-information"
                                               : "");
    AppendString(&it, StringToUTF8(B.Title));
    AppendString(&it, StringToUTF8(B.Text));
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &actions);
    // Actions come as pairs of key and label. "default" is the key reported when the notification
    // itself is clicked, and Filter looks for it.
    AppendString(&actions, "default");
    AppendString(&actions, "");
    dbus_message_iter_close_container(&it, &actions);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &hints);
    dbus_message_iter_close_container(&it, &hints);
    // -1 leaves the time on screen to the notification server.
    dbus_int32_t expire = -1;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &expire);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(FConnection, call, CallTimeoutMs, &error);
    dbus_uint32_t id = 0;
    // Without a readable id nothing is recorded, and clicks on that balloon are ignored.
    if (reply && dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) FNotifications.insert(id);
    if (reply) dbus_message_unref(reply);
    dbus_message_unref(call);
    dbus_error_free(&error);
  }

  static DBusHandlerResult FilterThunk(DBusConnection*, DBusMessage* M, void* Self) {
    return static_cast<TItem*>(Self)->Filter(M);
  }

  // Runs on the item's thread during dispatch, so the thread's own fields are used without a lock.
  DBusHandlerResult Filter(DBusMessage* M) {
    if (dbus_message_is_signal(M, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
      const char *name = "", *from = "", *to = "";
      if (dbus_message_get_args(M, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &from, DBUS_TYPE_STRING, &to,
                                DBUS_TYPE_INVALID) &&
          std::string(name) == WatcherName) {
        // A new owner, also one that takes over directly from another, needs a fresh registration.
        // When the watcher is gone, balloons are dropped until the next one accepts the icon.
        if (*to) FWatcherAppeared = true;
        else FRegistered = false;
      }
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (!dbus_message_is_signal(M, NotificationsName, "ActionInvoked") &&
        !dbus_message_is_signal(M, NotificationsName, "NotificationClosed"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    dbus_uint32_t id = 0;
    const char* action = "";
    DBusMessageIter it;
    // Both signals start with the id. ActionInvoked goes on with the action's key,
    // NotificationClosed with a number, so the second argument is read just when it is a string.
    if (dbus_message_iter_init(M, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
      dbus_message_iter_get_basic(&it, &id);
      if (dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING)
        dbus_message_iter_get_basic(&it, &action);
    }
    if (!FNotifications.count(id)) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;  // another program's
    if (dbus_message_is_signal(M, NotificationsName, "NotificationClosed")) {
      // Ids leave the set here and not on a click, so it holds the balloons still open.
      FNotifications.erase(id);
    } else if (std::string(action) == "default") {
      TrayIconEvent(Key(), TTrayEvent::BalloonClick, TPoint());
    }
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  // Returns a copy and releases FLock before TrayIconEvent is called. That call may wait for the
  // tray's lock while the thread holding it waits for FLock in Update, so keeping FLock during the
  // event could lock up both.
  UInt64 Key() {
    std::lock_guard lock(FLock);
    return FState.Key;
  }

  // Answers what the panel calls on the item's object, on the item's thread. Calls that are not
  // recognised are left to libdbus, which replies with an error.
  DBusHandlerResult HandleCall(DBusMessage* M) {
    if (dbus_message_get_type(M) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    // The interface is optional in a method call and comes back as null when left out; a
    // std::string must not be built from null.
    const std::string interface = dbus_message_get_interface(M) ? dbus_message_get_interface(M) : "";
    const std::string member = dbus_message_get_member(M) ? dbus_message_get_member(M) : "";
    DBusMessage* reply = nullptr;
    if (interface == DBUS_INTERFACE_PROPERTIES && (member == "Get" || member == "GetAll")) {
      const char* iface = "";
      const char* property = "";
      const bool all = member == "GetAll";
      DBusError error;
      dbus_error_init(&error);
      const bool ok = all ? dbus_message_get_args(M, &error, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID)
                          : dbus_message_get_args(M, &error, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property,
                                                  DBUS_TYPE_INVALID);
      dbus_error_free(&error);
      // One snapshot serves the whole reply, so the properties of a GetAll belong together, and
      // the pixels are encoded without holding the lock.
      TTrayIconState state;
      {
        std::lock_guard lock(FLock);
        state = FState;
      }
      reply = dbus_message_new_method_return(M);
      DBusMessageIter it;
      dbus_message_iter_init_append(reply, &it);
      if (ok && all) {
        DBusMessageIter dict;
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
        // For another interface GetAll answers with an empty dictionary, whereas Get answers with
        // an error.
        if (std::string(iface) == ItemInterface)
          for (const char* name : PropertyNames) {
            DBusMessageIter entry;
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            AppendString(&entry, name);
            AppendProperty(&entry, name, state);
            dbus_message_iter_close_container(&dict, &entry);
          }
        dbus_message_iter_close_container(&it, &dict);
      } else if (!ok || std::string(iface) != ItemInterface || !AppendProperty(&it, property, state)) {
        // The return message was made before the name was checked, so it is discarded in favour of
        // an error.
        dbus_message_unref(reply);
        reply = dbus_message_new_error(M, DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
      }
    } else if (interface == ItemInterface && (member == "Activate" || member == "ContextMenu")) {
      // The coordinates stay 0, 0 when the arguments cannot be read; the event is reported all the
      // same.
      dbus_int32_t x = 0, y = 0;
      DBusError error;
      dbus_error_init(&error);
      dbus_message_get_args(M, &error, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
      dbus_error_free(&error);
      // The reply follows the event, so the panel's call stays open while TrayIconEvent runs.
      TrayIconEvent(Key(), member == "Activate" ? TTrayEvent::Click : TTrayEvent::MenuRequest, TPoint(x, y));
      reply = dbus_message_new_method_return(M);
    } else if (interface == ItemInterface && member == "SecondaryActivate") {
      dbus_int32_t x = 0, y = 0;
      dbus_message_get_args(M, nullptr, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
      TrayIconEvent(Key(), TTrayEvent::MiddleClick, TPoint(x, y));
      reply = dbus_message_new_method_return(M);
    } else if (interface == ItemInterface && member == "Scroll") {
      // The panel tells no hover: a wheel turned over the icon says the cursor is there.
      TrayIconEvent(Key(), TTrayEvent::Hover, TPoint());
      reply = dbus_message_new_method_return(M);
    } else {
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    dbus_connection_send(FConnection, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* FConnection;
  std::thread FThread;
  // Atomic because the tray's side sets FStop and reads FFinished while the item's thread does the
  // reverse.
  std::atomic<bool> FStop{false};
  std::atomic<bool> FFinished{false};
  std::string FName;                       // the item thread's: its bus name
  bool FRegistered = false;                // the item thread's
  bool FWatcherAppeared = false;           // the item thread's
  std::set<dbus_uint32_t> FNotifications;  // the item thread's: balloons shown and not closed
  std::mutex FLock;                        // guards what follows
  TTrayIconState FState;
  // Names of signals to send, and below them the balloons to show; SendPending empties both.
  std::set<std::string> FSignals;
  std::deque<TTrayBalloon> FBalloons;
};

// Owns the items: live ones by icon key, removed ones in a list until their threads have ended.
class TDBusTray : public TTrayHost {
 public:
  explicit TDBusTray(std::string Address) : FAddress(std::move(Address)) {}
  ~TDBusTray() override {
    // All items are told to stop before the first join, so their threads wind down side by side:
    // three idle icons take about one poll interval, not three.
    for (auto& [key, item] : FItems) item->Stop();
    for (auto& item : FRetired) item->Stop();
    FItems.clear();  // joins
    FRetired.clear();
  }

  // Creates the item at the first change for a key and updates it afterwards. If the connection
  // fails nothing is stored, so the next change for that key tries again.
  void IconChanged(const TTrayIconState& Icon) override {
    Reap();
    auto it = FItems.find(Icon.Key);
    if (it != FItems.end()) {
      it->second->Update(Icon);
      return;
    }
    if (DBusConnection* c = Connect(FAddress)) FItems.emplace(Icon.Key, std::make_unique<TItem>(c, Icon));
  }

  void IconRemoved(UInt64 Key) override {
    Reap();
    auto it = FItems.find(Key);
    if (it == FItems.end()) return;
    // Not joined here: its thread may be waiting to report an event to the tray, whose lock
    // this call holds.
    it->second->Stop();
    // Ownership moves to the retired list before the map entry is erased; erasing the entry with
    // the item still in it would destroy the item and join its thread here.
    FRetired.push_back(std::move(it->second));
    FItems.erase(it);
  }

  void ShowBalloon(const TTrayBalloon& Balloon) override {
    auto it = FItems.find(Balloon.Key);
    // A balloon for a key without an item is dropped.
    if (it != FItems.end()) it->second->Balloon(Balloon);
  }

 private:
  void Reap() {
    // Destroys just the items whose threads are done, so the joins do not hold up the caller. It
    // runs when an icon changes or is removed; what is left by then goes with the tray.
    std::erase_if(FRetired, [](const std::unique_ptr<TItem>& I) { return I->Finished(); });
  }

  std::string FAddress;
  std::map<UInt64, std::unique_ptr<TItem>> FItems;
  std::vector<std::unique_ptr<TItem>> FRetired;
};

}  // namespace

std::unique_ptr<TTrayHost> CreateDBusTrayHost(const std::string& Address) {
  dbus_threads_init_default();
  DBusConnection* probe = Connect(Address);
  if (!probe) return nullptr;
  // The probe shows that the bus can be reached; it is not kept, as each icon opens its own
  // connection.
  Close(probe);
  return std::make_unique<TDBusTray>(Address);
}
