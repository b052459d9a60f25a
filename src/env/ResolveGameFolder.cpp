/*
 * Picks the game folder from the setting, the service query or the registry and writes it to
 * CAppData::m_strGameDir. The public entry points differ in the callable they hand to Resolve,
 * which takes the first source that applies and keeps its answer even when that is empty. Query
 * and registry answers are Windows paths and pass through ToNative; the setting and a folder found
 * by SearchPrefixes are used as native paths and just widened.
 */
#include "env/ResolveGameFolder.h"

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "env/FindGameInPrefixes.h"
#include "catalogue/GamePathQuery.h"
#include "platform/NativePath.h"
#include "env/ReadGameInstallPath.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WinePrefix.h"
#include "report/MachineIdentity.h"

namespace {

std::u16string ToNative(const std::u16string& windowsPath) {
    if (windowsPath.empty()) return {};
    return WidePath(platform::WindowsPathToNative(windowsPath));
}

// No prefix is set: the first launcher prefix whose entry names an existing
// folder; when none does, the default prefix's answer as it is.
std::u16string SearchPrefixes() {
    PrefixSearch search = FindGameInPrefixes(LauncherPrefixes(), true);
    if (search.chosen < 0) {
        platform::OutputDebugStringW(u"没有在任何Wine前缀里找到游戏，使用默认前缀：" + WidePath(platform::WinePrefix()));
        return ToNative(ReadGameInstallPath());
    }
    // A negative `chosen` has returned above, so the cast to an unsigned index cannot wrap.
    const PrefixLook& found = search.looked[static_cast<size_t>(search.chosen)];
    platform::OutputDebugStringW(u"游戏所在的Wine前缀：" + WidePath(found.where.prefix) + u" (" +
                                 platform::Utf8ToWide(found.where.launcher) + u")");
    return WidePath(found.folder);
}

template <typename Query>
void Resolve(const Query& queryGamePath) {
    CAppData& app = CAppData::GetInstance();
    const platform::Settings& settings = platform::Settings::Get();
    if (!settings.game_dir.empty()) {
        app.m_strGameDir = WidePath(settings.game_dir);
        platform::OutputDebugStringW(u"游戏路径来自设置 game_dir：" + app.m_strGameDir);
        return;
    }
    // game_dir is known to be empty here, so the cafe check alone decides. The callable runs at
    // this point and nowhere else, which means m_strPkgId must be filled in before the step
    // starts.
    if (GameFolderNeedsQuery()) {
        app.m_strGameDir = ToNative(queryGamePath(app.m_strPkgId));
        return;
    }
    app.m_strGameDir = settings.wineprefix.empty() ? SearchPrefixes() : ToNative(ReadGameInstallPath());
    platform::OutputDebugStringW(u"通过注册表查找游戏路径：");
    platform::OutputDebugStringW(app.m_strGameDir);
}

}  // namespace

bool GameFolderNeedsQuery() { return platform::Settings::Get().game_dir.empty() && IsCafeClientInstalled(); }

void ResolveGameFolder(CHttpClient& client) {
    Resolve([&client](const std::string& gameId) { return QueryGamePath(client, gameId); });
}

// The lambda ignores the game id and holds a reference to the argument; that is enough because
// Resolve calls it before returning.
void ResolveGameFolderWith(const std::u16string& queriedFolder) {
    Resolve([&queriedFolder](const std::string&) { return queriedFolder; });
}

void ResolveGameFolder() {
    Resolve([](const std::string& gameId) { return CDownloadModule::get_instance().QueryGamePath(gameId); });
}
