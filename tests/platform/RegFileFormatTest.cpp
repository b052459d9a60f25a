/*
 * Parse and Format are checked from both ends: a hand-written excerpt is parsed and compared value
 * by value, a tree built in memory must survive Format followed by Parse, and broken texts must
 * set the damaged flag yet still give up their readable lines. Expected data is written as the raw
 * bytes a registry value holds, so text goes through Wide first.
 */
#include "platform/RegFileFormat.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Turns text into UTF-16LE bytes, low byte first: 'A' becomes 41 00, and a surrogate pair passes
// through as two units.
std::string Wide(std::u16string_view text, bool nul = true) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    // The terminator is one two-byte unit, so "abc" gives 8 bytes with it and 6 without.
    if (nul) bytes.append(2, '\0');
    return bytes;
}

// An excerpt in the shape Wine writes its files.
const char kWineFile[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Tencent\\\\DNF] 1700000000\n"
    "#time=1da0b0c0d0e0f00\n"
    "\"InstallPath\"=\"C:\\\\Games\\\\DNF\\\\\"\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\n"
    "\"Chinese\"=\"\\x5730\\x4e0b\\x57ce\"\n"
    "\"Raw\"=\"\xE5\x9C\xB0\"\n"
    "@=\"default\"\n"
    "\"BarId\"=dword:ffffffff\n"
    "\"Blob\"=hex:01,02,ff\n"
    "\"Expand\"=str(2):\"%HOME%\"\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,\\\n"
    "  00,00\n"
    "\r\n"
    "[Software\\\\Classes\\\\seatpanel\\\\shell\\\\open\\\\command] 1700000000\r\n"
    "@=\"\"\r\n";

TEST(RegFileFormat, ReadsWhatWineWrites) {
    RegFileContent content = RegFileFormat::Parse(kWineFile);
    EXPECT_FALSE(content.damaged);
    EXPECT_TRUE(content.is64Bit);
    const std::u16string key = u"Software\\Tencent\\DNF";
    // Type numbers are the registry's own: 1 text, 2 expandable text, 3 binary, 4 dword, 7
    // multi-text. The "Multi" data spans a continued line in the excerpt: 8 bytes before the
    // backslash and 2 after it make 10.
    struct Row {
        std::u16string name;
        uint32_t type;
        std::string data;
    } rows[] = {
        {u"InstallPath", 1, Wide(u"C:\\Games\\DNF\\")},
        {u"quoted", 1, Wide(u"say \"hi\"")},
        {u"Chinese", 1, Wide(u"地下城")},
        {u"Raw", 1, Wide(u"地")},
        {u"", 1, Wide(u"default")},
        {u"BarId", 4, std::string("\xFF\xFF\xFF\xFF", 4)},
        {u"Blob", 3, std::string("\x01\x02\xFF", 3)},
        {u"Expand", 2, Wide(u"%HOME%")},
        {u"Multi", 7, std::string("a\0\0\0b\0\0\0\0\0", 10)},
    };
    // The path, and the name "quoted", differ in case from the excerpt, so this also proves that
    // lookups ignore case.
    for (const auto& row : rows) {
        const RegValue* value = content.tree.FindValue(u"software\\TENCENT\\dnf", row.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, row.type);
        EXPECT_EQ(value->data, row.data);
    }
    const RegValue* empty = content.tree.FindValue(u"Software\\Classes\\seatpanel\\shell\\open\\command", u"");
    ASSERT_NE(empty, nullptr);
    // Empty text still has its two-byte terminator. This key also sits in the part with CRLF line
    // ends, so a stray CR would show up here.
    EXPECT_EQ(empty->data.size(), 2u);
    EXPECT_TRUE(content.tree.HasKey(u"Software\\Classes\\seatpanel"));  // only implied by its child
    // A path must match whole components; "seat" is merely the first letters of "seatpanel".
    EXPECT_FALSE(content.tree.HasKey(u"Software\\Classes\\seat"));
    EXPECT_EQ(content.tree.FindValue(key, u"Missing"), nullptr);
}

TEST(RegFileFormat, FormatThenParseGivesTheSameTree) {
    RegistryTree tree;
    // A key without values has to be written too, or it would vanish on the way.
    tree.AddKey(u"HKEY_CURRENT_USER\\Software\\Empty");
    // Brackets inside a key name must not end the header line early.
    tree.SetValue(u"HKEY_CURRENT_USER\\Soft[w]are\\Tamsel_MP", {u"unique_guid", 1, Wide(u"0A1B2C3D-4E5F-6a7b-8C9D-0E1F2A3B4C5D")});
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"na\"me\\", 1, Wide(u"tab\there\nline \"q\" \\ 地 \U0001F600 \x01")});
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"", 1, Wide(u"")});
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"noNul", 1, Wide(u"abc", false)});
    // The length 3 keeps the NUL in the middle, which a plain literal would cut off.
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"inner", 1, Wide(std::u16string(u"a\0b", 3))});
    // Three bytes cannot be whole UTF-16 units, so writing this as quoted text would lose data.
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"odd", 1, std::string("abc")});
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"dword", 4, std::string("\x2a\0\0\0", 4)});
    // One byte under the dword type must come back as one byte, not widened to four.
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"short dword", 4, std::string("\x2a", 1)});
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"bin", 3, std::string("\0\xff", 2)});
    tree.SetValue(u"HKEY_CURRENT_USER\\X", {u"none", 0, std::string()});

    RegFileContent back = RegFileFormat::Parse(RegFileFormat::Format(tree, true));
    EXPECT_FALSE(back.damaged);
    // Equal counts plus each path being found in the result prove that no key was added or lost.
    ASSERT_EQ(back.tree.Keys().size(), tree.Keys().size());
    for (const auto& [path, node] : tree.Keys()) {
        ASSERT_TRUE(back.tree.Keys().count(path)) << std::string(path.begin(), path.end());
        const RegKeyNode& other = back.tree.Keys().at(path);
        EXPECT_EQ(other.path, node.path);
        ASSERT_EQ(other.values.size(), node.values.size());
        for (const auto& [name, value] : node.values) {
            const RegValue& read = other.values.at(name);
            EXPECT_EQ(read.name, value.name);
            EXPECT_EQ(read.type, value.type);
            EXPECT_EQ(read.data, value.data);
        }
    }
}

// Each text holds the readable value v = 1 under [A] and one broken piece, placed before or after
// it: a wrong header, bad hex digits, a value outside a key, a badly quoted name, an unclosed
// bracket.
TEST(RegFileFormat, DamagedFilesKeepTheLinesThatCanBeRead) {
    const char* damaged[] = {
        "not a registry\n[A]\n\"v\"=dword:00000001\n",
        "WINE REGISTRY Version 2\n[A]\n\"v\"=dword:00000001\n\"w\"=dword:xyz\n",
        "WINE REGISTRY Version 2\n\"orphan\"=\"value before any key\"\n[A]\n\"v\"=dword:00000001\n",
        "WINE REGISTRY Version 2\n[A]\n\"v\"=dword:00000001\n\"unterminated=\"x\n",
        "WINE REGISTRY Version 2\n[A]\n\"v\"=dword:00000001\n[B\n",
    };
    for (const char* text : damaged) {
        RegFileContent content = RegFileFormat::Parse(text);
        EXPECT_TRUE(content.damaged) << text;
        const RegValue* v = content.tree.FindValue(u"A", u"v");
        ASSERT_NE(v, nullptr) << text;
        // dword:00000001 is stored low byte first, as 01 00 00 00.
        EXPECT_EQ(v->data, std::string("\x01\0\0\0", 4));
    }
    // Empty input counts as damaged, while a lone header is a whole file without keys.
    EXPECT_TRUE(RegFileFormat::Parse("").damaged);
    EXPECT_FALSE(RegFileFormat::Parse("WINE REGISTRY Version 2\n").damaged);
}

}  // namespace
