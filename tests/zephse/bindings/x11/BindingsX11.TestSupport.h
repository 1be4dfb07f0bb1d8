#pragma once
#include <gtest/gtest.h>

#include <string>

class TXvfb;

TXvfb& BindingsX11Server();
// Empty when the server and SDL are up.
std::string& BindingsX11SkipReason();
