#pragma once
// Builds the demo data folder the stand-in service serves:
//   <dir>/catalogue.json            games, tags, tools, packages, game paths
//   <dir>/files/icons/tool_<id>.png  one drawn icon per tool
//   <dir>/files/packages/kz_<id>.zip one package per tool:
//       Replace_Tool/KZReplaceTool.exe        a small text placeholder (the marker)
//       Replace_Tool/Replace_Files/!!!KZ_*.NPK  the patch files
// Some packages carry UTF-8-flagged Chinese entry names; one package can be made
// large for benchmarks. The same options give the same bytes.
#include <filesystem>
#include <string>
#include <vector>

#include "service/CatalogueModel.h"

namespace service {

struct DemoOptions {
    int largePackageMb = 0;  // size of the large package's NPK; 0 keeps it small
    // Tools in all; beyond the demo's own, generated tools share the demo tools'
    // icon and package files (for benchmarks of large catalogues). 0 = the demo's own.
    int toolCount = 0;
    // > 0: every generated tool gets an icon file of its own, this many pixels
    // square (for benchmarks of what a window holds while it is browsed).
    int ownIconSize = 0;
};

inline constexpr int kDemoGameId = 1;
inline constexpr int kLargeToolId = 1066;

// The captions of the tag tabs that stand for a tag, with the admitted ids they get.
const std::vector<TagRecord>& DemoTabTags();

// The catalogue without files (for tests that need only the records), with at
// least `toolCount` tools (see DemoOptions). With `ownIcons` the tools beyond
// the demo's own name icon files of their own.
CatalogueModel MakeDemoModel(int toolCount = 0, bool ownIcons = false);
// Writes the whole data folder; false with a message when a file cannot be written.
bool GenerateDemoCatalogue(const std::filesystem::path& dir, const DemoOptions& options, std::string& error);

}  // namespace service
