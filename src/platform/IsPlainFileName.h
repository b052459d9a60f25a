#pragma once
// A file or folder name that came from outside (the catalogue service) and is
// about to name something on disk: one plain name, no way out of its folder, no
// control characters that a terminal or file manager would take as commands.
#include <string>

namespace platform {

// C0 controls, DEL and the C1 controls (U+0080..U+009F): characters a terminal
// or file manager may take as commands.
bool IsControlCharacter(char32_t c);

// `name` is narrow text in the ANSI code page.
bool IsPlainFileName(const std::string& name);

}  // namespace platform
