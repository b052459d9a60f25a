/*
 * Links the program's state to the deployer: it takes the delivered tool ids, finds their packages
 * in the shared package map, converts them to what CGameDeployer expects and reports the result as
 * text. The map is copied under its lock and the lock is released before the deployer starts, so
 * disk work does not hold it. Ids that the map lacks are skipped without a line. The overlap
 * functions only ask the deployer what would happen, while DeployAfterInstall makes the change,
 * after checking that the game can be changed at all.
 */
#include "deploy/DeployAfterInstall.h"

#include <map>

#include "state/CAppData.h"
#include "deploy/CGameDeployer.h"
#include "deploy/GameRefusal.h"
#include "env/LocalFolders.h"
#include "platform/NativePath.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramDir.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// Names and versions in PluginInfo are in the ANSI code page, while the deployer and the reports
// use UTF-8.
std::string Utf8FromAnsi(const std::string& ansi) { return platform::WideToUtf8(platform::AnsiToWide(ansi)); }

}  // namespace

bool IsForcedUpdate(const std::string& forceUpdate) {
    std::string word;
    // Lowers only A to Z, independent of the locale: "YES" becomes "yes" and matches. Spaces are
    // not trimmed, so " 1" does not count as set.
    for (char c : forceUpdate) word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word == "1" || word == "true" || word == "yes";
}

DeployPackage PackageToDeploy(const PluginInfo& plugin) {
    CAppData& app = CAppData::GetInstance();
    auto tool = app.m_mapTileTools.find(plugin.toolInfoId);
    const std::string title = tool == app.m_mapTileTools.end() ? std::string() : Utf8FromAnsi(tool->second.toolName);
    // The folder is built from the ANSI name directly, not from its UTF-8 form. Nothing is put
    // between the two parts, so m_strDnfModDir has to end with a separator.
    return {plugin.toolInfoId, Utf8FromAnsi(plugin.name), Utf8FromAnsi(plugin.version),
            NativePath(app.m_strDnfModDir + platform::AnsiToWide(plugin.name)), title, IsForcedUpdate(plugin.forceUpdate)};
}

fs::path DeployDataFolder() { return LocalFilesBase(platform::ProgramDir(), platform::DataHome()) / "deploy"; }

bool DeployToGameSetting() { return platform::Settings::Get().DeployToGame(); }

std::vector<NamedOverlap> OverlapsOfDeploy(const std::vector<int32_t>& delivered) {
    CAppData& app = CAppData::GetInstance();
    if (app.m_strGameDir.empty()) return {};
    std::map<int32_t, PluginInfo> packages;
    {
        auto guard = app.LockPluginInfo();
        packages = app.m_mapPluginInfo;
    }
    std::vector<DeployPackage> incoming;
    std::map<int32_t, std::string> names;
    for (int32_t id : delivered) {
        auto it = packages.find(id);
        if (it == packages.end()) continue;
        incoming.push_back(PackageToDeploy(it->second));
        // Falls back to the package name when the tool has no title.
        names[id] = incoming.back().title.empty() ? incoming.back().name : incoming.back().title;
    }
    CGameDeployer deployer(DeployDataFolder(), NativePath(app.m_strGameDir));
    std::vector<FileOverlap> overlaps;
    std::vector<DeployedPatchStatus> deployed;
    std::string error;
    // The overlaps are for information, so a failure here gives an empty list and the error text
    // is not passed on.
    if (!deployer.FindOverlaps(incoming, overlaps, error) || !deployer.Status(deployed, error)) return {};
    // Runs after the incoming names are set, so a patch that is already deployed appears under its
    // recorded name.
    for (const DeployedPatchStatus& status : deployed)
        names[status.patch.toolId] = status.patch.title.empty() ? status.patch.package : status.patch.title;
    std::vector<NamedOverlap> named;
    for (const FileOverlap& overlap : overlaps) {
        NamedOverlap entry{overlap.name, overlap.deployed, {}};
        // Deployed ids come first and incoming ones after them, which gives the bottom to top
        // order that OverlapLines relies on.
        entry.ids.insert(entry.ids.end(), overlap.incoming.begin(), overlap.incoming.end());
        for (int32_t id : entry.ids) entry.names.push_back(names[id]);
        named.push_back(std::move(entry));
    }
    return named;
}

std::vector<std::string> OverlapLines(const std::vector<int32_t>& delivered) {
    std::vector<std::string> lines;
    for (const NamedOverlap& overlap : OverlapsOfDeploy(delivered)) {
        std::string line = overlap.file + ":";
        // Ids 12 and 30 named A and B give "x.npk: 12 (A) under 30 (B); 30 goes on top".
        for (size_t i = 0; i < overlap.ids.size(); ++i)
            line += (i ? " under " : " ") + std::to_string(overlap.ids[i]) + " (" + overlap.names[i] + ")";
        line += "; " + std::to_string(overlap.ids.back()) + " goes on top";
        lines.push_back(line);
    }
    return lines;
}

DeployReport DeployAfterInstall(const std::vector<int32_t>& delivered) {
    using Outcome = DeployReport::Outcome;
    DeployReport report;
    CAppData& app = CAppData::GetInstance();
    const GameRefusal refusal = CheckGameForChange(app.m_strGameDir.empty() ? fs::path() : NativePath(app.m_strGameDir));
    // The outcome starts as Deployed, so if neither test changes it the deploy goes ahead.
    if (refusal == GameRefusal::GameRunning) report.outcome = Outcome::GameRunning;
    if (refusal == GameRefusal::GameNotFound) report.outcome = Outcome::GameNotFound;
    // The text has to be empty when nothing is refused, because the loop below stores the first
    // failure only while report.error is empty.
    report.error = GameRefusalText(refusal);
    if (report.outcome != Outcome::Deployed) {
        platform::OutputDebugStringA("deploy refused: " + report.error);
        return report;
    }
    std::map<int32_t, PluginInfo> packages;
    {
        auto guard = app.LockPluginInfo();
        packages = app.m_mapPluginInfo;
    }
    const fs::path gameDir = NativePath(app.m_strGameDir);
    CGameDeployer deployer(DeployDataFolder(), gameDir);
    // Packages are deployed one by one in the given order, so where two share a file the later one
    // ends on top.
    for (int32_t id : delivered) {
        auto it = packages.find(id);
        if (it == packages.end()) continue;
        const PluginInfo& plugin = it->second;
        DeployPackage package = PackageToDeploy(plugin);
        std::string error;
        std::vector<std::string> placed;
        std::string line = package.name + ":";
        if (deployer.Deploy(package, gameDir, error, &placed)) {
            for (const std::string& name : placed) line += " " + name;
        } else {
            line += " not deployed: " + error;
            if (report.error.empty()) report.error = error;
            // One failure marks the whole report as Failed, even if other packages were placed;
            // the lines tell them apart.
            report.outcome = Outcome::Failed;
        }
        platform::OutputDebugStringA("deploy " + line);
        report.lines.push_back(line);
    }
    return report;
}

std::u16string DeployFinishText(const DeployReport& report) {
    switch (report.outcome) {
        case DeployReport::Outcome::Deployed: return u"补丁已经放进游戏的ImagePacks2啦，重新进入游戏即可生效";
        case DeployReport::Outcome::GameRunning:
            return u"游戏正在运行，补丁没有放进游戏：请关闭游戏后将NPK文件拖入ImagePacks2";
        case DeployReport::Outcome::GameNotFound:
            return u"没有找到游戏，补丁没有放进游戏：请将NPK文件拖入ImagePacks2 重新进入游戏即可生效";
        case DeployReport::Outcome::Failed: break;
    }
    // Reached only for Failed, and outside the switch so that every path returns a text.
    return u"有补丁没能放进游戏：请将NPK文件拖入ImagePacks2 重新进入游戏即可生效";
}
