/*
 * Answers the bindings editor's questions about pins and services by asking the live components.
 * Pins come from the bindings a target component exposes, and services from the provider interface
 * of a source component, probed one service interface at a time. Nothing is cached: each call asks
 * again, so the answers follow the current state of the component. Missing links, components or
 * providers give an empty or zero result instead of an error.
 */
#include "zephse/bindings/ZEPHSE.Bindings.EditorUtils.h"

#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Bindings.h"

namespace {

// Returns an empty pointer both for null and for a component that is no provider, so callers need
// only one test.
IPtr<IZSEBindingProvider> ProviderOf(TComponent* Component) {
  IPtr<IZSEBindingProvider> provider;
  if (Component) Supports(Component, provider);
  return provider;
}

// Asks for the service only to learn whether it exists; the reference is dropped on return.
template <InterfaceType I>
bool Offers(IZSEBindingProvider* Provider, const String& Name) {
  IPtr<I> service;
  return GetBindingService<I>(Provider, Name, service);
}

}  // namespace

// The caller owns the list and must free it. A null component, or one without bindings, gives an
// empty list, not null.
TZCLStringList* TZEPHSEBindingPropertyEditorHelper::GetTargetPins(TComponent* Component) {
  auto* list = Create<TZCLStringList>();
  TZSEBindings* bindings = nullptr;
  if (Component && TryGetBindings(Component, bindings) && bindings)
    bindings->EnumPins([&](const String& Name, Integer Flags) {
      // The object slot holds the pin's flags as a number, not a pointer: flags of 5 are stored as
      // the pointer value 5. Nothing may dereference or free these entries. GetTargetPinFlags
      // casts them back the same way.
      list->AddObject(Name, reinterpret_cast<TObject*>(static_cast<NativeInt>(Flags)));
    });
  list->Sort();
  return list;
}

// Builds the full pin list for each call and searches it by name, ignoring case. A pin that the
// component no longer has gives 0, just like a pin without flags.
Integer TZEPHSEBindingPropertyEditorHelper::GetTargetPinFlags(TZCLBindingSurfaceLink* Link) {
  if (!Link || !Link->GetTargetObject() || !Link->GetTargetProperty()) return 0;
  TZCLStringList* pins = GetTargetPins(Link->GetTargetObject()->GetComponent());
  Integer flags = 0;
  const String& name = Link->GetTargetProperty()->GetCaption();
  for (Integer i = 0; i < pins->GetCount(); ++i)
    if (SameText(pins->GetStrings(i), name)) {
      flags = Integer(reinterpret_cast<NativeInt>(pins->GetObjects(i)));
      break;
    }
  Free(pins);
  return flags;
}

// The result is a set, since one service name can answer to several interfaces. An empty set means
// no provider or no known interface for that name.
TZEPHSEServiceCapabilities TZEPHSEBindingPropertyEditorHelper::GetServiceCapabilities(TComponent* Provider,
                                                                                      const String& ServiceName) {
  TZEPHSEServiceCapabilities result;
  IPtr<IZSEBindingProvider> provider = ProviderOf(Provider);
  if (!provider) return result;
  IZSEBindingProvider* p = provider.get();
  const String& n = ServiceName;
  if (Offers<IZSEBindingServiceAction>(p, n) || Offers<IZSEBindingServiceActionEqualizer>(p, n))
    result.Include(scAction);
  // A scroll service counts as a slider as well, so a check for scActionSlider covers both kinds.
  if (Offers<IZSEBindingServiceActionScroll>(p, n))
    result += TZEPHSEServiceCapabilities{scActionSlider, scActionScroll};
  if (Offers<IZSEBindingServiceActionSlider>(p, n)) result.Include(scActionSlider);
  if (Offers<IZSEBindingServiceAccessibility>(p, n)) result.Include(scAccessibility);
  if (Offers<IZSEBindingServiceEvent>(p, n)) result.Include(scEvent);
  if (Offers<IZSEBindingServiceDataInteger>(p, n)) result.Include(scDataInteger);
  if (Offers<IZSEBindingServiceDataBoolean>(p, n)) result.Include(scDataBoolean);
  if (Offers<IZSEBindingServiceDataRegion>(p, n)) result.Include(scDataRegion);
  if (Offers<IZSEBindingServiceDataRange>(p, n)) result.Include(scDataRange);
  if (Offers<IZSEBindingServiceRating>(p, n)) result.Include(scRating);
  if (Offers<IZSEBindingServiceDataText>(p, n)) result.Include(scDataText);
  if (Offers<IZSEBindingServiceDataTextEx>(p, n)) result.Include(scDataTextEx);
  if (Offers<IZSEBindingServiceImage>(p, n)) result.Include(scImage);
  if (Offers<IZSEBindingServiceHint>(p, n)) result.Include(scHint);
  if (Offers<IZSEBindingServiceMenu>(p, n)) result.Include(scMenu);
  if (Offers<IZSEBindingServiceTabControl>(p, n)) result.Include(scTabControl);
  if (Offers<IZSEBindingServiceSearchEdit>(p, n)) result.Include(scSearchEdit);
  return result;
}

// The capability's value is the index into the table, so the lines must stay in the order of the
// enumeration. A new capability needs its line at the matching place.
const Char* TZEPHSEBindingPropertyEditorHelper::CapabilityHintLine(TZEPHSEServiceCapability Capability) {
  static const Char* const Lines[] = {u"+ Action",        u"+ Action: Slider", u"+ Action: Scroll",
                                      u"+ Accessibility", u"+ Event",          u"+ Data: Integer",
                                      u"+ Data: Boolean", u"+ Data: Text",     u"+ Data: Text (Formatting supported)",
                                      u"+ Data: Image",   u"+ Hint",           u"+ ContextMenu",
                                      u"+ TabControl",    u"+ SearchEdit",     u"+ Data: Region",
                                      u"+ Data: Rating",  u"+ Data: Ranges"};
  return Lines[Capability];
}

// Adds one line per capability in enumeration order below the heading. A service that offers only
// scrolling gets two, "+ Action: Slider" and "+ Action: Scroll", because GetServiceCapabilities
// includes both.
String TZEPHSEBindingPropertyEditorHelper::GetServiceHint(TComponent* Provider, const String& ServiceName) {
  String hint = ZEPHSEMessagePart(23, 0, u"Capabilities:|Expression:|Template:");
  const TZEPHSEServiceCapabilities capabilities = GetServiceCapabilities(Provider, ServiceName);
  for (Integer bit = scAction; bit <= scDataRange; ++bit)
    if (capabilities.Contains(TZEPHSEServiceCapability(bit)))
      hint += String(u"\r\n") + CapabilityHintLine(TZEPHSEServiceCapability(bit));
  return hint;
}

bool TZEPHSEBindingPropertyEditorHelper::GetScrollDelta(TZCLBindingSurfaceLink* Link, Double& Value) {
  // Only action pins have a scroll step. This test also covers a null link, for which the flags
  // are 0, so Link can be used freely below.
  if ((GetTargetPinFlags(Link) & BindingPinFlagAction) == 0) return false;
  if (!Link->GetSourceObject() || !Link->GetSourceProperty()) return false;
  IPtr<IZSEBindingProvider> provider = ProviderOf(Link->GetSourceObject()->GetComponent());
  if (!provider) return false;
  const String& name = Link->GetSourceProperty()->GetCaption();
  // The slider is asked first, and its step wins when a service offers both interfaces. On false,
  // Value keeps what the caller put there.
  IPtr<IZSEBindingServiceActionSlider> slider;
  if (GetBindingService<IZSEBindingServiceActionSlider>(provider.get(), name, slider)) {
    Value = Double(slider->GetStep());
    return true;
  }
  IPtr<IZSEBindingServiceActionScroll> scroll;
  if (GetBindingService<IZSEBindingServiceActionScroll>(provider.get(), name, scroll)) {
    // GetScrollInfo fills all five values, of which only the step is used.
    Integer max = 0, min = 0, page = 0, step = 0, position = 0;
    scroll->GetScrollInfo(max, min, page, step, position);
    Value = Double(step);
    return true;
  }
  return false;
}
