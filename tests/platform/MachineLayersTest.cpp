/*
 * Tests the layers that stand in for Windows services: drive paths, the adapter list, GUIDs and
 * whole-file replacement. A `FakeMachine` supplies the Wine prefix and the adapter entries, so the
 * results do not depend on the computer running the tests. The failing cases also check what is
 * left behind, such as an emptied list or a folder without stray files.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/AtomicFile.h"
#include "platform/Guid.h"
#include "platform/NetworkAdapters.h"
#include "platform/WinePrefix.h"
#include "support/FakeMachine.h"

using namespace platform;
using testsupport::FakeMachine;

namespace {

TEST(WinePrefixPaths, MapDrivePathsThroughDosdevices) {
    FakeMachine machine;
    // Made canonical because the expected values are compared as paths: the same folder reached
    // through a symbolic link would not be equal.
    const auto driveC = std::filesystem::canonical(machine.prefix() / "drive_c");
    // The spelling on disk is what a lookup in other case must return, so these folders have to
    // exist before the rows run.
    std::filesystem::create_directories(driveC / "Games" / "DNF" / "ImagePacks2");
    // In the row with three "..", the first leaves Games and the other two have no effect at the
    // drive's root, which gives drive_c/etc.
    struct Row {
        std::u16string windows;
        std::filesystem::path expected;
    } rows[] = {
        {u"C:\\Games\\DNF", driveC / "Games" / "DNF"},
        {u"c:\\GAMES\\dnf\\imagepacks2\\", driveC / "Games" / "DNF" / "ImagePacks2"},  // Wine ignores case
        {u"C:\\Games\\New Folder", driveC / "Games" / "New Folder"},                   // need not exist
        {u"C:\\Games\\..\\..\\..\\etc", driveC / "etc"},                                // never above the drive
        {u"C:/Games/./DNF", driveC / "Games" / "DNF"},
        {u"C:", driveC},
        {u"Q:\\Games", {}},           // no such drive
        {u"Games\\DNF", {}},          // no drive letter
        {u"\\\\server\\share", {}},  // network paths are not mapped
        {u"", {}},
        {u"/opt/games/dnf", "/opt/games/dnf"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WindowsPathToNative(row.windows), row.expected) << std::string(row.windows.begin(), row.windows.end());
}

TEST(WinePrefixPaths, PrefixComesFromTheSettingFirst) {
    FakeMachine machine;
    EXPECT_EQ(WinePrefix(), machine.prefix());
}

TEST(NetworkAdapterList, ReadsSysfsInIndexOrderWithWindowsTypes) {
    FakeMachine machine;
    // Arguments after the name are the interface index, the Linux hardware type and the address.
    // Wireless cards also have type 1, like Ethernet; the last flag is what sets them apart.
    machine.AddAdapter("wlan0", 3, 1, "aa:bb:cc:dd:ee:01", true);
    machine.AddAdapter("eth1", 5, 1, "00:1a:2b:3c:4d:5e");
    machine.AddAdapter("lo", 1, 772, "00:00:00:00:00:00");
    machine.AddAdapter("enp0s3", 4, 1, "08:00:27:AB:cd:0F");
    machine.AddAdapter("tun0", 2, 65534, "");
    std::vector<AdapterInfo> adapters;
    ASSERT_TRUE(GetAdaptersInfo(adapters));
    ASSERT_EQ(adapters.size(), 5u);
    // Sorted by index 1 to 5, which is neither the order of adding nor that of the names.
    const char* names[] = {"lo", "tun0", "wlan0", "enp0s3", "eth1"};
    const unsigned types[] = {MIB_IF_TYPE_LOOPBACK, MIB_IF_TYPE_OTHER, IF_TYPE_IEEE80211, MIB_IF_TYPE_ETHERNET,
                              MIB_IF_TYPE_ETHERNET};
    for (size_t i = 0; i < adapters.size(); ++i) {
        EXPECT_EQ(adapters[i].name, names[i]);
        EXPECT_EQ(adapters[i].type, types[i]) << names[i];
    }
    EXPECT_EQ(adapters[3].address, (std::vector<uint8_t>{0x08, 0x00, 0x27, 0xAB, 0xCD, 0x0F}));
    EXPECT_TRUE(adapters[1].address.empty());

    // The list still holds five adapters here, so the failing call has to empty it.
    SetNetworkAdapterRoot(machine.dir() / "missing");
    EXPECT_FALSE(GetAdaptersInfo(adapters));
    EXPECT_TRUE(adapters.empty());
}

TEST(GuidCreation, RandomVersionFourAndAnInjectableFailure) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID guid;
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The version is the top four bits of Data3, so 0x4ABC gives 4; the variant is the top two
        // bits of Data4[0], which must be 10, as in 0x9F & 0xC0 = 0x80.
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        // The length is given because the raw bytes may contain zeros, which would cut a C string
        // short.
        seen.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof guid));
    }
    EXPECT_EQ(seen.size(), 64u);
    {
        // The failure lasts as long as this object; after the block creation works again.
        GuidFailureInjection failing;
        GUID guid;
        EXPECT_EQ(CoCreateGuid(&guid), E_FAIL);
    }
    GUID guid;
    EXPECT_EQ(CoCreateGuid(&guid), S_OK);
    EXPECT_EQ(CoCreateGuid(nullptr), E_FAIL);
}

TEST(AtomicFileWrite, ReplacesWholeOrNotAtAll) {
    testsupport::TempDir dir;
    auto file = dir / "sub" / "store.reg";
    // "sub" does not exist yet, so the write has to create the parent folder too.
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    ASSERT_TRUE(WriteFileAtomically(file, "second, longer"));
    EXPECT_EQ(testsupport::ReadFile(file), "second, longer");
    // A target that cannot be replaced (a folder) fails and leaves no temporary file.
    std::filesystem::create_directories(dir / "sub" / "folder" / "inner");
    EXPECT_FALSE(WriteFileAtomically(dir / "sub" / "folder", "x"));
    size_t entries = 0;
    for (auto it = std::filesystem::directory_iterator(dir / "sub"); it != std::filesystem::directory_iterator(); ++it)
        ++entries;
    // The two are store.reg and the folder; a temporary file left by the failed write would be a
    // third.
    EXPECT_EQ(entries, 2u);
}

}  // namespace
