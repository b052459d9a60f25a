// The unpacking that follows a download, over an arbitrary file as if it had
// just been downloaded whole: the local headers are read in order, entries are
// written below "out/pkg", and when the follower says it has every entry the
// central directory check runs on the same file. Nothing may appear outside
// the folder, and no link may be made.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FuzzEscapeCheck.h"
#include "archive/ConfirmStreamedEntries.h"
#include "archive/ZipStreamFollower.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string pattern = (fs::temp_directory_path() / "kzfuzz-stream-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 0;
    const fs::path top = pattern;
    const fs::path archive = top / "package.zip";
    const fs::path dest = top / "out" / "pkg";
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::create_directories(dest.parent_path());
    {
        ZipStreamFollower follower(platform::Utf8ToWide(dest.string()), ExtractLimits::FromSettings());
        follower.Start(archive.string(), archive.string());
        // Announced as large as a followed download must be; the file is all there is.
        follower.Grew(ZipStreamFollower::kSmallestFollowed);
        follower.DownloadEnded();
        StreamedPackage streamed = follower.Finish();
        fuzzcheck::CheckNothingEscaped(top, archive, dest);
        if (streamed.complete) ConfirmStreamedEntries(archive.string(), streamed.entries);
    }
    std::error_code ec;
    fs::remove_all(top, ec);
    return 0;
}
