#pragma once
// Places packages' NPK files into the game's ImagePacks2 and takes them back
// exactly, keeping the record in a CDeployLedger (see there for the files and
// the layers) and changing the game through one CDeployRun per step (see there
// for the journal that a killed process leaves and the next step finishes).
//
// Patches that place the same file (letter case aside) stack up: the patch
// placed last is on top and in the game; removing it puts the next layer back
// (the patch below, or the game's own file), removing a covered patch drops its
// layer and leaves the game alone. A file found in the game that is neither
// recorded nor the bytes about to be placed is the game's newer file (a game
// update or repair wrote it): it becomes what a removal gives back.
//
// The ledger is checked on every read (CDeployLedger::Load): a record that
// names another folder than the game's ImagePacks2 makes it damaged, so that
// nothing here reads or writes a path outside that folder.
//
// Under Wine the game sees names that differ only in letter case as one file:
// a package's file goes in under the name such a file already has in
// ImagePacks2 (or in the ledger), and a remove puts the original back under it.
//
// Nothing here checks whether the game runs; the callers refuse first
// (GameRefusal).
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "deploy/CDeployLedger.h"
#include "deploy/CDeployRun.h"

struct DeployPackage {
    DeployPackage() = default;
    DeployPackage(int32_t id, std::string packageName, std::string packageVersion, std::filesystem::path folder,
                  std::string patchTitle = {}, bool forced = false)
        : toolId(id), name(std::move(packageName)), version(std::move(packageVersion)), sourceFolder(std::move(folder)),
          title(std::move(patchTitle)), forceUpdate(forced) {}

    int32_t toolId = 0;
    std::string name;  // UTF-8
    std::string version;
    std::filesystem::path sourceFolder;  // the package's output folder with its NPK files
    std::string title;                   // the catalogue's name of the patch (UTF-8)
    bool forceUpdate = false;
};

enum class DeployFileState {
    Intact,   // in the game as placed (covered: kept whole)
    Covered,  // another patch's file is on top of it; its bytes are kept
    Missing,  // gone from the game (covered: its kept copy is gone)
    Changed,  // something else is there now (covered: its kept copy differs)
};

struct DeployedFileStatus {
    DeployedFile file;
    DeployFileState state = DeployFileState::Intact;
    int32_t coveredBy = 0;  // the patch on top of this file, or 0
    std::string replacedSha256;  // the game's own file under it (it is the lowest layer); empty: none
    // The game's own file kept under this patch's layer (verify only):
    // Intact, Missing or Changed; Covered when there is none.
    DeployFileState original = DeployFileState::Covered;
};

struct DeployedPatchStatus {
    DeployedPatch patch;  // its record
    std::vector<DeployedFileStatus> files;
    std::vector<int32_t> covers;     // the patches it covers in some file
    std::vector<int32_t> coveredBy;  // the patches that cover it in some file
};

struct RemovedFile {
    enum class Action {
        Deleted,      // it replaced nothing
        Restored,     // the next layer is back: the patch below, or the game's own file
        AlreadyGone,  // it was not in the game and nothing was below it
        LeftChanged,  // changed since it was placed: left as it is, still recorded
        Failed,       // the next layer cannot be put back; left as it is, still recorded
        Uncovered,    // it was covered: its layer is dropped, the game left alone
    };
    int32_t toolId = 0;
    std::string name;
    Action action = Action::Deleted;
    std::string cause;     // for Failed: why the next layer could not be put back
    int32_t restored = 0;  // Restored/Uncovered: the patch whose file is in the game now (0: the game's own)
};

// One file of a repair.
struct RepairedFile {
    enum class Action { Intact, PutBack, NeedsPackage, Rekept };
    int32_t toolId = 0;
    std::string name;
    Action action = Action::Intact;
};

// A file that several patches place (letter case aside), named before an
// apply: the deployed patches that place it, bottom first, then the packages
// about to be placed, in their order; the last one ends on top.
struct FileOverlap {
    std::string name;  // as the first of them names it
    std::vector<int32_t> deployed;
    std::vector<int32_t> incoming;
};

class CGameDeployer {
public:
    // `dataFolder`: where the ledger and the kept files live. `gameDir`: the
    // current game folder, whose ImagePacks2 every record must name; empty
    // when the game is not known (see CDeployLedger::Load).
    explicit CGameDeployer(std::filesystem::path dataFolder, std::filesystem::path gameDir = {});

    // Places every NPK file of `package.sourceFolder` (names ending ".NPK" in
    // any letter case) on top of its stack in `gameDir`/ImagePacks2. False,
    // with the reason in `error`, when ImagePacks2 is not a folder, the package
    // has no NPK file or two whose names differ only in letter case,
    // ImagePacks2 holds two such names for one of its files, the ledger is
    // damaged, the file systems lack the room for the copies (checked before
    // anything is written), or a file could not be kept aside, placed or
    // recorded. `placed` gets the names the files have in the game. Another
    // version of a deployed patch is placed as Update places it.
    bool Deploy(const DeployPackage& package, const std::filesystem::path& gameDir, std::string& error,
                std::vector<std::string>* placed = nullptr);

    // The overlaps the packages would make, with each other and with the
    // deployed patches, before anything is placed. Identical bytes are no
    // overlap. False when the ledger is damaged.
    bool FindOverlaps(const std::vector<DeployPackage>& packages, std::vector<FileOverlap>& overlaps,
                      std::string& error) const;

    // Every recorded patch, in ledger order, with the state of each of its
    // files. With `checkKept` (verify) covered layers and the game's own files
    // kept aside are read too. False when the ledger is damaged.
    bool Status(std::vector<DeployedPatchStatus>& patches, std::string& error, bool checkKept = false) const;

    // Takes the files of the patches `toolIds` out of the game and puts back
    // the next layer of each. A file changed since it was placed (LeftChanged)
    // and one whose next layer cannot be had whole (Failed) are left as they
    // are and stay recorded. `notDeployed` gets the ids
    // with no record.
    bool Remove(const std::set<int32_t>& toolIds, std::vector<RemovedFile>& removed, std::vector<int32_t>& notDeployed,
                std::string& error);
    // As Remove, for every patch the ledger records when the lock is taken.
    bool RemoveAll(std::vector<RemovedFile>& removed, std::string& error);

    // Puts the patch's files on top of every stack it is in. `raised` gets the
    // names that moved. False when it is not deployed (error says so) or the
    // change cannot be made.
    bool Prefer(int32_t toolId, std::vector<std::string>& raised, std::string& error);

    // Puts the missing or changed files of the patches `toolIds` (all with an
    // empty set) back from the kept bytes or their output folder, checked by
    // SHA-256, and keeps again what is gone from the kept files. A file whose
    // bytes are nowhere is NeedsPackage (its package is to be installed again).
    bool Repair(const std::set<int32_t>& toolIds, std::vector<RepairedFile>& repaired, std::string& error);

    // Switches a deployed patch to the files of `package` as one step: files
    // the new version drops are removed (the next layer back), new ones go on
    // top, changed ones take the new bytes where their layer stands. The files
    // it had become its previous version.
    bool Update(const DeployPackage& package, std::string& error);
    // Puts the previous version back from the kept bytes (no service needed);
    // the current one becomes the previous. False when there is none.
    bool Rollback(int32_t toolId, std::string& error);
    // Pins or unpins a deployed patch. False when it is not deployed.
    bool SetPinned(int32_t toolId, bool pinned, std::string& error);

    // Called at each stage of every change (see CDeployRun::SetProgress).
    void SetProgress(RunProgress progress) { m_progress = std::move(progress); }

    // The clear action deleted these files from the game: their stacks go,
    // with the kept files only they needed. The caller holds CDeployLedger::Lock
    // of the data folder, from before the deletion on.
    bool ForgetFilesLocked(const std::vector<std::filesystem::path>& deleted, std::string& error);

private:
    // The current game's ImagePacks2, or empty when the game is not known.
    std::filesystem::path GamePacks() const;
    bool RemoveChosen(const std::set<int32_t>& toolIds, bool all, std::vector<RemovedFile>& removed,
                      std::vector<int32_t>& notDeployed, std::string& error);

    std::filesystem::path m_folder;
    std::filesystem::path m_gameDir;
    RunProgress m_progress;
};

// The NPK files of a package's output folder, sorted.
std::vector<std::filesystem::path> PackageNpkFiles(const std::filesystem::path& folder);
