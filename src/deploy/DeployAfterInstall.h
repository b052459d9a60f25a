#pragma once
// The apply flows' deploy step (the window's and the command line's): when
// deploy is on, the delivered packages' NPK files go from their output folders
// (m_strDnfModDir/<name>/) into the game's ImagePacks2, recorded in the ledger
// in the program's data folder ("KZTM Files/deploy").
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/PluginInfo.h"
#include "deploy/CGameDeployer.h"

// The catalogue's forceUpdate is set: "1", "true" or "yes", any letter case.
bool IsForcedUpdate(const std::string& forceUpdate);

// A delivered package of the package map as the deployer takes it: its output
// folder, its version and forceUpdate, and the catalogue's name of its tool
// (when the state store has the tool).
DeployPackage PackageToDeploy(const PluginInfo& plugin);

// The folder of the ledger and the kept files for this program.
std::filesystem::path DeployDataFolder();

// The setting "deploy_to_game" is on (true, yes or 1, any letter case). A value
// that is not a switch was named when the settings were loaded, and is off.
bool DeployToGameSetting();

struct DeployReport {
    enum class Outcome { Deployed, GameRunning, GameNotFound, Failed };
    Outcome outcome = Outcome::Deployed;
    std::vector<std::string> lines;  // per package: "<name>: <files>" or its failure (UTF-8)
    std::string error;               // the first failure
};

// A file several patches place, with the patches' names (UTF-8), bottom first:
// the last one ends on top.
struct NamedOverlap {
    std::string file;
    std::vector<int32_t> ids;
    std::vector<std::string> names;
};

// The overlaps that deploying `delivered` (tool ids of the package map, in
// that order) would make; empty when there are none or the game is not known.
std::vector<NamedOverlap> OverlapsOfDeploy(const std::vector<int32_t>& delivered);
// The same, each as one line: "<file>: <id> (<name>) under <id> (<name>) ...;
// <id> goes on top".
std::vector<std::string> OverlapLines(const std::vector<int32_t>& delivered);

// Deploys the packages `delivered` (tool ids of CAppData::m_mapPluginInfo) into
// CAppData::m_strGameDir. Refuses while "DNF.exe" runs and when the game folder
// is unknown; a package that fails does not stop the others. Each step is
// written to the debugger output.
DeployReport DeployAfterInstall(const std::vector<int32_t>& delivered);

// The window's end message after a deploy: the patches are in the game, or why
// they are not (the NPK files are then still to be dragged in).
std::u16string DeployFinishText(const DeployReport& report);
