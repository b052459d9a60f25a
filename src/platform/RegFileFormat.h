#pragma once
// The text format of Wine's registry files (user.reg, system.reg), which the
// program's own store uses too:
//   WINE REGISTRY Version 2
//   #arch=win64
//   [Software\\Tencent\\DNF] 1700000000
//   "InstallPath"="C:\\Games\\DNF"
//   @="default value"
//   "BarId"=dword:0000002a
//   "Blob"=hex:01,02   "Path"=str(2):"%HOME%"   "Other"=hex(7):61,00,00,00
#include <string>
#include <string_view>

#include "platform/RegistryTree.h"

namespace platform {

struct RegFileContent {
    RegistryTree tree;
    bool is64Bit = false;  // "#arch=win64": the 32-bit view lives under Wow6432Node
    bool damaged = false;  // no header, or lines that could not be read (they are skipped)
};

class RegFileFormat {
public:
    // Never fails: unreadable lines are skipped and flag the content as damaged.
    static RegFileContent Parse(std::string_view text);
    // Writes every key and value so that Parse gives them back unchanged.
    static std::string Format(const RegistryTree& tree, bool is64Bit);
};

}  // namespace platform
