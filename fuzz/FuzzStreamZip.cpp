// The unpacking that follows a download, over an arbitrary file as if it had
// just been downloaded whole: the local headers are read in order, entries are
// written below "out/pkg", and when the follower says it has every entry the
// central directory check runs on the same file. Nothing may appear outside
// the folder, and no link may be made.
#include <cstddef>
#include <cstdint>

#include "FuzzArchiveFolder.h"
#include "archive/ConfirmStreamedEntries.h"
#include "archive/ZipStreamFollower.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcheck::ArchiveFolder folder("stream", data, size);
    if (!folder.ok()) return 0;
    ZipStreamFollower follower(platform::Utf8ToWide(folder.dest.string()), ExtractLimits::FromSettings());
    follower.Start(folder.archive.string(), folder.archive.string());
    // Announced as large as a followed download must be; the file is all there is.
    follower.Grew(ZipStreamFollower::kSmallestFollowed);
    follower.DownloadEnded();
    StreamedPackage streamed = follower.Finish();
    folder.CheckNothingEscaped();
    if (streamed.complete) ConfirmStreamedEntries(folder.archive.string(), streamed.entries);
    return 0;
}
