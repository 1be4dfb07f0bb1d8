#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ZDL.FuzzProvider.h"
#include "zeph/datalibrary/ZDL.Units.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.Forms.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Folders.h"

namespace {
// A music library whose fields are those of the data library's targets; its factory names the
// preimage class "TZEPHMLFuzzStorage".
class TZEPHMLFuzzStorage : public TZEPHMLCustomDataStorage {
  ZCL_CLASS(TZEPHMLFuzzStorage, TZEPHMLCustomDataStorage)
 public:
  using TZEPHMLCustomDataStorage::TZEPHMLCustomDataStorage;
  TZDLDataProvider* CreateProvider() override { return Create<TZDLFuzzProvider>(); }
};

void IgnoreMessageBox(const String&, const String&, Cardinal, Integer& Result) { Result = 0; }
}  // namespace

// A playlist file's preimage comes from anywhere: the repository builds a preimage from any XML
// bytes or refuses them, and a preimage it built saves and loads back equal. Music-library
// preimages hold filters over the library's fields, unknown ones among them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(MusicLibraryDataLibraryUnits());
    TZEPHPlaylistPreimageRepository::Register(new TZEPHPlaylistFoldersPreimageFactory());
    // Registers the music library's factory; a filter that fails to load is reported quietly.
    Create<TZEPHMLFuzzStorage>();
    Application->OnMessageBox = TMessageBoxEvent(&IgnoreMessageBox);
    return true;
  }();
  (void)initialized;
  IPtr<IZEPHPlaylistFilerContext> context(Create<TZEPHPlaylistPreimageEmptyContext>());
  std::unique_ptr<TZEPHPlaylistCustomPreimage> preimage;
  try {
    preimage.reset(TZEPHPlaylistPreimageRepository::CreatePreimage(nullptr, std::vector<Byte>(Data, Data + Size),
                                                                    context.get()));
  } catch (const Exception&) {
    return 0;
  }
  if (preimage == nullptr) return 0;
  std::unique_ptr<TZEPHPlaylistCustomPreimage> copy(preimage->Clone());
  TBytesStream saved;
  try {
    preimage->SaveToStream(&saved);
  } catch (const Exception&) {
    return 0;  // names the XML writer refuses
  }
  saved.SetPosition(0);
  copy->LoadFromStream(&saved);
  if (!preimage->Equals(copy.get())) std::abort();
  return 0;
}
