/*
 * Edits to a settings file must touch only the lines of the keys being set. The first two tests
 * work on text in memory through Set, Text and LineOf; the last goes through Save, which checks
 * all values before it writes the file. Edited text is also read back through Settings, so the
 * editor and the reader have to agree on which line counts.
 */
#include "platform/SettingsFileEditor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Settings.h"
#include "support/TempDir.h"

using platform::Settings;
using platform::SettingsFileEditor;
using testsupport::TempDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

TEST(SettingsFileEditor, ChangesOnlyTheEditedKeysAndKeepsEverythingElseInPlace) {
    // Each row gives the text before, the edits in order and the exact text after. In an existing
    // line the indent, the key and the "=" stay, and what follows becomes one space and the new
    // value: "  reports=true   " turns into "  reports= no". A key without a line is added at the
    // end, after a newline if the last line lacks one.
    struct Row {
        const char* name;
        const char* before;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* after;
    } rows[] = {
        {"empty file", "", {{"reports", "false"}}, "reports = false\n"},
        {"comments, blanks, unknown and bad lines stay",
         "# my box\n\nfoo = bar\nnot a setting line\n  reports=true   \n# end\n",
         {{"reports", "no"}},
         "# my box\n\nfoo = bar\nnot a setting line\n  reports= no\n# end\n"},
        {"a key set twice: the last line, which the reader keeps, changes",
         "game_dir = /a\nreports = true\ngame_dir = /b\n", {{"game_dir", "/c"}},
         "game_dir = /a\nreports = true\ngame_dir = /c\n"},
        {"a commented-out key is not the key", "# ca_file = /old.pem\n", {{"ca_file", "/new.pem"}},
         "# ca_file = /old.pem\nca_file = /new.pem\n"},
        {"no newline at the end", "reports = true", {{"deploy_to_game", "true"}},
         "reports = true\ndeploy_to_game = true\n"},
        {"CRLF lines keep their CR", "reports = true\r\ncodepage = CP936\r\n", {{"reports", "0"}},
         "reports = 0\r\ncodepage = CP936\r\n"},
        {"an emptied value", "game_dir = /games/dnf\n", {{"game_dir", ""}}, "game_dir = \n"},
        {"several keys, order of the file kept",
         "catalogue_url = https://a.test\n# x\nca_file = /a.pem\n",
         {{"ca_file", "/b.pem"}, {"catalogue_url", "https://b.test"}, {"reports", "1"}},
         "catalogue_url = https://b.test\n# x\nca_file = /b.pem\nreports = 1\n"},
        {"a value with '=' and '#'", "signing_key = A\n", {{"signing_key", "B=C#D"}}, "signing_key = B=C#D\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SettingsFileEditor editor(row.before);
        for (const auto& [key, value] : row.edits) EXPECT_TRUE(editor.Set(key, value));
        EXPECT_EQ(editor.Text(), row.after);
        // The reader sees the new values.
        TempDir dir;
        WriteFile(dir / "kzdnfbox.conf", editor.Text());
        Settings s = Settings::Defaults();
        std::string error;
        // The result is not checked, because the row with unknown and bad lines makes it false
        // although the edited values still apply.
        s.ApplyFile(dir / "kzdnfbox.conf", error);
        for (const auto& [key, value] : row.edits) EXPECT_EQ(*s.Field(key), value) << key;
    }
}

TEST(SettingsFileEditor, RefusesUnknownKeysAndValuesThatWouldMakeNewLines) {
    SettingsFileEditor editor("reports = true\n");
    EXPECT_FALSE(editor.Set("colour", "red"));
    // Written as it stands, this value would put a second setting on a line of its own.
    EXPECT_FALSE(editor.Set("game_dir", "/a\ncatalogue_url = https://evil.test"));
    EXPECT_FALSE(editor.Set("game_dir", "/a\rb"));
    // The length 4 keeps the NUL and the "b" in the value; without it the string would end at "/a"
    // and be accepted.
    EXPECT_FALSE(editor.Set("game_dir", std::string("/a\0b", 4)));
    // A refused Set leaves the text exactly as it was.
    EXPECT_EQ(editor.Text(), "reports = true\n");
    EXPECT_EQ(editor.LineOf("reports"), 1);
    // Lines count from 1, so 0 is free to mean that the key has no line.
    EXPECT_EQ(editor.LineOf("game_dir"), 0);
}

TEST(SettingsFileEditor, SaveChecksEveryValueFirstAndWritesNothingOnARefusal) {
    TempDir dir;
    const auto file = dir / "kzdnfbox.conf";
    const std::string original = "# keep me\nunknown_key = 1\ncatalogue_url = https://old.test\n";
    WriteFile(file, original);
    struct Row {
        const char* key;
        const char* value;
    } refused[] = {{"catalogue_url", "http://plain.test"}, {"reports", "yes please"},
                   {"deploy_to_game", "maybe"},            {"codepage", "BOGUS"},
                   {"no_such_key", "1"},                   {"game_dir", "/a\nreports = false"}};
    for (const Row& row : refused) {
        SCOPED_TRACE(row.key);
        std::vector<std::string> problems;
        // The valid ca_file edit comes first in the list, so a Save that wrote as it went would
        // leave a trace of it in the file.
        EXPECT_FALSE(SettingsFileEditor::Save(file, {{"ca_file", "/etc/ca.pem"}, {row.key, row.value}}, problems));
        EXPECT_FALSE(problems.empty());
        EXPECT_EQ(ReadFile(file), original);
    }

    std::vector<std::string> problems;
    // The old file contains an unknown key, which does not block the save and is kept in place.
    // catalogue_url is changed where it stands, and reports is added at the end.
    ASSERT_TRUE(SettingsFileEditor::Save(file, {{"catalogue_url", "https://new.test:9443"}, {"reports", "false"}},
                                         problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(ReadFile(file), "# keep me\nunknown_key = 1\ncatalogue_url = https://new.test:9443\nreports = false\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it may hold the signing key

    // A missing file is made, with its folder; a folder in the file's place is refused.
    problems.clear();
    EXPECT_TRUE(SettingsFileEditor::Save(dir / "new" / "kzdnfbox.conf", {{"game_dir", "/g"}}, problems));
    EXPECT_EQ(ReadFile(dir / "new" / "kzdnfbox.conf"), "game_dir = /g\n");
    std::filesystem::create_directories(dir / "folder.conf");
    EXPECT_FALSE(SettingsFileEditor::Save(dir / "folder.conf", {{"game_dir", "/g"}}, problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.back().find("not a regular file"), std::string::npos) << problems.back();
}

}  // namespace
