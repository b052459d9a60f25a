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

}  // namespace

void ResolveGameFolder(CHttpClient& client) {
    CAppData& app = CAppData::GetInstance();
    if (IsCafeClientInstalled()) {
        app.m_strGameDir = ToNative(QueryGamePath(client, app.m_strPkgId));
        return;
    }
    app.m_strGameDir = ToNative(ReadGameInstallPath());
    platform::OutputDebugStringW(u"通过注册表查找游戏路径：");
    platform::OutputDebugStringW(app.m_strGameDir);
}

void ResolveGameFolder() { ResolveGameFolder(CDownloadModule::get_instance().m_client); }
