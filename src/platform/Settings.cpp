#include "platform/Settings.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/DebugOutput.h"
#include "platform/ProgramDir.h"
#include "platform/ReadLocalFile.h"
#include "platform/RedactUrl.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

std::mutex g_lock;
// The settings in force. Set puts a new copy in force and keeps the earlier
// ones: a reference that another thread took from Get stays valid and
// unchanged while the settings dialog saves (a few copies per run).
const Settings* g_current = nullptr;
std::vector<std::unique_ptr<const Settings>> g_kept;

void PutInForce(const Settings& settings) {
    g_kept.push_back(std::make_unique<const Settings>(settings));
    g_current = g_kept.back().get();
    SetAnsiCodePage(settings.codepage);
}

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// The catalogue of 10,000 tools is about 3 MB: an answer of 64 MB is broken or hostile.
constexpr uint64_t kDefaultMaxAnswerMb = 64;
// Packages are a few MB to a few hundred; 2 GB leaves room for the largest NPK sets.
constexpr uint64_t kDefaultMaxPackageMb = 2048;
constexpr uint64_t kDefaultMaxUnpackedMb = 8192;
constexpr uint64_t kDefaultMaxPackageEntries = 10000;
// Tens of catalogues of 10,000 tools with their pages; small beside the package store.
constexpr uint64_t kDefaultCacheMb = 256;
// A few pages of tile-sized pictures; about 1.2 MB a page.
constexpr uint64_t kDefaultIconMemoryMb = 4;
constexpr uint64_t kDefaultIconFolderMb = 64;
constexpr int kDefaultDownloadsPerHost = 4;
constexpr uint64_t kMostDownloadsPerHost = 16;
// The settings file holds a few lines; one this large is not a settings file.
constexpr uint64_t kMaxSettingsFileBytes = uint64_t{1} << 20;
// Beyond this many MB a value is a typo, and the shift to bytes must not overflow.
constexpr uint64_t kLargestMb = uint64_t{1} << 30;

// A whole number from 1 to kLargestMb, else `fallback`.
uint64_t PositiveNumber(const std::string& text, uint64_t fallback) {
    if (text.empty() || text.size() > 10) return fallback;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fallback;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value == 0 || value > kLargestMb ? fallback : value;
}

bool IsPositiveNumber(const std::string& text) { return PositiveNumber(text, 0) != 0; }

bool IsDownloadWidth(const std::string& text) {
    const uint64_t width = PositiveNumber(text, 0);
    return width >= 1 && width <= kMostDownloadsPerHost;
}

std::string Folded(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A value as a message may show it: control characters escaped, and cut short,
// so that a stray binary line cannot flood or steer the terminal.
std::string Quoted(const std::string& value) {
    constexpr size_t kShown = 80;
    std::string text = "\"";
    for (size_t i = 0; i < value.size() && i < kShown; ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c == 0x7F) {
            static constexpr char kDigits[] = "0123456789abcdef";
            text += "\\x";
            text += kDigits[c >> 4];
            text += kDigits[c & 0x0F];
        } else {
            text += static_cast<char>(c);
        }
    }
    if (value.size() > kShown) text += "...";
    return text + "\"";
}

// An https address with something after the scheme; the scheme's case is free.
bool IsHttpsUrl(const std::string& value) {
    constexpr std::string_view kScheme = "https://";
    return value.size() > kScheme.size() && Folded(value.substr(0, kScheme.size())) == kScheme;
}

bool IsBoolean(const std::string& value) {
    bool ignored = false;
    return Settings::ParseBoolean(value, ignored);
}

struct ValueRule {
    const char* key;
    bool (*valid)(const std::string&);
    const char* expected;  // what the value should have been
    bool isUrl;            // shown through RedactUrl
};

const ValueRule kValueRules[] = {
    {"catalogue_url", IsHttpsUrl, "an https:// address", true},
    {"gamepath_url", IsHttpsUrl, "an https:// address", true},
    {"group_url", IsHttpsUrl, "an https:// address", true},
    {"tutorial_url", IsHttpsUrl, "an https:// address", true},
    {"product_url", IsHttpsUrl, "an https:// address", true},
    {"codepage", [](const std::string& v) { return IsUsableCodePage(v); },
     "a code page this system can convert (e.g. CP936 or UTF-8)", false},
    {"deploy_to_game", IsBoolean, "true, false, on, off, yes, no, 1 or 0", false},
    {"reports", IsBoolean, "true, false, on, off, yes, no, 1 or 0", false},
    {"max_answer_mb", IsPositiveNumber, "a whole number from 1 to 1073741824", false},
    {"max_package_mb", IsPositiveNumber, "a whole number from 1 to 1073741824", false},
    {"max_unpacked_mb", IsPositiveNumber, "a whole number from 1 to 1073741824", false},
    {"max_package_entries", IsPositiveNumber, "a whole number from 1 to 1073741824", false},
    {"cache_mb", IsPositiveNumber, "a whole number from 1 to 1073741824", false},
    {"icon_memory_mb", IsPositiveNumber, "a whole number from 1 to 1073741824", false},
    {"icon_folder_mb", IsPositiveNumber, "a whole number from 1 to 1073741824", false},
    {"downloads_per_host", IsDownloadWidth, "a whole number from 1 to 16", false},
};

}  // namespace

Settings Settings::Defaults() {
    // The stand-in service's default addresses; a deployment sets its own.
    Settings s;
    s.catalogue_url = "https://localhost:9443";
    s.gamepath_url = "https://localhost:9198";
    s.report_host = "localhost:9443";
    s.group_url = "https://localhost:9443/pages/group.html";
    s.tutorial_url = "https://localhost:9443/pages/tutorial.html";
    s.product_url = "https://localhost:9443/pages/product.html";
    s.max_answer_mb = std::to_string(kDefaultMaxAnswerMb);
    s.max_package_mb = std::to_string(kDefaultMaxPackageMb);
    s.max_unpacked_mb = std::to_string(kDefaultMaxUnpackedMb);
    s.max_package_entries = std::to_string(kDefaultMaxPackageEntries);
    s.cache_mb = std::to_string(kDefaultCacheMb);
    s.icon_memory_mb = std::to_string(kDefaultIconMemoryMb);
    s.icon_folder_mb = std::to_string(kDefaultIconFolderMb);
    s.downloads_per_host = std::to_string(kDefaultDownloadsPerHost);
    s.deploy_to_game = "false";
    s.reports = "true";
    return s;
}

std::string Settings::Source(const std::string& key) const {
    auto it = sources.find(key);
    return it == sources.end() ? "built-in" : it->second;
}

bool Settings::ParseBoolean(const std::string& text, bool& value) {
    const std::string folded = Folded(text);
    if (folded == "true" || folded == "on" || folded == "yes" || folded == "1") {
        value = true;
        return true;
    }
    if (folded == "false" || folded == "off" || folded == "no" || folded == "0") {
        value = false;
        return true;
    }
    return false;
}

bool Settings::DeployToGame() const {
    bool on = false;
    return ParseBoolean(deploy_to_game, on) && on;
}

bool Settings::ReportsOn() const {
    bool on = true;
    return !ParseBoolean(reports, on) || on;
}

uint64_t Settings::MaxAnswerBytes() const { return PositiveNumber(max_answer_mb, kDefaultMaxAnswerMb) << 20; }
uint64_t Settings::MaxPackageBytes() const { return PositiveNumber(max_package_mb, kDefaultMaxPackageMb) << 20; }
uint64_t Settings::MaxUnpackedBytes() const { return PositiveNumber(max_unpacked_mb, kDefaultMaxUnpackedMb) << 20; }
uint64_t Settings::MaxPackageEntries() const {
    return PositiveNumber(max_package_entries, kDefaultMaxPackageEntries);
}
uint64_t Settings::CacheBytes() const { return PositiveNumber(cache_mb, kDefaultCacheMb) << 20; }
uint64_t Settings::IconMemoryBytes() const { return PositiveNumber(icon_memory_mb, kDefaultIconMemoryMb) << 20; }
uint64_t Settings::IconFolderBytes() const { return PositiveNumber(icon_folder_mb, kDefaultIconFolderMb) << 20; }
int Settings::DownloadsPerHost() const {
    return IsDownloadWidth(downloads_per_host) ? static_cast<int>(PositiveNumber(downloads_per_host, 0))
                                               : kDefaultDownloadsPerHost;
}

std::string Settings::EnvironmentName(const std::string& key) {
    std::string name = "KZDNFBOX_";
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

const std::vector<std::string>& Settings::Keys() {
    static const std::vector<std::string> keys = {
        "catalogue_url", "gamepath_url", "report_host", "signing_key",
        "group_url",     "tutorial_url", "product_url", "ca_file",
        "group_number",  "thanks_text",
        "codepage",      "wineprefix",   "registry_file", "game_dir",
        "deploy_to_game", "reports", "max_answer_mb", "max_package_mb", "max_unpacked_mb",
        "max_package_entries", "cache_mb", "icon_memory_mb", "icon_folder_mb",
        "downloads_per_host"};
    return keys;
}

std::string* Settings::Field(const std::string& key) {
    std::string* fields[] = {&catalogue_url, &gamepath_url, &report_host, &signing_key,
                             &group_url,     &tutorial_url, &product_url, &ca_file,
                             &group_number,  &thanks_text,
                             &codepage,      &wineprefix,   &registry_file, &game_dir,
                             &deploy_to_game, &reports, &max_answer_mb, &max_package_mb, &max_unpacked_mb,
                             &max_package_entries, &cache_mb, &icon_memory_mb, &icon_folder_mb,
                             &downloads_per_host};
    const auto& keys = Keys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return fields[i];
    return nullptr;
}

bool Settings::ApplyFile(const std::filesystem::path& file, std::string& error) {
    std::string bytes;
    LocalFileRead read = ReadLocalFile(file, kMaxSettingsFileBytes, bytes);
    if (read == LocalFileRead::kMissing) return true;
    if (read != LocalFileRead::kOk) {
        error = file.string() + ": " + LocalFileReadCause(read);
        if (read == LocalFileRead::kTooLarge) error += " (over " + std::to_string(kMaxSettingsFileBytes >> 20) + " MB)";
        problems.push_back(error + "; the file is not used");
        return false;
    }
    std::istringstream in(bytes);
    std::vector<std::string> skipped;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        const std::string where = file.string() + ":" + std::to_string(number);
        size_t eq = text.find('=');
        // The line is not quoted: it may be "signing_key SECRET".
        if (eq == std::string::npos) {
            skipped.push_back(where + ": expected \"key = value\"; the line is skipped");
            continue;
        }
        std::string key = Trim(text.substr(0, eq));
        std::string* field = Field(key);
        if (!field) {
            skipped.push_back(where + ": unknown setting " + Quoted(key) + "; the line is skipped");
            continue;
        }
        *field = Trim(text.substr(eq + 1));
        sources[key] = where;
    }
    for (const std::string& message : skipped) {
        if (!error.empty()) error += "\n";
        error += message;
        problems.push_back(message);
    }
    return skipped.empty();
}

void Settings::ApplyEnvironment(const std::function<const char*(const char*)>& getenv) {
    for (const auto& key : Keys()) {
        const char* value = getenv(EnvironmentName(key).c_str());
        if (!value) continue;
        *Field(key) = value;
        sources[key] = "environment " + EnvironmentName(key);
    }
}

void Settings::CheckValues() {
    Settings defaults = Defaults();
    for (const ValueRule& rule : kValueRules) {
        std::string& value = *Field(rule.key);
        // Empty is "not set": the program's own meaning of an unset value applies.
        if (value.empty() || rule.valid(value)) continue;
        const std::string shown = rule.isUrl ? RedactUrl(value) : value;
        problems.push_back(Source(rule.key) + ": " + rule.key + " " + Quoted(shown) + " is not " + rule.expected +
                           "; the built-in value is used");
        value = *defaults.Field(rule.key);
        sources.erase(rule.key);
    }
    // The request paths begin with "/": a trailing one here would double it.
    while (catalogue_url.size() > 8 && catalogue_url.back() == '/') catalogue_url.pop_back();
}

std::filesystem::path Settings::FilePath() {
    std::error_code ec;
    auto beside = ProgramDir() / "kzdnfbox.conf";
    if (std::filesystem::exists(beside, ec)) return beside;
    return ConfigHome() / "kzdnfbox" / "kzdnfbox.conf";
}

Settings Settings::Load() {
    Settings settings = Defaults();
    std::string error;
    settings.ApplyFile(FilePath(), error);
    settings.ApplyEnvironment([](const char* name) { return std::getenv(name); });
    settings.CheckValues();
    for (const std::string& problem : settings.problems) OutputDebugStringW(Utf8ToWide(problem));
    return settings;
}

const Settings& Settings::Get() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_current) PutInForce(Load());
    return *g_current;
}

void Settings::Set(const Settings& settings) {
    std::lock_guard<std::mutex> guard(g_lock);
    PutInForce(settings);
}

}  // namespace platform
