#pragma once
// What a bindable object's pins and a provider's services can do, for the bindings editor: the
// flags of target pins, the capabilities of a service by the binding interfaces it answers, the
// hint that lists them, and the step a slider or scroll service passes to an action pin as
// "ScrollDelta". These decide how links are drawn and what the link editor offers; they forbid
// no link.

#include "rtl/RTL.Forward.h"
#include "rtl/RTL.Set.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Types.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// One bit per service interface, in the order of the hint lines.
enum TZEPHSEServiceCapability : Byte {
  scAction,
  scActionSlider,
  scActionScroll,
  scAccessibility,
  scEvent,
  scDataInteger,
  scDataBoolean,
  scDataText,
  scDataTextEx,
  scImage,
  scHint,
  scMenu,
  scTabControl,
  scSearchEdit,
  scDataRegion,
  scRating,
  scDataRange
};
ZCL_ENUM(TZEPHSEServiceCapability, scAction, scActionSlider, scActionScroll, scAccessibility, scEvent, scDataInteger,
         scDataBoolean, scDataText, scDataTextEx, scImage, scHint, scMenu, scTabControl, scSearchEdit, scDataRegion,
         scRating, scDataRange);
using TZEPHSEServiceCapabilities = TSet<TZEPHSEServiceCapability>;

// Pin flag bits read here.
inline constexpr Integer BindingPinFlagAction = 1;
inline constexpr Integer BindingPinFlagCurrentValue = 2;

class TZEPHSEBindingPropertyEditorHelper {
 public:
  TZEPHSEBindingPropertyEditorHelper() = delete;
  // A new list (the caller frees it): each registered target pin with its flags as the item's
  // object, sorted; empty without bindings.
  static TZCLStringList* GetTargetPins(TComponent* Component);
  // The flags of the link's target pin among the target card component's pins; 0 when unknown.
  static Integer GetTargetPinFlags(TZCLBindingSurfaceLink* Link);
  static bool HasCurrentValueFlag(TZCLBindingSurfaceLink* Link) {
    return (GetTargetPinFlags(Link) & BindingPinFlagCurrentValue) != 0;
  }
  static TZEPHSEServiceCapabilities GetServiceCapabilities(TComponent* Provider, const String& ServiceName);
  // Item 0 of message 23 (its items are split at "|"), then one line per capability.
  static String GetServiceHint(TComponent* Provider, const String& ServiceName);
  static const Char* CapabilityHintLine(TZEPHSEServiceCapability Capability);
  // Only for a link onto an action pin from a slider (its step, in percent) or a scroll service
  // (its step).
  static bool GetScrollDelta(TZCLBindingSurfaceLink* Link, Double& Value);
};
