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
};

class CGameDeployer {
public:
    // `dataFolder`: where the ledger and the kept files live.
    explicit CGameDeployer(std::filesystem::path dataFolder);

    // Places every NPK file of `package.sourceFolder` (names ending ".NPK" in
    // any letter case) into `gameDir`/ImagePacks2. False, with the reason in
    // `error`, when ImagePacks2 is not a folder, the package has no NPK file,
    // the ledger is damaged, or a file could not be kept aside, placed or
    // recorded; what was placed before the failure stays recorded.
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

    // The clear action deleted these files from the game: their records go,
    // with the kept files only they needed.
    bool ForgetFiles(const std::vector<std::filesystem::path>& deleted, std::string& error);

private:
    std::filesystem::path m_folder;
};
