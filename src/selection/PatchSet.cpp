/*
 * Holds the rules a patch set must meet and the helper that makes a catalogue name meet them.
 * PatchSetProblem checks a whole set and reports the first fault in list order, while FitSetName
 * repairs a single name beforehand.
 */
#include "selection/PatchSet.h"

#include <set>

#include "platform/TextCodec.h"

namespace {

bool HasControlCharacter(const std::string& text) {
    // The bytes are read as unsigned: with a signed char, each byte of a multi-byte UTF-8
    // character would be negative and count as a control character.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Empty when `text` may stand as a name or version of at most `maxBytes`.
std::string TextProblem(const std::string& text, size_t maxBytes, const char* what) {
    if (text.size() > maxBytes) return std::string("its ") + what + " is longer than " + std::to_string(maxBytes) + " bytes";
    if (!platform::IsValidUtf8(text)) return std::string("its ") + what + " is not UTF-8 text";
    if (HasControlCharacter(text)) return std::string("its ") + what + " holds a control character";
    return {};
}

}  // namespace

std::string FitSetName(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (name.size() <= patchset::kMaxNameBytes) return name;
    // `name[cut]` is the first byte dropped; while it continues a character, the cut moves back to
    // that character's start. With 90 three-byte characters, byte 256 lies inside the 86th, so the
    // cut falls to 255 and 85 whole characters remain.
    size_t cut = patchset::kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;
    return name.substr(0, cut);
}

const SetPatch* PatchSet::Find(int32_t id) const {
    for (const SetPatch& patch : patches)
        if (patch.id == id) return &patch;
    return nullptr;
}

std::string PatchSetProblem(const PatchSet& set) {
    if (set.patches.size() > patchset::kMaxPatches)
        return "it holds more than " + std::to_string(patchset::kMaxPatches) + " patches";
    std::set<int32_t> seen;
    for (size_t i = 0; i < set.patches.size(); ++i) {
        const SetPatch& patch = set.patches[i];
        const std::string where = "patch " + std::to_string(i + 1) + " (id " + std::to_string(patch.id) + ")";
        if (patch.id <= 0) return where + ": the id is not a catalogue id";
        // The second of two equal ids is the one reported, by its place counted from 1. An empty
        // set passes.
        if (!seen.insert(patch.id).second) return where + ": the id is there twice";
        std::string problem = TextProblem(patch.name, patchset::kMaxNameBytes, "name");
        if (problem.empty()) problem = TextProblem(patch.version, patchset::kMaxVersionBytes, "version");
        if (!problem.empty()) return where + ": " + problem;
    }
    return {};
}
