// Keeping deployed patches right from the terminal: verify, repair, prefer,
// pin and unpin, rollback.
#include <set>

#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "deploy/CGameDeployer.h"
#include "deploy/DeployAfterInstall.h"
#include "deploy/DeployStateText.h"
#include "env/LocalFolders.h"

namespace fs = std::filesystem;

namespace {

// Added only for files that should be in the game itself; a kept copy is not something a game
// update touches.
constexpr char kGameMayHaveDoneIt[] = "  (a game update or repair may have done it; \"repair\" puts it back)";

const char* KeptStateText(DeployFileState state) {
    switch (state) {
        case DeployFileState::Missing: return "missing";
        case DeployFileState::Changed: return "changed";
        default: return "intact";
    }
}

// The verify lines of one patch; false when any of its files is not whole.
bool PrintVerified(const DeployedPatchStatus& status, const std::vector<DeployedPatchStatus>& all, CliConsole& console) {
    // Looks the covering patch up among all deployed patches, not only the chosen ones, and falls
    // back to the bare id.
    auto nameOf = [&](int32_t id) {
        for (const DeployedPatchStatus& other : all)
            if (other.patch.toolId == id) return PatchLabel(other.patch);
        return std::to_string(id);
    };
    bool whole = true;
    console.Out(PatchLabel(status.patch) + "  version " + (status.patch.version.empty() ? "unknown" : status.patch.version));
    for (const DeployedFileStatus& file : status.files) {
        const std::string name = CliConsole::EscapeForTerminal(file.file.name);
        // coveredBy is 0 for a file on top, the one in the game. For a covered file the state
        // speaks of its kept copy, so the texts below differ.
        const bool covered = file.coveredBy != 0;
        std::string line;
        if (file.state == DeployFileState::Intact || file.state == DeployFileState::Covered) {
            line = "  intact  " + name + (covered ? "  covered by " + nameOf(file.coveredBy) + " (its copy is kept)" : "  in the game");
        } else {
            whole = false;
            line = std::string("  ") + DeployFileStateText(file.state) + "  " + name +
                   (covered ? "  (its kept copy; covered by " + nameOf(file.coveredBy) + ")"
                            : std::string(file.state == DeployFileState::Missing ? "  missing from the game" : "  changed since it was deployed") +
                                  kGameMayHaveDoneIt);
        }
        console.Out(line);
        // Checked apart from the patch's own file: with the deployed file intact but the game's
        // original gone from the kept bytes, the patch still counts as not whole. Other states of
        // the original print nothing.
        if (file.original == DeployFileState::Missing || file.original == DeployFileState::Changed) {
            whole = false;
            console.Out(std::string("  ") + KeptStateText(file.original) + "  the game's own " + name +
                        ", kept to be put back on removal");
        }
    }
    return whole;
}

std::string RepairActionText(RepairedFile::Action action) {
    switch (action) {
        case RepairedFile::Action::Intact: return "intact";
        case RepairedFile::Action::PutBack: return "put back";
        case RepairedFile::Action::Rekept: return "kept copy made again";
        case RepairedFile::Action::NeedsPackage: return "its bytes are gone: the package is needed";
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler can warn
    // when an action is added without a text.
    return "?";
}

// Which of `ids` the ledger does not record; prints them. kExitOk when none.
int CheckDeployed(const std::vector<int32_t>& ids, const std::vector<DeployedPatchStatus>& patches, CliConsole& console) {
    // An empty `ids` passes, which is how a command without a selection reaches all patches. Every
    // unknown id is gathered first, so that one message names them all.
    std::string missing;
    for (int32_t id : ids) {
        bool found = false;
        for (const DeployedPatchStatus& status : patches) found = found || status.patch.toolId == id;
        if (!found) missing += " " + std::to_string(id);
    }
    if (missing.empty()) return kExitOk;
    console.Error("not deployed:" + missing);
    return kExitBadSelection;
}

// `checkKept` is handed on to Status. RunVerify alone passes true; the other commands need only
// the records.
int ReadStatus(const fs::path& gameDir, std::vector<DeployedPatchStatus>& patches, CliConsole& console, bool checkKept) {
    std::string error;
    if (CGameDeployer(DeployDataFolder(), gameDir).Status(patches, error, checkKept)) return kExitOk;
    console.Error(error);
    return kExitLedgerDamaged;
}

}  // namespace

// Turns a refusal into its message and exit code. None gives kExitOk, which is 0, so `if (int rc =
// RefuseChange(...))` lets the caller go on.
int RefuseChange(GameRefusal refusal, CliConsole& console) {
    switch (refusal) {
        case GameRefusal::GameRunning:
            console.Error("the game is running (DNF.exe): close it and try again");
            return kExitGameRunning;
        case GameRefusal::GameNotFound:
            console.Error("the game folder was not found (set game_dir): nothing in it was read or changed");
            return kExitGameNotFound;
        case GameRefusal::None: break;
    }
    return kExitOk;
}

int RunVerify(const CliOptions& options, CliConsole& console) {
    PrepareLocalFolders();
    const fs::path gameDir = CurrentGameFolder();
    // Verify only reads, so a running game does not stop it and CheckGameForChange is not asked;
    // it does need a folder to compare with.
    if (gameDir.empty()) return RefuseChange(GameRefusal::GameNotFound, console);
    std::vector<DeployedPatchStatus> patches;
    if (int rc = ReadStatus(gameDir, patches, console, true)) return rc;
    if (int rc = CheckDeployed(options.ids, patches, console)) return rc;
    const std::set<int32_t> chosen(options.ids.begin(), options.ids.end());
    bool whole = true;
    size_t shown = 0;
    for (const DeployedPatchStatus& status : patches) {
        if (!chosen.empty() && !chosen.count(status.patch.toolId)) continue;
        // PrintVerified stands left of && so that it runs for each chosen patch. The other way
        // round, the first damaged patch would silence the lines of the rest.
        whole = PrintVerified(status, patches, console) && whole;
        ++shown;
    }
    // Since CheckDeployed has passed, each chosen id has a record, so zero shown means the ledger
    // is empty; `whole` is then still true and the exit code is kExitOk.
    if (shown == 0) console.Out("no patch is deployed in the game");
    if (whole) return kExitOk;
    console.Error("not every deployed file is as it was deployed (\"repair\" puts them back)");
    return kExitRemoveIncomplete;
}

// Works in up to two passes. The first repairs from what is at hand and reports the files whose
// bytes are gone; their packages are then installed and Repair runs again over the same selection.
int RunRepair(const CliOptions& options, CliConsole& console) {
    PrepareLocalFolders();
    const fs::path gameDir = CurrentGameFolder();
    if (int rc = RefuseChange(CheckGameForChange(gameDir), console)) return rc;
    std::vector<DeployedPatchStatus> patches;
    if (int rc = ReadStatus(gameDir, patches, console, false)) return rc;
    if (int rc = CheckDeployed(options.ids, patches, console)) return rc;
    const std::set<int32_t> chosen(options.ids.begin(), options.ids.end());
    CGameDeployer deployer(DeployDataFolder(), gameDir);
    std::vector<RepairedFile> repaired;
    std::string error;
    bool done = deployer.Repair(chosen, repaired, error);
    // A set, so a patch with three lost files has its package asked for once.
    std::set<int32_t> needed;
    for (const RepairedFile& file : repaired)
        if (file.action == RepairedFile::Action::NeedsPackage) needed.insert(file.toolId);
    // A failure with no NeedsPackage entry has another cause, which a download would not cure, so
    // it ends the command here.
    if (!done && needed.empty()) {
        console.Error(error);
        return kExitDeployFailed;
    }
    if (!needed.empty()) {
        // Only what is gone from the kept bytes and the output folder is downloaded.
        console.Error("some files are neither kept nor in the output folder: installing their packages again");
        if (int rc = InstallPackagesOf(std::vector<int32_t>(needed.begin(), needed.end()), console)) return rc;
        // Both are emptied so that the lines and the error below come from the second pass alone.
        repaired.clear();
        error.clear();
        done = deployer.Repair(chosen, repaired, error);
    }
    for (const RepairedFile& file : repaired)
        if (file.action != RepairedFile::Action::Intact)
            console.Out(std::to_string(file.toolId) + "  " + CliConsole::EscapeForTerminal(file.name) + ": " +
                        RepairActionText(file.action));
    if (!done) {
        console.Error("not every file could be put back: " + error);
        return kExitDeployFailed;
    }
    console.Out("every deployed file is as it was deployed");
    return kExitOk;
}

// Takes one patch: only the first id is raised, and `options.ids` must not be empty, since front()
// of an empty vector is undefined.
int RunPrefer(const CliOptions& options, CliConsole& console) {
    PrepareLocalFolders();
    const fs::path gameDir = CurrentGameFolder();
    if (int rc = RefuseChange(CheckGameForChange(gameDir), console)) return rc;
    std::vector<DeployedPatchStatus> patches;
    if (int rc = ReadStatus(gameDir, patches, console, false)) return rc;
    if (int rc = CheckDeployed(options.ids, patches, console)) return rc;
    std::vector<std::string> raised;
    std::string error;
    if (!CGameDeployer(DeployDataFolder(), gameDir).Prefer(options.ids.front(), raised, error)) {
        console.Error(error);
        return kExitDeployFailed;
    }
    for (const std::string& name : raised) console.Out("on top: " + CliConsole::EscapeForTerminal(name));
    // Nothing raised is a success: the patch was already the top layer of its files.
    if (raised.empty()) console.Out("its files are on top already");
    return kExitOk;
}

// Serves both pin and unpin, told apart by the command. It does not ask CheckGameForChange, so a
// running game does not refuse it, and a failure is reported as one of the ledger.
int RunPin(const CliOptions& options, CliConsole& console) {
    PrepareLocalFolders();
    const bool pin = options.command == CliCommand::Pin;
    std::vector<DeployedPatchStatus> patches;
    const fs::path gameDir = CurrentGameFolder();
    if (int rc = ReadStatus(gameDir, patches, console, false)) return rc;
    if (int rc = CheckDeployed(options.ids, patches, console)) return rc;
    std::string error;
    if (!CGameDeployer(DeployDataFolder(), gameDir).SetPinned(options.ids.front(), pin, error)) {
        console.Error(error);
        return kExitLedgerDamaged;
    }
    console.Out(std::to_string(options.ids.front()) +
                (pin ? ": pinned; \"update --all\" leaves it at its version" : ": unpinned"));
    return kExitOk;
}

int RunRollback(const CliOptions& options, CliConsole& console) {
    PrepareLocalFolders();
    const fs::path gameDir = CurrentGameFolder();
    if (int rc = RefuseChange(CheckGameForChange(gameDir), console)) return rc;
    std::vector<DeployedPatchStatus> patches;
    if (int rc = ReadStatus(gameDir, patches, console, false)) return rc;
    if (int rc = CheckDeployed(options.ids, patches, console)) return rc;
    const int32_t id = options.ids.front();
    // The version is taken before Rollback, because the record read afterwards carries the other
    // one. With 1.3 deployed and 1.2 before it, the line reads "from version 1.3 to 1.2".
    std::string from;
    for (const DeployedPatchStatus& status : patches)
        if (status.patch.toolId == id) from = status.patch.version;
    std::string error;
    if (!CGameDeployer(DeployDataFolder(), gameDir).Rollback(id, error)) {
        console.Error(error);
        // The cause is told by the words of the message: this phrase must stay the same in the
        // deployer's error text, or a patch with nothing to go back to would give
        // kExitDeployFailed.
        return error.find("no previous version") != std::string::npos ? kExitBadSelection : kExitDeployFailed;
    }
    // Read again only for the line to print. The rollback is done by now, so the result of this
    // read does not alter the exit code.
    patches.clear();
    ReadStatus(gameDir, patches, console, false);
    for (const DeployedPatchStatus& status : patches)
        if (status.patch.toolId == id)
            console.Out(PatchLabel(status.patch) + ": rolled back from version " + from + " to " + status.patch.version);
    return kExitOk;
}
