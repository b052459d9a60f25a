#pragma once
// Places packages' NPK files into the game's ImagePacks2 and takes them back
// exactly, keeping the record in a CDeployLedger (see there for the files).
//
// A deploy keeps aside every file it is about to replace, records the patch as
// "deploying" with what each file held before, places each file whole
// (PlaceFile) and then records the patch as "deployed". A remove records the
// patch as "removing", puts back what each file replaced (or deletes a file
// that replaced nothing) and drops the record. A process killed at any moment
// leaves a ledger that Status reads consistently: each file is in the game as
// placed, not in the game, missing or changed; running the deploy or remove
// again finishes it. A file that one patch places over another patch's file
// passes into the newer patch's record, with the original file it replaced.
//
// Every step holds CDeployLedger::Lock, the lock the clear action takes too.
// The ledger is checked on every read (CDeployLedger::Load): a record that
// names another folder than the game's ImagePacks2 makes it damaged, so that
// nothing here reads or writes a path outside that folder.
//
// Under Wine the game sees names that differ only in letter case as one file:
// a package's file goes in under the name such a file already has in
// ImagePacks2 (or in the ledger), replacing it like any other file, and a
// remove puts the original back under that name.
//
// Nothing here checks whether the game runs; the callers refuse first.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "deploy/CDeployLedger.h"

struct DeployPackage {
    int32_t toolId = 0;
    std::string name;  // UTF-8
    std::string version;
    std::filesystem::path sourceFolder;  // the package's output folder with its NPK files
};

enum class DeployFileState {
    Intact,    // in the game as placed
    NotInGame, // a deploy or remove stopped before or after this file: not ours in the game
    Missing,   // gone from the game
    Changed,   // something else is there now
};

struct DeployedFileStatus {
    DeployedFile file;
    DeployFileState state = DeployFileState::Intact;
};

struct DeployedPatchStatus {
    DeployedPatch patch;  // its files as recorded
    std::vector<DeployedFileStatus> files;
};

struct RemovedFile {
    enum class Action { Deleted, Restored, AlreadyGone, LeftChanged, Failed };
    int32_t toolId = 0;
    std::string name;
    Action action = Action::Deleted;
    std::string cause;  // for Failed: why the original could not be put back
};

class CGameDeployer {
public:
    // `dataFolder`: where the ledger and the kept files live. `gameDir`: the
    // current game folder, whose ImagePacks2 every record must name; empty
    // when the game is not known (see CDeployLedger::Load).
    explicit CGameDeployer(std::filesystem::path dataFolder, std::filesystem::path gameDir = {});

    // Places every NPK file of `package.sourceFolder` (names ending ".NPK" in
    // any letter case) into `gameDir`/ImagePacks2. False, with the reason in
    // `error`, when ImagePacks2 is not a folder, the package has no NPK file or
    // two whose names differ only in letter case, ImagePacks2 holds two such
    // names for one of its files, the ledger is damaged, the file systems lack
    // the room for the copies (checked before anything is written), or a file
    // could not be kept aside, placed or recorded; what was placed before the
    // failure stays recorded. `placed` gets the names the files have in the game.
    bool Deploy(const DeployPackage& package, const std::filesystem::path& gameDir, std::string& error,
                std::vector<std::string>* placed = nullptr);

    // Every recorded patch, in ledger order, with the state of each of its files.
    // False when the ledger is damaged.
    bool Status(std::vector<DeployedPatchStatus>& patches, std::string& error) const;

    // Takes the files of the patches `toolIds` out of the game and puts back
    // what they replaced. A file changed since it was placed is left as it is
    // and stays recorded; so does one whose kept original is missing or
    // damaged (Failed). `notDeployed` gets the ids with no record.
    bool Remove(const std::set<int32_t>& toolIds, std::vector<RemovedFile>& removed, std::vector<int32_t>& notDeployed,
                std::string& error);
    // As Remove, for every patch the ledger records when the lock is taken.
    bool RemoveAll(std::vector<RemovedFile>& removed, std::string& error);

    // The clear action deleted these files from the game: their records go,
    // with the kept files only they needed. The caller holds CDeployLedger::Lock
    // of the data folder, from before the deletion on.
    bool ForgetFilesLocked(const std::vector<std::filesystem::path>& deleted, std::string& error);

private:
    // The current game's ImagePacks2, or empty when the game is not known.
    std::filesystem::path GamePacks() const;
    // Remove's work under the lock: the chosen patches, or all with `all`.
    bool RemoveChosen(const std::set<int32_t>& toolIds, bool all, std::vector<RemovedFile>& removed,
                      std::vector<int32_t>& notDeployed, std::string& error);

    std::filesystem::path m_folder;
    std::filesystem::path m_gameDir;
};
