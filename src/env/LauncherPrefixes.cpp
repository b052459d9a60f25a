#include "env/LauncherPrefixes.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "env/ReadLutrisPrefix.h"
#include "env/ReadSteamLibraries.h"
#include "platform/DebugOutput.h"

namespace fs = std::filesystem;

namespace {

// Launcher files are small; anything larger is not one.
constexpr std::uintmax_t kMaxLauncherFile = 1 << 20;

class PrefixList {
public:
    void Add(const std::string& launcher, const fs::path& folder) {
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec)) return;
        fs::path key = fs::weakly_canonical(folder, ec);
        if (ec) key = folder.lexically_normal();
        if (!m_seen.insert(key).second) return;
        m_list.push_back({launcher, folder});
    }
    std::vector<LauncherPrefix> Take() { return std::move(m_list); }

private:
    std::set<fs::path> m_seen;
    std::vector<LauncherPrefix> m_list;
};

std::vector<fs::path> Entries(const fs::path& folder, bool directories) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (directories ? it->is_directory(typeError) : it->is_regular_file(typeError)) entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool ReadSmallFile(const fs::path& file, std::string& text) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxLauncherFile) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void SkipBroken(const fs::path& file, const std::string& why) {
    platform::OutputDebugStringA("launcher file skipped: " + file.string() + ": " + why);
}

// "~/x" and "$HOME/x" as Lutris writes them.
fs::path ExpandHome(const std::string& path, const fs::path& home) {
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
            if (!ReadSmallFile(file, text)) {
                SkipBroken(file, "cannot be read");
                continue;
            }
            if (!ReadLutrisPrefix(text, prefix, error)) {
                SkipBroken(file, error);
                continue;
            }
            fs::path path = ExpandHome(prefix, home);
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
    if (!fs::exists(file, ec)) return libraries;
    std::string text, error;
    std::vector<std::string> paths;
    if (!ReadSmallFile(file, text)) {
        SkipBroken(file, "cannot be read");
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
    return LauncherPrefixes(home ? fs::path(home) : fs::path(), prefix ? prefix : "");
}
