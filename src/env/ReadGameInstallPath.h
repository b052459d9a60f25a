#pragma once
#include <string>

// The game's "InstallPath" under HKEY_CURRENT_USER "SOFTWARE\Tencent\DNF",
// unchanged (a Windows path when Wine wrote it). Empty when the key or value is
// missing or the value does not fit 232 bytes.
std::u16string ReadGameInstallPath();
