// Headers that nearly every library source includes, precompiled once per library with
// ZEPHSE_PCH_LIBRARIES (the CI build). Only the standard library and the run-time library's base
// belong here: every library links rtl.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Types.h"
