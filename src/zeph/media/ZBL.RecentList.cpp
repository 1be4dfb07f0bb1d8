/*
 * Keeps a list of texts newest first and reports changes through OnChange; the file-name variant
 * differs only in comparing case and in which entries it accepts as valid.
 */
#include "zeph/media/ZBL.RecentList.h"

#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"

TZBLRecentList::TZBLRecentList(Integer AMaxCount) : FMaxCount(AMaxCount), FItems(Create<TZCLStringList>()) {}

TZBLRecentList::~TZBLRecentList() { Free(FItems); }

void TZBLRecentList::Changed() {
  if (OnChange) OnChange(this);
}

// An equal entry is deleted before the insert, so repeating a text only moves it. With a maximum
// of 10 and 10 entries, a new text makes 11 and the last one goes, while a repeated one ends at 10
// again.
void TZBLRecentList::Add(const String& Text) {
  const Integer index = FItems->IndexOf(Text);
  if (index >= 0) FItems->Delete(index);
  FItems->Insert(0, Text);
  if (FItems->GetCount() > FMaxCount) FItems->Delete(FItems->GetCount() - 1);
  Changed();
}

void TZBLRecentList::LoadFromIni(TZCLIniFile* Ini, const String& Section) {
  FItems->SetText(Ini->ReadSection(Section));
  Changed();
}

void TZBLRecentList::SaveToIni(TZCLIniFile* Ini, const String& Section) {
  Ini->WriteSection(Section, FItems->GetText());
}

void TZBLRecentList::Validate() {
  bool changed = false;
  // Runs backwards, so a deletion shifts only entries already checked.
  for (Integer i = FItems->GetCount() - 1; i >= 0; --i) {
    if (IsValidItem(FItems->GetStrings(i))) continue;
    FItems->Delete(i);
    changed = true;
  }
  if (changed) Changed();
}

Integer TZBLRecentList::GetCount() const { return FItems->GetCount(); }
String TZBLRecentList::GetItem(Integer Index) const { return FItems->GetStrings(Index); }

TZBLRecentFileList::TZBLRecentFileList(Integer AMaxCount) : TZBLRecentList(AMaxCount) {
  GetItems()->SetIgnoreCase(false);
}

bool TZBLRecentFileList::IsValidItem(const String& Text) const { return zcFileExists(Text); }
