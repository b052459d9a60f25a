#pragma once
// Removes the applied patch files from the game: every entry of
// <game folder>/ImagePacks2 whose name ends in ".NPK" (any letter case) and
// begins with "!!!KZ_" (exact case). Subfolders are not visited, folders are
// never removed, and a file that cannot be deleted is listed and skipped.
#include <filesystem>
#include <vector>

struct ClearResult {
    int npkFiles = 0;                               // ".NPK" entries found
    std::vector<std::filesystem::path> patches;     // the prefixed ones
    std::vector<std::filesystem::path> deleted;
    std::vector<std::filesystem::path> failed;
};

// With `deleteFiles` false only finds what would be deleted. With a
// `deployFolder` (the program's is DeployDataFolder()) the files deleted also
// leave that deploy ledger; a ledger that cannot be changed is logged and the
// deletion stands.
ClearResult ClearPatchFiles(const std::filesystem::path& gameDir, bool deleteFiles);
ClearResult ClearPatchFiles(const std::filesystem::path& gameDir, bool deleteFiles,
                            const std::filesystem::path& deployFolder);
