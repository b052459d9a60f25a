// The service program itself: prints where it listens, serves, stops on a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "service/HttpsCall.h"
#include "service/JsonCheck.h"
#include "service/StateFolder.h"
#include "support/TempDir.h"

// Runs the service executable as a child process and checks it from outside, by its printed lines,
// its HTTPS answers and its exit status. ServiceProcess puts the child's standard output on a
// pipe; WaitFor reads it up to a wanted line, and Stop sends a signal and collects the exit
// status. The tests ask for port 0, so the system picks a free port and the printed line is how
// they learn it. That same line tells them the child is ready for requests. All children use one
// state folder, prepared once for the suite.
extern char** environ;

namespace servicetest {
namespace {

// A child process whose standard output is read line by line.
class ServiceProcess {
public:
    // A failed pipe leaves m_out null and a failed spawn leaves m_pid at -1. WaitFor then returns
    // "" and the destructor skips what was not set up.
    explicit ServiceProcess(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), KZ_SERVICE_EXE);
        std::vector<char*> argv;
        // The array points into the strings of args, so args must not change from here until the
        // spawn. That is why the program name is inserted first: inserting moves the strings.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // On failure the pid variable has no defined value, so it is set back to -1.
        if (posix_spawn(&m_pid, KZ_SERVICE_EXE, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end. While it stays open, fgets never sees
        // the end of output, and WaitFor would block forever on a child that exits without the
        // wanted line.
        close(fds[1]);
        // From here m_out owns the read end, and fclose closes both.
        m_out = fdopen(fds[0], "r");
    }
    // Also covers a test left early by a failed ASSERT: the child is killed and reaped. After a
    // successful Stop m_pid is -1, so a process id the system may have given to another process is
    // not signalled.
    ~ServiceProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out) fclose(m_out);
    }
    // Reads lines until one matches `pattern`; the first group, or "" at the end of output.
    std::string WaitFor(const std::string& pattern) {
        std::regex re(pattern);
        char line[4096];
        while (m_out && fgets(line, sizeof line, m_out)) {
            // Lines read here are gone from the pipe and are not searched again, so callers must
            // wait for patterns in the order they are printed: catalogue first, then gamepath.
            m_output += line;
            std::cmatch match;
            // The match points into line, so the text is copied out before the buffer goes away.
            if (std::regex_search(line, match, re)) return match.size() > 1 ? match[1].str() : match[0].str();
        }
        return {};
    }
    // Sends `signal` and returns the exit status (-1 when it did not exit in time).
    int Stop(int signal) {
        kill(m_pid, signal);
        // 500 tries with 10 ms between them wait about five seconds. With WNOHANG waitpid returns
        // 0 while the child still runs.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                // A child killed by the signal gives 128 plus its number, for example 143 for
                // SIGTERM (15). A result of 0 thus proves that the service caught the signal and
                // exited normally.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // m_pid stays set here, so the destructor still kills and reaps the child.
        return -1;
    }
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    std::string m_output;
};

class ServiceProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<testsupport::TempDir>();
        std::string error;
        ASSERT_TRUE(service::StateFolder{s_dir->path() / "state"}.Prepare(0, error)) << error;
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::string State() { return (s_dir->path() / "state").string(); }
    static inline std::unique_ptr<testsupport::TempDir> s_dir;
};

TEST_F(ServiceProcessTest, PrintsItsPortsServesAndStopsCleanlyOnEachSignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        ServiceProcess process({"serve", "--state", State(), "--port", "0", "--gamepath-port", "0"});
        const std::string port = process.WaitFor("catalogue https://localhost:([0-9]+)");
        ASSERT_FALSE(port.empty()) << process.output();
        const std::string gamePort = process.WaitFor("gamepath https://localhost:([0-9]+)");
        ASSERT_FALSE(gamePort.empty()) << process.output();

        HttpsRequest request;
        request.caFile = service::StateFolder{State()}.caFile().string();
        request.url = "https://localhost:" + port + "/front/gameInfo/list";
        request.post = true;
        EXPECT_EQ(JsonDoc(Fetch(request).body).Code(), 200);
        request.url = "https://localhost:" + gamePort + "/queryGamePath.htm?callback=JsonpCallBack&GameId=11256";
        request.post = false;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(Fetch(request).body.rfind("JsonpCallBack(", 0), 0u);

        EXPECT_EQ(process.Stop(signal), 0) << "signal " << signal;
    }
}

TEST_F(ServiceProcessTest, FaultFlagsAndTheControlEndpointWork) {
    ServiceProcess process({"serve", "--state", State(), "--port", "0", "--gamepath-port", "-1", "--control",
                            "--fault", "error500@/front/gameInfo/list"});
    const std::string port = process.WaitFor("catalogue https://localhost:([0-9]+)");
    ASSERT_FALSE(port.empty()) << process.output();
    HttpsRequest request;
    request.caFile = service::StateFolder{State()}.caFile().string();
    request.post = true;
    request.url = "https://localhost:" + port + "/front/gameInfo/list";
    EXPECT_EQ(Fetch(request).status, 500);

    HttpsRequest control = request;
    control.url = "https://localhost:" + port + "/_control/fault";
    control.body = "fault=badjson@/front/tag/list";
    EXPECT_EQ(Fetch(control).status, 200);
    control.body = "fault=bogus";
    EXPECT_EQ(Fetch(control).status, 400);
    request.url = "https://localhost:" + port + "/front/tag/list";
    // The refused "bogus" spec left the fault set before it in force.
    EXPECT_FALSE(JsonDoc(Fetch(request).body));

    control.url = "https://localhost:" + port + "/_control/clear";
    EXPECT_EQ(Fetch(control).status, 200);
    EXPECT_EQ(JsonDoc(Fetch(request).body).Code(), 200);
    EXPECT_EQ(process.Stop(SIGTERM), 0);
}

TEST_F(ServiceProcessTest, RefusesToStartWithoutDataOrOnABusyPort) {
    ServiceProcess first({"serve", "--state", State(), "--port", "0", "--gamepath-port", "-1"});
    const std::string port = first.WaitFor("catalogue https://localhost:([0-9]+)");
    ASSERT_FALSE(port.empty());
    ServiceProcess busy({"serve", "--state", State(), "--port", port, "--gamepath-port", "-1"});
    EXPECT_EQ(busy.WaitFor("listening"), "");
    // Signal 0 delivers nothing, so Stop merely waits for the child to exit by itself, and the 1
    // is the program's own failure status.
    EXPECT_EQ(busy.Stop(0), 1);
    ServiceProcess empty({"serve", "--data", s_dir->path().string() + "/nothing", "--cert", "x", "--key", "y"});
    EXPECT_EQ(empty.WaitFor("listening"), "");
    EXPECT_EQ(empty.Stop(0), 1);
    // The first service kept the port through the rival's attempt and still stops normally.
    EXPECT_EQ(first.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace servicetest
