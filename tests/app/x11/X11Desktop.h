#pragma once
// The X server requests of the display tests live with the other programs' in the shared test
// support.
#include "support/X11Requests.h"
