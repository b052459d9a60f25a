// The two launcher files the game search reads: Lutris's game YAML (game.prefix)
// and Steam's libraryfolders.vdf.
#include <gtest/gtest.h>

#include "env/ReadLutrisPrefix.h"
#include "env/ReadSteamLibraries.h"

namespace {

// Feeds launcher file texts held in memory to the two readers and compares what comes back, so no
// file or installed launcher is needed. Both readers share one contract: a bool result, an output
// argument, and an error text that is empty exactly when the call succeeds. A text that parses but
// lacks the wanted key counts as success with an empty result, while malformed text is a failure.
// Outputs start with stale content to show that the call replaces them.
TEST(LauncherFilesTest, LutrisGamePrefix) {
    struct Row {
        const char* text;
        bool ok;
        const char* prefix;
    } rows[] = {
        {"game:\n  exe: /g/DNF.exe\n  prefix: /home/me/Games/dnf\nwine:\n  version: lutris-7\n", true, "/home/me/Games/dnf"},
        {"name: DNF\ngame:\n    prefix: '/p/it''s here'  \nsystem: {}\n", true, "/p/it's here"},
        {"game:\r\n  prefix: \"/p/q\\\"x\"\r\n", true, "/p/q\"x"},
        {"game:\n  prefix: /p/a # the bottle\n", true, "/p/a"},
        {"game:\n  prefix:    ~/Games/x\n", true, "~/Games/x"},
        {"---\n# comment\ngame:\n  args: -x\n", true, ""},                   // no prefix
        {"game:\n  prefix: ~\n", true, ""},                                   // null
        {"wine:\n  prefix: /not/the/game\ngame:\n  exe: x\n", true, ""},      // another section's key
        {"game:\n  options:\n    prefix: /nested\n  exe: x\n", true, ""},     // not game's own key
        {"game:\n  - prefix: /list\n", true, ""},
        {"", true, ""},
        {"game:\n\tprefix: /p\n", false, ""},                                 // tab indent
        {"this is not yaml\n", false, ""},
        {"game:\n  prefix: '/p/open\n", false, ""},
    };
    for (const Row& row : rows) {
        // The stale value must disappear on failure too: the rows with ok false expect an empty
        // prefix, so a caller never sees a path left from an earlier call.
        std::string prefix = "stale", error;
        EXPECT_EQ(ReadLutrisPrefix(row.text, prefix, error), row.ok) << row.text;
        EXPECT_EQ(prefix, row.prefix) << row.text;
        EXPECT_EQ(error.empty(), row.ok) << row.text;
    }
    std::string prefix, error;
    // The length is passed explicitly because a string_view made from a plain literal would end at
    // the embedded NUL. The 20 bytes are 6 for the first line, 10 up to the path, 2 for "/p", the
    // NUL and the "x"; the last newline is left out.
    EXPECT_FALSE(ReadLutrisPrefix(std::string_view("game:\n  prefix: /p\0x\n", 20), prefix, error));
    EXPECT_NE(error.find("NUL"), std::string::npos);
}

TEST(LauncherFilesTest, SteamLibraryFolders) {
    struct Row {
        const char* text;
        bool ok;
        // Paths are expected in the order of the file, since the vectors are compared element by
        // element.
        std::vector<std::string> paths;
    } rows[] = {
        {R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/me/.local/share/Steam"
		"label"		""
		"apps" { "228980" "0" }
	}
	"1" { "label" "x" "path" "/mnt/games/Steam Library" }
})",
         true, {"/home/me/.local/share/Steam", "/mnt/games/Steam Library"}},
        {"\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n\t\"ContentStatsID\"\t\"-1\"\n\t\"1\"\t\"/mnt/old\"\n}\n",
         true, {"/mnt/old"}},                                                      // the older form
        {"// comment\n\"libraryfolders\" { \"0\" { \"path\" \"/a\\\\b\" } }", true, {"/a\\b"}},
        {"\"libraryfolders\" { }", true, {}},
        {"\"other\" { \"0\" { \"path\" \"/x\" } }", true, {}},
        {"", true, {}},
        {"\"libraryfolders\" { \"0\" { \"path\" \"/a\" }", false, {}},             // unclosed brace
        {"\"libraryfolders\" { \"0\" { \"path\" \"/a } }", false, {}},             // unclosed quote
        {"\"libraryfolders\" } ", false, {}},
        {"\"libraryfolders\" { \"0\" }", false, {}},                               // key without value
    };
    for (const Row& row : rows) {
        std::vector<std::string> paths = {"stale"};
        std::string error;
        EXPECT_EQ(ReadSteamLibraries(row.text, paths, error), row.ok) << row.text;
        // On failure the content of paths is left open, unlike the prefix above, which must be
        // empty. Callers have to look at the result before they use the list.
        if (row.ok) {
            EXPECT_EQ(paths, row.paths) << row.text;
        }
        EXPECT_EQ(error.empty(), row.ok) << row.text;
    }
    std::vector<std::string> paths;
    std::string error;
    std::string nested;
    // Forty blocks are opened and then closed again, so the braces balance and only the nesting
    // depth is left to complain about. The check for "deep" in the error tells this refusal from
    // an unclosed brace.
    for (int i = 0; i < 40; ++i) nested += "\"k\" { ";
    for (int i = 0; i < 40; ++i) nested += "} ";
    EXPECT_FALSE(ReadSteamLibraries(nested, paths, error));
    EXPECT_NE(error.find("deep"), std::string::npos);
}

}  // namespace
