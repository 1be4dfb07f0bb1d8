/*
 * Tests the services a file manager offers to plugins through the core: formats, file systems,
 * expanders, streams and file information. The fixture swaps the program's own manager for a fresh
 * one, registers small fake extensions through the core, and looks at the manager to see what
 * arrived. Everything registered process-wide has to be put back in TearDown or in the test
 * itself. The last test stands outside the fixture and takes the program's manager down and up
 * again while a task is running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.FileSystems.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.Services.FileURI.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/media/ZTL.Editor.Tools.h"

namespace {
IPtr<IZEPHString> Text(const String& S) {
  return IPtr<IZEPHString>(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(S)));
}

// A plugin format with a chosen list and flags. An unreadable one fails at its description alone,
// which is enough to keep it out of the known formats.
class TFakeFormat : public TInterfacedObject, public IZEPHExtensionFileFormat {
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionFileFormat)
 public:
  TFakeFormat(const String& AList, Cardinal AFlags, bool AReadable)
      : FList(AList), FFlags(AFlags), FReadable(AReadable) {}
  HRESULT GetDescription(IPtr<IZEPHString>& Value) override {
    Value = Text(u"Demo");
    return FReadable ? S_OK : E_FAIL;
  }
  HRESULT GetExtList(IPtr<IZEPHString>& Value) override {
    Value = Text(FList);
    return S_OK;
  }
  HRESULT GetFlags(Cardinal& Value) override {
    Value = FFlags;
    return S_OK;
  }

 private:
  String FList;
  Cardinal FFlags;
  bool FReadable;
};

// Property 1 is the scheme the file system serves, here "demo"; other properties go to the base
// class.
class TDemoFileSystem : public TZEPHContentFileSystem {
 protected:
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override {
    if (PropertyID == 1) return IPtr<IInterface>(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(u"demo")));
    return TZEPHContentFileSystem::DoGetValueAsObject(PropertyID);
  }
};

// Refuses every file but counts the questions.
class TCountingExpander : public TInterfacedObject, public IZEPHExtensionFileExpander {
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionFileExpander)
 public:
  HRESULT Expand(const String&, TZEPHVirtualFileList&) override {
    ++Calls;
    return E_FAIL;
  }
  Integer Calls = 0;
};

// A plugin reader: by name it answers only names ending in its suffix; from a stream it reads the
// first byte, so it shows where the stream stood.
class TFakeInfoReader : public TInterfacedObject,
                        public IZEPHExtensionFileInfo,
                        public IZEPHExtensionFileInfoFromStream {
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionFileInfo, IZEPHExtensionFileInfoFromStream)
 public:
  explicit TFakeInfoReader(const String& ASuffix) : FSuffix(ASuffix) {}
  HRESULT FillFileInfo(IZEPHString* FileName, IZEPHFileInfo* Info) override {
    const String name = PluginStringToStr(FileName);
    // The length is compared first, because the subtraction would wrap around for a name shorter
    // than the suffix. E_NOTIMPL tells the manager to ask the next reader.
    if (name.size() < FSuffix.size() || name.compare(name.size() - FSuffix.size(), FSuffix.size(), FSuffix) != 0)
      return E_NOTIMPL;
    // Property 25 is the title, so the tests can read from it which reader answered.
    return Info->SetValueAsObject(25, Text(u"by " + FSuffix).get());
  }
  HRESULT FillFileInfoFromStream(IZEPHStream* Stream, IZEPHFileInfo* Info) override {
    char c = 0;
    if (Stream->Read(&c, 1) != 1) return E_FAIL;
    return Info->SetValueAsObject(25, Text(String(1, static_cast<Char>(c)) + FSuffix).get());
  }

 private:
  String FSuffix;
};

// The title is the stream's text.
bool ReadTitle(TStream* Stream, const String&, TZBLCustomFileInfo* Info) {
  std::string bytes(static_cast<size_t>(Stream->GetSize()), '\0');
  Stream->SetPosition(0);
  Stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  Info->SetTitle(UTF8ToString(bytes));
  return !bytes.empty();
}

// A core started for the test with a file manager of its own registered into it.
class FileManagerServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before Instance(), which would create the core and hide whether the test owns
    // it.
    OwnCore = TZEPHCore::InstanceIfExists() == nullptr;
    Core = TZEPHCore::Instance();
    // The media units' own file manager found the core running: it steps aside while the
    // test's manager is the core's.
    GetFileManager()->UnregisterServices();
    Manager = Create<TZEPHFileManager>();
    Dir = TempDir();
    std::ofstream(Dir + "/a.bin") << "hello";
    File = UTF8ToString(Dir) + u"/a.bin";
  }
  // The manager goes first, because it has services registered in the core. A test that freed it
  // earlier sets Manager to null. Then either the test's core is freed, or the program's manager
  // gets its place back in the shared one.
  void TearDown() override {
    Free(Manager);
    if (OwnCore) TZEPHCore::FreeInstance();
    else GetFileManager()->RegisterServices(Core);
  }
  // Asks the core as a plugin would and gives null when nobody offers the interface. The reference
  // returned by the core is adopted, not counted again.
  template <class I>
  IPtr<I> Service() {
    void* obj = nullptr;
    if (Core->QueryInterface(IIDOf<I>(), &obj) != S_OK) return nullptr;
    return IPtr<I>::Adopt(static_cast<I*>(obj));
  }

  bool OwnCore = false;
  TZEPHCore* Core = nullptr;
  TZEPHFileManager* Manager = nullptr;
  std::string Dir;
  String File;
};
}  // namespace

TEST_F(FileManagerServices, FoundThroughTheCoreUntilFreed) {
  // Taken while the manager is registered, so freeing it can be seen as a drop.
  const Integer before = Core->GetServiceCount();
  EXPECT_TRUE(Service<IZEPHServiceFileManager>());
  EXPECT_TRUE(Service<IZEPHServiceFileStreaming>());
  EXPECT_TRUE(Service<IZEPHServiceFileInfo>());
  EXPECT_TRUE(Service<IZEPHServiceFileURI>());
  EXPECT_TRUE(Service<IZEPHServiceFileURI2>());
  EXPECT_TRUE(Service<IZEPHServiceFileSystems>());
  {
    // The services live with the file manager: no reference may outlive it.
    IPtr<IZEPHServiceFileFormats> formats = Service<IZEPHServiceFileFormats>();
    ASSERT_TRUE(formats);
    // The pattern is in lower case and the name asked for below ends in ".MP3": the match ignores
    // case.
    Manager->GetKnownFormats()->Register(u"Audio", u"*.mp3", zfkAudio);
    EXPECT_EQ(formats->IsSupported(Text(u"/m/a.MP3").get(), 1), S_OK);
  }

  Free(Manager);
  Manager = nullptr;
  // Seven interfaces were found above, yet the count falls by three, since one registered object
  // answers for several of them.
  EXPECT_EQ(Core->GetServiceCount(), before - 3);
  EXPECT_FALSE(Service<IZEPHServiceFileManager>());
  EXPECT_FALSE(Service<IZEPHServiceFileFormats>());
  EXPECT_FALSE(Service<IZEPHServiceFileSystems>());
  // The program's own manager still runs: the inline tag expressions keep the player's folder rule.
  EXPECT_NE(GetInlineExpressionsExtractDir(), nullptr);
}

TEST_F(FileManagerServices, PluginFormatsRegisteredThroughTheCore) {
  // Flag 1 is audio and flag 2 playlists. Both flags together or neither give no entry, nor does a
  // format whose description fails.
  struct Case {
    const char16_t* List;
    Cardinal Flags;
    bool Readable;
    Byte Mask;  // where it shows, 0 when it stays out
  } cases[] = {
      {u" *.dmo ", 1, true, zfkmAudio}, {u"*.dls;", 2, true, zfkmPlaylists},
      {u"*.both", 3, true, 0},          {u"*.none", 0, true, 0},
      {u"*.bad", 1, false, 0},
  };
  TZEPHFileManagerKnownFormats* known = Manager->GetKnownFormats();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Flags);
    const Integer count = known->GetCount();
    IPtr<IInterface> format(static_cast<IZEPHExtensionFileFormat*>(Create<TFakeFormat>(c.List, c.Flags, c.Readable)));
    // Registration succeeds even for a format that is then left out, so the entry count decides.
    EXPECT_EQ(Core->RegisterExtension(IIDOf<IZEPHServiceFileFormats>(), format.get()), S_OK);
    ASSERT_EQ(known->GetCount(), count + (c.Mask ? 1 : 0));
    if (!c.Mask) continue;
    // A new entry is added at the end, hence at the old count. The list is tidied on the way in: "
    // *.dmo " loses its blanks and gains the closing semicolon that joined lists need.
    const String list = known->GetItem(count)->ExtList;
    EXPECT_EQ(list.back(), u';');
    EXPECT_EQ(list.front(), u'*');
    // The test's manager has no other format of this kind, so the joined list equals the single
    // entry.
    EXPECT_EQ(known->GetExtList(c.Mask), list);
    // Entries of plugins outlive the plugin's unregistration.
    EXPECT_EQ(Core->UnregisterServiceExtension(IIDOf<IZEPHServiceFileFormats>(), format.get()), S_OK);
    EXPECT_EQ(known->GetCount(), count + 1);
  }
  EXPECT_TRUE(known->IsSupported(u"/m/x.DMO", zfkmAudio));
  EXPECT_FALSE(known->IsSupported(u"/m/x.dmo", zfkmPlaylists));
}

TEST_F(FileManagerServices, FileSystemsAndExpandersRegisteredThroughTheCore) {
  IPtr<IInterface> fileSystem(static_cast<IZEPHExtensionFileSystem*>(Create<TDemoFileSystem>()));
  // A URL is foreign as long as no file system serves its scheme; registering and unregistering
  // the demo one flips the answer.
  EXPECT_TRUE(Manager->IsForeignURL(u"demo://x"));
  EXPECT_EQ(Core->RegisterExtension(IIDOf<IZEPHServiceFileSystems>(), fileSystem.get()), S_OK);
  EXPECT_FALSE(Manager->IsForeignURL(u"demo://x"));
  void* obj = nullptr;
  ASSERT_EQ(
      Service<IZEPHServiceFileSystems>()->Get(Text(u"demo://x").get(), IIDOf<IZEPHFileSystemCommandFileInfo>(), &obj),
      S_OK);
  // Adopts the command into a temporary that releases it at once, so no reference is left when the
  // file system is unregistered.
  IPtr<IZEPHFileSystemCommandFileInfo>::Adopt(static_cast<IZEPHFileSystemCommandFileInfo*>(obj));
  EXPECT_EQ(Core->UnregisterExtension(fileSystem.get()), S_OK);
  EXPECT_TRUE(Manager->IsForeignURL(u"demo://x"));

  // The plain pointer is for reading Calls; keep holds the reference that keeps the object alive
  // after it is unregistered.
  auto* expander = Create<TCountingExpander>();
  IPtr<IInterface> keep(static_cast<IZEPHExtensionFileExpander*>(expander));
  IPtr<IZEPHFileContainer> container;
  // Expanders are registered under the file manager's interface; they have no service of their
  // own.
  EXPECT_EQ(Core->RegisterExtension(IIDOf<IZEPHServiceFileManager>(), keep.get()), S_OK);
  // The expander refuses the file, so there is no container, but it was asked once. After
  // unregistering the count must stay at 1.
  EXPECT_FALSE(Manager->OpenContainer(File, container, false));
  EXPECT_EQ(expander->Calls, 1);
  EXPECT_EQ(Core->UnregisterServiceExtension(IIDOf<IZEPHServiceFileManager>(), keep.get()), S_OK);
  EXPECT_FALSE(Manager->OpenContainer(File, container, false));
  EXPECT_EQ(expander->Calls, 1);
}

TEST_F(FileManagerServices, PluginStreams) {
  IPtr<IZEPHServiceFileStreaming> streaming = Service<IZEPHServiceFileStreaming>();
  ASSERT_TRUE(streaming);
  char buffer[8] = {};
  IPtr<IZEPHStream> stream;
  // Offset 1 and size 3 cut "ell" out of "hello". The stream behaves as if that were the whole
  // file, so asking for 8 bytes gives 3.
  ASSERT_EQ(streaming->CreateStreamForFile(Text(File).get(), 0, 1, 3, stream), S_OK);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->GetSize(), 3);
  EXPECT_EQ(stream->Read(buffer, 8), 3);
  EXPECT_EQ(std::string(buffer, 3), "ell");
  Integer written = 0;
  // Flags of 0 open the file for reading, so a write must return a failure code.
  EXPECT_LT(stream->Write("x", 1, &written), 0);

  IPtr<IZEPHVirtualFile> part;
  // A plain name works here too: no part comes back and the stream covers all 5 bytes.
  ASSERT_EQ(streaming->CreateStreamForFileURI(Text(File).get(), part, stream), S_OK);
  EXPECT_FALSE(part);
  EXPECT_EQ(stream->GetSize(), 5);

  // stream still holds the previous object here, so the next line also shows that a failed call
  // clears it.
  EXPECT_LT(streaming->CreateStreamForFile(Text(File + u".missing").get(), 0, 0, -1, stream), 0);
  EXPECT_FALSE(stream);
}

TEST_F(FileManagerServices, PluginFileInfo) {
  IPtr<IZEPHServiceFileInfo> service = Service<IZEPHServiceFileInfo>();
  ASSERT_TRUE(service);
  IPtr<IZEPHVirtualFile> part;
  // A file on disk is not part of a container, which is reported as a failure and not as an empty
  // success.
  EXPECT_EQ(service->GetVirtualFile(Text(File).get(), 0, part), E_FAIL);

  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>()));
  // The record belongs to the adapter and is valid as long as info is.
  TZBLCustomFileInfo* record = QueryIntf<IZEPHFileInfoInternal>(info.get())->GetRecord();
  // The tag reader is shared by all managers, so the old one is kept and put back below.
  const TZEPHTagReaderProc saved = TZEPHFileManager::GetTagReader();
  TZEPHFileManager::SetTagReader(ReadTitle);

  IPtr<IZEPHStream> memory(static_cast<IZEPHStream*>(Create<TZEPHMemoryStreamAdapter>()));
  memory->Write("Song", 4, nullptr);
  EXPECT_EQ(service->GetFileInfoFromStream(nullptr, 0, info.get()), E_INVALIDARG);
  EXPECT_EQ(service->GetFileInfoFromStream(memory.get(), 0, nullptr), E_INVALIDARG);
  // Writing left the memory stream at its end; the title is found because ReadTitle rewinds.
  EXPECT_EQ(service->GetFileInfoFromStream(memory.get(), 1, info.get()), S_OK);
  EXPECT_EQ(record->GetTitle(), u"Song");

  // Not in the cache, so the tag reader answers; then the cache alone knows it.
  EXPECT_EQ(service->GetFileInfoFromFileURI(Text(File).get(), 1, info.get()), S_OK);
  EXPECT_EQ(record->GetTitle(), u"hello");
  EXPECT_EQ(record->GetFileName(), File);
  // Putting the old reader back before the next lookup leaves the cache as the one place that can
  // know "hello".
  TZEPHFileManager::SetTagReader(saved);
  EXPECT_EQ(Manager->GetFileInfo(File, record, zfiCache), S_OK);
  EXPECT_EQ(record->GetTitle(), u"hello");
  EXPECT_EQ(service->GetFileInfoFromFileURI(Text(File).get(), 0, nullptr), E_INVALIDARG);
}

TEST_F(FileManagerServices, PluginInfoReadersFromTheLastRegistered) {
  IPtr<IZEPHServiceFileInfo> service = Service<IZEPHServiceFileInfo>();
  ASSERT_TRUE(service);
  // Both suffixes fit a.bin and just the shorter one fits b.bin, which makes the order of asking
  // visible in the title.
  IPtr<IInterface> first(static_cast<IZEPHExtensionFileInfo*>(Create<TFakeInfoReader>(u".bin")));
  IPtr<IInterface> second(static_cast<IZEPHExtensionFileInfo*>(Create<TFakeInfoReader>(u"a.bin")));
  ASSERT_EQ(Core->RegisterExtension(IIDOf<IZEPHServiceFileManager>(), first.get()), S_OK);
  ASSERT_EQ(Core->RegisterExtension(IIDOf<IZEPHServiceFileManager>(), second.get()), S_OK);
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>()));
  TZBLCustomFileInfo* record = QueryIntf<IZEPHFileInfoInternal>(info.get())->GetRecord();

  struct Case {
    String Name;
    Byte Sources;
    HRESULT Result;
    const char16_t* Title;
  } cases[] = {
      {File, zfiExtensions, S_OK, u"by a.bin"},                          // the last registered answers first
      {UTF8ToString(Dir) + u"/b.bin", zfiExtensions, S_OK, u"by .bin"},  // it declines, the first answers
      {UTF8ToString(Dir) + u"/c.dat", zfiExtensions, E_FAIL, u""},
      {File, zfiVirtualFile | zfiDecoders, E_FAIL, u""},  // without the bit the extensions are not asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    // The same record serves each case. After "by .bin" the failing c.dat must leave an empty
    // title, so an old answer is not carried over.
    EXPECT_EQ(Manager->GetFileInfo(c.Name, record, c.Sources), c.Result);
    EXPECT_EQ(record->GetTitle(), c.Title);
  }

  // From a stream the walk starts at the caller's position, for each reader again.
  IPtr<IZEPHStream> memory(static_cast<IZEPHStream*>(Create<TZEPHMemoryStreamAdapter>()));
  memory->Write("xy", 2, nullptr);
  // With position 1 the reader gets 'y'. The last registered one answers first and adds its
  // suffix, which gives "ya.bin"; a start at 0 would give "xa.bin".
  memory->Seek(1, 0);
  EXPECT_EQ(service->GetFileInfoFromStream(memory.get(), 1, info.get()), S_OK);
  EXPECT_EQ(record->GetTitle(), u"ya.bin");
  EXPECT_EQ(Core->UnregisterExtension(first.get()), S_OK);
  EXPECT_EQ(Core->UnregisterExtension(second.get()), S_OK);
  EXPECT_EQ(Manager->GetFileInfo(File, record, zfiExtensions), E_FAIL);
}

TEST(FileManagerFinalization, CancelsRunningTasksBeforeFreeing) {
  std::atomic<bool> started{false}, sawManager{false}, ended{false};
  // The task captures locals by reference, so it must have ended before this test returns; the
  // finalization below waits for it.
  TaskDispatcher()->Run([&](const TZCLTaskCancelCallback& IsCanceled) {
    started = true;
    // The loop ends after 5000 rounds even if no cancel arrives, so a failure does not hang the
    // test run.
    for (int i = 0; i < 5000 && !IsCanceled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Still reachable: finalization waits for the task before freeing the file manager.
    sawManager = GetFileManager()->GetKnownFormats() != nullptr;
    ended = true;
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  detail::FileManagerFinalization();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(sawManager);
  try {
    // Once finalized, asking for the manager throws and does not create a new one.
    GetFileManager();
    ADD_FAILURE() << "no file manager expected";
  } catch (const Exception& E) {
    EXPECT_EQ(E.GetMessage(), u"File Manager is nil");
  }
  // Other tests in the program use the same global manager, so it has to be set up again.
  detail::FileManagerInitialization();
  EXPECT_NE(GetFileManager(), nullptr);
}
