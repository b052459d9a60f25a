/*
 * Picks a base folder, builds the fixed tree in it and stores the paths in CAppData, in that
 * order. Creation errors are not returned, and the paths are stored even when a folder could not
 * be made.
 */
#include "env/LocalFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "state/CAppData.h"
#include "platform/NativePath.h"
#include "platform/ProgramDir.h"

namespace fs = std::filesystem;

namespace {

constexpr char kBaseName[] = "KZTM Files";

// stat follows symbolic links, so a link to a folder counts as one.
bool IsDirectory(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes `path` a folder unless it is one; the outcome is left to later writes.
void EnsureFolder(const fs::path& path) {
    if (!IsDirectory(path)) ::mkdir(path.c_str(), 0755);
}

bool IsWritableFolder(const fs::path& path) { return IsDirectory(path) && ::access(path.c_str(), W_OK) == 0; }

// "<path>/" as the state store keeps folders.
std::u16string FolderText(const fs::path& path) { return WidePath(path) + u"/"; }

}  // namespace

fs::path LocalFilesBase(const fs::path& programDir, const fs::path& dataHome) {
    const fs::path beside = programDir / kBaseName;
    // Comes before the test, because only an existing folder can pass it; where the program folder
    // is read-only, mkdir fails and the fallback is used.
    EnsureFolder(beside);
    if (IsWritableFolder(beside)) return beside;
    const fs::path root = dataHome / "kzdnfbox";
    std::error_code ignored;
    fs::create_directories(root, ignored);
    // Just the parents are made above; CreateLocalFolders makes this last level.
    return root / kBaseName;
}

LocalFolders CreateLocalFolders(const fs::path& base) {
    const fs::path dnfFiles = base / "dnf_files";
    const fs::path icon = dnfFiles / "icon", picture = dnfFiles / "picture", mod = dnfFiles / "mod";
    const fs::path dnfMod = base / "dnf_mod";
    // mkdir makes a single level, so each parent stands before its children in the list.
    for (const fs::path& folder : {base, dnfFiles, icon, picture, mod, dnfMod}) EnsureFolder(folder);
    // The closing slash lets CIconCache append a file name directly.
    return {FolderText(icon), FolderText(picture), FolderText(mod), FolderText(dnfMod)};
}

void PrepareLocalFolders(const fs::path& programDir, const fs::path& dataHome) {
    const LocalFolders folders = CreateLocalFolders(LocalFilesBase(programDir, dataHome));
    CAppData& app = CAppData::GetInstance();
    app.m_strIconDir = folders.icon;
    app.m_strPictureDir = folders.picture;
    app.m_strModDir = folders.mod;
    app.m_strDnfModDir = folders.dnfMod;
}

void PrepareLocalFolders() { PrepareLocalFolders(platform::ProgramDir(), platform::DataHome()); }
