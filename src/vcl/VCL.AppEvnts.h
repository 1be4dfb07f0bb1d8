#pragma once
// The application's shortcut event and a component that lets several owners share it. A key
// reaching a control is offered here before the focused form's own shortcuts (menu and action
// lists); a handler that sets Handled takes it.

#include "vcl/VCL.Forms.h"

// The application's own handler (one; TApplicationEvents components come after it).
TShortCutEvent& ApplicationOnShortCut();
// Offers a key message (CN_KEYDOWN or CN_SYSKEYDOWN) to the application's handler, then to every
// TApplicationEvents, the newest first; true when one handled it.
bool ApplicationIsShortCut(TMessage& Message);

class TApplicationEvents : public TComponent {
  ZCL_CLASS(TApplicationEvents, TComponent)
 public:
  explicit TApplicationEvents(TComponent* AOwner);
  void BeforeDestruction() override;
  TShortCutEvent OnShortCut;
};
