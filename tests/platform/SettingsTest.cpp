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
    EXPECT_EQ(s.catalogue_url.rfind("https://", 0), 0u);
    EXPECT_NE(s.catalogue_url.back(), '/');
}

TEST(Settings, FileThenEnvironment) {
    TempDir dir;
    WriteFile(dir / "kzdnfbox.conf",
              "# comment\n\n catalogue_url = https://example.test \ncodepage=CP936\nsigning_key = ABC\n");
    Settings s = Settings::Defaults();
    std::string error;
    ASSERT_TRUE(s.ApplyFile(dir / "kzdnfbox.conf", error)) << error;
    EXPECT_EQ(s.catalogue_url, "https://example.test");
    EXPECT_EQ(s.codepage, "CP936");

    std::map<std::string, std::string> env = {{"KZDNFBOX_CODEPAGE", "UTF-8"},
                                              {"KZDNFBOX_CA_FILE", "/tmp/ca.pem"}};
    s.ApplyEnvironment([&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(s.codepage, "UTF-8");
    EXPECT_EQ(s.ca_file, "/tmp/ca.pem");
    EXPECT_EQ(s.catalogue_url, "https://example.test");
    EXPECT_EQ(s.signing_key, "ABC");
}

TEST(Settings, MalformedFileNamesFileAndLineAndKeepsDefaults) {
    struct Row {
        const char* content;
        const char* line;
    };
    const Row rows[] = {
        {"codepage = CP936\nsigning_key SECRETKEY\n", ":2: "},
        {"codepage = CP936\n\nno_such_key = 1\n", ":3: "},
    };
    for (const auto& row : rows) {
        TempDir dir;
        WriteFile(dir / "kzdnfbox.conf", row.content);
        Settings s = Settings::Defaults();
        std::string error;
        EXPECT_FALSE(s.ApplyFile(dir / "kzdnfbox.conf", error));
        EXPECT_NE(error.find((dir / "kzdnfbox.conf").string() + row.line), std::string::npos) << error;
        EXPECT_EQ(error.find("SECRETKEY"), std::string::npos) << "a value must never be quoted";
        EXPECT_TRUE(s.codepage.empty()) << "nothing of a bad file applies";
    }
}

TEST(Settings, AFileThatIsNotARegularFileOrTooLargeIsRefusedLikeAMalformedOne) {
    namespace fs = std::filesystem;
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* cause;
    };
    const Row rows[] = {
        {"a FIFO with no writer", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }, "not a regular file"},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "not a regular file"},
        {"over 1 MB",
         [](const fs::path& file) {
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
        EXPECT_EQ(error, file.string() + ": " + row.cause) << row.what;
        EXPECT_TRUE(s.codepage.empty()) << row.what;
    }
}

TEST(Settings, MissingFileChangesNothing) {
    Settings s = Settings::Defaults();
    std::string error;
    EXPECT_TRUE(s.ApplyFile("/nonexistent/kzdnfbox.conf", error));
    EXPECT_EQ(s.catalogue_url, Settings::Defaults().catalogue_url);
}

}  // namespace
