/*
 * Checks a skin's context menu: how it saves and loads its items, names new ones, and takes
 * caption, enabled state and click handler from bindings. The fixture keeps the menus under one
 * root component, as a skin would, so that names can be resolved by searching that root. Saving
 * goes from menu to node to text, and the tests compare the text exactly; loading goes the other
 * way, with references resolved in a separate step after the components exist. The binding tests
 * drive items from a TValueSource, whose Set announces each change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProviderTestSupport.h"
#include "rtl/RTL.Streams.h"
#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zse/engine/ZSE.Schema.h"

namespace {

// Gives a node as compact text for comparison. The node is copied into a document of its own, and
// the name is set after Assign so that the element is called x whatever the source was called.
String Xml(TZCLXMLNode* Node) {
  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>(), &Free);
  doc->Add(u"x")->Assign(Node);
  doc->GetNode(0)->SetNodeName(u"x");
  TOwned<TMemoryStream> stream(Create<TMemoryStream>(), &Free);
  doc->SaveToStream(stream.get(), TZCLXMLDocumentFormat::Text(1, false, false));
  const auto* bytes = static_cast<const char*>(stream->GetMemory());
  std::string text(bytes, bytes + stream->GetSize());
  // Cuts off whatever the document writes ahead of the element, so expected texts can begin with
  // <x. If there is no such element, substr throws.
  return UTF8ToString(text.substr(text.find("<x")));
}

// The first element of a document given as UTF-8 text; the document stays with the caller.
TZCLXMLNode* Parse(TZCLXMLDocument* Doc, const std::string& Text) {
  TOwned<TMemoryStream> stream(Create<TMemoryStream>(), &Free);
  stream->WriteBuffer(Text.data(), static_cast<Integer>(Text.size()));
  // Writing leaves the position at the end; loading has to start from the beginning.
  stream->SetPosition(0);
  Doc->LoadFromStream(stream.get());
  return Doc->GetNode(0);
}

template <class T>
T* AddItem(TMenuItem* Parent, TComponent* Owner, const String& Name) {
  // Owner and Parent are separate: the owner is the component the item belongs to, the parent its
  // place in the menu. A nested item such as itmSub has the menu as owner and another item as
  // parent.
  auto* item = Create<T>(Owner);
  item->SetName(Name);
  Parent->Add(item);
  return item;
}

class TRecordingHandler : public TZSEEventHandler {
  ZCL_CLASS(TRecordingHandler, TZSEEventHandler)
 public:
  using TZSEEventHandler::TZSEEventHandler;
  void Execute(TObject* Sender, TPersistent* Arguments) override { Calls.push_back({Sender, Arguments}); }
  std::vector<std::pair<TObject*, TPersistent*>> Calls;
};

// A skin's worth of components: the menu under test and another menu its link item shows.
class CustomContextMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Root owns both menus, so freeing it frees them. The names matter because a link is saved as
    // the name of its menu.
    Menu = Create<TZSECustomContextMenu>(Root.get());
    Menu->SetName(u"mnuMain");
    Other = Create<TZSECustomContextMenu>(Root.get());
    Other->SetName(u"mnuOther");
  }
  String SaveMenu(TZSECustomContextMenu* AMenu) {
    TOwned<TZCLXMLNode> node(Create<TZCLXMLNode>(), &Free);
    TZSESchema schema;
    schema.Save(AMenu, node.get());
    return Xml(node.get());
  }
  TOwned<TComponent> Root{Create<TComponent>(nullptr), &Free};
  TZSECustomContextMenu* Menu = nullptr;
  TZSECustomContextMenu* Other = nullptr;
};

TEST_F(CustomContextMenu, SavesItsOwnFormAndLoadsItBack) {
  auto* play = AddItem<TZSECustomContextMenuItem>(Menu->GetItems(), Menu, u"itmPlay");
  play->SetStoredCaption(u"Play");
  AddItem<TZSECustomContextMenuItem>(play, Menu, u"itmSub")->SetStoredCaption(u"Sub");
  AddItem<TZSECustomContextMenuItem>(Menu->GetItems(), Menu, u"itmBare");
  AddItem<TZSECustomContextMenuItemLink>(Menu->GetItems(), Menu, u"lnkOther")->SetLink(Other);
  // A plain menu item is no custom item: never written.
  auto* plain = Create<TMenuItem>(static_cast<TComponent*>(Menu));
  plain->SetCaption(u"Plain");
  Menu->GetItems()->Add(plain);

  // Items without a stored caption get no properties element, so itmBare closes at once.
  const String items =
      u"<items>"
      u"<item name=\"itmPlay\"><properties><property name=\"Caption\" value=\"Play\"/></properties>"
      u"<items><item name=\"itmSub\"><properties><property name=\"Caption\" value=\"Sub\"/></properties></item>"
      u"</items></item>"
      u"<item name=\"itmBare\"/>"
      u"<link name=\"lnkOther\"><properties><property name=\"Link\" value=\"mnuOther\"/></properties></link>"
      u"</items>";
  // The hint is written only when there is one.
  EXPECT_EQ(SaveMenu(Menu), u"<x><annotations/>" + items + u"</x>");
  Menu->SetHint(u"Tip");
  const String saved = SaveMenu(Menu);
  EXPECT_EQ(saved, u"<x><annotations/>" + items +
                       u"<properties><property name=\"Hint\" value=\"Tip\"/></properties></x>");

  // Into another skin: the link finds its menu by name once the whole skin is read.
  TOwned<TComponent> root2(Create<TComponent>(nullptr), &Free);
  auto* copy = Create<TZSECustomContextMenu>(root2.get());
  copy->SetName(u"mnuMain");
  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>(), &Free);
  TZSESchema schema;
  // The menu the link names does not exist in root2 yet, so loading can only note the name. The
  // same schema object has to do the resolving, after mnuOther has been created.
  schema.Load(copy, Parse(doc.get(), StringToUTF8(saved)));
  auto* other2 = Create<TZSECustomContextMenu>(root2.get());
  other2->SetName(u"mnuOther");
  schema.ResolveReferences([&](const String& Name) { return FindComponentRecursive(root2.get(), Name); });

  ASSERT_EQ(copy->GetItems()->GetCount(), 3);
  EXPECT_EQ(copy->GetHint(), u"Tip");
  auto* link = dynamic_cast<TZSECustomContextMenuItemLink*>(copy->GetItems()->GetItem(2));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetLink(), other2);
  EXPECT_EQ(copy->GetItems()->GetItem(0)->GetCaption(), u"Play");
  EXPECT_EQ(copy->GetItems()->GetItem(0)->GetItem(0)->GetName(), u"itmSub");
  // Saving the copy gives the same text, so nothing was lost or added on the way.
  EXPECT_EQ(SaveMenu(copy), saved);
}

TEST_F(CustomContextMenu, LoadSkipsUnknownNodesAndClearsWhatWasThere) {
  Menu->SetHint(u"Old");
  AddItem<TZSECustomContextMenuItem>(Menu->GetItems(), Menu, u"itmOld");
  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>(), &Free);
  TZSESchema schema;
  // Of the four nodes under items, bogus and separator are passed over, which leaves two. The old
  // item and the old hint go although the text names neither: its only property is Other.
  Menu->Load(Parse(doc.get(),
                   "<x><items><bogus name=\"a\"/><item name=\"itmNew\"/><separator/>"
                   "<link name=\"lnkNew\"><items><item name=\"itmIgnored\"/></items></link></items>"
                   "<properties><property name=\"Other\" value=\"1\"/></properties></x>"),
             &schema);
  ASSERT_EQ(Menu->GetItems()->GetCount(), 2);
  EXPECT_EQ(Menu->GetItems()->GetItem(0)->GetName(), u"itmNew");
  EXPECT_EQ(Menu->GetItems()->GetItem(1)->GetName(), u"lnkNew");
  // A link item has no children of its own.
  EXPECT_EQ(Menu->GetItems()->GetItem(1)->GetCount(), 0);
  EXPECT_EQ(Menu->GetHint(), u"");
}

TEST_F(CustomContextMenu, NewItemsTakeUniqueNames) {
  auto* a = Create<TZSECustomContextMenuItem>(static_cast<TComponent*>(Menu));
  auto* b = Create<TZSECustomContextMenuItem>(static_cast<TComponent*>(Menu));
  auto* l = Create<TZSECustomContextMenuItemLink>(static_cast<TComponent*>(Menu));
  // The first item takes the bare class name and the next one adds 1. The link item has another
  // class, so its name needs no number.
  EXPECT_EQ(a->GetName(), u"CustomContextMenuItem");
  EXPECT_EQ(b->GetName(), u"CustomContextMenuItem1");
  EXPECT_EQ(l->GetName(), u"CustomContextMenuItemLink");
  Free(a);
  Free(b);
  Free(l);
}

TEST_F(CustomContextMenu, CaptionEnabledStateAndClickFollowTheBindings) {
  auto* source = Create<TValueSource>(Root.get());
  source->SetName(u"src");
  source->Set(u"Title", 0, u"From @Lng:Missing;source");
  source->Set(u"Allowed", 1);
  auto* handler = Create<TRecordingHandler>(Root.get());
  handler->SetName(u"hnd");
  auto* item = AddItem<TZSECustomContextMenuItem>(Menu->GetItems(), Menu, u"itmTitle");

  // No caption and no link: empty; a "DisplayValue" link fills it in, a caption wins.
  Menu->RefreshCaptions();
  EXPECT_EQ(item->GetCaption(), u"");
  item->GetBindings()->AddLink(source, u"Title", u"DisplayValue");
  // The announcement made by Set is enough to refresh the caption; RefreshCaptions is not called
  // again.
  source->Set(u"Title", 0, u"Shuffle");
  EXPECT_EQ(item->GetCaption(), u"Shuffle");
  item->SetStoredCaption(u"Fixed");
  EXPECT_EQ(item->GetCaption(), u"Fixed");
  // An empty stored caption counts as none, so the linked text returns.
  item->SetStoredCaption(String());
  EXPECT_EQ(item->GetCaption(), u"Shuffle");

  // A disabled item runs nothing on click; an enabled one runs its handler for the element.
  item->SetOnClickHandler(handler);
  item->GetBindings()->AddLink(source, u"Allowed", u"Accessibility");
  // The source offers an integer and a text but no accessibility service, so the link works from
  // the number: 0 disables the item and 1 enables it.
  source->Set(u"Allowed", 0);
  EXPECT_FALSE(item->GetEnabled());
  item->Click();
  EXPECT_TRUE(handler->Calls.empty());
  source->Set(u"Allowed", 1);
  EXPECT_TRUE(item->GetEnabled());
  // The component the menu was opened for reaches the handler as its Arguments, and the item as
  // Sender.
  Menu->SetPopupComponent(source);
  item->Click();
  ASSERT_EQ(handler->Calls.size(), 1u);
  EXPECT_EQ(handler->Calls[0].first, item);
  EXPECT_EQ(handler->Calls[0].second, source);

  // The handler's destruction clears the reference.
  Free(handler);
  EXPECT_EQ(item->GetOnClickHandler(), nullptr);
  item->Click();
}

// An item that says it is checkable whatever its flags.
class TCheckableItem : public TMenuItem, public IZCLMenuCheckableItem {
  ZCL_CLASS(TCheckableItem, TMenuItem)
  RTL_INTERFACES(TMenuItem, IZCLMenuCheckableItem)
 public:
  using TMenuItem::TMenuItem;
};

TEST_F(CustomContextMenu, AnItemWhoseStateIsLinkedIsNotCheckableOnItsOwn) {
  auto* checkable = AddItem<TCheckableItem>(Menu->GetItems(), Menu, u"itmCheckable");
  // Shows that the interface alone is enough for MenuItemIsCheckable, which gives the refusal
  // below its meaning.
  EXPECT_TRUE(MenuItemIsCheckable(checkable));
  auto* item = AddItem<TZSECustomContextMenuItem>(Menu->GetItems(), Menu, u"itmState");
  EXPECT_FALSE(MenuItemIsCheckable(item));
  // The link is made by name, and no such provider exists in this test: having a link to State is
  // what counts, not whether it resolves.
  item->GetBindings()->AddLink(u"prvPlayerState", u"Shuffle", u"State");
  EXPECT_EQ(item->QueryInterface(IIDOf<IZCLMenuCheckableItem>(), nullptr), E_NOINTERFACE);
  EXPECT_FALSE(MenuItemIsCheckable(item));
  // Its own interfaces still answer.
  EXPECT_TRUE(Supports<IZSESchemaStoring>(item));
  EXPECT_TRUE(Supports<IZCLResourceProvider>(item));
}

TEST_F(CustomContextMenu, AnswersItsServiceAndItsNotes) {
  IPtr<IZSEBindingProvider> provider;
  ASSERT_TRUE(Supports(Menu, provider));
  IPtr<IZSEBindingServiceMenu> service;
  void* out = nullptr;
  ASSERT_TRUE(provider->GetService(u"ContextMenu", IIDOf<IZSEBindingServiceMenu>(), &out));
  // GetService hands out a reference through a plain pointer; Adopt takes that reference over, so
  // it is released once.
  service = IPtr<IZSEBindingServiceMenu>::Adopt(static_cast<IZSEBindingServiceMenu*>(out));
  EXPECT_TRUE(service->CanShow(IZSEBindingServiceMenu::KindContext));
  IPtr<IZSEAnnotations> notes;
  ASSERT_TRUE(Supports(Menu, notes));
  notes->SetValue(u"CustomGroup", u"Menus");
  // A value written through the interface is read back from the menu's own annotations, so both
  // are one store.
  EXPECT_EQ(Menu->GetAnnotations()->GetValue(u"CustomGroup"), u"Menus");
}

}  // namespace
