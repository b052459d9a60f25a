// Share codes and set files: what one program writes the next one reads back
// exactly, and every damaged or foreign input gets its own clear failure.
#include <gtest/gtest.h>
#include <sys/stat.h>


#include <iostream>

#include "selection/PatchSetFile.h"
#include "selection/ReadPatchSetInput.h"
#include "selection/ShareCode.h"
#include "support/TempDir.h"

namespace {

// Three patches whose ids are out of numeric order (1003, 1001, 1017), so a writer or reader that
// sorts them fails the comparison. The second name holds a quote and a backslash, which the file
// form must escape, and its pin is the only one set. The third has neither name nor version, so
// empty texts must survive as well.
PatchSet Sample() {
    PatchSet set;
    set.patches = {{1003, "简约界面", "1.0.1003", false},
                   {1001, "鬼剑士·光剑 \"特效\" \\ 版", "2.1", true},
                   {1017, "", "", false}};
    return set;
}

// A set as players pass them: 50 patches with Chinese names as the catalogue has them.
PatchSet FiftyPatches() {
    const char* kinds[] = {"界面", "特效", "技能", "时装", "声音"};
    const char* classes[] = {"鬼剑士", "神枪手", "格斗家", "魔法师", "圣职者", "暗夜使者", "守护者", "魔枪士", "枪剑士", "黑暗武士"};
    PatchSet set;
    // The ids run from 1001 to 1344 in steps of 7. Five divides ten, so i = 0 and i = 10 give the
    // same name: ten different names, each five times, while ids and versions all differ. Every
    // sixth patch is pinned, nine in all.
    for (int i = 0; i < 50; ++i)
        set.patches.push_back({1001 + i * 7, std::string(classes[i % 10]) + "·" + kinds[i % 5] + "补丁",
                               "1.0." + std::to_string(1001 + i * 7), i % 6 == 0});
    return set;
}

bool IsUrlSafe(const std::string& text) {
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold for bytes above 127. The dot is allowed since it separates the prefix, the body and the
    // checksum. An empty text passes.
    for (char c : text)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    return true;
}

TEST(ShareCode, RoundTripsOrderPinsAndTextsInUrlSafeCharacters) {
    // The default-made set at the end checks that a set of no patches has a valid code too.
    for (const PatchSet& set : {Sample(), FiftyPatches(), PatchSet()}) {
        const std::string code = EncodeShareCode(set);
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix and not for its presence somewhere in the code.
        EXPECT_EQ(code.rfind("KZSET1.", 0), 0u) << code;
        EXPECT_TRUE(IsUrlSafe(code)) << code;
        PatchSet read;
        SetReadError error;
        ASSERT_TRUE(DecodeShareCode(code, read, error)) << SetReadErrorText(error);
        EXPECT_EQ(read, set);
        // Chat programs wrap long lines and pad them with blanks.
        std::string wrapped = "  " + code.substr(0, code.size() / 2) + "\r\n " + code.substr(code.size() / 2) + "\n";
        // The line break and blank fall in the middle of the code, so trimming both ends is not
        // enough to read it. The target still holds the patches of the first decoding, and a
        // decoder that appended to them would fail the comparison below.
        ASSERT_TRUE(DecodeShareCode(wrapped, read, error)) << SetReadErrorText(error);
        EXPECT_EQ(read, set);
    }
}

// Codes already passed around must stay readable: this one was made by hand
// from the format's description, not by the encoder.
TEST(ShareCode, ACodeOfFormatOneAsDescribedIsRead) {
    PatchSet set;
    SetReadError error;
    ASSERT_TRUE(DecodeShareCode("KZSET1.Y37NzsBhqGegZ2hgYMzzfF3D813Lnk_teTl30Ut2RmYjPUPBl2v2PO2c-HTx6kPbn7Z2Apk_2RkYGAA.13565865",
                                set, error))
        << SetReadErrorText(error);
    // Written out instead of taken from Sample(), whose second name is longer. A later change to
    // Sample() therefore leaves this fixed code's expectation alone.
    PatchSet expected;
    expected.patches = {{1003, "简约界面", "1.0.1003", false}, {1001, "鬼剑士·光剑", "2.1", true}, {1017, "", "", false}};
    EXPECT_EQ(set, expected);
}

TEST(ShareCode, FiftyPatchesFitInAChatMessage) {
    // The size in bytes is also the number of characters, because the code holds ASCII only even
    // when the names are Chinese.
    const std::string code = EncodeShareCode(FiftyPatches());
    std::cout << "share code of 50 patches with names: " << code.size() << " characters\n";
    // A copy without names shows in the test's output how much of the length the names cost. Only
    // the full code is held to the bound.
    PatchSet bare = FiftyPatches();
    for (SetPatch& patch : bare.patches) patch.name.clear();
    std::cout << "share code of 50 patches without names: " << EncodeShareCode(bare).size() << " characters\n";
    // The common chat programs take at least 2000 characters in one message.
    EXPECT_LT(code.size(), 2000u);
}

// One row of the refusal table: `what` labels the row in failure messages, and `failure` is the
// exact cause the decoder has to report.
struct BadCode {
    const char* what;
    std::string code;
    SetReadFailure failure;
};

// The code of Sample() with one character at `at` (counted from the end when
// negative) replaced by `with`.
std::string Changed(int at, char with) {
    std::string code = EncodeShareCode(Sample());
    // With -1 the index is size - 1, the last checksum digit. The caller must keep the position
    // inside the code, as nothing checks it here.
    size_t index = at >= 0 ? static_cast<size_t>(at) : code.size() - static_cast<size_t>(-at);
    // If the character is already `with`, its successor is used, such as '1' for '0' or 'B' for
    // 'A'. The result thus differs from the good code whatever the encoder produced.
    code[index] = code[index] == with ? static_cast<char>(with + 1) : with;
    return code;
}

// A code whose checksum is right, over a body of the caller's choosing.
std::string Sealed(const std::string& head) { return head + "." + ShareCodeChecksum(head); }

// A sealed code whose body is `bytes` deflated: a right checksum over anything.
std::string SealedPacked(const std::string& bytes) { return PackedShareCode(bytes); }

TEST(ShareCode, DamagedCutForeignAndNewerCodesAreRefusedWithTheirCause) {
    const std::string good = EncodeShareCode(Sample());
    // A code reads prefix and format, dot, body, dot, checksum. The rows cut and alter it relative
    // to these two dots, so they hold for a body of a different length: firstDot + 3 is the body's
    // third character.
    const size_t firstDot = good.find('.'), lastDot = good.rfind('.');
    // Damaged means the checksum is complete but does not match, Truncated that the text ends too
    // early. The sealed rows carry a matching checksum, so their refusal has to come from the
    // checks behind it: the alphabet, the unpacking, the bounds and the patch records. Eight MiB
    // of zeros deflate to a small fraction of that, which is why the unpacked size needs a bound
    // of its own.
    const std::vector<BadCode> cases = {
        {"a body character changed", Changed(static_cast<int>(firstDot) + 3, 'A'), SetReadFailure::Damaged},
        {"a checksum digit changed", Changed(-1, '0'), SetReadFailure::Damaged},
        {"a character added at the end", good + "a", SetReadFailure::Damaged},
        {"cut in the checksum", good.substr(0, good.size() - 3), SetReadFailure::Truncated},
        {"cut before the checksum", good.substr(0, lastDot + 1), SetReadFailure::Truncated},
        {"cut in the body", good.substr(0, firstDot + 6), SetReadFailure::Truncated},
        {"cut after the prefix", "KZSET1", SetReadFailure::Truncated},
        {"the prefix alone", "KZSET", SetReadFailure::Truncated},
        {"a newer format", "KZSET2." + good.substr(firstDot + 1), SetReadFailure::NewerFormat},
        {"a far newer format", "KZSET999999999.x.00000000", SetReadFailure::NewerFormat},
        {"no version digits", "KZSETx.abc.00000000", SetReadFailure::NotASet},
        {"format zero", "KZSET0.abc.00000000", SetReadFailure::NotASet},
        {"another program's text", "https://example.com/?set=1", SetReadFailure::NotASet},
        {"lower-case prefix", "kzset1" + good.substr(6), SetReadFailure::NotASet},
        {"empty", "", SetReadFailure::NotASet},
        {"a path", "/etc/passwd", SetReadFailure::NotASet},
        {"too long", "KZSET1." + std::string(patchset::kMaxCodeChars, 'A') + ".00000000", SetReadFailure::TooLarge},
        {"sealed body that is not base64url", Sealed("KZSET1.ab*c"), SetReadFailure::Invalid},
        {"sealed body that does not unpack", Sealed("KZSET1.AAAAAAAA"), SetReadFailure::Invalid},
        {"a body that unpacks past every bound", SealedPacked(std::string(8 << 20, '\0')), SetReadFailure::TooLarge},
        {"a count past the bound", SealedPacked(std::string("\xd1\x0f", 2)), SetReadFailure::TooLarge},
        {"a patch cut short", SealedPacked(std::string("\x01\xeb\x07\x00\x05" "ab", 7)), SetReadFailure::Invalid},
        {"bytes after the last patch", SealedPacked(std::string("\x00\x00", 2)), SetReadFailure::Invalid},
        {"an unknown flag", SealedPacked(std::string("\x01\xeb\x07\x02\x00\x00", 6)), SetReadFailure::Invalid},
        {"an id twice", SealedPacked(std::string("\x02\x05\x00\x00\x00\x05\x00\x00\x00", 9)), SetReadFailure::Invalid},
    };
    for (const BadCode& c : cases) {
        // Filled beforehand so that the check for an empty set below proves the decoder cleared
        // it; a fresh set would be empty anyway.
        PatchSet set = Sample();
        SetReadError error;
        EXPECT_FALSE(DecodeShareCode(c.code, set, error)) << c.what;
        EXPECT_EQ(error.failure, c.failure) << c.what << ": " << SetReadErrorText(error);
        EXPECT_TRUE(set.patches.empty()) << c.what << ": nothing of a refused code is taken";
        // Each refusal also needs words for the user, apart from the error text printed above.
        EXPECT_FALSE(SetReadErrorWords(error).empty()) << c.what;
    }
}

TEST(SetFile, RoundTripsAndIsTheDocumentedForm) {
    const std::string text = WritePatchSetFile(Sample());
    // These searches fix the spelling down to the blank after each colon, and the longer one also
    // the order of a patch's members and its place on a single line. A change of layout fails here
    // even if the reader would still take the file.
    EXPECT_NE(text.find("\"kzdnfbox\": \"patch-set\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"format\": 1"), std::string::npos) << text;
    EXPECT_NE(text.find("{\"id\": 1003, \"name\": \"简约界面\", \"version\": \"1.0.1003\", \"pinned\": false}"),
              std::string::npos)
        << text;
    for (const PatchSet& set : {Sample(), FiftyPatches(), PatchSet()}) {
        PatchSet read;
        SetReadError error;
        ASSERT_TRUE(ReadPatchSetFile(WritePatchSetFile(set), read, error)) << SetReadErrorText(error);
        EXPECT_EQ(read, set);
    }
    // A later program may add members; a reader of this format takes the rest.
    PatchSet read;
    SetReadError error;
    ASSERT_TRUE(ReadPatchSetFile(R"({"kzdnfbox":"patch-set","format":1,"by":"x","patches":[{"id":5,"layer":2}]})",
                                 read, error));
    ASSERT_EQ(read.patches.size(), 1u);
    // The unknown members "by" and "layer" are passed over, and the absent name, version and pin
    // become empty, empty and false. Only the id is required of a patch.
    EXPECT_EQ(read.patches[0], (SetPatch{5, "", "", false}));
}

struct BadFile {
    const char* what;
    // A std::string and not a char pointer, because the binary row contains zero bytes that would
    // end a C string early.
    std::string text;
    SetReadFailure failure;
};

std::string WithPatches(const std::string& patches) {
    // Everything around the list is sound, so a refusal can only come from the patches. The text
    // is pasted in without escaping, which lets a row pass broken JSON on purpose.
    return R"({"kzdnfbox": "patch-set", "format": 1, "patches": [)" + patches + "]}";
}

TEST(SetFile, FilesThatAreNotSoundSetsAreRefusedWithTheirCause) {
    const std::string good = WritePatchSetFile(Sample());
    std::string many;
    // The ids count up from 1 without repeats, so each entry is valid and the number of patches,
    // one above the bound, is the only thing wrong.
    for (size_t i = 1; i <= patchset::kMaxPatches + 1; ++i) many += (i > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(i) + "}";
    // Text that stops early is Truncated, while a syntax error in mid-text is Invalid. Without the
    // right marker it is NotASet; with the marker, a missing or mistyped member is Invalid. The id
    // 4294967296 is 2^32 and would become 0 if narrowed to 32 bits before the range check. The
    // last row is an empty set followed by blanks, which JSON permits, so only its size can refuse
    // it.
    const std::vector<BadFile> cases = {
        {"cut short", good.substr(0, good.size() / 2), SetReadFailure::Truncated},
        {"cut before the last brace", good.substr(0, good.rfind('}')), SetReadFailure::Truncated},
        {"broken in the middle", WithPatches("{\"id\": 1,, }"), SetReadFailure::Invalid},
        {"other JSON", R"({"code": 200, "data": []})", SetReadFailure::NotASet},
        {"another marker", R"({"kzdnfbox": "selection", "format": 1, "patches": []})", SetReadFailure::NotASet},
        {"a JSON list", "[1, 2, 3]", SetReadFailure::NotASet},
        {"plain text", "1003,1004\n", SetReadFailure::NotASet},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), SetReadFailure::NotASet},
        {"a newer format", R"({"kzdnfbox": "patch-set", "format": 2, "patches": []})", SetReadFailure::NewerFormat},
        {"no format", R"({"kzdnfbox": "patch-set", "patches": []})", SetReadFailure::Invalid},
        {"format as text", R"({"kzdnfbox": "patch-set", "format": "1", "patches": []})", SetReadFailure::Invalid},
        {"no patches", R"({"kzdnfbox": "patch-set", "format": 1})", SetReadFailure::Invalid},
        {"a patch without id", WithPatches(R"({"name": "x"})"), SetReadFailure::Invalid},
        {"an id as text", WithPatches(R"({"id": "1003"})"), SetReadFailure::Invalid},
        {"a fractional id", WithPatches(R"({"id": 10.5})"), SetReadFailure::Invalid},
        {"id zero", WithPatches(R"({"id": 0})"), SetReadFailure::Invalid},
        {"an id past 32 bits", WithPatches(R"({"id": 4294967296})"), SetReadFailure::Invalid},
        {"an id twice", WithPatches(R"({"id": 7}, {"id": 7})"), SetReadFailure::Invalid},
        {"a name that is a number", WithPatches(R"({"id": 7, "name": 7})"), SetReadFailure::Invalid},
        {"pinned as text", WithPatches(R"({"id": 7, "pinned": "yes"})"), SetReadFailure::Invalid},
        {"a control character", WithPatches(R"({"id": 7, "name": "a\u001bb"})"), SetReadFailure::Invalid},
        {"a long name", WithPatches(R"({"id": 7, "name": ")" + std::string(patchset::kMaxNameBytes + 1, 'n') + "\"}"),
         SetReadFailure::Invalid},
        {"too many patches", WithPatches(many), SetReadFailure::TooLarge},
        {"too large", WithPatches("") + std::string(patchset::kMaxFileBytes, ' '), SetReadFailure::TooLarge},
    };
    for (const BadFile& c : cases) {
        // Starts with patches in it, as in the share code test, so that the reader has to empty it
        // on failure.
        PatchSet set = Sample();
        SetReadError error;
        EXPECT_FALSE(ReadPatchSetFile(c.text, set, error)) << c.what;
        EXPECT_EQ(error.failure, c.failure) << c.what << ": " << SetReadErrorText(error);
        EXPECT_TRUE(set.patches.empty()) << c.what;
    }
}

// The import's argument: a code is read as a code and never opened, even when
// a file of that name exists; anything else is a file, read within bounds.
TEST(SetInput, ACodeIsNeverAPathAndAFileIsReadWithinBounds) {
    testsupport::TempDir dir;
    const std::string code = EncodeShareCode(Sample());
    // The code can serve as a file name unchanged because its characters include no slash.
    const std::filesystem::path codeNamedFile = dir / code;
    testsupport::WriteFile(codeNamedFile, WritePatchSetFile(FiftyPatches()));
    PatchSet set;
    SetReadError error;
    ASSERT_TRUE(ReadPatchSetInput(code, set, error)) << SetReadErrorText(error);
    EXPECT_EQ(set, Sample());

    testsupport::WriteFile(dir / "set.json", WritePatchSetFile(FiftyPatches()));
    ASSERT_TRUE(ReadPatchSetInput((dir / "set.json").string(), set, error)) << SetReadErrorText(error);
    EXPECT_EQ(set, FiftyPatches());
    // A file may hold a share code in place of the JSON form, and the newline an editor leaves at
    // its end does no harm.
    testsupport::WriteFile(dir / "code.txt", code + "\n");
    ASSERT_TRUE(ReadPatchSetInput((dir / "code.txt").string(), set, error)) << SetReadErrorText(error);
    EXPECT_EQ(set, Sample());

    // Opening a fifo for reading normally blocks until a writer appears, and none ever does here.
    // The reader must refuse it without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // One byte over the bound. The content is only blanks, yet the expected cause is the size and
    // not a missing set.
    testsupport::WriteFile(dir / "big.json", std::string(patchset::kMaxFileBytes + 1, ' '));
    const std::vector<std::pair<std::string, SetReadFailure>> bad = {
        {(dir / "none.json").string(), SetReadFailure::Unreadable},
        {(dir / "fifo").string(), SetReadFailure::Unreadable},
        {dir.path().string(), SetReadFailure::Unreadable},
        {(dir / "big.json").string(), SetReadFailure::TooLarge},
    };
    for (const auto& [path, failure] : bad) {
        EXPECT_FALSE(ReadPatchSetInput(path, set, error)) << path;
        EXPECT_EQ(error.failure, failure) << path << ": " << SetReadErrorText(error);
        // The text has to name the path, so that a user can tell which input was refused.
        EXPECT_NE(SetReadErrorText(error).find(path), std::string::npos) << SetReadErrorText(error);
    }
}

}  // namespace
