#pragma once
// The message loop of a test program whose windows a real display shows: the server and the
// backend answer in their own time, so tests pump until what they wait for has happened (nothing
// here measures speed).

#include <functional>

// Dispatches everything waiting and lets the backend push the pixels out, Rounds times (a
// message handled may post the next one).
void Settle(int Rounds = 3);

// Runs the loop until Done answers true or TimeoutMs pass; false on the timeout.
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs = 10000);
