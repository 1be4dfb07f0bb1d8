#pragma once
// Touch input and the pan gesture made of it (UI thread).
//
// One finger at a time is followed. When it goes down, the window under it is sent
// WM_GESTURENOTIFY (lParam: the screen point, packed like a mouse message's) and may then choose
// its gestures with SetGestureConfig. A finger that moves past the drag distance in a direction
// the window pans in becomes a pan: WM_GESTURE with GID_BEGIN, GID_PAN steps (the first with
// GF_BEGIN, the last with GF_END), and GID_END; a pan with inertia goes on with GF_INERTIA steps
// on a timer after the finger lifts. Any other touch is the left mouse button: a tap is a click,
// a drag in a direction the window does not pan in is a mouse drag.

#include "os/OS.Messages.h"

// Gesture identifiers (GESTUREINFO.dwID) and flags (dwFlags).
inline constexpr DWORD GID_BEGIN = 1;
inline constexpr DWORD GID_END = 2;
inline constexpr DWORD GID_ZOOM = 3;
inline constexpr DWORD GID_PAN = 4;
inline constexpr DWORD GID_ROTATE = 5;
inline constexpr DWORD GID_TWOFINGERTAP = 6;
inline constexpr DWORD GID_PRESSANDTAP = 7;
inline constexpr DWORD GF_BEGIN = 0x1;
inline constexpr DWORD GF_INERTIA = 0x2;
inline constexpr DWORD GF_END = 0x4;

// GESTURECONFIG.dwWant / dwBlock bits of GID_PAN.
inline constexpr DWORD GC_PAN = 0x01;
inline constexpr DWORD GC_PAN_WITH_SINGLE_FINGER_VERTICALLY = 0x02;
inline constexpr DWORD GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY = 0x04;
inline constexpr DWORD GC_PAN_WITH_INERTIA = 0x10;

struct GESTURECONFIG {
  DWORD dwID = 0;
  DWORD dwWant = 0;
  DWORD dwBlock = 0;
};

struct GESTUREINFO {
  DWORD dwFlags = 0;
  DWORD dwID = 0;
  HWND hwndTarget = nullptr;
  TPoint ptsLocation;  // screen coordinates
  DWORD dwInstanceID = 0;
  DWORD dwSequenceID = 0;
  // GID_PAN with GF_INERTIA: the inertia vector (pixels per 100 ms) packed like a point.
  UInt64 ullArguments = 0;
};

// Sets the gestures the window takes from touch. Only GID_PAN is recognised; a window that never
// set it takes none (its touches are mouse input). False when Window is not a window.
BOOL SetGestureConfig(HWND Window, DWORD Reserved, UINT Count, const GESTURECONFIG* Config, UINT Size);
// The GID_PAN bits the window wants (0 when none).
DWORD GetPanGestureConfig(HWND Window);
// WM_GESTURE's lParam is valid while the message is delivered; this copies what it points at.
BOOL GetGestureInfo(LPARAM GestureInfo, GESTUREINFO& Info);

// Input arriving from the display backend: a finger going down, moving and lifting, at screen
// coordinates. Fingers other than the one followed are ignored.
enum class TTouchPhase { Down, Move, Up };
void InputTouch(Int64 Finger, TTouchPhase Phase, TPoint ScreenPoint);
