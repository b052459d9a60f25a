#pragma once
// The player's words for why one package failed: a failed download's from its
// outcome (PlayerWords), the install's own from the short English cause the
// store, the unpacking and the installer give it (CPackageStore, ExtractZip,
// CPatchInstaller): "磁盘空间不足", "文件已损坏", "补丁有密码保护，无法解压",
// the compression method it cannot read... A cause it does not know gets a
// general phrase, never an empty one.
#include <string>

#include "outcome/Outcome.h"

std::u16string PackageFailurePhrase(const std::string& cause, const Outcome& outcome = {});
