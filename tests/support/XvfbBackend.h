#pragma once
// The display backend of a test program that shows windows: the SDL backend on a private Xvfb
// server, or, when the server or SDL cannot start (and when tests are only listed), the headless
// backend with the reason every test then skips for. Only programs that link the SDL backend
// include this.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/backends/headless/OS.Headless.h"
#include "os/backends/sdl/OS.Sdl.h"
#include "rtl/RTL.Strings.h"
#include "support/Xvfb.h"

// The program's private server. It outlives the units (finalized at the end of main), so SDL
// leaves the server before it ends.
inline TXvfb& DisplayTestServer() {
  static TXvfb server;
  return server;
}

// Why the program's display tests skip; empty while the SDL backend runs on DisplayTestServer.
inline std::string& DisplayTestSkipReason() {
  static std::string reason;
  return reason;
}

// Installs one of the two backends, and the skip reason when it is the headless one. With
// ZEPHSE_TEST_DESKTOP=openbox the server runs a window manager.
inline void InstallDisplayTestBackend() {
  std::string& skipReason = DisplayTestSkipReason();
  bool sdl = false;
  if (::testing::GTEST_FLAG(list_tests)) {
    skipReason = "listing only";
  } else {
    std::string error;
    const char* desktop = std::getenv("ZEPHSE_TEST_DESKTOP");
    if (!DisplayTestServer().Start(error)) {
      skipReason = "Xvfb cannot start: " + error;
    } else if (desktop && std::string(desktop) == "openbox" && !DisplayTestServer().StartWindowManager(error)) {
      skipReason = error;
    } else {
      DisplayTestServer().Export();
      String sdlError;
      sdl = InstallSdlBackend(&sdlError);
      if (!sdl) skipReason = "SDL cannot open the Xvfb display: " + StringToUTF8(sdlError);
    }
  }
  if (!sdl) InstallHeadlessBackend(THeadlessConfig::Single(96));
}
