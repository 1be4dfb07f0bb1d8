#pragma once
// A private D-Bus message bus for the tests of the D-Bus hosts, and plain connections to it.

#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A private message bus; Address stays empty when the daemon cannot start.
class TPrivateBus {
 public:
  TPrivateBus() {
    char dir[] = "/tmp/zephse-bus-XXXXXX";
    if (!mkdtemp(dir)) return;
    FDir = dir;
    const std::string config = FDir + "/bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir="
                          << FDir
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                             "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    const std::string configArg = "--config-file=" + config;  // made before fork: the child only execs
    int out[2];
    if (pipe(out) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      dup2(out[1], 1);
      if (int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, 2);  // its warnings are not ours
      close(out[0]);
      close(out[1]);
      execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", "--print-address=1", configArg.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    if (FPid < 0) {
      close(out[0]);
      return;
    }
    FILE* in = fdopen(out[0], "r");
    char line[512] = {};
    if (in && fgets(line, sizeof line, in)) {
      FAddress = line;
      while (!FAddress.empty() && (FAddress.back() == '\n' || FAddress.back() == '\r')) FAddress.pop_back();
    }
    if (in) fclose(in);
  }
  ~TPrivateBus() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
    std::error_code ignored;
    if (!FDir.empty()) std::filesystem::remove_all(FDir, ignored);
  }
  const std::string& Address() const { return FAddress; }

 private:
  pid_t FPid = -1;
  std::string FDir;
  std::string FAddress;
};

inline DBusConnection* Open(const std::string& Address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = dbus_connection_open_private(Address.c_str(), &error);
  if (c && !dbus_bus_register(c, &error)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
  }
  dbus_error_free(&error);
  return c;
}

inline void CloseConnection(DBusConnection* C) {
  dbus_connection_close(C);
  dbus_connection_unref(C);
}

// A service of the desktop played by the test: it owns Name on the bus, answers method calls
// with Answer on a thread of its own and records them. Answer returns the reply (null: not
// handled, the caller gets an error).
class TFakeService {
 public:
  struct TCall {
    std::string Path, Interface, Member;
    std::vector<std::string> Args;  // basic arguments as text; booleans "true"/"false"
  };
  using TAnswer = std::function<DBusMessage*(DBusMessage*)>;

  TFakeService(const std::string& Address, const char* Name, TAnswer Answer)
      : FConnection(Open(Address)), FAnswer(std::move(Answer)) {
    if (!FConnection) return;
    if (Name) dbus_bus_request_name(FConnection, Name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr);
    dbus_connection_add_filter(FConnection, Filter, this, nullptr);
    FThread = std::thread([this] {
      while (!FStop) dbus_connection_read_write_dispatch(FConnection, 20);
    });
  }
  ~TFakeService() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FConnection) {
      dbus_connection_remove_filter(FConnection, Filter, this);
      CloseConnection(FConnection);
    }
  }
  bool Ok() const { return FConnection != nullptr; }

  // Sends a signal made by Make from the service's connection.
  void Emit(DBusMessage* Signal) {
    dbus_connection_send(FConnection, Signal, nullptr);
    dbus_connection_flush(FConnection);
    dbus_message_unref(Signal);
  }

  // Waits until Count calls arrived (a guard of ten seconds against a hang); the calls so far.
  std::vector<TCall> WaitCalls(size_t Count) {
    std::unique_lock lock(FLock);
    FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FCalls.size() >= Count; });
    return FCalls;
  }

 private:
  static DBusHandlerResult Filter(DBusConnection* C, DBusMessage* M, void* Self) {
    auto* self = static_cast<TFakeService*>(Self);
    if (dbus_message_get_type(M) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    TCall call{dbus_message_get_path(M) ? dbus_message_get_path(M) : "",
               dbus_message_get_interface(M) ? dbus_message_get_interface(M) : "",
               dbus_message_get_member(M) ? dbus_message_get_member(M) : "", {}};
    DBusMessageIter it;
    if (dbus_message_iter_init(M, &it)) do {
        const int type = dbus_message_iter_get_arg_type(&it);
        if (type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH) {
          const char* s;
          dbus_message_iter_get_basic(&it, &s);
          call.Args.push_back(s);
        } else if (type == DBUS_TYPE_BOOLEAN) {
          dbus_bool_t b;
          dbus_message_iter_get_basic(&it, &b);
          call.Args.push_back(b ? "true" : "false");
        } else if (type == DBUS_TYPE_UINT32 || type == DBUS_TYPE_INT32) {
          dbus_uint32_t n;
          dbus_message_iter_get_basic(&it, &n);
          call.Args.push_back(std::to_string(n));
        }
      } while (dbus_message_iter_next(&it));
    DBusMessage* reply = self->FAnswer ? self->FAnswer(M) : nullptr;
    if (!reply) reply = dbus_message_new_error(M, DBUS_ERROR_UNKNOWN_METHOD, "not served");
    dbus_connection_send(C, reply, nullptr);
    dbus_connection_flush(C);
    dbus_message_unref(reply);
    std::lock_guard lock(self->FLock);
    self->FCalls.push_back(std::move(call));
    self->FChanged.notify_all();
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* FConnection;
  TAnswer FAnswer;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<TCall> FCalls;
};

}  // namespace
