/*
 * Turns an import plan into lines of text, once in English and once in Chinese. Both printers walk
 * the plan in the same order: the set's patches, each with its version and pin notes below it,
 * then removals, skips, overlaps and conflicts, and last the sentence for a plan that changes
 * nothing. Names and versions come from the plan alone, so nothing is looked up elsewhere, and the
 * plan is not changed.
 */
#include "selection/ImportPlanText.h"

namespace {

using Action = PlannedPatch::Action;
using Source = PlannedPatch::Source;

std::string Label(int32_t id, const std::string& name) {
    return std::to_string(id) + (name.empty() ? "" : " " + name);
}

std::string Version(const std::string& version) { return version.empty() ? "?" : version; }

// Only the patches of the set carry names here. After a merge the overlaps, conflicts and order
// can also hold a deployed patch the set does not name; that one comes out as its bare id, 7
// instead of "7 Name".
std::string NameOf(const ImportPlan& plan, int32_t id) {
    for (const PlannedPatch& patch : plan.patches)
        if (patch.id == id) return Label(id, patch.name);
    return std::to_string(id);
}

// `joint` goes in only once there is text before it, so a single id gets none and an empty list
// gives an empty string. Ids 3 and 8 with " under " give "3 A under 8 B".
std::string IdList(const ImportPlan& plan, const std::vector<int32_t>& ids, const char* joint) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : joint) + NameOf(plan, id);
    return text;
}

std::string PatchLine(const PlannedPatch& p) {
    const std::string label = Label(p.id, p.name);
    const char* from = p.source == Source::Store      ? " (from the package store)"
                       : p.source == Source::Previous ? " (the version before the last update, kept by the ledger)"
                                                      : "";
    switch (p.action) {
        case Action::Add: return "add      " + label + "  " + Version(p.version) + from;
        case Action::Change:
            // Any source but the catalogue's current package may lead back to an older version, so
            // it is not called an update: patch 12 going from 1.4 to a stored 1.2 reads "keep at
            // 12 A  1.4 -> 1.2 (from the package store)".
            return (p.source == Source::Catalogue ? "update   " : "keep at  ") + label + "  " + Version(p.fromVersion) +
                   " -> " + Version(p.version) + from;
        // Keep leaves the switch for the line below, which shows one version and no source, since
        // such a patch needs no package.
        case Action::Keep: break;
    }
    return "keep     " + label + "  " + Version(p.version);
}

std::string PatchWords(const PlannedPatch& p) {
    const std::string label = Label(p.id, p.name);
    const char* from = p.source == Source::Store      ? "（取自本地补丁库）"
                       : p.source == Source::Previous ? "（回到更新前的版本）"
                                                      : "";
    switch (p.action) {
        case Action::Add: return "添加　" + label + "　" + Version(p.version) + from;
        case Action::Change:
            return (p.source == Source::Catalogue ? "更新　" : "换用　") + label + "　" + Version(p.fromVersion) + " → " +
                   Version(p.version) + from;
        case Action::Keep: break;
    }
    return "保留　" + label + "　" + Version(p.version);
}

}  // namespace

std::vector<std::string> ImportPlanLines(const ImportPlan& plan) {
    std::vector<std::string> lines;
    for (const PlannedPatch& p : plan.patches) {
        lines.push_back(PatchLine(p));
        if (p.VersionDiffers())
            lines.push_back("  the set has version " + p.wantedVersion + "; the catalogue offers only " +
                            Version(p.version) + " and the package store does not hold it");
        // An added patch has no earlier pin to compare with, so its pin is told only when it is
        // set; the others are told only when the pin flips.
        if (p.pinChanges || (p.action == Action::Add && p.pinned))
            lines.push_back(std::string("  ") + (p.pinned ? "pinned" : "no longer pinned"));
    }
    for (const SetPatch& p : plan.removed) lines.push_back("remove   " + Label(p.id, p.name) + "  " + Version(p.version));
    for (const SetPatch& p : plan.missing)
        lines.push_back("skip     " + Label(p.id, p.name) + "  (the catalogue no longer has it)");
    for (const PlannedOverlap& o : plan.overlaps)
        lines.push_back("overlap  " + o.file + ": " + IdList(plan, o.patches, " under ") + " (the last is in the game)");
    for (const auto& [earlier, later] : plan.conflicts)
        lines.push_back("conflict " + NameOf(plan, earlier) + " / " + NameOf(plan, later) +
                        " (the catalogue says they conflict; both are taken, as in the set)");
    if (!plan.unknownFiles.empty())
        lines.push_back("the files of " + IdList(plan, plan.unknownFiles, ", ") +
                        " are known after the download; overlaps with them are named then");
    // The full order matters to the reader only where patches lie over each other, so it is left
    // out when there is no overlap and no move.
    if (plan.orderChanges || !plan.overlaps.empty())
        lines.push_back("order    " + IdList(plan, plan.order, ", ") + " (lowest first)");
    if (plan.ChangesNothing()) lines.push_back("nothing to change: the game holds this set");
    return lines;
}

std::vector<std::string> ImportPlanWords(const ImportPlan& plan) {
    std::vector<std::string> lines;
    for (const PlannedPatch& p : plan.patches) {
        lines.push_back(PatchWords(p));
        if (p.VersionDiffers())
            lines.push_back("　└ 分享的版本是 " + p.wantedVersion + "，补丁库已没有这个版本，将使用 " + Version(p.version));
        if (p.pinChanges || (p.action == Action::Add && p.pinned))
            lines.push_back(p.pinned ? "　└ 锁定版本" : "　└ 取消锁定");
    }
    for (const SetPatch& p : plan.removed) lines.push_back("移除　" + Label(p.id, p.name));
    for (const SetPatch& p : plan.missing) lines.push_back("跳过　" + Label(p.id, p.name) + "（补丁库中已没有这个补丁）");
    // The joint and the closing word make one phrase: ids 3 and 8 read "3 A 被 8 B 覆盖", the lower
    // patch covered by the higher one.
    for (const PlannedOverlap& o : plan.overlaps)
        lines.push_back("覆盖　" + o.file + "：" + IdList(plan, o.patches, " 被 ") + " 覆盖");
    for (const auto& [earlier, later] : plan.conflicts)
        lines.push_back("冲突　" + NameOf(plan, earlier) + " 与 " + NameOf(plan, later) + " 存在冲突关系（按分享的组合一并导入）");
    if (plan.orderChanges) lines.push_back("调整补丁的覆盖顺序");
    if (plan.ChangesNothing()) lines.push_back("游戏中已经是这个补丁组合，无需改动");
    return lines;
}
