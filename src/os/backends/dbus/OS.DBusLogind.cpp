/*
 * Asks the system bus's session manager to end the session or to power off, restart, suspend or
 * hibernate the machine. The factory probes the bus once and yields a host if the manager's name
 * is owned or can be activated. The host keeps just the address: each request opens a connection,
 * makes one blocking call and closes it again, and any reply that is not an error counts as
 * success.
 */
#include "os/backends/dbus/OS.DBusLogind.h"

#include <dbus/dbus.h>

#include "os/backends/dbus/OS.DBus.Connection.h"

namespace {

constexpr const char* LogindName = "org.freedesktop.login1";
constexpr const char* ManagerPath = "/org/freedesktop/login1";
constexpr const char* ManagerInterface = "org.freedesktop.login1.Manager";
// logind resolves "auto" to the caller's own session.
constexpr const char* SessionPath = "/org/freedesktop/login1/session/auto";
constexpr const char* SessionInterface = "org.freedesktop.login1.Session";
// Long enough for the user to answer an authorization prompt.
constexpr int CallTimeoutMs = 120000;

class TLogindPower : public TPowerHost {
 public:
  explicit TLogindPower(std::string Address) : FAddress(std::move(Address)) {}

  bool Request(TPowerAction Action, bool) override {
    // logind has no "force": it always asks the session's inhibitors, and never waits for hung
    // programs.
    DBusMessage* call = nullptr;
    switch (Action) {
      case TPowerAction::LogOff:
        // Goes to the session object and takes no argument, unlike the manager's calls below.
        call = dbus_message_new_method_call(LogindName, SessionPath, SessionInterface, "Terminate");
        break;
      case TPowerAction::PowerOff:
      case TPowerAction::Reboot:
      case TPowerAction::Suspend:
      case TPowerAction::Hibernate: {
        const char* member = Action == TPowerAction::PowerOff ? "PowerOff"
                             : Action == TPowerAction::Reboot ? "Reboot"
                             : Action == TPowerAction::Suspend ? "Suspend"
                                                               : "Hibernate";
        call = dbus_message_new_method_call(LogindName, ManagerPath, ManagerInterface, member);
        // Interactive: the desktop may ask the user for the authority to do it.
        dbus_bool_t interactive = true;
        // libdbus reads a boolean through a pointer to its 32-bit dbus_bool_t, so a C++ bool would
        // not do here.
        dbus_message_append_args(call, DBUS_TYPE_BOOLEAN, &interactive, DBUS_TYPE_INVALID);
        break;
      }
    }
    DBusConnection* c = dbusconn::Connect(FAddress, DBUS_BUS_SYSTEM);
    bool ok = false;
    if (c) {
      DBusError error;
      dbus_error_init(&error);
      // An error reply comes back as null with error filled in, just like a timeout, so a refusal
      // also ends as false. The calling thread is blocked meanwhile, for up to CallTimeoutMs.
      DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, call, CallTimeoutMs, &error);
      ok = reply != nullptr;
      if (reply) dbus_message_unref(reply);
      if (!ok)
        OutputDebugString(u"power action refused: " + UTF8ToString(error.message ? error.message : "no answer"));
      dbus_error_free(&error);
      dbusconn::Close(c);
    } else {
      OutputDebugString(u"power action refused: the system bus cannot be reached");
    }
    // The message was built before connecting, so it is released here whether or not the bus was
    // reached.
    dbus_message_unref(call);
    return ok;
  }

 private:
  std::string FAddress;
};

}  // namespace

std::unique_ptr<TPowerHost> CreateLogindPowerHost(const std::string& Address) {
  dbus_threads_init_default();
  DBusConnection* probe = dbusconn::Connect(Address, DBUS_BUS_SYSTEM);
  if (!probe) {
    OutputDebugString(u"no power actions: the system bus cannot be reached");
    return nullptr;
  }
  DBusError error;
  dbus_error_init(&error);
  // logind starts on demand: a name that can be activated serves as well as one with an owner.
  bool served = dbus_bus_name_has_owner(probe, LogindName, &error);
  // Freeing also resets the error to its initial state, which the calls below need in order to use
  // it again.
  dbus_error_free(&error);
  if (!served) {
    DBusMessage* call = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                     "ListActivatableNames");
    // The bus daemon itself answers this, so the session manager is not started by the probe.
    if (DBusMessage* reply = dbus_connection_send_with_reply_and_block(probe, call, 2000, &error)) {
      char** names = nullptr;
      int count = 0;
      if (dbus_message_get_args(reply, &error, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &names, &count, DBUS_TYPE_INVALID)) {
        for (int i = 0; i < count; ++i) served = served || std::string(names[i]) == LogindName;
        // libdbus allocated the array and its strings for the caller; after a failed read there is
        // nothing to free.
        dbus_free_string_array(names);
      }
      dbus_message_unref(reply);
    }
    dbus_message_unref(call);
    dbus_error_free(&error);
  }
  dbusconn::Close(probe);
  if (!served) {
    OutputDebugString(u"no power actions: no session manager on the system bus");
    return nullptr;
  }
  return std::make_unique<TLogindPower>(Address);
}
