#pragma once
#include <string>

// True when `path` names an existing file system object that is not a folder
// (a dangling link counts as missing). Never fails: any error answers false.
bool FileExists(const std::u16string& path);
