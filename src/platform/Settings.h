#pragma once
// The program's settings: built-in defaults, then the settings file, then
// environment variables (KZDNFBOX_<KEY>). The signing key is a secret: it is never
// printed, and no message about the settings quotes its value.
//
// Failures: a bad line of the file or a bad value never takes the other settings
// with it; each is named in `problems` with its place, and only it is dropped.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct Settings {
    std::string catalogue_url;  // HTTPS origin, no trailing "/"
    std::string gamepath_url;   // HTTPS origin of the game-path query
    std::string report_host;    // host[:port] of the reporting service
    std::string signing_key;    // report signing key; no built-in value
    std::string group_url;
    std::string tutorial_url;
    std::string product_url;
    std::string ca_file;        // CA bundle for TLS; empty = the system store
    std::string group_number;   // shown on the join button; empty = the layout's text
    std::string thanks_text;    // the title bar's thank-you line; empty = the layout's text
    std::string codepage;       // ANSI code page; empty = the locale's charset
    std::string wineprefix;     // empty = $WINEPREFIX, else ~/.wine
    std::string registry_file;  // empty = in the XDG config folder
    std::string game_dir;       // the game folder, named directly; empty = search
    std::string deploy_to_game; // "true": apply also places the NPK files into the game
    std::string reports;        // "true": usage reports are built and sent; "false": none, and no machine id
    // Bounds on what the outside world may cost (whole numbers; a bad value means the default).
    std::string max_answer_mb;       // a catalogue or game-path answer
    std::string max_package_mb;      // a package's download
    std::string max_unpacked_mb;     // a package's unpacked bytes
    std::string max_package_entries; // a package's zip entries
    std::string cache_mb;            // the answer cache on disk, its log included
    std::string icon_memory_mb;      // decoded icons beyond those on screen and selected
    std::string icon_folder_mb;      // the icon folder on disk
    std::string downloads_per_host;  // packages downloaded at once from one host

    // Where each value came from, by key: "<file>:<line>" or "environment
    // KZDNFBOX_<KEY>"; a key that is not here holds its built-in value.
    std::map<std::string, std::string> sources;
    // What was wrong with the settings, one message each, naming the file and
    // line or the variable; what was wrong is not used.
    std::vector<std::string> problems;

    static Settings Defaults();

    // "built-in", "<file>:<line>" or "environment KZDNFBOX_<KEY>".
    std::string Source(const std::string& key) const;

    // The switches; a value that is not a boolean counts as the built-in one.
    bool DeployToGame() const;
    bool ReportsOn() const;
    // true/on/yes/1 and false/off/no/0, in any letter case, as git and systemd
    // read their switches. False, with `value` unchanged, for anything else.
    static bool ParseBoolean(const std::string& text, bool& value);

    // The bounds in bytes (or entries), from the settings above.
    uint64_t MaxAnswerBytes() const;
    uint64_t MaxPackageBytes() const;
    uint64_t MaxUnpackedBytes() const;
    uint64_t MaxPackageEntries() const;
    uint64_t CacheBytes() const;
    uint64_t IconMemoryBytes() const;
    uint64_t IconFolderBytes() const;
    // 1..16; a bad value means the default, 4.
    int DownloadsPerHost() const;

    // Names of all keys, in the order of the table above.
    static const std::vector<std::string>& Keys();
    // The environment variable that overrides `key` ("KZDNFBOX_CA_FILE").
    static std::string EnvironmentName(const std::string& key);
    // Pointer to the member of `key`, or nullptr for an unknown key.
    std::string* Field(const std::string& key);

    // Applies a settings file. A missing file changes nothing and returns true.
    // A malformed line or an unknown key is skipped and the other lines apply;
    // the result is then false and `error` holds one message per skipped line,
    // naming the file and the line (also added to `problems`). A file that is
    // not a regular file, is over 1 MB or cannot be read changes nothing,
    // returns false and names its cause in `error`.
    bool ApplyFile(const std::filesystem::path& file, std::string& error);
    // Applies KZDNFBOX_<KEY> variables read through `getenv`.
    void ApplyEnvironment(const std::function<const char*(const char*)>& getenv);
    // Checks the values of a known form (code page, switches, addresses, limits):
    // a bad one is named in `problems` with its source and gets its built-in value.
    void CheckValues();

    // The settings file that is read: beside the executable, else in the
    // XDG config folder.
    static std::filesystem::path FilePath();

    // Loads defaults, file and environment and checks the values; each problem
    // is also written to the debug output.
    static Settings Load();

    // The process-wide settings: loaded on first use; the settings dialog and
    // tests replace them. A reference from Get keeps the values it had: Set
    // puts a new copy in force, so another thread's reading is never torn.
    static const Settings& Get();
    static void Set(const Settings& settings);
};

}  // namespace platform
