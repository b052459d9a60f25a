// The unpacking of a zip while another thread still writes it: reads that
// wait for their bytes and are woken, cancelled or ended, and a follower that
// hands its folder over only when nothing told it to give up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "archive/ConfirmStreamedEntries.h"
#include "archive/GrowingFile.h"
#include "archive/ZipStreamFollower.h"
#include "install/TestZip.h"
#include "platform/TextCodec.h"
#include "support/BytesWritten.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using Clock = std::chrono::steady_clock;

// A linear congruential generator whose 32-bit state wraps on overflow. The same size and seed
// give the same bytes, so a test can compare what it reads with what it wrote. The shift takes
// bits 16 to 23, because the low bits of such a generator repeat after a short period.
std::string Noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return bytes;
}

// Writes `bytes` to `growing` in pieces, telling `grew` after each, then renames it to `final`.
template <typename Grew>
void WriteInPieces(const fs::path& growing, const fs::path& final, const std::string& bytes, size_t piece, Grew grew) {
    // A failed open leaves only this helper, so its callers still go on to tell the reader that
    // the writing has ended.
    FILE* file = std::fopen(growing.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece may be shorter: 300000 bytes in pieces of 40000 make seven full ones and
        // one of 20000.
        std::fwrite(bytes.data() + at, 1, std::min(piece, bytes.size() - at), file);
        // Flushed before the reader is told, since bytes still in the stdio buffer can't be seen
        // through another handle on the file.
        std::fflush(file);
        grew();
        // The pause lets the reader catch up and wait again, so that it meets a file that is still
        // incomplete.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::fclose(file);
    fs::rename(growing, final);
}

TEST(GrowingFile, ReadsWaitForTheirBytesAndEndShortOnlyAtTheEnd) {
    TempDir dir;
    const std::string bytes = Noise(300000, 1);
    // Made before the writer thread runs, when neither of the two names exists yet.
    GrowingFile file((dir / "f.part").string(), (dir / "f").string());
    std::thread writer([&] {
        // Each call announces the full length, not the bytes written so far.
        WriteInPieces(dir / "f.part", dir / "f", bytes, 40000, [&] { file.Grew(bytes.size()); });
        file.Ended();
    });
    std::string read(bytes.size(), '\0');
    // One read asks for all 300000 bytes, far more than a single piece brings, so it has to go on
    // across several of them.
    EXPECT_EQ(file.ReadAt(0, read.data(), read.size()), static_cast<long>(bytes.size())) << "waits for the whole";
    EXPECT_TRUE(read == bytes);
    // Joined first, so that the rename and Ended lie behind the reads below.
    writer.join();
    char tail[100];
    // The read starts at 299990 and asks for 100 bytes, of which 10 are left.
    EXPECT_EQ(file.ReadAt(bytes.size() - 10, tail, sizeof tail), 10) << "short once the writer has ended";
    EXPECT_EQ(file.BytesToCome(), 0u);
}

TEST(GrowingFile, CancelOrAnEndWithoutAFileFailsAWaitingRead) {
    TempDir dir;
    struct Row {
        const char* label;
        bool cancel;
    } rows[] = {{"cancelled", true}, {"ended, never written", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        GrowingFile file((dir / "none.part").string(), (dir / "none").string());
        EXPECT_EQ(file.BytesToCome(), UINT64_MAX) << "no length told yet";
        const Clock::time_point start = Clock::now();
        std::thread stopper([&] {
            // Gives the main thread time to be waiting inside ReadAt when the stop comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (row.cancel) file.Cancel();
            else file.Ended();
        });
        char buffer[16];
        // Failure is -1, which differs from the short count a read gets at the end of a file that
        // was written.
        EXPECT_EQ(file.ReadAt(0, buffer, sizeof buffer), -1);
        stopper.join();
        // Sets a limit well above the 50 ms delay, so a read that only returns after a long
        // timeout of its own fails too.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    }
}

// Builds one archive per test and keeps its bytes in memory, so Download can replay it under the
// growing name. The 2 MiB entry spreads it over nine pieces of 256 KiB.
class ZipStreamFollowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<TestZipEntry> entries = {{"Replace_Tool/KZReplaceTool.exe", "m"},
                                             {"Replace_Tool/Replace_Files/big.NPK", Noise(2 << 20, 2)},
                                             {"Replace_Tool/Replace_Files/small.NPK", Noise(1000, 3)}};
        entries[1].stored = true;
        big = entries[1].bytes;
        ASSERT_TRUE(WriteTestZip(dir / "source.zip", entries));
        archive = ReadFile(dir / "source.zip");
    }
    std::u16string Folder() const { return platform::Utf8ToWide((dir / "unpack").string()); }
    // Plays a download of the archive to `follower`, announcing `announced` bytes (0: the archive's).
    void Download(ZipStreamFollower& follower, uint64_t announced = 0) {
        // Started before the growing file exists; WriteInPieces creates it afterwards.
        follower.Start((dir / "a.zip.part").string(), (dir / "a.zip").string());
        WriteInPieces(dir / "a.zip.part", dir / "a.zip", archive, 256 * 1024,
                      [&] { follower.Grew(announced ? announced : archive.size()); });
        // Comes after the rename, so the archive already has its final name when the follower
        // hears of the end.
        follower.DownloadEnded();
    }

    TempDir dir;
    std::string archive;
    std::string big;
    const ExtractLimits limits{uint64_t{1} << 30, 100};
};

TEST_F(ZipStreamFollowerTest, FollowsTheWholeArchiveAndHandsItsFolderOver) {
    ZipStreamFollower follower(Folder(), limits);
    Download(follower);
    const StreamedPackage streamed = follower.Finish();
    ASSERT_TRUE(streamed.complete);
    ASSERT_EQ(streamed.entries.size(), 3u);
    // Entries come in archive order, so the small file added last is at index 2.
    EXPECT_EQ(streamed.entries[2].name, u"Replace_Tool/Replace_Files/small.NPK");
    EXPECT_TRUE(ConfirmStreamedEntries((dir / "a.zip").string(), streamed.entries));
    EXPECT_TRUE(ReadFile(dir / "unpack" / "Replace_Tool" / "Replace_Files" / "big.NPK") == big);
    EXPECT_FALSE(follower.Finish().complete) << "handed over once";
    // Looked at after the second Finish, which must not remove what the first one handed over.
    EXPECT_TRUE(fs::exists(dir / "unpack")) << "the folder is the caller's now";
}

TEST_F(ZipStreamFollowerTest, GivingUpAtAnyTimeDropsTheFolder) {
    struct Row {
        const char* label;
        bool start;
        uint64_t announced;  // 0: the archive's size
        bool giveUpAfterDownload;
    } rows[] = {{"a retry after the follower was done", true, 0, true},
                {"never started", false, 0, false},
                {"too small to be worth following", true, ZipStreamFollower::kSmallestFollowed - 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Clears what an earlier row may have left, so the check below speaks for this row alone.
        fs::remove_all(dir / "unpack");
        ZipStreamFollower follower(Folder(), limits);
        // The announced length decides whether following is worth it: the third row sends the same
        // archive of over 2 MiB but announces one byte less than the smallest followed size.
        if (row.start) Download(follower, row.announced);
        if (row.giveUpAfterDownload) follower.GiveUp();
        EXPECT_FALSE(follower.Finish().complete);
        // The follower is still alive here, so the folder has to be gone without help from its
        // destructor.
        EXPECT_FALSE(fs::exists(dir / "unpack"));
    }
    // Dropped unfinished while it waits for bytes that never come.
    {
        ZipStreamFollower follower(Folder(), limits);
        // The first 100000 bytes end inside the stored 2 MiB entry, while Grew below announces the
        // whole archive.
        WriteFile(dir / "b.zip.part", archive.substr(0, 100000));
        follower.Start((dir / "b.zip.part").string(), (dir / "b.zip").string());
        follower.Grew(archive.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // The block has ended, so the destructor has stopped the wait and dropped the folder.
    EXPECT_FALSE(fs::exists(dir / "unpack"));
}

}  // namespace
