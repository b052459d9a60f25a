#pragma once
// The decoded tool icons the tile and list views draw, looked up by tool id.
// One picture per icon file, shared by every tool that names that file. The
// pictures of the tools on screen (the page shown) and in the selected list
// are always kept; of the others the most recently shown are kept up to a
// bound in bytes and the rest let go, to be loaded again from the icon folder
// when their page shows. A picture held for a tool is never replaced by
// another. UI thread only.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "toolkit/core/IBitmap.h"

class CToolIconMap {
public:
    static constexpr uint64_t kDefaultBoundBytes = 4ull << 20;

    // `boundBytes`: what the pictures of tools neither on screen nor selected may take.
    explicit CToolIconMap(uint64_t boundBytes = kDefaultBoundBytes) : m_boundBytes(boundBytes) {}

    // The picture of a tool; null when none is held.
    IBitmapPtr Find(int32_t toolInfoId) const;
    size_t count(int32_t toolInfoId) const { return Find(toolInfoId) ? 1 : 0; }

    // The tool's picture, or the one held for `fileName`, which the tool then
    // shares; marked as just shown. Null when neither is held.
    IBitmapPtr Reuse(int32_t toolInfoId, const std::string& fileName);
    // Holds `picture` as the file's and the tool's. A picture the tool or the
    // file already has stays and is returned instead; null `picture` holds nothing.
    IBitmapPtr Insert(int32_t toolInfoId, const std::string& fileName, IBitmapPtr picture);

    // The tools whose pictures are kept whatever the bound: the page on screen
    // and the selected list. Each call replaces its set.
    void SetOnScreen(const std::vector<int32_t>& toolIds);
    void SetSelected(const std::vector<int32_t>& toolIds);
    void SetBound(uint64_t boundBytes);

    // The icon files of the held pictures of kept tools.
    std::set<std::string> KeptFiles() const;
    // Held pictures (one per file) and what they take, at 4 bytes a pixel.
    size_t size() const { return m_files.size(); }
    bool empty() const { return m_files.empty(); }
    uint64_t Bytes() const;
    // Lets every picture go and forgets the kept tools.
    void clear();

private:
    struct Entry {
        IBitmapPtr picture;
        uint64_t bytes = 0;
        uint64_t lastShown = 0;
        std::set<int32_t> tools;
    };
    bool IsKept(const Entry& entry) const;
    void Touch(Entry& entry) { entry.lastShown = ++m_clock; }
    void TouchTools(const std::set<int32_t>& toolIds);
    // Lets the least recently shown pictures of tools not kept go past the bound.
    void DropPastBound();

    uint64_t m_boundBytes;
    uint64_t m_clock = 0;
    std::map<std::string, Entry> m_files;
    std::map<int32_t, std::string> m_fileOfTool;
    std::set<int32_t> m_onScreen;
    std::set<int32_t> m_selected;
};
