#pragma once
// The skin forms' display tests name the program's server and skip reason after their library.
#include <gtest/gtest.h>

#include <string>

#include "support/DisplayLoop.h"
#include "support/XvfbBackend.h"

inline TXvfb& ZseX11Server() { return DisplayTestServer(); }
// Empty when the server and SDL are up.
inline std::string& ZseX11SkipReason() { return DisplayTestSkipReason(); }
