/*
 * Builds default channel-mixing matrices by matching speaker positions between two layouts, and
 * keeps an owned, sorted list of presets made from them. A preset fills its matrix when
 * constructed, and cloning overwrites that default with the source's cells. The manager's list
 * changes end in Changed, which leads to sorting and then to the listeners. BeginUpdate and
 * EndUpdate bracket such changes with the lock. One global manager lives from Initialize to
 * Finalize.
 */
#include "zeph/sound/ZSO.DataAdapter.h"

#include <algorithm>
#include <cmath>

#include "rtl/RTL.Numbers.h"

namespace {
// Position codes: 1 front left, 2 front right, 3 centre, 4 low-frequency, 5/6 back left/right,
// 7/8 side left/right.
constexpr Byte GLayouts[8][8] = {
    {1},
    {1, 2},
    {1, 2, 3},
    {1, 2, 5, 6},
    {1, 2, 3, 5, 6},
    {1, 2, 3, 4, 5, 6},
    {1, 2, 3, 5, 6, 7, 8},
    {1, 2, 3, 4, 5, 6, 7, 8},
};

// Fills one row per position of the larger layout, with Columns holding the smaller one. C permits
// substitutes for missing positions, D those for low-frequency.
struct TMatrixFiller {
  TZSOChannelsMixingMatrix& Matrix;
  const Byte* Columns;
  bool C;
  bool D;

  // Returns whether a column matched, which lets Map try substitutes only when the position itself
  // is missing. Weights are set, not added, so reaching a cell twice still leaves 1.
  bool SetCells(Integer Row, std::initializer_list<Byte> Mask) {
    bool set = false;
    for (Integer j = 0; j < 8; ++j)
      if (Columns[j] != 0 && std::find(Mask.begin(), Mask.end(), Columns[j]) != Mask.end()) {
        Matrix[Row][j].Weight = 1.0f;
        set = true;
      }
    return set;
  }

  bool Map(Integer Row, Byte Code) {
    switch (Code) {
      case 1:
        return SetCells(Row, {1});
      case 2:
        // Front right falls back to front left even without C, so mono feeds both stereo sides.
        return SetCells(Row, {2}) || Map(Row, 1);
      case 3:
        return SetCells(Row, {3}) || (C && SetCells(Row, {1, 2}));
      case 4:
        return SetCells(Row, {4}) || (D && Map(Row, 3));
      case 5:
        return SetCells(Row, {5}) || (C && Map(Row, 1));
      case 6:
        return SetCells(Row, {6}) || (C && Map(Row, 2));
      case 7:
        // A missing side channel pairs with front and back: for 5.1 to 7.1, side left takes
        // columns 0 and 4, later scaled to 0.5 each.
        return SetCells(Row, {7}) || (C && Map(Row, 1) && Map(Row, 5));
      case 8:
        return SetCells(Row, {8}) || (C && Map(Row, 2) && Map(Row, 6));
      default:
        return false;
    }
  }
};

TZSOChannelsMixingMatrixPresetManager* GPresets = nullptr;
}  // namespace

void BuildDefaultMixingMatrix(TZSOChannelsMixingMatrix& Matrix, Integer SourceCount, Integer TargetCount,
                              bool Fallback) {
  Matrix = TZSOChannelsMixingMatrix{};
  if (SourceCount < 1 || SourceCount > 8 || TargetCount < 1 || TargetCount > 8) return;
  const bool down = SourceCount > TargetCount;
  // The smaller layout supplies the columns, so a downmix is first built with rows as source
  // channels.
  const Byte* columns = GLayouts[(down ? TargetCount : SourceCount) - 1];
  const Byte* rows = GLayouts[(down ? SourceCount : TargetCount) - 1];
  // D is off for a downmix, so low-frequency is dropped when the target has no such channel
  // instead of being spread to the others.
  TMatrixFiller filler{Matrix, columns, Fallback, down ? false : Fallback};
  for (Integer i = 0; i < 8; ++i) filler.Map(i, rows[i]);
  // Swapping across the diagonal restores target rows and source columns. For 5.1 to stereo,
  // target row 0 then holds 1 at sources 0, 2 and 4, which become 1/3 each below.
  if (down)
    for (Integer r = 0; r < 8; ++r)
      for (Integer c = r + 1; c < 8; ++c) std::swap(Matrix[r][c], Matrix[c][r]);
  for (auto& row : Matrix) {
    Single sum = 0;
    for (const auto& cell : row) sum += cell.Weight;
    // Rows without a source sum to 0 and stay silent; the test avoids dividing by zero.
    if (sum > 0)
      for (auto& cell : row) cell.Weight *= 1.0f / sum;
    for (auto& cell : row) cell.Active = std::fabs(cell.Weight) > 0.0001f;
  }
}

String ChannelCountToText(Integer Count) {
  static const char16_t* const names[] = {u"Mono",         u"Stereo",       nullptr,         u"Quad",
                                          u"5.0 Surround", u"5.1 Surround", u"7.0 Surround", u"7.1 Surround"};
  if (Count >= 1 && Count <= 8 && names[Count - 1]) return names[Count - 1];
  return IntToStr(Count);
}

TZSOChannelsMixingMatrixPreset::TZSOChannelsMixingMatrixPreset(Integer ASourceCount, Integer ATargetCount)
    : FSourceCount(ASourceCount), FTargetCount(ATargetCount) {
  BuildDefaultMixingMatrix(FMatrix, FSourceCount, FTargetCount, true);
}

void TZSOChannelsMixingMatrixPreset::Assign(const TZSOChannelsMixingMatrixPreset* Source) {
  if (!Source || Source->FSourceCount != FSourceCount || Source->FTargetCount != FTargetCount)
    throw EInvalidPointer(u"");
  FMatrix = Source->FMatrix;
}

TZSOChannelsMixingMatrixPreset* TZSOChannelsMixingMatrixPreset::Clone() const {
  auto* result = Create<TZSOChannelsMixingMatrixPreset>(FSourceCount, FTargetCount);
  result->Assign(this);
  return result;
}

String TZSOChannelsMixingMatrixPreset::ToString() const {
  return ChannelCountToText(FSourceCount) + u" -> " + ChannelCountToText(FTargetCount);
}

TZSOChannelsMixingMatrixPresetManager::TZSOChannelsMixingMatrixPresetManager()
    : FListeners(Create<TZCLListenerList>()), FLock(Create<TZCLCriticalSection>(this, u"MixingPresets")) {}

// Frees the presets without calling Changed, so listeners are not notified during destruction.
TZSOChannelsMixingMatrixPresetManager::~TZSOChannelsMixingMatrixPresetManager() {
  for (auto* preset : FPresets) Free(preset);
  FPresets.clear();
  Free(FListeners);
  Free(FLock);
}

// Takes the lock before the update starts; each call needs a matching EndUpdate on the same
// thread.
void TZSOChannelsMixingMatrixPresetManager::BeginUpdate() {
  FLock->Enter();
  TZCLLockablePersistent::BeginUpdate();
}

void TZSOChannelsMixingMatrixPresetManager::EndUpdate() {
  // The lock is left also when a listener raises, so the manager stays usable.
  try {
    TZCLLockablePersistent::EndUpdate();
  } catch (...) {
    FLock->Leave();
    throw;
  }
  FLock->Leave();
}

void TZSOChannelsMixingMatrixPresetManager::Add(TZSOChannelsMixingMatrixPreset* Preset) {
  FPresets.push_back(Preset);
  Changed(1);
}

void TZSOChannelsMixingMatrixPresetManager::Delete(Integer Index) {
  // Fetching first checks the range, so a bad index raises before the list is touched.
  TZSOChannelsMixingMatrixPreset* preset = GetPreset(Index);
  FPresets.erase(FPresets.begin() + Index);
  Free(preset);
  Changed(1);
}

void TZSOChannelsMixingMatrixPresetManager::Clear() {
  for (auto* preset : FPresets) Free(preset);
  FPresets.clear();
  Changed(1);
}

TZSOChannelsMixingMatrixPreset* TZSOChannelsMixingMatrixPresetManager::GetPreset(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FPresets[Index];
}

// A source of another type is ignored. Presets are cloned, so the two managers share none.
void TZSOChannelsMixingMatrixPresetManager::DoAssign(TPersistent* Source) {
  auto* other = dynamic_cast<TZSOChannelsMixingMatrixPresetManager*>(Source);
  if (!other) return;
  BeginUpdate();
  try {
    Clear();
    FPresets.reserve(other->FPresets.size());
    for (auto* preset : other->FPresets) Add(preset->Clone());
  } catch (...) {
    // Ends the update on failure too, or the lock would stay held.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Sorts by source count, then target count, before notifying, so listeners see the final order.
// Presets with equal counts keep their relative order. Indexes may shift with a change.
void TZSOChannelsMixingMatrixPresetManager::DoChanged(TZCLPersistentChanges) {
  std::stable_sort(FPresets.begin(), FPresets.end(), [](const auto* a, const auto* b) {
    if (a->GetSourceCount() != b->GetSourceCount()) return a->GetSourceCount() < b->GetSourceCount();
    return a->GetTargetCount() < b->GetTargetCount();
  });
  FListeners->Enum<IZSOChannelsMixingMatrixPresets>(
      [](const IPtr<IZSOChannelsMixingMatrixPresets>& L) { L->Changed(); });
}

// Null before Initialize and after Finalize.
TZSOChannelsMixingMatrixPresetManager* ChannelsMixingMatrixPresets() { return GPresets; }

void TZSODataAdapterUnit::Initialize() {
  if (!GPresets) GPresets = Create<TZSOChannelsMixingMatrixPresetManager>();
}

void TZSODataAdapterUnit::Finalize() {
  Free(GPresets);
  GPresets = nullptr;
}
