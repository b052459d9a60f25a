#pragma once
// The plan of an import: what taking a patch set over would change, worked out
// before anything is touched (a dry run prints it and stops; the window shows
// it in a dialog before the player applies it).
//
// Merge (the default) keeps the deployed patches the set does not name, below
// the set's patches; replace removes them, so that the game holds the set alone.
// Either way the set's patches end in the set's order with the set's pins.
//
// Each patch of the set gets the set's version when it can: from the ledger
// when that version is deployed or kept there as the one before the last
// update, from the catalogue when it offers it, from the package store when it
// holds it (offline too); else the catalogue's current version, and the plan
// says the difference. A patch the catalogue no longer
// has is skipped and named.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "selection/ConflictRule.h"
#include "selection/PatchSet.h"

// What the catalogue offers for one patch. `version` is the current package's
// version; empty when it is not known (offline without a kept answer).
struct CatalogueOffer {
    std::string name;
    std::string version;
};

// An NPK file a patch places; `sha256` empty when unknown.
struct PatchFile {
    std::string name;
    std::string sha256;
};

struct ImportInputs {
    PatchSet deployed;                                    // the ledger's set, lowest first
    PatchSet imported;                                    // the set to take over
    std::map<int32_t, CatalogueOffer> catalogue;          // every patch the catalogue has
    std::map<int32_t, std::set<std::string>> stored;      // versions the package store holds
    std::map<int32_t, std::vector<PatchFile>> deployedFiles;  // per deployed patch, from the ledger
    std::map<int32_t, std::string> previous;              // the version the ledger can roll a patch back to
    std::map<int32_t, std::vector<PatchFile>> previousFiles;  // and its files
    std::map<std::string, std::vector<PatchFile>> storedFiles;  // per "<id>@<version>" in the store
    ConflictLists conflicts;                              // the catalogue's conflict lists
    bool replace = false;
};

struct PlannedPatch {
    enum class Action { Add, Change, Keep };
    enum class Source { Deployed, Catalogue, Store, Previous };
    int32_t id = 0;
    std::string name;            // the catalogue's name, else the set's
    Action action = Action::Add;
    Source source = Source::Catalogue;
    std::string fromVersion;     // deployed now (Change, Keep); empty for Add
    std::string wantedVersion;   // the set's
    std::string version;         // what the game will hold
    bool pinned = false;
    bool pinChanges = false;     // deployed with the other pin
    // The set's version could not be had: `version` is the catalogue's current one.
    bool VersionDiffers() const { return !wantedVersion.empty() && wantedVersion != version; }
};

struct PlannedOverlap {
    std::string file;              // as the lowest patch names it
    std::vector<int32_t> patches;  // lowest first; the last one is in the game
};

struct ImportPlan {
    std::vector<PlannedPatch> patches;  // the set's patches that are taken, in the set's order
    std::vector<SetPatch> removed;      // with replace: deployed patches the set lacks
    std::vector<SetPatch> missing;      // the catalogue no longer has them: skipped
    std::vector<PlannedOverlap> overlaps;  // new or changed overlaps, by file name
    std::vector<int32_t> unknownFiles;  // taken patches whose files are known only after the download
    std::vector<int32_t> order;         // the game's patches afterwards, lowest first
    // Pairs of the game's patches afterwards that the catalogue says conflict
    // (earlier, later; ConflictRule), one of them added or changed: named, not refused,
    // since the set was played together.
    std::vector<std::pair<int32_t, int32_t>> conflicts;
    bool orderChanges = false;          // kept patches that share a file change places

    // Nothing would be added, changed, removed, pinned or moved.
    bool ChangesNothing() const;
    size_t Count(PlannedPatch::Action action) const;
};

// The key of ImportInputs::storedFiles.
std::string StoredKey(int32_t id, const std::string& version);

// Pure: reads nothing but `inputs`.
ImportPlan PlanImport(const ImportInputs& inputs);

// The patches to deploy, in this order, so that the game ends holding
// plan.order when each deploy puts its patch on top (as the ledger does): every
// added or changed patch, and the kept ones that must move above them. The
// fewest: a head of plan.order already in place is left alone, and nothing at
// all when no patch is added or changed and no overlap changes its order.
std::vector<int32_t> DeploySequence(const ImportPlan& plan, const PatchSet& deployed);
