/*
 * Works out what importing a patch set would do to the deployed one, working only on the inputs
 * given. PlanImport first picks a source and an action per wanted patch, then builds the new
 * order, and from that order derives order changes, file overlaps and conflicts, so those steps
 * have to come after it. DeploySequence turns the finished plan into the patches to deploy, in
 * order. Orders run lowest first, so a later patch lies on top.
 */
#include "selection/ImportPlan.h"

#include <algorithm>

namespace {

using Action = PlannedPatch::Action;
using Source = PlannedPatch::Source;

// Only ASCII letters are folded, so the result does not depend on the locale and other bytes stay
// as they are.
std::string Folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool Holds(const std::map<int32_t, std::set<std::string>>& stored, int32_t id, const std::string& version) {
    auto it = stored.find(id);
    return it != stored.end() && it->second.count(version);
}

// Where the set's patch `wanted` comes from and at which version; false when
// it cannot be had at all.
bool ChooseVersion(const ImportInputs& in, const SetPatch& wanted, const SetPatch* deployed, PlannedPatch& out) {
    auto offer = in.catalogue.find(wanted.id);
    const bool offered = offer != in.catalogue.end();
    auto previous = in.previous.find(wanted.id);
    // The branches run from the exact version nearest at hand (game, rollback, catalogue, store)
    // to whatever version can be had. An empty wanted version means the deployed one will do.
    if (deployed && (wanted.version.empty() || deployed->version == wanted.version)) {
        out.source = Source::Deployed;
        out.version = deployed->version;
    } else if (deployed && previous != in.previous.end() && previous->second == wanted.version) {
        out.source = Source::Previous;
        out.version = wanted.version;
    } else if (!wanted.version.empty() && offered && offer->second.version == wanted.version) {
        out.source = Source::Catalogue;
        out.version = wanted.version;
    } else if (!wanted.version.empty() && Holds(in.stored, wanted.id, wanted.version)) {
        out.source = Source::Store;
        out.version = wanted.version;
    } else if (offered) {
        out.source = Source::Catalogue;
        out.version = offer->second.version;
    } else if (deployed) {
        out.source = Source::Deployed;  // what the game has is the nearest there is
        out.version = deployed->version;
    } else {
        return false;
    }
    // The catalogue fallback can land on the version already in the game: wanted 1.2, deployed
    // 1.3, offered 1.3. Marking it Deployed makes Plan choose Keep instead of a needless Change.
    if (deployed && out.source != Source::Deployed && deployed->version == out.version && !out.version.empty())
        out.source = Source::Deployed;
    return true;
}

// False when the patch cannot be had at all.
bool Plan(const ImportInputs& in, const SetPatch& wanted, const SetPatch* deployed, PlannedPatch& out) {
    out.id = wanted.id;
    auto offer = in.catalogue.find(wanted.id);
    out.name = offer != in.catalogue.end() && !offer->second.name.empty() ? offer->second.name : wanted.name;
    out.wantedVersion = wanted.version;
    out.pinned = wanted.pinned;
    if (deployed) {
        out.fromVersion = deployed->version;
        out.pinChanges = deployed->pinned != wanted.pinned;
    }
    if (!ChooseVersion(in, wanted, deployed, out)) return false;
    // Keep means the game's version stays, which may differ from the wanted one when that cannot
    // be had.
    out.action = !deployed ? Action::Add : out.source == Source::Deployed ? Action::Keep : Action::Change;
    return true;
}

// The ids of `order` that are also in `among`, in order.
std::vector<int32_t> Restricted(const std::vector<int32_t>& order, const std::set<int32_t>& among) {
    std::vector<int32_t> out;
    for (int32_t id : order)
        if (among.count(id)) out.push_back(id);
    return out;
}

// Null means the files are not known, unlike an empty list. A patch from the catalogue is looked
// up among the stored files too, under its id and version. The pointer leads into `in`.
const std::vector<PatchFile>* FilesOf(const ImportInputs& in, const PlannedPatch& patch) {
    if (patch.source == Source::Deployed || patch.source == Source::Previous) {
        const auto& files = patch.source == Source::Deployed ? in.deployedFiles : in.previousFiles;
        auto it = files.find(patch.id);
        return it == files.end() ? nullptr : &it->second;
    }
    auto it = in.storedFiles.find(StoredKey(patch.id, patch.version));
    return it == in.storedFiles.end() ? nullptr : &it->second;
}

struct Placed {
    int32_t id;
    const PatchFile* file;
    bool changed;  // added or at another version by the import
};

bool SameBytes(const std::vector<Placed>& layers) {
    // One missing hash is enough to count the copies as different, since sameness cannot be shown.
    for (const Placed& layer : layers)
        if (layer.file->sha256.empty() || layer.file->sha256 != layers.front().file->sha256) return false;
    return true;
}

// Overlaps among the patches of `plan.order` that the import creates: a file
// that two or more of them place, one of them new or changed, or their order
// moved. Files of the same bytes are no overlap worth a word.
void FindOverlaps(const ImportInputs& in, ImportPlan& plan) {
    std::map<int32_t, const PlannedPatch*> taken;
    for (const PlannedPatch& patch : plan.patches) taken[patch.id] = &patch;
    std::map<std::string, std::vector<Placed>> byName;
    for (int32_t id : plan.order) {
        const std::vector<PatchFile>* files = nullptr;
        bool changed = false;
        if (auto it = taken.find(id); it != taken.end()) {
            files = FilesOf(in, *it->second);
            changed = it->second->action != Action::Keep;
            // An imported patch with unknown files takes no part in the overlaps, so its id is
            // reported instead.
            if (!files) plan.unknownFiles.push_back(id);
        } else if (auto kept = in.deployedFiles.find(id); kept != in.deployedFiles.end()) {
            files = &kept->second;
        }
        if (!files) continue;
        for (const PatchFile& file : *files) byName[Folded(file.name)].push_back({id, &file, changed});
    }
    std::vector<int32_t> before;
    for (const SetPatch& patch : in.deployed.patches) before.push_back(patch.id);
    for (const auto& [name, layers] : byName) {
        if (layers.size() < 2 || SameBytes(layers)) continue;
        std::set<int32_t> ids;
        bool changed = false;
        for (const Placed& layer : layers) {
            ids.insert(layer.id);
            changed = changed || layer.changed;
        }
        // With nothing changed, an overlap counts only if its own patches moved: 1, 2, 3 becoming
        // 1, 3, 2 matters for a file of 2 and 3, not for one of 1 and 2.
        if (!changed && Restricted(before, ids) == Restricted(plan.order, ids)) continue;
        PlannedOverlap overlap{layers.front().file->name, {}};
        for (const Placed& layer : layers) overlap.patches.push_back(layer.id);
        plan.overlaps.push_back(std::move(overlap));
    }
}

// The names (letter case aside) of the files a deployed patch places.
std::set<std::string> DeployedNames(const ImportInputs& in, int32_t id) {
    std::set<std::string> names;
    if (auto it = in.deployedFiles.find(id); it != in.deployedFiles.end())
        for (const PatchFile& file : it->second) names.insert(Folded(file.name));
    return names;
}

// Whether two patches that stay in the game and share a file change places:
// the order of patches that share no file shows nowhere in the game.
bool OrderOfOverlapsChanges(const ImportInputs& in, const ImportPlan& plan, const std::vector<int32_t>& before) {
    // Both lists hold the same ids, so each has a position below. Before 1, 2, 3 and planned 3, 1
    // give now 1, 3 and then 3, 1: the pair 1, 3 has swapped, and its files are compared.
    const std::vector<int32_t> now = Restricted(before, std::set<int32_t>(plan.order.begin(), plan.order.end()));
    const std::vector<int32_t> then = Restricted(plan.order, std::set<int32_t>(before.begin(), before.end()));
    std::map<int32_t, size_t> position;
    for (size_t i = 0; i < then.size(); ++i) position[then[i]] = i;
    for (size_t i = 0; i < now.size(); ++i)
        for (size_t j = i + 1; j < now.size(); ++j) {
            if (position[now[i]] < position[now[j]]) continue;
            const std::set<std::string> a = DeployedNames(in, now[i]), b = DeployedNames(in, now[j]);
            for (const std::string& name : a)
                if (b.count(name)) return true;
        }
    return false;
}

}  // namespace

std::string StoredKey(int32_t id, const std::string& version) { return std::to_string(id) + "@" + version; }

size_t ImportPlan::Count(PlannedPatch::Action action) const {
    return static_cast<size_t>(
        std::count_if(patches.begin(), patches.end(), [&](const PlannedPatch& p) { return p.action == action; }));
}

// Pins count here but not in DeploySequence: a plan that changes only pins is work to do, with
// nothing to deploy.
bool ImportPlan::ChangesNothing() const {
    if (!removed.empty() || orderChanges || Count(Action::Add) || Count(Action::Change)) return false;
    return std::none_of(patches.begin(), patches.end(), [](const PlannedPatch& p) { return p.pinChanges; });
}

ImportPlan PlanImport(const ImportInputs& in) {
    ImportPlan plan;
    std::set<int32_t> taken;
    for (const SetPatch& wanted : in.imported.patches) {
        const SetPatch* deployed = in.deployed.Find(wanted.id);
        PlannedPatch patch;
        // A deployed patch never ends up missing, since ChooseVersion falls back on what the game
        // has.
        if (!Plan(in, wanted, deployed, patch)) {
            plan.missing.push_back(wanted);
            continue;
        }
        taken.insert(wanted.id);
        plan.patches.push_back(std::move(patch));
    }
    std::vector<int32_t> before;
    for (const SetPatch& patch : in.deployed.patches) {
        before.push_back(patch.id);
        // Deployed patches the import does not name are removed when replacing; otherwise they
        // stay, beneath the imported ones.
        if (taken.count(patch.id)) continue;
        if (in.replace)
            plan.removed.push_back(patch);
        else
            plan.order.push_back(patch.id);
    }
    for (const PlannedPatch& patch : plan.patches) plan.order.push_back(patch.id);
    plan.orderChanges = OrderOfOverlapsChanges(in, plan, before);
    FindOverlaps(in, plan);
    std::set<int32_t> changed;
    for (const PlannedPatch& patch : plan.patches)
        if (patch.action != Action::Keep) changed.insert(patch.id);
    // A pair is listed only if the import adds or changes one of its patches; two that are kept
    // are passed over.
    for (const auto& pair : ConflictingPairs(plan.order, in.conflicts))
        if (changed.count(pair.first) || changed.count(pair.second)) plan.conflicts.push_back(pair);
    return plan;
}

std::vector<int32_t> DeploySequence(const ImportPlan& plan, const PatchSet& deployed) {
    // Removals and pins alone need no deploying, so the list is empty.
    if (!plan.orderChanges && !plan.Count(PlannedPatch::Action::Add) && !plan.Count(PlannedPatch::Action::Change))
        return {};
    const std::vector<int32_t>& order = plan.order;
    std::set<int32_t> removed;
    for (const SetPatch& patch : plan.removed) removed.insert(patch.id);
    std::vector<int32_t> now;
    for (const SetPatch& patch : deployed.patches)
        if (!removed.count(patch.id)) now.push_back(patch.id);
    // The longest head of `order` that stays as it is once the tail is deployed
    // again (each deploy puts its patch on top), with every change in the tail.
    for (size_t head = order.size();; --head) {
        // Deployed 1, 2, 3 and planned 1, 3, 2: head 3 fails, head 2 leaves 1, 3 once 2 is taken
        // out, which matches, so only 2 is deployed again, on top.
        const std::set<int32_t> tail(order.begin() + static_cast<long>(head), order.end());
        // A changed patch in the head would not be deployed: with 2 of 1, 2, 3 changed, the result
        // is 2, 3.
        bool changesInTail = true;
        for (const PlannedPatch& patch : plan.patches)
            if (patch.action != PlannedPatch::Action::Keep && !tail.count(patch.id)) changesInTail = false;
        std::vector<int32_t> left;
        for (int32_t id : now)
            if (!tail.count(id)) left.push_back(id);
        if (changesInTail && std::equal(left.begin(), left.end(), order.begin(), order.begin() + static_cast<long>(head)) &&
            left.size() == head)
            return std::vector<int32_t>(order.begin() + static_cast<long>(head), order.end());
        // Also stops head, which is unsigned, from wrapping below zero.
        if (head == 0) return order;
    }
}
