#pragma once
// The display backend of a test program that shows windows: the SDL backend on a private Xvfb
// server, or, when the server or SDL cannot start (and when tests are only listed), the headless
// backend with the reason every test then skips for. Only programs that link the SDL backend
// include this.

#include <gtest/gtest.h>

#include <string>

#include "os/backends/headless/OS.Headless.h"
#include "os/backends/sdl/OS.Sdl.h"
#include "rtl/RTL.Strings.h"
#include "support/Xvfb.h"

// Installs one of the two backends; SkipReason is empty when the SDL backend runs on Server.
inline void InstallXvfbOrHeadlessBackend(TXvfb& Server, std::string& SkipReason) {
  bool sdl = false;
  if (::testing::GTEST_FLAG(list_tests)) {
    SkipReason = "listing only";
  } else {
    std::string error;
    if (!Server.Start(error)) {
      SkipReason = "Xvfb cannot start: " + error;
    } else {
      Server.Export();
      String sdlError;
      sdl = InstallSdlBackend(&sdlError);
      if (!sdl) SkipReason = "SDL cannot open the Xvfb display: " + StringToUTF8(sdlError);
    }
  }
  if (!sdl) InstallHeadlessBackend(THeadlessConfig::Single(96));
}
