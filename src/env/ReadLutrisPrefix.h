#pragma once
// Lutris keeps one YAML file per installed game; the Wine prefix it runs the
// game in is the key "prefix" under the top-level key "game":
//   game:
//     exe: /home/me/Games/dnf/drive_c/DNF/DNF.exe
//     prefix: /home/me/Games/dnf
// Only this much YAML is read: block mappings, plain and quoted scalars, comments.
#include <string>
#include <string_view>

// True with the value of game.prefix in `prefix` (empty when the file names
// none, or names it null or "~"). False, with a short reason in `error`, for a
// file this reader cannot trust: a NUL byte, a tab in an indent, a top-level
// line that is not "key:" or "key: value", or an unterminated quoted prefix.
bool ReadLutrisPrefix(std::string_view text, std::string& prefix, std::string& error);
