/*
 * Offers a shortcut key to one application-wide handler and then to the live components, which
 * enter a shared list on construction and leave it in BeforeDestruction, until one of them sets
 * Handled.
 */
#include "vcl/VCL.AppEvnts.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TApplicationEvents*>& Instances() {
  static std::vector<TApplicationEvents*> list;
  return list;
}

}  // namespace

TShortCutEvent& ApplicationOnShortCut() {
  static TShortCutEvent handler;
  return handler;
}

bool ApplicationIsShortCut(TMessage& Message) {
  bool handled = false;
  if (TShortCutEvent& own = ApplicationOnShortCut()) own(Message, handled);
  // A handler may free its component: walk a copy and skip the ones gone meanwhile.
  const std::vector<TApplicationEvents*> list = Instances();
  // A component that a handler creates during the walk is not in the copy, so it first sees the
  // next key.
  for (auto it = list.rbegin(); it != list.rend() && !handled; ++it) {
    const auto& live = Instances();
    if (std::find(live.begin(), live.end(), *it) == live.end()) continue;
    if ((*it)->OnShortCut) (*it)->OnShortCut(Message, handled);
  }
  return handled;
}

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) { Instances().push_back(this); }

void TApplicationEvents::BeforeDestruction() {
  auto& list = Instances();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  inherited::BeforeDestruction();
}
