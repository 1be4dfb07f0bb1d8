/*
 * Takes the portal's name on the bus and serves it from a background thread, which answers file
 * chooser calls and refuses other method calls. Each chooser call is unpacked into a TCall, stored
 * under FLock and answered at once with a reply and a signal built from Code, Uris and
 * CurrentFilter. The thread reads those three without the lock, so a test sets them before its
 * client calls. The record is stored before the reply goes out, so a client that has its answer
 * finds its call in Calls().
 */
#pragma once
// A stand-in for the desktop's file chooser portal on a private bus (PrivateBus.h): it records each
// OpenFile and SaveFile call, answers with a request path and then sends that request's Response.

#include <dbus/dbus.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/PrivateBus.h"

namespace {

// The portal's side: answers OpenFile and SaveFile with a request path, then its Response.
class TFakeFileChooserPortal {
 public:
  struct TCall {
    std::string Method, Parent, Title;
    std::string Globs;                           // the current filter's patterns, joined by ";"
    std::map<std::string, std::string> Options;  // key -> value as text ("true", folder bytes, ...)
  };
  // Sent as the first value of each Response; in the portal's protocol 0 means success and 1 that
  // the user cancelled.
  uint32_t Code = 0;
  std::vector<std::string> Uris;
  std::string CurrentFilter;  // empty: none in the results

  explicit TFakeFileChooserPortal(const std::string& Address) : FConnection(Open(Address)) {
    if (!FConnection) return;
    DBusError error;
    dbus_error_init(&error);
    // With this flag the bus does not put the request in a queue when another connection already
    // owns the name.
    dbus_bus_request_name(FConnection, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_error_free(&error);
    FThread = std::thread([this] {
      // Waits at most 20 ms for traffic, so a set FStop is soon noticed; a lost connection ends
      // the loop as well.
      while (!FStop && dbus_connection_read_write(FConnection, 20))
        while (DBusMessage* m = dbus_connection_pop_message(FConnection)) {
          if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile") ||
              dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile"))
            Answer(m);
          else if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL)
            Refuse(m);  // the portal's other interfaces: their callers need not wait for an answer
          dbus_message_unref(m);
        }
    });
  }
  ~TFakeFileChooserPortal() {
    FStop = true;
    // The thread uses the connection until it ends, so it is joined before the connection is
    // closed.
    if (FThread.joinable()) FThread.join();
    if (FConnection) CloseConnection(FConnection);
  }
  bool Ok() const { return FConnection != nullptr; }
  // Returns a copy made under the lock, since the thread may append while the test reads.
  std::vector<TCall> Calls() {
    std::lock_guard lock(FLock);
    return FCalls;
  }

 private:
  static std::string Text(DBusMessageIter* V) {
    switch (dbus_message_iter_get_arg_type(V)) {
      case DBUS_TYPE_STRING: {
        const char* s = nullptr;
        dbus_message_iter_get_basic(V, &s);
        return s ? s : "";
      }
      case DBUS_TYPE_BOOLEAN: {
        dbus_bool_t b = false;
        dbus_message_iter_get_basic(V, &b);
        return b ? "true" : "false";
      }
      case DBUS_TYPE_ARRAY: {
        DBusMessageIter a;
        dbus_message_iter_recurse(V, &a);
        // An empty array has no current element, so even an empty byte array takes the path below
        // and gives "0".
        if (dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_BYTE) {
          const char* bytes = nullptr;
          int n = 0;
          dbus_message_iter_get_fixed_array(&a, &bytes, &n);
          // Taken by length, so a terminating zero byte in the message stays in the text.
          return std::string(bytes, bytes + n);
        }
        int count = 0;
        for (; dbus_message_iter_get_arg_type(&a) != DBUS_TYPE_INVALID; dbus_message_iter_next(&a)) ++count;
        return std::to_string(count);  // lists: their length
      }
      case DBUS_TYPE_STRUCT: {
        DBusMessageIter s;
        dbus_message_iter_recurse(V, &s);
        return Text(&s);  // a filter: its name
      }
      default:
        return "?";
    }
  }

  // The patterns of a (sa(us)) filter.
  static std::string Globs(DBusMessageIter* Filter) {
    DBusMessageIter s, list;
    dbus_message_iter_recurse(Filter, &s);
    // Steps over the filter's name to its list of patterns.
    dbus_message_iter_next(&s);
    dbus_message_iter_recurse(&s, &list);
    std::string globs;
    for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list)) {
      DBusMessageIter pattern;
      dbus_message_iter_recurse(&list, &pattern);
      dbus_message_iter_next(&pattern);
      // The number leading each pair has been skipped, so the pairs (0, "*.png") and (0, "*.jpg")
      // give "*.png;*.jpg".
      globs += (globs.empty() ? "" : ";") + Text(&pattern);
    }
    return globs;
  }

  void Answer(DBusMessage* Call) {
    TCall call;
    call.Method = dbus_message_get_member(Call);
    DBusMessageIter it;
    dbus_message_iter_init(Call, &it);
    call.Parent = Text(&it);
    dbus_message_iter_next(&it);
    call.Title = Text(&it);
    dbus_message_iter_next(&it);
    DBusMessageIter dict;
    dbus_message_iter_recurse(&it, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
      DBusMessageIter entry, value;
      dbus_message_iter_recurse(&dict, &entry);
      const std::string key = Text(&entry);
      dbus_message_iter_next(&entry);
      // Option values are wrapped in variants; this opens the wrapper so that Text sees the value
      // itself.
      dbus_message_iter_recurse(&entry, &value);
      call.Options[key] = Text(&value);
      // Text keeps only the filter's name, and reads through an iterator of its own, so value
      // still stands at the filter here.
      if (key == "current_filter") call.Globs = Globs(&value);
    }
    {
      std::lock_guard lock(FLock);
      FCalls.push_back(call);
    }
    // The path holds the caller's unique name without its colon and with underscores for dots:
    // ":1.42" and the token "t1" end in "1_42/t1". A client can thus work out the path and listen
    // there before it calls.
    std::string sender = dbus_message_get_sender(Call) + 1;
    for (char& c : sender)
      if (c == '.') c = '_';
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + call.Options["handle_token"];
    DBusMessage* reply = dbus_message_new_method_return(Call);
    const char* p = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
    dbus_connection_send(FConnection, reply, nullptr);
    dbus_message_unref(reply);

    DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter out, results;
    dbus_message_iter_init_append(signal, &out);
    dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &Code);
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
    // Added even when Uris is empty, as an empty array.
    AddEntry(&results, "uris", "as", [&](DBusMessageIter* V) {
      DBusMessageIter list;
      dbus_message_iter_open_container(V, DBUS_TYPE_ARRAY, "s", &list);
      for (const std::string& uri : Uris) {
        const char* u = uri.c_str();
        dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &u);
      }
      dbus_message_iter_close_container(V, &list);
    });
    if (!CurrentFilter.empty())
      AddEntry(&results, "current_filter", "(sa(us))", [&](DBusMessageIter* V) {
        DBusMessageIter s, patterns;
        dbus_message_iter_open_container(V, DBUS_TYPE_STRUCT, nullptr, &s);
        const char* name = CurrentFilter.c_str();
        dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &name);
        // The signature demands a pattern list, so an empty one is written after the name.
        dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "(us)", &patterns);
        dbus_message_iter_close_container(&s, &patterns);
        dbus_message_iter_close_container(V, &s);
      });
    dbus_message_iter_close_container(&out, &results);
    // Messages from one connection to the same receiver keep their order, so the reply with the
    // path arrives before this signal.
    dbus_connection_send(FConnection, signal, nullptr);
    dbus_connection_flush(FConnection);
    dbus_message_unref(signal);
  }

  void Refuse(DBusMessage* Call) {
    DBusMessage* error = dbus_message_new_error(Call, DBUS_ERROR_UNKNOWN_METHOD, "not here");
    dbus_connection_send(FConnection, error, nullptr);
    dbus_message_unref(error);
  }

  // Writes one key and its variant value into an open dictionary. Fill must append exactly one
  // value of type Signature, and containers close in the reverse order of opening.
  template <class F>
  static void AddEntry(DBusMessageIter* Dict, const char* Key, const char* Signature, F Fill) {
    DBusMessageIter entry, v;
    dbus_message_iter_open_container(Dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &Key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, Signature, &v);
    Fill(&v);
    dbus_message_iter_close_container(&entry, &v);
    dbus_message_iter_close_container(Dict, &entry);
  }

  // Null when the bus could not be opened; then no thread starts and Ok() is false.
  DBusConnection* FConnection;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  // Guards FCalls, which the thread appends to and Calls() copies.
  std::mutex FLock;
  std::vector<TCall> FCalls;
};

}  // namespace
