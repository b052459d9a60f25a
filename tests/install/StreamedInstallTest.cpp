// Packages unpacked while their bytes arrive, over the stand-in service: the
// streamed folder is used only when the finished archive's central directory
// confirms it, and wherever streaming gives up the outcome is the whole
// extraction's, as if there were no streaming at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <map>
#include <optional>

#include "download/CPackageStore.h"
#include "download/ExtractZip.h"
#include "install/InstallFixture.h"
#include "install/TestZip.h"
#include "platform/DebugOutput.h"
#include "platform/NativePath.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace installtest {
namespace {

// Text the debug output must hold, followed by the package name, for a streamed package. The tests
// look for it to tell a streamed delivery from a whole extraction, since the delivered files are
// the same.
constexpr char kStreamedLine[] = "package unpacked while it downloaded: ";
// Ends with a slash, so a file name can simply be appended, and cutting kNpkDir.size() characters
// off an entry name leaves the bare NPK name.
const std::string kNpkDir = "Replace_Tool/Replace_Files/";

// Pseudo-random bytes from a linear congruential generator whose 32-bit state wraps around. One
// seed gives the same bytes on each run, and deflate can hardly shrink them, so an archive of
// noise stays about as large as its content.
std::string Noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return bytes;
}

uint32_t Crc(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Appends the low `bytes` bytes of the value, lowest first, as zip fields are stored: Put(out,
// 0x04034b50, 4) adds 50 4B 03 04, the "PK" signature of a local header.
void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A stored entry of a zip written by hand, where the local header and the
// central directory may tell different stories.
struct RawEntry {
    std::string name;
    std::string data;
    // Goes into both headers as it is. Setting bit 0 only marks the entry as encrypted; its data
    // is still written plain.
    uint16_t flag = 0;
    // Also just a claim in both headers: RawZip copies the data unchanged whatever the method
    // says.
    uint16_t method = 0;
    std::optional<std::string> directoryName;  // the central directory's name, when another
    std::optional<uint32_t> directoryCrc;      // the central directory's CRC, when another
    bool inDirectory = true;                   // false: a local entry the directory leaves out
    std::string before;                        // bytes in front of its local header
    bool descriptor = false;                   // sizes and CRC after the data (flag bit 3)
};

// With the other fields at their defaults, the local header and the central directory agree; tests
// copy such an entry and change one field.
RawEntry Raw(const std::string& name, const std::string& data) {
    RawEntry entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

// Builds the local entries and the central directory side by side in one pass, then joins them and
// adds the end record. Overrides touch the directory only, so the local headers keep describing
// the entry's own name and CRC.
std::string RawZip(const std::vector<RawEntry>& entries) {
    constexpr uint32_t kDosTime = (0x5264u << 16) | 0x3000u;  // 2021-03-04 06:00
    std::string body, directory;
    size_t count = 0;
    for (const RawEntry& e : entries) {
        body += e.before;
        // Taken after `before` is appended, so the directory points at the header itself. With
        // "JUNK" in front, the header starts 4 bytes after the previous entry's end, where a
        // reader going from header to header does not expect it.
        const uint64_t offset = body.size();
        const uint16_t flag = static_cast<uint16_t>(e.flag | (e.descriptor ? 0x8 : 0));
        const uint32_t crc = Crc(e.data);
        Put(body, 0x04034b50, 4), Put(body, 20, 2), Put(body, flag, 2), Put(body, e.method, 2);
        Put(body, kDosTime & 0xFFFF, 2), Put(body, kDosTime >> 16, 2);
        // With a descriptor the header holds zeros for CRC and sizes, and bit 3 tells the reader
        // that the values follow the data. The end of the entry is then not known from its header.
        Put(body, e.descriptor ? 0 : crc, 4);
        Put(body, e.descriptor ? 0 : e.data.size(), 4), Put(body, e.descriptor ? 0 : e.data.size(), 4);
        Put(body, e.name.size(), 2), Put(body, 0, 2);
        body += e.name + e.data;
        if (e.descriptor) Put(body, 0x08074b50, 4), Put(body, crc, 4), Put(body, e.data.size(), 4), Put(body, e.data.size(), 4);
        // The entry's bytes are already in the body, but it gets no directory record and is not
        // counted, so the end record still agrees with the directory.
        if (!e.inDirectory) continue;
        ++count;
        const std::string name = e.directoryName.value_or(e.name);
        Put(directory, 0x02014b50, 4), Put(directory, 20, 2), Put(directory, 20, 2), Put(directory, flag, 2);
        Put(directory, e.method, 2), Put(directory, kDosTime & 0xFFFF, 2), Put(directory, kDosTime >> 16, 2);
        Put(directory, e.directoryCrc.value_or(crc), 4);
        Put(directory, e.data.size(), 4), Put(directory, e.data.size(), 4);
        Put(directory, name.size(), 2), Put(directory, 0, 2), Put(directory, 0, 2), Put(directory, 0, 2);
        Put(directory, 0, 2), Put(directory, 0, 4), Put(directory, offset, 4);
        directory += name;
    }
    // The directory starts where the last entry ends; the end record needs this position and the
    // directory's length to lead a reader to it.
    const uint64_t directoryAt = body.size();
    body += directory;
    Put(body, 0x06054b50, 4), Put(body, 0, 2), Put(body, 0, 2), Put(body, count, 2), Put(body, count, 2);
    Put(body, directory.size(), 4), Put(body, directoryAt, 4), Put(body, 0, 2);
    return body;
}

// minizip writes to a path, so the archive goes through a scratch folder and is read back as bytes
// that can be served.
std::string ZipBytes(const std::vector<TestZipEntry>& entries) {
    testsupport::TempDir scratch;
    EXPECT_TRUE(WriteTestZip(scratch / "p.zip", entries));
    return ReadFile(scratch / "p.zip");
}

// Today's outcome for an archive: the whole extraction's cause, empty when it delivers.
std::string WholeExtractionCause(const std::string& archive) {
    testsupport::TempDir scratch;
    WriteFile(scratch / "p.zip", archive);
    // The limits come from the settings in force at the call, so a test has to change the settings
    // before it asks for this cause.
    const ExtractResult result =
        ExtractPackage(platform::Utf8ToWide((scratch / "p.zip").string()),
                       platform::Utf8ToWide((scratch / "out").string()), ExtractLimits::FromSettings());
    return result.cause;
}

class StreamedInstallTest : public InstallTest {
protected:
    // Puts the archive where the service finds it and lists it in the catalogue under the matching
    // URL. Faults name the same path, such as /files/packages/cut601.zip.
    void Serve(int32_t id, const std::string& name, const std::string& archive) {
        WriteFile(s_service->dataDir() / "files" / "packages" / (name + ".zip"), archive);
        PutPackage(id, name, s_service->Settings().catalogue_url + "/files/packages/" + name + ".zip");
    }
    // Installs every package put so far; the failures' causes by name.
    std::map<std::string, std::string> Install() {
        // Declared before the installer, so it is destroyed after the installer that was given it.
        CDownloadModule engine;
        engine.start();
        CPatchInstaller installer(&owner, &view, engine);
        Connect(installer);
        installer.StartInstall();
        EXPECT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
        // A single "finish" is expected even when packages fail; failures are read from the
        // installer, not from the owner's calls.
        EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
        std::map<std::string, std::string> causes;
        for (const auto& failed : installer.Failures()) causes[failed.name] = failed.cause;
        return causes;
    }
    // Hidden folders and files an install leaves in the store (the lock files aside).
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const std::string& name : FileNames(NativePath(CAppData::GetInstance().m_strModDir)))
            if (name.find(".kz-") != std::string::npos && !name.ends_with(".kz-lock")) found.push_back(name);
        return found;
    }
};

TEST_F(StreamedInstallTest, APackageIsUnpackedWhileItArrivesAndEqualsItsArchive) {
    // Covers a folder entry, a large file, a file that is part repetitive and part noise, and a
    // name outside ASCII with the UTF-8 flag.
    std::vector<TestZipEntry> entries = {
        {"Replace_Tool/KZReplaceTool.exe", "marker"},
        {"Replace_Tool/Replace_Files/", ""},
        {kNpkDir + "!!!KZ_big.NPK", Noise(3 << 20, 1)},
        {kNpkDir + "small.npk", std::string(70000, 'a') + Noise(5000, 2)},
        {kNpkDir + "图像.NPK", Noise(200000, 3), true},
    };
    // The big file is stored while the other files are deflated, so one streamed package exercises
    // both methods.
    entries[2].stored = true;
    Serve(401, "streamed401", ZipBytes(entries));
    // Smaller than the download's write buffer: it reaches the disk at once and is extracted whole.
    Serve(402, "small402", ZipBytes({{"Replace_Tool/KZReplaceTool.exe", "m"}, {kNpkDir + "a.NPK", "tiny"}}));
    // Small pieces with pauses: the follower reads a file that is still growing.
    ASSERT_TRUE(s_service->SetFault("slow:1@/files/packages/streamed401.zip"));
    // The counter is static and may already have counted other deliveries, so only the difference
    // across this install is compared.
    const uint64_t before = CPackageStore::StreamedDeliveries();
    platform::DebugOutputCapture lines;

    const auto causes = Install();
    // The message is evaluated only when the check fails, that is when the map has a first element
    // to read.
    EXPECT_TRUE(causes.empty()) << causes.begin()->second;
    EXPECT_EQ(CPackageStore::StreamedDeliveries() - before, 1u);
    EXPECT_TRUE(lines.Contains(kStreamedLine + std::string("streamed401")));
    EXPECT_FALSE(lines.Contains(kStreamedLine + std::string("small402")));
    const fs::path package = PackageDir("streamed401");
    for (const TestZipEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        if (entry.name.ends_with("/")) {
            EXPECT_TRUE(fs::is_directory(package / entry.name));
            continue;
        }
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(ReadFile(package / entry.name) == entry.bytes) << "the store's file is the entry";
        struct stat info {};
        ASSERT_EQ(::stat((package / entry.name).c_str(), &info), 0);
        // Zip time stamps count in steps of two seconds; the default second, 8, is even and
        // survives the round trip exactly.
        EXPECT_EQ(static_cast<long long>(info.st_mtim.tv_sec), EntryTime(entry));
        if (entry.name.starts_with(kNpkDir)) {
            EXPECT_TRUE(ReadFile(OutputDir("streamed401") / entry.name.substr(kNpkDir.size())) == entry.bytes);
        }
    }
    // The full list also proves that the marker program stays in the store and is not delivered
    // with the NPK files.
    EXPECT_EQ(FileNames(OutputDir("streamed401")), (std::vector<std::string>{"!!!KZ_big.NPK", "small.npk", "图像.NPK"}));
    EXPECT_EQ(ReadFile(OutputDir("small402") / "a.NPK"), "tiny");
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
}

TEST_F(StreamedInstallTest, WhereStreamingGivesUpTheWholeExtractionDecides) {
    // Lowered before any archive is judged, because both the reference extraction and the install
    // work under these limits.
    machine->ChangeSettings([](platform::Settings& s) {
        s.max_unpacked_mb = "3";
        s.max_package_entries = "20";
    });
    // Every archive is large enough to be followed while it downloads.
    const TestZipEntry pad{"Replace_Tool/pad.bin", Noise(1200000, 3)};
    const RawEntry marker = Raw("Replace_Tool/KZReplaceTool.exe", "m");
    const RawEntry rawPad = Raw(pad.name, pad.bytes);
    const RawEntry a = Raw(kNpkDir + "a.NPK", Noise(3000, 4));
    const RawEntry b = Raw(kNpkDir + "b.NPK", Noise(2000, 5));
    // Each copy of `b` departs from it in one respect only, so a row's outcome can be put down to
    // that one change.
    RawEntry renamed = b, recrc = b, unlisted = b, afterGap = b, described = b, encrypted = b, deflate64 = b;
    renamed.directoryName = kNpkDir + "c.NPK";
    // Flipping the lowest bit gives a CRC that is certain to differ from the real one.
    recrc.directoryCrc = Crc(b.data) ^ 1;
    unlisted.inDirectory = false;
    afterGap.before = "JUNK";  // the local headers stop here; the directory still finds it
    described.descriptor = true;
    encrypted.flag = 0x1;
    deflate64.method = 9;
    std::vector<TestZipEntry> many = {{"Replace_Tool/KZReplaceTool.exe", "m"}, pad};
    // Together with the marker and the pad this makes 27 entries, over the limit of 20.
    for (int i = 0; i < 25; ++i) many.push_back({kNpkDir + std::to_string(i) + ".NPK", "x"});
    // Only "whole" expects streaming. In "large" either NPK fits the 3 MB limit alone, but
    // 1,600,000 bytes twice do not. The zeros in "bomb" are 8 MiB and exceed that limit too, yet
    // the inflation ratio is the cause expected.
    struct Row {
        const char* name;
        std::string archive;
        const char* cause;  // null: delivered
        std::vector<std::string> npks;  // delivered NPK names
        bool streamed = false;
    } rows[] = {
        {"whole", RawZip({marker, rawPad, a, b}), nullptr, {"a.NPK", "b.NPK"}, true},
        {"descriptor", RawZip({marker, rawPad, a, described}), nullptr, {"a.NPK", "b.NPK"}},
        {"renamed", RawZip({marker, rawPad, a, renamed}), nullptr, {"a.NPK", "c.NPK"}},
        {"recrc", RawZip({marker, rawPad, a, recrc}), "damaged archive", {}},
        {"unlisted", RawZip({marker, rawPad, a, unlisted}), nullptr, {"a.NPK"}},
        {"aftergap", RawZip({marker, rawPad, a, afterGap}), nullptr, {"a.NPK", "b.NPK"}},
        {"encrypted", RawZip({marker, rawPad, a, encrypted}), "the package is password-protected", {}},
        {"deflate64", RawZip({marker, rawPad, a, deflate64}), "the package uses a compression method the program cannot read: Deflate64", {}},
        {"many", ZipBytes(many), "the package has more than 20 entries (max_package_entries)", {}},
        {"large",
         ZipBytes({{"Replace_Tool/KZReplaceTool.exe", "m"}, {kNpkDir + "a.NPK", Noise(1600000, 6)},
                   {kNpkDir + "b.NPK", Noise(1600000, 7)}}),
         "the package unpacks to more than 3 MB (max_unpacked_mb)", {}},
        {"bomb", ZipBytes({{"Replace_Tool/KZReplaceTool.exe", "m"}, pad, {kNpkDir + "zeros.NPK", std::string(8 << 20, '\0')}}),
         "an entry inflates more than 200 times: likely a zip bomb", {}},
    };
    int32_t id = 500;
    for (const Row& row : rows) {
        // Fixes the reference first: if the whole extraction does not give the row's cause, the
        // test stops before anything is installed.
        ASSERT_EQ(WholeExtractionCause(row.archive), row.cause ? row.cause : "") << row.name << ": today's outcome";
        Serve(++id, row.name, row.archive);
    }
    // Starts after the reference extractions, so the captured lines belong to the install alone.
    platform::DebugOutputCapture lines;
    auto causes = Install();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lines.Contains(kStreamedLine + std::string(row.name)), row.streamed);
        if (!row.cause) {
            EXPECT_EQ(causes.count(row.name), 0u) << causes[row.name];
            EXPECT_EQ(FileNames(OutputDir(row.name)), row.npks);
            EXPECT_EQ(FileNames(PackageDir(row.name) / kNpkDir), row.npks) << "nothing streamed is left in the store";
            continue;
        }
        // Indexing adds an empty cause for a package that did not fail, which then differs from
        // the expected text and fails the check.
        EXPECT_EQ(causes[row.name], row.cause);
        EXPECT_FALSE(fs::exists(OutputDir(row.name)));
        EXPECT_FALSE(fs::exists(PackageDir(row.name)));
    }
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
}

// The service breaks off the transfer once. The install must still succeed, with a resumed
// download going through the whole extraction.
TEST_F(StreamedInstallTest, ACutDownloadIsResumedAndDeliversTheArchivesBytes) {
    std::vector<TestZipEntry> entries = {{"Replace_Tool/KZReplaceTool.exe", "marker"},
                                         {kNpkDir + "big.NPK", Noise(4 << 20, 8)},
                                         {kNpkDir + "next.NPK", Noise(300000, 9)}};
    entries[1].stored = true;
    Serve(601, "cut601", ZipBytes(entries));
    ASSERT_TRUE(s_service->SetFault("cut:1@/files/packages/cut601.zip"));
    platform::DebugOutputCapture lines;

    const auto causes = Install();
    EXPECT_TRUE(causes.empty()) << causes.begin()->second;
    EXPECT_FALSE(lines.Contains(kStreamedLine + std::string("cut601"))) << "a resumed download is extracted whole";
    // Comparing every byte would show a piece lost or written twice where the resumed part joins
    // the first.
    EXPECT_TRUE(ReadFile(OutputDir("cut601") / "big.NPK") == entries[1].bytes);
    EXPECT_TRUE(ReadFile(OutputDir("cut601") / "next.NPK") == entries[2].bytes);
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
}

}  // namespace
}  // namespace installtest
