/*
 * Supplies the setup hook for this test program, starting the core.
 */
#include "zeph/core/CoreTestSetup.h"

void ZephseTestSetup() { StartTestCore(); }
