#pragma once
// A patch set: the patches a player has in the game, as they pass it on. Each
// patch is named by its catalogue id; its catalogue name only tells a person
// which patch it was (and names one the catalogue has since dropped). The order
// is the order of overlapping patches: where two patches place the same file,
// the later one in the list lies over the earlier one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SetPatch {
    int32_t id = 0;
    std::string name;     // the catalogue name (UTF-8); may be empty
    std::string version;  // the catalogue's version text; empty: unknown
    bool pinned = false;  // updates leave it at its version
    bool operator==(const SetPatch&) const = default;
};

struct PatchSet {
    std::vector<SetPatch> patches;  // lowest first
    bool operator==(const PatchSet&) const = default;

    // The patch with this id, or nullptr.
    const SetPatch* Find(int32_t id) const;
};

// What any reader of a set accepts, so that no code or file costs more than this.
namespace patchset {
inline constexpr size_t kMaxPatches = 2000;
inline constexpr size_t kMaxNameBytes = 256;
inline constexpr size_t kMaxVersionBytes = 64;
inline constexpr size_t kMaxFileBytes = 1 << 20;   // a set file
inline constexpr size_t kMaxCodeChars = 256 << 10; // a share code, as text
}  // namespace patchset

// A catalogue name as a set may hold it: control characters become blanks and
// it is cut, between characters, to patchset::kMaxNameBytes. UTF-8 in, UTF-8 out.
std::string FitSetName(std::string name);

// Empty when `set` is one a reader would accept; else what is wrong with it
// ("patch 3: the id 0 is not a catalogue id", "the id 1003 is there twice", ...).
// Names and versions must be valid UTF-8 without control characters.
std::string PatchSetProblem(const PatchSet& set);
