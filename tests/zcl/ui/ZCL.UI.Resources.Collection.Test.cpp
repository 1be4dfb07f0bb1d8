/*
 * Checks how resource collections find, hold, list and stream their items. A lookup starts in the
 * collection asked, goes on to its master and ends at the root, and resources that carry an
 * identifier take their value from whatever that lookup returns. Changing the chain notifies
 * listeners, after which references have to be resolved again, by the resource itself or by hand.
 * The root from GetInstance is shared by the fixture's tests, while the other collections are
 * created and freed within a test. The last test builds a root of its own to check how a variant
 * item takes over from its base item.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "os/OS.Input.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.StringList.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"

namespace {

// A slot as a style holds it: resolved through the collection, counting its changes.
class TSlotOwner : public TZCLUnknownObject, public IZCLResourceProvider, public IZCLResourceChangeListener {
  ZCL_CLASS(TSlotOwner, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLResourceProvider, IZCLResourceChangeListener)
 public:
  TZCLCustomResourceCollection* Collection = nullptr;
  Integer Changes = 0;
  // Without a collection the lookup goes straight to the root, so a slot can resolve before
  // Collection is set.
  TZCLResource* GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) override {
    return Collection ? Collection->GetResource(ID, ResourceClass, Sender)
                      : TZCLRootResourceCollection::GetResource(ID, ResourceClass, Sender);
  }
  void ResourceChanged(TObject*, TZCLResource*) override { ++Changes; }
};

// Add returns the new resource itself, where AddItem returns the collection item around it. The
// cast holds because the class passed in is the colour class.
TZCLResourceColor* AddColor(TZCLCustomResourceCollection* C, const String& ID, TAlphaColor Value) {
  auto* r = static_cast<TZCLResourceColor*>(C->GetItems()->Add(ID, TZCLResourceColor::StaticClass()));
  r->SetValue(Value);
  return r;
}

class ResourceCollections : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = TZCLRootResourceCollection::GetInstance();
    ASSERT_NE(Root, nullptr);
    // The root outlives a single test, and adding an identifier twice makes a second item, so the
    // colour is added just once.
    if (!Root->GetItems()->FindItem(u"Test.Colors.Text")) AddColor(Root, u"Test.Colors.Text", claBlack);
  }
  TZCLCustomResourceCollection* Root = nullptr;
};

TEST_F(ResourceCollections, LookupOrderMasterChainAndFallBack) {
  auto* own = Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr));
  auto* master = Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr));
  AddColor(master, u"Test.Colors.Text", claNavy);

  TSlotOwner owner;
  owner.Collection = own;
  own->ListenerAdd(&owner);
  // The slot asks its owner for resources, so owner and the collection behind it must outlive the
  // slot.
  std::unique_ptr<TZCLResourceColor> slot(Create<TZCLResourceColor>(static_cast<TObject*>(&owner)));
  slot->InitializeAsRef(u"Test.Colors.Text", true);
  EXPECT_EQ(slot->GetValue(), claBlack);  // from the root

  owner.Changes = 0;
  own->SetMasterCollection(master);
  EXPECT_EQ(owner.Changes, 1);  // the collection's change arrives once
  // The owner merely counts changes and passes nothing on, so the slot is told by hand to resolve
  // again. A slot owned by the collection itself needs no such call.
  slot->RefreshReferenceNow();
  EXPECT_EQ(slot->GetValue(), claNavy);

  // An item referring to its own identifier finds it further up the chain, never itself.
  auto* self =
      static_cast<TZCLResourceColor*>(own->GetItems()->Add(u"Test.Colors.Text", TZCLResourceColor::StaticClass()));
  self->SetID(u"Test.Colors.Text");
  EXPECT_EQ(self->GetReference(),
            master->GetItems()->FindResource(u"Test.Colors.Text", TZCLResourceColor::StaticClass()));
  slot->RefreshReferenceNow();
  // The slot now finds the collection's own item first. That item refers on to the master's, so
  // navy arrives over two links.
  EXPECT_EQ(slot->GetReference(), self);
  EXPECT_EQ(slot->GetValue(), claNavy);

  Free(master);  // the own item and the slot fall back to the root
  // A collection drops its pointer to a master that is freed, so the next lookup skips it and goes
  // on to the root.
  EXPECT_EQ(own->GetMasterCollection(), nullptr);
  slot->RefreshReferenceNow();
  EXPECT_EQ(slot->GetValue(), claBlack);

  // A font slot does not take a colour item.
  EXPECT_EQ(own->GetResource(u"Test.Colors.Text", TZCLResourceFont::StaticClass(), nullptr), nullptr);
  // The order matters: the listener leaves while the collection still exists, and the slot goes
  // before the collection it resolves through.
  own->ListenerRemove(&owner);
  slot.reset();
  Free(own);
}

// A resource owned by a collection listens to it for as long as it lives; its other owners are
// not notifiers and are not asked.
TEST_F(ResourceCollections, OwnedResourcesListenToTheirCollection) {
  TOwned<TZCLResourceCollection> own(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  TOwned<TZCLResourceCollection> master(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  AddColor(master.get(), u"Test.Colors.Text", claNavy);
  std::unique_ptr<TZCLResourceColor> slot(Create<TZCLResourceColor>(static_cast<TObject*>(own.get())));
  slot->InitializeAsRef(u"Test.Colors.Text", true);
  EXPECT_EQ(slot->GetValue(), claBlack);  // from the root
  own->SetMasterCollection(master.get());  // resolved again on the collection's word alone
  EXPECT_EQ(slot->GetValue(), claNavy);
  std::unique_ptr<TZCLResourceColor> part(Create<TZCLResourceColor>(static_cast<TObject*>(slot.get())));
  // Both resources are freed before the next change is sent, so a listener left registered would
  // be called after its end.
  part.reset();
  slot.reset();
  own->SetMasterCollection(nullptr);  // reaches neither any more
}

TEST_F(ResourceCollections, ItemsIdentifiersAndClasses) {
  TOwned<TZCLResourceCollection> c(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  TZCLResourceCollectionItems* items = c->GetItems();
  auto* first = items->AddItem(u"A", TZCLResourceInteger::StaticClass());
  auto* second = items->AddItem(u"A", TZCLResourceInteger::StaticClass());
  // Identifiers need not be unique; the item added last answers for a duplicate.
  EXPECT_EQ(items->FindItem(u"A"), second);
  second->SetResourceID(u"B");
  EXPECT_EQ(items->FindItem(u"A"), nullptr);
  // The first item still carries A, yet the lookup lost that identifier when the second item was
  // renamed. Changing the identifier away and back enters it again.
  first->SetResourceID(u"");
  first->SetResourceID(u"A");
  EXPECT_EQ(items->FindItem(u"A"), first);
  // Identifiers are matched with regard to case.
  EXPECT_EQ(items->FindItem(u"a"), nullptr);

  first->SetResourceClassName(u"Color");
  // Naming another class replaces the integer resource inside the item with a colour; the item and
  // its identifier stay.
  EXPECT_TRUE(first->GetItemResource()->InheritsFrom(TZCLResourceColor::StaticClass()));
  EXPECT_EQ(first->GetDisplayName(), u"Color - A");
  first->SetDescription(u"Text colour");
  // The display name is the type name followed by the description, or by the identifier while
  // there is no description.
  EXPECT_EQ(first->GetDisplayName(), u"Color - Text colour");
  try {
    // A class that is not a resource is refused with an exception before the item loses the
    // resource it has.
    first->SetResourceClassName(u"TZCLResourceCollection");
    FAIL();
  } catch (const EInvalidCast& e) {
    EXPECT_EQ(e.GetMessage(), u"The TZCLResourceCollection is not valid resource");
  }
  EXPECT_NE(first->GetItemResource(), nullptr);  // unchanged
  first->SetResourceClassName(u"");
  EXPECT_EQ(first->GetDisplayName(), u"<empty>");
}

// The editors' drop-downs list the IDs of one class (descendants included) in logical order,
// each with its resource; a string list of the platform gets the same order.
TEST_F(ResourceCollections, ResourceIDsForDropDownsSortLogically) {
  TOwned<TZCLResourceCollection> c(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  for (const char16_t* id : {u"Skin.Colors.Item10", u"Skin.Fonts.Title", u"Skin.Colors.item2", u"Skin.Colors.Item1"})
    c->GetItems()->AddItem(id, String(id).find(u"Fonts") != String::npos
                                   ? TZCLResourceClass(TZCLResourceFont::StaticClass())
                                   : TZCLResourceClass(TZCLResourceColor::StaticClass()));
  // Digits compare as numbers and case is ignored. Plain character order would give Item1, Item10,
  // item2.
  const std::vector<String> colors{u"Skin.Colors.Item1", u"Skin.Colors.item2", u"Skin.Colors.Item10"};
  TObjectHolder<TZCLStringList> list(Create<TZCLStringList>());
  c->EnumResources(TZCLResourceColor::StaticClass(), list.Get());
  ASSERT_EQ(list->GetCount(), 3);
  TObjectHolder<TStringList> strings(Create<TStringList>());
  strings->Add(u"<none>");
  c->EnumResources(TZCLResourceColor::StaticClass(), strings.Get());
  // Listing appends to what the list holds: the entry added above plus three colours. That is why
  // the indexes below are shifted by one.
  ASSERT_EQ(strings->GetCount(), 4);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(list->GetStrings(i), colors[i]);
    EXPECT_EQ(list->GetObjects(i), c->GetItems()->FindItem(colors[i])->GetItemResource());
    EXPECT_EQ(strings->GetStrings(i + 1), colors[i]);
    EXPECT_EQ(strings->GetObjects(i + 1), list->GetObjects(i));
  }
  list->Clear();
  // A null class means no filter, so the font item is listed too, after the three colours.
  c->EnumResources(nullptr, list.Get());  // every item with a resource
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetStrings(3), u"Skin.Fonts.Title");
}

TEST_F(ResourceCollections, RootInstallsTheProgramsCursors) {
  ASSERT_NE(Screen, nullptr);
  // System cursors by number, and the program's own drawn ones with their hot spot at the tip.
  EXPECT_EQ(GetCursorId(Screen->GetCursors(crHandPoint)), IDC_HAND);
  EXPECT_EQ(GetCursorId(Screen->GetCursors(crNoDrop)), IDC_NO);
  EXPECT_EQ(GetCursorId(Screen->GetCursors(crVSplit)), IDC_SIZENS);
  // These three are images rather than system cursors, so the picture is checked instead of a
  // number.
  for (TCursor own : {crDrag, crDragLink, crDragRemove}) {
    TCursorImage image;
    ASSERT_TRUE(GetCursorImage(Screen->GetCursors(own), image)) << own;
    EXPECT_EQ(image.Width, 32);
    EXPECT_EQ(image.HotX, 0);
    // The top byte of a pixel is its alpha. The first pixel is the top left corner, so an opaque
    // one shows the tip is drawn where the hot spot lies.
    EXPECT_EQ(image.Pixels[0] >> 24, 255u) << own;
  }
  EXPECT_EQ(LoadCursorFromResource(u"NO_SUCH_CURSOR"), nullptr);
}

// The collection goes from component to binary form to text and is then loaded into a second
// collection. Named colours, plain colour values, references and margins each have an item here.
TEST_F(ResourceCollections, StreamsInTextForm) {
  TOwned<TZCLResourceCollection> c(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  AddColor(c.get(), u"Labels.Colors.Text", 0xFF102030);
  auto* ref =
      static_cast<TZCLResourceColor*>(c->GetItems()->Add(u"Labels.Colors.Ref", TZCLResourceColor::StaticClass()));
  ref->SetID(u"Labels.Colors.Text");
  auto* m = static_cast<TZCLResourceMargins*>(
      c->GetItems()->Add(u"Popup.Margins.Borders", TZCLResourceMargins::StaticClass()));
  m->SetAll(2);
  AddColor(c.get(), u"Labels.Colors.Named", claWhitesmoke);

  TMemoryStream binary;
  WriteComponent(&binary, c.get());
  // Writing leaves the position at the end of the stream; without going back to 0 the conversion
  // would find nothing to read. The text stream is set back below for the same reason.
  binary.SetPosition(0);
  TMemoryStream text;
  ObjectBinaryToText(&binary, &text);
  // The length is passed because the stream's memory is not a terminated string.
  const std::string form(static_cast<const char*>(text.GetMemory()), static_cast<size_t>(text.GetSize()));
  // A colour with a known name is written by name, any other as x and eight hex digits, alpha
  // first.
  EXPECT_NE(form.find("Resource.Value = claWhitesmoke\n"), std::string::npos) << form;
  EXPECT_NE(form.find("Resource.Value = xFF102030\n"), std::string::npos) << form;
  text.SetPosition(0);

  TOwned<TZCLResourceCollection> back(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  back->LoadFromStream(&text);
  ASSERT_EQ(back->GetItems()->GetCount(), 4);
  auto* named = static_cast<TZCLResourceColor*>(
      back->GetItems()->FindResource(u"Labels.Colors.Named", TZCLResourceColor::StaticClass()));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetValue(), claWhitesmoke);
  auto* color = static_cast<TZCLResourceColor*>(
      back->GetItems()->FindResource(u"Labels.Colors.Ref", TZCLResourceColor::StaticClass()));
  ASSERT_NE(color, nullptr);
  // This item was given an identifier and no value, so its colour shows that the reference was
  // streamed and resolves among the loaded items.
  EXPECT_EQ(color->GetValue(), 0xFF102030u);
  auto* margins = static_cast<TZCLResourceMargins*>(
      back->GetItems()->FindResource(u"Popup.Margins.Borders", TZCLResourceMargins::StaticClass()));
  ASSERT_NE(margins, nullptr);
  EXPECT_EQ(margins->GetValueText(), u"2,2,2,2");
}

}  // namespace

namespace {

TEST(DefaultSkinVariants, VariantItemIsReferredToByTheBaseItem) {
  // A separate root is used because its items are cleared, which would otherwise take them from
  // the shared one.
  TOwned<TZCLRootResourceCollectionImpl> root(
      Create<TZCLRootResourceCollectionImpl>(static_cast<TComponent*>(nullptr)));
  auto* items = root->GetItems();
  items->Clear();  // without the built-in skin's variants
  static_cast<TZCLResourceMargins*>(items->Add(u"Popup.Margins.Borders", TZCLResourceMargins::StaticClass()))
      ->SetAll(2);
  static_cast<TZCLResourceMargins*>(items->Add(u"Popup.Margins.Borders.W11", TZCLResourceMargins::StaticClass()))
      ->SetAll(6);
  static_cast<TZCLResourceInteger*>(items->Add(u"Popup.Margins.CornerRadius", TZCLResourceInteger::StaticClass()))
      ->SetValue(0);
  // The suffix is appended to the identifier, and if an item of that name exists the base item is
  // made to refer to it: Popup.Margins.Borders now reads from Popup.Margins.Borders.W11.
  root->ApplyVariant(u"Popup.Margins.Borders", u".W11");
  root->ApplyVariant(u"Popup.Margins.CornerRadius", u".W11");  // no variant: unchanged
  // An unknown base identifier is passed over without an exception.
  root->ApplyVariant(u"Missing", u".W11");
  auto* borders = static_cast<TZCLResourceMargins*>(
      items->FindResource(u"Popup.Margins.Borders", TZCLResourceMargins::StaticClass()));
  EXPECT_EQ(borders->GetID(), u"Popup.Margins.Borders.W11");
  // The base item's own margins were 2; the 6 is read through the reference.
  EXPECT_EQ(borders->GetValueText(), u"6,6,6,6");
  auto* radius = items->FindResource(u"Popup.Margins.CornerRadius", TZCLResourceInteger::StaticClass());
  // An empty identifier means the item refers to nothing and keeps its own value.
  EXPECT_EQ(radius->GetID(), u"");
}

}  // namespace
