/*
 * Checks how settings are gathered from a file and then the environment, and how each rejected
 * line or value ends up in `problems`. Most cases start from Settings::Defaults(), write a small
 * file into a temporary folder and call ApplyFile. That call judges only the file itself, the form
 * of a line and its key; a wrong value passes it and is caught by CheckValues, which therefore has
 * to run after the sources are applied. Source() tells where a value came from: file and line,
 * environment variable, or "built-in". The process-wide settings behind Get and Set are touched by
 * the last case alone, which puts them back.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "platform/DebugOutput.h"
#include "support/TempDir.h"

using platform::Settings;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

TEST(Settings, DefaultsHaveNoSigningKey) {
    Settings s = Settings::Defaults();
    EXPECT_TRUE(s.signing_key.empty());
    // rfind with start position 0 can match only at index 0, so this is a "starts with" test; the
    // message prefixes further down are checked the same way.
    EXPECT_EQ(s.catalogue_url.rfind("https://", 0), 0u);
    EXPECT_NE(s.catalogue_url.back(), '/');
}

TEST(Settings, FileThenEnvironment) {
    TempDir dir;
    // Covers a comment, an empty line, and "=" with and without blanks around it. The blank before
    // catalogue_url and the one after its value must both be trimmed, or the comparison below
    // fails.
    WriteFile(dir / "kzdnfbox.conf",
              "# comment\n\n catalogue_url = https://example.test \ncodepage=CP936\nsigning_key = ABC\n");
    Settings s = Settings::Defaults();
    std::string error;
    ASSERT_TRUE(s.ApplyFile(dir / "kzdnfbox.conf", error)) << error;
    EXPECT_EQ(s.catalogue_url, "https://example.test");
    EXPECT_EQ(s.codepage, "CP936");

    // codepage is set by both sources, ca_file only here and catalogue_url only in the file, so
    // the expectations show that the environment wins per key and leaves the others alone.
    std::map<std::string, std::string> env = {{"KZDNFBOX_CODEPAGE", "UTF-8"},
                                              {"KZDNFBOX_CA_FILE", "/tmp/ca.pem"}};
    s.ApplyEnvironment([&](const char* name) -> const char* {
        auto it = env.find(name);
        // A null pointer stands for a variable that is not set; the value applied earlier then
        // stays.
        return it == env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(s.codepage, "UTF-8");
    EXPECT_EQ(s.ca_file, "/tmp/ca.pem");
    EXPECT_EQ(s.catalogue_url, "https://example.test");
    EXPECT_EQ(s.signing_key, "ABC");
}

// A bad line is named with its file and line and skipped; the lines around it apply.
TEST(Settings, ABadLineIsNamedWithItsLineAndSkippedAndTheRestApplies) {
    struct Row {
        const char* badLine;
        const char* cause;
    };
    // Each bad line carries SECRETKEY where a value could stand, so one search below shows that no
    // message repeats it. Keys are case-sensitive, hence "Codepage" is unknown, and a section
    // header counts as a line without "=".
    const Row rows[] = {
        {"signing_key SECRETKEY", "expected \"key = value\""},
        {"no_such_key = SECRETKEY", "unknown setting \"no_such_key\""},
        {"Codepage = SECRETKEY", "unknown setting \"Codepage\""},
        {"= SECRETKEY", "unknown setting \"\""},
        {"[section] SECRETKEY", "expected \"key = value\""},
    };
    for (const auto& row : rows) {
        TempDir dir;
        const std::string file = (dir / "kzdnfbox.conf").string();
        WriteFile(dir / "kzdnfbox.conf", std::string("codepage = CP936\n\n") + row.badLine +
                                             "\n# comment\ncatalogue_url = https://example.test\n");
        Settings s = Settings::Defaults();
        std::string error;
        // False means that something was wrong, not that nothing was applied: the good lines have
        // taken effect all the same.
        EXPECT_FALSE(s.ApplyFile(dir / "kzdnfbox.conf", error)) << row.badLine;
        const std::string expected = file + ":3: " + row.cause + "; the line is skipped";
        EXPECT_EQ(error, expected);
        EXPECT_EQ(s.problems, std::vector<std::string>{expected});
        EXPECT_EQ(error.find("SECRETKEY"), std::string::npos) << "a value must never be quoted";
        EXPECT_EQ(s.codepage, "CP936") << "the line before still applies";
        EXPECT_EQ(s.catalogue_url, "https://example.test") << "the line after still applies";
        EXPECT_EQ(s.Source("codepage"), file + ":1");
        EXPECT_EQ(s.Source("catalogue_url"), file + ":5");
    }
}

TEST(Settings, EveryBadLineOfAFileIsNamed) {
    TempDir dir;
    const std::string file = (dir / "kzdnfbox.conf").string();
    WriteFile(dir / "kzdnfbox.conf", "nonsense\ncodepage = CP936\ncatalog_url = https://example.test\n");
    Settings s = Settings::Defaults();
    std::string error;
    EXPECT_FALSE(s.ApplyFile(dir / "kzdnfbox.conf", error));
    ASSERT_EQ(s.problems.size(), 2u);
    EXPECT_EQ(s.problems[0].rfind(file + ":1: ", 0), 0u) << s.problems[0];
    EXPECT_EQ(s.problems[1].rfind(file + ":3: ", 0), 0u) << s.problems[1];
    // `error` holds all messages of the call, joined by a line break with none at the end.
    EXPECT_EQ(error, s.problems[0] + "\n" + s.problems[1]);
    EXPECT_EQ(s.codepage, "CP936");
}

// A value of the wrong form is named with where it came from and the built-in
// value takes its place; the other values stay.
TEST(Settings, ABadValueIsNamedWithItsSourceAndTheBuiltInValueIsUsed) {
    struct Row {
        const char* key;
        const char* value;
        const char* shown;  // how the message quotes it
    };
    // The rows cover words, numbers, code pages and addresses. `shown` is the value in quotes
    // except for group_url, where the user name and password of the address must come out as ***.
    const Row rows[] = {
        {"codepage", "BOGUS", "\"BOGUS\""},
        {"codepage", "UTF-16", "\"UTF-16\""},  // iconv knows it, but it does not keep ASCII
        {"deploy_to_game", "yes please", "\"yes please\""},
        {"deploy_to_game", "2", "\"2\""},
        {"reports", "of", "\"of\""},
        {"catalogue_url", "http://example.test", "\"http://example.test\""},
        {"catalogue_url", "https://", "\"https://\""},
        {"gamepath_url", "example.test:9198", "\"example.test:9198\""},
        {"group_url", "ftp://user:pw@example.test/g", "\"ftp://***@example.test/g\""},
        {"tutorial_url", "javascript:alert(1)", "\"javascript:alert(1)\""},
        {"product_url", "file:///etc/passwd", "\"file:///etc/passwd\""},
        {"max_answer_mb", "0", "\"0\""},
        {"max_package_mb", "-5", "\"-5\""},
        {"max_unpacked_mb", "1.5", "\"1.5\""},
        {"max_package_entries", "10k", "\"10k\""},
        {"cache_mb", "99999999999", "\"99999999999\""},
        {"icon_memory_mb", "0", "\"0\""},
        {"icon_folder_mb", "64MB", "\"64MB\""},
    };
    for (const auto& row : rows) {
        TempDir dir;
        const std::string file = (dir / "kzdnfbox.conf").string();
        WriteFile(dir / "kzdnfbox.conf",
                  std::string("thanks_text = kept\n") + row.key + " = " + row.value + "\n");
        Settings s = Settings::Defaults();
        std::string error;
        // The line is well formed and its key is known, so ApplyFile succeeds; only CheckValues
        // looks at the value.
        EXPECT_TRUE(s.ApplyFile(dir / "kzdnfbox.conf", error)) << error;
        s.CheckValues();
        ASSERT_EQ(s.problems.size(), 1u) << row.key << " = " << row.value;
        // For the first row the message has to begin with the file path and then `:2: codepage
        // "BOGUS" is not `.
        EXPECT_EQ(s.problems[0].rfind(file + ":2: " + row.key + " " + row.shown + " is not ", 0), 0u)
            << s.problems[0];
        EXPECT_NE(s.problems[0].find("; the built-in value is used"), std::string::npos) << s.problems[0];
        // Field() gives a pointer to the member for a key, and it is dereferenced unchecked here,
        // so a row may only use keys that Settings knows.
        EXPECT_EQ(*s.Field(row.key), *Settings::Defaults().Field(row.key)) << row.key;
        EXPECT_EQ(s.Source(row.key), "built-in");
        EXPECT_EQ(s.thanks_text, "kept");
    }
}

TEST(Settings, GoodValuesPassTheCheckUnchanged) {
    // Values at the edge of what is accepted. Sizes may be as low as 1, while 0 is refused above;
    // cache_mb takes 1073741824 but not 99999999999. Words, code page names and the URL scheme may
    // be in any case, and group_url may be empty.
    std::map<std::string, std::string> good = {
        {"codepage", "cp936"},           {"deploy_to_game", "YES"},      {"reports", "0"},
        {"catalogue_url", "HTTPS://a.test"}, {"gamepath_url", "https://a.test:9198"},
        {"group_url", ""},               {"max_answer_mb", "1"},         {"cache_mb", "1073741824"},
        {"signing_key", "not checked"},  {"game_dir", "/x"},            {"icon_memory_mb", "1"},
        {"icon_folder_mb", "4096"},
    };
    Settings s = Settings::Defaults();
    // The fields are written directly, without ApplyFile, so only the check itself is under test.
    for (const auto& [key, value] : good) *s.Field(key) = value;
    s.CheckValues();
    // gtest evaluates the streamed message only on failure, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(s.problems.empty()) << s.problems.front();
    for (const auto& [key, value] : good) EXPECT_EQ(*s.Field(key), value) << key;
}

TEST(Settings, ABadValueFromTheEnvironmentNamesTheVariable) {
    Settings s = Settings::Defaults();
    std::map<std::string, std::string> env = {{"KZDNFBOX_REPORTS", "maybe"}, {"KZDNFBOX_CODEPAGE", "CP936"}};
    s.ApplyEnvironment([&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
    s.CheckValues();
    ASSERT_EQ(s.problems.size(), 1u);
    // The variable takes the place of file and line, and the key still follows it, as in a message
    // about a file.
    EXPECT_EQ(s.problems[0].rfind("environment KZDNFBOX_REPORTS: reports \"maybe\" is not ", 0), 0u) << s.problems[0];
    EXPECT_TRUE(s.ReportsOn());
    EXPECT_EQ(s.Source("codepage"), "environment KZDNFBOX_CODEPAGE");
    EXPECT_EQ(s.Source("reports"), "built-in");
}

TEST(Settings, SwitchesReadTheUsualWordsInAnyCase) {
    struct Row {
        const char* text;
        bool parsed;
        bool value;
    };
    const Row rows[] = {{"true", true, true},  {"TRUE", true, true},  {"Yes", true, true},   {"1", true, true},
                        {"false", true, false}, {"No", true, false}, {"0", true, false},   {"", false, false},
                        {"on", true, true},     {"OFF", true, false}, {"Off", true, false},
                        {"onn", false, false},  {"yes please", false, false}, {" true", false, false}};
    for (const Row& row : rows) {
        // Starts as the opposite of the expected value, so a parse that reports success without
        // writing the result fails the row. For refused texts the content of `value` is left open.
        bool value = !row.value;
        EXPECT_EQ(Settings::ParseBoolean(row.text, value), row.parsed) << row.text;
        if (row.parsed) {
            EXPECT_EQ(value, row.value) << row.text;
        }
    }
    Settings s = Settings::Defaults();
    EXPECT_TRUE(s.ReportsOn()) << "reports are on by default";
    EXPECT_FALSE(s.DeployToGame()) << "deploy is off by default";
    s.reports = "no";
    s.deploy_to_game = "Yes";
    EXPECT_FALSE(s.ReportsOn());
    EXPECT_TRUE(s.DeployToGame());
    // ParseBoolean refuses an empty text, as the table shows, so ReportsOn has to fall back to its
    // default here.
    s.reports = "";
    EXPECT_TRUE(s.ReportsOn()) << "unset is the default";
}

TEST(Settings, AControlCharacterInAQuotedNameIsEscaped) {
    TempDir dir;
    // The file gets a real escape byte inside the key. The message must show it as the four
    // visible characters \x1b, so that printing it cannot control a terminal.
    WriteFile(dir / "kzdnfbox.conf", "bad\x1b[2Jkey = 1\n");
    Settings s = Settings::Defaults();
    std::string error;
    EXPECT_FALSE(s.ApplyFile(dir / "kzdnfbox.conf", error));
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
    EXPECT_NE(error.find("\"bad\\x1b[2Jkey\""), std::string::npos) << error;
}

TEST(Settings, AFileThatIsNotARegularFileOrTooLargeIsRefusedLikeAMalformedOne) {
    namespace fs = std::filesystem;
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* cause;
    };
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that does not
    // check the file type first would hang this test instead of failing it.
    const Row rows[] = {
        {"a FIFO with no writer", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }, "not a regular file"},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "not a regular file"},
        {"over 1 MB",
         [](const fs::path& file) {
             // A valid setting comes first and the file is then stretched to 1048577 bytes, one
             // over the limit. Had any of it been applied, codepage would not be empty below.
             WriteFile(file, "codepage = CP936\n");
             fs::resize_file(file, (uint64_t{1} << 20) + 1);
         },
         "too large (over 1 MB)"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        const fs::path file = dir / "kzdnfbox.conf";
        row.make(file);
        Settings s = Settings::Defaults();
        std::string error;
        EXPECT_FALSE(s.ApplyFile(file, error)) << row.what;
        // There is no line number, as the file is refused as a whole. The entry in `problems` adds
        // a suffix that `error` lacks, unlike for a bad line, where both are the same.
        EXPECT_EQ(error, file.string() + ": " + row.cause) << row.what;
        EXPECT_EQ(s.problems, std::vector<std::string>{error + "; the file is not used"}) << row.what;
        EXPECT_TRUE(s.codepage.empty()) << row.what;
    }
}

TEST(Settings, MissingFileChangesNothing) {
    Settings s = Settings::Defaults();
    std::string error;
    // A file that does not exist counts as success, whereas one that exists but cannot be used is
    // an error.
    EXPECT_TRUE(s.ApplyFile("/nonexistent/kzdnfbox.conf", error));
    EXPECT_EQ(s.catalogue_url, Settings::Defaults().catalogue_url);
}

TEST(Settings, AReferenceFromGetKeepsItsValuesWhenNewSettingsComeInForce) {
    // A copy, not a reference, so it can be put back at the end whatever is set in between.
    const Settings saved = Settings::Get();
    Settings first = Settings::Defaults();
    first.catalogue_url = "https://first.test";
    Settings::Set(first);
    // Has to stay a reference: a copy would pass even if Set overwrote or freed the object that
    // callers still hold.
    const Settings& held = Settings::Get();  // as a request on another thread holds it
    Settings second = Settings::Defaults();
    second.catalogue_url = "https://second.test";
    Settings::Set(second);
    EXPECT_EQ(held.catalogue_url, "https://first.test");
    EXPECT_EQ(Settings::Get().catalogue_url, "https://second.test");
    // Get and Set share one state for the whole process, so later tests would otherwise run with
    // second.test.
    Settings::Set(saved);
}

}  // namespace
