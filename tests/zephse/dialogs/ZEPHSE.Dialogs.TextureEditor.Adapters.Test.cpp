/*
 * Checks the adapters through which the texture editor works on different kinds of images, and the
 * helpers around them. TZEPHSETextureEditorValueAdapters::Create picks an adapter by the value's
 * class; the adapter offers a working texture, ApplyTo writes it to the value and Cancel restores
 * the state from before. The tests change the working texture with MakeFrames or setters and
 * compare the value after these calls. Other tests cover scale factors, layout conversion, the
 * clipboard and the question for a new factor. Objects made with Create are held in TOwned, while
 * entries added to the global theme are deleted by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/TextureTestImages.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.Adapters.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"

namespace {

// Frees its object at the end of the scope. Locals go in reverse order, so an adapter declared
// after its value is freed before it. The type is deduced from the constructor's argument, so the
// tests can write TOwned without one.
template <class T>
struct TOwned {
  explicit TOwned(T* AObject) : Object(AObject) {}
  ~TOwned() { Free(Object); }
  T* operator->() const { return Object; }
  T* get() const { return Object; }
  T* Object;
};

// Turns a raised exception into "Class: message", so that one comparison checks both. A call that
// returns normally gives "nothing raised", which can't match an expected exception.
String RaisedMessage(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const Exception& e) {
    return String(e.ClassName()) + u": " + e.GetMessage();
  }
  return u"nothing raised";
}

// The image for 96 dpi, the one for 100 %.
TZCLSkinImage* Image96(TZSETexture* Texture) { return Texture->GetImageSet()->FindByDPI(96); }

TEST(TextureEditorAdaptersTest, TheFactoryChoosesByExactClassAndEachKindShowsItsParts) {
  TOwned bitmap(Create<TBitmap>());
  TOwned set(Create<TZCLSkinImageSet>());
  TOwned resource(Create<TZCLResourceTexture>(static_cast<TObject*>(nullptr)));
  TOwned glyph(Create<TZCLGlyph>(static_cast<TObject*>(nullptr)));
  TOwned texture(Create<TZSETexture>(static_cast<TObject*>(nullptr)));
  // The supported values decide which parts the editor offers; with the mask alone, tefMask is the
  // only one of the frame features expected below.
  texture->SetSupportedValues({atavMask});
  const TZEPHSETextureEditorFeatures resourceFeatures{tefImageSet, tefSizing, tefContentOffsets, tefScalable};
  // One row per kind of value: the expected adapter class and features, and whether the adapter
  // names a resource class.
  struct TCase {
    TPersistent* Value;
    const char16_t* Adapter;
    TZEPHSETextureEditorFeatures Features;
    bool IsResource;
  };
  TZEPHSETextureEditorFeatures textureFeatures = resourceFeatures;
  textureFeatures.Include(tefColoration);
  textureFeatures.Include(tefMask);  // neither hit test nor cover: the owner does not support them
  const TCase cases[] = {
      {bitmap.get(), u"TZEPHSETextureEditorBitmapValueAdapter", {}, false},
      {set.get(), u"TZEPHSETextureEditorSkinImageSetValueAdapter", {tefImageSet}, false},
      {resource.get(), u"TZEPHSETextureEditorResourceTextureValueAdapter", resourceFeatures, true},
      {glyph.get(), u"TZEPHSETextureEditorResourceTextureValueAdapter", resourceFeatures, true},
      {texture.get(), u"TZEPHSETextureEditorTextureValueAdapter", textureFeatures, true},
  };
  for (const TCase& c : cases) {
    // The case number comes from the element's distance to the start of the array, so a failure
    // shows which row it belongs to.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    TOwned adapter(TZEPHSETextureEditorValueAdapters::Create(c.Value));
    EXPECT_EQ(adapter->ClassName(), c.Adapter);
    EXPECT_EQ(adapter->GetFeatures(), c.Features);
    // For resources the adapter reports the exact class of the value, so a glyph stays a glyph
    // although it shares its adapter with the plain resource texture. The bitmap and the image set
    // have none.
    EXPECT_EQ(adapter->GetResourceClass(), c.IsResource ? c.Value->ClassType() : nullptr);
  }

  // Other classes, derived resource classes included, are refused before anything is made.
  TOwned list(Create<TZCLStringList>());
  TOwned color(Create<TZCLResourceColor>(static_cast<TObject*>(nullptr)));
  // Null is refused with the same exception as an unsuitable class.
  for (TPersistent* other : std::initializer_list<TPersistent*>{list.get(), color.get(), nullptr})
    EXPECT_EQ(RaisedMessage([&] { Free(TZEPHSETextureEditorValueAdapters::Create(other)); }),
              u"EInvalidArgument: TZEPHSETextureEditorValueAdapters");
  // An adapter made for a resource texture refuses a glyph as target, even though Create would
  // give both the same adapter class.
  TOwned adapter(TZEPHSETextureEditorValueAdapters::Create(resource.get()));
  EXPECT_EQ(RaisedMessage([&] { adapter->ApplyTo(glyph.get()); }),
            u"EInvalidOperation: TZEPHSETextureEditorResourceTextureValueAdapter.ApplyTo");
}

TEST(TextureEditorAdaptersTest, FrameIndexesAreLimitedToTheImageAndAssignedValuesFollow) {
  TOwned value(Create<TZSETexture>(static_cast<TObject*>(nullptr)));
  value->SetSupportedValues({atavCover, atavMask, atavHitTest, atavColor});
  MakeFrames(Image96(value.get()), 4, 3, 3);
  // The image has frames 0 to 3, so 7 is out of range and is limited to 3 in the working copy. -1
  // is kept as it is.
  value->SetCoverFrameIndex(7);
  value->SetMaskFrameIndex(-1);
  value->SetColor(0xFF336699);
  TOwned adapter(TZEPHSETextureEditorValueAdapters::Create(value.get()));
  TZSETexture* working = adapter->GetTexture();
  EXPECT_EQ(working->GetCoverFrameIndex(), 3);
  EXPECT_EQ(working->GetMaskFrameIndex(), -1);
  // The hit test is supported but was never set, so it is missing from the assigned values. The
  // mask counts as assigned although its index is -1.
  EXPECT_EQ(working->GetAssignedValues(), (TZSETextureAssignedValues{atavCover, atavMask, atavColor}));
  EXPECT_EQ(working->GetColor(), 0xFF336699u);

  // Apply writes the working copy; Cancel, also after Apply, the value as it was.
  Integer changes = 0;
  // TNotifyEvent takes an object and a method, so the counter needs a small type of its own.
  struct TCounter {
    Integer* Count;
    void Changed(TObject*) { ++*Count; }
  } counter{&changes};
  adapter->OnChange = TNotifyEvent(&counter, &TCounter::Changed);
  // Takes away the mask and the colour in the working copy alone; value follows with ApplyTo.
  working->SetAssignedValues({atavCover});
  EXPECT_GT(changes, 0);
  adapter->ApplyTo(value.get());
  EXPECT_EQ(value->GetAssignedValues(), (TZSETextureAssignedValues{atavCover}));
  EXPECT_EQ(value->GetCoverFrameIndex(), 3);
  adapter->Cancel();
  EXPECT_EQ(value->GetAssignedValues(), (TZSETextureAssignedValues{atavCover, atavMask, atavColor}));
  EXPECT_EQ(value->GetCoverFrameIndex(), 3);  // the backup was limited on loading too
}

TEST(TextureEditorAdaptersTest, ATextureReferringToARepositoryItemKeepsItsReferenceAndTheItemItsImages) {
  TZSESkinTheme* theme = SkinManager()->GetTheme();
  // The theme's item list owns both textures, so they are not held in TOwned. value gets no images
  // of its own and refers to master by its name.
  auto* master = static_cast<TZCLResourceTexture*>(theme->GetItems()->Add(u"Test.Master", TZCLResourceTexture::StaticClass()));
  MakeFrames(master->GetImageSet()->FindByDPI(96), 2, 4, 4);
  auto* value = static_cast<TZCLResourceTexture*>(theme->GetItems()->Add(u"Test.Value", TZCLResourceTexture::StaticClass()));
  value->SetID(u"Test.Master");
  ASSERT_EQ(value->GetReference(), master);
  {
    TOwned adapter(TZEPHSETextureEditorValueAdapters::Create(value));
    // The working copy resolves the item through the adapter while it is edited.
    EXPECT_EQ(adapter->GetTexture()->GetReference(), master);
    EXPECT_EQ(adapter->GetTexture()->GetFrameCount(), 2);
    // A change to the texture itself, so ApplyTo has something to write that does not touch the
    // referenced images.
    adapter->GetTexture()->SetScalable(TZCLBoolean::False);
    adapter->ApplyTo(value);
  }
  // Checked after the adapter is gone: the reference must point to the item again and not to
  // anything that belonged to the adapter.
  EXPECT_EQ(value->GetID(), u"Test.Master");
  EXPECT_EQ(value->GetReference(), master);
  EXPECT_EQ(value->GetScalable(), TZCLBoolean::False);
  EXPECT_EQ(master->GetImageSet()->FindByDPI(96)->GetFrameCount(), 2);
  // Two frames of 4 pixels side by side make 8; any other width would mean that the edit had
  // reached the shared item.
  EXPECT_EQ(master->GetImageSet()->FindByDPI(96)->GetWidth(), 8);
  // Runs backwards because Delete moves the following items down by one. The theme is global, so
  // the entries would otherwise stay for later tests.
  for (Integer i = theme->GetItems()->GetCount() - 1; i >= 0; --i)
    if (theme->GetItems()->GetItem(i)->GetResourceID().starts_with(u"Test.")) theme->GetItems()->Delete(i);
}

TEST(TextureEditorAdaptersTest, ABitmapGetsTheEditedImageAndCancelGivesTheOldOneBack) {
  TOwned bitmap(Create<TBitmap>());
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetSize(2, 2);
  bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
  bitmap->GetCanvas()->FillRect(TRect(0, 0, 2, 2));
  TOwned adapter(TZEPHSETextureEditorValueAdapters::Create(bitmap.get()));
  // Three frames of 5 x 2 side by side give the 15 x 2 expected after ApplyTo.
  MakeFrames(Image96(adapter->GetTexture()), 3, 5, 2);
  adapter->ApplyTo(bitmap.get());
  EXPECT_EQ(bitmap->GetWidth(), 15);
  EXPECT_EQ(bitmap->GetHeight(), 2);
  auto* row = static_cast<TZCLPixel32*>(bitmap->ScanLine(1));
  // Frame 2 covers columns 10 to 14, so column 12 is its middle.
  EXPECT_TRUE(SamePixel(row[12], FrameColor(2)));
  adapter->Cancel();
  // Cancel restores size and pixels even though ApplyTo had already overwritten the bitmap.
  EXPECT_EQ(bitmap->GetWidth(), 2);
  EXPECT_EQ(bitmap->GetCanvas()->GetPixel(1, 1), clRed);
}

TEST(TextureEditorAdaptersTest, ScaleFactorsAndTheImageSetCombo) {
  TOwned set(Create<TZCLSkinImageSet>());
  // The set starts with 96 dpi, so it now has two of the twelve factors and ten are missing. The
  // first gap is 125 %.
  set->Add(144);
  auto missing = TZEPHSETextureEditorHelper::GetMissingScaleFactors(set.get());
  ASSERT_EQ(missing.size(), 10u);
  EXPECT_EQ(missing[0].Text, u"125% / 120 dpi");
  EXPECT_EQ(missing[0].Factor, sf125);
  EXPECT_EQ(missing.back().Factor, sf500);

  TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  TZCLComboBox* combo = Create<TZCLComboBox>(static_cast<TComponent*>(form));
  combo->SetParent(form);
  // The order matters: the helper treats button 0 as adding and button 1 as removing an image.
  combo->GetButtons()->Add(u"+");
  combo->GetButtons()->Add(u"-");
  TOwned single(Create<TZCLSkinImageSet>());  // one image of 96 dpi
  TZEPHSETextureEditorHelper::PopulateImageSetCombo(combo, single.get());
  EXPECT_EQ(combo->GetItems()->GetCount(), 1);
  EXPECT_TRUE(combo->GetButtons()->GetItem(0)->GetEnabled());
  // The last image of a set can't be removed, so the second button is off.
  EXPECT_FALSE(combo->GetButtons()->GetItem(1)->GetEnabled());
  for (Integer f = sf100; f <= sf500; ++f) {
    const Integer dpi = ScaleFactorToDPI(TZSEScaleFactor(f));
    // Adds the factors not yet there; 96 and 144 dpi are skipped, so the set ends with twelve
    // images and no duplicates.
    if (!set->FindByDPI(dpi)) set->Add(dpi);
  }
  TZEPHSETextureEditorHelper::PopulateImageSetCombo(combo, set.get());
  EXPECT_EQ(combo->GetItems()->GetCount(), 12);
  // Each entry is expected to carry its image as the attached object, checked here for the second
  // one.
  EXPECT_EQ(combo->GetItems()->GetObjects(1), set->GetItem(1));
  // With a full set there is no factor left to add.
  EXPECT_FALSE(combo->GetButtons()->GetItem(0)->GetEnabled());
  EXPECT_TRUE(combo->GetButtons()->GetItem(1)->GetEnabled());
  Free(form);
}

TEST(TextureEditorAdaptersTest, ConvertingTheLayoutKeepsEveryFrame) {
  TOwned image(Create<TZCLSkinImage>());
  MakeFrames(image.get(), 3, 4, 2);
  EXPECT_TRUE(TZEPHSETextureEditorHelper::CanConvertLayout(image.get()));
  // Turns three frames in a row, 12 x 2, into a column of 4 x 6.
  TZEPHSETextureEditorHelper::ConvertLayout(image.get());
  EXPECT_EQ(image->GetLayout(), ilVertical);
  ASSERT_EQ(image->GetWidth(), 4);
  ASSERT_EQ(image->GetHeight(), 6);
  TZCLPixel32 p;
  for (Integer i = 0; i < 3; ++i) {
    // The bottom right pixel of each frame, in rows 1, 3 and 5. A frame put in the wrong place or
    // order would show another colour.
    ASSERT_TRUE(image->GetPixel(3, i * 2 + 1, p));
    EXPECT_TRUE(SamePixel(p, FrameColor(i))) << i;
  }
  TZEPHSETextureEditorHelper::ConvertLayout(image.get());
  EXPECT_EQ(image->GetLayout(), ilHorizontal);
  ASSERT_EQ(image->GetWidth(), 12);
  // Back in a row, frame 2 covers columns 8 to 11, so column 9 belongs to it.
  ASSERT_TRUE(image->GetPixel(9, 0, p));
  EXPECT_TRUE(SamePixel(p, FrameColor(2)));
  TOwned single(Create<TZCLSkinImage>());
  MakeFrames(single.get(), 1, 4, 2);
  // A single frame looks the same in both layouts, so there is nothing to convert.
  EXPECT_FALSE(TZEPHSETextureEditorHelper::CanConvertLayout(single.get()));
}

TEST(TextureEditorAdaptersTest, TheClipboardCarriesThePixelsAndBadDataLeavesTheImage) {
  TOwned image(Create<TZCLSkinImage>());
  MakeFrames(image.get(), 2, 3, 3);
  TZEPHSETextureEditorHelper::CopyToClipboard(image.get());
  TOwned pasted(Create<TZCLSkinImage>());
  TZEPHSETextureEditorHelper::PasteFromClipboard(pasted.get());
  ASSERT_EQ(pasted->GetWidth(), 6);
  TZCLPixel32 p;
  // The pasted image is 2 * 3 = 6 wide, and column 4 lies in the second frame.
  ASSERT_TRUE(pasted->GetPixel(4, 1, p));
  EXPECT_TRUE(SamePixel(p, FrameColor(1)));

  // Begins with the PNG signature, so the data is recognised by its format but fails when it is
  // decoded.
  const char garbage[] = "\x89PNG\r\n\x1a\nnot really";
  Clipboard()->Open();
  // Clearing removes the image copied above, which could otherwise be pasted in place of the bad
  // data.
  Clipboard()->Clear();
  Clipboard()->SetBuffer(TZCLImageTools::PngClipboardFormat(), garbage, sizeof garbage);
  Clipboard()->Close();
  EXPECT_ANY_THROW(TZEPHSETextureEditorHelper::PasteFromClipboard(pasted.get()));
  // The failed paste must leave the earlier image with its 6 columns.
  EXPECT_EQ(pasted->GetWidth(), 6);
  // Text only: nothing to paste.
  Clipboard()->SetAsText(u"text");
  // Unlike the damaged image, a clipboard without a picture raises nothing.
  TZEPHSETextureEditorHelper::PasteFromClipboard(pasted.get());
  EXPECT_EQ(pasted->GetWidth(), 6);
}

TEST(TextureEditorAdaptersTest, TheScaleFactorQuestionOffersTheMissingFactorsAndTheScaleFlag) {
  TOwned set(Create<TZCLSkinImageSet>());  // 96 dpi only
  set->Add(120);
  TDialogDriver driver({[](TCustomForm* form) {
    auto* d = dynamic_cast<TZEPHSETextureScaleFactorSelector*>(form);
    ASSERT_NE(d, nullptr);
    // With 96 and 120 dpi present, the first missing factor is 150 %, and it is preselected.
    EXPECT_EQ(d->GetComboBox()->GetItems()->GetStrings(0), u"150% / 144 dpi");
    EXPECT_EQ(d->GetComboBox()->GetItemIndex(), 0);
    // The flag lies between the selection and the buttons.
    EXPECT_GT(d->GetScaleBox()->GetTop(), d->GetComboBox()->GetTop());
    // The entry after 150 % is 175 %, which must come back as sf175.
    d->GetComboBox()->SetItemIndex(1);
    TDialogDriver::Click(d->GetScaleBox());
  },
                        [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
  // Both start with values other than the expected ones, so the checks show that Execute wrote
  // them.
  TZSEScaleFactor factor = sfAuto;
  bool scale = false;
  EXPECT_TRUE(TZEPHSETextureScaleFactorSelector::Execute(u"Add", set.get(), factor, scale));
  EXPECT_EQ(factor, sf175);
  EXPECT_TRUE(scale);
}

}  // namespace
