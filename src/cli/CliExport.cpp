// Exporting the deployed patch set: a share code on stdout, a set file on request.
#include <algorithm>

#include "state/CAppData.h"
#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "deploy/DeployAfterInstall.h"
#include "download/CDownloadModule.h"
#include "env/LocalFolders.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "selection/ImportSteps.h"
#include "selection/PatchSetFile.h"
#include "selection/ShareCode.h"

namespace {

// The catalogue's names for the patches the ledger has none for: from the
// service or the answer cache. Without them the set still goes out, those
// patches named by id alone.
void AddCatalogueNames(CDownloadModule& engine, DeployedSet& deployed, CliConsole& console) {
    // One patch without a name is enough to ask for the whole tool list; when the ledger names
    // them all, the lookup is skipped.
    const bool unnamed = std::any_of(deployed.set.patches.begin(), deployed.set.patches.end(),
                                     [](const SetPatch& patch) { return patch.name.empty(); });
    if (!unnamed || platform::Settings::Get().catalogue_url.empty()) return;
    engine.LoadGameInfo();
    // The tool list is loaded only once LoadGameInfo has left a game id; with 0 the map is read as
    // it stands, and an empty map leads to the note below.
    if (CAppData::GetInstance().m_nGameId != 0) engine.LoadAllTools();
    const auto& tools = CAppData::GetInstance().m_mapTileTools;
    if (tools.empty()) {
        console.Note("the catalogue cannot be reached: the set names its patches by id only");
        return;
    }
    NameDeployedPatches(deployed, tools);
}

int ExportSet(CDownloadModule& engine, const CliOptions& options, CliConsole& console) {
    PrepareLocalFolders();
    DeployedSet deployed;
    std::string error;
    if (!ReadDeployedSet(DeployDataFolder(), CurrentGameFolder(), deployed, error)) {
        console.Error(error);
        return kExitLedgerDamaged;
    }
    AddCatalogueNames(engine, deployed, console);
    // Checked after the names are filled in, so the set is judged exactly as it will be written
    // and encoded.
    if (std::string problem = PatchSetProblem(deployed.set); !problem.empty()) {
        console.Error("the deployed set cannot be passed on: " + problem);
        return kExitLedgerDamaged;
    }
    // An empty set is no failure: the note is shown, the code is still printed and the result is
    // kExitOk.
    if (deployed.set.patches.empty()) console.Note("no patch is deployed in the game: the set is empty");
    // The file comes before the share code, so a failed write ends the command without a code on
    // stdout.
    if (!options.target.empty()) {
        if (!platform::WriteFileAtomically(options.target, WritePatchSetFile(deployed.set), 0644)) {
            console.Error("cannot write the set file " + options.target);
            return kExitUsage;
        }
        console.Note("wrote " + std::to_string(deployed.set.patches.size()) + " patch(es) to " + options.target);
    }
    console.Out(EncodeShareCode(deployed.set));
    return kExitOk;
}

}  // namespace

int RunExport(const CliOptions& options, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    // Has to precede ExportSet, whose name lookup may already ask the service and must then follow
    // --offline or --no-cache.
    UseAnswerCache(engine, options);
    return ExportSet(engine, options, console);
}
