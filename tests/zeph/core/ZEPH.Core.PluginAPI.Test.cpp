/*
 * Exercises the reference-counted base classes for plugin objects: property lists, the helper
 * routines that read and write them, and the adapters and wrapper that carry stream data across
 * the plugin interfaces. The tests lean on one ownership rule: Create returns an object with a
 * count of zero, and the first IPtr to hold it becomes its owner. TVariantList overrides just the
 * Variant accessors and lets the base convert for the typed calls. The support-routine test takes
 * the API wrappers down and must bring them up again, because other tests build plugin strings
 * through them. The stream tests write small files into the temporary directory and read them
 * back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "rtl/RTL.Exceptions.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/core/ZEPH.Core.TestUtil.h"
#include "zeph/core/ZEPH.Core.h"

namespace {
// A property list whose only property (1) is a Variant held in the object.
class TVariantList : public TZEPHPropertyList {
  ZCL_CLASS(TVariantList, TZEPHPropertyList)
 public:
  Variant FValue;
  // Read at the moment of the call, so a test can fill the list first and turn refusal on
  // afterwards.
  bool FRefuse = false;

 protected:
  // Gives two answers: the return value decides whether the call goes on, and Result becomes the
  // code the caller sees when it does not.
  bool CheckAccess(HRESULT& Result) override {
    Result = FRefuse ? E_ACCESSDENIED : S_OK;
    return !FRefuse;
  }
  // Leaves Result alone for property 1. The typed calls still answer S_OK, so the success code
  // must be in place before this runs. Other identifiers fall through to the base, which answers
  // E_NOTIMPL.
  void DoGetValueAsVariant(Integer PropertyID, Variant& Value, HRESULT& Result) override {
    if (PropertyID != 1) return TZEPHPropertyList::DoGetValueAsVariant(PropertyID, Value, Result);
    Value = FValue;
  }
  // Stores the Variant without converting it, so conversion happens on reading: an integer 42 can
  // come back as 42.0 or as the text "42".
  void DoSetValueAsVariant(Integer PropertyID, const Variant& Value, HRESULT& Result) override {
    if (PropertyID != 1) return TZEPHPropertyList::DoSetValueAsVariant(PropertyID, Value, Result);
    FValue = Value;
  }
};

// Adopt takes over the reference that GetValueAsObject handed out; adding a second one would leak
// the object. When the call fails and obj stays null, the result is an empty pointer and R tells
// why.
IPtr<IZEPHString> QueryString(IZEPHPropertyList* List, Integer Id, HRESULT& R) {
  void* obj = nullptr;
  R = List->GetValueAsObject(Id, IIDOf<IZEPHString>(), &obj);
  return IPtr<IZEPHString>::Adopt(static_cast<IZEPHString*>(obj));
}
}  // namespace

TEST(ZephPluginBases, CountStartsAtZeroAndFreeingAHeldObjectRaises) {
  TZEPHPropertyList* list = Create<TZEPHPropertyList>();
  EXPECT_EQ(list->GetRefCount(), 0);
  {
    IPtr<IZEPHPropertyList> held(list);
    EXPECT_EQ(list->GetRefCount(), 1);
    // Free refuses while a reference is held and leaves the object alive; otherwise the end of
    // this scope would release freed memory.
    EXPECT_THROW(Free(list), EInvalidPointer);
  }
  // The last reference freed it (the sanitizer run checks that nothing leaks here).
}

TEST(ZephPluginBases, BasePropertyListAnswersNotImplemented) {
  IPtr<TZEPHPropertyList> list(Create<TZEPHPropertyList>());
  Double d = 0;
  Integer i = 0;
  Int64 l = 0;
  Variant v(5);
  EXPECT_EQ(list->GetValueAsFloat(5, d), E_NOTIMPL);
  EXPECT_EQ(list->GetValueAsInt32(5, i), E_NOTIMPL);
  EXPECT_EQ(list->GetValueAsInt64(5, l), E_NOTIMPL);
  EXPECT_EQ(list->GetValueAsVariant(5, v), E_NOTIMPL);
  EXPECT_EQ(list->SetValueAsFloat(5, 1), E_NOTIMPL);
  EXPECT_EQ(list->SetValueAsInt32(5, 1), E_NOTIMPL);
  EXPECT_EQ(list->SetValueAsInt64(5, 1), E_NOTIMPL);
  EXPECT_EQ(list->SetValueAsObject(5, nullptr), E_NOTIMPL);
  EXPECT_EQ(list->Reset(), E_NOTIMPL);
  HRESULT r = S_OK;
  // The returned pointer is dropped, as just the code matters: reading an unknown object property
  // answers E_INVALIDARG, while the other typed getters answer E_NOTIMPL.
  QueryString(list.get(), 5, r);
  EXPECT_EQ(r, E_INVALIDARG);

  // Identifier 0 holds the custom object; the object's own query answers for it.
  IPtr<IZEPHString> custom = MakePluginString(u"x");
  EXPECT_EQ(list->SetValueAsObject(0, custom.get()), S_OK);
  EXPECT_EQ(QueryString(list.get(), 0, r), custom);
  void* obj = nullptr;
  // The string held under identifier 0 is asked for a stream interface, so the refusal is the
  // object's E_NOINTERFACE and not the list's E_INVALIDARG.
  EXPECT_EQ(list->GetValueAsObject(0, IIDOf<IZEPHStream>(), &obj), E_NOINTERFACE);
}

TEST(ZephPluginBases, VariantOverridesServeEveryTypedOperation) {
  IPtr<TVariantList> list(Create<TVariantList>());
  EXPECT_EQ(list->SetValueAsInt32(1, 42), S_OK);
  Double d = 0;
  EXPECT_EQ(list->GetValueAsFloat(1, d), S_OK);
  EXPECT_EQ(d, 42.0);
  HRESULT r = S_OK;
  EXPECT_EQ(PluginStringText(QueryString(list.get(), 1, r).get()), u"42");
  // The temporary string pointer dies with this statement, so the list needs its own reference for
  // the later read of "abc" to work.
  EXPECT_EQ(list->SetValueAsObject(1, MakePluginString(u"abc").get()), S_OK);
  Integer i = 0;
  // The value is now the text "abc", which has no integer form; the failed conversion shows as
  // E_UNEXPECTED.
  EXPECT_EQ(list->GetValueAsInt32(1, i), E_UNEXPECTED);
  EXPECT_EQ(PropertyListReadString(list.get(), 1), u"abc");

  // A refused call returns the check's answer and still empties the Variant.
  list->FRefuse = true;
  // Starts as 7, so finding it empty later proves that the refused call cleared it.
  Variant v(7);
  EXPECT_EQ(list->GetValueAsVariant(1, v), E_ACCESSDENIED);
  EXPECT_TRUE(v.IsEmpty());
}

TEST(ZephPluginBases, SupportRoutines) {
  // Reading from a missing list yields the caller's default, while writing to one raises, since a
  // lost write would go unnoticed.
  EXPECT_EQ(PropertyListReadInt32(nullptr, 1, 7), 7);
  EXPECT_EQ(PropertyListReadFloat(nullptr, 1, 2.5), 2.5);
  EXPECT_TRUE(PropertyListReadBool(nullptr, 1, true));
  EXPECT_THROW(PropertyListWriteInt32(nullptr, 1, 1), Exception);
  IPtr<TVariantList> list(Create<TVariantList>());
  PropertyListWriteBool(list.get(), 1, true);
  EXPECT_EQ(PropertyListReadInt32(list.get(), 1, 0), 1);
  try {
    PropertyListWriteInt32(list.get(), 9, 1);
    FAIL();
  } catch (const Exception& E) {
    // The message is the failing HRESULT in decimal: -2147467263 is 0x80004001, E_NOTIMPL, which
    // the base answers for property 9.
    EXPECT_EQ(E.GetMessage(), u"-2147467263");
  }
  // Without the core, making a string raises but looking up a service just returns false.
  // Initialize has to follow, or later tests in the same process would run without a core.
  TZEPHAPIWrappers::Finalize();
  EXPECT_THROW(MakePluginString(u"x"), Exception);
  IPtr<IZEPHServiceMessageDispatcher> dispatcher;
  EXPECT_FALSE(CoreGetService(dispatcher));
  TZEPHAPIWrappers::Initialize(TZEPHCore::Instance());
  EXPECT_TRUE(CoreGetService(dispatcher));
}

TEST(ZephStreams, AdapterSeeksAndAnswersAsTheModeSays) {
  IPtr<IZEPHMemoryStream> stream(Create<TZEPHMemoryStreamAdapter>());
  EXPECT_EQ(stream->GetData(), nullptr);
  const char bytes[] = "0123456789abcdefghij";
  Integer written = 0;
  // Writes 20 of the array's 21 bytes, leaving out the terminating zero, so the end of the stream
  // is at 20.
  ASSERT_EQ(stream->Write(bytes, 20, &written), S_OK);
  EXPECT_EQ(written, 20);
  // The rows run in order, each starting where the last one stopped: 10 from the start, 5 on to
  // 15, 4 back from the end at 20 to 16, 2 back to 14. The unknown mode 5 is rejected and must
  // leave the position at 14.
  struct Case {
    Int64 Offset;
    Integer Mode;
    HRESULT Expected;
    Int64 Position;
  } cases[] = {
      {10, 0, S_OK, 10},  {5, 1, S_OK, 15},          {-4, 2, S_OK, 16},
      {-2, 1, S_OK, 14},  {1, 5, E_INVALIDARG, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stream->Seek(c.Offset, c.Mode), c.Expected) << c.Offset << "/" << c.Mode;
    EXPECT_EQ(stream->GetPosition(), c.Position) << c.Offset << "/" << c.Mode;
  }
  EXPECT_EQ(static_cast<const char*>(stream->GetData())[14], 'e');
}

TEST(ZephStreams, OwnershipAndReadOnlyAdapters) {
  auto* kept = new TMemoryStream();
  {
    // With soReference the adapter leaves the stream alive when it goes, so kept can still be
    // examined after this scope.
    IPtr<IZEPHStream> adapter(Create<TZEPHStreamAdapter>(kept, soReference));
    Integer written = 0;
    adapter->Write("ab", 2, &written);
  }
  EXPECT_EQ(kept->GetSize(), 2);
  // An owned stream goes with the adapter (the sanitizer run checks it).
  IPtr<IZEPHStream>(Create<TZEPHStreamAdapter>(kept, soOwned));

  // A window of 3 bytes from offset 1 of "hello". The clipping values come from that window, and a
  // 4-byte read stops after 3. Nothing underneath is a file, so there is no name to give.
  IPtr<IZEPHFileStream> readOnly(
      Create<TZEPHFileStreamAdapterEx>(new TZCLSubStream(new TStringStream(u"hello"), 1, 3, soOwned), true));
  EXPECT_EQ(readOnly->Write("x", 1, nullptr), E_NOTIMPL);
  EXPECT_EQ(readOnly->SetSize(0), E_NOTIMPL);
  char buffer[4] = {};
  EXPECT_EQ(readOnly->Read(buffer, 4), 3);
  Int64 offset = 0, size = 0;
  EXPECT_EQ(readOnly->GetClipping(offset, size), S_OK);
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(size, 3);
  IPtr<IZEPHString> name;
  EXPECT_EQ(readOnly->GetFileName(name), E_FAIL);

  EXPECT_THROW(Create<TZEPHStreamAdapter>(static_cast<TStream*>(nullptr), soReference), EStreamError);
}

TEST(ZephStreams, FileAdapterKnowsItsNameAndWrapperTalksThroughPluginStreams) {
  // The first block closes the file by releasing its adapter, before the openings for reading
  // below.
  const String file = UTF8ToString(TempDir()) + u"/stream.bin";
  {
    IPtr<IZEPHFileStream> created(Create<TZEPHFileStreamAdapter>(file, fmCreate));
    EXPECT_EQ(created->Write("abc", 3, nullptr), S_OK);
    IPtr<IZEPHString> name;
    ASSERT_EQ(created->GetFileName(name), S_OK);
    EXPECT_EQ(PluginStringText(name.get()), file);
    Int64 offset = 0, size = 0;
    EXPECT_EQ(created->GetClipping(offset, size), E_FAIL);
  }
  // The own file stream is found behind buffering and clipping wrappers.
  for (TStream* wrapped : {static_cast<TStream*>(new TZCLBufferedStream(new TZCLFileStream(file, fmOpenRead), soOwned)),
                           static_cast<TStream*>(new TZCLSubStream(new TZCLFileStream(file, fmOpenRead), 1, 2, soOwned))}) {
    IPtr<IZEPHFileStream> ex(Create<TZEPHFileStreamAdapterEx>(wrapped, true));
    IPtr<IZEPHString> name;
    ASSERT_EQ(ex->GetFileName(name), S_OK);
    EXPECT_EQ(PluginStringText(name.get()), file);
  }
  IPtr<IZEPHStream> source(Create<TZEPHFileStreamAdapter>(MakePluginString(file).get(), fmOpenRead));
  // Works the other way round from the adapters: it presents a plugin stream as an ordinary
  // TStream.
  TZEPHStreamWrapper wrapper(source.get());
  EXPECT_EQ(wrapper.GetSize(), 3);
  EXPECT_EQ(wrapper.Seek(1, soBeginning), 1);
  char c = 0;
  EXPECT_EQ(wrapper.Read(&c, 1), 1);
  EXPECT_EQ(c, 'b');
  // The file is open for reading only: a write fails and counts 0.
  IPtr<IZEPHStream> readOnly(Create<TZEPHStreamAdapter>(new TMemoryStream(), soOwned, true));
  TZEPHStreamWrapper refusing(readOnly.get());
  EXPECT_EQ(refusing.Write("x", 1), 0);
  // SetSize has no count to report a refusal with, so it raises instead.
  EXPECT_THROW(refusing.SetSize(4), EAbort);
}

namespace {
// Opens its files through the base's CreateStream and records their names.
class TRecordingFileAdapter : public TZEPHFileStreamAdapter {
  ZCL_CLASS(TRecordingFileAdapter, TZEPHFileStreamAdapter)
 public:
  using TZEPHFileStreamAdapter::TZEPHFileStreamAdapter;
  // Static, because the stream is opened while the object is being created and a failed creation
  // leaves no object to ask. It is shared between instances, so the test clears it first.
  static inline std::vector<String> Opened;

 protected:
  // A virtual call from a base class constructor would not reach this override, so the stream has
  // to be made after construction for the name to be recorded.
  TStream* CreateStream(const String& FileName, Word Mode) override {
    Opened.push_back(FileName);
    return TZEPHFileStreamAdapter::CreateStream(FileName, Mode);
  }
};
}  // namespace

// Opened by name, a file adapter's stream comes from its CreateStream, a descendant's too: the
// plain adapter's is a platform file stream, the extended one's the component library's, which
// answers the file name as well. A file that cannot be opened fails the creation.
TEST(ZephStreams, FileAdaptersOpenedByNameMakeTheirStreamThroughCreateStream) {
  const String file = UTF8ToString(TempDir()) + u"/named.bin";
  // The temporary ofstream is destroyed at the end of the statement, which flushes and closes the
  // file before an adapter opens it.
  std::ofstream(StringToUTF8(file), std::ios::binary | std::ios::trunc) << "abc";
  TRecordingFileAdapter::Opened.clear();
  {
    IPtr<IZEPHFileStream> recorded(Create<TRecordingFileAdapter>(file, fmOpenRead));
    EXPECT_EQ(TRecordingFileAdapter::Opened, std::vector<String>{file});
    char buffer[4] = {};
    EXPECT_EQ(recorded->Read(buffer, 4), 3);
  }
  for (bool byPluginString : {false, true}) {
    SCOPED_TRACE(byPluginString);
    // The class pointer is kept beside the owning interface pointer because GetSource and
    // GetReadOnly are called on the class itself.
    auto* ex = byPluginString ? Create<TZEPHFileStreamAdapterEx>(MakePluginString(file).get(), fmOpenRead)
                              : Create<TZEPHFileStreamAdapterEx>(file, fmOpenRead);
    IPtr<IZEPHFileStream> held(ex);
    EXPECT_TRUE(ex->GetSource()->InheritsFrom(TZCLFileStream::StaticClass()));
    // The read-only flag is separate from the file mode: opening with fmOpenRead does not set it.
    EXPECT_FALSE(ex->GetReadOnly());
    IPtr<IZEPHString> name;
    ASSERT_EQ(held->GetFileName(name), S_OK);
    EXPECT_EQ(PluginStringText(name.get()), file);
    EXPECT_EQ(held->GetSize(), 3);
  }
  const String missing = UTF8ToString(TempDir()) + u"/no-such-file.bin";
  EXPECT_THROW(Create<TZEPHFileStreamAdapterEx>(missing, fmOpenRead), EFOpenError);
  EXPECT_THROW(Create<TRecordingFileAdapter>(missing, fmOpenRead), EFOpenError);
}
