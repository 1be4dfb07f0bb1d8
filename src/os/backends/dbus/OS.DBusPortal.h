#pragma once
// The desktop's appearance from the settings portal (the "org.freedesktop.appearance" namespace:
// colour scheme, accent colour, contrast) and its change signals. Only the program and the tests
// include this header.

#include <memory>
#include <string>

#include "os/OS.Desktop.h"

struct DBusMessageIter;

// A host that reads the appearance from the portal on the bus at Address (empty: the session
// bus of the environment) and follows its changes on a thread of its own, also when the portal
// starts later. Null when the bus cannot be reached.
std::unique_ptr<TAppearanceHost> CreateDBusAppearanceHost(const std::string& Address = std::string());

namespace detail {
// Applies one setting of the appearance namespace (Value: its variant, or the value inside);
// false for a key or a value it does not know, which leaves Appearance unchanged.
bool ReadAppearanceSetting(const std::string& Key, DBusMessageIter* Value, TDesktopAppearance& Appearance);
}  // namespace detail
