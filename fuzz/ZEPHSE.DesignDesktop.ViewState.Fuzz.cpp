// The guidelines of a project's view state ("SkinEditor"/"view"/"guidelines"): any XML loads
// into the store; every line gets bounds inside the clamped range, and saving then loading again
// gives the same lists.

#include <cstddef>
#include <cstdint>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"

namespace {

// Fixed answers in place of an editor window. Scroll position, origin and client size each differ
// between the axes, so mixing up X and Y in a calculation would alter its result.
struct THost : TZEPHSEGuidelinesHost {
  Integer Dpi = 480;
  Integer GuidelinesZoomDPI() override { return Dpi; }
  TPoint GuidelinesScrollPos() override { return TPoint(7, 9); }
  TPoint GuidelinesReferenceOrigin() override { return TPoint(-50, 30); }
  TSize GuidelinesClientSize() override { return TSize(640, 480); }
  void GuidelinesInvalidate(const TRect&) override {}
  TPoint GuidelinesClientToScreen(const TPoint& P) override { return P; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The static runs the unit initialisation on the first input only; the comma operator then
  // supplies the value true.
  static const bool initialized = (InitializeUnits(RtlUnits()), true);
  (void)initialized;
  TBytesStream input(TBytes(Data, Data + Size));
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  TZCLXMLDocument* saved = Create<TZCLXMLDocument>();
  // Both stores receive a pointer to this stack object, so they are freed before the function
  // returns.
  THost host;
  auto* store = Create<TZEPHSEDesignDesktopGuidelines>(&host);
  auto* back = Create<TZEPHSEDesignDesktopGuidelines>(&host);
  // An exception anywhere in here skips the remaining steps but still reaches the frees below. A
  // failed comparison traps instead of throwing, so the handler cannot swallow it.
  try {
    doc->LoadFromStream(&input);
    TZCLXMLNode* view = doc->FindNodeByPath({u"SkinEditor", u"view"}, true);
    store->SelectForm(u"Main");
    store->LoadFromXML(view->FindNode(u"guidelines"));
    for (Integer i = 0; i < store->GetCount(); ++i) {
      TZEPHSEDesignDesktopFormGuidelines* list = store->GetList(i);
      for (Integer j = 0; j < list->GetCount(); ++j) {
        TZEPHSEDesignDesktopFormGuideline* g = list->GetItem(j);
        g->UpdateBounds();
        (void)g->ToString();
        (void)g->HitTest(TPoint(10, 10));
        // Saving happens after this write, so the round trip compares the offsets it leaves
        // behind, not those first read.
        g->SetPosition(g->GetPosition());
      }
    }
    TZCLXMLNode* root = saved->Add(u"guidelines");
    store->SaveToXML(root);
    back->LoadFromXML(root);
    for (Integer i = 0; i < store->GetCount(); ++i) {
      TZEPHSEDesignDesktopFormGuidelines* list = store->GetList(i);
      // An empty list has no lines to compare, and its absence from the reloaded store is
      // accepted.
      if (list->GetCount() == 0) continue;
      TZEPHSEDesignDesktopFormGuidelines* other = back->Find(list->GetFormName());
      // The null test must precede the count call. Equal counts then let one index serve both
      // lists below, which also requires the lines to come back in the same order.
      if (!other || other->GetCount() != list->GetCount()) __builtin_trap();
      for (Integer j = 0; j < list->GetCount(); ++j)
        if (other->GetItem(j)->GetOffset() != list->GetItem(j)->GetOffset() ||
            other->GetItem(j)->GetVertical() != list->GetItem(j)->GetVertical())
          __builtin_trap();
    }
  } catch (const Exception&) {
    // Binary XML raises its errors.
  }
  Free(back);
  Free(store);
  Free(saved);
  Free(doc);
  return 0;
}
