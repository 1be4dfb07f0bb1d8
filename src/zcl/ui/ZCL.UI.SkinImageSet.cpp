/*
 * Keeps one picture at several densities and hands out the image that suits a requested dpi, plain
 * or recoloured. The set holds reference-counted items and listens to each of them, and assigning
 * one set to another shares the items until MakeUnique splits them. Recoloured copies are built on
 * request from the best fitting item, kept in a list beside the set and dropped when an item
 * reports a change. The public operations leave at least one item behind, since the lookups rely
 * on one being there. Streams carry the items one after another, each with its density in a chunk
 * of its own.
 */
#include "zcl/ui/ZCL.UI.SkinImageSet.h"

#include <algorithm>
#include <cstring>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.Stream.h"

// While true, an item whose reference count falls back to one goes dormant in Release.
bool ZCLSkinImageSetPackReleasedItems = true;

namespace {
// Chunk id built so that its lowest byte is 'X', which puts the letters in reading order in a
// little-endian stream.
constexpr Cardinal kXDPI = Cardinal('X') | (Cardinal('D') << 8) | (Cardinal('P') << 16) | (Cardinal('I') << 24);
}

// ---- TZCLSkinImageSetItem ---------------------------------------------------------------------

TZCLSkinImageSetItem* TZCLSkinImageSetItem::Clone() const {
  // The copy starts without a reference from here; the set it is inserted into adds one.
  auto* copy = new TZCLSkinImageSetItem(FDPI);
  copy->Assign(const_cast<TZCLSkinImageSetItem*>(this));
  return copy;
}

void TZCLSkinImageSetItem::Release() {
  --FRefCount;
  // With a set holding one reference and a user another, the user's release takes the count from 2
  // to 1 and the item goes dormant. A detached item skips this, as no set will hand it out again.
  if (FRefCount == 1 && !FDetached && ZCLSkinImageSetPackReleasedItems) Dormant();
  if (FRefCount <= 0) Free(this);  // through Free: BeforeDestruction marks the item detached
}

bool TZCLSkinImageSetItem::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZCLSkinImageSetItem*>(Obj);
  return other != nullptr && TZCLSkinImage::Equals(Obj) && other->FDPI == FDPI;
}

String TZCLSkinImageSetItem::ToString() const {
  // 96 dpi counts as 100%, so an item of 144 dpi reads "150% / 144 dpi" followed by its size in
  // pixels.
  return Format(u"%d%% / %d dpi - %dx%d", {MulDiv(100, FDPI, 96), FDPI, GetWidth(), GetHeight()});
}

void TZCLSkinImageSetItem::BeforeDestruction() {
  TZCLSkinImage::BeforeDestruction();
  FDetached = true;
}

void TZCLSkinImageSetItem::DoAssign(TPersistent* Source) {
  TZCLSkinImage::DoAssign(Source);
  if (auto* item = dynamic_cast<TZCLSkinImageSetItem*>(Source)) FDPI = item->FDPI;
}

void TZCLSkinImageSetItem::ReadChunk(TZCLSkinImageReader& Reader, Cardinal Id, Integer Size) {
  if (Id != kXDPI) {
    TZCLSkinImage::ReadChunk(Reader, Id, Size);
    return;
  }
  const Word dpi = Reader.Read<Word>();
  // A stored density outside the valid range is brought into it.
  FDPI = std::clamp<Integer>(dpi, ZCLSkinImageSetMinDPI, ZCLSkinImageSetMaxDPI);
}

void TZCLSkinImageSetItem::WriteChunks(TStream& Stream, Integer& Count) {
  TZCLSkinImage::WriteChunks(Stream, Count);
  Int64 start;
  StreamBeginWriteChunk(&Stream, kXDPI, start);
  Stream.WriteBufferData(Word(FDPI));
  StreamEndWriteChunk(&Stream, start);
  // The caller's chunk count has to include this chunk as well as those the base class wrote.
  ++Count;
}

// ---- tinted items -----------------------------------------------------------------------------

TZCLSkinImageSetTintedItem::TZCLSkinImageSetTintedItem(TZCLSkinImageSetTintedItemList* AOwner,
                                                       TZCLSkinImageSetItem* Source, TAlphaColor AColor,
                                                       TZCLSkinImageColorationMode AMode)
    : TZCLSkinImageSetItem(Source->GetDPI()), FOwnerList(AOwner), FColor(AColor), FMode(AMode) {
  // The list does not add a reference. The destructor takes the item out again, unless Detach has
  // cut the link first.
  AOwner->FItems.push_back(this);
  Assign(Source);
  CheckUnpacked();
  SetAlphaFormat(false);
  TZCLPixel32* pixels = GetPixels();
  const size_t count = size_t(GetWidth()) * GetHeight();
  // An image without pixels stays a plain copy and reports no change.
  if (pixels == nullptr) return;
  Byte h, s, l;
  TZCLColors::RGBToHSLBytes(Byte(AColor >> 16), Byte(AColor >> 8), Byte(AColor), h, s, l);
  switch (AMode) {
    case cmTint:
      TZCLColors::Tint(pixels, count, AColor);
      break;
    case cmHue: {
      // The colour's saturation becomes a percentage that scales each pixel's own. A saturation of
      // 128 gives 50, so a pixel at 200 ends at 100; its lightness is kept and its hue replaced.
      const Integer intensity = MulDiv(100, s, 255);
      for (size_t i = 0; i < count; ++i) {
        TZCLPixel32& p = pixels[i];
        // Key colour pixels keep their exact value, otherwise they would no longer be recognised
        // as such.
        if (TZCLColors::IsKeyColor(p)) continue;
        Byte ph, ps, pl;
        TZCLColors::RGBToHSLBytes(p.R, p.G, p.B, ph, ps, pl);
        TZCLColors::HSLToRGBBytes(h, Byte(MulDiv(ps, intensity, 100)), pl, p.R, p.G, p.B);
      }
      break;
    }
    case cmColor:
      TZCLColors::Colorize(pixels, count, AColor);
      break;
  }
  Changed();
}

TZCLSkinImageSetTintedItem::~TZCLSkinImageSetTintedItem() {
  if (FOwnerList != nullptr) std::erase(FOwnerList->FItems, this);
}

void TZCLSkinImageSetTintedItem::Detach() {
  TZCLSkinImageSetItem::Detach();
  FOwnerList = nullptr;
}

TZCLSkinImageSetTintedItem* TZCLSkinImageSetTintedItemList::Find(Integer DPI, TAlphaColor Color,
                                                                 TZCLSkinImageColorationMode Mode) const {
  for (TZCLSkinImageSetTintedItem* item : FItems)
    if (item->GetDPI() == DPI && item->FColor == Color && item->FMode == Mode) return item;
  return nullptr;
}

TZCLSkinImageSetTintedItem* TZCLSkinImageSetTintedItemList::Get(Integer DPI, TAlphaColor Color,
                                                                TZCLSkinImageColorationMode Mode) {
  if (TZCLSkinImageSetTintedItem* item = Find(DPI, Color, Mode)) return item;
  // Tinted items carry the density of their source, not the requested one. With images at 96 and
  // 192 dpi, a request for 144 builds a copy at 96; the next request for 144 misses the first
  // search and finds that copy in the second.
  TZCLSkinImageSetItem* source = FSet->GetBestFit(DPI);
  if (source->GetDPI() != DPI)
    if (TZCLSkinImageSetTintedItem* item = Find(source->GetDPI(), Color, Mode)) return item;
  return new TZCLSkinImageSetTintedItem(this, source, Color, Mode);
}

TZCLSkinImageSetTintedItem* TZCLSkinImageSetTintedItemList::GetBySchema(Integer DPI, const TZCLColorSchema& Schema) {
  // Intensity is a percentage and is scaled to a byte, so 100 becomes 255. Lightness is fixed at
  // the middle, and cmHue does not use it.
  const TColor color = TZCLColors::HSLToColorBytes(Schema.Hue, Byte(MulDiv(255, Schema.Intensity, 100)), 128);
  return Get(DPI, TAlphaColorHelper::FromColorRaw(color), cmHue);
}

void TZCLSkinImageSetTintedItemList::Clear() {
  std::vector<TZCLSkinImageSetTintedItem*> items;
  // The list is emptied before any item is freed, so a destructor cannot alter the vector being
  // walked.
  items.swap(FItems);
  for (TZCLSkinImageSetTintedItem* item : items) {
    // Items still referenced elsewhere outlive the list. They lose their pointer to it here and
    // free themselves at their last Release.
    item->Detach();
    if (item->GetRefCount() <= 0) Free(item);
  }
}

// ---- TZCLSkinImageSet -------------------------------------------------------------------------

TZCLSkinImageSet::TZCLSkinImageSet() : FTinted(new TZCLSkinImageSetTintedItemList(this)) {
  // Clear creates the initial empty 96 dpi image; the update is cancelled so that construction
  // reports no change.
  BeginUpdate();
  Clear();
  CancelUpdate();
}

TZCLSkinImageSet::~TZCLSkinImageSet() {
  // Removing the items reports changes, which must not reach a handler while the set is being
  // destroyed.
  OnChange = nullptr;
  BeginUpdate();
  while (!FItems.empty()) RemoveAt(GetCount() - 1);
  FTinted->Clear();
  delete FTinted;
}

void TZCLSkinImageSet::DoChanged(TZCLPersistentChanges Changes) {
  if (OnChange) OnChange(this, Changes);
}

void TZCLSkinImageSet::ItemAdded(TZCLSkinImageSetItem* Item) {
  Item->AddRef();
  // FRefCount counts every holder, FSetCount only the sets, which tells ItemRemoved when the last
  // set lets go.
  ++Item->FSetCount;
  Item->ListenerAdd({this, &TZCLSkinImageSet::ItemChanged});
  Changed(1);
}

void TZCLSkinImageSet::ItemRemoved(TZCLSkinImageSetItem* Item) {
  // An item another set still shares stays attached, so it can still go dormant there.
  if (--Item->FSetCount <= 0) Item->Detach();
  // The listener goes before Release, which may free the item.
  Item->ListenerRemove({this, &TZCLSkinImageSet::ItemChanged});
  Item->Release();
  Changed(1);
}

void TZCLSkinImageSet::ItemChanged(TObject*) {
  // The tinted copies were made from the old pixels.
  FTinted->Clear();
  Changed(1);
}

void TZCLSkinImageSet::InsertAt(Integer Index, TZCLSkinImageSetItem* Item) {
  FItems.insert(FItems.begin() + Index, Item);
  ItemAdded(Item);
}

void TZCLSkinImageSet::RemoveAt(Integer Index) {
  TZCLSkinImageSetItem* item = FItems[size_t(Index)];
  FItems.erase(FItems.begin() + Index);
  ItemRemoved(item);
}

void TZCLSkinImageSet::InsertSorted(TZCLSkinImageSetItem* Item) {
  Integer index = 0;
  // Ends just past the last item of lower density, which keeps an ascending list ascending: 144
  // goes between 96 and 192.
  for (Integer i = 0; i < GetCount(); ++i)
    if (FItems[size_t(i)]->GetDPI() < Item->GetDPI()) index = i + 1;
  InsertAt(index, Item);
}

TZCLSkinImageSetItem* TZCLSkinImageSet::GetItem(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EArgumentOutOfRangeException(u"Argument out of range (%d)", {Index});
  return FItems[size_t(Index)];
}

void TZCLSkinImageSet::CheckDPI(Integer DPI) const {
  if (DPI < ZCLSkinImageSetMinDPI || DPI > ZCLSkinImageSetMaxDPI) throw Exception(u"The %d dpi is not valid.", {DPI});
}

TZCLSkinImageSetItem* TZCLSkinImageSet::Add(Integer DPI) {
  CheckDPI(DPI);
  if (FindByDPI(DPI) != nullptr) throw Exception(u"Image for %d dpi is already exists.", {DPI});
  auto* item = new TZCLSkinImageSetItem(DPI);
  InsertSorted(item);
  return item;
}

void TZCLSkinImageSet::AddOrReplace(TZCLSkinImageSetItem* Item) {
  BeginUpdate();
  try {
    // An item of exactly this density has distance 0, so the best fit finds it whenever it exists.
    TZCLSkinImageSetItem* best = GetBestFit(Item->GetDPI());
    if (best != nullptr && best->GetDPI() == Item->GetDPI())
      RemoveAt(Integer(std::find(FItems.begin(), FItems.end(), best) - FItems.begin()));
    InsertSorted(Item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLSkinImageSet::AddFromBitmap(TBitmap* Bitmap, Integer DPI) {
  CheckDPI(DPI);
  TObjectHolder<TZCLSkinImageSetItem> item(Create<TZCLSkinImageSetItem>(DPI));
  item->LoadFromBitmap(Bitmap);
  // The holder gives the item up only after the bitmap has loaded, so a failed load frees it.
  AddOrReplace(item.Release());
}

void TZCLSkinImageSet::AssignBitmap(TBitmap* Bitmap, Integer DPI) {
  BeginUpdate();
  try {
    ClearItems();
    AddFromBitmap(Bitmap, DPI);
  } catch (...) {
    // A bad density or a failed load comes after the old items are gone; an empty 96 dpi image
    // keeps the set from staying empty.
    if (FItems.empty()) Add(96);
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLSkinImageSet::Delete(Integer Index) {
  if (GetCount() <= 1) throw EInvalidOperation(u"You cannot delete the last image");
  // Called only for its range check, which RemoveAt lacks.
  GetItem(Index);
  RemoveAt(Index);
}

void TZCLSkinImageSet::Clear() {
  BeginUpdate();
  FTinted->Clear();
  // Runs backwards so that a removal does not shift the indexes still to be visited.
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (FItems[size_t(i)]->GetDPI() != 96) RemoveAt(i);
  if (FItems.empty())
    Add(96);
  else
    FItems[0]->Clear();
  EndUpdate();
}

void TZCLSkinImageSet::ClearItems() {
  while (!FItems.empty()) RemoveAt(GetCount() - 1);
  FTinted->Clear();
}

TZCLSkinImageSetItem* TZCLSkinImageSet::FindByDPI(Integer DPI) const {
  for (TZCLSkinImageSetItem* item : FItems)
    if (item->GetDPI() == DPI) return item;
  return nullptr;
}

TZCLSkinImageSetItem* TZCLSkinImageSet::GetBestFit(Integer DPI) const {
  TZCLSkinImageSetItem* best = nullptr;
  for (TZCLSkinImageSetItem* item : FItems) {
    if (best == nullptr) {
      best = item;
      continue;
    }
    // The first item is the fallback, even above DPI; later ones must not exceed DPI and must be
    // strictly closer. With 96, 144 and 192, a request for 168 gives 144 and one for 72 gives 96.
    if (item->GetDPI() <= DPI && std::abs(item->GetDPI() - DPI) < std::abs(best->GetDPI() - DPI)) best = item;
  }
  return best;
}

TZCLSkinImageSetItem* TZCLSkinImageSet::Get(Integer DPI, TAlphaColor Color, TZCLSkinImageColorationMode Mode) {
  // The result comes without a reference added; a caller that keeps it must call AddRef, or a
  // later change may free it.
  if (TAlphaColorHelper::IsValid(Color)) return FTinted->Get(DPI, Color, Mode);
  return GetBestFit(DPI);
}

TZCLSkinImageSetItem* TZCLSkinImageSet::GetForSchema(Integer DPI, const TZCLColorSchema& Schema) {
  if (Schema.IsAssigned()) return FTinted->GetBySchema(DPI, Schema);
  return GetBestFit(DPI);
}

void TZCLSkinImageSet::MakeUnique() {
  BeginUpdate();
  for (Integer i = 0; i < GetCount(); ++i) {
    TZCLSkinImageSetItem* item = FItems[size_t(i)];
    // A count above one means someone else holds the item too, so it survives RemoveAt. The clone
    // takes the same index, keeping the order.
    if (item->GetRefCount() <= 1) continue;
    TZCLSkinImageSetItem* copy = item->Clone();
    RemoveAt(i);
    InsertAt(i, copy);
  }
  EndUpdate();
}

bool TZCLSkinImageSet::IsEmpty() const { return GetCount() == 1 && FItems[0]->GetDPI() == 96 && FItems[0]->Empty(); }

bool TZCLSkinImageSet::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZCLSkinImageSet*>(Obj);
  if (other == nullptr || other->ClassType() != ClassType() || other->GetCount() != GetCount()) return false;
  for (Integer i = 0; i < GetCount(); ++i)
    if (!FItems[size_t(i)]->Equals(other->FItems[size_t(i)])) return false;
  return true;
}

void TZCLSkinImageSet::DoAssign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TZCLSkinImageSet*>(Source)) {
    // Clearing the items first would empty the source as well.
    if (other == this) return;
    ClearItems();
    // Only pointers are copied: both sets now reference and listen to the same items, so a change
    // to one notifies both.
    for (TZCLSkinImageSetItem* item : other->FItems) InsertAt(GetCount(), item);
    return;
  }
  Clear();
  MakeUnique();
  FItems[0]->Assign(Source);
}

void TZCLSkinImageSet::SaveToStream(TStream& Stream) {
  BeginUpdate();
  try {
    for (Integer i = 0; i < GetCount(); ++i) {
      // The mark stands between images, not after the last, so its absence ends the list when
      // loading.
      if (i > 0) Stream.WriteBuffer("NEXT", 4);
      FItems[size_t(i)]->SaveToStream(Stream);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLSkinImageSet::LoadFromResource(const void* Instance, StringView Name, StringView Type) {
  TResourceStream stream(Instance, Name, Type);
  LoadFromStream(stream);
}

void TZCLSkinImageSet::LoadFromStream(TStream& Stream) {
  BeginUpdate();
  try {
    Clear();
    for (;;) {
      FItems.back()->LoadFromStream(Stream);
      Byte next[4];
      const Integer read = Stream.Read(next, 4);
      if (read == 4 && std::memcmp(next, "NEXT", 4) == 0) {
        // 96 is provisional, until the density chunk of the image read next replaces it. Items
        // stay in stream order.
        InsertAt(GetCount(), new TZCLSkinImageSetItem(96));
        continue;
      }
      // Bytes that are not the mark belong to whatever follows the set, so the position moves back
      // over them.
      if (read > 0) Stream.Seek(-read, soCurrent);
      break;
    }
    Changed(1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}
