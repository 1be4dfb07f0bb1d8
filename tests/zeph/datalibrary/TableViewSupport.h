/*
 * Puts a table view over the test storage and records what the view asks for: pages requested,
 * marks set and preview clicks. The fixture attaches the view to a controller, waits until the
 * fetched rows have arrived, and then finds rows and groups by their text.
 */
#pragma once
// A table view over the test storage that identifies records by their ID and counts the pages it
// asks for.

#include "ViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.h"
#include "rtl/RTL.Numbers.h"

class TTestFetchHelper : public TZDLTableViewFetchDataHelper {
  ZCL_CLASS(TTestFetchHelper, TZDLTableViewFetchDataHelper)
 public:
  using TZDLTableViewFetchDataHelper::TZDLTableViewFetchDataHelper;
  void RequestNextPage() override {
    // Counted before the base method runs, so this is the number of requests and not of pages
    // received.
    ++PagesAsked;
    TZDLTableViewFetchDataHelper::RequestNextPage();
  }
  Integer PagesAsked = 0;
};

class TTestTableView : public TZDLTableViewSubClass {
  ZCL_CLASS(TTestTableView, TZDLTableViewSubClass)
 public:
  using TZDLTableViewSubClass::TZDLTableViewSubClass;
  TZDLTableViewFetchDataHelper* CreateFetchDataHelper() override { return Create<TTestFetchHelper>(this); }
  void RecreateColumns() override {
    // Set before the base call, so that the columns are rebuilt with the identity field already
    // chosen. It is null without a controller, which could not be asked for a field, and when
    // UseIdentity is off.
    FIdentityField = UseIdentity && GetDataController() ? GetDataController()->FieldByName(u"ID") : nullptr;
    TZDLTableViewSubClass::RecreateColumns();
  }
  void SetNodeMark(TZDLTableViewNode* Node, Single Value) override {
    // Only notes the request, as "Echoes=4" for a mark of 4, and does not call the base method, so
    // the record keeps its mark.
    Marks.push_back(VarToStr(Node->GetFieldValue(GetDataController()->FieldByName(u"Title"))) + u"=" + FloatToStr(Value));
  }
  void DoGroupPreviewClick(TZDLTableViewNode* Node, const IPtr<IZBLImage>&) override {
    // A click that comes without a node is noted as "-".
    PreviewClicks.push_back(Node ? VarToStr(Node->GetFieldValue(GetDataController()->FieldByName(u"Title"))) : u"-");
  }
  std::vector<String> Marks;
  std::vector<String> PreviewClicks;
  TTestFetchHelper* Helper() const { return static_cast<TTestFetchHelper*>(GetFetchDataHelper()); }
  using TZDLTableViewSubClass::BookmarkCreate;
  using TZDLTableViewSubClass::BookmarkRestore;
  // Shared by all views of this class, so a test that turns it off has to turn it on again for
  // those that follow.
  static inline bool UseIdentity = true;
};

struct TableViewFixture : ViewFixture<TTestTableView> {
  // Fields not set here keep their defaults; the artist is the same for each record, so rows
  // differ only by album, title and year.
  static TTestRecord Record(StringView Album, StringView Title, Integer Year) {
    TTestRecord r;
    r.Artist = u"Artist";
    r.Album = String(Album);
    r.Title = String(Title);
    r.Year = Year;
    return r;
  }
  void Attach() {
    // The controller's own load is finished before the view is connected. Settle then waits for
    // fetches that connecting may start, and the last step handles the work still queued for the
    // form.
    Load();
    V->SetDataController(C.get());
    Settle();
    Headless::RunUntilIdle();
  }
  // The Title of every row in row order (the laid-out rows when Visible).
  std::vector<String> Titles(bool Visible = false) const {
    std::vector<String> titles;
    if (Visible) {
      for (TZCLTreeListNode* node : *V->GetAbsoluteVisibleNodes())
        titles.push_back(VarToStr(static_cast<TZDLTableViewNode*>(node)->GetFieldValue(P()->Title)));
      return titles;
    }
    TZCLTreeListNode* root = V->GetRootNode();
    // The list of children can be null, so it is checked before its count is read.
    for (Integer i = 0; root->GetChildrenList() && i < root->GetChildrenList()->GetCount(); ++i)
      titles.push_back(VarToStr(static_cast<TZDLTableViewNode*>(root->GetChild(i))->GetFieldValue(P()->Title)));
    return titles;
  }
  TZDLTableViewNode* NodeOf(StringView Title) const {
    TZCLTreeListNode* root = V->GetRootNode();
    for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
      auto* node = static_cast<TZDLTableViewNode*>(root->GetChild(i));
      // The first row with the title wins; a title that is not there gives null.
      if (VarToStr(node->GetFieldValue(P()->Title)) == Title) return node;
    }
    return nullptr;
  }
  TZDLTableViewGroup* GroupOf(StringView Caption) const {
    return static_cast<TZDLTableViewGroup*>(V->GetGroups()->Find(String(Caption)));
  }
};
