#pragma once
// Building the editor's dialogs in code: a control named, parented and placed in one call, and
// the actions and popup-menu items of a form.

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Menus.h"

template <class T>
T* PlaceControl(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top, Integer Width,
                Integer Height, TAnchors Anchors = TAnchors{akLeft, akTop}) {
  T* control = Create<T>(Owner);
  control->SetName(String(Name));
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  control->SetAnchors(Anchors);
  return control;
}

// An action of Owner in List that runs OnExecute.
inline TAction* PlaceAction(TComponent* Owner, TActionList* List, StringView Name, const String& Caption,
                            TNotifyEvent OnExecute) {
  auto* action = Create<TAction>(Owner);
  action->SetName(String(Name));
  action->SetCaption(Caption);
  action->SetActionList(List);
  action->SetOnExecute(OnExecute);
  return action;
}

// An item of Owner appended to Menu, serving Action when one is given.
inline TMenuItem* PlaceMenuItem(TComponent* Owner, TPopupMenu* Menu, StringView Name, TAction* Action) {
  auto* item = Create<TMenuItem>(Owner);
  item->SetName(String(Name));
  if (Action) item->SetAction(Action);
  Menu->GetItems()->Add(item);
  return item;
}
