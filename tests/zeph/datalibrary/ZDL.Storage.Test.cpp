/*
 * Exercises how a data storage writes presets, group settings and table view layouts to an INI
 * section, reads them back and tells its listeners about changes. The fixture registers a recorder
 * as listener, so a test acts on the storage and compares the recorded event strings in order.
 * Persistence is checked in two steps: the raw INI keys are inspected after a save, then the same
 * INI is loaded, often into a second storage. The last test reaches the filter and preset
 * properties by published name and compares the results with the members.
 */
#include <gtest/gtest.h>

#include "StorageSupport.h"
#include "support/PublishedNames.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"

namespace {
// C++ destroys members in reverse order of declaration, so moving Recorder below S would free the
// listener while the storage still exists.
struct StorageFixture : ::testing::Test {
  TOwned<TStorageRecorder> Recorder{Create<TStorageRecorder>()};  // outlives the storage
  TOwned<TTestStorage> S{Create<TTestStorage>()};
  TOwned<TZCLIniFile> Ini{TZCLIniFile::CreateInMemory()};
  // The listener joins after the storage is built, so the making of the default presets during
  // construction is not among the recorded events.
  void SetUp() override { S->GetListeners()->Add(IPtr<IInterface>(static_cast<IZDLDataStorageListener*>(Recorder.get()))); }
  TTestProvider* P() const { return S->Data(); }
};
}  // namespace

TEST_F(StorageFixture, PresetsSaveAsHexXmlAndLoadBack) {
  EXPECT_EQ(S->DefaultPresetsMade, 1);
  ASSERT_EQ(S->GetGroupingTreePresets()->GetCount(), 2);
  EXPECT_EQ(S->GetGroupingTreePreset()->GetDisplayName(), u"Artists");
  EXPECT_EQ(S->GetGroupingTreePresets()->GetItem(1)->GetDisplayName(), u"Year");  // named after its levels

  // Only built-in presets: an empty "presets" element.
  S->GetGroupingTreePresets()->RemoveUserPresets();
  S->ConfigSave(Ini.get(), u"Lib");
  TOwned<TMemoryStream> raw(Create<TMemoryStream>());
  ASSERT_TRUE(Ini->ReadStream(u"Lib.Presets", u"GroupingTree.Raw", raw.get()));
  // npos means that no character outside the hex digits was found in the stored text.
  EXPECT_EQ(Ini->ReadString(u"Lib.Presets", u"GroupingTree.Raw", u"").find_first_not_of(u"0123456789ABCDEFabcdef"),
            String::npos);
  // The stream was just written to, so it is rewound for the parser to start at the first byte.
  raw->SetPosition(0);
  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
  doc->LoadFromStream(raw.get());
  ASSERT_TRUE(doc->FindNode(u"presets"));
  EXPECT_EQ(doc->FindNode(u"presets")->GetCount(), 0);

  // User presets with levels and a filter travel; one without levels is dropped.
  auto* mine = S->GetGroupingTreePresets()->AddStandard({P()->Genre, P()->Artist}, u"Mine", ZDLPresetReadOnly);
  mine->GetStandardProvider()->GetFilter()->Add(P()->Year, Variant(1980), Null(), ffoGreaterThan);
  S->GetGroupingTreePresets()->AddStandard({}, u"Empty", 0);
  // Making the preset current before the save lets the second storage be checked for the restored
  // choice as well as for the restored list.
  S->SetGroupingTreePreset(mine);
  S->ConfigSave(Ini.get(), u"Lib");
  TOwned<TTestStorage> other(Create<TTestStorage>());
  other->ConfigLoad(Ini.get(), u"Lib");
  EXPECT_EQ(other->DefaultPresetsMade, 1);  // only at construction: the section held user presets
  ASSERT_EQ(other->GetGroupingTreePresets()->GetCount(), 2);
  // The cast yields null if the restored current preset is of another class, and the assertion
  // then stops the test before the pointer is used.
  auto* loaded = dynamic_cast<TZDLDataStorageGroupingTreePresetStandard*>(other->GetGroupingTreePreset());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetID(), mine->GetID());
  EXPECT_EQ(loaded->GetName(), u"Mine");
  EXPECT_FALSE(loaded->CanEdit());
  EXPECT_EQ(loaded->GetLevelField(1)->GetName(), u"Artist");
  EXPECT_EQ(loaded->GetStandardProvider()->GetFilter()->ToString(), u"(Year > \"1980\")");

  // A section without presets makes the default ones; an unknown current ID takes the first.
  TOwned<TZCLIniFile> blank(TZCLIniFile::CreateInMemory());
  // The same storage is loaded a second time, so its user preset must give way to the defaults and
  // the counter goes from 1 to 2.
  other->ConfigLoad(blank.get(), u"Lib");
  EXPECT_EQ(other->DefaultPresetsMade, 2);
  EXPECT_EQ(other->GetGroupingTreePreset(), other->GetGroupingTreePresets()->GetItem(0));
  EXPECT_EQ(ErrorOf([&] { other->GetGroupingTreePresets()->GetItem(0)->Save(doc->FindNode(u"presets")); }),
            u"Assertion failure");
}

TEST_F(StorageFixture, CurrentPresetFollowsTheList) {
  auto* presets = S->GetGroupingTreePresets();
  // The preset is chosen before the events are cleared, so that only the notifications caused by
  // the deletion are compared.
  S->SetGroupingTreePreset(presets->GetItem(1));
  Recorder->Events.clear();
  presets->Delete(1);
  EXPECT_EQ(S->GetGroupingTreePreset(), presets->GetItem(0));
  EXPECT_EQ(Recorder->Events, (std::vector<String>{u"preset", u"preset", u"presets"}));

  // On demand: the current preset stays when it starts with the field, else one is found or made.
  S->SelectGroupingTreePresetFor(P()->Artist);
  EXPECT_EQ(S->GetGroupingTreePreset(), presets->GetItem(0));
  // No remaining preset starts with Size, so one is made: the list grows from 1 to 2, and the new
  // preset is named after its only level.
  S->SelectGroupingTreePresetFor(P()->Size);
  ASSERT_EQ(presets->GetCount(), 2);
  EXPECT_EQ(S->GetGroupingTreePreset()->GetName(), u"Size");
  // With only this capability set, asking for Title, which has no preset yet, must leave the list
  // at 2.
  S->Capabilities = ZDLCapabilityControllerSettings;
  S->SelectGroupingTreePresetFor(P()->Title);
  EXPECT_EQ(presets->GetCount(), 2);

  // A change of a preset's levels reaches the listeners through the list.
  Recorder->Events.clear();
  // The cast is unchecked, so item 1 has to be a standard preset here.
  static_cast<TZDLDataStorageGroupingTreePresetStandard*>(presets->GetItem(1))->AddLevel(P()->Year, sdAscending);
  EXPECT_EQ(Recorder->Events, (std::vector<String>{u"preset", u"presets"}));
}

TEST_F(StorageFixture, GroupSettingsAsText) {
  struct TCase {
    String Stored;
    String Read;  // as written back; "!" for a failed load
  };
  // Each entry is a digit followed by a field name and a semicolon. The 7 comes back as 2, the
  // unknown field and the empty entry are dropped, a missing last semicolon is added, and an entry
  // without a leading digit fails the load.
  const TCase cases[] = {
      {u"0Album;2Duration;", u"0Album;2Duration;"},
      {u"7Duration;", u"2Duration;"},
      {u"1Nope;;0Title", u"0Title;"},
      {u"xAlbum;", u"!"},
  };
  for (const TCase& c : cases) {
    Ini->WriteString(u"Lib", u"GroupDetails", c.Stored);
    Recorder->Events.clear();
    const String error = ErrorOf([&] { S->ConfigLoad(Ini.get(), u"Lib"); });
    // This holds for failed loads too. The empty test must come first, because back() on an empty
    // vector is undefined.
    EXPECT_TRUE(Recorder->Events.empty() || Recorder->Events.back() != u"structure");
    if (c.Read == u"!") {
      // Any error text will do; the failed case then skips the comparison and the save, so its
      // stored text stays in the INI.
      EXPECT_NE(error, u"(no error)");
      continue;
    }
    EXPECT_EQ(S->GetGroupDetails()->ToText(), c.Read);
    S->ConfigSave(Ini.get(), u"Lib");
    EXPECT_EQ(Ini->ReadString(u"Lib", u"GroupDetails", u""), c.Read);
  }
  // Settings equal to the defaults are not written, and a stored key goes.
  S->GetGroupDetails()->Clear();
  // The last case of the loop left "xAlbum;" under the key, so finding no key after the save shows
  // that it was removed and not merely left unwritten.
  S->GetGroupDetails()->Add(P()->Album);
  S->ConfigSave(Ini.get(), u"Lib");
  EXPECT_FALSE(Ini->ExistsKey(u"Lib", u"GroupDetails"));
  EXPECT_FALSE(Ini->ExistsKey(u"Lib", u"GroupBy"));
  // Without the groups capability nothing is written or read.
  S->Capabilities = ZDLCapabilityControllerSettings;
  S->GetGroupBy()->Clear();
  S->ConfigSave(Ini.get(), u"Lib");
  EXPECT_FALSE(Ini->ExistsKey(u"Lib", u"GroupBy"));
}

TEST_F(StorageFixture, TableViewPresetsAndDataChanges) {
  TZDLDataStorageTableViewPresets* views = S->GetTableViewPresets();
  // The layout bytes are stored as hex: "abc" is 0x61 0x62 0x63, hence the "616263" expected
  // below.
  views->GetFixed(tvmGroupDetails)->GetData()->Write("abc", 3);
  views->GetFixed(tvmGroupDetails)->Name = u"Details";
  views->Add()->GetData()->Write("x", 1);
  views->Add()->Name = u"Second";
  // A leftover key from a longer list is planted here; the save has to remove it, or a later load
  // could pick it up as a preset.
  Ini->WriteString(u"Lib.Presets", u"TableView.Preset3", u"00");
  S->ConfigSave(Ini.get(), u"Lib");
  EXPECT_EQ(Ini->ReadString(u"Lib.Presets", u"TableView.GroupDetails", u""), u"616263");
  EXPECT_FALSE(Ini->ExistsKey(u"Lib.Presets", u"TableView.Default"));
  EXPECT_FALSE(Ini->ExistsKey(u"Lib.Presets", u"TableView.Preset3"));
  TOwned<TTestStorage> other(Create<TTestStorage>());
  other->ConfigLoad(Ini.get(), u"Lib");
  EXPECT_TRUE(other->GetTableViewPresets()->GetFixed(tvmGroupDetails)->Equals(views->GetFixed(tvmGroupDetails)));
  EXPECT_EQ(other->GetTableViewPresets()->GetFixed(tvmGroupDetails)->Name, u"Details");
  ASSERT_EQ(other->GetTableViewPresets()->GetCount(), 1);  // the second had no layout to store
  // The argument belongs to the other storage, so index 0 can only come from comparing contents,
  // not pointers.
  EXPECT_EQ(views->Find(other->GetTableViewPresets()->GetItem(0)), 0);

  // The change set is freed when the lambda returns, even inside an open batch, so the storage has
  // to take over what it needs during the call.
  auto changes = [&](TZDLField* Field, Variant Key) {
    TOwned<TZDLDataChanges> c(Create<TZDLDataChanges>());
    c->GetFields()->Add(Field);
    c->Key = Key;
    S->DoDataChanged(c.get());
  };
  // Batches nest, and only the outermost end reports. Year with key 1, Mark with key 2 and Year
  // with key 2 merge into one event, "data 2 null": two distinct fields, and no single key. The
  // change made after the batch is reported at once with its own key, "data 1 3".
  S->BeginDataChanges();
  changes(P()->Year, Variant(1));
  S->BeginDataChanges();
  changes(P()->Mark, Variant(2));
  changes(P()->Year, Variant(2));
  S->EndDataChanges();
  EXPECT_TRUE(Recorder->Events.empty());
  S->EndDataChanges();
  changes(P()->Year, Variant(3));
  EXPECT_EQ(Recorder->Events, (std::vector<String>{u"data 2 null", u"data 1 3"}));
}

// The names the filter editor, the presets and the inspector find on the filters and the storage.
TEST_F(StorageFixture, PublishedNames) {
  ExpectPublished({
      {TZDLFieldFilter::StaticClass(), u"Field", tkClass},
      {TZDLFieldFilter::StaticClass(), u"Operation", tkEnumeration},
      {TZDLFieldFilter::StaticClass(), u"Value", tkVariant},
      {TZDLFieldFilter::StaticClass(), u"Value2", tkVariant},
      {TZDLFieldFilterByArray::StaticClass(), u"Field", tkClass},
      {TZDLFieldFilterGroup::StaticClass(), u"Operation", tkEnumeration},
      {TZDLFilter::StaticClass(), u"GroupBy", tkClass, true},
      {TZDLFilter::StaticClass(), u"Limit", tkInteger},
      {TZDLFilter::StaticClass(), u"SortBy", tkClass, true},
      {TZDLFilter::StaticClass(), u"Start", tkInteger},
      {TZDLDataStorage::StaticClass(), u"Caption", tkUString, true},
      {TZDLDataStorageGroupingTreePreset::StaticClass(), u"Name", tkUString},
      {TZDLDataStorageGroupingTreePreset::StaticClass(), u"ID", tkUString},
  });
  // Written by name, read back through the members.
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(P()));
  TZDLFieldFilter* item = filter->Add();
  SetObjectProp(item, u"Field", P()->Year);
  SetOrdProp(item, u"Operation", ffoBetween);
  SetVariantProp(item, u"Value", Variant(1970));
  SetVariantProp(item, u"Value2", Variant(1979));
  SetOrdProp(filter.get(), u"Limit", 25);
  // Operation is listed above for the filter group and not for the filter, so setting it here
  // relies on published names being inherited.
  SetOrdProp(filter.get(), u"Operation", fgoAND);
  EXPECT_EQ(item->GetField(), P()->Year);
  EXPECT_EQ(item->GetOperation(), ffoBetween);
  EXPECT_EQ(item->Value, Variant(1970));
  EXPECT_EQ(item->GetValue2(), Variant(1979));
  EXPECT_EQ(filter->GetLimit(), 25u);
  EXPECT_EQ(filter->GetOperation(), fgoAND);
  EXPECT_EQ(GetObjectProp(filter.get(), u"SortBy"), filter->GetSortBy());
  TZDLDataStorageGroupingTreePreset* preset = S->GetGroupingTreePreset();
  EXPECT_EQ(GetStrProp(preset, u"ID"), preset->GetID());
  SetStrProp(preset, u"Name", u"Decades");
  EXPECT_EQ(preset->GetName(), u"Decades");
}
