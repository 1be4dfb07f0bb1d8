#include "os/backends/dbus/OS.DBus.Connection.h"

#include <atomic>

#include "os/backends/dbus/OS.DBusSession.h"

namespace {

// An autolaunch that found no bus is not tried again by the process.
std::atomic<bool> GAutolaunchFailed{false};

}  // namespace

namespace dbusconn {

DBusConnection* Connect(const std::string& Address, DBusBusType Bus) {
  // Without a session bus named in the environment libdbus autolaunches: every connection forks
  // and runs dbus-launch, which at start cost more than the rest of the backend's set-up. Where
  // there is no dbus-launch to run, nothing is tried.
  const bool autolaunch = Address.empty() && Bus == DBUS_BUS_SESSION && !SessionBusNamed();
  if (autolaunch && (GAutolaunchFailed.load() || !SessionBusReachable())) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c =
      Address.empty() ? dbus_bus_get_private(Bus, &error) : dbus_connection_open_private(Address.c_str(), &error);
  if (c && !Address.empty() && !dbus_bus_register(c, &error)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
  }
  dbus_error_free(&error);
  if (c) dbus_connection_set_exit_on_disconnect(c, false);
  if (autolaunch && !c) GAutolaunchFailed.store(true);
  return c;
}

void Close(DBusConnection* C) {
  dbus_connection_close(C);
  dbus_connection_unref(C);
}

void AppendString(DBusMessageIter* It, const std::string& S) {
  const char* p = S.c_str();
  dbus_message_iter_append_basic(It, DBUS_TYPE_STRING, &p);
}

}  // namespace dbusconn
