#pragma once
// A file or folder name that came from outside (the catalogue service) and is
// about to name something on disk: one plain name, no way out of its folder, no
// control characters that a terminal or file manager would take as commands.
#include <string>

namespace platform {

// `name` is narrow text in the ANSI code page.
bool IsPlainFileName(const std::string& name);

}  // namespace platform
