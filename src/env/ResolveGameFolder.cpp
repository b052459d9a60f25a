#include "env/ResolveGameFolder.h"

#include "app/CAppData.h"
#include "download/CDownloadModule.h"
#include "env/GamePathQuery.h"
#include "env/NativePath.h"
#include "env/ReadGameInstallPath.h"
#include "platform/DebugOutput.h"
#include "platform/WinePrefix.h"
#include "report/MachineIdentity.h"

namespace {

std::u16string ToNative(const std::u16string& windowsPath) {
    if (windowsPath.empty()) return {};
    return WidePath(platform::WindowsPathToNative(windowsPath));
}

template <typename Query>
void Resolve(const Query& queryGamePath) {
    CAppData& app = CAppData::GetInstance();
    if (IsCafeClientInstalled()) {
        app.m_strGameDir = ToNative(queryGamePath(app.m_strPkgId));
        return;
    }
    app.m_strGameDir = ToNative(ReadGameInstallPath());
    platform::OutputDebugStringW(u"通过注册表查找游戏路径：");
    platform::OutputDebugStringW(app.m_strGameDir);
}

}  // namespace

void ResolveGameFolder(CHttpClient& client) {
    Resolve([&client](const std::string& gameId) { return QueryGamePath(client, gameId); });
}

void ResolveGameFolder() {
    Resolve([](const std::string& gameId) { return CDownloadModule::get_instance().QueryGamePath(gameId); });
}
