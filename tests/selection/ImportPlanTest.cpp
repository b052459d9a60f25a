// The plan of an import, as a table: the game's set, the set taken over and what
// the catalogue and the package store offer, against what the plan says.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "selection/ImportPlan.h"

namespace {

using Action = PlannedPatch::Action;
using Source = PlannedPatch::Source;

// The catalogue of the table: 1..9, each at version "c<id>", named "n<id>".
std::map<int32_t, CatalogueOffer> Catalogue() {
    std::map<int32_t, CatalogueOffer> offers;
    for (int32_t id = 1; id <= 9; ++id) offers[id] = {"n" + std::to_string(id), "c" + std::to_string(id)};
    return offers;
}

// "id@version" or "id@version!" (pinned); the id alone means the catalogue's version.
PatchSet Set(std::initializer_list<const char*> items) {
    // The order of the items is the order of the patches in the game, lowest first.
    PatchSet set;
    for (std::string item : items) {
        SetPatch patch;
        // The pin mark is removed before the text is split, or it would end up in the version:
        // "2@old!" becomes id 2, version "old", pinned.
        patch.pinned = !item.empty() && item.back() == '!';
        if (patch.pinned) item.pop_back();
        const size_t at = item.find('@');
        patch.id = std::stoi(item.substr(0, at));
        // "1" becomes version "c1", the one Catalogue() offers. "1@" gives an empty version, which
        // stands for a set that does not know it.
        patch.version = at == std::string::npos ? "c" + item : item.substr(at + 1);
        // Deliberately unlike the catalogue's "n<id>", so a test can tell which of the two a
        // planned name was taken from.
        patch.name = "set name " + std::to_string(patch.id);
        set.patches.push_back(patch);
    }
    return set;
}

// One planned patch as "<id> <action> <from>-><version> <source>[ differs][ pin][ pinned]".
std::string Describe(const PlannedPatch& p) {
    const char* action = p.action == Action::Add ? "add" : p.action == Action::Change ? "change" : "keep";
    const char* source = p.source == Source::Deployed   ? "deployed"
                         : p.source == Source::Store    ? "store"
                         : p.source == Source::Previous ? "previous"
                                                        : "catalogue";
    std::ostringstream out;
    // A patch that is not deployed yet has no version to come from, so its text has nothing before
    // the arrow, as in "2 add ->c2 catalogue pinned".
    out << p.id << " " << action << " " << p.fromVersion << "->" << p.version << " " << source;
    if (p.VersionDiffers()) out << " differs";
    if (p.pinChanges) out << " pin";
    if (p.pinned) out << " pinned";
    return out.str();
}

std::string Ids(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// The game's order after deploying `sequence` as the ledger does: each deploy
// puts its patch on top; the plan's removals are gone.
std::vector<int32_t> Deployed(const PatchSet& deployed, const ImportPlan& plan, const std::vector<int32_t>& sequence) {
    // Starts from the deployed patches without the removed ones, then lifts each patch of the
    // sequence to the top. With 1,2,3 deployed and the sequence 2,3 the order goes from 1,3,2 back
    // to 1,2,3.
    std::vector<int32_t> order;
    for (const SetPatch& patch : deployed.patches) {
        bool removed = false;
        for (const SetPatch& gone : plan.removed) removed = removed || gone.id == patch.id;
        if (!removed) order.push_back(patch.id);
    }
    for (int32_t id : sequence) {
        // Erasing first keeps a patch that is already deployed from being listed twice; for a new
        // one it does nothing.
        order.erase(std::remove(order.begin(), order.end(), id), order.end());
        order.push_back(id);
    }
    return order;
}

// One row of inputs and the full result expected from PlanImport. The id lists are compared as the
// texts Ids() makes, with an empty text for an empty list.
struct PlanCase {
    const char* what;
    PatchSet deployed, imported;
    bool replace;
    std::map<int32_t, std::set<std::string>> stored;  // also: "prev:<version>" is the ledger's previous one
    std::vector<std::string> patches;  // Describe() of each planned patch
    std::string removed, missing, order;
    // orderChanges concerns patches that are already deployed: a new one added on top leaves it
    // false. changesNothing is stricter, as a changed pin alone makes it false.
    bool orderChanges, changesNothing;
};

TEST(ImportPlan, WhatIsAddedChangedKeptRemovedAndSkipped) {
    // The version rows show what happens when the wanted version cannot be had. With "old"
    // deployed and stored and "older" wanted, the plan goes to the catalogue's c1 and is marked as
    // differing. With c1 deployed and "gone" wanted, that fallback is already in place, so the
    // patch is kept, still marked. Patch 42 is not in the catalogue: a deployed one stays at its
    // version, a stored one can be added, and otherwise it is listed as missing while the rest of
    // the import goes on.
    const std::vector<PlanCase> cases = {
        {"into an empty game", {}, Set({"1", "2!"}), false, {},
         {"1 add ->c1 catalogue", "2 add ->c2 catalogue pinned"}, "", "", "1,2", false, false},
        {"the same set again changes nothing", Set({"1", "2!"}), Set({"1", "2!"}), false, {},
         {"1 keep c1->c1 deployed", "2 keep c2->c2 deployed pinned"}, "", "", "1,2", false, true},
        {"merge keeps the others below", Set({"3", "1"}), Set({"1", "2"}), false, {},
         {"1 keep c1->c1 deployed", "2 add ->c2 catalogue"}, "", "", "3,1,2", false, false},
        {"replace removes the others", Set({"3", "1"}), Set({"1", "2"}), true, {},
         {"1 keep c1->c1 deployed", "2 add ->c2 catalogue"}, "3", "", "1,2", false, false},
        {"an older version from the store", Set({"1"}), Set({"1@old"}), false, {{1, {"old"}}},
         {"1 change c1->old store"}, "", "", "1", false, false},
        {"an older version the store lacks: the current one, said", Set({"1@old"}), Set({"1@older"}), false,
         {{1, {"old"}}}, {"1 change old->c1 catalogue differs"}, "", "", "1", false, false},
        {"the wanted version is the catalogue's: an update", Set({"1@old"}), Set({"1"}), false, {},
         {"1 change old->c1 catalogue"}, "", "", "1", false, false},
        {"an unknown version keeps what is deployed", Set({"1@old"}), Set({"1@"}), false, {},
         {"1 keep old->old deployed"}, "", "", "1", false, true},
        {"a wanted version nowhere, the current one deployed", Set({"1"}), Set({"1@gone"}), false, {},
         {"1 keep c1->c1 deployed differs"}, "", "", "1", false, true},
        {"dropped from the catalogue: skipped and named", {}, Set({"1", "42", "2"}), false, {},
         {"1 add ->c1 catalogue", "2 add ->c2 catalogue"}, "", "42", "1,2", false, false},
        {"dropped from the catalogue but in the store", {}, Set({"42@v"}), false, {{42, {"v"}}},
         {"42 add ->v store"}, "", "", "42", false, false},
        {"dropped from the catalogue, still deployed: stays", Set({"42@v"}), Set({"42@w"}), true, {},
         {"42 keep v->v deployed differs"}, "", "", "42", false, true},
        {"only the pin differs", Set({"1!"}), Set({"1"}), false, {}, {"1 keep c1->c1 deployed pin"}, "", "", "1",
         false, false},
        {"only the order differs", Set({"1", "2"}), Set({"2", "1"}), false, {},
         {"2 keep c2->c2 deployed", "1 keep c1->c1 deployed"}, "", "", "2,1", true, false},
        {"merge moves the set's patches over the others", Set({"1", "3"}), Set({"1"}), false, {},
         {"1 keep c1->c1 deployed"}, "", "", "3,1", true, false},
        {"replace with an empty set", Set({"1", "2"}), {}, true, {}, {}, "1,2", "", "", false, false},
        {"back to the version before the last update", Set({"1@new"}), Set({"1@old"}), false, {{1, {"prev:old"}}},
         {"1 change new->old previous"}, "", "", "1", false, false},
        {"the ledger's previous version is not the set's", Set({"1@new"}), Set({"1@older"}), false, {{1, {"prev:old"}}},
         {"1 change new->c1 catalogue differs"}, "", "", "1", false, false},
    };
    for (const PlanCase& c : cases) {
        ImportInputs in;
        in.deployed = c.deployed;
        in.imported = c.imported;
        in.catalogue = Catalogue();
        // Every patch places all.NPK (bytes of its own), so that their order shows in the game.
        for (const SetPatch& p : c.deployed.patches) in.deployedFiles[p.id] = {{"all.NPK", std::to_string(p.id)}};
        for (const auto& [id, versions] : c.stored)
            for (const std::string& version : versions) {
                // A search that starts at position 0 and may not go further tests for the prefix.
                // "prev:old" is stored as previous version "old", with the five characters of the
                // prefix cut off; anything else is a version in the package store.
                if (version.rfind("prev:", 0) == 0) in.previous[id] = version.substr(5);
                else in.stored[id].insert(version);
            }
        in.replace = c.replace;
        const ImportPlan plan = PlanImport(in);
        std::vector<std::string> patches;
        for (const PlannedPatch& p : plan.patches) patches.push_back(Describe(p));
        EXPECT_EQ(patches, c.patches) << c.what;
        std::vector<int32_t> removed, missing;
        for (const SetPatch& p : plan.removed) removed.push_back(p.id);
        for (const SetPatch& p : plan.missing) missing.push_back(p.id);
        EXPECT_EQ(Ids(removed), c.removed) << c.what;
        EXPECT_EQ(Ids(missing), c.missing) << c.what;
        EXPECT_EQ(Ids(plan.order), c.order) << c.what;
        EXPECT_EQ(plan.orderChanges, c.orderChanges) << c.what;
        EXPECT_EQ(plan.ChangesNothing(), c.changesNothing) << c.what;
        // Links the two results: playing the sequence on the deployed set must give exactly the
        // order the plan promises, in every row of the table.
        EXPECT_EQ(Ids(Deployed(c.deployed, plan, DeploySequence(plan, c.deployed))), Ids(plan.order))
            << c.what << ": deploying the sequence leaves the plan's order";
    }
}

TEST(ImportPlan, TheDeploySequenceTouchesNoMoreThanItMust) {
    struct Row {
        const char* what;
        PatchSet deployed, imported;
        bool replace;
        std::string sequence;
    };
    // A deploy always puts its patch on top, so whatever belongs above it has to be deployed
    // again. Updating 2 in 1,2,3 leaves it above 3, hence "2,3"; a new 3 below a kept 2 needs
    // "3,2". For a swap of 1 and 2, lifting 1 is enough and 2 is not touched.
    const std::vector<Row> rows = {
        {"nothing to do", Set({"1", "2"}), Set({"1", "2"}), false, ""},
        {"a new patch on top", Set({"1", "2"}), Set({"1", "2", "3"}), false, "3"},
        {"a new patch below a kept one", Set({"1", "2"}), Set({"3", "2"}), false, "3,2"},
        {"an update in the middle", Set({"1", "2", "3"}), Set({"1", "2@new", "3"}), false, "2,3"},
        {"a swap", Set({"1", "2"}), Set({"2", "1"}), false, "1"},
        {"merge lifts the set over the others", Set({"1", "2", "3"}), Set({"1", "3"}), false, "1,3"},
        {"replace drops the others", Set({"1", "2", "3"}), Set({"1", "3"}), true, ""},
        {"into an empty game", {}, Set({"2", "1"}), false, "2,1"},
    };
    for (const Row& row : rows) {
        ImportInputs in;
        in.deployed = row.deployed;
        in.imported = row.imported;
        in.catalogue = Catalogue();
        // The store must hold "new" for patch 2, or the update row would fall back to the deployed
        // c2 and have nothing to do.
        in.stored = {{2, {"new"}}};
        // All patches place the same file with different contents, which makes their order matter;
        // without a shared file the swap would need no deploy at all.
        for (const SetPatch& p : row.deployed.patches) in.deployedFiles[p.id] = {{"all.NPK", std::to_string(p.id)}};
        in.replace = row.replace;
        const ImportPlan plan = PlanImport(in);
        const std::vector<int32_t> sequence = DeploySequence(plan, row.deployed);
        EXPECT_EQ(Ids(sequence), row.sequence) << row.what;
        EXPECT_EQ(Ids(Deployed(row.deployed, plan, sequence)), Ids(plan.order)) << row.what;
    }
}

// Patches that share no file have no order in the game: a set that lists them
// the other way round changes nothing, and one that shares a file does.
TEST(ImportPlan, OnlyTheOrderOfPatchesThatShareAFileCounts) {
    for (bool shared : {false, true}) {
        ImportInputs in;
        in.deployed = Set({"1", "2"});
        in.imported = Set({"2", "1"});
        in.catalogue = Catalogue();
        // In the shared case the names "x.NPK" and "X.npk" differ only in letter case and must
        // count as one file. The contents "1" and "2" differ, so it matters which patch lies on
        // top.
        in.deployedFiles = {{1, {{"one.NPK", "a"}, {"x.NPK", "1"}}}, {2, {{"two.NPK", "b"}, {shared ? "X.npk" : "y.NPK", "2"}}}};
        const ImportPlan plan = PlanImport(in);
        EXPECT_EQ(plan.orderChanges, shared);
        EXPECT_EQ(plan.ChangesNothing(), !shared);
        // With a shared file, lifting 1 over 2 gives the wanted order 2,1; without one the
        // sequence stays empty.
        EXPECT_EQ(Ids(DeploySequence(plan, in.deployed)), shared ? "1" : "");
    }
}

TEST(ImportPlan, NamesComeFromTheCatalogueAndTheSetNamesWhatItLacks) {
    ImportInputs in;
    // Nothing is deployed or stored, so 42 has no source at all. It becomes a missing entry, and
    // only 1 is planned.
    in.imported = Set({"1", "42"});
    in.catalogue = Catalogue();
    const ImportPlan plan = PlanImport(in);
    ASSERT_EQ(plan.patches.size(), 1u);
    EXPECT_EQ(plan.patches[0].name, "n1");
    ASSERT_EQ(plan.missing.size(), 1u);
    EXPECT_EQ(plan.missing[0].name, "set name 42");
}

// One row for the overlaps: the import, the packages whose files can be looked up beforehand, and
// the expected result as text.
struct OverlapCase {
    const char* what;
    PatchSet deployed, imported;
    bool replace;
    std::set<int32_t> inStore;  // whose current package the store holds
    std::string overlaps;       // "file:ids;..." lowest first
    std::string unknown;        // taken patches whose files are not known yet
};

// Files: 1 and 2 both place a.NPK (different bytes), 2 and 3 place B.npk / b.NPK
// (letter case aside), 4 places a.NPK with 1's bytes.
TEST(ImportPlan, OverlapsTheImportCreates) {
    std::map<int32_t, std::vector<PatchFile>> files = {
        {1, {{"a.NPK", "aa"}}}, {2, {{"a.npk", "a2"}, {"B.npk", "b2"}}}, {3, {{"b.NPK", "b3"}}}, {4, {{"A.NPK", "aa"}}}};
    // An overlap is listed under the spelling of its lowest patch: with 3 below 2 the file is
    // "b.NPK", and with 2 below 1 it is "a.npk". Turning 1,2 into 2,1 counts as new because
    // another patch now wins. In the last row the files of 2 are not known, so its clash with 1
    // over a.NPK cannot be listed, and 2 is named as unknown instead.
    const std::vector<OverlapCase> cases = {
        {"two new patches over one file", {}, Set({"1", "2"}), false, {1, 2}, "a.NPK:1,2", ""},
        {"a new patch over a deployed one, case aside", Set({"3"}), Set({"2"}), false, {2}, "b.NPK:3,2", ""},
        {"what is already so is not new", Set({"1", "2"}), Set({"1", "2"}), false, {}, "", ""},
        {"a new order is", Set({"1", "2"}), Set({"2", "1"}), false, {}, "a.npk:2,1", ""},
        {"the same bytes are no overlap", {}, Set({"1", "4"}), false, {1, 4}, "", ""},
        {"replace drops the other layer", Set({"3"}), Set({"2"}), true, {2}, "", ""},
        {"files known only after the download", Set({"1"}), Set({"2", "3"}), false, {3}, "", "2"},
    };
    for (const OverlapCase& c : cases) {
        ImportInputs in;
        in.deployed = c.deployed;
        in.imported = c.imported;
        in.catalogue = Catalogue();
        in.replace = c.replace;
        // The files of deployed patches are given in every row, so only patches taken from the
        // import can be unknown.
        for (const SetPatch& p : c.deployed.patches) in.deployedFiles[p.id] = files[p.id];
        // The key joins the id and the version. All imported sets here want the catalogue's
        // version, so the entry for patch 2 is filed under "c2".
        for (int32_t id : c.inStore) in.storedFiles[StoredKey(id, "c" + std::to_string(id))] = files[id];
        const ImportPlan plan = PlanImport(in);
        std::string overlaps;
        for (const PlannedOverlap& o : plan.overlaps) overlaps += (overlaps.empty() ? "" : ";") + o.file + ":" + Ids(o.patches);
        EXPECT_EQ(overlaps, c.overlaps) << c.what;
        EXPECT_EQ(Ids(plan.unknownFiles), c.unknown) << c.what;
    }
}

}  // namespace

namespace {

// Writes each pair as "a>b", where a is the earlier patch and the one that names b.
std::string Pairs(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
    std::string text;
    for (const auto& [a, b] : pairs) text += (text.empty() ? "" : ";") + std::to_string(a) + ">" + std::to_string(b);
    return text;
}

// 1 names 2 (one way); 3 and 4 name each other; 5 names a tool no one chose.
TEST(ConflictRule, AnEarlierPatchThatNamesALaterOneConflictsOneWayOnly) {
    const ConflictLists lists = {{1, {2}}, {3, {4}}, {4, {3}}, {5, {99}}};
    // In 5,1,3,2,4 patch 1 comes before 2 and 3 before 4, which gives "1>2;3>4". Patch 4 also
    // names 3, but 3 is earlier, so that pair is not added, and 99 is not in the order at all. For
    // 2,1 the list is empty, since 2 names nobody.
    const std::vector<std::pair<std::vector<int32_t>, std::string>> rows = {
        {{1, 2}, "1>2"}, {{2, 1}, ""}, {{3, 4}, "3>4"}, {{4, 3}, "4>3"},
        {{5, 1, 3, 2, 4}, "1>2;3>4"}, {{}, ""},
    };
    for (const auto& [order, pairs] : rows) EXPECT_EQ(Pairs(ConflictingPairs(order, lists)), pairs) << Ids(order);
}

TEST(ImportPlan, ConflictsItBringsTogetherAreNamedNotRefused) {
    // The rule is applied to the order after the import. Deployed 1 with 2 added gives 1,2 and so
    // "1>2". A pair that was already deployed in that order is not reported again, and 2,1 has no
    // conflict because 1 is not the earlier one.
    const std::vector<std::tuple<const char*, PatchSet, PatchSet, std::string>> rows = {
        {"both new", {}, Set({"1", "2"}), "1>2"},
        {"a new one under a deployed one that names it", Set({"1"}), Set({"2"}), "1>2"},
        {"already together", Set({"1", "2"}), Set({"1", "2"}), ""},
        {"the other way round", {}, Set({"2", "1"}), ""},
    };
    for (const auto& [what, deployed, imported, pairs] : rows) {
        ImportInputs in;
        in.deployed = deployed;
        in.imported = imported;
        in.catalogue = Catalogue();
        // Only 1 names 2, so the direction of the order decides whether there is a conflict.
        in.conflicts = {{1, {2}}};
        const ImportPlan plan = PlanImport(in);
        EXPECT_EQ(Pairs(plan.conflicts), pairs) << what;
        EXPECT_EQ(plan.patches.size(), imported.patches.size()) << what << ": nothing is refused";
    }
}

}  // namespace
