// Deploying into the game from the terminal: the apply step, status and remove.
#include <filesystem>
#include <map>
#include <set>

#include "state/CAppData.h"
#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "deploy/CGameDeployer.h"
#include "deploy/DeployAfterInstall.h"
#include "deploy/DeployStateText.h"
#include "deploy/RemoveFromGame.h"
#include "download/CDownloadModule.h"
#include "env/LocalFolders.h"
#include "platform/NativePath.h"
#include "env/ResolveGameFolder.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// The packages of this install whose output folder exists: every one of them
// was delivered when the install ends without a failure.
std::vector<int32_t> PackagesWithOutput() {
    CAppData& app = CAppData::GetInstance();
    std::vector<int32_t> ids;
    // Held for the whole loop, because the map is walked in place and not copied.
    auto guard = app.LockPluginInfo();
    for (const auto& [id, plugin] : app.m_mapPluginInfo) {
        std::error_code ec;
        // With the error_code overload a missing or unreadable folder is simply false, so that
        // package is left out and nothing throws.
        if (fs::is_directory(NativePath(app.m_strDnfModDir + platform::AnsiToWide(plugin.name)), ec)) ids.push_back(id);
    }
    return ids;
}

}  // namespace

fs::path CurrentGameFolder() {
    // Fills m_strGameDir, which is read only afterwards. Each call resolves the folder again, so
    // hold on to the result if it is needed twice.
    ResolveGameFolder(CDownloadModule::get_instance().m_client);
    const std::u16string& gameDir = CAppData::GetInstance().m_strGameDir;
    return gameDir.empty() ? fs::path() : NativePath(gameDir);
}

std::string PatchLabel(const DeployedPatch& patch) {
    std::string label = std::to_string(patch.toolId) + "  " + CliConsole::EscapeForTerminal(patch.package);
    // The catalogue name is added only when it tells more than the package name: package foo with
    // title Bar gives "12  foo (Bar)", with title foo or no title just "12  foo".
    if (!patch.title.empty() && patch.title != patch.package) label += " (" + CliConsole::EscapeForTerminal(patch.title) + ")";
    return label;
}

std::string PatchStatusText(const DeployedPatchStatus& status, const std::vector<DeployedPatchStatus>& all) {
    const DeployedPatch& patch = status.patch;
    // Finds the label of a covering patch in the full list and falls back to the bare id when that
    // patch is not in it. Callers should therefore pass every status, not just the one being
    // printed.
    auto nameOf = [&](int32_t id) {
        for (const DeployedPatchStatus& other : all)
            if (other.patch.toolId == id) return PatchLabel(other.patch);
        return std::to_string(id);
    };
    std::string text = PatchLabel(patch) + "  version " + (patch.version.empty() ? "unknown" : patch.version) +
                       (patch.pinned ? "  pinned" : "") + "  in " + patch.imagePacks.string();
    for (const DeployedFileStatus& file : status.files) {
        text += "\n  " + std::string(DeployFileStateText(file.state)) + "  " + CliConsole::EscapeForTerminal(file.file.name) +
                "  " + std::to_string(file.file.size) + " bytes  sha256 " + file.file.sha256;
        // A coveredBy of 0 means no other patch lies over the file, so the game uses this one.
        text += file.coveredBy ? "  covered by " + nameOf(file.coveredBy) : "  in the game";
        if (!file.replacedSha256.empty()) text += "  replaced " + file.replacedSha256;
    }
    return text;
}

int DeployAfterApply(CliConsole& console) {
    // The game folder has to be known before the overlaps are worked out and the files placed.
    ResolveGameFolder(CDownloadModule::get_instance().m_client);
    const std::vector<int32_t> delivered = PackagesWithOutput();
    // Named before anything is placed; the patch applied now goes on top, as the window's default.
    for (const std::string& line : OverlapLines(delivered)) console.Note("overlap: " + CliConsole::EscapeForTerminal(line));
    DeployReport report = DeployAfterInstall(delivered);
    // Printed before the outcome is looked at, so files that were placed are listed even when a
    // later package failed.
    for (const std::string& line : report.lines) console.Out("deployed " + line);
    switch (report.outcome) {
        case DeployReport::Outcome::Deployed:
            console.Out("补丁已经放进游戏的ImagePacks2啦，重新进入游戏即可生效");
            console.Out("The patches are in the game's ImagePacks2 (\"status\" lists them, \"remove\" takes them out).");
            return kExitOk;
        case DeployReport::Outcome::GameRunning:
            console.Error("the game is running (DNF.exe): nothing was placed in it; the NPK files are in the output folders above");
            return kExitGameRunning;
        case DeployReport::Outcome::GameNotFound:
            console.Error("the game folder was not found (set game_dir): the NPK files are in the output folders above");
            return kExitGameNotFound;
        // Leaves the switch for the message below it, which carries the report's error text; the
        // other outcomes return on their own.
        case DeployReport::Outcome::Failed: break;
    }
    console.Error("not every package could be placed in the game: " + report.error);
    return kExitDeployFailed;
}

int RunStatus(const CliOptions&, CliConsole& console) {
    PrepareLocalFolders();
    std::vector<DeployedPatchStatus> patches;
    std::string error;
    // A false result is treated as a ledger that cannot be read. An empty list is a success and
    // gets its own line.
    if (!CGameDeployer(DeployDataFolder(), CurrentGameFolder()).Status(patches, error)) {
        console.Error(error);
        return kExitLedgerDamaged;
    }
    if (patches.empty()) console.Out("no patch is deployed in the game");
    // The whole list goes along with each status, so that a covered file can name the patch above
    // it.
    for (const DeployedPatchStatus& status : patches) console.Out(PatchStatusText(status, patches));
    return kExitOk;
}

int RunRemove(const CliOptions& options, CliConsole& console) {
    using Outcome = RemoveReport::Outcome;
    PrepareLocalFolders();
    // The ids become a set, so an id given twice is removed once. With --all the flag is passed
    // beside them.
    const RemoveReport report =
        RemoveFromGame(std::set<int32_t>(options.ids.begin(), options.ids.end()), options.all, CurrentGameFolder(), DeployDataFolder());
    // Comes before the outcome, so an incomplete removal still shows which files were taken out.
    for (const RemovedFile& file : report.removed) console.Out(RemovedFileLine(file));
    switch (report.outcome) {
        case Outcome::Removed:
            // Asking for everything when nothing is deployed counts as success, unlike naming an
            // id that is not deployed, which ends in kExitBadSelection.
            if (options.all && report.removed.empty()) console.Out("no patch is deployed in the game");
            return kExitOk;
        case Outcome::GameRunning:
            console.Error("the game is running (DNF.exe): close it and try again");
            return kExitGameRunning;
        case Outcome::GameNotFound:
            console.Error("the game folder was not found (set game_dir): nothing was taken out of it");
            return kExitGameNotFound;
        case Outcome::LedgerDamaged:
            console.Error(report.error);
            return kExitLedgerDamaged;
        // Goes on below the switch, where the ids that are not deployed are listed, for example
        // "not deployed: 5 9".
        case Outcome::NotDeployed: break;
        case Outcome::Incomplete:
            console.Error("some files were left in the game and stay recorded (see status)");
            return kExitRemoveIncomplete;
    }
    std::string ids;
    for (int32_t id : report.notDeployed) ids += " " + std::to_string(id);
    console.Error("not deployed:" + ids);
    return kExitBadSelection;
}
