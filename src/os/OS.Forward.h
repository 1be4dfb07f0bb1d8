#pragma once
// The classes of this library that headers name without needing their definitions.

struct BLENDFUNCTION;
struct FORMATETC;
struct MSG;
struct STGMEDIUM;
struct TForeignWindowInfo;
struct TMessage;
class TMountMonitor;
class TSurface;
class TTcpListener;
struct TVolumeInfo;
