#pragma once
// The patch set file: small JSON, one patch per line, for people to read and
// for programs to pass on. Its form (README, "Patch sets"):
//
//   {
//     "kzdnfbox": "patch-set",
//     "format": 1,
//     "patches": [
//       {"id": 1003, "name": "简约界面", "version": "1.0.1003", "pinned": false}
//     ]
//   }
//
// "patches" lowest first (a later patch lies over an earlier one where both
// place a file). A reader of format 1 ignores members it does not know, so a
// later program may add some without a new format version; a new version means
// a format 1 reader must not take the file.
#include <string>
#include <string_view>

#include "selection/PatchSet.h"
#include "selection/SetReadError.h"

inline constexpr int kPatchSetFileFormat = 1;

// The file's text for `set`.
std::string WritePatchSetFile(const PatchSet& set);

// Reads a set file's text. False, with `set` empty and the reason in `error`,
// when it is larger than patchset::kMaxFileBytes, not JSON or not a set file
// (NotASet), cut short (Truncated), of a newer format, holds more than
// patchset::kMaxPatches patches (TooLarge), or a patch that PatchSetProblem
// refuses or whose members have the wrong type (Invalid).
bool ReadPatchSetFile(std::string_view text, PatchSet& set, SetReadError& error);
