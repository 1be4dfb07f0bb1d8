/*
 * Checks the lyrics search from the request to its delivery, and the lyrics object that plugins
 * handle. LyricsService tests create a service of their own with fake providers, while LyricsFiles
 * tests use the program's service and real files. A result goes to a callback, a receiver or a
 * receive procedure. With the wait flag it has arrived when the request returns; without it the
 * test must wait for the task, run the main thread's queue or terminate the service. Fakes hold
 * plain pointers to logs and gates, so none may still be running when those go out of scope.
 */
#include "ServicesFixtures.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.BuiltInExtensions.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.h"

namespace {
IPtr<IZEPHServiceLyrics> PluginService() {
  void* obj = nullptr;
  if (TZEPHCore::Instance()->QueryInterface(IIDOf<IZEPHServiceLyrics>(), &obj) != S_OK) return nullptr;
  // QueryInterface has already counted this reference. Adopt takes it over, where the usual
  // constructor would add one that nobody releases.
  return IPtr<IZEPHServiceLyrics>::Adopt(static_cast<IZEPHServiceLyrics*>(obj));
}

// The log is passed as plain user data and must outlive its request. Text is not atomic, so it is
// to be read after the call has been counted.
struct TCallbackLog {
  std::atomic<int> Calls{0};
  std::atomic<bool> Nil{false};
  String Text;
};

void RecordCallback(IZEPHLyrics* Lyrics, void* UserData) {
  auto* log = static_cast<TCallbackLog*>(UserData);
  log->Nil = Lyrics == nullptr;
  if (Lyrics) log->Text = LyricsSubTitles(Lyrics)->ToString();
  // Counted last, so that whoever sees the new count finds Nil and Text already set.
  ++log->Calls;
}

// A service of the test's own, with providers registered for one test.
class LyricsService : public TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    // The plain pointer reaches the members of the implementation; ServiceRef owns the object.
    Service = Create<TZEPHServiceLyricsImpl>();
    ServiceRef = IPtr<IInterface>(static_cast<IZEPHServiceLyrics*>(Service));
  }
  void TearDown() override {
    // Ends the pending tasks while Log, which the providers write to, still exists. A test may
    // have called it already, so it has to bear a second call.
    Service->Terminate();
    ServiceRef = nullptr;
  }
  // The service keeps the provider after registration, so callers may ignore the result. An empty
  // Text makes a provider that is asked but finds nothing.
  IPtr<IZEPHExtensionLyricsProvider> AddProvider(char Name, Integer Category, const String& Text,
                                                 TTestGate* Gate = nullptr) {
    IPtr<IZEPHExtensionLyricsProvider> p(Create<TFakeLyricsProvider>(Name, Category, Text, &Log, Gate));
    Service->RegisterExtension(p.get());
    return p;
  }
  // Requests with the wait flag; the text the receive procedure got.
  String RequestText(TZEPHLyricsSearchOptions* Options = nullptr) {
    String text;
    TObjHandle task = 0;
    // The procedure writes to a local by reference, which works because the wait flag holds the
    // call until the result is in. The text stays empty when nothing is found.
    Service->Request(
        MakeFileInfo(Dir + u"a.mp3").get(), ZEPH_LYRICS_REQUEST_WAIT, nullptr,
        [&](const String& Text, const String&) { text = Text; }, Options, task);
    return text;
  }

  TZEPHServiceLyricsImpl* Service = nullptr;
  IPtr<IInterface> ServiceRef;
  std::vector<char> Log;
};
}  // namespace

TEST_F(LyricsService, ProvidersAreAskedNewestFirstUntilOneFinds) {
  AddProvider('a', ZEPH_LYRICS_PROVIDER_FILES, u"from a");
  AddProvider('b', ZEPH_LYRICS_PROVIDER_FILES, u"");
  AddProvider('i', ZEPH_LYRICS_PROVIDER_INTERNET, u"from the Internet");
  AddProvider('c', ZEPH_LYRICS_PROVIDER_FILES, u"");
  EXPECT_EQ(RequestText(), u"from a\r\n");
  // "c" and "b" have no text, so the search goes on to "a". "i" was registered between them but
  // belongs to the Internet, which the default options leave out.
  EXPECT_EQ(Log, (std::vector<char>{'c', 'b', 'a'}));

  // Files found nothing: the Internet is asked when the options allow it.
  Log.clear();
  TZEPHLyricsSearchOptions options;
  options.SetSearchFiles(false);
  EXPECT_EQ(RequestText(&options), u"");
  options.SetSearchInternet(true);
  EXPECT_EQ(RequestText(&options), u"from the Internet\r\n");
  // The log was not cleared between the two requests, so the single "i" also proves that the first
  // one asked nobody.
  EXPECT_EQ(Log, (std::vector<char>{'i'}));

  // Something that is no provider is not taken.
  IPtr<IInterface> notAProvider(static_cast<IInterface*>(Create<TInterfacedObject>()));
  EXPECT_FALSE(Service->HasProviders(3));
  Service->RegisterExtension(notAProvider.get());
  EXPECT_FALSE(Service->HasProviders(3));
  EXPECT_TRUE(Service->HasProviders(ZEPH_LYRICS_PROVIDER_INTERNET));
}

TEST_F(LyricsService, NoTaskAfterTheCoreShutsDown) {
  AddProvider('a', ZEPH_LYRICS_PROVIDER_FILES, u"text");
  HRESULT result = S_OK;
  // Handed straight to the service's hook, so the core itself keeps running for the other tests.
  Service->GetMessageHook()->CoreMessage(8211, 0, nullptr, result);
  TCallbackLog log;
  // Starts at 99 to show that the service overwrites it: the result is S_OK even though no task
  // starts, and the handle 0 is the one sign of that.
  TZEPHTaskHandle task = 99;
  EXPECT_EQ(Service->GetLyrics(MakeFileInfo(Dir + u"a.mp3").get(), 0, RecordCallback, &log, task), S_OK);
  EXPECT_EQ(task, 0u);
  // Runs whatever might be queued, so that a count of 0 cannot be a call that is merely late.
  TZCLMainThread::CheckSynchronize();
  EXPECT_EQ(log.Calls, 0);
  EXPECT_TRUE(Log.empty());
}

// Requests waiting at a provider are all cancelled by the shutdown, which waits until each one
// delivered (an empty result) and left.
TEST_F(LyricsService, TerminateCancelsEveryPendingTask) {
  TTestGate gate;
  // The flag is shared by all fakes and could still be set from an earlier test.
  TFakeLyricsProvider::GaveUp = false;
  AddProvider('g', ZEPH_LYRICS_PROVIDER_FILES, u"late", &gate);
  TCallbackLog logs[6];
  for (TCallbackLog& log : logs) {
    TZEPHTaskHandle task = 0;
    ASSERT_EQ(Service->GetLyrics(MakeFileInfo(Dir + u"a.mp3").get(), 0, RecordCallback, &log, task), S_OK);
    EXPECT_NE(task, 0u);
  }
  // The gate stays closed here. The workers get away because the wait at the gate also ends once
  // their task is cancelled.
  Service->Terminate();
  EXPECT_EQ(Service->GetPendingCount(), 0);
  for (TCallbackLog& log : logs) {
    // Nothing is pumped in between, so Terminate itself must have seen to the delivery.
    EXPECT_EQ(log.Calls, 1);
    EXPECT_TRUE(log.Nil);
  }
  // A worker that was not cancelled would sit out the gate's 10000 waits of 1 ms and set this
  // flag.
  EXPECT_FALSE(TFakeLyricsProvider::GaveUp);
  gate.Open();
}

// A receiver cancelled before the result came hears nothing, the result coming at once or later.
TEST_F(LyricsService, CancelledReceiverHearsNothing) {
  TTestGate gate;
  AddProvider('g', ZEPH_LYRICS_PROVIDER_FILES, u"late", &gate);
  // In the first round the provider is still held at the gate when the cancel comes. In the second
  // the gate opens just before, so the result may already be on its way.
  for (bool later : {false, true}) {
    int heard = 0;
    IPtr<TZEPHLyricsReceiver> receiver(Create<TZEPHLyricsReceiver>([&](TZBLSubTitles*) { ++heard; }));
    TObjHandle task = 0;
    Service->Request(MakeFileInfo(Dir + u"a.mp3").get(), 0, receiver.get(), nullptr, nullptr, task);
    // Gives the receiver the handle of the task it is to cancel.
    receiver->SetTaskHandle(task);
    if (later) gate.Open();
    receiver->Cancel();
    Service->WaitFor(task);
    // The end of the worker alone does not prove that the request is settled, so queued calls are
    // run until none is pending.
    PumpUntil([&] { return Service->GetPendingCount() == 0; });
    EXPECT_EQ(heard, 0) << later;
  }
  // Not cancelled: heard once.
  int heard = 0;
  // Adds 1 for a result of exactly one part and 100 for any other, so a wrong result cannot look
  // like a single call.
  IPtr<TZEPHLyricsReceiver> receiver(
      Create<TZEPHLyricsReceiver>([&](TZBLSubTitles* S) { heard += S->Count() == 1 ? 1 : 100; }));
  TObjHandle task = 0;
  // The gate is still open from the second round, so the provider answers without being held.
  Service->Request(MakeFileInfo(Dir + u"a.mp3").get(), ZEPH_LYRICS_REQUEST_WAIT, receiver.get(), nullptr, nullptr,
                   task);
  EXPECT_EQ(heard, 1);
}

// Title and artist are cleaned on the task's own copy: the requester's object keeps them.
TEST_F(LyricsService, CleaningLeavesTheRequestersFileInformation) {
  TCallbackLog log;
  // Holds something for each cleaning rule: a backquote, a second artist, a bracketed part and a
  // double space.
  IPtr<IZEPHFileInfo> info = MakeFileInfo(Dir + u"a.mp3", u"A`B;C", u"Song (Live Version)  Part Two");
  TZEPHTaskHandle task = 0;
  ASSERT_EQ(Service->GetLyrics(info.get(), ZEPH_LYRICS_REQUEST_WAIT, RecordCallback, &log, task), S_OK);
  EXPECT_EQ(log.Calls, 1);
  IPtr<IZEPHFileInfoInternal> internal;
  ASSERT_TRUE(Supports(info.get(), internal));
  EXPECT_EQ(internal->GetRecord()->GetTitle(), u"Song (Live Version)  Part Two");
  EXPECT_EQ(internal->GetRecord()->GetArtist(), u"A`B;C");
}

TEST(ExtraFileInfo, CleanArtistAndTitle) {
  // A backquote becomes an apostrophe, the artist ends at the first semicolon, and bracketed parts
  // go. Runs of spaces shrink to one and none is left at the end: "A   B (x) (y)" gives "A B".
  struct TCase {
    const Char *Artist, *Title, *CleanArtist, *CleanTitle;
  } cases[] = {
      {u"Band", u"Song (Live Version)  Part Two", u"Band", u"Song Part Two"},
      {u"Rock`n Roll", u"It`s", u"Rock'n Roll", u"It's"},
      {u"First;Second", u"Song", u"First", u"Song"},
      {u"Band (UK)", u"A   B (x) (y)", u"Band", u"A B"},
  };
  for (const TCase& c : cases) {
    TZBLFileInfo info;
    info.SetValue(fitArtist, c.Artist);
    info.SetValue(fitTitle, c.Title);
    TZEPHAbstractExtraFileInfoTask::CleanArtistAndTitle(&info);
    EXPECT_EQ(info.GetArtist(), c.CleanArtist) << StringToUTF8(c.Title);
    EXPECT_EQ(info.GetTitle(), c.CleanTitle) << StringToUTF8(c.Title);
  }
}

// The program's own service, with its file-based provider, through the plugin interface.
class LyricsFiles : public TServicesTest {};

TEST_F(LyricsFiles, FoundBesideTheMediaFile) {
  IPtr<IZEPHServiceLyrics> service = PluginService();
  ASSERT_TRUE(service);
  // Checks that there was exactly one call and returns "nil" for a null result, which keeps it
  // apart from lyrics with empty text.
  auto request = [&](const IPtr<IZEPHFileInfo>& Info) {
    TCallbackLog log;
    TZEPHTaskHandle task = 0;
    EXPECT_EQ(service->GetLyrics(Info.get(), ZEPH_LYRICS_REQUEST_WAIT, RecordCallback, &log, task), S_OK);
    EXPECT_EQ(log.Calls, 1);
    return log.Nil ? String(u"nil") : log.Text;
  };
  WriteFile(u"a.mp3", "");
  // Nothing beside it: one call with nil.
  EXPECT_EQ(request(MakeFileInfo(Dir + u"a.mp3")), u"nil");
  // LRC before SRT before TXT.
  WriteFile(u"a.txt", "text");
  WriteFile(u"a.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nsubtitle\r\n");
  // Both a.txt and a.srt exist by now, and the SRT file wins.
  EXPECT_EQ(request(MakeFileInfo(Dir + u"a.mp3")), u"subtitle\r\n");
  // The second template: "%artist% - %title%.lrc".
  WriteFile(u"b.mp3", "");
  // No b.lrc exists, so the name built from artist and title is what leads to this file. Its
  // byte-order mark must not show up in the text.
  WriteFile(u"Band - Song.lrc", "\xEF\xBB\xBF[00:01.00]sung");
  EXPECT_EQ(request(MakeFileInfo(Dir + u"b.mp3", u"Band", u"Song")), u"sung\r\n");
}

// A lyrics file beside the media file ends the search even when it cannot be loaded: the
// providers after the built-in one, of files or of the internet, are not asked, so none of them
// answers in its place or saves its own find over that file. (Without the core's file streams no
// file loads.)
TEST_F(LyricsFiles, UnloadableFileEndsTheSearch) {
  // This instance is shared with other tests, so whatever is registered here has to be removed
  // again.
  TZEPHServiceLyricsImpl* service = LyricsServiceInstance();
  ASSERT_NE(service, nullptr);
  std::vector<char> log;
  IPtr<IZEPHExtensionLyricsProvider> before(
      Create<TFakeLyricsProvider>('p', ZEPH_LYRICS_PROVIDER_FILES, u"from the plugin", &log));
  IPtr<IZEPHExtensionLyricsProvider> internet(
      Create<TFakeLyricsProvider>('i', ZEPH_LYRICS_PROVIDER_INTERNET, u"from the internet", &log));
  // Newest first: a second built-in provider, then the fakes.
  IPtr<IZEPHExtensionLyricsProvider> builtIn(Create<TZEPHLyricsServiceFileBasedProvider>());
  // The last one registered is asked first, so the order is the built-in provider, "p", then "i".
  service->RegisterExtension(internet.get());
  service->RegisterExtension(before.get());
  service->RegisterExtension(builtIn.get());
  TZEPHLyricsSearchOptions options;
  options.SetSearchInternet(true);
  // With saving on, a find by "p" or "i" could replace c.lrc; the last request of the test shows
  // its text unchanged.
  options.SetAutoSaveToFile(true);
  WriteFile(u"c.mp3", "");
  WriteFile(u"c.lrc", "[00:01.00]unreadable");
  auto request = [&] {
    // Differs from an empty text, so the empty result expected below proves that the procedure was
    // called.
    String text = u"none";
    TObjHandle task = 0;
    service->Request(
        MakeFileInfo(Dir + u"c.mp3").get(), ZEPH_LYRICS_REQUEST_WAIT, nullptr,
        [&](const String& Text, const String&) { text = Text; }, &options, task);
    return text;
  };
  EXPECT_EQ(request(), u"unreadable\r\n");
  // Takes the file streams away: c.lrc is still there but can no longer be loaded.
  GetFileManager()->UnregisterServices();
  const String text = request();
  // The streams and providers are put back before the results are compared, so a failed check
  // cannot leave the shared core changed.
  GetFileManager()->RegisterServices(Core);
  service->UnregisterExtension(builtIn.get());
  service->UnregisterExtension(before.get());
  service->UnregisterExtension(internet.get());
  EXPECT_EQ(text, u"");
  // Covers both requests: neither the loaded file nor the unloadable one let the search reach a
  // fake.
  EXPECT_EQ(log, std::vector<char>{});
  EXPECT_EQ(request(), u"unreadable\r\n");
}

TEST(LyricsObject, Operations) {
  IPtr<IZEPHLyrics> lyrics(static_cast<IZEPHLyrics*>(Create<TZEPHSubTitlesAdapter>()));
  ASSERT_EQ(
      lyrics->SetValueAsObject(ZEPH_LYRICS_TEXT, MakePluginString(u"[ar:L]\r\n[00:01.00]one\r\n[00:02.00]two").get()),
      S_OK);
  // The type is 2 for text with time stamps; the plain text loaded into the clone below gives 1.
  EXPECT_EQ(PropertyListReadInt32(lyrics.get(), ZEPH_LYRICS_TYPE, 0), 2);
  EXPECT_EQ(PropertyListReadString(lyrics.get(), ZEPH_LYRICS_LYRICIST), u"L");
  Integer count = 0, index = -1, start = 0, finish = 0;
  IPtr<IZEPHString> text;
  EXPECT_EQ(lyrics->GetCount(count), S_OK);
  EXPECT_EQ(count, 2);
  // 1500 lies between the starts 1000 and 2000, so the first part is current. At 500 no part has
  // started, and Find fails.
  EXPECT_EQ(lyrics->Find(1500, index, text), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(PluginStringText(text.get()), u"one");
  EXPECT_EQ(lyrics->Find(500, index, text), E_FAIL);
  EXPECT_EQ(lyrics->GetPart(1, start, finish, text), S_OK);
  EXPECT_EQ(start, 2000);
  EXPECT_EQ(finish, -1);
  EXPECT_EQ(lyrics->GetPart(2, start, finish, text), E_INVALIDARG);
  // count is 2, one past the last index.
  EXPECT_EQ(lyrics->Delete(count), E_INVALIDARG);
  // An unknown format code is refused by result, never by an exception.
  EXPECT_EQ(lyrics->SaveToString(text, 3), E_INVALIDARG);
  EXPECT_EQ(lyrics->LoadFromString(MakePluginString(u"x").get(), -1), E_INVALIDARG);
  // The conversion itself throws for an unknown code; the two interface calls above report the
  // same case as a result.
  EXPECT_THROW(static_cast<TZEPHSubTitlesAdapter*>(lyrics.get())->FormatOf(3), EInvalidArgument);

  IPtr<IZEPHLyrics> clone;
  ASSERT_EQ(lyrics->Clone(clone), S_OK);
  // Deleting from the original after cloning must leave both parts in the clone.
  EXPECT_EQ(lyrics->Delete(0), S_OK);
  EXPECT_EQ(clone->GetCount(count), S_OK);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(clone->LoadFromString(MakePluginString(u"plain").get(), ZEPH_LYRICS_FORMAT_TEXT), S_OK);
  EXPECT_EQ(PropertyListReadInt32(clone.get(), ZEPH_LYRICS_TYPE, 0), 1);
  EXPECT_EQ(clone->Reset(), S_OK);
  EXPECT_EQ(clone->GetCount(count), S_OK);
  EXPECT_EQ(count, 0);

  // The extension is matched without regard to case, and a name without one counts as plain text,
  // code 0.
  struct TCodeCase {
    const Char* Name;
    Integer Code;
  } codes[] = {{u"a.LRC", 1}, {u"b.srt", 2}, {u"c.txt", 0}, {u"d", 0}};
  for (const TCodeCase& c : codes) EXPECT_EQ(TZEPHSubTitlesAdapter::CodeOfFileName(c.Name), c.Code);
}

TEST(LyricsObject, SearchOptions) {
  TZEPHLyricsSearchOptions options;
  EXPECT_EQ(options.GetFileMasks(), u"%filename%;%artist% - %title%");
  options.SetFileMasks(u"a\r\nb");
  // Changed from its default, so the copy can show false only if Assign carried it over.
  options.SetReadFromTags(false);
  TZEPHLyricsSearchOptions copy;
  copy.Assign(&options);
  EXPECT_EQ(copy.GetFileMasks(), u"a;b");
  EXPECT_FALSE(copy.GetReadFromTags());
  EXPECT_TRUE(copy.GetSearchFiles());
}
