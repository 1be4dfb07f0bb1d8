/*
 * Lets a test pass one object as a wrapper's handler, fire the control and then read from two
 * public vectors what arrived. A context popup is reported as not handled.
 */
#pragma once
// A plugin's events handler for the control-wrapper tests: counts changes by sender and records
// context-menu points.

#include <vector>

#include "zeph/pluginui/ZEPH.Core.UI.h"

class TTestUIEvents : public TInterfacedObject, public IZEPHUIChangeEvents, public IZEPHUIPopupEvents {
  ZCL_CLASS(TTestUIEvents, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHUIChangeEvents, IZEPHUIPopupEvents)
 public:
  void OnChanged(IInterface* Sender) override { Senders.push_back(Sender); }
  LongBool OnContextPopup(IInterface*, Integer X, Integer Y) override {
    Popups.emplace_back(X, Y);
    return 0;
  }
  Integer Changes() const { return Integer(Senders.size()); }
  // Goes through the change interface to name one definite path to IInterface.
  IInterface* AsHandler() { return static_cast<IZEPHUIChangeEvents*>(this); }

  // Plain pointers that hold no reference: compare them, but don't call through them.
  std::vector<IInterface*> Senders;
  std::vector<TPoint> Popups;
};

inline IPtr<TTestUIEvents> NewTestUIEvents() { return IPtr<TTestUIEvents>(Create<TTestUIEvents>()); }
