#pragma once
#include <string>

// True when a running process's executable name equals `name` exactly (same
// characters, letter case included). A process's name is the last component
// of its argv[0] (a Windows path under Wine counts "\" as a separator) or its
// /proc/PID/comm. False when /proc cannot be read.
bool IsProcessRunning(const std::u16string& name);
