// The desktop file chooser's Response signal as it arrives from the bus (any peer may send it):
// any message that demarshals is read as a cancelled choice or as local absolute paths.

#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os/backends/dbus/OS.DBusFileChooser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* message = dbus_message_demarshal(reinterpret_cast<const char*>(Data), static_cast<int>(Size), &error);
  if (!message) {
    dbus_error_free(&error);
    return 0;
  }
  TFileChooserRequest request;
  request.Filters = {{u"Text", u"*.txt"}, {u"Images", u"*.png"}};
  const TFileChooserAnswer answer = detail::ReadFileChooserResponse(message, request);
  dbus_message_unref(message);
  if (answer.FilterIndex < 0 || answer.FilterIndex > 2) std::abort();
  for (const String& file : answer.Files)
    if (file.empty() || file[0] != u'/') std::abort();
  if ((answer.Outcome == TFileChooserOutcome::Chosen) == answer.Files.empty()) std::abort();
  return 0;
}
