#include "deploy/ClearPatchFiles.h"

#include <system_error>

#include "deploy/CGameDeployer.h"
#include "platform/IsNpkFileName.h"
#include "platform/DebugOutput.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPatchPrefix[] = "!!!KZ_";

}  // namespace

ClearResult ClearPatchFiles(const fs::path& gameDir, bool deleteFiles) { return ClearPatchFiles(gameDir, deleteFiles, {}); }

ClearResult ClearPatchFiles(const fs::path& gameDir, bool deleteFiles, const fs::path& deployFolder) {
    ClearResult result;
    std::error_code ec;
    fs::directory_iterator it(gameDir / "ImagePacks2", ec);
    if (ec) return result;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (!IsNpkFileName(name)) continue;
        ++result.npkFiles;
        if (name.rfind(kPatchPrefix, 0) != 0) continue;
        result.patches.push_back(it->path());
        if (!deleteFiles) continue;
        std::error_code removeError;
        // A folder with the prefix stays, as a file deletion would leave it.
        bool isFolder = it->is_directory(removeError) && !it->is_symlink(removeError);
        if (!isFolder && fs::remove(it->path(), removeError) && !removeError)
            result.deleted.push_back(it->path());
        else
            result.failed.push_back(it->path());
    }
    std::string error;
    if (!deployFolder.empty() && !result.deleted.empty() && !CGameDeployer(deployFolder).ForgetFiles(result.deleted, error))
        platform::OutputDebugStringA("clear: the deploy ledger keeps the deleted files: " + error);
    return result;
}
