/*
 * Checks the receiving side of drag and drop by calling the drop interface that a window's hook
 * offers, as a drag loop would: enter, over, then leave or drop. The hook passes each call to a
 * target component on that form, whose handlers follow a global rule and record what happened. The
 * tests cover agreeing on an effect, choosing between overlapping areas, reading file names,
 * scrolling near an edge, and how long the hook stays on the window. The effect argument goes in
 * as the offer and comes out as the answer, so it is set again before a call.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "os/OS.Clipboard.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.Clipboard.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"

namespace {

// A component that serves a part of its window only.
class TAreaDropTarget : public TZCLDropTarget {
  ZCL_CLASS(TAreaDropTarget, TZCLDropTarget)
 public:
  using TZCLDropTarget::TZCLDropTarget;
  // In client coordinates of the target window, unlike the screen points passed to the hook.
  TRect Area;

 protected:
  TRect GetTargetClientRect() override { return Area; }
};

std::vector<std::string> GLog;

// The cast is unchecked, so this may be attached only to components.
void LogEnter(TObject* Sender) { GLog.push_back(StringToUTF8(static_cast<TComponent*>(Sender)->GetName()) + " enter"); }
void LogLeave(TObject* Sender) { GLog.push_back(StringToUTF8(static_cast<TComponent*>(Sender)->GetName()) + " leave"); }

// The defaults change nothing, so a default rule shows what the target decides by itself.
struct TOverRule {
  bool Allow = true;
  bool SetAction = false;
  TZCLDropAction Action = daCopy;
  String Hint;
};
TOverRule GRule;
TZCLDropAction GDropped = daCopy;
Integer GDrops = 0;

void ApplyRule(TZCLDropTarget*, TShiftState, TPoint, String& Hint, bool& Allow, TZCLDropAction& Action) {
  Hint = GRule.Hint;
  // Can only withdraw permission. Writing Allow straight through would overrule a target that had
  // already refused, as when nothing is offered.
  if (!GRule.Allow) Allow = false;
  if (GRule.SetAction) Action = GRule.Action;
}

void RecordDrop(TZCLDropTarget*, TShiftState, TPoint, TZCLDropAction Action) {
  GDropped = Action;
  ++GDrops;
}

IPtr<IDataObject> TextData(const String& Text) {
  // The closing zero is part of the data and of its size: "x" becomes two characters.
  const String z = Text + u'\0';
  return CreateDataObject({{CF_UNICODETEXT, TZCLGlobalMemory::Alloc(z.data(), z.size() * sizeof(Char))}});
}

class DropTargets : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    GLog.clear();
    GRule = TOverRule();
    GDrops = 0;
    FForm = TCustomForm::CreateNew<TForm>(nullptr);
    FForm->SetBorderStyle(bsNone);
    // With no border the client area is 300 by 200 and starts at (100, 100), so screen point (150,
    // 150) is client point (50, 50).
    FForm->SetBoundsRect(TRect(100, 100, 400, 300));
    FForm->HandleNeeded();
  }
  void TearDown() override {
    Free(FForm);
    THeadlessTest::TearDown();
  }
  // With Owned false the form does not free the component, and the test has to.
  TZCLDropTarget* AddTarget(const String& Name, bool Owned = true) {
    auto* t = ::Create<TZCLDropTarget>(Owned ? static_cast<TComponent*>(FForm) : nullptr);
    t->SetName(Name);
    t->OnEnter = LogEnter;
    t->OnLeave = LogLeave;
    t->OnOver = ApplyRule;
    t->OnDrop = RecordDrop;
    t->SetTarget(FForm);
    return t;
  }
  // Looked up afresh at each call; it is null once the form has no target components, so a test
  // needs one before using it.
  IDropTarget* Hook() { return TZCLDropTargetHookManager::FindHook(FForm); }

  TForm* FForm = nullptr;
};

TEST_F(DropTargets, OverAgreesOnTheEffectAndTheDropDeliversExactlyThat) {
  AddTarget(u"T");
  IPtr<IDataObject> data = TextData(u"x");
  const TPoint p(150, 150);
  // An offer of 7 is copy, move and link together. With no rule the target settles on copy if it
  // can, and on move or link when that is all there is.
  struct {
    DWORD Offered;
    TOverRule Rule;
    DWORD Agreed;
  } cases[] = {
      {7, {}, DROPEFFECT_COPY},
      {7, {true, true, daMove, u"Move here"}, DROPEFFECT_MOVE},
      {DROPEFFECT_MOVE, {}, DROPEFFECT_MOVE},
      {DROPEFFECT_LINK, {}, DROPEFFECT_LINK},
      {7, {false, false, daCopy, u"Refused"}, DROPEFFECT_NONE},
      {0, {}, DROPEFFECT_NONE},
  };
  for (const auto& c : cases) {
    GRule = c.Rule;
    GDrops = 0;
    DWORD effect = c.Offered;
    ASSERT_EQ(Hook()->DragEnter(data.get(), MK_LBUTTON, p, &effect), S_OK);
    // DragEnter has replaced the offer with its answer, so the offer is restored; otherwise
    // DragOver would choose from the agreed effect alone.
    effect = c.Offered;
    Hook()->DragOver(MK_LBUTTON, p, &effect);
    EXPECT_EQ(effect, c.Agreed) << c.Offered;
    // A hint shows only while the drop is allowed.
    EXPECT_EQ(TZCLDropTargetHookManager::FindHook(FForm)->GetHintWindow() != nullptr,
              c.Agreed != 0 && !c.Rule.Hint.empty());
    // The source offers everything it allows again on the drop; what the target agreed is what it gets.
    DWORD dropEffect = 7;
    Hook()->Drop(data.get(), MK_LBUTTON, p, &dropEffect);
    // The move row offers 7 again and must get back move alone; a refused row gets none and its
    // drop handler does not run.
    EXPECT_EQ(dropEffect, c.Agreed) << c.Offered;
    EXPECT_EQ(GDrops, c.Agreed ? 1 : 0);
    if (c.Agreed) { EXPECT_EQ(DropActionToEffect(GDropped), c.Agreed); }
    EXPECT_EQ(TZCLDropTargetHookManager::FindHook(FForm)->GetHintWindow(), nullptr);
  }
  // An agreed move that the source does not allow on the drop is no drop.
  GRule = {true, true, daMove, String()};
  DWORD effect = 7;
  Hook()->DragEnter(data.get(), MK_LBUTTON, p, &effect);
  // Move was agreed on entering, but now just copy is permitted. The target must not fall back to
  // copy, which its handler never chose.
  effect = DROPEFFECT_COPY;
  GDrops = 0;
  Hook()->Drop(data.get(), MK_LBUTTON, p, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(GDrops, 0);
}

TEST_F(DropTargets, TheComponentRegisteredLastWinsWhereAreasOverlap) {
  auto* whole = ::Create<TAreaDropTarget>(FForm);
  whole->SetName(u"Whole");
  whole->Area = TRect(0, 0, 300, 200);
  auto* lower = ::Create<TAreaDropTarget>(FForm);
  lower->SetName(u"Lower");
  lower->Area = TRect(0, 100, 300, 200);
  // The order of this list is the order of registration, which decides the overlap: Lower comes
  // last and wins.
  for (TZCLDropTarget* t : {static_cast<TZCLDropTarget*>(whole), static_cast<TZCLDropTarget*>(lower)}) {
    t->OnEnter = LogEnter;
    t->OnLeave = LogLeave;
    t->SetTarget(FForm);
  }
  IPtr<IDataObject> data = TextData(u"x");
  DWORD effect = 7;
  // Screen y 150 is client y 50, which lies in Whole alone; y 250 below is client y 150, inside
  // both areas.
  Hook()->DragEnter(data.get(), 0, TPoint(150, 150), &effect);
  EXPECT_TRUE(whole->GetIsActive());
  effect = 7;
  Hook()->DragOver(0, TPoint(150, 250), &effect);
  EXPECT_TRUE(lower->GetIsActive());
  EXPECT_FALSE(whole->GetIsActive());
  effect = 7;
  // A further move within Lower must add no second "enter" to the log.
  Hook()->DragOver(0, TPoint(150, 260), &effect);
  Hook()->DragLeave();
  EXPECT_EQ(GLog, (std::vector<std::string>{"Whole enter", "Whole leave", "Lower enter", "Lower leave"}));
  // Outside every area nothing is allowed.
  effect = 7;
  // Client y is 250 here, below the 200 rows of the form.
  Hook()->DragEnter(data.get(), 0, TPoint(150, 350), &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  Hook()->DragLeave();
}

TEST_F(DropTargets, FilesFollowTheUrlAndShortcutOptions) {
  TZCLDropTarget* t = AddTarget(u"T");
  auto files = [](std::vector<String> Names) { return CreateDataObject({{CF_HDROP, CreateFileDropBlock(Names)}}); };
  // A shell link holding only the relative path "a.mp3" (header, flags: relative path, Unicode).
  const std::string dir = TempDir();
  // The length is given because the literal contains zero bytes, which would otherwise end the
  // string early.
  std::string link("\x4C\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46\x88", 21);
  link.resize(0x4C, '\0');
  // The path's length in characters, 5 for "a.mp3", as two bytes with the low one first; the
  // characters follow in the same form.
  link += {'\x05', '\0'};
  for (char c : std::string("a.mp3")) link += {c, '\0'};
  std::ofstream(dir + "/song.lnk", std::ios::binary) << link;
  // Lies beside the link, so the relative path leads to a file that exists. Both streams close at
  // the end of their statements, so the content is on disk before it is read.
  std::ofstream(dir + "/a.mp3") << "x";
  const String folder = UTF8ToString(dir) + u"/";
  struct {
    // Text counts as files only if its first line is a URL, and the plain line after it is left
    // out. In file lists the option drops URLs but keeps paths. Dot parts such as "/./x/../" are
    // resolved only with Expand off.
    IPtr<IDataObject> Data;
    bool AllowURLs;
    bool Expand;
    bool Result;
    String Expected;  // the names, each ended by CR LF
  } cases[] = {
      {files({u"/music/a.mp3", u"http://host/b.mp3"}), true, true, true, u"/music/a.mp3\r\nhttp://host/b.mp3\r\n"},
      {files({u"/music/a.mp3", u"http://host/b.mp3"}), false, true, true, u"/music/a.mp3\r\n"},
      {files({u"/music/./x/../a.mp3"}), true, true, true, u"/music/./x/../a.mp3\r\n"},
      {files({u"/music/./x/../a.mp3"}), true, false, true, u"/music/a.mp3\r\n"},
      {files({folder + u"song.lnk"}), true, true, true, folder + u"a.mp3\r\n"},
      {TextData(u"http://host/a.mp3\r\nplain words"), true, true, true, u"http://host/a.mp3\r\n"},
      {TextData(u"plain words\r\nhttp://host/a.mp3"), true, true, false, u""},
      {TextData(u"http://host/a.mp3"), false, true, false, u""},
  };
  for (const auto& c : cases) {
    t->GetOptions()->SetAllowURLsInFiles(c.AllowURLs);
    t->GetOptions()->SetExpandShortcuts(c.Expand);
    DWORD effect = 7;
    Hook()->DragEnter(c.Data.get(), 0, TPoint(150, 150), &effect);
    TZCLStringList list;
    // Read between enter and leave, because the data is available only during a drag.
    EXPECT_EQ(t->GetFiles(&list), c.Result) << StringToUTF8(c.Expected);
    EXPECT_EQ(list.GetText(), c.Expected);
    Hook()->DragLeave();
  }
  // Outside a drag there is nothing to read.
  TZCLStringList list;
  EXPECT_FALSE(t->GetFiles(&list));
  String text;
  EXPECT_FALSE(t->GetText(text));
}

Integer GScrollsUp = 0;
Integer GScrollsDown = 0;
void CountScroll(TObject*, TPoint, Integer Lines, TMouseWheelDirection Direction, bool& Handled) {
  (Direction == mwdUp ? GScrollsUp : GScrollsDown) += Lines;
  // Marks the scroll as done, so the counts come from this handler alone.
  Handled = true;
}

TEST_F(DropTargets, RestingNearAnEdgeScrollsFasterInTheOuterHalfOfTheZone) {
  ASSERT_NE(Headless::Clock(), nullptr);
  TZCLDropTarget* t = AddTarget(u"T");
  t->OnScroll = CountScroll;
  IPtr<IDataObject> data = TextData(u"x");
  // Client y: 2 is in the outer half of the 24-px top zone, 18 in its inner half, 100 outside;
  // 198 is in the outer half of the bottom zone.
  struct {
    // Eight steps of 75 advance the clock by 600 in all. In that time the outer half gives 9 lines
    // and the inner half 3.
    Integer ClientY;
    Integer Up;
    Integer Down;
  } cases[] = {{2, 9, 0}, {18, 3, 0}, {100, 0, 0}, {198, 0, 9}};
  for (const auto& c : cases) {
    GScrollsUp = GScrollsDown = 0;
    // A long pause keeps the timing of one case from running into the next.
    Headless::Clock()->Advance(1000);
    // The form's top is at screen y 100, so client y 198 is 298, two pixels from the bottom edge.
    const TPoint p(150, 100 + c.ClientY);
    DWORD effect = 7;
    Hook()->DragEnter(data.get(), 0, p, &effect);
    for (int step = 1; step <= 8; ++step) {
      Headless::Clock()->Advance(75);
      effect = 7;
      Hook()->DragOver(0, p, &effect);
    }
    Hook()->DragLeave();
    EXPECT_EQ(GScrollsUp, c.Up) << c.ClientY;
    EXPECT_EQ(GScrollsDown, c.Down) << c.ClientY;
  }
}

TEST_F(DropTargets, RegistrationFollowsTheHandleAndTheComponents) {
  // Saved before the first target exists, so the end of the test can show that the hook put the
  // window procedure back.
  const TWndMethod original = FForm->WindowProc;
  TZCLDropTarget* first = AddTarget(u"First");
  TZCLDropTarget* second = AddTarget(u"Second");
  TZCLDropTargetHook* hook = TZCLDropTargetHookManager::FindHook(FForm);
  ASSERT_NE(hook, nullptr);
  EXPECT_TRUE(hook->GetRegistered());
  // A new handle is registered again.
  FForm->RecreateWnd();
  FForm->HandleNeeded();
  Headless::RunUntilIdle();
  EXPECT_TRUE(hook->GetRegistered());
  // Asks the system and not the hook's own flag: revoking succeeds only if the new handle was
  // really registered.
  EXPECT_EQ(RevokeDragDrop(FForm->GetHandle()), S_OK);
  EXPECT_EQ(RegisterDragDrop(FForm->GetHandle(), hook), S_OK);  // put back as it was

  Free(first);
  // The hook is shared and stays while one component still uses it; freeing the second removes it.
  EXPECT_EQ(TZCLDropTargetHookManager::FindHook(FForm), hook);
  Free(second);
  EXPECT_EQ(TZCLDropTargetHookManager::FindHook(FForm), nullptr);
  EXPECT_TRUE(FForm->WindowProc == original);
  EXPECT_EQ(RevokeDragDrop(FForm->GetHandle()), DRAGDROP_E_NOTREGISTERED);

  // The control going first takes its components' registration with it.
  TZCLDropTarget* orphan = AddTarget(u"Orphan", false);
  Free(FForm);
  // Keeps TearDown from freeing the form a second time.
  FForm = nullptr;
  EXPECT_EQ(orphan->GetTarget(), nullptr);
  Free(orphan);
}

}  // namespace
