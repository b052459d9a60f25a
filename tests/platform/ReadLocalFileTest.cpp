// Local files are read only when they are regular files within the bound: a
// FIFO without a writer, a folder or a device is refused at once, never waited on.
#include "platform/ReadLocalFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/TempDir.h"

namespace fs = std::filesystem;
using platform::LocalFileRead;
using platform::ReadLocalFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

TEST(ReadLocalFile, OnlyRegularFilesWithinTheBoundAreRead) {
    struct Row {
        const char* what;
        // Creates the case inside the given folder and returns the path to read, which may be a
        // path where nothing exists.
        std::function<fs::path(const TempDir&)> make;
        LocalFileRead result;
        std::string bytes;
    };
    // The limit is inclusive: 1000 bytes are read, 1001 are refused.
    constexpr uint64_t kBound = 1000;
    // The first row gives its length explicitly because the content has a zero byte, and all four
    // bytes must come back. In the link row the type of the target counts, not that of the link.
    const Row rows[] = {
        {"a normal file", [](const TempDir& d) { WriteFile(d / "f", std::string("a\0b\n", 4)); return d / "f"; }, LocalFileRead::kOk,
         std::string("a\0b\n", 4)},
        {"an empty file", [](const TempDir& d) { WriteFile(d / "f", ""); return d / "f"; }, LocalFileRead::kOk, ""},
        {"a file of exactly the bound",
         [](const TempDir& d) { WriteFile(d / "f", std::string(kBound, 'x')); return d / "f"; }, LocalFileRead::kOk,
         std::string(kBound, 'x')},
        {"one byte over the bound",
         [](const TempDir& d) { WriteFile(d / "f", std::string(kBound + 1, 'x')); return d / "f"; },
         LocalFileRead::kTooLarge, ""},
        // Sparse: its size is never backed by disk, and nothing of it is read.
        {"a huge sparse file",
         [](const TempDir& d) { WriteFile(d / "f", ""); fs::resize_file(d / "f", uint64_t{1} << 40); return d / "f"; },
         LocalFileRead::kTooLarge, ""},
        {"a FIFO with no writer",
         [](const TempDir& d) { ::mkfifo((d / "f").c_str(), 0600); return d / "f"; }, LocalFileRead::kNotRegular, ""},
        {"a folder", [](const TempDir& d) { fs::create_directory(d / "f"); return d / "f"; },
         LocalFileRead::kNotRegular, ""},
        {"a device", [](const TempDir&) { return fs::path("/dev/null"); }, LocalFileRead::kNotRegular, ""},
        {"a link to a FIFO",
         [](const TempDir& d) { ::mkfifo((d / "p").c_str(), 0600); fs::create_symlink("p", d / "f"); return d / "f"; },
         LocalFileRead::kNotRegular, ""},
        {"a missing file", [](const TempDir& d) { return d / "none"; }, LocalFileRead::kMissing, ""},
        {"below a file", [](const TempDir& d) { WriteFile(d / "f", "x"); return d / "f" / "g"; },
         LocalFileRead::kMissing, ""},
    };
    for (const Row& row : rows) {
        // A new folder for each row, since nearly all of them use the name "f" for different kinds
        // of entry; it is removed with its content at the end of the pass.
        TempDir dir;
        fs::path file = row.make(dir);
        // Filled beforehand so that a refusal has to clear the output: a caller never finds old
        // bytes beside a failed result.
        std::string bytes = "left over";
        // Opening a FIFO for reading normally blocks until a writer comes, so a reader that did so
        // would hang the test here instead of failing it.
        EXPECT_EQ(ReadLocalFile(file, kBound, bytes), row.result) << row.what;
        EXPECT_EQ(bytes, row.bytes) << row.what;
    }
}

// Pins the exact wording for each refusal, including `kFailed`, which no row of the table above
// produces.
TEST(ReadLocalFile, EachRefusalHasItsCause) {
    EXPECT_STREQ(platform::LocalFileReadCause(LocalFileRead::kNotRegular), "not a regular file");
    EXPECT_STREQ(platform::LocalFileReadCause(LocalFileRead::kTooLarge), "too large");
    EXPECT_STREQ(platform::LocalFileReadCause(LocalFileRead::kMissing), "missing");
    EXPECT_STREQ(platform::LocalFileReadCause(LocalFileRead::kFailed), "cannot be read");
}

}  // namespace
