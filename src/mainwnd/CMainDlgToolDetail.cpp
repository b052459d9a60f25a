// The main window's patch details: a click on a tile's picture opens them.
#include "state/CAppData.h"
#include "env/CIconCache.h"
#include "mainwnd/CKZAdapterTileView.h"
#include "mainwnd/CMainDlg.h"
#include "mainwnd/ShellOpen.h"
#include "mainwnd/ToolItemTexts.h"
#include "platform/TextCodec.h"
#include "ui/CToolDetailDlg.h"

namespace {

QString FromAnsi(const std::string& text) { return QString::fromStdU16String(platform::AnsiToWide(text)); }

// Only a web page is opened: the address comes from the service.
bool IsWebAddress(const QString& url) {
    return url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
           url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
}

// The selected patches that would be given up for it, and those its own record names.
QStringList ConflictNames(CMainDlg& window, int32_t id) {
    std::set<int32_t> ids;
    window.FindConflicts(id, ids);
    const auto& tools = CAppData::GetInstance().m_mapTileTools;
    if (auto tool = tools.find(id); tool != tools.end())
        ids.insert(tool->second.conflictToolInfoIds.begin(), tool->second.conflictToolInfoIds.end());
    QStringList names;
    for (int32_t other : ids)
        if (auto found = tools.find(other); found != tools.end() && other != id)
            names << ToolDisplayName(found->second);
    return names;
}

}  // namespace

void CMainDlg::OnTilePicture(int nIndex) {
    if (!m_pTileAdapter || nIndex < 0 || nIndex >= static_cast<int>(m_pTileAdapter->m_ids.size())) return;
    const int32_t id = m_pTileAdapter->m_ids[static_cast<size_t>(nIndex)];
    const auto& tools = CAppData::GetInstance().m_mapTileTools;
    auto found = tools.find(id);
    if (found == tools.end()) return;
    const ToolInfo& tool = found->second;
    CToolDetailDlg::Details details;
    details.title = FromAnsi(tool.toolTitle);
    details.name = ToolDisplayName(tool);
    details.score = FormatToolScore(tool.score);
    details.count = FormatToolCount(tool.count);
    details.size = FormatToolSize(tool.size);
    details.conflicts = ConflictNames(*this, id);
    // A relative address is on the catalogue service, as with the pictures.
    const QString url = tool.toolUrl.empty() ? QString()
                        : QString::fromStdString(CAppData::AnsiToUtf8(CIconCache::IconSourceUrl(tool.toolUrl)));
    if (IsWebAddress(url)) details.url = url;
    CToolDetailDlg dlg(details, [](const QString& link) { ShellOpenUrl(link.toStdString()); });
    dlg.SetPicture(m_pIconCache->DetailPicture(tool, [&dlg](IBitmapPtr picture) { dlg.SetPicture(picture); }));
    dlg.DoModal(this);
    m_pIconCache->DropDetailPicture();
}
