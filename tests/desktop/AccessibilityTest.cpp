// The real program on Xvfb with the desktop's accessibility bus (AT-SPI):
// its controls are found by role and name, and the browse-select-apply flow
// runs once by accessible actions and once by keys alone. A small Python
// script (pyatspi) does the looking and the driving; this test starts and
// ends every process around it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "AccessibilityBus.h"
#include "DesktopFixture.h"

namespace {

class AccessibilityTest : public DesktopTest {
protected:
    void TearDown() override {
        if (HasFailure()) std::cerr << "flow output:\n" << m_flowOutput << "\n";
        DesktopTest::TearDown();
        if (m_bus) {
            m_bus->Stop();
            EXPECT_FALSE(m_bus->AnyLeft()) << "a process of the accessibility bus is left";
        }
    }

    // The desktop, the buses and the program; the main window's id, or "".
    std::string StartWithBus(const DesktopOptions& screen = {}) {
        if (!StartDesktop(screen)) return {};
        m_bus = std::make_unique<AccessibilityBus>(m_dirs.path() / "bus");
        if (!m_bus->Start(m_desktop->Display())) {
            ADD_FAILURE() << m_bus->error();
            return {};
        }
        return StartProgram(m_bus->Environment());
    }

    // Runs the flow script in `mode`; its exit code (-1 when it did not end in time).
    int RunFlow(const std::vector<std::string>& args) {
        const fs::path log = m_dirs.path() / "flow.log";
        std::vector<std::string> argv{"/usr/bin/python3", KZ_A11Y_FLOW_SCRIPT};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::string> env = m_bus->Environment();
        env["DISPLAY"] = m_desktop->Display();
        env["PYTHONIOENCODING"] = "utf-8";
        ChildProcess flow;
        if (!flow.Start(argv, env, -1, log.string())) return -1;
        const int code = flow.Wait(45000);
        flow.Stop();
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        m_flowOutput = text.str();
        return code;
    }

    // The value of "RESULT key=value" in the script's output.
    std::string Result(const std::string& key) const {
        std::smatch m;
        if (std::regex_search(m_flowOutput, m, std::regex("RESULT " + key + "=([^\n]*)"))) return m[1];
        return {};
    }

    std::string Pid() const { return std::to_string(m_programs.front()->Pid()); }

    // The tree of the main window: every control that takes a click named, the main roles there.
    void ExpectEveryControlNamed() {
        ASSERT_EQ(RunFlow({"tree", Pid()}), 0);
        std::cout << m_flowOutput;
        EXPECT_EQ(Result("unnamed_actionable"), "") << "controls without a name";
        const std::string roles = Result("roles");
        for (const char* role : {"page tab list", "page tab", "list", "list item", "check box", "push button", "text"})
            EXPECT_NE(roles.find(std::string(role) + " "), std::string::npos) << "no " << role << " in: " << roles;
    }

    std::unique_ptr<AccessibilityBus> m_bus;
    std::string m_flowOutput;
};

// Every control that takes a click has a role and a name; the tree says so.
TEST_F(AccessibilityTest, EveryControlOfTheMainWindowHasARoleAndAName) {
    ASSERT_FALSE(StartWithBus().empty());
    ExpectEveryControlNamed();
}

// On a screen smaller than the window it is drawn at a smaller scale, through
// a view of its own; the bus still sees every control, and the flow runs.
TEST_F(AccessibilityTest, OnASmallScreenTheControlsAreOnTheBusAndTheFlowRuns) {
    DesktopOptions small;
    small.width = 1280;
    small.height = 720;
    ASSERT_FALSE(StartWithBus(small).empty());
    ExpectEveryControlNamed();
    ASSERT_EQ(RunFlow({"bus", Pid()}), 0);
    EXPECT_NE(Result("message").find("NPK"), std::string::npos) << Result("message");
}

TEST_F(AccessibilityTest, TheApplyFlowRunsThroughTheBus) {
    ASSERT_FALSE(StartWithBus().empty());
    ASSERT_EQ(RunFlow({"bus", Pid()}), 0);
    EXPECT_FALSE(Result("tile").empty());
    EXPECT_NE(Result("message").find("NPK"), std::string::npos) << Result("message");
}

TEST_F(AccessibilityTest, TheApplyFlowRunsByKeysAlone) {
    const std::string main = StartWithBus();
    ASSERT_FALSE(main.empty());
    ASSERT_EQ(RunFlow({"keys", Pid(), main}), 0);
    std::cout << "keys: " << Result("keys") << "\n";
    EXPECT_FALSE(Result("tile").empty());
    EXPECT_NE(Result("message").find("NPK"), std::string::npos) << Result("message");
}

}  // namespace
