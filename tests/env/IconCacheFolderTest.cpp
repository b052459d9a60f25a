// The icon folder's bound on real files: the icons shown longest ago go first.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "env/CIconFolder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class IconFolderTest : public ::testing::Test {
protected:
    // A file of `bytes` bytes shown `minutesAgo` minutes ago.
    fs::path Icon(const std::string& name, size_t bytes, int minutesAgo) {
        const fs::path file = dir / name;
        testsupport::WriteFile(file, std::string(bytes, 'i'));
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
        return file;
    }
    std::set<std::string> Held() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
        return names;
    }
    testsupport::TempDir dir;
};

TEST_F(IconFolderTest, PastItsLimitTheIconsShownLongestAgoGoFirst) {
    struct Row {
        const char* what;
        uint64_t limit;
        std::set<std::string> keep;
        std::set<std::string> held;
    };
    const std::vector<Row> rows = {
        {"within the limit nothing goes", 1000, {}, {"a.png", "b.png", "c.png", "d.png", "new.png", "x.png.part"}},
        // 500 bytes against 300: down to 270, the oldest first.
        {"the oldest go", 300, {}, {"d.png", "new.png", "x.png.part"}},
        {"a kept icon stays however old", 300, {"a.png"}, {"a.png", "new.png", "x.png.part"}},
        {"a limit below one icon leaves only what is kept", 50, {"c.png"}, {"c.png", "x.png.part"}},
    };
    for (const Row& row : rows) {
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
        Icon("a.png", 100, 40);
        Icon("b.png", 100, 30);
        Icon("c.png", 100, 20);
        Icon("d.png", 100, 10);
        Icon("x.png.part", 400, 50);  // a download on its way: neither counted nor dropped
        CIconFolder folder(row.limit);
        folder.Added(dir.path(), Icon("new.png", 100, 0), row.keep);
        EXPECT_EQ(Held(), row.held) << row.what;
    }
}

TEST_F(IconFolderTest, ShowingAnIconMakesItTheLastToGoAndTheCountIsKeptUp) {
    const fs::path oldest = Icon("a.png", 100, 40);
    Icon("b.png", 100, 30);
    Icon("c.png", 100, 20);
    CIconFolder::Touch(oldest);
    CIconFolder folder(450);
    folder.Added(dir.path(), Icon("d.png", 100, 0), {});
    EXPECT_EQ(Held().size(), 4u) << "400 bytes within 450";
    // Counted from then on: the next arrival passes the limit without a new look at the folder.
    folder.Added(dir.path(), Icon("e.png", 100, 0), {});
    EXPECT_EQ(Held(), (std::set<std::string>{"a.png", "c.png", "d.png", "e.png"})) << "b was shown longest ago";
}

}  // namespace
