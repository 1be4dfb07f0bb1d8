#include "zse/providers/ZSE.Providers.RunningLine.h"

#include <vector>

namespace {
TZSERunningLineController* GInstance = nullptr;
}

TZSERunningLineController* TZSERunningLineController::Instance() {
  if (!GInstance) GInstance = Create<TZSERunningLineController>();
  return GInstance;
}

void TZSERunningLineController::FinalizeInstance() { FreeAndNil(GInstance); }

void TZSERunningLineController::SetText(const String& Value) {
  FText = Value;
  // A line may unregister while it refreshes.
  std::vector<TRefresh> lines;
  for (const auto& line : FLines) lines.push_back(line.second);
  for (const TRefresh& refresh : lines) refresh();
}

void TZSERunningLineController::RegisterLine(const void* Line, TRefresh Refresh) { FLines[Line] = std::move(Refresh); }

void TZSERunningLineController::UnregisterLine(const void* Line) { FLines.erase(Line); }
