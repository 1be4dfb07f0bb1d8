/*
 * Shows the data controller's grouping tree as a tree list whose nodes are made on demand, and
 * turns the focused node into the controller's grouping filter. View nodes point at data nodes, so
 * they are cleared before the data is fetched again. Letter and search text decide which data
 * nodes get a view node. To survive a rebuild, the search text, expanded paths, scroll position
 * and focus go through a bookmark stream that is written before the nodes are cleared and read
 * back afterwards. Mouse input over the letter bar is handled here before the inherited tree
 * handling sees it.
 */
#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.h"

#include <algorithm>

#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.AlphabeticIndex.h"

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Types.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"

namespace {
using TLockedUpdate = TZCLTreeListLockedUpdate;

// A value that cannot be turned into text gets a fixed name, so building or searching paths goes
// on past it.
String TextOrError(const Variant& Value) {
  try {
    return VarToStr(Value);
  } catch (const Exception&) {
    return u"!Error";
  }
}

// The first character that decides a node's letter; punctuation and empty texts count as '!'.
Char LetterOf(const String& Text) {
  if (Text.empty()) return u'!';
  const Char c = Text[0];
  if (String(u" \"`-=*~#?.<>,)(_!@$%^&+:;").find(c) != String::npos) return u'!';
  // Only letter case is folded, not accents, so "beatles" counts as B while a name starting with É
  // keeps that letter. The search differs here, since it strips accents.
  const String upper = AnsiUpperCase(StringView(&Text[0], 1));
  return upper.empty() ? c : upper[0];
}

// The prefix counts UTF-8 bytes, not characters. Longer text is cut to 65535 bytes before the
// prefix is written, so prefix and data agree and the next field is read from the right place.
void WriteText16(TStream* Stream, StringView Text) {
  std::string bytes = StringToUTF8(Text);
  if (bytes.size() > 0xFFFF) bytes.resize(0xFFFF);
  StreamWriteWord(Stream, Word(bytes.size()));
  Stream->WriteBuffer(bytes.data(), Int64(bytes.size()));
}

String ReadText16(TStream* Stream) {
  const Word length = StreamReadWord(Stream);
  std::string bytes(length, '\0');
  Stream->ReadBuffer(bytes.data(), length);
  return UTF8ToString(bytes);
}

// The scroll fields are 16 bits: a position beyond them is kept at their largest value.
Word ClampScroll(Integer Value) { return Word(std::clamp(Value, 0, 0xFFFF)); }
}  // namespace

// ---- nodes and options ----------------------------------------------------------------------

String TZDLGroupingTreeViewNode::GetValue(Integer Index) {
  // A node without a data node is the "all" entry. Its text is asked from the view each time and
  // not stored in the node.
  if (Index != 0) return String();
  if (DataNode) return Caption;
  auto* view = dynamic_cast<TZDLGroupingTreeViewSubClass*>(GetTreeList());
  return view ? view->GetShowAllCaption() : String();
}

void TZDLGroupingTreeViewOptionsView::DeclareProperties(TClassDeclaration<TZDLGroupingTreeViewOptionsView>& D) {
  D.Property(u"AlwaysShowSubPaths", &TZDLGroupingTreeViewOptionsView::GetAlwaysShowSubPaths,
             &TZDLGroupingTreeViewOptionsView::SetAlwaysShowSubPaths)
      .Default(true);
}

void TZDLGroupingTreeViewOptionsView::SetAlwaysShowSubPaths(bool Value) {
  if (Value == FAlwaysShowSubPaths) return;
  FAlwaysShowSubPaths = Value;
  // The option decides which folders get an "all" entry, so the nodes have to be built again.
  if (FListener) FListener->ReloadData();
}

void TZDLGroupingTreeViewOptionsView::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* source = dynamic_cast<TZDLGroupingTreeViewOptionsView*>(Source)) SetAlwaysShowSubPaths(source->FAlwaysShowSubPaths);
}

// ---- search ---------------------------------------------------------------------------------

bool TSearchHelper::Matches(TZDLGroupingTreeNode* Node, const String& Text) {
  // Accents are stripped from the node's text only; the caller must pass a search text already
  // without them, as DoGetNodeChildren does. "Café" is then found by "cafe".
  return AnsiUpperCase(zcRemoveAccents(Node->GetDisplayText())).find(AnsiUpperCase(Text)) != String::npos;
}

namespace {
// Looks only at children already loaded, so a search does not load the rest of the tree. All
// direct children are tried before going deeper, which finds a near match without walking whole
// branches.
bool DescendantMatches(TZDLGroupingTreeNode* Node, const String& Text) {
  if (!Node->IsChildrenLoaded() || !Node->GetChildrenList()) return false;
  for (TZDLGroupingTreeNode* child : *Node->GetChildrenList())
    if (TSearchHelper::Matches(child, Text)) return true;
  for (TZDLGroupingTreeNode* child : *Node->GetChildrenList())
    if (child->IsChildrenLoaded() && DescendantMatches(child, Text)) return true;
  return false;
}
}  // namespace

// Returns 1 when the node or one of its ancestors matches, 2 when only something below it does,
// and 0 otherwise. For Rock > Queen > Live, the text "queen" gives 2 for Rock and 1 for Queen and
// Live, so the contents of a match stay visible.
Integer TSearchHelper::Check(TZDLGroupingTreeNode* Node, const String& Text) {
  if (Text.empty()) return 1;
  for (TZDLGroupingTreeNode* n = Node; n && !n->IsRoot(); n = n->GetParent())
    if (Matches(n, Text)) return 1;
  return DescendantMatches(Node, Text) ? 2 : 0;
}

// ---- view -----------------------------------------------------------------------------------

TZDLGroupingTreeViewSubClass::TZDLGroupingTreeViewSubClass(TComponent* AOwner) : TZDLCustomViewSubClass(AOwner) {
  // The options and style made by the base class are replaced by this view's own, which the letter
  // bar's painter relies on when it casts the style.
  Free(FOptionsView);
  FOptionsView = Create<TZDLGroupingTreeViewOptionsView>(static_cast<IZCLTreeListOptionsListener*>(this));
  Free(FStyle);
  FStyle = Create<TZDLGroupingTreeViewStyle>(static_cast<TObject*>(this));
  FNodeClass = nullptr;
  // The root made by the tree list is of the plain class: one of this view's takes its place.
  TZCLTreeListNode* root = FRoot;
  // Cleared before the node is freed, so FRoot does not point at a dying object.
  FRoot = nullptr;
  Free(root);
  FRoot = CreateNode();
  // Marks the root as having children that are still to be made; DoGetNodeChildren supplies them.
  FRoot->SetHasChildrenFlag(true);
  FRoot->SetExpanded(true);
}

void TZDLGroupingTreeViewSubClass::AfterConstruction() {
  inherited::AfterConstruction();
  GetOptionsView()->GetColumns()->SetVisible(false);
  GetOptionsView()->GetColumns()->SetAutoWidth(true);
  OnGetNodeCellDisplayText = TZCLTreeListGetNodeCellDisplayTextEvent(this, &TZDLGroupingTreeViewSubClass::GetCellText);
  UpdateAutoBestFit();
}

HRESULT TZDLGroupingTreeViewSubClass::QueryInterface(const TGUID& IID, void** Obj) {
  if (::detail::QueryInterfaceTable<IZDLDataControllerGroupingDataListener, IZDLDataControllerFetchDataForGroupingTreeListener,
                                    IZDLDataControllerAlphabeticIndexListener>(this, IID, Obj))
    return S_OK;
  return inherited::QueryInterface(IID, Obj);
}

void TZDLGroupingTreeViewSubClass::ResourceChanged() {
  BeginUpdate();
  try {
    UpdateAutoBestFit();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Called after the update lock is released, which happens on the failing path too.
  inherited::ResourceChanged();
}

void TZDLGroupingTreeViewSubClass::UpdateAutoBestFit() {
  GetOptionsBehavior()->SetAutoBestFit(!GetStyle()->GetRowExpandButton()->IsEmpty());
}

// Fills in a text for display only: the node's Caption stays empty, so letters and paths are not
// affected.
void TZDLGroupingTreeViewSubClass::GetCellText(TObject*, TZCLTreeListNode*, Integer, String& Text) {
  if (Text.empty()) Text = LangGet(FLocalizationSection, u"None", u"");
}

void TZDLGroupingTreeViewSubClass::Localize(const String& Section) {
  // Set before the inherited call, so whatever that refreshes already reads the new caption.
  FShowAllCaption = LangGet(Section, u"ShowAll", u"(ALL)");
  inherited::Localize(Section);
}

void TZDLGroupingTreeViewSubClass::SetVisibleRowCount(Integer Value) {
  // The same range as in the bar's SetVisibleRowCount; a stored 50 becomes 10. The bar picks the
  // value up on its next calculation.
  Value = std::clamp(Value, 2, 10);
  if (Value == FVisibleRowCount) return;
  FVisibleRowCount = Value;
  Changed(ChangeContent | ChangeSize);
}

TZCLCompoundControlCustomViewInfo* TZDLGroupingTreeViewSubClass::CreateViewInfo() {
  return new TZDLGroupingTreeViewViewInfo(this);
}

namespace {
TZDLGroupingTreeViewAlphabeticIndexViewInfo* BarOf(TZCLCompoundControlCustomViewInfo* ViewInfo) {
  auto* root = dynamic_cast<TZDLGroupingTreeViewViewInfo*>(ViewInfo);
  return root ? root->GetAlphabeticIndex() : nullptr;
}
}  // namespace

// The hit flag tells which class HitObject has, so the casts hold only behind their flag test.
// Letter 0 from the "*" cell removes the letter filter.
void TZDLGroupingTreeViewSubClass::ProcessMouseClick(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hit = GetHitTest();
  if (Button == TMouseButton::Left && hit->GetHitObjectFlag(ZDLHitAlphabeticIndexLetter)) {
    auto* cell = static_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(hit->HitObject);
    if (FDataController) FDataController->SetAlphabeticIndex(cell->Letter);
    return;
  }
  if (Button == TMouseButton::Left && hit->GetHitObjectFlag(ZDLHitAlphabeticIndexScroller)) {
    auto* scroller = static_cast<TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo*>(hit->HitObject);
    scroller->Bar->ScrollBy(scroller->Delta);
    return;
  }
  inherited::ProcessMouseClick(Button, Shift);
}

// The second of two quick clicks arrives as a double click. Scrolling here as well keeps fast
// clicking from losing every other step.
void TZDLGroupingTreeViewSubClass::ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hit = GetHitTest();
  if (Button == TMouseButton::Left && hit->GetHitObjectFlag(ZDLHitAlphabeticIndexScroller)) {
    auto* scroller = static_cast<TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo*>(hit->HitObject);
    scroller->Bar->ScrollBy(scroller->Delta);
    return;
  }
  inherited::ProcessMouseDblClick(Button, Shift);
}

void TZDLGroupingTreeViewSubClass::ProcessMouseDown(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hit = GetHitTest();
  // Tested before the general bar flag, because a scroller hit carries both.
  if (hit->GetHitObjectFlag(ZDLHitAlphabeticIndexScroller)) {
    static_cast<TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo*>(hit->HitObject)->MouseDown(Button);
    return;
  }
  if (hit->GetHitObjectFlag(ZDLHitAlphabeticIndex)) {
    // No row selection on the bar, but a press there may become a drag (its edge, a letter).
    if (Button == TMouseButton::Left) GetDragAndDropController()->MouseDown(Shift, hit->HitPoint.X, hit->HitPoint.Y);
    return;
  }
  inherited::ProcessMouseDown(Button, Shift);
}

// Both scrollers are released wherever the pointer is now, since a press may end away from the
// scroller where it began. They are null until the bar has cells.
void TZDLGroupingTreeViewSubClass::ProcessMouseUp(TMouseButton Button, TShiftState Shift) {
  if (TZDLGroupingTreeViewAlphabeticIndexViewInfo* bar = BarOf(GetViewInfo())) {
    if (bar->ScrollerDown) bar->ScrollerDown->MouseUp();
    if (bar->ScrollerUp) bar->ScrollerUp->MouseUp();
  }
  inherited::ProcessMouseUp(Button, Shift);
}

// Over the bar the wheel moves its rows, one per event, and the tree stays where it is even when
// the bar cannot scroll further.
void TZDLGroupingTreeViewSubClass::ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) {
  if (GetHitTest()->GetHitObjectFlag(ZDLHitAlphabeticIndex)) {
    if (TZDLGroupingTreeViewAlphabeticIndexViewInfo* bar = BarOf(GetViewInfo()))
      bar->ScrollBy(Direction == mwdDown ? 1 : -1);
    return;
  }
  inherited::ProcessMouseWheel(Direction, Shift);
}

void TZDLGroupingTreeViewSubClass::ConfigLoad(TZCLIniFile* Ini, const String& Section, const String& Item) {
  inherited::ConfigLoad(Ini, Section, Item);
  GetGroupingOptionsView()->SetAlwaysShowSubPaths(Ini->ReadBool(Section, Item + u".AlwaysShowSubPaths", true));
  // Goes through the setter, so a number out of range in the settings is clamped.
  SetVisibleRowCount(Ini->ReadInteger(Section, Item + u".VisibleRowCount", 4));
}

void TZDLGroupingTreeViewSubClass::ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Item) {
  inherited::ConfigSave(Ini, Section, Item);
  // Loading assumes true for a missing key, so true is stored by deleting the key and only false
  // is written.
  if (GetGroupingOptionsView()->GetAlwaysShowSubPaths())
    Ini->DeleteKey(Section, Item + u".AlwaysShowSubPaths");
  else
    Ini->WriteBool(Section, Item + u".AlwaysShowSubPaths", false);
  Ini->WriteInteger(Section, Item + u".VisibleRowCount", FVisibleRowCount);
}

void TZDLGroupingTreeViewSubClass::ProcessKeyDown(Word& Key, TShiftState Shift) {
  if (Key == 116) {  // F5
    RefreshData();
    return;
  }
  inherited::ProcessKeyDown(Key, Shift);
}

// An "all" entry stands for a node together with everything below it. Under the root the data
// provider decides; elsewhere only folders have one, and only while AlwaysShowSubPaths is off,
// since the folder itself then stands for its own records alone.
bool TZDLGroupingTreeViewSubClass::HasAllNode(TZDLGroupingTreeViewNode* Node) {
  if (!Node) return false;
  if (Node == FRoot) {
    if (!FDataController) return false;
    const IPtr<IZDLGroupingTreeDataProvider>& provider = FDataController->GetGroupingTreeData()->GetProvider();
    return provider && provider->HasRootAllNode();
  }
  if (GetGroupingOptionsView()->GetAlwaysShowSubPaths()) return false;
  return Node->DataNode && Node->DataNode->IsFolder();
}

void TZDLGroupingTreeViewSubClass::DoGetNodeChildren(TZCLTreeListNode* Node) {
  // The view is disabled during a fetch, so no nodes are made from data that is being replaced.
  if (!FDataController || !GetEnabled()) return;
  auto* viewNode = static_cast<TZDLGroupingTreeViewNode*>(Node);
  TZDLGroupingTreeNode* data = viewNode->DataNode;
  if (!data) return;
  TZDLGroupingTree* tree = FDataController->GetGroupingTreeData();
  // Held while the data nodes are read, and released on both the normal and the failing path.
  tree->Lock();
  try {
    TZDLGroupingTreeNodes* children = data->GetChildren();
    if (children && children->GetCount() > 0) {
      Node->SetChildrenCapacity(children->GetCount() + 1);
      // Added first and not filtered, so it stays at index 0 whatever the letter or search text.
      if (HasAllNode(viewNode)) static_cast<TZDLGroupingTreeViewNode*>(Node->AddChild())->DataNode = nullptr;
      // The letter filters the first level only; 0 lets everything through.
      const Char letter = data->IsRoot() ? FDataController->GetAlphabeticIndex() : Char(0);
      const String search = zcRemoveAccents(FSearchText);
      for (TZDLGroupingTreeNode* child : *children) {
        const String text = child->GetDisplayText();
        if (letter && LetterOf(text) != letter) continue;
        const Integer match = TSearchHelper::Check(child, search);
        // A child has to pass both the letter and the search. A result of 2 means the match lies
        // deeper, so the node is expanded further down to bring it into view.
        if (match != 1 && match != 2) continue;
        auto* added = static_cast<TZDLGroupingTreeViewNode*>(Node->AddChild());
        added->DataNode = child;
        added->Caption = text;
        added->SetImageIndex(child->GetImageIndex());
        added->SetHasChildrenFlag(child->HasChildren());
        if (match == 2) added->SetExpanded(true);
      }
    }
  } catch (...) {
    tree->Unlock();
    throw;
  }
  tree->Unlock();
}

String TZDLGroupingTreeViewSubClass::GetNodePathName(TZCLTreeListNode* Node) {
  auto* viewNode = static_cast<TZDLGroupingTreeViewNode*>(Node);
  // Uses the stored value, not the caption, so paths do not change with the display text. The ".."
  // of an "all" entry lets a bookmark name it too.
  return viewNode->DataNode ? TextOrError(viewNode->DataNode->Value.Value) : String(u"..");
}

// Returns null for an empty path as well as for one that is not found. For "Rock/Pop\Queen", a
// node "Rock" with delimiter "/" is entered first to look for "Pop"; if that fails, the walk
// returns and tries "Rock/Pop", then "Queen".
TZCLTreeListNode* TZDLGroupingTreeViewSubClass::FindStoredPath(const String& Path) {
  // Piece by piece, as the data tree finds its paths: a folder with its own case (folders that
  // differ in case are different folders here), any other value ignoring case; after a name comes
  // the view's separator or the node's own delimiter. A value may be the start of another
  // ("Rock" and "Rock/Pop"), so every candidate is tried.
  String rest = Path;
  // With a separator at the end, the last name is checked in the same way as the others.
  if (!rest.empty() && rest.back() != u'\\' && rest.back() != u'/') rest += u'\\';
  struct TWalk {
    TZDLGroupingTreeViewSubClass* View;
    TZCLTreeListNode* Below(TZCLTreeListNode* Parent, StringView Rest) {
      if (Rest.empty()) return Parent;
      // Asking for the count makes missing children, so a path can be found in branches not opened
      // yet.
      for (Integer i = 0; i < Parent->GetChildrenCount(); ++i) {
        auto* child = static_cast<TZDLGroupingTreeViewNode*>(Parent->GetChild(i));
        const String name = View->GetNodePathName(child);
        // A name has to leave room for its separator, which also keeps the index below within
        // Rest.
        if (name.size() >= Rest.size()) continue;
        const Char next = Rest[name.size()];
        if (next != u'\\' && !(child->DataNode && next == child->DataNode->Delimiter)) continue;
        const bool folder = child->DataNode && child->DataNode->IsFolder();
        if (zcCompareStrings(Rest.substr(0, name.size()), name, !folder) != 0) continue;
        if (TZCLTreeListNode* found = Below(child, Rest.substr(name.size() + 1))) return found;
      }
      return nullptr;
    }
  } walk{this};
  TZCLTreeListNode* node = walk.Below(FRoot, rest);
  return node == FRoot ? nullptr : node;
}

// Focuses the node of the controller's filter path. If that is gone, it takes the root's child at
// FallbackIndex, where -1 means no fallback, and failing that the first child.
void TZDLGroupingTreeViewSubClass::SyncFocus(Integer FallbackIndex, bool MakeVisible) {
  if (!FDataController) return;
  const String& path = FDataController->GetGroupingFilterPath();
  auto* node = static_cast<TZDLGroupingTreeViewNode*>(path.empty() ? nullptr : FindStoredPath(path));
  if (!node && !path.empty() && FallbackIndex >= 0 && FallbackIndex < FRoot->GetChildrenCount())
    node = static_cast<TZDLGroupingTreeViewNode*>(FRoot->GetChild(FallbackIndex));
  // The reverse of DoFocusedNodeChanged: a filter that includes the children belongs to the
  // folder's "all" entry, not to the folder.
  if (node && !FDataController->GetGroupingFilterExcludeChildren() && HasAllNode(node)) {
    node->SetExpanded(true);
    for (Integer i = 0; i < node->GetChildrenCount(); ++i)
      if (!static_cast<TZDLGroupingTreeViewNode*>(node->GetChild(i))->DataNode) {
        node = static_cast<TZDLGroupingTreeViewNode*>(node->GetChild(i));
        break;
      }
  }
  if (!node && FRoot->GetChildrenCount() > 0) node = static_cast<TZDLGroupingTreeViewNode*>(FRoot->GetChild(0));
  // Focus that is already right is not set again, so the filter is not applied twice.
  if (node && node != FocusedObject) SetFocusedObject(node, true, MakeVisible);
}

void TZDLGroupingTreeViewSubClass::DoFocusedNodeChanged() {
  inherited::DoFocusedNodeChanged();
  auto* node = dynamic_cast<TZDLGroupingTreeViewNode*>(FocusedObject);
  if (!FDataController || !node) return;
  // Taken from the focused node before climbing. Focus on folder A with an "all" entry filters by
  // A without its children; focus on that entry climbs to A and includes them. The topmost entry
  // climbs to the root, whose data node is the whole tree.
  const bool exclude = node->DataNode && HasAllNode(node);
  while (node && !node->DataNode) node = static_cast<TZDLGroupingTreeViewNode*>(node->GetParent());
  if (node) FDataController->SetGroupingFilter(node->DataNode, exclude);
}

void TZDLGroupingTreeViewSubClass::SelectByPath(const String& Path) {
  SetFocusedPath(Path);
  if (!FocusedObject && FRoot->GetChildrenCount() > 0) SetFocusedNode(FRoot->GetChild(0));
}

void TZDLGroupingTreeViewSubClass::RebuildNodes() {
  // Holds updates back, so the cleared state in between is not laid out on its own.
  TLockedUpdate update(this);
  Clear();
  FRoot->SetHasChildrenFlag(true);
  // Called for its effect: it makes the first level now.
  FRoot->GetChildrenCount();
}

void TZDLGroupingTreeViewSubClass::SetSearchText(const String& Value) {
  if (Value == FSearchText) return;
  FSearchText = Value;
  SearchTextChanged();
  // During a restore BookmarkRestore is already running and will expand and focus nodes itself.
  // GroupingDataChanged would start another bookmark inside it.
  if (IsRestoringBookmark()) {
    RebuildNodes();
  } else {
    // A saved bookmark holds the earlier search text and would bring it back when restored.
    RemoveBookmark();
    GroupingDataChanged();
  }
}

void TZDLGroupingTreeViewSubClass::GroupingDataChanged() {
  // Written before the rebuild, because the paths are taken from the nodes about to be cleared. It
  // holds the current search text, so reading it back changes no text.
  TObjectHolder<TMemoryStream> stream(BookmarkCreate());
  RebuildNodes();
  stream->SetPosition(0);
  // Marks the restore for SetSearchText. A restore that fails leaves the rebuilt tree with
  // whatever had been restored by then.
  FViewFlags |= ViewFlagRestoring;
  try {
    BookmarkRestore(stream.Get());
  } catch (const Exception&) {
  }
  FViewFlags &= ~ViewFlagRestoring;
}

// The order matters: the bookmark needs the nodes, and the view is disabled before they are
// cleared so that DoGetNodeChildren does not make them again from the old data.
void TZDLGroupingTreeViewSubClass::FetchGroupingDataStarted() {
  TZDLInvalidateLock lock(this);
  BeginLongOperation();
  SaveBookmark();
  SetEnabled(false);
  Clear();
}

void TZDLGroupingTreeViewSubClass::FetchGroupingDataFinished(bool Canceled) {
  {
    TZDLInvalidateLock lock(this);
    // Enabled first, since restoring the bookmark needs DoGetNodeChildren to make nodes. After a
    // canceled fetch nothing is restored and the view stays empty.
    SetEnabled(true);
    if (!Canceled) {
      FRoot->SetHasChildrenFlag(true);
      RestoreBookmark();
    }
    EndLongOperation();
  }
  // Comes after the scope above has ended and its invalidate lock is gone.
  Invalidate();
}

void TZDLGroupingTreeViewSubClass::DataControllerAttached() {
  if (FDataController) {
    UpdateAutoBestFit();
    FRoot->SetHasChildrenFlag(true);
    // The data tree is itself the root data node, so the root's children are found like those of
    // the other nodes.
    Root()->DataNode = FDataController->GetGroupingTreeData();
  }
  inherited::DataControllerAttached();
  // While a fetch is running the focus is left to FetchGroupingDataFinished, which restores the
  // bookmark.
  if (FDataController && !FDataController->IsFetchingGroupingTree()) SyncFocus(-1, true);
}

void TZDLGroupingTreeViewSubClass::DataControllerDetaching() {
  // A running fetch is canceled while the controller is still attached.
  if (FDataController) FDataController->CancelGroupingTreeFetch(true);
  inherited::DataControllerDetaching();
  Root()->DataNode = nullptr;
  if (!FSearchText.empty()) {
    // Cleared directly, because SetSearchText would rebuild the nodes and write a bookmark during
    // the detach.
    FSearchText.clear();
    SearchTextChanged();
  }
}

// ---- bookmark -------------------------------------------------------------------------------

TMemoryStream* TZDLGroupingTreeViewSubClass::BookmarkCreate() {
  // The holder frees the stream if a write fails; on success the caller owns it. The fields are
  // search text, path count, paths, horizontal and vertical scroll, focused index and row count,
  // and BookmarkRestore has to read them in this order.
  TObjectHolder<TMemoryStream> stream(Create<TMemoryStream>());
  WriteText16(stream.Get(), FSearchText);
  TZCLTreeListNodeList empty;
  // Before the view has content there is no row list, so an empty one stands in and no paths are
  // written.
  TZCLTreeListNodeList* laidOut = GetContent() ? GetAbsoluteVisibleNodes() : &empty;
  std::vector<TZCLTreeListNode*> expanded;
  for (TZCLTreeListNode* node : *laidOut)
    if (node && node->GetExpanded()) expanded.push_back(node);
  StreamWriteInteger(stream.Get(), Integer(expanded.size()));
  for (TZCLTreeListNode* node : expanded) WriteText16(stream.Get(), GetPath(node));
  const TPoint viewport = GetContent() ? GetViewport() : TPoint(0, 0);
  StreamWriteWord(stream.Get(), ClampScroll(viewport.X));
  StreamWriteWord(stream.Get(), ClampScroll(viewport.Y));
  // The index is -1 when the focused node is not in the list, which SyncFocus reads as no
  // fallback.
  StreamWriteInteger(stream.Get(), laidOut->IndexOf(GetFocusedNode()));
  StreamWriteInteger(stream.Get(), laidOut->GetCount());
  return stream.Release();
}

void TZDLGroupingTreeViewSubClass::BookmarkRestore(TStream* Stream) {
  FRoot->GetChildrenCount();
  // The search text comes first because it decides which nodes exist; setting it later would
  // discard the expansion done below.
  SetSearchText(ReadText16(Stream));
  Integer count = 0;
  Stream->ReadBufferData(count);
  // Every path takes at least its 16-bit count: a forged count allocates nothing.
  if (count < 0 || Int64(count) * 2 > StreamGetBytesLeft(Stream)) throw EReadError(u"Invalid item count");
  for (Integer i = 0; i < count; ++i) {
    const String path = ReadText16(Stream);
    // Expands the node and its ancestors, so it becomes visible even if a parent was closed. A
    // path that no longer exists is skipped.
    for (TZCLTreeListNode* node = FindStoredPath(path); node && node != FRoot; node = node->GetParent())
      node->SetExpanded(true);
  }
  // Read even without content, so the fields after them are still found at the right place.
  const Word x = StreamReadWord(Stream);
  const Word y = StreamReadWord(Stream);
  if (GetContent()) {
    SetViewportX(x);
    SetViewportY(y);
  }
  // The stream may end after the scroll fields: a missing number stays -1, so there is no fallback
  // row and the focus is scrolled into view.
  Integer focused = -1, laidOut = -1;
  if (StreamGetBytesLeft(Stream) >= 4) Stream->ReadBufferData(focused);
  if (StreamGetBytesLeft(Stream) >= 4) Stream->ReadBufferData(laidOut);
  const Integer current = GetContent() ? GetAbsoluteVisibleNodes()->GetCount() : 0;
  // An unchanged row count, say 120 before and after, keeps the restored scroll position. If it is
  // now 118, the rows have moved and the focused one is brought into view.
  SyncFocus(focused, laidOut != current);
}

void RegisterGroupingTreeViewClasses() { RegisterPropertiesLazily<TZDLGroupingTreeViewOptionsView>(); }
