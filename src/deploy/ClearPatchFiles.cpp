/*
 * Scans the top level of ImagePacks2 once, sorting its entries into the result as it goes, then
 * hands the deleted paths to the deploy ledger. An unusable ImagePacks2 ends the run before
 * anything is deleted or the ledger is touched. The lock object, when there is one, is created
 * before the scan and lives until the return, because ForgetFilesLocked relies on its caller for
 * the lock.
 */
#include "deploy/ClearPatchFiles.h"

#include <optional>
#include <system_error>

#include "deploy/CDeployLedger.h"
#include "deploy/CGameDeployer.h"
#include "platform/IsNpkFileName.h"
#include "platform/DebugOutput.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPatchPrefix[] = "!!!KZ_";

// Whether ImagePacks2 can be searched; otherwise `result` says why.
bool FolderFound(const fs::path& packs, ClearResult& result) {
    std::error_code ec;
    // This overload reports through ec instead of throwing. A missing path has its own file type,
    // so the type is tested before ec; the last branch gets a status of unknown type, where ec
    // holds the reason.
    const fs::file_status status = fs::status(packs, ec);
    if (fs::is_directory(status)) return true;
    if (status.type() == fs::file_type::not_found) {
        result.folder = ClearResult::Folder::Missing;
        result.folderError = "the game folder " + packs.parent_path().string() + " has no ImagePacks2 folder";
    } else if (fs::exists(status)) {
        result.folder = ClearResult::Folder::NotAFolder;
        result.folderError = packs.string() + " is not a folder";
    } else {
        result.folder = ClearResult::Folder::Unreadable;
        result.folderError = packs.string() + " cannot be read (" + ec.message() + ")";
    }
    return false;
}

}  // namespace

ClearResult ClearPatchFiles(const fs::path& gameDir, bool deleteFiles) { return ClearPatchFiles(gameDir, deleteFiles, {}); }

ClearResult ClearPatchFiles(const fs::path& gameDir, bool deleteFiles, const fs::path& deployFolder) {
    // The lock of deploy and remove: a clear never runs between a deploy's
    // record and its files, so what it deletes leaves the ledger exactly.
    std::optional<CDeployLedger::Lock> lock;
    // The optional stays empty for a search without deletion or an empty deployFolder, and the
    // same optional decides after the loop whether the ledger is updated.
    if (deleteFiles && !deployFolder.empty()) lock.emplace(deployFolder);
    ClearResult result;
    const fs::path packs = gameDir / "ImagePacks2";
    if (!FolderFound(packs, result)) return result;
    std::error_code ec;
    fs::directory_iterator it(packs, ec);
    if (ec) {
        result.folder = ClearResult::Folder::Unreadable;
        result.folderError = packs.string() + " cannot be read (" + ec.message() + ")";
        return result;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (!IsNpkFileName(name)) continue;
        ++result.npkFiles;
        // With start position 0, rfind matches at the beginning only: "!!!KZ_a.NPK" gives 0,
        // "x!!!KZ_a.NPK" gives npos and is skipped, though npkFiles has already counted it.
        if (name.rfind(kPatchPrefix, 0) != 0) continue;
        result.patches.push_back(it->path());
        if (!deleteFiles) continue;
        std::error_code removeError;
        // A folder with the prefix stays, as a file deletion would leave it.
        bool isFolder = it->is_directory(removeError) && !it->is_symlink(removeError);
        // fs::remove would also delete an empty folder, hence the isFolder test; a link to a
        // folder passes it, and only the link goes. An entry that has vanished meanwhile returns
        // false without an error and lands in failed.
        if (!isFolder && fs::remove(it->path(), removeError) && !removeError)
            result.deleted.push_back(it->path());
        else
            result.failed.push_back(it->path());
    }
    if (!lock) return result;
    if (!lock->Held()) platform::OutputDebugStringA("clear: " + lock->Failure());
    std::string error;
    if (!CGameDeployer(deployFolder, gameDir).ForgetFilesLocked(result.deleted, error))
        platform::OutputDebugStringA("clear: the deploy ledger keeps the deleted files: " + error);
    return result;
}
