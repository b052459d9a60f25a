// Packages as the tools patch authors use make them (Info-ZIP's zip, 7-Zip,
// Python's zipfile, bsdtar, zstd, a RAR 5 writer of stored entries): every one
// the decoders read extracts byte for byte, whatever name the file has, and
// every one they cannot read fails with its own cause before a byte is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "download/ExtractZip.h"
#include "platform/TextCodec.h"
#include "support/BytesWritten.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Makes real archives with command-line tools and compares what ExtractPackage writes with the
// files that went in. A test fills the source folder, Make runs a shell command there and checks
// that an archive came out, and Extract moves that archive to a fixed name and unpacks it into an
// emptied folder. The move uses the archive up, so each Extract needs a new Make or a file written
// to `made` first. Tree and FilesBelow then turn the result into something to compare: the full
// content after a success, a file count after a refusal.
constexpr uint64_t kMiB = uint64_t{1} << 20;
// The first number is the limit on unpacked bytes, here 8 GiB, the second the limit on entries.
// Both lie far above what the tests pack, so a failure under these limits comes from some other
// rule.
const ExtractLimits kRoomy{8192 * kMiB, 10000};
const std::string kNpkDir = "Replace_Tool/Replace_Files/";

// Single quotes keep the shell from splitting the path or expanding anything in it; the path must
// not contain a single quote itself.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

std::string Tool() { return std::string("python3 ") + KZ_ARCHIVE_TOOL; }

// A linear congruential generator: the same seed repeats the same bytes, and they barely compress.
// The seed is taken by value, so a call does not affect the next one.
std::string Noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return bytes;
}

// An NPK header followed by zeros: what an effect-removal patch mostly is.
std::string EmptyNpk(size_t size) {
    // The header text is 15 bytes long and resize fills up with zeros; a size below 15 would cut
    // the header short.
    std::string bytes = "NeoplePack_Bill";
    bytes.resize(size, '\0');
    return bytes;
}

// Mostly zeros with a little picture every 24 KiB: a sparse sprite sheet.
std::string SparseSprite(size_t size, uint32_t seed) {
    std::string bytes = EmptyNpk(size);
    // A picture is placed only where all of its 300 bytes fit. At 4097 bytes there is none, as
    // 4000 + 300 is too much; at 32767 there are two, at 4000 and 28576. Each takes the next seed,
    // so no two in a file are made from the same one.
    for (size_t at = 4000; at + 300 < size; at += 24 * 1024)
        bytes.replace(at, 300, Noise(300, seed++));
    return bytes;
}

// Relative path -> content of every file, and "<folder>/" for every folder.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> found;
    // The error code takes the place of an exception: a folder that does not exist gives an empty
    // tree. Tests rely on this after a refusal, when the destination may never have been made.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Names are relative to the folder, so the trees of the source and the destination can be
        // compared directly.
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_directory())
            found[name + "/"] = "";
        else
            found[name] = ReadFile(it->path());
    }
    return found;
}

// Folders are told from files by the trailing slash that Tree gives them, so empty folders left by
// a refused package do not count as written files.
size_t FilesBelow(const fs::path& folder) {
    size_t count = 0;
    for (const auto& [name, bytes] : Tree(folder)) count += name.back() != '/';
    return count;
}

// Holds one source tree and the fixed places an archive passes through. `made` lies beside the
// source folder and not in it, so a command that packs "." does not pack its own output.
class PackageFormatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetAnsiCodePage("UTF-8");
        // Only the parent of `dest` is created. Unpacking has to make `dest` itself, and an entry
        // named "../outside.NPK" would land in this existing folder, where a test can see it.
        fs::create_directories(dir / "out");
        WriteFile(source / "Replace_Tool" / "KZReplaceTool.exe", "MZ" + Noise(3000, 1));
        // The files differ in how they compress: nearly all zeros, zeros with scattered noise, and
        // pure noise. The last one has a Chinese name, so the encoding of names is tested with
        // each format as well.
        WriteFile(source / kNpkDir / "effect.NPK", EmptyNpk(256 * 1024));
        WriteFile(source / kNpkDir / "sprite.NPK", SparseSprite(700 * 1024, 2));
        WriteFile(source / kNpkDir / "noise.NPK", Noise(150 * 1024, 3));
        WriteFile(source / kNpkDir / "鬼剑士.NPK", std::string(5000, 'g'));
    }

    // Runs `command` in the source folder; the archive it makes is `made`.
    void Make(const std::string& command) {
        // The old archive goes first. Otherwise a tool might add to it, and the check that the
        // file exists could be met by the one from the call before.
        fs::remove(made);
        // The command runs inside the source folder so that entry names are relative. Input comes
        // from /dev/null, so a tool that asks a question gets end of file and does not wait.
        const std::string line =
            "cd " + Quote(source) + " && " + command + " >/dev/null 2>&1 </dev/null";
        // A failed ASSERT leaves only this helper, which is why callers wrap Make in
        // ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        ASSERT_TRUE(fs::exists(made)) << line;
    }
    ExtractResult Extract() {
        // Starts from an empty place, so files of the row before cannot make up for files that are
        // missing now.
        fs::remove_all(dest);
        // Packages are stored as ".zip" whatever they are: the content decides.
        fs::rename(made, package);
        return ExtractPackage(platform::Utf8ToWide(package.string()),
                              platform::Utf8ToWide(dest.string()), kRoomy);
    }

    // Declared first because the members below are built from it, and members are initialised in
    // the order of declaration.
    TempDir dir;
    fs::path source = dir / "source";
    fs::path made = dir / "made.pkg";  // 7-Zip adds its own extension to a name without one
    fs::path package = dir / "package.zip";
    fs::path dest = dir / "out" / "pkg";
};

}  // namespace

TEST_F(PackageFormatsTest, EveryMethodAndFormatTheToolsWriteExtractsByteForByte) {
    const std::string out = Quote(made);
    // Each command has to leave its archive at `made`, where Make looks for it; the Info-ZIP rows
    // write a .zip file and move it there.
    const struct Row {
        const char* label;
        std::string command;
    } rows[] = {
        {"Info-ZIP zip, Deflate", "zip -q -r " + out + ".zip . && mv " + out + ".zip " + out},
        {"Info-ZIP zip -Z bzip2",
         "zip -q -r -Z bzip2 " + out + ".zip . && mv " + out + ".zip " + out},
        {"7-Zip zip, Deflate", "7zz a -bd -tzip -mm=Deflate " + out + " ."},
        {"7-Zip zip, bzip2", "7zz a -bd -tzip -mm=BZip2 " + out + " ."},
        {"7-Zip zip, LZMA", "7zz a -bd -tzip -mm=LZMA " + out + " ."},
        {"7-Zip zip, xz", "7zz a -bd -tzip -mm=XZ " + out + " ."},
        {"7-Zip zip, PPMd", "7zz a -bd -tzip -mm=PPMd " + out + " ."},
        {"Python zipfile, Deflate", Tool() + " zipfile deflate " + out + " ."},
        {"Python zipfile, bzip2", Tool() + " zipfile bzip2 " + out + " ."},
        {"Python zipfile, LZMA", Tool() + " zipfile lzma " + out + " ."},
        {"Python zipfile, stored", Tool() + " zipfile stored " + out + " ."},
        {"zip of zstd streams", Tool() + " zstd " + out + " ."},
        {"7z, LZMA2", "7zz a -bd -t7z " + out + " ."},
        {"7z, PPMd, not solid", "7zz a -bd -t7z -m0=PPMd -ms=off " + out + " ."},
        {"7z, bzip2", "7zz a -bd -t7z -m0=BZip2 " + out + " ."},
        {"7z by bsdtar", "bsdtar --format 7zip -cf " + out + " ."},
    };
    // Taken once before the loop: the commands read the source folder and do not change it, so the
    // same tree holds for all rows.
    const std::map<std::string, std::string> expected = Tree(source);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_NO_FATAL_FAILURE(Make(row.command));
        const ExtractResult result = Extract();
        ASSERT_EQ(result.failure, ExtractFailure::kNone) << result.cause;
        EXPECT_EQ(Tree(dest), expected);
    }
}

TEST_F(PackageFormatsTest, RarPackagesExtractWithTheSameChecks) {
    const std::string npk = (source / kNpkDir / "sprite.NPK").string();
    // After the output path come pairs of an entry name and the file to fill it, with "-" for a
    // folder. The second NPK's folder has no entry of its own, so it must be made along with the
    // file.
    ASSERT_NO_FATAL_FAILURE(Make(Tool() + " rar5 " + Quote(made) +
                                 " Replace_Tool - 'Replace_Tool/Replace_Files/a.NPK' " +
                                 Quote(npk) + " '补丁/中文.NPK' " + Quote(npk)));
    ASSERT_EQ(Extract().failure, ExtractFailure::kNone);
    EXPECT_EQ(ReadFile(dest / kNpkDir / "a.NPK"), ReadFile(npk));
    EXPECT_EQ(ReadFile(dest / "补丁" / "中文.NPK"), ReadFile(npk));
    // One changed byte of the content: its CRC no longer matches.
    ASSERT_NO_FATAL_FAILURE(Make(Tool() + " rar5 " + Quote(made) + " a.NPK " + Quote(npk)));
    std::string bytes = ReadFile(made);
    // 5000 bytes from the end lies inside the stored content of the 700 KiB file and clear of the
    // headers. Flipping the lowest bit always changes the byte.
    bytes[bytes.size() - 5000] ^= 1;
    WriteFile(made, bytes);
    EXPECT_EQ(Extract().failure, ExtractFailure::kDamaged);

    // RAR 4 as an old WinRAR writes it: GBK names, "\" between folders.
    ASSERT_NO_FATAL_FAILURE(
        Make(Tool() + " rar4 gbk " + Quote(made) + " 补丁 - '补丁/鬼剑士.NPK' " + Quote(npk)));
    // The archive is read before Extract moves it away; the damaged copy is made from these bytes
    // and written back to `made`.
    bytes = ReadFile(made);
    ASSERT_EQ(Extract().failure, ExtractFailure::kNone);
    EXPECT_EQ(ReadFile(dest / "补丁" / "鬼剑士.NPK"), ReadFile(npk));
    bytes[bytes.size() - 5000] ^= 1;
    WriteFile(made, bytes);
    EXPECT_EQ(Extract().failure, ExtractFailure::kDamaged);

    // The first row puts a good entry ahead of the bad one, so the refusal has to apply to the
    // package and not just to its first name.
    const struct Row {
        const char* label;
        std::string entries;  // name, file pairs
        ExtractFailure failure;
    } rows[] = {
        {"a name that leaves the folder",
         "good.NPK " + Quote(npk) + " ../outside.NPK " + Quote(npk), ExtractFailure::kRefusedName},
        {"an absolute name", "/tmp/abs.NPK " + Quote(npk), ExtractFailure::kRefusedName},
        {"NPK names differing in case", "a/Skin.NPK " + Quote(npk) + " a/skin.npk " + Quote(npk),
         ExtractFailure::kCaseClash},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_NO_FATAL_FAILURE(Make(Tool() + " rar5 " + Quote(made) + " " + row.entries));
        EXPECT_EQ(Extract().failure, row.failure);
        // The destination is out/pkg, so "../outside.NPK" would come out here if the name were
        // followed.
        EXPECT_FALSE(fs::exists(dir / "out" / "outside.NPK"));
        EXPECT_FALSE(fs::exists("/tmp/abs.NPK"));
    }
}

TEST_F(PackageFormatsTest, SevenZipPackagesKeepEveryLimit) {
    const std::string out = Quote(made);
    fs::remove_all(source);
    WriteFile(source / "a.NPK", "a");
    // 8 MiB is far below the size limit in kRoomy, so only the ratio between packed and unpacked
    // size can refuse this package.
    WriteFile(source / "zeros.NPK", std::string(8 * kMiB, '\0'));
    ASSERT_NO_FATAL_FAILURE(Make("7zz a -bd -t7z " + out + " ."));
    EXPECT_EQ(Extract().failure, ExtractFailure::kLikelyBomb)
        << "the ratio holds for the whole package";

    fs::remove_all(source);
    // Twelve files of 1000 bytes: more than the 10 entries and more than the 8000 bytes allowed
    // below, so one archive serves both limits. Each file has its own seed.
    for (int i = 0; i < 12; ++i) WriteFile(source / (std::to_string(i) + ".NPK"), Noise(1000, i));
    ASSERT_NO_FATAL_FAILURE(Make("7zz a -bd -t7z " + out + " ."));
    // Moved by hand, not by Extract, so that the same archive can be unpacked several times with
    // different limits.
    fs::rename(made, package);
    const auto extract = [&](const ExtractLimits& limits) {
        fs::remove_all(dest);
        return ExtractPackage(platform::Utf8ToWide(package.string()),
                              platform::Utf8ToWide(dest.string()), limits);
    };
    EXPECT_EQ(extract({8192 * kMiB, 10}).failure, ExtractFailure::kTooManyEntries);
    EXPECT_EQ(extract({8000, 10000}).failure, ExtractFailure::kTooLarge);
    // The total of 12000 bytes passes 8000 only at the ninth file, yet none of the earlier eight
    // may be left on disk.
    EXPECT_EQ(FilesBelow(dest), 0u);
    EXPECT_EQ(extract(kRoomy).failure, ExtractFailure::kNone);
    EXPECT_EQ(FilesBelow(dest), 12u);

    // A link the archive holds is never made, inside the folder or out of it.
    fs::create_symlink("/etc/hostname", source / "outside.NPK");
    // One link points outside the folder and one to a file within it. Both are to be left out
    // while the package itself succeeds with its twelve files.
    fs::create_symlink("0.NPK", source / "inside.NPK");
    // The -snl switch makes 7-Zip store links as links; without it the archive could hold the
    // content of the target files instead.
    ASSERT_NO_FATAL_FAILURE(Make("7zz a -bd -t7z -snl " + out + " ."));
    EXPECT_EQ(Extract().failure, ExtractFailure::kNone);
    // symlink_status looks at the link and not at its target. A plain exists() would follow it and
    // report a link with a missing target as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dest / "outside.NPK")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dest / "inside.NPK")));
    EXPECT_EQ(FilesBelow(dest), 12u);
}

TEST_F(PackageFormatsTest, WhatCannotBeReadIsNamedBeforeAByteIsWritten) {
    const std::string out = Quote(made);
    // The password rows cover encrypted content, where the names can still be read, and encrypted
    // names, where even the list of entries is closed. Both must end in the same cause.
    const struct Row {
        const char* label;
        std::string command;
        ExtractFailure failure;
        std::string cause;
    } rows[] = {
        {"zip, Deflate64", "7zz a -bd -tzip -mm=Deflate64 " + out + " .",
         ExtractFailure::kUnsupportedMethod,
         "the package uses a compression method the program cannot read: Deflate64"},
        {"zip, ZipCrypto", "7zz a -bd -tzip -pSecret -mem=ZipCrypto " + out + " .",
         ExtractFailure::kEncrypted, "the package is password-protected"},
        {"zip, AES-256", "7zz a -bd -tzip -pSecret -mem=AES256 " + out + " .",
         ExtractFailure::kEncrypted, "the package is password-protected"},
        {"7z with a password", "7zz a -bd -t7z -pSecret " + out + " .", ExtractFailure::kEncrypted,
         "the package is password-protected"},
        {"7z with encrypted names", "7zz a -bd -t7z -pSecret -mhe=on " + out + " .",
         ExtractFailure::kEncrypted, "the package is password-protected"},
        {"Info-ZIP zip -e", "zip -q -r -P Secret " + out + ".zip . && mv " + out + ".zip " + out,
         ExtractFailure::kEncrypted, "the package is password-protected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_NO_FATAL_FAILURE(Make(row.command));
        const ExtractResult result = Extract();
        EXPECT_EQ(result.failure, row.failure);
        EXPECT_EQ(result.cause, row.cause);
        EXPECT_EQ(FilesBelow(dest), 0u);
    }
}

// Entries that compress very well end their deflate stream long before zlib
// has given all their output: sizes on both sides of every buffer boundary.
TEST_F(PackageFormatsTest, WellCompressedEntriesExtractAcrossEveryBufferBoundary) {
    fs::remove_all(source);
    // Each power of two comes with its neighbours, for instance 32767, 32768 and 32769, so output
    // that ends just before, at and just after a boundary is covered.
    for (size_t size : {4095, 4096, 4097, 32767, 32768, 32769, 65535, 65536, 65537, 131072, 262143,
                        262144, 262145, 524288, 524289, 1048575, 1048576}) {
        WriteFile(source / ("zeros-" + std::to_string(size) + ".NPK"), EmptyNpk(size));
        WriteFile(source / ("sprite-" + std::to_string(size) + ".NPK"),
                  SparseSprite(size, static_cast<uint32_t>(size)));
    }
    // An entry without content must still be created as an empty file; the comparison of the trees
    // would show it missing.
    WriteFile(source / "nothing.NPK", "");
    ASSERT_NO_FATAL_FAILURE(Make(Tool() + " zipfile deflate " + Quote(made) + " ."));
    const ExtractResult result = Extract();
    ASSERT_EQ(result.failure, ExtractFailure::kNone) << result.cause;
    EXPECT_EQ(Tree(dest), Tree(source));
}

// liblzma allocates the dictionary an entry's header names before it decodes a
// byte: a header naming 4 GiB is refused, and named, instead of taken.
TEST_F(PackageFormatsTest, ADictionaryBeyondTheBoundIsRefusedBeforeItIsAllocated) {
    fs::remove_all(source);
    WriteFile(source / "a.NPK", SparseSprite(100000, 7));
    const struct Row {
        const char* label;
        const char* method;
        std::string cause;
    } rows[] = {
        {"LZMA", "LZMA",
         "the package uses a compression method the program cannot read: "
         "LZMA with a dictionary of 4095 MB (at most 256 MB)"},
        {"xz", "XZ",
         "the package uses a compression method the program cannot read: "
         "xz with a dictionary of 4095 MB (at most 256 MB)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_NO_FATAL_FAILURE(
            Make("7zz a -bd -tzip -mm=" + std::string(row.method) + " " + Quote(made) + " ."));
        std::string bytes = ReadFile(made);
        // Finds where the entry's data begins. A zip local header has 30 fixed bytes, with the
        // name length at 26 and the extra field's length at 28 and 29, low byte first. For the
        // name a.NPK and no extra field that is 30 + 5 = 35. The high byte of the name length is
        // left out, which is right for names below 256 bytes.
        const size_t data = 30 + static_cast<unsigned char>(bytes[26]) +
                            static_cast<unsigned char>(bytes[28]) +
                            256 * static_cast<unsigned char>(bytes[29]);
        if (std::string(row.method) == "LZMA") {
            // LZMA data in a zip starts with two version bytes, two for the size of the properties
            // and one for the coder settings, so the dictionary size is at offset 5, four bytes
            // long. All ones is one byte short of 4 GiB, which in whole MB is 4095.
            bytes.replace(data + 5, 4, "\xFF\xFF\xFF\xFF");
        } else {
            // An xz stream opens with a 12-byte header, and the block header after it lists the
            // filters. 0x21 is the id of LZMA2 and 0x01 the length of its property, so the byte
            // after this pair is the dictionary size.
            const size_t lzma2 = bytes.find(std::string("\x21\x01", 2), data + 12);
            // The pair must lie in the block header near the start. A chance match in the
            // compressed data would be further on, and npos, when nothing is found, fails the same
            // comparison.
            ASSERT_LT(lzma2, data + 40);
            bytes[lzma2 + 2] = 40;  // the largest dictionary an xz filter can name
        }
        // The CRC of the xz block header is not brought up to date. The expected result is an
        // unsupported method and not damage, so the dictionary size has to be judged before that
        // CRC is.
        WriteFile(made, bytes);
        const ExtractResult result = Extract();
        EXPECT_EQ(result.failure, ExtractFailure::kUnsupportedMethod);
        EXPECT_EQ(result.cause, row.cause);
        EXPECT_EQ(FilesBelow(dest), 0u);
    }
}
