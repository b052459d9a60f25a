#pragma once
#include <string>

// True when `name` ends in ".NPK" in any letter case (the game's resource files).
bool IsNpkFileName(const std::string& name);
