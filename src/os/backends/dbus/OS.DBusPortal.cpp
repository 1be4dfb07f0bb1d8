/*
 * Keeps the program's desktop appearance in step with the settings portal. The host starts a
 * thread that does the connection's I/O: it subscribes to changes, reads the whole namespace once,
 * then dispatches messages until it is stopped or the bus goes away. The full read and the change
 * signals both apply settings to a copy of the appearance reported last, and the result is stored
 * and published in one step. When the portal's bus name gains an owner, a flag makes the loop read
 * everything again.
 */
#include "os/backends/dbus/OS.DBusPortal.h"

#include <dbus/dbus.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "os/backends/dbus/OS.DBus.Connection.h"

namespace {

constexpr const char* PortalName = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* SettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* Namespace = "org.freedesktop.appearance";
constexpr int CallTimeoutMs = 2000;
// The longest wait of one dispatch turn, and so about how long a stop goes unnoticed on a quiet
// bus.
constexpr int PollMs = 100;

// Variants may nest (older portals wrap Read's answer twice): the value inside them all.
void Unwrap(DBusMessageIter* It, DBusMessageIter& Inner) {
  // Works on a copy, so the caller's iterator stays where it was. A variant holding a variant
  // holding the number 1 takes two turns and ends at the 1.
  Inner = *It;
  while (dbus_message_iter_get_arg_type(&Inner) == DBUS_TYPE_VARIANT) {
    DBusMessageIter next;
    dbus_message_iter_recurse(&Inner, &next);
    Inner = next;
  }
}

class TPortalAppearance : public TAppearanceHost {
 public:
  explicit TPortalAppearance(DBusConnection* Connection) : FConnection(Connection) {
    // Started in the body, when all members are initialised, since the thread uses them at once.
    // From here on the connection belongs to the thread, which also closes it.
    FThread = std::thread([this] { Run(); });
  }
  ~TPortalAppearance() override {
    // The flag must be set before the join, or the loop would not end. The join can last as long
    // as a call in progress, up to CallTimeoutMs.
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }

 private:
  void Run() {
    DBusError error;
    dbus_error_init(&error);
    // Both matches are in place before the first read: a change that arrives during the read is
    // queued and dispatched afterwards instead of being missed. With an error argument each call
    // waits for the bus to answer.
    dbus_bus_add_match(FConnection,
                       "type='signal',interface='org.freedesktop.portal.Settings',member='SettingChanged',"
                       "arg0='org.freedesktop.appearance'",
                       &error);
    dbus_error_free(&error);
    dbus_bus_add_match(FConnection,
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.freedesktop.portal.Desktop'",
                       &error);
    dbus_error_free(&error);
    dbus_connection_add_filter(FConnection, FilterThunk, this, nullptr);
    ReadAll();
    while (!FStop && dbus_connection_get_is_connected(FConnection)) {
      // The filter just sets this flag; the blocking read happens here, outside message dispatch.
      if (FPortalAppeared) {
        FPortalAppeared = false;
        ReadAll();
      }
      dbus_connection_read_write_dispatch(FConnection, PollMs);
    }
    // The filter holds a pointer to this object, so it goes before the connection is given up.
    dbus_connection_remove_filter(FConnection, FilterThunk, this);
    dbusconn::Close(FConnection);
  }

  // The whole namespace at once; nothing changes when the portal does not answer.
  void ReadAll() {
    DBusMessage* call = dbus_message_new_method_call(PortalName, PortalPath, SettingsInterface, "ReadAll");
    DBusMessageIter it, names;
    dbus_message_iter_init_append(call, &it);
    // ReadAll takes a list of namespaces; naming one keeps the reply to the settings used here.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &names);
    dbusconn::AppendString(&names, Namespace);
    dbus_message_iter_close_container(&it, &names);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(FConnection, call, CallTimeoutMs, &error);
    dbus_message_unref(call);
    if (!reply) {
      OutputDebugString(u"desktop appearance unknown: no settings portal (" +
                        UTF8ToString(error.message ? error.message : "") + u")");
      dbus_error_free(&error);
      return;
    }
    dbus_error_free(&error);
    // a{sa{sv}}: namespace, then its keys and values.
    TDesktopAppearance appearance = FAppearance;
    DBusMessageIter outer, space;
    if (dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
      dbus_message_iter_recurse(&it, &outer);
      // The type becomes invalid past the last element, which ends the loop. A continue still
      // advances to the next entry.
      for (; dbus_message_iter_get_arg_type(&outer) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&outer)) {
        dbus_message_iter_recurse(&outer, &space);
        const char* name = "";
        if (dbus_message_iter_get_arg_type(&space) != DBUS_TYPE_STRING) continue;
        dbus_message_iter_get_basic(&space, &name);
        if (std::string(name) != Namespace || !dbus_message_iter_next(&space) ||
            dbus_message_iter_get_arg_type(&space) != DBUS_TYPE_ARRAY)
          continue;
        DBusMessageIter keys, entry;
        dbus_message_iter_recurse(&space, &keys);
        for (; dbus_message_iter_get_arg_type(&keys) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&keys)) {
          dbus_message_iter_recurse(&keys, &entry);
          const char* key = "";
          if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
          dbus_message_iter_get_basic(&entry, &key);
          // A key or value that is not understood leaves the copy as it was, and a key missing
          // from the reply keeps what was reported last.
          if (dbus_message_iter_next(&entry)) detail::ReadAppearanceSetting(key, &entry, appearance);
        }
      }
    }
    // name and key point into the reply, so it is released after the last of them was used.
    dbus_message_unref(reply);
    Report(appearance);
  }

  // Reached from ReadAll and Filter, both on the host's thread, so FAppearance needs no lock.
  // SetDesktopAppearance therefore runs on that thread too.
  void Report(const TDesktopAppearance& Appearance) {
    FAppearance = Appearance;
    SetDesktopAppearance(Appearance);
  }

  static DBusHandlerResult FilterThunk(DBusConnection*, DBusMessage* M, void* Self) {
    return static_cast<TPortalAppearance*>(Self)->Filter(M);
  }

  DBusHandlerResult Filter(DBusMessage* M) {
    if (dbus_message_is_signal(M, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
      // The arguments are the name, its old owner and its new one. An empty new owner means the
      // portal left: the last appearance then stays in force.
      const char *name = "", *from = "", *to = "";
      if (dbus_message_get_args(M, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &from, DBUS_TYPE_STRING, &to,
                                DBUS_TYPE_INVALID) &&
          std::string(name) == PortalName && *to)
        FPortalAppeared = true;
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (!dbus_message_is_signal(M, SettingsInterface, "SettingChanged")) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    DBusMessageIter it;
    const char *space = "", *key = "";
    if (!dbus_message_iter_init(M, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    dbus_message_iter_get_basic(&it, &space);
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    dbus_message_iter_get_basic(&it, &key);
    // The signal carries namespace, key and value. The iterator must move on to the value before
    // it is read, so the order of the conditions matters. A setting that is not understood causes
    // no report.
    TDesktopAppearance appearance = FAppearance;
    if (std::string(space) == Namespace && dbus_message_iter_next(&it) &&
        detail::ReadAppearanceSetting(key, &it, appearance))
      Report(appearance);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* FConnection;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  bool FPortalAppeared = false;     // the thread's
  TDesktopAppearance FAppearance;   // the thread's: what it reported last
};

}  // namespace

namespace detail {

bool ReadAppearanceSetting(const std::string& Key, DBusMessageIter* Value, TDesktopAppearance& Appearance) {
  DBusMessageIter v;
  Unwrap(Value, v);
  const int type = dbus_message_iter_get_arg_type(&v);
  if (Key == "color-scheme" || Key == "contrast") {
    dbus_uint32_t n = 0;
    if (type == DBUS_TYPE_UINT32) dbus_message_iter_get_basic(&v, &n);
    else if (type == DBUS_TYPE_INT32) {
      dbus_int32_t i = 0;
      dbus_message_iter_get_basic(&v, &i);
      // A negative number turns into a large one, -1 into 4294967295, and so counts as no
      // preference or normal contrast below.
      n = dbus_uint32_t(i);
    } else
      return false;
    if (Key == "contrast") {
      Appearance.HighContrast = n == 1;
      return true;
    }
    // 0 no preference, 1 dark, 2 light; other values are reserved: no preference.
    Appearance.Scheme = n == 1 ? TColorScheme::Dark : n == 2 ? TColorScheme::Light : TColorScheme::NoPreference;
    return true;
  }
  if (Key == "accent-color") {
    if (type != DBUS_TYPE_STRUCT) return false;
    // The components are collected before Appearance is touched, so a struct with fewer than three
    // doubles returns false and changes nothing.
    double rgb[3];
    DBusMessageIter s;
    dbus_message_iter_recurse(&v, &s);
    for (int i = 0; i < 3; ++i) {
      if (dbus_message_iter_get_arg_type(&s) != DBUS_TYPE_DOUBLE) return false;
      dbus_message_iter_get_basic(&s, &rgb[i]);
      dbus_message_iter_next(&s);
    }
    // Out of 0..1 means "no accent colour".
    Appearance.HasAccent = true;
    // One component out of range, or a NaN, clears the flag. (0.2, 0.5, 1.0) gives the bytes 51,
    // 128 and 255; (1.2, 0, 0) gives no accent and colour 0, yet returns true because the setting
    // was understood.
    for (double c : rgb) Appearance.HasAccent = Appearance.HasAccent && c >= 0 && c <= 1;
    auto byte = [](double C) { return Byte(std::lround(C * 255)); };
    Appearance.Accent = Appearance.HasAccent ? RGB(byte(rgb[0]), byte(rgb[1]), byte(rgb[2])) : 0;
    return true;
  }
  return false;
}

}  // namespace detail

std::unique_ptr<TAppearanceHost> CreateDBusAppearanceHost(const std::string& Address) {
  // Sets up libdbus's locking before the connection is handed to another thread.
  dbus_threads_init_default();
  DBusConnection* c = dbusconn::Connect(Address);
  if (!c) {
    OutputDebugString(u"desktop appearance unknown: no session bus");
    return nullptr;
  }
  return std::make_unique<TPortalAppearance>(c);
}
