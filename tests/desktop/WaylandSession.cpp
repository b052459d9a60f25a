/*
 * Starts a headless sway in a temporary folder and drives it by running command-line tools. Start
 * writes the config, launches sway, polls the runtime folder until both socket paths are known,
 * then starts a helper that stays up to hold the pointer. Queries go through Sway to swaymsg and
 * are parsed with cJSON, while input, tokens and screenshots go to the Wayland socket; both routes
 * end in Run, where a non-zero exit becomes nullopt. Nothing but Start sets the socket paths, so
 * the other calls need a successful Start first.
 */
#include "WaylandSession.h"

#include <cjson/cJSON.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "DesktopSession.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCompositorUser = "kzdnfbox-desktop";

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The user sway runs as when we are root; made when missing.
const passwd* CompositorUser() {
    // getpwnam returns static storage that a later lookup may overwrite, so callers use the entry
    // at once and don't keep it.
    if (const passwd* user = ::getpwnam(kCompositorUser)) return user;
    // The exit status is ignored because the second lookup decides: null means the user still does
    // not exist.
    std::system((std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + kCompositorUser +
                 " >/dev/null 2>&1")
                    .c_str());
    return ::getpwnam(kCompositorUser);
}

// Position 0 0 puts the output's corner at the layout's origin, so layout and output coordinates
// agree. With 1920 and 1080 the first line reads "output HEADLESS-1 mode 1920x1080 position 0 0".
std::string SwayConfig(int width, int height) {
    return "output HEADLESS-1 mode " + std::to_string(width) + "x" + std::to_string(height) +
           " position 0 0\n"
           "xwayland disable\n"
           "default_border none\n"
           "default_floating_border none\n"
           // A launcher's token brings a window forward (sway's default only marks it urgent).
           "focus_on_window_activation focus\n";
}

// A file that cannot be opened reads as empty text, so a missing log only shortens an error
// message.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A null node, a missing key and a value of another type all give "", so callers can chain lookups
// without checks.
std::string StringOf(const cJSON* node, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(node, key);
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : "";
}

// A missing number reads as 0 and cannot be told from a real 0.
int IntOf(const cJSON* node, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(node, key);
    return cJSON_IsNumber(item) ? item->valueint : 0;
}

// Depth first, a parent before its children. The workspace name is passed by value, so a name set
// in one branch reaches its descendants but not its siblings.
void WalkTree(const cJSON* node, std::string workspace, std::vector<SwayWindow>& out) {
    const std::string type = StringOf(node, "type");
    if (type == "workspace") workspace = StringOf(node, "name");
    // Containers that only group others have the type "con" too; the pid marks a real window.
    // Groups are not listed but are still descended into.
    if ((type == "con" || type == "floating_con") && cJSON_GetObjectItemCaseSensitive(node, "pid")) {
        SwayWindow w;
        w.id = IntOf(node, "id");
        w.pid = IntOf(node, "pid");
        w.title = StringOf(node, "name");
        const cJSON* rect = cJSON_GetObjectItemCaseSensitive(node, "rect");
        w.x = IntOf(rect, "x"), w.y = IntOf(rect, "y"), w.width = IntOf(rect, "width"), w.height = IntOf(rect, "height");
        w.focused = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(node, "focused"));
        w.fullscreen = IntOf(node, "fullscreen_mode") != 0;
        w.floating = type == "floating_con";
        w.workspace = workspace;
        out.push_back(w);
    }
    // sway keeps floating windows in a list apart from the tiled ones; without the second key they
    // would never be found.
    for (const char* key : {"nodes", "floating_nodes"}) {
        const cJSON* children = cJSON_GetObjectItemCaseSensitive(node, key);
        const cJSON* child = nullptr;
        cJSON_ArrayForEach(child, children) WalkTree(child, workspace, out);
    }
}

}  // namespace

WaylandSession::WaylandSession() = default;

// Returns the first obstacle found. As root the last check can create the compositor's user, so
// asking may change the system.
std::string WaylandSession::WhyUnavailable() {
    for (const char* program : {"sway", "swaymsg", "wtype", "grim"})
        if (!OnPath(program)) return std::string(program) + " is not installed (scripts/setup installs it)";
    if (std::string(KZ_WAYLAND_HELPER).empty()) return "kz-wayland-helper was not built (no wayland-client)";
    if (!fs::exists(std::string(KZ_QT_PLUGIN_DIR) + "/platforms/libqwayland-generic.so"))
        return "Qt's wayland platform plugin is missing (qt6-wayland)";
    if (::geteuid() == 0 && !CompositorUser())
        return std::string("sway does not run as root and the user ") + kCompositorUser + " cannot be made";
    return {};
}

// Each failure sets m_error and yields false through the comma operator. What was already started
// or created stays until Stop, which the destructor also calls.
bool WaylandSession::Start(int width, int height) {
    m_width = width, m_height = height;
    char pattern[] = "/tmp/kzdnfbox-wayland-XXXXXX";
    if (!::mkdtemp(pattern)) return m_error = "no folder for the session", false;
    // mkdtemp creates the folder with mode 0700. Mode 0711 lets the compositor's user pass through
    // to paths it knows without listing the folder.
    m_dir = pattern;
    ::chmod(m_dir.c_str(), 0711);
    m_runtime = m_dir / "runtime";
    fs::create_directories(m_runtime);
    ::chmod(m_runtime.c_str(), 0700);
    std::ofstream(m_dir / "sway.conf") << SwayConfig(width, height);
    ::chmod((m_dir / "sway.conf").c_str(), 0644);

    std::vector<std::string> argv{"sway", "-c", (m_dir / "sway.conf").string()};
    if (::geteuid() == 0) {
        const passwd* user = CompositorUser();
        if (!user) return m_error = "no user for sway", false;
        // The runtime folder has mode 0700, so sway can create its sockets there only as its
        // owner; root still gets in.
        if (::chown(m_runtime.c_str(), user->pw_uid, user->pw_gid) != 0) return m_error = "chown of the runtime", false;
        // setpriv goes in front of the sway command, drops the ids and root's supplementary
        // groups, then executes sway.
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                                   "--regid=" + std::to_string(user->pw_gid), "--clear-groups"});
    }
    m_sway.SetOwnProcessGroup(true);
    if (!m_sway.Start(argv,
                      {{"XDG_RUNTIME_DIR", m_runtime.string()},
                       {"HOME", m_runtime.string()},
                       {"WLR_BACKENDS", "headless"},
                       {"WLR_LIBINPUT_NO_DEVICES", "1"},
                       {"WLR_RENDERER", "pixman"},
                       {"WAYLAND_DISPLAY", ""},
                       {"DISPLAY", ""},
                       {"SWAYSOCK", ""}},
                      -1, (m_dir / "sway.log").string()))
        return m_error = "sway does not start", false;
    // Up once its sockets are there and it answers.
    bool up = WaitUntil([this] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_runtime, ec)) {
            const std::string name = entry.path().filename().string();
            // Takes "wayland-1" but not "wayland-1.lock", the lock file beside the socket.
            if (name.rfind("wayland-", 0) == 0 && entry.path().extension() != ".lock") m_wayland = entry.path();
            if (name.rfind("sway-ipc.", 0) == 0) m_ipc = entry.path();
        }
        // A socket file can exist before sway answers, so an output with a real size is required
        // as well.
        return !m_wayland.empty() && !m_ipc.empty() && OutputSize().has_value();
    });
    if (!up) return m_error = "sway did not come up: " + ReadAll(m_dir / "sway.log"), false;
    if (!m_pointer.Start({KZ_WAYLAND_HELPER}, {{"WAYLAND_DISPLAY", WaylandDisplay()}}, -1,
                         (m_dir / "pointer.log").string()))
        return m_error = "kz-wayland-helper does not start", false;
    // The seat has a pointer once the device is there (capability bit 1).
    bool pointer = WaitUntil([this] {
        auto seats = Sway("-t get_seats");
        // This matches swaymsg's printed text, spacing included, and a mask of the pointer alone;
        // with a keyboard as well it would read 3.
        return seats && seats->find("\"capabilities\": 1") != std::string::npos;
    });
    if (!pointer) return m_error = "no pointer: " + ReadAll(m_dir / "pointer.log"), false;
    return true;
}

// The pointer's helper is a client of sway, so it stops first, and the folder goes once both are
// stopped. Clearing m_dir makes a repeated call skip the removal.
void WaylandSession::Stop() {
    m_pointer.Stop();
    m_sway.Stop();
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        m_dir.clear();
    }
}

std::optional<std::string> WaylandSession::Run(const std::string& commandLine) const {
    FILE* pipe = ::popen((commandLine + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // pclose waits for the command to end. Success without output gives an empty string, not
    // nullopt, which is why has_value() serves as the success test.
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

// The arguments reach the shell unquoted, so several words work, and a caller must quote special
// characters itself.
std::optional<std::string> WaylandSession::Sway(const std::string& arguments) const {
    if (m_ipc.empty()) return std::nullopt;
    return Run("swaymsg -s '" + m_ipc.string() + "' " + arguments);
}

// An empty list means either no windows or a failed query. The entries own their strings, so they
// outlive the JSON tree.
std::vector<SwayWindow> WaylandSession::Windows() const {
    std::vector<SwayWindow> windows;
    auto tree = Sway("-t get_tree");
    if (!tree) return windows;
    cJSON* root = cJSON_Parse(tree->c_str());
    if (root) WalkTree(root, {}, windows);
    cJSON_Delete(root);
    return windows;
}

// Every call fetches a fresh tree; the first exact title match wins.
std::optional<SwayWindow> WaylandSession::Window(const std::string& title) const {
    for (const SwayWindow& w : Windows())
        if (w.title == title) return w;
    return std::nullopt;
}

std::string WaylandSession::FocusedWorkspace() const {
    auto list = Sway("-t get_workspaces");
    if (!list) return {};
    cJSON* root = cJSON_Parse(list->c_str());
    std::string name;
    const cJSON* ws = nullptr;
    cJSON_ArrayForEach(ws, root) if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(ws, "focused"))) name =
        StringOf(ws, "name");
    cJSON_Delete(root);
    return name;
}

// Reads the first output only. The size is logical: a 1920x1080 mode at scale 2 gives 960x540.
std::optional<std::pair<int, int>> WaylandSession::OutputSize() const {
    auto list = Sway("-t get_outputs");
    if (!list) return std::nullopt;
    cJSON* root = cJSON_Parse(list->c_str());
    std::optional<std::pair<int, int>> size;
    const cJSON* output = cJSON_GetArrayItem(root, 0);
    if (const cJSON* rect = output ? cJSON_GetObjectItemCaseSensitive(output, "rect") : nullptr)
        if (IntOf(rect, "width") > 0) size = std::make_pair(IntOf(rect, "width"), IntOf(rect, "height"));
    cJSON_Delete(root);
    return size;
}

bool WaylandSession::Helper(const std::string& arguments) const {
    // Asked anew for each action because the scale can change during a session, and the helper is
    // told the layout size its positions refer to.
    auto size = OutputSize();
    const std::string layout = size ? std::to_string(size->first) + "x" + std::to_string(size->second) : "1920x1080";
    return Run("WAYLAND_DISPLAY='" + WaylandDisplay() + "' KZ_LAYOUT_SIZE=" + layout + " '" + KZ_WAYLAND_HELPER +
               "' " + arguments)
        .has_value();
}

// True means the helper exited with 0, not that a window has reacted; callers wait for the effect.
bool WaylandSession::MoveTo(int x, int y) const { return Helper("move " + std::to_string(x) + " " + std::to_string(y)); }

bool WaylandSession::Click(int x, int y) const { return Helper("click " + std::to_string(x) + " " + std::to_string(y)); }

bool WaylandSession::DoubleClick(int x, int y) const {
    return Helper("double " + std::to_string(x) + " " + std::to_string(y));
}

// Both points are absolute layout positions, not a start and a distance.
bool WaylandSession::Drag(int x, int y, int toX, int toY) const {
    return Helper("drag " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(toX) + " " +
                  std::to_string(toY));
}

bool WaylandSession::Key(const std::string& name) const {
    // The pause lets the focused client take the new keyboard before the key.
    return Run("WAYLAND_DISPLAY='" + WaylandDisplay() + "' wtype -s 400 -k " + name).has_value();
}

std::string WaylandSession::NewActivationToken() const {
    auto out = Run("WAYLAND_DISPLAY='" + WaylandDisplay() + "' '" + KZ_WAYLAND_HELPER + "' token");
    std::string token = out.value_or("");
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
    // Empty when the helper failed. The line ending is stripped so that the token can go into an
    // environment variable as it is.
    return token;
}

std::string WaylandSession::Pixels(int x, int y, int width, int height) const {
    // grim's geometry format: x 810, y 528, width 300 and height 24 become "810,528 300x24".
    const std::string area = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                             std::to_string(height);
    // The pipeline's status is that of identify, the last command. A failure gives "", so check
    // for that before using a signature as a baseline.
    return Run("WAYLAND_DISPLAY='" + WaylandDisplay() + "' grim -g '" + area + "' -t ppm - | identify -format '%#' -")
        .value_or("");
}

bool WaylandSession::SaveScreenshot(const fs::path& file) const {
    // Throws when the folder cannot be created, whereas a failing grim only returns false.
    fs::create_directories(file.parent_path());
    return Run("WAYLAND_DISPLAY='" + WaylandDisplay() + "' grim '" + file.string() + "'").has_value();
}
