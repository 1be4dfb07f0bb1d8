/*
 * Checks what the editor's clipboard writes into a block and what a paste makes of it. A block is
 * one byte for the Structure flag followed by a skin file list, in which the XML document
 * "Clipboard" describes the object. The tests build items on a registered form, export them, and
 * either read the document directly or import the block into another item. Items, links and
 * providers meet through the one skin manager, so TearDown has to take everything out of it again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zephse/project/ZEPHSE.Clipboard.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

// A custom provider of the skin, and an unrelated class of the same name space.
class TClipTimer : public TComponent {
  ZCL_CLASS(TClipTimer, TComponent)
 public:
  using TComponent::TComponent;
  static void DeclareProperties(TClassDeclaration<TClipTimer>& D) {
    // Registered as a property, the interval can travel with a copied provider. A test sets it to
    // 250, which differs from the default of 0, so the value shows whether it was really carried
    // over.
    D.Property(u"Interval", &TClipTimer::FInterval, &TClipTimer::FInterval).Default(0);
  }
  Integer FInterval = 0;
};
// Registers no properties and is no layout item. It stands for a provider whose class clashes with
// TClipTimer, and for an object that can't be exported as a structure.
class TClipOther : public TComponent {
  ZCL_CLASS(TClipOther, TComponent)
 public:
  using TComponent::TComponent;
};

struct ClipboardTest : ::testing::Test {
  TZSEForm* Form = nullptr;
  // TearDown removes these from the manager and frees them. A provider made by a paste isn't
  // created through Provider(), so the test has to add it here itself.
  std::vector<TComponent*> Providers;

  static void SetUpTestSuite() {
    RegisterProperties<TClipTimer>();
    RegisterClass(TClipTimer::StaticClass());
    RegisterClass(TClipOther::StaticClass());
  }
  void SetUp() override {
    Form = TCustomForm::CreateNew<TZSEForm>(nullptr);
    Form->SetName(u"Main");
    SkinManager()->RegisterForm(Form);
  }
  void TearDown() override {
    // The form leaves the manager before it is freed, and it goes before the providers, so the
    // sources of its items' links still exist while it is destroyed.
    SkinManager()->UnregisterForm(Form);
    Free(Form);
    for (TComponent* p : Providers) {
      SkinManager()->GetProviders()->Remove(p);
      Free(p);
    }
  }
  TZSELayoutItem* Item(const String& Name, TZSELayoutCustomItem* Parent = nullptr) {
    auto* item = Create<TZSELayoutItem>();
    item->SetName(Name);
    // Without a Parent the item goes directly into the form's layout.
    item->SetParent(Parent ? Parent : Form->GetLayout());
    return item;
  }
  TComponent* Provider(const String& Name, TClass Class) {
    Providers.push_back(SkinManager()->CreateProvider(Name, Class));
    return Providers.back();
  }
  static TZCLXMLDocument* Document(TMemoryStream* Block) {
    // Skips the Structure byte; the file list begins right after it.
    Block->SetPosition(1);
    auto* resources = Create<TZSESkinResources>();
    resources->GetFiles()->LoadFromStream(Block);
    auto* doc = Create<TZCLXMLDocument>();
    // The document is filled inside the callback, so it no longer needs the resources when they
    // are freed below. The caller frees the document.
    resources->Load(u"Clipboard", sfkDocument, [doc](TStream* In) { doc->LoadFromStream(In); });
    Free(resources);
    return doc;
  }
  static std::unique_ptr<TMemoryStream, void (*)(TObject*)> Block(TObject* Object, bool Structure, Byte Options) {
    return {TZEPHSEClipboard::Export(Object, Structure, Options), &Free};
  }
};

TEST_F(ClipboardTest, TheOptionSetsChooseWhatTravels) {
  TZSELayoutItem* item = Item(u"Box");
  item->SetAlignment(laClient);
  // The source is given by name only and the test creates no object called "Elsewhere", so the
  // link has to be written without one.
  item->GetBindings()->AddLink(u"Elsewhere", u"Value", u"Visible");
  struct {
    // Each case pairs an option set with the nodes expected in the document: the default set
    // writes both, the resources set neither, and the bindings set the links without the
    // alignment.
    Byte Options;
    bool Bindings, Alignment;
  } cases[] = {{ZEPHSECopyDefault, true, true}, {ZEPHSECopyResources, false, false}, {ZEPHSECopyBindings, true, false}};
  for (auto c : cases) {
    auto block = Block(item, false, c.Options);
    EXPECT_EQ(static_cast<const Byte*>(block->GetMemory())[0], 0);
    TZCLXMLDocument* doc = Document(block.get());
    TZCLXMLNode* root = doc->GetNode(0);
    EXPECT_EQ(root->GetNodeName(), u"object");
    // Bit 32 of the options has to come back as the "standalone" attribute; an absent attribute
    // reads as False here.
    EXPECT_EQ(root->GetAttributes()->GetValueAsBoolean(u"standalone", false), (c.Options & 32) != 0);
    TZCLXMLNode* child = nullptr;
    EXPECT_EQ(XMLNodeFindByName(root, u"Bindings", child), c.Bindings) << int(c.Options);
    EXPECT_EQ(XMLNodeFindByName(root, u"Alignment", child), c.Alignment) << int(c.Options);
    Free(doc);
  }
  // The structure of an element, with its children, sets the Structure byte.
  Item(u"Inner", item);
  auto block = Block(item, true, ZEPHSECopyStructure);
  EXPECT_EQ(static_cast<const Byte*>(block->GetMemory())[0], 1);
  TClipOther* plain = Create<TClipOther>(nullptr);
  // A structure can only be taken from something with a layout, so a plain component is refused
  // with an exception and not with an empty block.
  EXPECT_THROW(Block(plain, true, ZEPHSECopyStructure), Exception);
  Free(plain);
}

TEST_F(ClipboardTest, UsedProvidersComeAlongUnderFreeNames) {
  TComponent* timer = Provider(u"Timer", TClipTimer::StaticClass());
  static_cast<TClipTimer*>(timer)->FInterval = 250;
  TZSELayoutItem* source = Item(u"Source");
  source->GetBindings()->AddLink(timer, u"Tick", u"Visible");
  // One block serves both pastes below, so it is rewound before each of them.
  auto block = Block(source, true, ZEPHSECopyStructure);

  // Beside a "Timer" of the same class the pasted one becomes "Timer1" and is the link's source.
  TZSELayoutItem* target = Item(u"Target");
  block->SetPosition(0);
  ASSERT_TRUE(TZEPHSEClipboard::Import(target, block.get()));
  TComponent* made = dynamic_cast<TComponent*>(SkinManager()->FindObject(u"Timer1"));
  ASSERT_NE(made, nullptr);
  // The paste created this provider, so it is handed to TearDown like the others.
  Providers.push_back(made);
  EXPECT_EQ(static_cast<TClipTimer*>(made)->FInterval, 250);
  ASSERT_EQ(target->GetBindings()->GetCount(), 1);
  EXPECT_EQ(target->GetBindings()->GetLink(0)->GetSource(), made);

  // Beside a "Timer" of another class nothing is made and that object is left alone.
  SkinManager()->GetProviders()->Remove(timer);
  timer->SetName(u"OldTimer");
  TComponent* other = Provider(u"Timer", TClipOther::StaticClass());
  TZSELayoutItem* second = Item(u"Second");
  block->SetPosition(0);
  ASSERT_TRUE(TZEPHSEClipboard::Import(second, block.get()));
  // "Timer1" from the first paste still exists, so "Timer2" is the name a wrongly made provider
  // would have got.
  EXPECT_EQ(SkinManager()->FindObject(u"Timer2"), nullptr);
  EXPECT_EQ(SkinManager()->FindObject(u"Timer"), other);
}

TEST_F(ClipboardTest, PastedStructuresGetFreeNamesAndTheirReferencesFollow) {
  TZSELayoutItem* source = Item(u"Panel");
  TZSELayoutItem* knob = Item(u"Knob", source);
  TZSELayoutItem* label = Item(u"Label", source);
  // Both ends of this link lie inside the copied structure, so the pasted link must lead to the
  // pasted knob and not to the original.
  label->GetBindings()->AddLink(knob, u"Visible", u"Visible");
  // What the editor notes on an item (a locked position, a highlight) travels with it.
  knob->GetAnnotations()->SetValue(u"PositionLocked", u"1");
  auto block = Block(source, true, ZEPHSECopyStructure);
  TZSELayoutItem* target = Item(u"Copy");
  block->SetPosition(0);
  ASSERT_TRUE(TZEPHSEClipboard::Import(target, block.get()));
  ASSERT_EQ(target->GetCount(), 2);
  // The originals are still on the form, so "Knob" and "Label" are taken and the copies get the
  // next free names.
  EXPECT_EQ(target->GetItem(0)->GetName(), u"Knob1");
  EXPECT_EQ(target->GetItem(1)->GetName(), u"Label1");
  EXPECT_EQ(target->GetItem(0)->GetAnnotations()->GetValue(u"PositionLocked"), u"1");
  EXPECT_TRUE(target->GetItem(1)->GetAnnotations()->IsEmpty());
  ASSERT_EQ(target->GetItem(1)->GetBindings()->GetCount(), 1);
  EXPECT_EQ(target->GetItem(1)->GetBindings()->GetLink(0)->GetSource(), target->GetItem(0));
}

TEST_F(ClipboardTest, BadBlocksPasteNothing) {
  TZSELayoutItem* target = Item(u"Target");
  // Builds a block by hand that is well formed down to the XML and wrong only in its root element.
  auto resources = std::unique_ptr<TZSESkinResources, void (*)(TObject*)>(Create<TZSESkinResources>(), &Free);
  resources->GetFiles()->Add(u"Clipboard", sfkDocument, [](TStream* Out) {
    const char text[] = "<other><Name>Hacked</Name></other>";
    // The array ends with a zero that isn't part of the document, hence the size less one.
    Out->WriteBuffer(text, sizeof(text) - 1);
  });
  TMemoryStream* block = Create<TMemoryStream>();
  const Byte zero = 0;
  block->WriteBuffer(&zero, 1);
  resources->GetFiles()->SaveToStream(block);
  block->SetPosition(0);
  EXPECT_FALSE(TZEPHSEClipboard::Import(target, block));  // not an "object"
  // The Name element of the refused document must not reach the target either.
  EXPECT_EQ(target->GetName(), u"Target");

  // Counts and sizes beyond the block's bytes: nothing is read, nothing allocated.
  struct {
    // Offset 1 is the file count after the Structure byte, and offset 5 the two-byte length of the
    // first name. "Clipboard" has nine characters of two bytes, so 5 + 2 + 18 = 25 is the first
    // byte after that name.
    Integer Offset, Value;
  } lies[] = {{1, 0x7FFFFFFF}, {1, -1}, {5, 0x7FFF}, {5 + 2 + 18, 0x7FFFFFF0}};
  for (auto lie : lies) {
    TMemoryStream* bad = Create<TMemoryStream>();
    // A count of 0 copies the whole of block from its start, so each lie is told in an otherwise
    // intact copy.
    bad->CopyFrom(block, 0);
    bad->SetPosition(lie.Offset);
    if (lie.Offset == 5) {
      // The name length has only two bytes; writing four would overwrite the first character of
      // the name as well.
      const Word length = static_cast<Word>(lie.Value);
      bad->WriteBuffer(&length, 2);
    } else {
      bad->WriteBuffer(&lie.Value, 4);
    }
    bad->SetPosition(0);
    EXPECT_FALSE(TZEPHSEClipboard::Import(target, bad)) << lie.Offset;
    Free(bad);
  }
  // An empty stream lacks even the Structure byte, and the answer is still False and no exception.
  TMemoryStream* empty = Create<TMemoryStream>();
  EXPECT_FALSE(TZEPHSEClipboard::Import(target, empty));
  Free(empty);
  Free(block);
}

TEST_F(ClipboardTest, CopyAndPasteGoThroughTheSystemClipboard) {
  TZSELayoutItem* source = Item(u"Source");
  source->SetAlignment(laRight);
  TZSELayoutItem* target = Item(u"Target");
  TZEPHSEClipboard::Copy(source);
  // Starts as the opposite of the expected answer, so the check below proves that CanPaste sets
  // it. The second call starts from False in the same way.
  bool structure = true;
  EXPECT_FALSE(TZEPHSEClipboard::CanPaste(nullptr, structure));
  ASSERT_TRUE(TZEPHSEClipboard::CanPaste(target, structure));
  EXPECT_FALSE(structure);
  EXPECT_TRUE(TZEPHSEClipboard::Paste(target));
  EXPECT_EQ(target->GetAlignment(), laRight);
  EXPECT_FALSE(TZEPHSEClipboard::IsOperationRunning());
  // The new copy replaces the one before it, and CanPaste now reports a structure for the same
  // target.
  TZEPHSEClipboard::CopyStructure(source);
  ASSERT_TRUE(TZEPHSEClipboard::CanPaste(target, structure));
  EXPECT_TRUE(structure);
}

}  // namespace
