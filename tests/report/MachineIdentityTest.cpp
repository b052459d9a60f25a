/*
 * Checks how values that identify a machine are read or made: a café client key, a bar id, a MAC
 * address and a stored GUID. The readers take no machine argument, so a test first creates a
 * FakeMachine, fills in registry text or adapters, and only then calls them. The tables build a
 * new machine for each row, which keeps one row's registry or adapters out of the next.
 */
#include "report/MachineIdentity.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "platform/Guid.h"
#include "support/FakeMachine.h"

using testsupport::FakeMachine;

namespace {

// The registry file doubles each backslash in a key name, and the C++ literal doubles it again,
// hence four for one separator.
const char kCafeKey[] = "[Software\\\\Classes\\\\seatpanel\\\\shell\\\\open\\\\command]\n";

TEST(CafeClient, DefaultValueDecides) {
    struct Row {
        const char* name;
        std::string system;
        std::string user;
        // Presence and type decide, not content: an empty string value counts as installed, while
        // a number or an expandable string does not. The key may come from the system or the user
        // registry.
        bool expected;
    } rows[] = {
        {"no key", "", "", false},
        {"key without default value", std::string(kCafeKey) + "\"other\"=\"x\"\n", "", false},
        {"empty text", std::string(kCafeKey) + "@=\"\"\n", "", true},
        {"command", std::string(kCafeKey) + "@=\"\\\"C:\\\\seat\\\\seat.exe\\\" \\\"%1\\\"\"\n", "", true},
        {"number", std::string(kCafeKey) + "@=dword:00000001\n", "", false},
        {"expandable text", std::string(kCafeKey) + "@=str(2):\"%x%\"\n", "", false},
        {"user classes", "", std::string(kCafeKey) + "@=\"x\"\n", true},
    };
    for (const auto& row : rows) {
        FakeMachine machine;
        machine.WriteSystemReg(row.system);
        machine.WriteUserReg(row.user);
        EXPECT_EQ(IsCafeClientInstalled(), row.expected) << row.name;
    }
}

TEST(CafeBarId, SignedDecimalFromTheThirtyTwoBitView) {
    struct Row {
        const char* name;
        std::string system;
        // A missing key or value gives "0", so a caller cannot tell it from a stored zero. The 32
        // bits are printed as signed, which turns ffffffff into -1, and 0001e240 is 123456. Key
        // names match in either case, as the netbay7 and NetBay7 rows show.
        std::string expected;
    } rows[] = {
        {"no key", "", "0"},
        {"no value", "[Software\\\\Wow6432Node\\\\netbay7]\n\"Other\"=dword:00000005\n", "0"},
        {"value", "[Software\\\\Wow6432Node\\\\NetBay7]\n\"BarId\"=dword:0001e240\n", "123456"},
        {"all bits set", "[Software\\\\Wow6432Node\\\\netbay7]\n\"BarId\"=dword:ffffffff\n", "-1"},
        {"only in the 64-bit view", "[Software\\\\netbay7]\n\"BarId\"=dword:00000007\n", "0"},
        {"text too long for the number", "[Software\\\\Wow6432Node\\\\netbay7]\n\"BarId\"=\"12345\"\n", "0"},
    };
    for (const auto& row : rows) {
        FakeMachine machine;
        machine.WriteSystemReg(row.system);
        EXPECT_EQ(ReadCafeBarId(), row.expected) << row.name;
    }
}

TEST(MacAddress, FirstEthernetAdapterOnly) {
    struct Adapter {
        const char* name;
        int index;
        // Linux hardware type: 1 is Ethernet and 772 is loopback. Wireless adapters report 1 as
        // well, so they need the separate flag.
        int arphrd;
        const char* address;
        bool wireless;
    };
    struct Row {
        const char* name;
        // The lowest index wins whatever the name: eth9 at 4 comes before eth0 at 7. An adapter
        // with a malformed address does not end the search. The result has no colons and is in
        // upper case.
        std::vector<Adapter> adapters;
        const char* expected;  // null: none
    } rows[] = {
        {"no adapters", {}, nullptr},
        {"only loopback and wireless",
         {{"lo", 1, 772, "00:00:00:00:00:00", false}, {"wlan0", 2, 1, "aa:bb:cc:dd:ee:ff", true}},
         nullptr},
        {"wireless before ethernet",
         {{"wlan0", 2, 1, "aa:bb:cc:dd:ee:ff", true}, {"eth0", 3, 1, "00:1a:2b:3c:4d:5e", false}},
         "001A2B3C4D5E"},
        {"index order, not name order",
         {{"eth0", 7, 1, "00:00:00:00:00:07", false}, {"eth9", 4, 1, "0a:0b:0c:0d:0e:0f", false}},
         "0A0B0C0D0E0F"},
        {"malformed address skipped",
         {{"eth0", 2, 1, "zz:00", false}, {"eth1", 3, 1, "01:02:03:04:05:06", false}},
         "010203040506"},
        {"not six bytes", {{"ib0", 2, 1, "01:02:03:04:05:06:07:08", false}}, nullptr},
    };
    for (const auto& row : rows) {
        FakeMachine machine;
        for (const auto& a : row.adapters) machine.AddAdapter(a.name, a.index, a.arphrd, a.address, a.wireless);
        // A failed read must leave the caller's string as it was, so the preset text is what the
        // second check expects then.
        std::string text = "unchanged";
        EXPECT_EQ(ReadMacAddress(text), row.expected != nullptr) << row.name;
        EXPECT_EQ(text, row.expected ? row.expected : "unchanged") << row.name;
    }
}

TEST(MachineGuid, ShapeOfTheGuidAndOfTheFallback) {
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    // The ids are random and a group may happen to hold no letters, so several samples are needed
    // for a wrong letter case to show.
    for (int i = 0; i < 32; ++i) {
        std::string id = MakeMachineGuid();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        // The groups and hyphens before it take 8 + 1 + 4 + 1 = 14 characters, so this is the
        // first one of the third group.
        EXPECT_EQ(id[14], '4');  // version 4, written in the lower-case group
    }
    // From here to the end of the test GUID creation fails, which forces the numeric fallback.
    platform::GuidFailureInjection failing;
    std::string id = MakeMachineGuid();
    ASSERT_EQ(id.size(), 6u) << id;
    for (char c : id) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << id;
    int number = std::stoi(id);
    // The bounds are 100000 plus 0 to 32767, so the number has six digits at either end of the
    // range.
    EXPECT_GE(number, 100000);
    EXPECT_LE(number, 132767);
}

TEST(UniqueGuid, CreatedOnceThenReadBack) {
    FakeMachine machine;
    std::string first = LoadOrCreateUniqueGuid();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(LoadOrCreateUniqueGuid(), first);
    EXPECT_NE(machine.ReadStore().find("\"unique_guid\"=\"" + first + "\""), std::string::npos);
}

TEST(UniqueGuid, ExistingKeysAreReadAndNeverRepaired) {
    struct Row {
        const char* name;
        std::string user;
        // The limit counts the terminator: 127 characters and a zero fill 128 bytes, while 128
        // characters need 129 and read as empty. A key that exists rules out creation, even if its
        // value is missing or too long.
        std::string expected;
    } rows[] = {
        {"key without the value", "[Software\\\\Tamsel_MP]\n\"other\"=\"x\"\n", ""},
        {"value from the Wine prefix", "[Software\\\\Tamsel_MP]\n\"unique_guid\"=\"123456\"\n", "123456"},
        {"127 bytes fit", "[Software\\\\Tamsel_MP]\n\"unique_guid\"=\"" + std::string(127, 'a') + "\"\n",
         std::string(127, 'a')},
        {"over 128 bytes", "[Software\\\\Tamsel_MP]\n\"unique_guid\"=\"" + std::string(128, 'a') + "\"\n", ""},
    };
    for (const auto& row : rows) {
        FakeMachine machine;
        machine.WriteUserReg(row.user);
        EXPECT_EQ(LoadOrCreateUniqueGuid(), row.expected) << row.name;
        EXPECT_EQ(LoadOrCreateUniqueGuid(), row.expected) << row.name;
        EXPECT_FALSE(std::filesystem::exists(machine.storeFile())) << row.name;  // nothing written
    }
}

TEST(UniqueGuid, AStoreThatCannotBeWrittenGivesAFreshIdEachTime) {
    FakeMachine machine;
    // A regular file stands where the store's path needs a directory. That makes the write fail
    // even for root, whom permission bits would not stop.
    testsupport::WriteFile(machine.dir() / "blocker", "file");
    machine.ChangeSettings([&](platform::Settings& s) {
        s.registry_file = (machine.dir() / "blocker" / "registry.reg").string();
    });
    std::string first = LoadOrCreateUniqueGuid();
    std::string second = LoadOrCreateUniqueGuid();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(second.size(), 36u);
    // Nothing keeps the first id in memory either, so each call has to make its own.
    EXPECT_NE(first, second);
}

}  // namespace
