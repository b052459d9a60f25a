#pragma once
// What the player hands to an import: a share code or the path of a set file.
#include <filesystem>
#include <string>

#include "selection/PatchSet.h"
#include "selection/SetReadError.h"

// A text that starts as a share code does (LooksLikeShareCode) is read as a
// code and never opened; anything else names a set file, read within
// patchset::kMaxFileBytes (a regular file only; a FIFO or device is refused
// without blocking). A file that holds a share code is read as that code.
// False with the reason in `error` (Unreadable for a file that cannot be read).
bool ReadPatchSetInput(const std::string& codeOrFile, PatchSet& set, SetReadError& error);

// The same for the contents of a file already chosen (the window's file dialog).
bool ReadPatchSetFromFile(const std::filesystem::path& file, PatchSet& set, SetReadError& error);
