/*
 * Tests the common base of the plugin UI wrappers: placement, constraints, parents, input events,
 * painting, mapped properties and the answers after a control has been freed. TTestWinWrapper puts
 * a wrapper over a bare control, and TTestEvents plays the plugin, recording what arrives and
 * answering with a preset value. The PluginGuiTest fixture shows a form and builds wrappers on it
 * that report to that one handler. The last tests need no form: they load icons from streams and
 * follow the application's colour schema, which is shared state and is put back at the end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "os/OS.Codecs.h"
#include "os/OS.Gdi.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Menus.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"
#include "zeph/pluginui/ZEPH.Core.UI.h"

namespace {
struct TFree {
  void operator()(TObject* Obj) const { Free(Obj); }
};
// Owns an object made with Create and gives it back through Free instead of delete.
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

// A windowed wrapper over a plain ZCL control.
class TTestWinWrapper : public TZEPHUIWinControl {
  ZCL_CLASS(TTestWinWrapper, TZEPHUIWinControl)
 public:
  using TZEPHUIWinControl::TZEPHUIWinControl;

 protected:
  // The wrapper gets its component from this method, so overriding it is all that is needed to put
  // the wrapper code over a bare control.
  TComponent* CreateComponent(TComponent* Owner) override { return Create<TZCLCustomControl>(Owner); }
};

// The plugin's events handler: records what arrives and answers as told.
class TTestEvents : public TInterfacedObject,
                    public IZEPHUIMouseWheelEvents,
                    public IZEPHUIMouseEvents,
                    public IZEPHUIPopupEvents,
                    public IZEPHUIDrawEvents {
  ZCL_CLASS(TTestEvents, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHUIMouseWheelEvents, IZEPHUIMouseEvents, IZEPHUIPopupEvents, IZEPHUIDrawEvents)
 public:
  // Returned from both the wheel and the context popup handler; nonzero means handled.
  LongBool Answer = 0;
  // Starts at -1, which no combination of the modifier bits gives, so an event that never arrived
  // shows up.
  Integer LastModifiers = -1;
  TPoint LastPos;
  Integer Paints = 0;
  TColor PaintColor = clRed;

  LongBool OnMouseWheel(IInterface*, Integer, Integer X, Integer Y, Integer Modifiers) override {
    LastPos = TPoint(X, Y);
    LastModifiers = Modifiers;
    return Answer;
  }
  void OnMouseDoubleClick(IInterface*, Integer, Integer, Integer, Integer) override {}
  void OnMouseDown(IInterface*, Integer, Integer X, Integer Y, Integer Modifiers) override {
    LastPos = TPoint(X, Y);
    LastModifiers = Modifiers;
  }
  void OnMouseLeave(IInterface*) override {}
  void OnMouseMove(IInterface*, Integer, Integer, Integer) override {}
  void OnMouseUp(IInterface*, Integer, Integer, Integer, Integer) override {}
  LongBool OnContextPopup(IInterface*, Integer, Integer) override { return Answer; }
  void OnPaint(IInterface*, HDC DC, const TRect& Rect) override {
    ++Paints;
    auto* canvas = Create<TCanvas>();
    canvas->SetHandle(DC);
    canvas->GetBrush()->SetColor(PaintColor);
    canvas->FillRect(Rect);
    // The DC belongs to whoever asked for the paint, so the canvas lets go of it before being
    // freed.
    canvas->SetHandle(nullptr);
    Free(canvas);
  }
};

class PluginGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 300);
    // Without a border the client area fills the whole form, and no frame shifts the controls.
    Form->SetBorderStyle(bsNone);
    Events = IPtr<TTestEvents>(Create<TTestEvents>());
    Form->Show();
  }
  // Members are destroyed in reverse order, which would drop Events before Form. Ending the form
  // here takes down its controls while the handler is still held.
  void TearDown() override { Form.reset(); }

  // Builds a wrapper of class W that reports to Events. The form owns the component unless another
  // owner is given, so a test may drop the wrapper without freeing the control itself.
  template <class W>
  IPtr<W> NewWrapper(TComponent* Owner = nullptr) {
    return IPtr<W>(Create<W>(static_cast<IInterface*>(static_cast<IZEPHUIMouseEvents*>(Events.get())),
                             Owner ? Owner : Form.get()));
  }
  // A windowed wrapper placed on the form.
  IPtr<TTestWinWrapper> NewHost() {
    auto host = NewWrapper<TTestWinWrapper>();
    host->AsControl()->SetParent(Form.get());
    host->AsControl()->SetBounds(0, 0, 200, 150);
    return host;
  }

  TOwned<TForm> Form;
  IPtr<TTestEvents> Events;
};

// Returns all 32 bits, alpha on top. Callers that care only about the colour mask with 0xFFFFFF,
// while an untouched pixel compares as a plain 0.
uint32_t PixelAt(TZCLDib& Dib, Integer X, Integer Y) {
  Dib.BeginAccess();
  const uint32_t p = reinterpret_cast<uint32_t*>(Dib.GetColors())[Dib.CoordToIndex(X, Y)];
  Dib.EndAccess();
  return p;
}
}  // namespace

TEST_F(PluginGuiTest, PlacementScalesToTheControlsDPIAndBack) {
  auto host = NewHost();
  auto box = NewWrapper<TZEPHUIPaintBoxControl>();
  box->AsControl()->SetParent(host->AsWinControl());
  // The box already sits on the form through its host, so it is scaled along with it, by 144 / 96
  // = 1.5.
  Form->ScaleForPPI(144);
  ASSERT_EQ(box->GetDPI(), 144);

  TZEPHUIPlacement p{};
  p.Alignment = 0;
  // The rectangle serves as four flags: left, right and bottom are set, and top is 0, so akTop is
  // missing from the set read below.
  p.Anchors = TRect(1, 0, 1, 1);
  p.Bounds = TRect(10, 10, 110, 60);
  p.AlignmentMargins = TRect(2, 2, 2, 2);
  ASSERT_EQ(box->SetPlacement(p), S_OK);
  // Each edge is multiplied by 1.5: 10 becomes 15, 110 becomes 165 and 60 becomes 90.
  EXPECT_EQ(box->AsControl()->GetBoundsRect(), TRect(15, 15, 165, 90));
  EXPECT_EQ(box->AsControl()->GetAnchors(), (TAnchors{akLeft, akRight, akBottom}));

  TZEPHUIPlacement back{};
  ASSERT_EQ(box->GetPlacement(back), S_OK);
  // Reading divides by 1.5 again. These values survive the round trip exactly, as the margins go
  // from 2 to 3 and back to 2.
  EXPECT_EQ(back.Bounds, p.Bounds);
  EXPECT_EQ(back.Anchors, p.Anchors);
  EXPECT_EQ(back.AlignmentMargins, p.AlignmentMargins);

  // A DPI-aware plugin works in physical pixels.
  box->SetDPIAware(1);
  // The flag goes in as 1 and reads back as -1, so test it against 0 and not against 1.
  EXPECT_EQ(box->GetDPIAware(), -1);
  ASSERT_EQ(box->SetPlacement(p), S_OK);
  // The same placement is now taken as it stands, without the factor 1.5.
  EXPECT_EQ(box->AsControl()->GetBoundsRect(), TRect(10, 10, 110, 60));
}

TEST_F(PluginGuiTest, ConstraintsClearTheMinimaFirst) {
  auto host = NewHost();
  TSizeConstraints* c = host->AsControl()->GetConstraints();
  // The old maximum of 50 lies below the new minimum width of 100. Limits that are applied one at
  // a time can clash with those still in force, so the order inside SetPlacementConstraints
  // matters.
  c->SetMaxWidth(50);
  // The fields run maximum height, maximum width, minimum height, minimum width.
  const TZEPHUIPlacementConstraints wanted{300, 200, 20, 100};
  ASSERT_EQ(host->SetPlacementConstraints(wanted), S_OK);
  TZEPHUIPlacementConstraints got{};
  ASSERT_EQ(host->GetPlacementConstraints(got), S_OK);
  EXPECT_EQ(got.MaxHeight, 300);
  EXPECT_EQ(got.MaxWidth, 200);
  EXPECT_EQ(got.MinHeight, 20);
  EXPECT_EQ(got.MinWidth, 100);
}

TEST_F(PluginGuiTest, ReparentingMovesTheWrapperBetweenChildLists) {
  auto first = NewHost();
  auto second = NewHost();
  auto child = NewWrapper<TTestWinWrapper>();
  IZEPHUIWinControl* firstIntf = first.get();
  IZEPHUIWinControl* secondIntf = second.get();

  ASSERT_EQ(child->SetValueAsObject(ZEPH_UI_PROP_PARENT, firstIntf), S_OK);
  EXPECT_EQ(first->GetControlCount(), 1);
  ASSERT_EQ(child->SetValueAsObject(ZEPH_UI_PROP_PARENT, secondIntf), S_OK);
  // The first parent must drop the child from its list, otherwise the child would be counted under
  // both.
  EXPECT_EQ(first->GetControlCount(), 0);
  EXPECT_EQ(second->GetControlCount(), 1);
  EXPECT_EQ(child->AsControl()->GetParent(), second->AsWinControl());

  // The same parent or nothing changes nothing.
  ASSERT_EQ(child->SetValueAsObject(ZEPH_UI_PROP_PARENT, secondIntf), S_OK);
  ASSERT_EQ(child->SetValueAsObject(ZEPH_UI_PROP_PARENT, nullptr), S_OK);
  EXPECT_EQ(second->GetControlCount(), 1);

  void* obj = nullptr;
  ASSERT_EQ(second->GetControl(0, IIDOf<IZEPHUIControl>(), &obj), S_OK);
  // The adopted temporary ends with this statement and gives the reference straight back.
  IPtr<IZEPHUIControl>::Adopt(static_cast<IZEPHUIControl*>(obj));
  // An index past the end is a bad argument, whereas an existing child that lacks the requested
  // interface gives E_FAIL.
  EXPECT_EQ(second->GetControl(1, IIDOf<IZEPHUIControl>(), &obj), E_INVALIDARG);
  EXPECT_EQ(second->GetControl(0, IIDOf<IZEPHUIImageList>(), &obj), E_FAIL);

  // Reading the parent gives its wrapper.
  ASSERT_EQ(child->GetValueAsObject(ZEPH_UI_PROP_PARENT, IIDOf<IZEPHUIWinControl>(), &obj), S_OK);
  auto parent = IPtr<IZEPHUIWinControl>::Adopt(static_cast<IZEPHUIWinControl*>(obj));
  EXPECT_EQ(parent.get(), secondIntf);
}

TEST_F(PluginGuiTest, InputEventsCarryModifiersAndHandledFlags) {
  auto host = NewHost();
  TControl* control = host->AsControl();
  // Alt is 1, Ctrl 2 and Shift 4, and they add up: the last row gives 1 + 2 + 4 = 7, with the
  // mouse button and double-click states adding nothing.
  const struct {
    TShiftState Shift;
    Integer Modifiers;
  } cases[] = {
      {TShiftState{ssAlt}, 1},
      {TShiftState{ssCtrl}, 2},
      {TShiftState{ssShift}, 4},
      {TShiftState{ssShift, ssCtrl, ssAlt, ssLeft, ssDouble}, 7},
  };
  for (const auto& c : cases) {
    bool handled = false;
    // The control's event is called directly, so the wrapper's handler runs without real mouse
    // input.
    control->OnMouseWheel(control, c.Shift, 120, TPoint(3, 4), handled);
    EXPECT_EQ(Events->LastModifiers, c.Modifiers);
  }

  for (LongBool answer : {0, 1}) {
    Events->Answer = answer;
    bool handled = false;
    control->OnMouseWheel(control, TShiftState{}, -120, TPoint(3, 4), handled);
    // For the wheel the flag follows the plugin's answer, starting from false.
    EXPECT_EQ(handled, answer != 0);
    // A windowed control's popup keeps the flag it had when the plugin answers 0.
    bool popupHandled = true;
    control->OnContextPopup(control, TPoint(1, 1), popupHandled);
    EXPECT_TRUE(popupHandled);
  }
}

TEST_F(PluginGuiTest, PaintToDrawsTheControlAtTheGivenPoint) {
  auto box = NewWrapper<TZEPHUIPaintBoxControl>();
  box->AsControl()->SetParent(Form.get());
  box->AsControl()->SetBounds(0, 0, 10, 8);
  TZCLDib dib(40, 40);
  dib.Reset();
  ASSERT_EQ(box->PaintTo(dib.GetCanvas()->GetHandle(), 5, 7), S_OK);
  EXPECT_EQ(Events->Paints, 1);
  EXPECT_EQ(PixelAt(dib, 5, 7) & 0xFFFFFF, 0xFF0000u);
  // A 10 x 8 box drawn at (5, 7) covers x 5 to 14 and y 7 to 14, so this is its last pixel. The
  // three checks that follow look just left, right and below.
  EXPECT_EQ(PixelAt(dib, 14, 14) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(PixelAt(dib, 4, 7), 0u);
  EXPECT_EQ(PixelAt(dib, 15, 7), 0u);
  EXPECT_EQ(PixelAt(dib, 5, 15), 0u);
}

TEST_F(PluginGuiTest, FreedControlAnswersHandleErrors) {
  auto host = NewHost();
  // Frees the control under a wrapper that is still held. Calls that return a result code then
  // answer E_HANDLE, and the others fall back to -1, 0 or null.
  Free(host->AsControl());
  TZEPHUIPlacement p{};
  EXPECT_EQ(host->GetPlacement(p), E_HANDLE);
  EXPECT_EQ(host->SetPlacement(p), E_HANDLE);
  EXPECT_EQ(host->Invalidate(), E_HANDLE);
  EXPECT_EQ(host->GetControlCount(), -1);
  EXPECT_EQ(host->HasHandle(), 0);
  EXPECT_EQ(host->GetHandle(), nullptr);
  Integer value = 0;
  EXPECT_EQ(host->GetValueAsInt32(ZEPH_UI_PROP_VISIBLE, value), E_HANDLE);
}

TEST_F(PluginGuiTest, MappedPropertiesReachTheControl) {
  auto host = NewHost();
  ASSERT_EQ(host->SetValueAsInt32(ZEPH_UI_PROP_ENABLED, 0), S_OK);
  EXPECT_FALSE(host->AsControl()->GetEnabled());
  // Preset to -1, so the 0 checked below must have been written by the call.
  Integer value = -1;
  ASSERT_EQ(host->GetValueAsInt32(ZEPH_UI_PROP_FOCUSED, value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(host->GetValueAsInt32(15, value), E_INVALIDARG);
}

TEST_F(PluginGuiTest, PopupMenuPropertyTakesAndGivesTheMenusWrapper) {
  // Registers a general adapter for popup menus, so that GetAdapter and the property can turn the
  // menu into an interface and back.
  TZEPHCoreAdaptersMap::Register(TPopupMenu::StaticClass(), [](TObject* AObject, TStreamOwnership AOwnership) {
    auto* adapter = Create<TZEPHMappedObjectAdapter>(static_cast<TPersistent*>(AObject), AOwnership);
    return IPtr<IInterface>(static_cast<IZEPHPropertyList2*>(adapter));
  });
  auto host = NewHost();
  void* obj = nullptr;
  EXPECT_EQ(host->GetValueAsObject(ZEPH_UI_PROP_POPUP_MENU, IIDOf<IObject>(), &obj), E_INVALIDARG);
  auto* menu = Create<TPopupMenu>(static_cast<TComponent*>(Form.get()));
  IPtr<IInterface> adapter;
  // With soReference the adapter only points at the menu, which stays owned by the form.
  TZEPHCoreAdaptersMap::GetAdapter(adapter, menu, soReference);
  ASSERT_EQ(host->SetValueAsObject(ZEPH_UI_PROP_POPUP_MENU, adapter.get()), S_OK);
  EXPECT_EQ(host->AsControl()->GetPopupMenuComponent(), menu);
  ASSERT_EQ(host->GetValueAsObject(ZEPH_UI_PROP_POPUP_MENU, IIDOf<IObject>(), &obj), S_OK);
  auto given = IPtr<IObject>::Adopt(static_cast<IObject*>(obj));
  EXPECT_EQ(given->GetObject(), menu);

  // Not a menu: refused, the menu stays; empty clears it.
  EXPECT_EQ(host->SetValueAsObject(ZEPH_UI_PROP_POPUP_MENU, static_cast<IZEPHUIControl*>(host.get())), E_UNEXPECTED);
  EXPECT_EQ(host->AsControl()->GetPopupMenuComponent(), menu);
  ASSERT_EQ(host->SetValueAsObject(ZEPH_UI_PROP_POPUP_MENU, nullptr), S_OK);
  EXPECT_EQ(host->AsControl()->GetPopupMenuComponent(), nullptr);
  // The map is reached through static calls and outlives the test, so the factory is taken out
  // again.
  TZEPHCoreAdaptersMap::Unregister(TPopupMenu::StaticClass());
}

// ---- icons ------------------------------------------------------------------------------------------

namespace {
IPtr<IZEPHStream> StreamOf(const std::vector<Byte>& Bytes) {
  IPtr<IZEPHMemoryStream> stream = CoreCreateObject<IZEPHMemoryStream>();
  // An empty vector may have a null data pointer, so nothing is written for it.
  if (!Bytes.empty()) stream->Write(Bytes.data(), static_cast<Integer>(Bytes.size()), nullptr);
  // Writing leaves the position at the end; without going back to the start a reader would find no
  // data.
  stream->Seek(0, 0);
  return stream;
}
}  // namespace

TEST(PluginGuiIcons, StreamsBecomeIconsAndOtherObjectsAreRefused) {
  // Opaque green, with a width and height that differ, so swapped dimensions would show.
  std::vector<uint32_t> pixels(12 * 10, 0xFF00FF00u);
  auto icon = TOwned<TIcon>(Create<TIcon>());
  ASSERT_EQ(LoadIconFromObject(icon.get(), StreamOf(EncodePng(pixels.data(), 12, 10, false)).get()), S_OK);
  EXPECT_EQ(icon->GetWidth(), 12);
  EXPECT_EQ(icon->GetHeight(), 10);

  // An icon stream loads as an icon.
  auto copy = TOwned<TIcon>(Create<TIcon>());
  auto saved = TOwned<TMemoryStream>(Create<TMemoryStream>());
  icon->SaveToStream(*saved);
  // Copies the saved icon out of the stream's memory, from its first byte up to its size.
  std::vector<Byte> bytes(static_cast<const Byte*>(saved->GetMemory()),
                          static_cast<const Byte*>(saved->GetMemory()) + saved->GetSize());
  ASSERT_EQ(LoadIconFromObject(copy.get(), StreamOf(bytes).get()), S_OK);
  EXPECT_EQ(copy->GetWidth(), 12);

  // Four bytes that form no image are a failure of the content, and the icon loaded before
  // survives it. An object that is no stream at all is a bad argument instead.
  EXPECT_EQ(LoadIconFromObject(copy.get(), StreamOf({1, 2, 3, 4}).get()), E_UNEXPECTED);
  EXPECT_EQ(copy->GetWidth(), 12);  // kept
  EXPECT_EQ(LoadIconFromObject(copy.get(), MakePluginString(u"x").get()), E_INVALIDARG);
}

TEST(PluginGuiLook, ModeAndColorSchemaFollowTheApplication) {
  IPtr<IZEPHUIMode> mode(Create<TZEPHUIMode>());
  IPtr<IZEPHUIColorSchema> schema(Create<TZEPHUIColorSchema>());
  Integer value = -1;
  ASSERT_EQ(mode->GetValueAsInt32(ZEPH_UI_MODE_COLOR_SCHEMA, value), S_OK);
  EXPECT_EQ(value, 0);
  uint32_t pixels[] = {0xFF808080u, 0xFF00FF00u};
  schema->ApplyToPixels(pixels, 2);  // no schema: untouched
  EXPECT_EQ(pixels[1], 0xFF00FF00u);

  TZCLApplication::SetColorSchema(TZCLColorSchema::Create(170, 100));
  ASSERT_EQ(mode->GetValueAsInt32(ZEPH_UI_MODE_COLOR_SCHEMA, value), S_OK);
  EXPECT_NE(value, 0);
  // Compared as Cardinal, because a colour with a high alpha byte is negative when held in a
  // signed Integer.
  EXPECT_NE(Cardinal(value), 0xFFFF0000u);
  Cardinal red = 0xFFFF0000u;
  schema->ApplyToAlphaColor(red);
  // Pure red passed through the schema gives the very colour the mode reports, so both objects
  // follow the same application setting.
  EXPECT_EQ(red, Cardinal(value));
  schema->ApplyToPixels(pixels, 2);
  EXPECT_NE(pixels[1], 0xFF00FF00u);
  // The schema belongs to the whole application, so the default is restored for the tests that
  // follow.
  TZCLApplication::SetColorSchema(TZCLColorSchema::Default());
  EXPECT_EQ(mode->GetValueAsInt32(99, value), E_NOTIMPL);
}
