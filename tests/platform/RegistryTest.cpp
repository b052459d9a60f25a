/*
 * The registry calls run against a fake machine whose Wine hives, user.reg and system.reg, are
 * written as text by each test. Reads see those hives with the program's own store file laid over
 * them, and writes land in that store only. A test therefore writes its hives first, opens a key
 * through the API, and then checks status codes, sizes and bytes, or the files on disk. The ANSI
 * code page and the machine in force are shared state that outlives a single call, so the fixture
 * resets the first and tests build a new machine where they need a clean one.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"
#include "support/FakeMachine.h"

using namespace platform;
using testsupport::FakeMachine;

namespace {

// Both readers open, query and close within one call, so each read starts from a new handle and
// sees what the files and the store hold at that moment.
class Registry : public ::testing::Test {
protected:
    // The code page is not part of the machine, so without this CP936 would leak into later tests
    // of the same process.
    void TearDown() override { SetAnsiCodePage(""); }

    // Reads a text value the way the game discovery does: a zero-filled buffer of 232 bytes.
    static LSTATUS ReadInstallPath(std::u16string& text) {
        RegKeyGuard key;
        LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Tencent\\DNF", 0,
                                       KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.receive());
        // When the key cannot be opened, text keeps whatever the caller had in it.
        if (status != ERROR_SUCCESS) return status;
        // 116 units of two bytes each make up the 232 bytes passed as the size.
        char16_t buffer[116] = {};
        DWORD size = 232;
        status = RegQueryValueExW(key.get(), u"InstallPath", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        // Copies up to the first NUL. After a failed query the buffer is still all zeros, so text
        // becomes empty.
        text = buffer;
        return status;
    }

    // Gives 0 when the open or the query fails, so a caller that must tell a missing value from a
    // stored zero passes status. The root may be a predefined key or one already opened, and view
    // is added to the access rights.
    static DWORD ReadDword(HKEY root, const char16_t* path, REGSAM view, LSTATUS* status = nullptr) {
        RegKeyGuard key;
        DWORD value = 0;
        LSTATUS rc = RegOpenKeyExW(root, path, 0, KEY_READ | view, key.receive());
        if (rc == ERROR_SUCCESS) {
            DWORD size = sizeof value;
            rc = RegQueryValueExW(key.get(), u"BarId", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        }
        if (status) *status = rc;
        return value;
    }

    // Tests that go through several setups build another FakeMachine inside the loop; while that
    // one lives, the registry calls use its files instead of these.
    FakeMachine machine;
};

TEST_F(Registry, ReadsTheWineUserHiveAndFailsOnValuesOverTheBuffer) {
    // The literal puts two backslashes into the file, which the parser reads as one, so the path
    // is 3 + 114 characters and takes (117 + 1) * 2 bytes.
    std::string longPath = "C:\\\\" + std::string(114, 'x');  // 117 characters: 236 bytes with the NUL
    machine.WriteUserReg("[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=\"C:\\\\Games\\\\DNF\\\\\"\n"
                         "[Software\\\\Tencent\\\\Long]\n\"InstallPath\"=\"" + longPath + "\"\n");
    std::u16string text;
    ASSERT_EQ(ReadInstallPath(text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"C:\\Games\\DNF\\");

    RegKeyGuard key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\tencent\\long", 0, KEY_QUERY_VALUE, key.receive()),
              ERROR_SUCCESS);
    char16_t buffer[116] = {};
    DWORD size = 232, type = 0;
    // 236 bytes do not fit into 232. The call fails, yet it still reports the size needed and the
    // type, so a caller can retry with a larger buffer.
    EXPECT_EQ(RegQueryValueExW(key.get(), u"installpath", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 236u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(buffer[0], u'\0');  // the caller's buffer is left alone
    size = 0;
    // A null buffer asks for the size alone, which succeeds even though the size passed in is 0.
    EXPECT_EQ(RegQueryValueExW(key.get(), u"InstallPath", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 236u);
}

TEST_F(Registry, MissingKeysAndValuesAndBadArguments) {
    machine.WriteUserReg("[Software\\\\Tencent\\\\DNF]\n\"Other\"=\"x\"\n");
    std::u16string text;
    EXPECT_EQ(ReadInstallPath(text), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(text.empty());

    // Starts as a non-null value to show that a failed open clears the handle.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tencent\\DNF", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 12345, size = 777;
    // A null name means the key's default value, which this key does not have.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(type, 12345u);  // untouched, as Windows leaves them
    EXPECT_EQ(size, 777u);
    BYTE data[4];
    // A data buffer without a size is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueExW(key, u"Other", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
    DWORD reserved = 0;
    // The reserved argument must be null, even if it points to a zero.
    EXPECT_EQ(RegQueryValueExW(key, u"Other", &reserved, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The variable still holds the old handle after the close. Each later call must recognise it
    // as closed and answer with an error instead of following it.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, u"Other", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(key, nullptr, 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

// A blocking open of a FIFO with no writer would wait forever, so the kind of file has to be known
// before it is read; otherwise this test would hang rather than fail.
TEST_F(Registry, AUserRegThatIsNotARegularFileOrTooLargeIsSkippedWithALine) {
    namespace fs = std::filesystem;
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* cause;
    };
    const std::string entry = "[Software\\\\Tencent\\\\DNF]\n\"InstallPath\"=\"C:\\\\Games\\\\DNF\"\n";
    const Row rows[] = {
        {"a FIFO, never opened for long", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); },
         "not a regular file"},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "not a regular file"},
        // Sparse: the entry at its start is never read, and no disk holds the rest.
        {"over 256 MB",
         [&](const fs::path& file) {
             // The readable entry comes first and the file is then stretched to 268435457 bytes,
             // one over the limit. Finding InstallPath would mean that the oversized file had been
             // read after all.
             testsupport::WriteFile(file, "WINE REGISTRY Version 2\n" + entry);
             fs::resize_file(file, (uint64_t{256} << 20) + 1);
         },
         "too large (over 256 MB)"},
    };
    for (const Row& row : rows) {
        // A new machine for each row keeps the skipped file of one row from affecting the count of
        // lines in the next.
        FakeMachine fresh;
        // The machine hive stays readable, which shows that only the bad file is left out: hex 40
        // is the 64 expected below.
        fresh.WriteSystemReg("[Software\\\\netbay7]\n\"BarId\"=dword:00000040\n");
        const fs::path userReg = fresh.prefix() / "user.reg";
        row.make(userReg);
        platform::DebugOutputCapture capture;
        std::u16string text;
        EXPECT_EQ(ReadInstallPath(text), ERROR_FILE_NOT_FOUND) << row.what;
        // The second read of the unchanged file must fail the same way without adding another line
        // to the debug output.
        EXPECT_EQ(ReadInstallPath(text), ERROR_FILE_NOT_FOUND) << row.what;
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\netbay7", 0), 64u) << row.what << ": system.reg still counts";
        const std::vector<std::string> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << row.what << ": one line while the file stays as it is";
        EXPECT_EQ(lines[0], "registry file skipped: " + userReg.string() + ": " + row.cause);
    }
}

// HKEY_CLASSES_ROOT has no hive of its own here: it shows Software\Classes of both hives, with the
// user's values winning.
TEST_F(Registry, ClassesRootMergesUserOverMachineClasses) {
    machine.WriteUserReg("[Software\\\\Classes\\\\both]\n@=\"user\"\n");
    machine.WriteSystemReg("[Software\\\\Classes\\\\both]\n@=\"machine\"\n\"extra\"=\"m\"\n"
                           "[Software\\\\Classes\\\\seatpanel\\\\shell\\\\open\\\\command]\n@=\"c:\\\\seat.exe\"\n");
    // The markers tell a missing key from a missing value, so one comparison covers both the open
    // and the query.
    auto read = [](const char16_t* path, const char16_t* name) {
        RegKeyGuard key;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS)
            return std::u16string(u"<no key>");
        char16_t buffer[64] = {};
        DWORD size = sizeof buffer;
        if (RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
            return std::u16string(u"<no value>");
        return std::u16string(buffer);
    };
    EXPECT_EQ(read(u"both", nullptr), u"user");
    // The merge works by value and not by key: "both" exists in the user hive without "extra", and
    // the machine's value still shows through.
    EXPECT_EQ(read(u"both", u"extra"), u"m");
    EXPECT_EQ(read(u"SeatPanel\\Shell\\Open\\Command", u""), u"c:\\seat.exe");
    // This key exists only because a deeper one does, so it opens but has no default value.
    EXPECT_EQ(read(u"seatpanel\\shell", u""), u"<no value>");
    EXPECT_EQ(read(u"other", u""), u"<no key>");
}

// In a 64-bit prefix the 32-bit view of Software is redirected to Software\Wow6432Node.
TEST_F(Registry, ThirtyTwoBitViewOfTheMachineHive) {
    struct Row {
        bool win64;
        REGSAM view;
        DWORD expected;
    } rows[] = {
        {true, KEY_WOW64_32KEY, 32}, {true, KEY_WOW64_64KEY, 64}, {true, 0, 64},
        {false, KEY_WOW64_32KEY, 64}, {false, 0, 64},  // a 32-bit prefix has one view
    };
    // Each hive holds both copies, hex 40 (64) in the plain place and hex 20 (32) under
    // Wow6432Node, so the number read tells which branch was used. With win64 false the second
    // copy is there but must be ignored.
    for (const auto& row : rows) {
        FakeMachine fresh;
        fresh.WriteSystemReg("[Software\\\\netbay7]\n\"BarId\"=dword:00000040\n"
                             "[Software\\\\Wow6432Node\\\\netbay7]\n\"BarId\"=dword:00000020\n",
                             row.win64);
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"software\\netbay7", row.view), row.expected)
            << row.win64 << " " << row.view;
    }
    // A key opened in the 32-bit view keeps it for the keys below it.
    FakeMachine fresh;
    // Only the redirected copy exists now, so finding it proves the redirection.
    fresh.WriteSystemReg("[Software\\\\Wow6432Node\\\\netbay7]\n\"BarId\"=dword:00000020\n");
    RegKeyGuard software;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ | KEY_WOW64_32KEY, software.receive()),
              ERROR_SUCCESS);
    // No view is passed here; the redirection comes from the handle that was opened with
    // KEY_WOW64_32KEY.
    EXPECT_EQ(ReadDword(software.get(), u"netbay7", 0), 32u);
    LSTATUS status;
    // The returned value would be 0 either way, so the status is what shows that the 64-bit view
    // has no such key.
    ReadDword(HKEY_LOCAL_MACHINE, u"software\\netbay7", KEY_WOW64_64KEY, &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, WritesGoToTheOwnStoreAndLeaveWineAlone) {
    machine.WriteUserReg("[Software\\\\Tencent\\\\DNF]\n\"InstallPath\"=\"C:\\\\Wine\"\n");
    // The bytes are kept so the comparison after the write catches even a rewrite with the same
    // meaning.
    const std::string wineBefore = testsupport::ReadFile(machine.prefix() / "user.reg");

    RegKeyGuard key;
    // This call takes no access argument, and the handle it gives allows the write that follows.
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Tencent\\DNF", key.receive()), ERROR_SUCCESS);
    const std::u16string mine = u"D:\\Mine";
    // The size counts bytes with the terminator: (7 + 1) * 2 = 16.
    ASSERT_EQ(RegSetValueExW(key.get(), u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(mine.c_str()),
                             static_cast<DWORD>((mine.size() + 1) * 2)),
              ERROR_SUCCESS);
    std::u16string text;
    // Both files now hold InstallPath, and the one in the store wins over Wine's.
    ASSERT_EQ(ReadInstallPath(text), ERROR_SUCCESS);
    EXPECT_EQ(text, mine);
    EXPECT_EQ(testsupport::ReadFile(machine.prefix() / "user.reg"), wineBefore);
    // The store keeps several roots in one file, so its key names start with the root, while those
    // in user.reg are relative to the user.
    EXPECT_NE(machine.ReadStore().find("[HKEY_CURRENT_USER\\\\Software\\\\Tencent\\\\DNF]"), std::string::npos);

    // No temporary file stays behind the atomic replace.
    for (const auto& entry : std::filesystem::directory_iterator(machine.storeFile().parent_path()))
        EXPECT_EQ(entry.path().filename(), "registry.reg");
}

TEST_F(Registry, CreateAndAnsiCallsUnderTheChineseCodePage) {
    SetAnsiCodePage("CP936");
    RegKeyGuard created;
    // Tamsel_MP does not exist yet, so the create has to make the parent along with the key.
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Tamsel_MP\\Deep", created.receive()), ERROR_SUCCESS);
    const std::string gbk = "\xB5\xD8\xCF\xC2\xB3\xC7";  // 地下城
    // A null subkey writes into the given key itself. The three characters take two bytes each in
    // this code page, so 6 + 1 bytes are passed.
    ASSERT_EQ(RegSetKeyValueA(created.get(), nullptr, "name", REG_SZ, gbk.c_str(), static_cast<DWORD>(gbk.size() + 1)),
              ERROR_SUCCESS);
    // A subkey that is missing is created on the way. The data is a number, so the ANSI call must
    // store its bytes without text conversion.
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Made", "n", REG_DWORD, "\x07\0\0\0", 4), ERROR_SUCCESS);

    // The store holds the text as Unicode, so the wide call reads it too.
    RegKeyGuard key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\tamsel_mp\\deep", 0, KEY_READ, key.receive()), ERROR_SUCCESS);
    char16_t wide[16] = {};
    DWORD size = sizeof wide;
    ASSERT_EQ(RegQueryValueExW(key.get(), u"name", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(wide), u"地下城");
    // Three characters and the NUL at two bytes each; the same value measures 7 bytes through the
    // ANSI call below.
    EXPECT_EQ(size, 8u);

    char ansi[16] = {};
    DWORD type = 0;
    size = sizeof ansi;
    ASSERT_EQ(RegQueryValueExA(key.get(), "NAME", nullptr, &type, reinterpret_cast<BYTE*>(ansi), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(ansi), gbk);
    EXPECT_EQ(size, 7u);  // ANSI bytes and the NUL
    EXPECT_EQ(type, REG_SZ);
    // Six bytes would hold the text but not its NUL, so the call fails and names 7 as the size
    // needed.
    size = 6;
    EXPECT_EQ(RegQueryValueExA(key.get(), "name", nullptr, nullptr, reinterpret_cast<BYTE*>(ansi), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    RegKeyGuard made;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Made", 0, KEY_READ, made.receive()), ERROR_SUCCESS);
    DWORD n = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueExW(made.get(), u"n", nullptr, &type, reinterpret_cast<BYTE*>(&n), &size), ERROR_SUCCESS);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(type, REG_DWORD);
}

TEST_F(Registry, WritesNeedWriteAccessAndAWritableStore) {
    machine.WriteUserReg("[Software\\\\K]\n\"v\"=\"1\"\n");
    RegKeyGuard readOnly;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\K", 0, KEY_QUERY_VALUE, readOnly.receive()), ERROR_SUCCESS);
    // What counts is the access asked for at the open, not whether the key could be written at
    // all.
    EXPECT_EQ(RegSetValueExW(readOnly.get(), u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetKeyValueA(readOnly.get(), nullptr, "v", REG_SZ, "x", 2), ERROR_ACCESS_DENIED);
    RegKeyGuard writeOnly;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\K", 0, KEY_SET_VALUE, writeOnly.receive()), ERROR_SUCCESS);
    DWORD size = 0;
    // The rule holds the other way round too: the right to set values does not include reading
    // them.
    EXPECT_EQ(RegQueryValueExW(writeOnly.get(), u"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);

    // A store whose folder is a file cannot be written: the calls fail and nothing is half-made.
    testsupport::WriteFile(machine.dir() / "blocker", "file");
    // The path leads through a regular file, so neither the folder nor the store can be made
    // there.
    machine.ChangeSettings([&](Settings& s) { s.registry_file = (machine.dir() / "blocker" / "registry.reg").string(); });
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\New", &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
    // The failed create must not leave the key behind in memory, where it would look as if it had
    // been saved.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// One good value and one meaningless line: the rewrite keeps what could be parsed, and the copy
// preserves the rest.
TEST_F(Registry, ADamagedStoreIsCopiedAsideBeforeItIsRewritten) {
    const std::string damaged = "WINE REGISTRY Version 2\n[HKEY_CURRENT_USER\\\\Software\\\\Kept]\n\"v\"=\"old\"\n"
                                "this line means nothing\n";
    testsupport::WriteFile(machine.storeFile(), damaged);
    RegKeyGuard key;
    // Creating a key is the first write, and so the moment at which the damaged file would be
    // replaced.
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\New", key.receive()), ERROR_SUCCESS);
    auto copy = machine.storeFile();
    // The suffix is added to the whole name, giving registry.reg.damaged beside the store.
    copy += ".damaged";
    EXPECT_EQ(testsupport::ReadFile(copy), damaged);
    RegKeyGuard kept;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_READ, kept.receive()), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(kept.get(), u"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // "old" and its NUL take 4 * 2 bytes, so the value survived the rewrite whole.
    EXPECT_EQ(size, 8u);
    // The store is written anew from the parsed keys, so the meaningless line remains only in the
    // copy.
    EXPECT_EQ(machine.ReadStore().find("means nothing"), std::string::npos);
}

}  // namespace
