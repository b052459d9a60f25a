#pragma once
// Removes the applied patch files from the game: every entry of
// <game folder>/ImagePacks2 whose name ends in ".NPK" (any letter case) and
// begins with "!!!KZ_" (exact case). Subfolders are not visited, folders are
// never removed, and a file that cannot be deleted is listed and skipped.
#include <filesystem>
#include <string>
#include <vector>

struct ClearResult {
    enum class Folder {
        Found,
        Missing,     // the game folder has no ImagePacks2
        NotAFolder,  // something else stands in its place
        Unreadable,  // it cannot be listed
    };
    Folder folder = Folder::Found;
    std::string folderError;                        // unless Found: what is wrong, with the path
    int npkFiles = 0;                               // ".NPK" entries found
    std::vector<std::filesystem::path> patches;     // the prefixed ones
    std::vector<std::filesystem::path> deleted;
    std::vector<std::filesystem::path> failed;
};

// With `deleteFiles` false only finds what would be deleted. With a
// `deployFolder` (the program's is DeployDataFolder()) the deletion holds the
// deploy ledger's lock, the one deploy and remove take, and the files deleted
// leave that ledger under it; a ledger that cannot be changed is logged and the
// deletion stands. Without ImagePacks2 nothing is searched (see `folder`).
ClearResult ClearPatchFiles(const std::filesystem::path& gameDir, bool deleteFiles);
ClearResult ClearPatchFiles(const std::filesystem::path& gameDir, bool deleteFiles,
                            const std::filesystem::path& deployFolder);
