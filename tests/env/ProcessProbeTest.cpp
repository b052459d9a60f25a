// IsProcessRunning against processes this test starts: copies of sleep under
// the names the game's process can have.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "env/IsProcessRunning.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// A running copy of sleep at `binary`, started with `argv0`; killed at the end.
class SleepingProcess {
public:
    SleepingProcess(const fs::path& binary, const std::string& argv0) {
        fs::copy_file("/bin/sleep", binary, fs::copy_options::overwrite_existing);
        fs::permissions(binary, fs::perms::owner_all);
        std::string first = argv0, seconds = "60";
        char* argv[] = {first.data(), seconds.data(), nullptr};
        if (posix_spawn(&m_pid, binary.c_str(), nullptr, nullptr, argv, environ) != 0) m_pid = 0;
    }
    ~SleepingProcess() { Stop(); }
    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};

// Names unique to this run, so that other programs on the machine do not interfere.
std::string Unique(const std::string& stem) { return stem + std::to_string(::getpid()) + ".exe"; }

// Waits until the exec has replaced the forked image (argv and comm are then set).
bool EventuallyRunning(const std::u16string& name) {
    for (int i = 0; i < 200; ++i) {
        if (IsProcessRunning(name)) return true;
        ::usleep(10000);
    }
    return false;
}

}  // namespace

TEST(IsProcessRunningTest, FindsAProcessByItsExactName) {
    testsupport::TempDir dir;
    const std::string name = Unique("Kz");
    const std::u16string wide = platform::Utf8ToWide(name);
    SleepingProcess process(dir / name, (dir / name).string());
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(EventuallyRunning(wide));

    std::string lower = name;
    lower[0] = 'k';
    EXPECT_FALSE(IsProcessRunning(platform::Utf8ToWide(lower))) << "letter case matters";
    EXPECT_FALSE(IsProcessRunning(wide.substr(0, wide.size() - 4))) << "no prefix match";
    EXPECT_FALSE(IsProcessRunning(u"x" + wide)) << "no suffix match";
    EXPECT_FALSE(IsProcessRunning(u""));

    process.Stop();
    EXPECT_FALSE(IsProcessRunning(wide));
}

TEST(IsProcessRunningTest, FindsTheGameProcessName) {
    testsupport::TempDir dir;
    SleepingProcess process(dir / "DNF.exe", "DNF.exe");
    ASSERT_TRUE(process.started());
    EXPECT_TRUE(EventuallyRunning(u"DNF.exe"));
}

TEST(IsProcessRunningTest, ReadsWindowsCommandsAndComm) {
    testsupport::TempDir dir;
    // Under Wine argv[0] is a Windows path: its last "\" component is the name.
    const std::string wineName = Unique("Wine");
    SleepingProcess wine(dir / "wine-loader", "C:\\Games\\DNF\\" + wineName);
    // A process that changed its argv[0] is still found by its comm.
    const std::string commName = Unique("C");  // comm holds at most 15 characters
    SleepingProcess renamed(dir / commName, "something-else");
    ASSERT_TRUE(wine.started());
    ASSERT_TRUE(renamed.started());
    EXPECT_TRUE(EventuallyRunning(platform::Utf8ToWide(wineName)));
    EXPECT_TRUE(EventuallyRunning(platform::Utf8ToWide(commName)));
    EXPECT_FALSE(IsProcessRunning(u"C:\\Games\\DNF\\" + platform::Utf8ToWide(wineName)));
}

// Processes that end while the walk reads their files: a read that fails then
// (the process is gone) is no match, never a failure of the walk. A shell
// starts short-lived processes for two seconds while the walk runs on.
TEST(IsProcessRunningTest, ProcessesEndingDuringTheWalkAreNoFailure) {
    std::string shell = "sh", flag = "-c",
                script = "end=$(($(date +%s) + 2)); while [ $(date +%s) -lt $end ]; do :; done";
    char* argv[] = {shell.data(), flag.data(), script.data(), nullptr};
    pid_t churn = 0;
    ASSERT_EQ(posix_spawnp(&churn, "sh", nullptr, nullptr, argv, environ), 0);
    struct Reaper {
        pid_t& pid;
        ~Reaper() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{churn};
    const std::u16string absent = platform::Utf8ToWide(Unique("nobody"));
    int walks = 0;
    while (::waitpid(churn, nullptr, WNOHANG) == 0) {
        EXPECT_FALSE(IsProcessRunning(absent));
        ++walks;
    }
    churn = 0;  // reaped
    EXPECT_GT(walks, 0);
}
