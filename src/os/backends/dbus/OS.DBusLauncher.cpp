/*
 * Shows the program's progress and urgency in docks by emitting a launcher-entry signal for its
 * desktop entry. The factory opens a connection and hands it to the host, which owns it until its
 * destructor closes it. Each state that differs from the last one sent becomes one signal, flushed
 * at once and then remembered for the next comparison.
 */
#include "os/backends/dbus/OS.DBusLauncher.h"

#include <dbus/dbus.h>

#include "os/backends/dbus/OS.DBus.Connection.h"

namespace {

constexpr const char* EntryPath = "/com/canonical/unity/launcherentry/zephse";
constexpr const char* EntryInterface = "com.canonical.Unity.LauncherEntry";

class TLauncherEntry : public TTaskbarHost {
 public:
  TLauncherEntry(DBusConnection* Connection, std::string AppUri)
      : FConnection(Connection), FAppUri(std::move(AppUri)) {}
  ~TLauncherEntry() override {
    // The entry outlives the program in the dock: a bar left visible would stay there.
    if (FVisible || FUrgent) SetProgress(false, 0, false);
    dbusconn::Close(FConnection);
  }

  void SetProgress(bool Visible, double Fraction, bool Urgent) override {
    // Clamped before the comparison below: 1.3 and then 1.7 both become 1, so the second call
    // sends nothing.
    if (Fraction < 0) Fraction = 0;
    if (Fraction > 1) Fraction = 1;
    // FSent lets the first call through even when it equals the fields' initial values.
    if (FSent && Visible == FVisible && Fraction == FFraction && Urgent == FUrgent) return;
    DBusMessage* signal = dbus_message_new_signal(EntryPath, EntryInterface, "Update");
    if (!signal) return;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(signal, &args);
    dbusconn::AppendString(&args, FAppUri);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // Adds one {sv} pair; Type and Signature must name the same D-Bus type as Value.
    auto entry = [&](const char* Key, int Type, const char* Signature, auto Value) {
      DBusMessageIter pair;
      dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
      dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &Key);
      dbusconn::AppendVariant(&pair, Type, Signature, Value);
      dbus_message_iter_close_container(&dict, &pair);
    };
    entry("progress", DBUS_TYPE_DOUBLE, "d", Fraction);
    entry("progress-visible", DBUS_TYPE_BOOLEAN, "b", dbus_bool_t(Visible));
    entry("urgent", DBUS_TYPE_BOOLEAN, "b", dbus_bool_t(Urgent));
    dbus_message_iter_close_container(&args, &dict);
    dbus_connection_send(FConnection, signal, nullptr);
    // Nothing here dispatches this connection, so without the flush the signal could stay in the
    // outgoing queue.
    dbus_connection_flush(FConnection);
    dbus_message_unref(signal);
    FSent = true;
    FVisible = Visible;
    FFraction = Fraction;
    FUrgent = Urgent;
  }

 private:
  DBusConnection* FConnection;
  std::string FAppUri;
  bool FSent = false;
  bool FVisible = false;
  double FFraction = 0;
  bool FUrgent = false;
};

}  // namespace

std::unique_ptr<TTaskbarHost> CreateDBusLauncherHost(const std::string& Address, const std::string& AppUri) {
  DBusConnection* connection = dbusconn::Connect(Address);
  if (!connection) return nullptr;
  return std::make_unique<TLauncherEntry>(connection, AppUri);
}
