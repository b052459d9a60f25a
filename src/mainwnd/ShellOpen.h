#pragma once
// Opening a web address or a folder with the desktop's own handler (xdg-open
// through Qt). Tests replace the opener to see what would be opened.
#include <QString>
#include <functional>
#include <string>

enum class ShellTarget { Url, Folder };

using ShellOpener = std::function<void(ShellTarget kind, const QString& target)>;

// Replaces the opener; an empty function restores the desktop's.
void SetShellOpener(ShellOpener opener);
// An address from the settings; an empty one is logged and not opened.
void ShellOpenUrl(const std::string& url);
// A folder of this machine (UTF-16 path); an empty one is not opened.
void ShellOpenFolder(const std::u16string& folder);
