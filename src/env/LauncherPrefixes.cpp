/*
 * Collects candidate Wine prefixes from the environment, fixed folders and launcher files.
 * AddLutris, AddBottles and AddProton feed one shared PrefixList, which drops absent folders and
 * duplicates, so the call order in LauncherPrefixes decides both the search order and the launcher
 * name a shared folder gets. A launcher file that fails costs only its own entries, and the search
 * goes on.
 */
#include "env/LauncherPrefixes.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "env/ReadLutrisPrefix.h"
#include "env/ReadSteamLibraries.h"
#include "platform/DebugOutput.h"
#include "platform/ReadLocalFile.h"

namespace fs = std::filesystem;

namespace {

// Launcher files are small (a Steam library list with every game is tens of
// KB); anything larger is not one.
constexpr uint64_t kMaxLauncherFile = uint64_t{1} << 20;

class PrefixList {
public:
    void Add(const std::string& launcher, const fs::path& folder) {
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec)) return;
        // The key resolves symbolic links, so a prefix reached through both ~/.steam/steam and
        // ~/.local/share/Steam counts once when one links to the other. The list keeps the folder
        // as it was spelled, not the key.
        fs::path key = fs::weakly_canonical(folder, ec);
        if (ec) key = folder.lexically_normal();
        if (!m_seen.insert(key).second) return;
        m_list.push_back({launcher, folder});
    }
    // Moves the list out, so it belongs after the last Add.
    std::vector<LauncherPrefix> Take() { return std::move(m_list); }

private:
    std::set<fs::path> m_seen;
    std::vector<LauncherPrefix> m_list;
};

std::vector<fs::path> Entries(const fs::path& folder, bool directories) {
    std::vector<fs::path> entries;
    std::error_code ec;
    // The error_code forms report instead of throwing: a missing or unreadable folder ends the
    // loop at once and gives an empty result.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // Files: anything but a folder, so that a FIFO or a dangling link in a
        // launcher's folder is named when it is skipped.
        if (it->is_directory(typeError) == directories) entries.push_back(it->path());
    }
    // Directory order is unspecified; sorting keeps the search order, and so the prefix chosen,
    // the same from run to run.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Empty when the file was read, else why not.
std::string ReadSmallFile(const fs::path& file, std::string& text) {
    platform::LocalFileRead read = platform::ReadLocalFile(file, kMaxLauncherFile, text);
    if (read == platform::LocalFileRead::kOk) return {};
    std::string cause = platform::LocalFileReadCause(read);
    // The shift turns bytes into megabytes: 1 << 20 becomes 1, printed as " (over 1 MB)".
    if (read == platform::LocalFileRead::kTooLarge) cause += " (over " + std::to_string(kMaxLauncherFile >> 20) + " MB)";
    return cause;
}

void SkipBroken(const fs::path& file, const std::string& why) {
    platform::OutputDebugStringA("launcher file skipped: " + file.string() + ": " + why);
}

// "~/x" and "$HOME/x" as Lutris writes them.
fs::path ExpandHome(const std::string& path, const fs::path& home) {
    // With home /home/me, "~/x" loses two characters and "$HOME/x" six, both giving /home/me/x.
    // The slash has to go too, since joining an absolute path would replace home. Other forms,
    // such as "~other/x", stay unchanged.
    if (path == "~") return home;
    if (path.rfind("~/", 0) == 0) return home / path.substr(2);
    if (path.rfind("$HOME/", 0) == 0) return home / path.substr(6);
    return path;
}

void AddLutris(PrefixList& list, const fs::path& home) {
    for (const fs::path& folder : {home / ".config/lutris/games", home / ".local/share/lutris/games"})
        for (const fs::path& file : Entries(folder, false)) {
            std::string ext = file.extension().string();
            if (ext != ".yml" && ext != ".yaml") continue;
            std::string text, prefix, error;
            if (std::string why = ReadSmallFile(file, text); !why.empty()) {
                SkipBroken(file, why);
                continue;
            }
            if (!ReadLutrisPrefix(text, prefix, error)) {
                SkipBroken(file, error);
                continue;
            }
            fs::path path = ExpandHome(prefix, home);
            // An empty prefix, which a game file without the key gives, and a path that is still
            // relative are dropped here without a log line.
            if (path.is_absolute()) list.Add("Lutris", path);
        }
    for (const fs::path& folder : Entries(home / "Games", true)) list.Add("Lutris", folder);
}

void AddBottles(PrefixList& list, const fs::path& home) {
    for (const fs::path& root :
         {home / ".local/share/bottles/bottles", home / ".var/app/com.usebottles.bottles/data/bottles/bottles"})
        for (const fs::path& bottle : Entries(root, true)) list.Add("Bottles", bottle);
}

std::vector<fs::path> SteamLibraries(const fs::path& root) {
    std::vector<fs::path> libraries = {root};
    fs::path file = root / "steamapps" / "libraryfolders.vdf";
    std::error_code ec;
    // A Steam root without the list file is no error, so it returns before the read would log it.
    if (!fs::exists(file, ec)) return libraries;
    std::string text, error;
    std::vector<std::string> paths;
    if (std::string why = ReadSmallFile(file, text); !why.empty()) {
        SkipBroken(file, why);
    } else if (!ReadSteamLibraries(text, paths, error)) {
        SkipBroken(file, error);
    } else {
        for (const std::string& path : paths)
            if (fs::path(path).is_absolute()) libraries.emplace_back(path);
    }
    return libraries;
}

void AddProton(PrefixList& list, const fs::path& home) {
    for (const fs::path& root :
         {home / ".steam/steam", home / ".local/share/Steam", home / ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        // The list file may name the root again; PrefixList drops such repeats.
        for (const fs::path& library : SteamLibraries(root))
            for (const fs::path& game : Entries(library / "steamapps" / "compatdata", true))
                list.Add("Proton", game / "pfx");
    }
}

}  // namespace

std::vector<LauncherPrefix> LauncherPrefixes(const fs::path& home, const std::string& winePrefixVariable) {
    PrefixList list;
    if (!winePrefixVariable.empty()) list.Add("WINEPREFIX", winePrefixVariable);
    if (!home.empty()) {
        list.Add("Wine", home / ".wine");
        AddLutris(list, home);
        AddBottles(list, home);
        AddProton(list, home);
        for (const fs::path& prefix : Entries(home / ".PlayOnLinux" / "wineprefix", true)) list.Add("PlayOnLinux", prefix);
    }
    return list.Take();
}

std::vector<LauncherPrefix> LauncherPrefixes() {
    const char* home = std::getenv("HOME");
    const char* prefix = std::getenv("WINEPREFIX");
    // An unset variable comes as a null pointer, which a string or path cannot be built from; the
    // empty value used instead switches that source off.
    return LauncherPrefixes(home ? fs::path(home) : fs::path(), prefix ? prefix : "");
}
