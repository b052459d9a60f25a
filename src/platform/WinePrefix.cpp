/*
 * Chooses the Wine prefix for the calling thread and walks a Windows path to a native one below
 * that prefix's dosdevices entry. ScopedWinePrefix overrides the choice through thread-local
 * state, so nested scopes must end in reverse order, on the thread that made them. The walk first
 * reduces the path to UTF-8 components, then matches them against the real folders one by one.
 */
#include "platform/WinePrefix.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

// Null or the address of t_prefixValue. The separate pointer lets an empty path still count as an
// override.
thread_local const std::filesystem::path* t_prefix = nullptr;
thread_local std::filesystem::path t_prefixValue;

std::string FoldAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The entry of `folder` named `name`, exactly or else without regard to case.
std::string MatchComponent(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    // An exact match wins, so with both "DNF" and "dnf" present the spelling asked for is taken.
    if (std::filesystem::exists(folder / name, ec)) return name;
    std::string folded = FoldAscii(name);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (FoldAscii(entry) == folded) return entry;
    }
    // With no match, or a folder that cannot be listed, the name is kept, so a path that does not
    // exist yet still maps.
    return name;
}

std::vector<std::string> WindowsComponents(std::u16string_view rest) {
    std::vector<std::string> parts;
    size_t start = 0;
    // After the last part `start` is size + 1, which ends the loop. "\Games\.\DNF\..\x" gives
    // "Games" and "x"; doubled separators add nothing.
    while (start <= rest.size()) {
        size_t end = rest.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = rest.size();
        std::u16string_view part = rest.substr(start, end - start);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(WideToUtf8(part));
        }
        start = end + 1;
    }
    return parts;
}

}  // namespace

// The initialisers copy the outer scope's value before the body overwrites it.
ScopedWinePrefix::ScopedWinePrefix(std::filesystem::path prefix)
    : m_saved(t_prefixValue), m_hadSaved(t_prefix != nullptr) {
    t_prefixValue = std::move(prefix);
    t_prefix = &t_prefixValue;
}

ScopedWinePrefix::~ScopedWinePrefix() {
    t_prefixValue = m_saved;
    t_prefix = m_hadSaved ? &t_prefixValue : nullptr;
}

std::filesystem::path WinePrefix() {
    if (t_prefix) return *t_prefix;
    const std::string& setting = Settings::Get().wineprefix;
    if (!setting.empty()) return setting;
    const char* env = std::getenv("WINEPREFIX");
    if (env && *env) return env;
    const char* home = std::getenv("HOME");
    // Without a HOME the result is "/.wine".
    return std::filesystem::path(home && *home ? home : "/") / ".wine";
}

std::filesystem::path WindowsPathToNative(std::u16string_view windowsPath) {
    return WindowsPathToNative(windowsPath, WinePrefix());
}

std::filesystem::path WindowsPathToNative(std::u16string_view windowsPath, const std::filesystem::path& prefix) {
    if (windowsPath.starts_with(u"/")) return std::filesystem::path(WideToUtf8(windowsPath));
    if (windowsPath.size() < 2 || windowsPath[1] != u':') return {};
    char16_t letter = windowsPath[0];
    // The drive entries are looked up in lower case, so "C:" and "c:" both reach "dosdevices/c:".
    if (letter >= u'A' && letter <= u'Z') letter = static_cast<char16_t>(letter - u'A' + u'a');
    if (letter < u'a' || letter > u'z') return {};
    std::error_code ec;
    std::filesystem::path drive = prefix / "dosdevices" / (std::string(1, static_cast<char>(letter)) + ":");
    // canonical follows the drive's symbolic link and fails if its target is missing, which makes
    // an unmapped drive give the empty path.
    std::filesystem::path root = std::filesystem::canonical(drive, ec);
    if (ec || !std::filesystem::is_directory(root, ec)) return {};
    // Each match needs the real spelling of the folders before it, so the path grows one component
    // at a time. "C:" alone gives the drive's root, and "C:Games" is taken from the root as well.
    std::filesystem::path result = root;
    for (const std::string& part : WindowsComponents(windowsPath.substr(2)))
        result /= MatchComponent(result, part);
    return result;
}

}  // namespace platform
