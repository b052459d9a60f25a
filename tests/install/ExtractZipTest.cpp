// ExtractZip over real archives: layout, names, time stamps, and every way a
// hostile archive could try to leave the destination.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "download/ExtractZip.h"
#include "platform/NativePath.h"
#include "install/TestZip.h"
#include "platform/TextCodec.h"
#include "support/BytesWritten.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::BytesWritten;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds small archives on disk, extracts them and inspects the files, the failure code and the
// number of bytes written. The destination lies two levels below the temporary folder, so an entry
// that climbs out with ".." still lands where Strays can find it. Tests that need a damaged
// archive write a good one first and then change its bytes or its declared sizes. Tests that reuse
// the destination remove it where leftovers would hide a result.
class ExtractZipTest : public ::testing::Test {
protected:
    // Only the parent is created; making the destination is left to the extraction. That lets a
    // test prove that a refused package did not even create the folder.
    void SetUp() override { fs::create_directory(dir / "inside"); }
    // The code page is process-wide, so a test that switches it to CP936 must not leave it that
    // way for the next one.
    void TearDown() override { platform::SetAnsiCodePage("UTF-8"); }

    // Writes the archive and extracts it into dest.
    bool Extract(const std::vector<TestZipEntry>& entries) {
        // EXPECT is used because ASSERT can only appear in a function that returns void.
        EXPECT_TRUE(WriteTestZip(zip, entries));
        return ExtractZip(WidePath(zip), WidePath(dest));
    }
    // Every path below the temp folder, outside the destination and the archive.
    std::vector<fs::path> Strays() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            const fs::path& p = entry.path();
            if (p == zip || p == dest || p == dir / "inside") continue;
            // The paths are compared component by component, so a neighbour named "pkg2" is not
            // taken for something inside "pkg". Reaching the end of dest means that p starts with
            // all of it. The skip above matters here as well: "inside" is a true prefix of dest,
            // and with it the comparison would run past the end of p.
            if (std::mismatch(dest.begin(), dest.end(), p.begin()).first == dest.end()) continue;
            found.push_back(p);
        }
        return found;
    }

    TempDir dir;
    fs::path zip = dir / "package.zip";
    fs::path dest = dir / "inside" / "pkg";
};

// AddressSanitizer probes memory by writing to a pipe of its own (16 bytes a
// probe), and those writes count above too; a sanitizer build allows for a few.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kRuntimeWrites = 16 * 16;
#else
// Without the sanitizer there is no allowance: a refused package may not write a single byte.
constexpr uint64_t kRuntimeWrites = 0;
#endif

// Regular files below `folder`.
size_t FilesBelow(const fs::path& folder) {
    size_t count = 0;
    std::error_code ec;
    // The error code form keeps a missing folder from throwing. The loop then does not run and the
    // count is 0, which is what a package refused before extraction should give.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) ++count;
    return count;
}

// Makes repeatable bytes that hardly compress, so an archive can be large without nearing the
// inflate ratio limit. The seed wraps around as an unsigned 32-bit number, and each byte is taken
// from bits 16 to 23 of its new value. The same size and seed give the same bytes, and different
// seeds keep two entries from being equal.
std::string Noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return bytes;
}

constexpr uint64_t kMiB = uint64_t{1} << 20;

long long ModificationTime(const fs::path& file) {
    // Zeroed first, so that a missing file yields time 0 and fails the comparison instead of
    // giving a random value.
    struct stat info {};
    ::stat(file.c_str(), &info);
    return static_cast<long long>(info.st_mtim.tv_sec);
}

}  // namespace

TEST_F(ExtractZipTest, WritesThePackageLayoutWithTimeStamps) {
    std::string large;
    // Gives varied text that starts "0,7919,5831,": for i = 2, 15838 % 10007 is 5831. It
    // compresses, but is long enough to exercise more than a trivial read.
    for (int i = 0; i < 20000; ++i) large += std::to_string(i * 7919 % 10007) + ",";
    TestZipEntry npk{"Replace_Tool/Replace_Files/a.NPK", "npk-a"};
    // Zip time stamps count seconds in steps of two, so 58 is kept exactly, while an odd second
    // would be rounded and could not be compared. It is also the last value a minute can hold.
    npk.year = 2019, npk.month = 11, npk.day = 30, npk.hour = 23, npk.minute = 59, npk.second = 58;
    // A trailing slash makes an entry a folder even without content, while zero.bin, equally
    // empty, must become a file. The entry with backslashes has to end up in nested folders, not
    // in one file with backslashes in its name.
    std::vector<TestZipEntry> entries = {
        {"Replace_Tool/", ""},
        {"Replace_Tool/KZReplaceTool.exe", "MZ"},
        npk,
        {"Windows\\style\\b.NPK", "npk-b"},
        {"empty/", ""},
        {"zero.bin", ""},
        {"large.bin", large},
    };
    ASSERT_TRUE(Extract(entries));
    EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "KZReplaceTool.exe"), "MZ");
    EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"), "npk-a");
    EXPECT_EQ(ReadFile(dest / "Windows" / "style" / "b.NPK"), "npk-b");
    EXPECT_TRUE(fs::is_directory(dest / "empty"));
    EXPECT_TRUE(fs::is_empty(dest / "empty"));
    EXPECT_TRUE(fs::is_regular_file(dest / "zero.bin"));
    EXPECT_EQ(fs::file_size(dest / "zero.bin"), 0u);
    EXPECT_EQ(ReadFile(dest / "large.bin"), large);
    EXPECT_EQ(ModificationTime(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"), EntryTime(npk));
    // Index 5 is zero.bin. A file that receives no data must still get its time stamp. Inserting
    // an entry before it would shift the index.
    EXPECT_EQ(ModificationTime(dest / "zero.bin"), EntryTime(entries[5]));
    EXPECT_TRUE(fs::exists(zip)) << "the archive is the caller's to delete";
    EXPECT_TRUE(Strays().empty());
}

TEST_F(ExtractZipTest, DecodesNamesByTheirFlag) {
    const std::string utf8 = "补丁/中文.NPK";
    const std::string gbk = platform::EncodeText(u"补丁/中文.NPK", "CP936");
    platform::SetAnsiCodePage("CP936");
    // The first two names are different bytes that decode to the same path, so the second entry
    // replaces the first. The third has a "2" appended to keep its misread name apart from them.
    ASSERT_TRUE(Extract({{utf8, "flagged", true}, {gbk, "ansi", false}, {utf8 + "2", "unflagged", false}}));
    EXPECT_EQ(ReadFile(dest / "补丁" / "中文.NPK"), "ansi");  // the ANSI entry came later
    // The same UTF-8 bytes without the flag are read in the ANSI code page.
    const std::u16string misread = platform::AnsiToWide(utf8 + "2");
    EXPECT_EQ(ReadFile(NativePath(WidePath(dest) + u"/" + misread)), "unflagged");
    platform::SetAnsiCodePage("UTF-8");
    // The destination still holds "ansi" from the first run, so reading "flagged" afterwards
    // proves that the file was replaced and that the flagged name decodes the same under either
    // code page.
    ASSERT_TRUE(Extract({{utf8, "flagged", true}}));
    EXPECT_EQ(ReadFile(dest / "补丁" / "中文.NPK"), "flagged");
}

TEST_F(ExtractZipTest, GbkNamesReadAsChineseOnAUtf8Desktop) {
    // A Chinese Windows archiver writes GBK names without the flag; the UTF-8
    // code page cannot read them, GB18030 can. Names that read cleanly keep their reading.
    platform::SetAnsiCodePage("UTF-8");
    const std::string gbk = platform::EncodeText(u"补丁/鬼剑士.NPK", "CP936");
    // Both kinds of name sit in one archive, so the fallback has to be decided for each name and
    // not once for the package.
    ASSERT_TRUE(Extract({{gbk, "gbk"}, {"plain/é.NPK", "utf8 without flag"}}));
    EXPECT_EQ(ReadFile(dest / "补丁" / "鬼剑士.NPK"), "gbk");
    EXPECT_EQ(ReadFile(dest / "plain" / "é.NPK"), "utf8 without flag");
}

TEST_F(ExtractZipTest, EveryEntryIsCheckedAgainstItsCrcAndSize) {
    TestZipEntry stored{"Replace_Tool/Replace_Files/a.NPK", std::string(5000, 'a')};
    // Stored without compression, so that the content appears in the archive byte for byte and can
    // be found and altered. In deflated data a changed byte could break the stream before the CRC
    // is compared.
    stored.stored = true;
    ASSERT_TRUE(WriteTestZip(zip, {stored}));
    std::string bytes = ReadFile(zip);
    // A run of 100 letters cannot match the entry's name, so the position found is the start of
    // the content. Adding 2500 lands in the middle of its 5000 bytes.
    size_t at = bytes.find(std::string(100, 'a'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2500] = 'b';  // same size, wrong CRC
    WriteFile(zip, bytes);
    EXPECT_EQ(ExtractZipChecked(WidePath(zip), WidePath(dest)), ExtractFailure::kDamaged);
}

TEST_F(ExtractZipTest, RefusesNamesThatLeaveTheDestination) {
    const std::string outside = (dir / "outside.txt").string();
    // Both slash styles and drive letters are covered, since names may come from Windows
    // archivers. "a/.." would only lead back to the destination itself and is refused all the
    // same.
    const char* hostile[] = {
        "../outside.txt", "../../outside.txt", "a/../../outside.txt", "..\\outside.txt",
        "a\\..\\..\\outside.txt", "..", "a/..", "/abs.txt", "\\abs.txt", "C:/outside.txt",
        "c:outside.txt", "C:\\outside.txt",
    };
    for (const char* name : hostile) {
        // Without this, good.txt from the previous round would satisfy the check below even if the
        // current round wrote nothing.
        fs::remove_all(dest);
        EXPECT_FALSE(Extract({{"good.txt", "ok"}, {name, "evil"}, {"after.txt", "late"}})) << name;
        EXPECT_EQ(ReadFile(dest / "good.txt"), "ok") << "entries before the failure stay";
        EXPECT_FALSE(fs::exists(dest / "after.txt")) << "the loop stops at the refused entry";
        EXPECT_TRUE(Strays().empty()) << name;
    }
    fs::remove_all(dest);
    // The same idea with a real absolute path of this machine: if it were honoured, the file would
    // appear in the temporary folder.
    EXPECT_FALSE(Extract({{outside, "evil"}}));
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(ExtractZipTest, RefusesOverlongNames) {
    const std::string fits(259, 'n');
    ASSERT_TRUE(Extract({{fits.substr(0, 250), "ok"}}));
    // The whole name has 200 + 1 + 100 = 301 characters, but neither part exceeds the 255 bytes a
    // file system usually allows. The refusal therefore comes from the extractor's own limit, and
    // the next check shows that it comes before the parent folder is made.
    EXPECT_FALSE(Extract({{std::string(200, 'a') + "/" + std::string(100, 'b'), "cut"}}));
    EXPECT_FALSE(fs::exists(dest / std::string(200, 'a')));
}

TEST_F(ExtractZipTest, ReplacesReadOnlyFilesButNotLinks) {
    WriteFile(dest / "old.NPK", "old");
    // Without the owner's write permission an ordinary open for writing would fail, so the
    // extractor has to deal with the old file before it can put the new one in place.
    fs::permissions(dest / "old.NPK", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(Extract({{"old.NPK", "new"}}));
    EXPECT_EQ(ReadFile(dest / "old.NPK"), "new");

    // A link in the package folder is never written through.
    WriteFile(dir / "target.txt", "target");
    fs::create_symlink(dir / "target.txt", dest / "link.NPK");
    // The link is neither followed nor replaced: the extraction reports failure and the target
    // keeps its content.
    EXPECT_FALSE(Extract({{"link.NPK", "through"}}));
    EXPECT_EQ(ReadFile(dir / "target.txt"), "target");
}

TEST_F(ExtractZipTest, BrokenArchivesFail) {
    EXPECT_FALSE(ExtractZip(WidePath(dir / "missing.zip"), WidePath(dest)));
    WriteFile(zip, "not a zip at all");
    EXPECT_FALSE(ExtractZip(WidePath(zip), WidePath(dest)));
    // Cut in half: the central directory is gone.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(WriteTestZip(zip, {{"a.txt", text}, {"b.txt", text}}));
    std::string bytes = ReadFile(zip);
    // The central directory stands at the end of a zip file, so keeping the first half removes the
    // index while the first entries stay readable.
    WriteFile(zip, bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(ExtractZip(WidePath(zip), WidePath(dest)));
    // Damaged compressed data: the entry fails.
    ASSERT_TRUE(WriteTestZip(zip, {{"a.txt", text}}));
    bytes = ReadFile(zip);
    // The local header takes 30 bytes and the name "a.txt" 5 more, so starting at 60 leaves them
    // alone and hits the compressed data. The directory at the end is also untouched, so the
    // archive opens and the failure arises while the entry is unpacked. XOR with a value other
    // than zero changes each byte in the range.
    for (size_t i = 60; i < 400; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteFile(zip, bytes);
    EXPECT_FALSE(ExtractZip(WidePath(zip), WidePath(dest)));
}

TEST_F(ExtractZipTest, ArchiveOfFoldersOnlySucceeds) {
    ASSERT_TRUE(Extract({{"a/", ""}, {"a/b/", ""}}));
    EXPECT_TRUE(fs::is_directory(dest / "a" / "b"));
    // minizip cannot open an archive without entries: that is an archive that fails.
    EXPECT_FALSE(Extract({}));
}

// Each row breaks one limit and stays within the others, so the failure code and the text can be
// pinned exactly. The limits are the unpacked size in bytes, then the number of entries. For
// example, two entries of 600000 bytes each fit into 1 MiB alone, but their sum of 1200000 exceeds
// 1048576. The harmless first entry in some rows shows that the whole package is judged before any
// of it is extracted.
TEST_F(ExtractZipTest, LimitsFailAPackageBeforeItsFirstByte) {
    const std::string npkDir = "Replace_Tool/Replace_Files/";
    std::vector<TestZipEntry> manyEntries;
    // Eleven entries are one more than the limit of 10 used in the row below.
    for (int i = 0; i < 11; ++i) manyEntries.push_back({npkDir + std::to_string(i) + ".NPK", "x"});
    const struct Row {
        const char* label;
        std::vector<TestZipEntry> entries;
        ExtractLimits limits;
        ExtractFailure failure;
        std::string cause;
    } rows[] = {
        {"bomb: 8 MiB of zeros", {{npkDir + "a.NPK", "a"}, {npkDir + "zeros.NPK", std::string(8 * kMiB, '\0')}},
         {8192 * kMiB, 10000}, ExtractFailure::kLikelyBomb, "an entry inflates more than 200 times: likely a zip bomb"},
        {"over the unpacked limit", {{npkDir + "a.NPK", Noise(600000, 1)}, {npkDir + "b.NPK", Noise(600000, 2)}},
         {1 * kMiB, 10000}, ExtractFailure::kTooLarge, "the package unpacks to more than 1 MB (max_unpacked_mb)"},
        {"over the entry limit", manyEntries, {8192 * kMiB, 10}, ExtractFailure::kTooManyEntries,
         "the package has more than 10 entries (max_package_entries)"},
        {"NPK names differ in case", {{npkDir + "Skin.NPK", "a"}, {npkDir + "skin.npk", "b"}}, {8192 * kMiB, 10000},
         ExtractFailure::kCaseClash,
         "NPK names that differ only in letter case: Replace_Tool/Replace_Files/Skin.NPK and "
         "Replace_Tool/Replace_Files/skin.npk"},
        {"non-ASCII NPK names differ in case", {{npkDir + "É.NPK", "a", true}, {npkDir + "é.NPK", "b", true}},
         {8192 * kMiB, 10000}, ExtractFailure::kCaseClash,
         "NPK names that differ only in letter case: Replace_Tool/Replace_Files/É.NPK and "
         "Replace_Tool/Replace_Files/é.NPK"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(dest);
        ASSERT_TRUE(WriteTestZip(zip, row.entries));
        // Taken after the archive is written, so that the test's own output does not count against
        // the extraction.
        const uint64_t before = BytesWritten();
        const ExtractResult result = ExtractPackage(WidePath(zip), WidePath(dest), row.limits);
        EXPECT_EQ(result.failure, row.failure);
        EXPECT_EQ(result.cause, row.cause);
        EXPECT_LE(BytesWritten() - before, kRuntimeWrites) << "refused before a byte is written";
        EXPECT_EQ(FilesBelow(dest), 0u);
    }
    // Within the limits the same kinds of archive pass: case differences in
    // other files, the same NPK name twice (the later replaces), and exactly the limits.
    fs::remove_all(dest);
    // The five entries meet the entry limit exactly and unpack to 4 + 1048568 = 1048572 bytes,
    // just within 1 MiB. Noise keeps the large entry clear of the ratio limit, so nothing but
    // these two limits is at stake.
    ASSERT_TRUE(WriteTestZip(zip, {{"a.txt", "1"}, {"A.TXT", "2"}, {npkDir + "a.NPK", "3"}, {npkDir + "a.NPK", "4"},
                                   {npkDir + "b.NPK", Noise(kMiB - 8, 3)}}));
    EXPECT_EQ(ExtractPackage(WidePath(zip), WidePath(dest), {kMiB, 5}).failure, ExtractFailure::kNone);
    EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"), "4");
}

TEST_F(ExtractZipTest, InflatedBytesAreCountedNotTakenFromTheHeader) {
    // The central directory claims 1000 bytes for 8 MiB of zeros: the entry
    // stops as damaged at its claim, whatever the data would still give.
    ASSERT_TRUE(WriteTestZip(zip, {{"a.NPK", "a"}, {"liar.NPK", std::string(8 * kMiB, '\0')}}));
    // Index 1 is the second entry, liar.NPK. With a claim of 1000 bytes it looks smaller than its
    // own compressed data, so neither the ratio nor the size limit can refuse it in advance. Only
    // counting during the inflate can catch it.
    ASSERT_TRUE(SetDeclaredSize(zip, 1, 1000));
    const uint64_t before = BytesWritten();
    const ExtractResult result = ExtractPackage(WidePath(zip), WidePath(dest), {8192 * kMiB, 10000});
    const uint64_t written = BytesWritten() - before;
    EXPECT_EQ(result.failure, ExtractFailure::kDamaged);
    EXPECT_EQ(result.cause, "damaged archive");
    // The 1 is the content of a.NPK, which is extracted first; the 1000 is the most that liar.NPK
    // may write before it is stopped.
    EXPECT_LE(written, 1000u + 1) << "nothing past the claim reaches the disk";
    // A claim below the real size of a stored entry fails the same way.
    TestZipEntry stored{"stored.NPK", Noise(50000, 4)};
    stored.stored = true;
    ASSERT_TRUE(WriteTestZip(zip, {stored}));
    // For a stored entry no inflate is involved: 50000 bytes are present and 40000 are claimed,
    // and the mismatch alone must make the entry fail.
    ASSERT_TRUE(SetDeclaredSize(zip, 0, 40000));
    EXPECT_EQ(ExtractPackage(WidePath(zip), WidePath(dest), {8192 * kMiB, 10000}).failure, ExtractFailure::kDamaged);
}

TEST_F(ExtractZipTest, TooLittleRoomFailsBeforeAByteIsWritten) {
    // Claimed sizes within the limit and the ratio, but more than any disk here holds.
    ASSERT_TRUE(WriteZip64TestZip(zip, {{"a.NPK", "tiny"}}, false, uint64_t{1} << 50));
    const uint64_t before = BytesWritten();
    const ExtractResult result = ExtractPackage(WidePath(zip), WidePath(dest), {uint64_t{1} << 60, 10000});
    EXPECT_EQ(result.failure, ExtractFailure::kNoSpace);
    // Only the start of the text is compared, because the rest states amounts that are not fixed
    // by this test.
    EXPECT_TRUE(result.cause.starts_with("not enough free space (need ")) << result.cause;
    EXPECT_LE(BytesWritten() - before, kRuntimeWrites);
    EXPECT_FALSE(fs::exists(dest));
}

TEST_F(ExtractZipTest, Zip64PackagesExtractAndAreCheckedLikeAnyOther) {
    const std::string noise = Noise(70000, 5);
    const std::vector<TestZipEntry> entries = {{"Replace_Tool/KZReplaceTool.exe", "MZ"},
                                               {"Replace_Tool/Replace_Files/a.NPK", noise},
                                               {"Replace_Tool/Replace_Files/b.NPK", std::string(3000, 'b')}};
    auto check = [&] {
        EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "KZReplaceTool.exe"), "MZ");
        EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"), noise);
        EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "Replace_Files" / "b.NPK"), std::string(3000, 'b'));
    };
    {
        SCOPED_TRACE("zip64 local headers, deflated and stored");
        std::vector<TestZipEntry> zip64 = entries;
        // The flags are set on a copy, because the loop further down needs the entries as they
        // were.
        for (TestZipEntry& entry : zip64) entry.zip64 = true;
        // One entry is stored and the others deflated, so both ways of reading data are tried with
        // zip64 headers.
        zip64[2].stored = true;
        ASSERT_TRUE(Extract(zip64));
        check();
    }
    for (bool offsetInZip64 : {false, true}) {
        SCOPED_TRACE(offsetInZip64 ? "sizes and offset in the zip64 field" : "sizes in the zip64 field");
        // Files from the previous form have the same names and content, so without this check()
        // could pass on leftovers.
        fs::remove_all(dest);
        ASSERT_TRUE(WriteZip64TestZip(zip, entries, offsetInZip64));
        EXPECT_EQ(ExtractZipChecked(WidePath(zip), WidePath(dest)), ExtractFailure::kNone);
        check();
        // One changed byte: the CRC check still holds for zip64 entries.
        std::string bytes = ReadFile(zip);
        // The content of b.NPK must stand in the archive as plain bytes for this search to work;
        // the ASSERT stops the test if it does not, before the position is used as an index.
        const size_t at = bytes.find(std::string(100, 'b'));
        ASSERT_NE(at, std::string::npos);
        bytes[at + 50] = 'c';
        WriteFile(zip, bytes);
        EXPECT_EQ(ExtractZipChecked(WidePath(zip), WidePath(dest)), ExtractFailure::kDamaged);
    }
}

// The zip64 field's local header offset comes from the package: one that lies
// at or past the end of the file names a damaged archive, and no arithmetic on
// it may overflow on the way (the sanitizer build stops on signed overflow).
TEST_F(ExtractZipTest, Zip64OffsetsOutsideTheFileAreADamagedArchive) {
    const std::vector<TestZipEntry> entries = {{"Replace_Tool/Replace_Files/a.NPK", std::string(3000, 'a')}};
    ASSERT_TRUE(WriteZip64TestZip(zip, entries, true));
    const std::string good = ReadFile(zip);
    const size_t record = good.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(record, std::string::npos);
    const size_t nameBytes = static_cast<unsigned char>(good[record + 28]);
    const size_t offsetAt = record + 46 + nameBytes + 4 + 16;  // after the field's id, length and two sizes
    ASSERT_LE(offsetAt + 8, good.size());
    const uint64_t fileSize = good.size();
    for (const uint64_t offset : {fileSize, fileSize + 1, uint64_t{0xFFFFFFFF}, uint64_t{0x8000000000000000},
                                  uint64_t{0x8000000000000000} + 0xFFFFFFFF, UINT64_MAX}) {
        SCOPED_TRACE(offset);
        std::string bytes = good;
        for (int i = 0; i < 8; ++i) bytes[offsetAt + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
        WriteFile(zip, bytes);
        fs::remove_all(dest);
        const ExtractResult result = ExtractPackage(WidePath(zip), WidePath(dest), {8192 * kMiB, 10000});
        EXPECT_EQ(result.failure, ExtractFailure::kDamaged);
        EXPECT_EQ(result.cause, "damaged archive");
        EXPECT_FALSE(fs::exists(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"));
    }
    WriteFile(zip, good);
    fs::remove_all(dest);
    EXPECT_EQ(ExtractZipChecked(WidePath(zip), WidePath(dest)), ExtractFailure::kNone);
    EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"), std::string(3000, 'a'));
}

// The central directory says 0xFFFFFFFF and its zip64 field holds the sizes,
// while the local headers carry the real ones (valid; unzip, bsdtar and
// Python read it): the package extracts, and is still checked.
TEST_F(ExtractZipTest, Zip64WithRealSizesInTheLocalHeadersExtracts) {
    const std::string noise = Noise(70000, 6);
    const std::vector<TestZipEntry> entries = {{"Replace_Tool/KZReplaceTool.exe", "MZ"},
                                               {"Replace_Tool/Replace_Files/a.NPK", noise}};
    for (bool offsetInZip64 : {false, true}) {
        SCOPED_TRACE(offsetInZip64 ? "offset in the zip64 field" : "offset in the record");
        fs::remove_all(dest);
        ASSERT_TRUE(WriteZip64TestZip(zip, entries, offsetInZip64, 0, true));
        ASSERT_EQ(ExtractZipChecked(WidePath(zip), WidePath(dest)), ExtractFailure::kNone);
        EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"), noise);
        std::string bytes = ReadFile(zip);
        bytes[bytes.find(noise.substr(0, 64)) + 1000] ^= 1;
        WriteFile(zip, bytes);
        EXPECT_EQ(ExtractZipChecked(WidePath(zip), WidePath(dest)), ExtractFailure::kDamaged);
    }
}

// The Info-ZIP Unicode Path field names the entry when the CRC it carries is
// that of the stored name; a field left behind by a renaming tool, or on a
// name flagged as UTF-8, is not used.
TEST_F(ExtractZipTest, UnicodePathFieldNamesTheEntryWhenItsCrcMatches) {
    const std::string gbk = platform::EncodeText(u"鬼剑士.NPK", "CP936");
    const struct Row {
        const char* label;
        std::string name;
        bool utf8Flag;
        std::string extra;
        std::string expected;  // UTF-8 path below dest
    } rows[] = {
        {"a stored name no code page reads", "???.NPK", false, UnicodePathField("鬼剑士.NPK", "???.NPK"), "鬼剑士.NPK"},
        {"GBK bytes with a field", gbk, false, UnicodePathField("补丁.NPK", gbk), "补丁.NPK"},
        {"a field of another name", "???.NPK", false, UnicodePathField("鬼剑士.NPK", "old.NPK"), "???.NPK"},
        {"a flagged name", "flagged.NPK", true, UnicodePathField("other.NPK", "flagged.NPK"), "flagged.NPK"},
        {"a field with a path", "x", false, UnicodePathField("补丁/中文.NPK", "x"), "补丁/中文.NPK"},
        {"a field that leaves the folder", "safe.NPK", false, UnicodePathField("../evil.NPK", "safe.NPK"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(dest);
        TestZipEntry entry{row.name, "content", row.utf8Flag};
        entry.extra = row.extra;
        ASSERT_TRUE(WriteTestZip(zip, {entry}));
        const bool extracted = ExtractZip(WidePath(zip), WidePath(dest));
        EXPECT_EQ(extracted, !row.expected.empty());
        if (!row.expected.empty()) {
            EXPECT_EQ(ReadFile(dest / row.expected), "content");
        }
        EXPECT_TRUE(Strays().empty());
    }
}
