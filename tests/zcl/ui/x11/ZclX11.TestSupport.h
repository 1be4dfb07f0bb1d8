#pragma once
#include <string>

class TXvfb;

TXvfb& ZclX11Server();
// Empty when the server and SDL are up.
std::string& ZclX11SkipReason();
