/*
 * Builds D-Bus messages from one shared set of values: the reply to a ReadAll call and the
 * SettingChanged signal. Both builders hold the values' lock while AppendValue writes the variant
 * for a key, so a message never mixes old and new values. They only build: the caller owns the
 * message returned, and has to send and unref it.
 */
#pragma once
// A fake settings portal for the tests of the desktop's appearance: what it answers to ReadAll
// and the SettingChanged signals it sends. With PrivateBus.h's TFakeService.

#include <dbus/dbus.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

// What the fake portal says: its values, as the portal's variants.
struct TPortalValues {
  std::mutex Lock;
  dbus_uint32_t Scheme = 1;
  double Accent[3] = {0.2, 0.4, 0.6};
};

// Takes no lock itself: V.Lock is not recursive and both builders already hold it. Every key but
// color-scheme gets the accent, as a struct of three doubles.
inline void AppendValue(DBusMessageIter* It, const std::string& Key, TPortalValues& V) {
  DBusMessageIter v, s;
  if (Key == "color-scheme") {
    dbus_message_iter_open_container(It, DBUS_TYPE_VARIANT, "u", &v);
    dbus_message_iter_append_basic(&v, DBUS_TYPE_UINT32, &V.Scheme);
  } else {
    dbus_message_iter_open_container(It, DBUS_TYPE_VARIANT, "(ddd)", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &s);
    for (double& c : V.Accent) dbus_message_iter_append_basic(&s, DBUS_TYPE_DOUBLE, &c);
    dbus_message_iter_close_container(&v, &s);
  }
  // Containers close innermost first, so the struct is closed before its variant.
  dbus_message_iter_close_container(It, &v);
}

inline DBusMessage* AnswerReadAll(DBusMessage* M, TPortalValues& V) {
  // Null tells the caller that the message is some other call, left unanswered.
  if (!dbus_message_is_method_call(M, "org.freedesktop.portal.Settings", "ReadAll")) return nullptr;
  std::lock_guard lock(V.Lock);
  DBusMessage* reply = dbus_message_new_method_return(M);
  DBusMessageIter it, outer, space, keys, entry;
  dbus_message_iter_init_append(reply, &it);
  // The signature is that of one element, so the whole argument is a{sa{sv}}: namespace to key to
  // variant.
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sa{sv}}", &outer);
  for (const char* name : {"org.freedesktop.appearance", "org.gnome.desktop.interface"}) {
    dbus_message_iter_open_container(&outer, DBUS_TYPE_DICT_ENTRY, nullptr, &space);
    dbus_message_iter_append_basic(&space, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&space, DBUS_TYPE_ARRAY, "{sv}", &keys);
    for (const char* key : {"color-scheme", "accent-color"}) {
      dbus_message_iter_open_container(&keys, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      // Another namespace's same-named keys say the opposite: they must not count.
      TPortalValues other;
      other.Scheme = 2;
      AppendValue(&entry, key, std::strcmp(name, "org.freedesktop.appearance") == 0 ? V : other);
      dbus_message_iter_close_container(&keys, &entry);
    }
    dbus_message_iter_close_container(&space, &keys);
    dbus_message_iter_close_container(&outer, &space);
  }
  dbus_message_iter_close_container(&it, &outer);
  return reply;
}

// The value is copied in at the call, so change V first. Space is sent as given and does not
// affect the value.
inline DBusMessage* SettingChanged(const char* Space, const char* Key, TPortalValues& V) {
  DBusMessage* signal =
      dbus_message_new_signal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
  DBusMessageIter it;
  dbus_message_iter_init_append(signal, &it);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &Space);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &Key);
  std::lock_guard lock(V.Lock);
  AppendValue(&it, Key, V);
  return signal;
}

}  // namespace
