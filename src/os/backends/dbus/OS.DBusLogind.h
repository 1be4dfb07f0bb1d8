#pragma once
// Power actions through the session manager of the system bus (logind's Manager and Session
// interfaces). Only the program and the tests include this header.

#include <memory>
#include <string>

#include "os/OS.Desktop.h"

// A power host on the bus at Address (empty: the system bus); null when the bus cannot be
// reached or nobody there serves the session manager.
std::unique_ptr<TPowerHost> CreateLogindPowerHost(const std::string& Address = std::string());
