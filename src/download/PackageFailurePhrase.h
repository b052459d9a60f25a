#pragma once
// The player's words for why one package failed, from the short English cause
// the download and the install give it (DownloadFailureCause, CPackageStore,
// ExtractZip, CPatchInstaller): "服务器断开了连接", "磁盘空间不足", "文件已损坏",
// "补丁有密码保护，无法解压", the compression method it cannot read...
// A cause it does not know gets a general phrase, never an empty one.
#include <string>

std::u16string PackageFailurePhrase(const std::string& cause);
