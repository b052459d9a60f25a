/*
 * Holds the steps that deploy, update and removal build on: reading a package into hashed entries
 * with their target names, and taking one patch's layer out of a file's stack. Both work through
 * the CDeployRun they are given and change its ledger or touched files without committing, so the
 * caller decides whether the change is carried out. Names are compared folded throughout, because
 * two names that differ only in letter case are one file to the game.
 */
#include "deploy/DeploySteps.h"

#include <algorithm>
#include <map>
#include <set>

#include "deploy/FileSha256.h"

namespace fs = std::filesystem;

namespace {

// False, naming them, when two of the package's files differ only in letter case.
bool NoCaseTwins(const std::vector<fs::path>& sources, const std::string& package, std::string& error) {
    // Maps the folded name to the first spelling seen, so the message can show both spellings.
    std::map<std::string, std::string> seen;
    for (const fs::path& source : sources) {
        const std::string name = source.filename().string();
        auto [it, fresh] = seen.emplace(FoldedName(name), name);
        if (fresh) continue;
        error = "the package " + package + " has two files whose names differ only in letter case: " + it->second +
                " and " + name;
        return false;
    }
    return true;
}

// The name a package's file takes in ImagePacks2: its own, unless the game or
// the ledger (`known`) already has that file under another letter case, which
// the game under Wine would see as the same file. False when several names
// in `known` compete for it.
bool TargetName(const std::string& name, const std::vector<std::string>& known, std::string& target, std::string& error) {
    // A set, because a deployed file appears in `known` twice: from the folder listing and from
    // the ledger's stacks.
    std::set<std::string> twins;
    for (const std::string& other : known)
        if (FoldedName(other) == FoldedName(name)) twins.insert(other);
    // An exact match wins even when other spellings exist beside it.
    if (twins.empty() || twins.count(name)) {
        target = name;
        return true;
    }
    // With only A.npk known, a package's a.NPK is placed as A.npk, so no second spelling appears.
    if (twins.size() == 1) {
        target = *twins.begin();
        return true;
    }
    error = "ImagePacks2 has " + std::to_string(twins.size()) + " files whose names differ from " + name +
            " only in letter case (" + *twins.begin() + ", " + *twins.rbegin() + "); the game sees one of them";
    return false;
}

// The names of ImagePacks2's entries; a stack's name stands for its own case.
std::vector<std::string> KnownNames(const fs::path& packs, const CDeployLedger& ledger) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing or unreadable folder ends the loop instead of throwing.
    for (fs::directory_iterator it(packs, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const FileStack* stack = ledger.FindStack(name);
        names.push_back(stack ? stack->name : name);
    }
    // Stacks are added as well, so a deployed file that is gone from disk still keeps its
    // spelling.
    for (const FileStack& stack : ledger.Stacks()) names.push_back(stack.name);
    return names;
}

}  // namespace

std::vector<fs::path> PackageNpkFiles(const fs::path& folder);

fs::path NormalPath(const fs::path& path) {
    // weakly_canonical accepts a path whose last parts do not exist yet; if it fails, the path is
    // only tidied as text.
    std::error_code ec;
    fs::path normal = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : normal;
}

bool ReadPackageFiles(const DeployPackage& package, CDeployRun& run, std::vector<PackageFile>& files,
                      std::string& error) {
    const std::vector<fs::path> sources = PackageNpkFiles(package.sourceFolder);
    if (sources.empty()) {
        error = "the package " + package.name + " has no NPK files in " + package.sourceFolder.string();
        return false;
    }
    // Must come before the names are chosen, since two such files could be given the same target.
    if (!NoCaseTwins(sources, package.name, error)) return false;
    const std::vector<std::string> known = KnownNames(run.Packs(), run.Ledger());
    for (const fs::path& source : sources) {
        PackageFile entry{source, {}};
        if (!TargetName(source.filename().string(), known, entry.file.name, error)) return false;
        if (!FileSha256(source, entry.file.sha256, entry.file.size)) {
            error = "cannot read " + source.string();
            return false;
        }
        files.push_back(entry);
    }
    return true;
}

RemovedFile TakeOutLayer(CDeployRun& run, int32_t toolId, const std::string& name) {
    using Action = RemovedFile::Action;
    CDeployLedger& ledger = run.Ledger();
    RemovedFile removed{toolId, name, Action::Deleted, {}, 0};
    const FileStack* stack = ledger.FindStack(name);
    if (!stack) return removed;
    removed.name = stack->name;
    // A covered layer leaves without touching the disk, because the bytes there belong to the
    // layer above.
    if (const int32_t over = ledger.CoveredBy(toolId, name)) {
        ledger.DropLayer(toolId, name);
        removed.action = Action::Uncovered;
        removed.restored = over;
        return removed;
    }
    const std::string own = ledger.FindPatch(toolId)->File(name)->sha256;
    // A file changed since it was placed is left as it is, and stays recorded.
    const DiskFile disk = LookAtFile(run.Packs() / removed.name);
    // An entry that cannot be read as a regular file has an empty hash, so it also counts as
    // changed. A missing file passes, and the layer below can still be restored.
    if (disk.exists && disk.sha256 != own) {
        removed.action = Action::LeftChanged;
        return removed;
    }
    const TouchedFile& touched = run.Touch(removed.name);
    stack = ledger.FindStack(name);
    // The patch is the top layer here, so the next one down is second from the end: with layers 12
    // and 30, taking out 30 gives index 0, patch 12. Zero means that no patch is below and the
    // game's own file, if there was one, comes back.
    int32_t below = stack->layers.size() > 1 ? stack->layers[stack->layers.size() - 2] : 0;
    const std::string next = below ? ledger.FindPatch(below)->File(name)->sha256 : stack->gameSha256;
    // Checked before DropLayer, so on failure the layer stays recorded.
    if (!next.empty() && !run.CanSupply(next)) {
        removed.action = Action::Failed;
        removed.cause = "its kept copy " + ledger.KeptFile(next).string() +
                        " cannot be read or is not the file that was kept (SHA-256 differs)";
        return removed;
    }
    ledger.DropLayer(toolId, name);
    removed.restored = below;
    if (next.empty()) removed.action = touched.disk.exists ? Action::Deleted : Action::AlreadyGone;
    else removed.action = Action::Restored;
    return removed;
}
