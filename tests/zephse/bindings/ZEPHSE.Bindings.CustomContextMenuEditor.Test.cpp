/*
 * Works the editor of a custom context menu through clicks, keys and direct calls, and checks that
 * closing restores the menu exactly while saving keeps the edits. While the dialog is open its
 * tree nodes hold the menu items and the menu itself is empty, so the menu's structure is compared
 * before and after Execute, as XML text or item by item. Each test hands its steps to a
 * TDialogDriver before calling Execute. Input sent in one step is handled before the next, which
 * is why a click usually ends a step and its effect is checked in the following one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "rtl/RTL.Streams.h"
#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "vcl/VCL.ActnList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ViewInfo.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.CustomContextMenuEditor.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// The deleter is a function pointer, so each owner must be given &Free when it is built; the
// objects are then released by Free and not by a plain delete.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;
using TDialog = TZEPHSECustomContextMenuEditorDialog;

// Gives null for a form of another class, such as a message box or input query opened on top of
// the editor.
TDialog* Dialog(TCustomForm* Form) { return dynamic_cast<TDialog*>(Form); }

// Turns the menu into text through the schema, so that one string comparison covers whatever the
// schema saves. The stream's bytes carry no terminating zero, hence the string is built from the
// start pointer and the size.
String Xml(TZSECustomContextMenu* Menu) {
  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>(), &Free);
  TZSESchema().Save(Menu, doc->Add(u"menu"));
  TOwned<TMemoryStream> stream(Create<TMemoryStream>(), &Free);
  doc->SaveToStream(stream.get(), TZCLXMLDocumentFormat::Text(1, false, false));
  const auto* bytes = static_cast<const char*>(stream->GetMemory());
  return UTF8ToString(std::string(bytes, bytes + stream->GetSize()));
}

// The node texts of the tree, depth first, children in brackets.
String TreeText(TZCLTreeListNode* Node) {
  // Each call builds its own text, so the comma test looks only at siblings of one level. Play
  // with one sub-item, followed by the link, gives "Play[itmSub],lnkOther"; the root's own text is
  // left out.
  String text;
  for (Integer i = 0; i < Node->GetChildrenCount(); ++i) {
    TZCLTreeListNode* child = Node->GetChild(i);
    if (!text.empty()) text += u",";
    text += child->GetValue(0);
    if (child->GetChildrenCount() > 0) text += u"[" + TreeText(child) + u"]";
  }
  return text;
}

// Indexes count from 0, and a negative Child means the top-level node itself: Focus(form, 0, 0)
// picks itmSub, Focus(form, 1) the link.
void Focus(TCustomForm* Form, Integer Index, Integer Child = -1) {
  TZCLTreeListNode* node = Dialog(Form)->GetTree()->GetRootNode()->GetChild(Index);
  if (Child >= 0) node = node->GetChild(Child);
  // As a click on it: focused and the one node selected.
  Dialog(Form)->GetTree()->GetSubClass()->SetFocusedObject(node, true, true);
  node->SetSelected(true);
}

// A menu of the skin with an item that has a sub-item, a link item and a hint, beside the menu
// the link shows.
class CustomContextMenuEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Owner->SetBounds(50, 50, 900, 700);
    Owner->Show();
    Other = Create<TZSECustomContextMenu>(static_cast<TComponent*>(SkinManager()));
    Other->SetName(u"mnuOther");
    Menu = Create<TZSECustomContextMenu>(static_cast<TComponent*>(SkinManager()));
    Menu->SetName(u"mnuMain");
    SkinManager()->GetProviders()->Add(Other);
    SkinManager()->GetProviders()->Add(Menu);
    // The items are owned by Menu as components, the sub-item too, although its parent in the menu
    // is Play. Ownership and position in the menu are separate, which lets the dialog move items
    // without changing who frees them.
    auto* play = Create<TZSECustomContextMenuItem>(static_cast<TComponent*>(Menu));
    play->SetName(u"itmPlay");
    play->SetStoredCaption(u"Play");
    Menu->GetItems()->Add(play);
    auto* sub = Create<TZSECustomContextMenuItem>(static_cast<TComponent*>(Menu));
    sub->SetName(u"itmSub");
    play->Add(sub);
    auto* link = Create<TZSECustomContextMenuItemLink>(static_cast<TComponent*>(Menu));
    link->SetName(u"lnkOther");
    link->SetLink(Other);
    Menu->GetItems()->Add(link);
    Menu->SetHint(u"Tip");
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    SkinManager()->GetProviders()->Remove(Menu);
    SkinManager()->GetProviders()->Remove(Other);
    // Menu goes before Other because its link item refers to Other.
    Free(Menu);
    Free(Other);
    Owner.reset();
  }
  TOwned<TForm> Owner{nullptr, &Free};
  TZSECustomContextMenu* Menu = nullptr;
  TZSECustomContextMenu* Other = nullptr;
};

TEST_F(CustomContextMenuEditorTest, CloseAfterEditsRestoresTheMenuExactly) {
  // Taken before Execute, since the dialog empties the menu as long as it is open.
  const String before = Xml(Menu);
  String tree;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        tree = TreeText(Dialog(form)->GetTree()->GetRootNode());
        // " - mnuMain" is 10 characters long, so finding it at size - 10 means that the caption
        // ends with it.
        EXPECT_EQ(form->GetCaption().rfind(u" - mnuMain"), form->GetCaption().size() - 10);
        // While the dialog is open the nodes hold the items.
        EXPECT_EQ(Menu->GetItems()->GetCount(), 0);
        Focus(form, 0);
      },
      [](TCustomForm* form) { TDialogDriver::Click(Dialog(form)->GetAddButton()); },
      [](TCustomForm* form) {
        // The first Add has put a new item at the end, index 2. The focus returns to Play so that
        // the sub-item goes there.
        Focus(form, 0);
        TDialogDriver::Click(Dialog(form)->GetAddSubItemButton());
      },
      [](TCustomForm* form) {
        // Moved: the new top-level item goes first.
        Dialog(form)->GetTree()->GetRootNode()->GetChild(2)->SetIndex(0);
        // After the move the order is new item, Play, link, so index 2 is now the link and that is
        // what Remove takes away.
        Focus(form, 2);
        TDialogDriver::Click(Dialog(form)->GetRemoveButton());
      },
      [this](TCustomForm* form) {
        EXPECT_EQ(TreeText(Dialog(form)->GetTree()->GetRootNode()),
                  u"CustomContextMenuItem,Play[itmSub,CustomContextMenuItem1]");
        // Changed directly on the menu and not through the dialog: closing must bring back the
        // hint as well as the items.
        Menu->SetHint(u"Changed");
        TDialogDriver::Click(Dialog(form)->GetCancelButton());
      },
  });
  EXPECT_FALSE(TDialog::Execute(Owner->GetHandle(), Menu));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(tree, u"Play[itmSub],lnkOther");
  EXPECT_EQ(Xml(Menu), before);
  EXPECT_EQ(Menu->GetHint(), u"Tip");
}

TEST_F(CustomContextMenuEditorTest, SaveKeepsTheEditedStructure) {
  TDialogDriver driver({
      [](TCustomForm* form) {
        Focus(form, 1);
        // A link item takes no children.
        EXPECT_FALSE(Dialog(form)->GetAddSubItemButton()->GetEnabled());
        EXPECT_FALSE(Dialog(form)->GetAddSubItemLinkAction()->GetEnabled());
        // With itmSub focused, the new link becomes its sibling inside Play and not a top-level
        // item. That is why the menu still has two items afterwards while Play has two children.
        Focus(form, 0, 0);
        Dialog(form)->GetAddLinkAction()->Execute();
      },
      [](TCustomForm* form) { TDialogDriver::Click(Dialog(form)->GetOkButton()); },
  });
  EXPECT_TRUE(TDialog::Execute(Owner->GetHandle(), Menu));
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(Menu->GetItems()->GetCount(), 2);
  TMenuItem* play = Menu->GetItems()->GetItem(0);
  ASSERT_EQ(play->GetCount(), 2);
  EXPECT_EQ(play->GetItem(1)->ClassType(), TZSECustomContextMenuItemLink::StaticClass());
  // An item created in the dialog must belong to the menu, or it would not be freed along with it.
  EXPECT_EQ(play->GetItem(1)->GetOwner(), Menu);
}

TEST_F(CustomContextMenuEditorTest, ParametersEditTheHintThatSaveKeeps) {
  // Closing comes first because it leaves the hint at "Tip", which the second round expects to
  // find in the editor again. The other order would start that round with "Other tip".
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "close");
    String caption;
    TDialogDriver driver({
        [](TCustomForm* form) { TDialogDriver::Click(Dialog(form)->GetParamsButton()); },
        [&](TCustomForm* form) {
          // Opened from within the editor, the query is the newest modal form still enabled, so
          // the driver passes it to this step instead of the editor.
          auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
          ASSERT_NE(query, nullptr);
          caption = form->GetCaption();
          EXPECT_EQ(query->GetEditor(0)->GetText(), u"Tip");
          query->GetEditor(0)->SetText(u"Other tip");
          TDialogDriver::Key(VK_RETURN);
        },
        [save](TCustomForm* form) {
          TDialogDriver::Click(save ? Dialog(form)->GetOkButton() : Dialog(form)->GetCancelButton());
        },
    });
    EXPECT_EQ(TDialog::Execute(Owner->GetHandle(), Menu), save);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(caption, u"mnuMain");
    EXPECT_EQ(Menu->GetHint(), save ? u"Other tip" : u"Tip");
  }
}

TEST_F(CustomContextMenuEditorTest, DropsIntoLinkItemsAreRefusedAndAnEmptyTreeCannotBeTested) {
  std::vector<bool> allowed;
  String unnamed;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TDialog* dialog = Dialog(form);
        TZCLTreeListNode* link = dialog->GetTree()->GetRootNode()->GetChild(1);
        TZCLTreeListNode* item = dialog->GetTree()->GetRootNode()->GetChild(0);
        // Only dropping into the link is refused; beside it, or into a plain item, is allowed. The
        // order of the pairs gives the expected false, true, true, true.
        for (auto [node, mode] : {std::pair{link, dtimInto}, {link, dtimBefore}, {link, dtimAfter}, {item, dtimInto}}) {
          // Starts as true, so a refusal can only come from the handler.
          bool allow = true;
          dialog->tvStructureDragSortingNodeOver(nullptr, node, mode, allow);
          allowed.push_back(allow);
        }
        EXPECT_TRUE(dialog->GetTestButton()->GetEnabled());
        // Everything removed, an item with its sub-item: nothing to try out.
        Focus(form, 0);
        TDialogDriver::Click(dialog->GetRemoveButton());
      },
      [](TCustomForm* form) {
        // Removing Play took its sub-item along, and the link has moved up to index 0.
        EXPECT_EQ(Dialog(form)->GetTree()->GetRootNode()->GetChildrenCount(), 1);
        Focus(form, 0);
        EXPECT_TRUE(Dialog(form)->GetRemoveButton()->GetEnabled());
        TDialogDriver::Click(Dialog(form)->GetRemoveButton());
      },
      [&](TCustomForm* form) {
        TDialog* dialog = Dialog(form);
        EXPECT_EQ(dialog->GetTree()->GetRootNode()->GetChildrenCount(), 0);
        EXPECT_FALSE(dialog->GetTestButton()->GetEnabled());
        TDialogDriver::Click(dialog->GetAddButton());
      },
      [&](TCustomForm* form) {
        // A node's Data is the menu item itself. With neither caption nor name left, the node
        // falls back to "<TMenuItem>"; Play shows its caption and itmSub, which has no caption,
        // its name.
        auto* item = static_cast<TMenuItem*>(Dialog(form)->GetTree()->GetRootNode()->GetChild(0)->Data);
        item->SetName(String());
        unnamed = Dialog(form)->GetTree()->GetRootNode()->GetChild(0)->GetValue(0);
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  // The steps above have only been stored so far. They run inside Execute, so this still captures
  // the untouched menu.
  const String before = Xml(Menu);
  EXPECT_FALSE(TDialog::Execute(Owner->GetHandle(), Menu));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(allowed, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(unnamed, u"<TMenuItem>");
  EXPECT_EQ(Xml(Menu), before);
}

// The tree shows each node's kind by its image: an item, a separator and a link item look apart.
TEST_F(CustomContextMenuEditorTest, TheTreeShowsItemsSeparatorsAndLinksByTheirImages) {
  // The caption "-" is what makes this item a separator. It is added after the items from SetUp
  // and so becomes the third node.
  auto* separator = Create<TZSECustomContextMenuItem>(static_cast<TComponent*>(Menu));
  separator->SetName(u"itmLine");
  separator->SetStoredCaption(u"-");
  Menu->GetItems()->Add(separator);
  // Per node, which pixels of its image differ from its own row's background.
  std::vector<std::vector<bool>> inks;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TZCLTreeList* tree = Dialog(form)->GetTree();
        ASSERT_NE(Dialog(form)->GetImages(), nullptr);
        EXPECT_EQ(tree->GetOptionsView()->GetNodes()->GetImages(), Dialog(form)->GetImages());
        EXPECT_EQ(Dialog(form)->GetImages()->GetCount(), 3);
        // Paints now, so that the pixels read below show the current tree.
        form->Update();
        // Play (an item), lnkOther (a link item), itmLine (a separator), as the tree lists them.
        for (Integer i = 0; i < 3; ++i) {
          TZCLTreeListNode* node = tree->GetRootNode()->GetChild(i);
          TZCLCompoundControlBaseContentCell* cell = nullptr;
          ASSERT_TRUE(tree->GetSubClass()->GetContent()->GetCells()->Find(node, cell));
          // The rows' shared layout places the image in every row alike.
          const TRect image = tree->GetSubClass()->GetContent()->GetNodeViewInfo()->ImageRect;
          ASSERT_FALSE(image.IsEmpty());
          // The cell's bounds are relative to the tree, but pixels are read from the form's
          // window, so the corner goes through screen coordinates into the form's.
          const TPoint origin = form->ScreenToClient(tree->ClientToScreen(cell->AbsoluteBounds().TopLeft()));
          const auto pixel = [&](Integer X, Integer Y) {
            return Headless::WindowPixel(form->GetHandle(), TPoint(origin.X + X, origin.Y + Y));
          };
          // Sampled in each row anew, because a focused or selected row can have another
          // background than the rest.
          const uint32_t background = pixel(image.Left, 1);
          // Filled line by line over the same rectangle in every row, so equal positions in two
          // vectors stand for the same pixel of the image.
          std::vector<bool> ink;
          for (Integer y = image.Top; y < image.Bottom; ++y)
            for (Integer x = image.Left; x < image.Right; ++x) ink.push_back(pixel(x, y) != background);
          inks.push_back(ink);
        }
        TDialogDriver::Click(Dialog(form)->GetCancelButton());
      },
  });
  EXPECT_FALSE(TDialog::Execute(Owner->GetHandle(), Menu));
  EXPECT_TRUE(driver.Done());
  // A failed assertion inside a step leaves only that step, so the number of entries must be
  // confirmed before they are indexed.
  ASSERT_EQ(inks.size(), 3u);
  for (const auto& ink : inks) EXPECT_TRUE(std::find(ink.begin(), ink.end(), true) != ink.end()) << "drawn";
  // The vectors record where something is drawn, not its colour, so the images must differ in
  // shape; a different row background alone would not count.
  EXPECT_NE(inks[0], inks[1]);
  EXPECT_NE(inks[0], inks[2]);
  EXPECT_NE(inks[1], inks[2]);
}

}  // namespace
