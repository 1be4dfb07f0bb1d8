// The desktop's file chooser over D-Bus against a private bus with a small stand-in portal.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "os/FakeFileChooserPortal.h"
#include "os/backends/dbus/OS.DBusFileChooser.h"

namespace {

// A request with two filters. FilterIndex counts from 1, so 1 selects "Skins" and an answer naming
// "All files" must come back as 2.
TFileChooserRequest OpenRequest() {
  TFileChooserRequest r;
  r.Title = u"Open skin";
  r.Folder = u"/data/skins/";
  r.Filters = {{u"Skins", u"*.zcs;*.zcs5"}, {u"All files", u"*.*"}};
  r.FilterIndex = 1;
  r.MultiSelect = true;
  return r;
}

TEST(DBusFileChooser, OpensThroughThePortalAndReadsTheAnswer) {
  TPrivateBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "dbus-daemon could not start";
  TFakeFileChooserPortal portal(bus.Address());
  ASSERT_TRUE(portal.Ok());
  // The first address needs its %20 decoded to a space. The last is no local file and must be
  // missing from the answer, leaving two files.
  portal.Uris = {"file:///data/skins/My%20Skin.zcs", "file:///data/skins/b.zcs5", "https://example.org/x"};
  portal.CurrentFilter = "All files";
  auto host = CreateDBusFileChooserHost(bus.Address());
  int kept = 0;
  TFileChooserRequest request = OpenRequest();
  request.KeepAlive = [&] { ++kept; };
  const TFileChooserAnswer answer = host->Run(request);
  EXPECT_EQ(answer.Outcome, TFileChooserOutcome::Chosen);
  EXPECT_EQ(answer.Files, (std::vector<String>{u"/data/skins/My Skin.zcs", u"/data/skins/b.zcs5"}));
  EXPECT_EQ(answer.FilterIndex, 2);
  const auto calls = portal.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Method, "OpenFile");
  EXPECT_EQ(calls[0].Title, "Open skin");
  EXPECT_EQ(calls[0].Options.at("multiple"), "true");
  EXPECT_EQ(calls[0].Options.at("filters"), "2");
  EXPECT_EQ(calls[0].Options.at("current_filter"), "Skins");
  // The chooser matches by case: each letter of a pattern stands for both of its cases.
  EXPECT_EQ(calls[0].Globs, "*.[zZ][cC][sS];*.[zZ][cC][sS]5");
  EXPECT_EQ(calls[0].Parent, "");  // no owner
  // The folder travels with its closing NUL: 12 characters and the NUL make 13. The length is
  // given because a std::string built from the bare literal would stop before the NUL.
  EXPECT_EQ(calls[0].Options.at("current_folder"), std::string("/data/skins/\0", 13));

  // Saving proposes the name; a cancelled chooser answers so.
  portal.Code = 1;
  portal.Uris.clear();
  TFileChooserRequest save = OpenRequest();
  save.Save = true;
  save.FileName = u"new.zcs";
  save.ParentWindow = "x11:4a00007";
  // The same host serves a second request, and the fake's response code 1 must come out as
  // Cancelled rather than as a choice with no files.
  EXPECT_EQ(host->Run(save).Outcome, TFileChooserOutcome::Cancelled);
  const auto after = portal.Calls();
  // The list still holds the first call, so the save is at index 1.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].Method, "SaveFile");
  EXPECT_EQ(after[1].Parent, "x11:4a00007");
  EXPECT_EQ(after[1].Options.at("current_name"), "new.zcs");
  // MultiSelect is still true from OpenRequest, but a save names one file, so the option must not
  // be sent.
  EXPECT_EQ(after[1].Options.count("multiple"), 0u);
}

TEST(DBusFileChooser, WithoutAPortalItIsUnavailable) {
  TPrivateBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "dbus-daemon could not start";
  // A host is made even without a portal, and without a bus in the next check. The failure shows
  // only in the outcome of Run, so callers need no null check here.
  EXPECT_EQ(CreateDBusFileChooserHost(bus.Address())->Run(OpenRequest()).Outcome, TFileChooserOutcome::Unavailable);
  EXPECT_EQ(CreateDBusFileChooserHost("unix:path=/nonexistent/bus")->Run(OpenRequest()).Outcome,
            TFileChooserOutcome::Unavailable);
}

// Any peer can send a Response signal: only (u, a{sv}) is read, whatever else arrives.
TEST(DBusFileChooser, ResponseOfOtherTypesIsACancelledChoice) {
  // The reader needs the request's filters to turn the name in the answer back into an index.
  TFileChooserRequest request;
  request.Filters = {{u"Text", u"*.txt"}, {u"Images", u"*.png"}};
  auto signal = [] {
    return dbus_message_new_signal("/org/freedesktop/portal/desktop/request/1/t", "org.freedesktop.portal.Request",
                                   "Response");
  };
  // Write puts in the key and then the value. An entry must be closed before its dictionary can
  // take another, so the helper does both ends.
  auto entry = [](DBusMessageIter* Dict, auto Write) {
    DBusMessageIter e;
    dbus_message_iter_open_container(Dict, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
    Write(&e);
    dbus_message_iter_close_container(Dict, &e);
  };
  // A dictionary keyed by integers: the key was read as a string pointer.
  DBusMessage* wrong = signal();
  DBusMessageIter it, dict;
  // Code 0 reports success, so in the first message only the dictionary's type can cause the
  // refusal. Both messages use it.
  dbus_uint32_t code = 0;
  dbus_message_iter_init_append(wrong, &it);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &code);
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{ts}", &dict);
  entry(&dict, [](DBusMessageIter* E) {
    dbus_uint64_t key = 0x41414141;
    const char* value = "file:///etc/passwd";
    dbus_message_iter_append_basic(E, DBUS_TYPE_UINT64, &key);
    dbus_message_iter_append_basic(E, DBUS_TYPE_STRING, &value);
  });
  dbus_message_iter_close_container(&it, &dict);
  // The type {ts} does not match {sv}, so the answer is Cancelled in spite of code 0, and the file
  // address inside must not come through.
  const TFileChooserAnswer refused = detail::ReadFileChooserResponse(wrong, request);
  EXPECT_EQ(refused.Outcome, TFileChooserOutcome::Cancelled);
  EXPECT_TRUE(refused.Files.empty());
  // The message was never sent, so the test holds the only reference and releases it.
  dbus_message_unref(wrong);

  DBusMessage* right = signal();
  dbus_message_iter_init_append(right, &it);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &code);
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
  entry(&dict, [](DBusMessageIter* E) {
    const char* key = "uris";
    DBusMessageIter v, list;
    dbus_message_iter_append_basic(E, DBUS_TYPE_STRING, &key);
    // A variant must be opened with the signature of what it holds, here an array of strings. The
    // containers are closed in reverse order, innermost first.
    dbus_message_iter_open_container(E, DBUS_TYPE_VARIANT, "as", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "s", &list);
    for (const char* uri : {"file:///tmp/a.png", "https://example.org/b.png"})
      dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &uri);
    dbus_message_iter_close_container(&v, &list);
    dbus_message_iter_close_container(E, &v);
  });
  entry(&dict, [](DBusMessageIter* E) {
    const char* key = "current_filter";
    const char* name = "Images";
    DBusMessageIter v, s, patterns;
    dbus_message_iter_append_basic(E, DBUS_TYPE_STRING, &key);
    // A filter is a struct of its name and a list of patterns. The list stays empty, yet the
    // filter is found by its name: "Images" is second in the request, which gives the index 2.
    dbus_message_iter_open_container(E, DBUS_TYPE_VARIANT, "(sa(us))", &v);
    dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &s);
    dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "(us)", &patterns);
    dbus_message_iter_close_container(&s, &patterns);
    dbus_message_iter_close_container(&v, &s);
    dbus_message_iter_close_container(E, &v);
  });
  dbus_message_iter_close_container(&it, &dict);
  const TFileChooserAnswer chosen = detail::ReadFileChooserResponse(right, request);
  EXPECT_EQ(chosen.Outcome, TFileChooserOutcome::Chosen);
  // The https address is dropped without spoiling the choice of the file beside it.
  EXPECT_EQ(chosen.Files, std::vector<String>{u"/tmp/a.png"});
  EXPECT_EQ(chosen.FilterIndex, 2);
  dbus_message_unref(right);
}

// An empty result means the address was refused. %20 becomes a space, while %2x is not two hex
// digits and stays as written. The host may be empty or localhost; another host, another scheme or
// a missing path is refused.
TEST(DBusFileChooser, FileUris) {
  EXPECT_EQ(detail::FileUriToPath("file:///a%20b/c%2x"), "/a b/c%2x");
  EXPECT_EQ(detail::FileUriToPath("file://localhost/tmp/x"), "/tmp/x");
  EXPECT_EQ(detail::FileUriToPath("file://host/tmp/x"), "");
  EXPECT_EQ(detail::FileUriToPath("http:///x"), "");
  EXPECT_EQ(detail::FileUriToPath("file://"), "");
  // A NUL would end the path early for the system and name another file.
  EXPECT_EQ(detail::FileUriToPath("file:///tmp/a%00.txt"), "");
  // Here the NUL is a raw byte, not an escape. The explicit length carries it into the string: 13
  // characters, the NUL, the b and the literal's own end make 16.
  EXPECT_EQ(detail::FileUriToPath(std::string("file:///tmp/a\0b", 16)), "");
}

}  // namespace
