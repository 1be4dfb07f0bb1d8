/*
 * Checks the source side of drag and drop in two stages. The first tests call the source's data
 * object and drag callbacks directly: which formats it lists, what bytes they hold, and when a
 * drag goes on, drops or is cancelled. The later ones run whole drags between two headless
 * windows, with queued mouse input driving the loop and a real target reading the files and
 * settings. A recording handler notes the notices it gets, and global variables carry the target's
 * choice and the data it received. Input has to be queued before the drag starts, because the drag
 * loop is what consumes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os/OS.Clipboard.h"
#include "rtl/RTL.Streams.h"
#include "support/HeadlessFixture.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Clipboard.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"

namespace {

// Stands in for the application's handler: it logs the notices in order, answers the drop question
// from Allow, and keeps the final actions. It must outlive the sources that point to it.
class TRecordingOperation : public TZCLUnknownObject, public IZCLDropSourceOperation {
  ZCL_CLASS(TRecordingOperation, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLDropSourceOperation)
 public:
  std::vector<std::string> Log;
  bool Allow = true;
  TZCLDropSourceActions Ended;
  // Set last in DropSourceEnd, so a loop that sees it true also finds Log and Ended filled in.
  std::atomic<bool> Done{false};
  void DropSourceBegin() override { Log.push_back("begin"); }
  void DropSourceDrop(bool& AllowDrop) override {
    Log.push_back("drop");
    AllowDrop = Allow;
  }
  void DropSourceEnd(TZCLDropSourceActions Actions, TShiftState) override {
    Log.push_back("end");
    Ended = Actions;
    Done = true;
  }
};

// Tells when a watched component is freed (the worker frees its source through the main thread).
class TFreeWatch : public TComponent {
  ZCL_CLASS(TFreeWatch, TComponent)
 public:
  TFreeWatch() : TComponent(nullptr) {}
  bool Freed = false;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    // AComponent is not compared, so a watch gives a clear answer only while it follows a single
    // component.
    if (Operation == opRemove) Freed = true;
  }
};

// The list is a local that ends with this call, so the result has to hold its own names.
TZCLDropSourceDataFiles* Files(std::vector<String> Names) {
  TZCLStringList list;
  list.AddStrings(Names);
  return Create<TZCLDropSourceDataFiles>(&list);
}

// Lists the format ids in the order the enumerator gives them; a data object without an enumerator
// yields an empty vector.
std::vector<UINT> Formats(IDataObject* Data) {
  std::vector<UINT> out;
  IEnumFORMATETC* e = nullptr;
  if (Data->EnumFormatEtc(DATADIR_GET, &e) != S_OK) return out;
  IPtr<IEnumFORMATETC> keep(e);
  // keep holds a reference of its own, so the one handed out by EnumFormatEtc is given back here;
  // the enumerator then lives until the return.
  e->_Release();
  FORMATETC f;
  while (e->Next(1, &f, nullptr) == S_OK) out.push_back(f.cfFormat);
  return out;
}

TEST(DropSourceData, ProvidersOfferTheirFormatsInOrderWhileTheyHaveData) {
  TRecordingOperation op;
  TZCLDropSource* source = CreateDropSource(&op, nullptr);
  // One file list serves two providers, which offer the same names in two formats.
  IPtr<IZCLDropSourceDataFiles> three(Files({u"/m/a.mp3", u"/m/b.mp3", u"/m/c.mp3"}));
  IPtr<IZCLDropSourceDataFiles> none(Files({}));
  source->GetDataProviders().Add(Create<TZCLDragDropDataProviderFileURIs>(three.get()));
  source->GetDataProviders().Add(Create<TZCLDragDropDataProviderFiles>(three.get()));
  source->GetDataProviders().Add(Create<TZCLDragDropDataProviderFiles>(none.get()));
  // The order is that of adding. The third provider has no files and adds nothing, so CF_HDROP
  // appears once.
  EXPECT_EQ(Formats(source), (std::vector<UINT>{CF_ZEPH_URI_LIST(), CF_HDROP}));

  STGMEDIUM medium;
  ASSERT_EQ(source->GetData(MakeFormatEtc(CF_HDROP), medium), S_OK);
  EXPECT_EQ(ReadFileDropBlock(medium.hGlobal), (std::vector<String>{u"/m/a.mp3", u"/m/b.mp3", u"/m/c.mp3"}));
  ReleaseStgMedium(medium);
  // The aspect has to match as well as the format: CF_HDROP is refused as a thumbnail and accepted
  // again below as plain content.
  FORMATETC thumbnail = MakeFormatEtc(CF_HDROP);
  thumbnail.dwAspect = DVASPECT_THUMBNAIL;
  EXPECT_EQ(source->QueryGetData(thumbnail), DV_E_FORMATETC);
  EXPECT_EQ(source->QueryGetData(MakeFormatEtc(CF_HDROP)), S_OK);
  EXPECT_EQ(source->GetData(MakeFormatEtc(CF_UNICODETEXT), medium), DV_E_FORMATETC);

  // Nothing but empty file lists: no formats at all.
  TZCLDropSource* empty = CreateDropSource(&op, nullptr);
  empty->GetDataProviders().Add(Create<TZCLDragDropDataProviderFiles>(none.get()));
  // Starts as a non-null dummy, so the null check below proves that the failing call cleared it.
  IEnumFORMATETC* e = reinterpret_cast<IEnumFORMATETC*>(1);
  EXPECT_EQ(empty->EnumFormatEtc(DATADIR_GET, &e), E_NOTIMPL);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(source->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
  Free(empty);
  Free(source);
}

TEST(DropSourceData, FileContentsAndDescriptors) {
  TRecordingOperation op;
  TZCLDropSource* source = CreateDropSource(&op, nullptr);
  // The last part of this path has 304 characters, 300 times "x" and ".mp3", more than a
  // descriptor can hold.
  const String longName = u"/music/" + String(300, u'x') + u".mp3";
  IPtr<IZCLDropSourceDataFiles> data(Files({u"/songs/AC:DC\\one.mp3", longName}));
  // The first file has content, the second none.
  data->GetStream(0)->WriteBuffer("12345", 5);
  source->GetDataProviders().Add(Create<TZCLDragDropDataProviderFileStreamDescriptor>(data.get()));
  // The number is the file's index in data; each content provider serves one file, while the
  // descriptor provider covers both.
  source->GetDataProviders().Add(Create<TZCLDragDropDataProviderFileStream>(data.get(), 0));
  source->GetDataProviders().Add(Create<TZCLDragDropDataProviderFileStream>(data.get(), 1));

  STGMEDIUM medium;
  ASSERT_EQ(source->GetData(MakeFormatEtc(RegisterClipboardFormat(u"FileGroupDescriptorW")), medium), S_OK);
  using D = TZCLDragDropDataProviderFileStreamDescriptor;
  // The block is a 4-byte count followed by one fixed-size descriptor for each file.
  ASSERT_EQ(GlobalSize(medium.hGlobal), 4 + 2 * D::DescriptorSize);
  const auto* bytes = static_cast<const Byte*>(GlobalLock(medium.hGlobal));
  // Copies the four bytes out, so an offset need not be aligned for a 32-bit read.
  auto dword = [&](size_t At) {
    uint32_t v;
    std::memcpy(&v, bytes + At, 4);
    return v;
  };
  // Descriptor n starts at 4 + n * DescriptorSize, and its name lies NameOffset bytes further,
  // read up to the closing zero.
  auto name = [&](size_t Descriptor) {
    return String(reinterpret_cast<const Char*>(bytes + 4 + Descriptor * D::DescriptorSize + D::NameOffset));
  };
  EXPECT_EQ(dword(0), 2u);
  EXPECT_EQ(dword(4), 0x4040u);
  // The file size is split into a high and a low half; 4 bytes after the high one is the low one,
  // here the 5 bytes written above.
  EXPECT_EQ(dword(4 + D::SizeHighOffset + 4), 5u);
  EXPECT_EQ(name(0), u"AC:DC\\one.mp3");  // ":" and "\" belong to the name
  EXPECT_EQ(name(1).size(), D::MaxNameLength);
  // Cut to 259 characters, the name loses its last 41 "x" and the extension.
  EXPECT_EQ(name(1), String(259, u'x'));
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(medium);

  // File contents by index, as a stream medium only.
  FORMATETC contents = MakeFormatEtc(RegisterClipboardFormat(u"FileContents"));
  EXPECT_EQ(source->GetData(contents, medium), DV_E_FORMATETC);  // global memory was asked for
  contents.tymed = TYMED_ISTREAM;
  // lindex picks the file, so one format can stand for several contents.
  contents.lindex = 0;
  ASSERT_EQ(source->GetData(contents, medium), S_OK);
  ASSERT_EQ(medium.tymed, TYMED_ISTREAM);
  char buffer[8] = {};
  UINT read = 0;
  // The stream may still stand at its end after the write, so it is rewound before reading.
  medium.pstm->Seek(0, STREAM_SEEK_SET, nullptr);
  medium.pstm->Read(buffer, sizeof(buffer), &read);
  // Eight bytes were asked for and five came; read gives the true length, as the buffer is not
  // text with an end mark.
  EXPECT_EQ(std::string(buffer, read), "12345");
  ReleaseStgMedium(medium);
  // Providers exist for indexes 0 and 1, so 2 is the first one that must fail.
  contents.lindex = 2;
  EXPECT_EQ(source->GetData(contents, medium), DV_E_FORMATETC);
  Free(source);
}

TEST(DropSourceData, FormatEnumeratorStepsSkipsAndClones) {
  std::vector<FORMATETC> formats(3);
  // The formats are 10, 11 and 12, so a returned value tells the position it came from.
  for (UINT i = 0; i < 3; ++i) formats[i].cfFormat = 10 + i;
  IPtr<IEnumFORMATETC> e(Create<TZCLDropFormatEtcList>(formats));
  FORMATETC got[4];
  UINT fetched = 0;
  EXPECT_EQ(e->Next(2, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  IEnumFORMATETC* raw = nullptr;
  // The clone is taken after two steps and starts at the same place, before format 12.
  ASSERT_EQ(e->Clone(&raw), S_OK);
  IPtr<IEnumFORMATETC> clone(raw);
  raw->_Release();
  // Two are asked for and one is left: it is still delivered, and S_FALSE with a count of 1
  // reports the shortage.
  EXPECT_EQ(e->Next(2, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].cfFormat, 12u);
  // Still gets 12, although the original has moved to its end since: the two positions are
  // independent. The count may be null when one item is asked for.
  EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].cfFormat, 12u);
  EXPECT_EQ(e->Reset(), S_OK);
  // Skipping exactly to the end succeeds; one step more is S_FALSE.
  EXPECT_EQ(e->Skip(3), S_OK);
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}

TEST(DropSourceData, TheDragGoesOnWhileAButtonIsDownAndTheHandlerDecidesTheDrop) {
  TRecordingOperation op;
  TZCLDropSource* source = CreateDropSource(&op, nullptr);
  EXPECT_EQ(source->QueryContinueDrag(0, MK_LBUTTON), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(0, MK_RBUTTON), S_OK);
  // The first argument tells that Escape is down, and it wins over a button that is still held.
  EXPECT_EQ(source->QueryContinueDrag(1, MK_LBUTTON), DRAGDROP_S_CANCEL);
  // With no button down the handler is asked; Allow is true here, so the answer is a drop, and
  // below false turns it into a cancel.
  EXPECT_EQ(source->QueryContinueDrag(0, 0), DRAGDROP_S_DROP);
  op.Allow = false;
  EXPECT_EQ(source->QueryContinueDrag(0, 0), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  // Queries the source cannot answer go to the handler.
  IPtr<IZCLDropSourceOperation> asked;
  EXPECT_TRUE(Supports(static_cast<IDataObject*>(source), asked));
  EXPECT_EQ(asked.get(), static_cast<IZCLDropSourceOperation*>(&op));
  Free(source);
}

// ---- a drag from one window to another ----------------------------------------------------------

TZCLDropAction GChosen = daCopy;
// The target's handlers are plain functions without an object, so their results go to globals,
// which SetUp clears.
std::vector<String> GDroppedFiles;
String GDroppedConfig;

// Sets the action and leaves the allow flag as the target proposed it, so a choice the source does
// not permit is refused by the library and not here.
void Choose(TZCLDropTarget*, TShiftState, TPoint, String&, bool&, TZCLDropAction& Action) { Action = GChosen; }

void ReadDrop(TZCLDropTarget* Sender, TShiftState, TPoint, TZCLDropAction) {
  TZCLStringList files;
  // A failed read leaves GDroppedFiles as it was, so a test clears it before a drag to tell
  // whether a drop came.
  if (Sender->GetFiles(&files)) GDroppedFiles = files.ToArray();
  TZCLIniFile* ini = nullptr;
  if (Sender->GetConfig(ini)) GDroppedConfig = ini->ReadString(u"skin", u"name", u"");
  // The caller owns the settings object that GetConfig hands out.
  Free(ini);
}

class DragBetweenWindows : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    GDroppedFiles.clear();
    GDroppedConfig.clear();
    // The windows are 200 wide with a gap of 100, so x = 50 lies in the first and x = 350 in the
    // second.
    for (auto [form, bounds] : {std::pair{&FFrom, TRect(0, 0, 200, 200)}, std::pair{&FTo, TRect(300, 0, 500, 200)}}) {
      *form = TCustomForm::CreateNew<TForm>(nullptr);
      (*form)->SetBorderStyle(bsNone);
      (*form)->SetBoundsRect(bounds);
      (*form)->Show();
    }
    FTarget = ::Create<TZCLDropTarget>(FTo);
    FTarget->OnOver = Choose;
    FTarget->OnDrop = ReadDrop;
    FTarget->SetTarget(FTo);
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    // A test that frees this form itself must set the field to null, or it would be freed twice
    // here.
    Free(FFrom);
    Free(FTo);
    THeadlessTest::TearDown();
  }
  TZCLDropSource* MakeSource() {
    TZCLDropSource* source = CreateDropSource(&FOperation, FFrom);
    IPtr<IZCLDropSourceDataFiles> data(Files({u"/m/a.mp3", u"/m/b.mp3"}));
    source->GetDataProviders().Add(::Create<TZCLDragDropDataProviderFileURIs>(data.get()));
    TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
    ini->WriteString(u"skin", u"name", u"Dark");
    source->GetDataProviders().Add(::Create<TZCLDragDropDataProviderConfig>(ini));
    // The settings are freed before the drag begins, so the drop delivers what the provider took
    // over when it was made.
    Free(ini);
    return source;
  }
  // Press in the first window, then (queued) move over the second and release there.
  static void QueueGesture() {
    Headless::MouseDown(TPoint(50, 50));
    // Only the press is handled now, so the button is down when the drag starts. The moves and the
    // release stay queued for the drag loop; handled here, they would be gone before it began.
    Headless::RunUntilIdle();
    Headless::MouseMove(TPoint(350, 50));
    Headless::MouseMove(TPoint(360, 60));
    Headless::MouseUp(TPoint(360, 60));
  }

  TForm* FFrom = nullptr;
  TForm* FTo = nullptr;
  TZCLDropTarget* FTarget = nullptr;
  TRecordingOperation FOperation;
};

TEST_F(DragBetweenWindows, TheDropDeliversTheDataAndTheAgreedEffect) {
  // Each row pairs the target's choice, the actions the source permits and the handler's answer
  // with the actions that must come out; an empty set means no drop.
  struct {
    TZCLDropAction Chosen;
    TZCLDropSourceActions Allowed;
    bool Allow;
    TZCLDropSourceActions Result;
  } cases[] = {
      {daMove, {dsaCopy, dsaMove, dsaLink}, true, {dsaMove}},
      {daCopy, {dsaCopy, dsaMove, dsaLink}, true, {dsaCopy}},
      {daMove, {dsaCopy}, true, {}},                     // the target wants what is not allowed
      {daCopy, {dsaCopy, dsaMove, dsaLink}, false, {}},  // the handler refuses the drop
  };
  for (const auto& c : cases) {
    GChosen = c.Chosen;
    GDroppedFiles.clear();
    FOperation.Log.clear();
    FOperation.Allow = c.Allow;
    TZCLDropSource* source = MakeSource();
    source->SetAllowedActions(c.Allowed);
    // Queued before Execute, which returns only when the drag has ended.
    QueueGesture();
    EXPECT_EQ(source->Execute(), !c.Result.Empty());
    EXPECT_EQ(source->GetDropActions(), c.Result);
    // The handler must be told the same actions that the source reports afterwards.
    EXPECT_EQ(FOperation.Ended, c.Result);
    EXPECT_EQ(FOperation.Log.front(), "begin");
    EXPECT_EQ(FOperation.Log.back(), "end");
    if (!c.Result.Empty()) {
      EXPECT_EQ(GDroppedFiles, (std::vector<String>{u"/m/a.mp3", u"/m/b.mp3"}));
      EXPECT_EQ(GDroppedConfig, u"Dark");
    } else {
      EXPECT_TRUE(GDroppedFiles.empty());
    }
    Free(source);
    Headless::RunUntilIdle();
  }
  EXPECT_FALSE(IsDragging());
}

TEST_F(DragBetweenWindows, AWorkerThreadRunsTheDragAndFreesTheSource) {
  GChosen = daLink;
  TZCLDropSource* source = MakeSource();
  TFreeWatch* watch = ::Create<TFreeWatch>();
  // Registered before the thread starts, because from then on the worker may free the source and
  // the test must not touch it.
  source->FreeNotification(watch);
  QueueGesture();
  source->ExecuteInThread();
  // The worker hands the drag loop and the notices to this thread; serve them until it ends.
  for (int i = 0; i < 200000 && !FOperation.Done; ++i) {
    // Runs the calls the worker has left for the main thread. Without this the worker would wait
    // and the drag could not finish.
    TZCLMainThread::CheckSynchronize();
    Headless::RunUntilIdle();
    std::this_thread::yield();
  }
  ASSERT_TRUE(FOperation.Done);
  EXPECT_EQ(FOperation.Ended, TZCLDropSourceActions{dsaLink});
  EXPECT_EQ(GDroppedFiles.size(), 2u);
  // The end notice comes before the source is freed, so that needs a wait of its own.
  for (int i = 0; i < 200000 && (IsDragging() || !watch->Freed); ++i) {
    TZCLMainThread::CheckSynchronize();
    std::this_thread::yield();
  }
  EXPECT_FALSE(IsDragging());
  EXPECT_TRUE(watch->Freed);
  // The watch has no owner, so the test frees it.
  Free(watch);
}

TEST_F(DragBetweenWindows, AControlThatGoesAwayCancelsItsDrag) {
  TZCLDropSource* source = MakeSource();
  EXPECT_EQ(source->GetControl(), FFrom);
  Free(FFrom);
  FFrom = nullptr;
  EXPECT_EQ(source->GetControl(), nullptr);
  // With no button down and Allow still true this would be a drop; the lost control makes it a
  // cancel.
  EXPECT_EQ(source->QueryContinueDrag(0, 0), DRAGDROP_S_CANCEL);
  // The source outlives the control it was made for and is still the test's to free.
  Free(source);
}

}  // namespace
