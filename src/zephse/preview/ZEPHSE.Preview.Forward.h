#pragma once
// The classes of this library that headers name without needing their definitions.

struct IZEPHSEPlayerEmulator;
class TZEPHSEVisualPlugin;
class TZEPHSEVisualProvider;
