#include "platform/Settings.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/DebugOutput.h"
#include "platform/ProgramDir.h"
#include "platform/ReadLocalFile.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

std::mutex g_lock;
bool g_loaded = false;
Settings g_settings;

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::string EnvName(const std::string& key) {
    std::string name = "KZDNFBOX_";
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The catalogue of 10,000 tools is about 3 MB: an answer of 64 MB is broken or hostile.
constexpr uint64_t kDefaultMaxAnswerMb = 64;
// Packages are a few MB to a few hundred; 2 GB leaves room for the largest NPK sets.
constexpr uint64_t kDefaultMaxPackageMb = 2048;
constexpr uint64_t kDefaultMaxUnpackedMb = 8192;
constexpr uint64_t kDefaultMaxPackageEntries = 10000;
// Tens of catalogues of 10,000 tools with their pages; small beside the package store.
constexpr uint64_t kDefaultCacheMb = 256;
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
    return s;
}

uint64_t Settings::MaxAnswerBytes() const { return PositiveNumber(max_answer_mb, kDefaultMaxAnswerMb) << 20; }
uint64_t Settings::MaxPackageBytes() const { return PositiveNumber(max_package_mb, kDefaultMaxPackageMb) << 20; }
uint64_t Settings::MaxUnpackedBytes() const { return PositiveNumber(max_unpacked_mb, kDefaultMaxUnpackedMb) << 20; }
uint64_t Settings::MaxPackageEntries() const {
    return PositiveNumber(max_package_entries, kDefaultMaxPackageEntries);
}
uint64_t Settings::CacheBytes() const { return PositiveNumber(cache_mb, kDefaultCacheMb) << 20; }

const std::vector<std::string>& Settings::Keys() {
    static const std::vector<std::string> keys = {
        "catalogue_url", "gamepath_url", "report_host", "signing_key",
        "group_url",     "tutorial_url", "product_url", "ca_file",
        "group_number",  "thanks_text",
        "codepage",      "wineprefix",   "registry_file", "game_dir",
        "deploy_to_game", "max_answer_mb", "max_package_mb", "max_unpacked_mb",
        "max_package_entries", "cache_mb"};
    return keys;
}

std::string* Settings::Field(const std::string& key) {
    std::string* fields[] = {&catalogue_url, &gamepath_url, &report_host, &signing_key,
                             &group_url,     &tutorial_url, &product_url, &ca_file,
                             &group_number,  &thanks_text,
                             &codepage,      &wineprefix,   &registry_file, &game_dir,
                             &deploy_to_game, &max_answer_mb, &max_package_mb, &max_unpacked_mb,
                             &max_package_entries, &cache_mb};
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
        return false;
    }
    std::istringstream in(bytes);
    Settings updated = *this;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        size_t eq = text.find('=');
        std::string where = file.string() + ":" + std::to_string(number) + ": ";
        if (eq == std::string::npos) {
            error = where + "expected \"key = value\"";
            return false;
        }
        std::string key = Trim(text.substr(0, eq));
        std::string* field = updated.Field(key);
        if (!field) {
            error = where + "unknown setting \"" + key + "\"";
            return false;
        }
        *field = Trim(text.substr(eq + 1));
    }
    *this = updated;
    return true;
}

void Settings::ApplyEnvironment(const std::function<const char*(const char*)>& getenv) {
    for (const auto& key : Keys()) {
        const char* value = getenv(EnvName(key).c_str());
        if (value) *Field(key) = value;
    }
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
    if (!settings.ApplyFile(FilePath(), error))
        OutputDebugStringW(Utf8ToWide(error + "; the file is ignored and the built-in settings apply"));
    settings.ApplyEnvironment([](const char* name) { return std::getenv(name); });
    return settings;
}

const Settings& Settings::Get() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_loaded) {
        g_settings = Load();
        SetAnsiCodePage(g_settings.codepage);
        g_loaded = true;
    }
    return g_settings;
}

void Settings::Set(const Settings& settings) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_settings = settings;
    SetAnsiCodePage(settings.codepage);
    g_loaded = true;
}

}  // namespace platform
