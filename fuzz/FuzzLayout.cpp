// A layout or values document as the toolkit reads it: the values tables
// (strings, colours, skins, styles) through SUiDef, every attribute through the
// parser the windows use for it, the "pos" notation through the anchor and box
// layouts, and each skin's values through the skin geometry.
#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/AttrParse.h"
#include "toolkit/core/FontDesc.h"
#include "toolkit/core/IResProvider.h"
#include "toolkit/core/LayoutPos.h"
#include "toolkit/core/SColor.h"
#include "toolkit/core/SUiDef.h"
#include "toolkit/core/SkinGeometry.h"

using namespace soui;

namespace {

constexpr int kMaxWindow = 8192;  // no screen is larger
// Bounds the recursion in Layout, as the input decides how deeply elements nest.
constexpr int kMaxDepth = 16;
// Includes an empty image and ones with fewer pixels than a skin may have states, where dividing
// the image leaves nothing for a state.
const CSize kImageSizes[] = {{0, 0}, {1, 1}, {9, 4}, {64, 256}};

// Tries nearly every parser on the value, whatever the attribute is called, and drops the results:
// what matters is that none of them breaks on it. Only the font parser is kept to names that begin
// with "font".
void ParseValue(const std::string& name, const std::string& value) {
    int n = 0;
    CRect rect;
    CSize size;
    std::vector<int> list;
    ParseBool(value);
    ParseInt(value, n);
    ParseIntList(value, list);
    ParseRect4(value, rect);
    ParseSize2(value, size);
    ParseColor(value);
    if (name.rfind("font", 0) == 0) ParseFontDesc(value, FontDesc{});
}

// The order sets the precedence: `width` and `height` are read after `size` and override it, so
// size="100,50" with width="80" gives 80 by 50. A `size` without exactly two parts is ignored.
LayoutParam ReadParam(const pugi::xml_node& node) {
    LayoutParam param;
    if (auto pos = ParsePos(node.attribute("pos").value())) param.pos = *pos;
    auto parts = SplitTrim(node.attribute("size").value(), ',');
    if (parts.size() == 2) {
        ParseSizeSpec(parts[0], param.width);
        ParseSizeSpec(parts[1], param.height);
    }
    if (auto w = node.attribute("width")) ParseSizeSpec(w.value(), param.width);
    if (auto h = node.attribute("height")) ParseSizeSpec(h.value(), param.height);
    return param;
}

// Lays out `node`'s element children inside `rect`, then each child's own.
void Layout(const SUiDef& def, const pugi::xml_node& node, const CRect& rect, int depth) {
    // The first call has depth 0, so 17 levels are laid out and anything deeper is skipped.
    if (depth > kMaxDepth) return;
    std::vector<pugi::xml_node> nodes;
    std::vector<LayoutChild> children;
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        for (const auto& [name, value] : def.EffectiveAttributes(child.name(), child)) ParseValue(name, value);
        LayoutChild kid;
        kid.param = ReadParam(child);
        // There is no real window to measure, so each child claims the same preferred size.
        kid.preferred = {40, 20};
        // Both vectors grow together, so nodes[i] and children[i] describe the same element; the
        // recursion below relies on it.
        nodes.push_back(child);
        children.push_back(kid);
    }
    if (children.empty()) return;
    std::string kind = ToLower(node.attribute("layout").value());
    int interval = 0;
    ParseInt(node.attribute("interval").value(), interval);
    // The kind is in lower case by now, so "VBox" counts too. A missing or unknown kind falls
    // through to the anchored layout.
    if (kind == "vbox" || kind == "hbox") {
        LayoutLinear(rect, kind == "vbox", interval, children);
        LinearWrapSize(kind == "vbox", interval, children);
    } else {
        LayoutAnchored(rect, children);
        WrapContentSize(children);
    }
    // Comes last because a child's rectangle is known only after the layout call above has filled
    // it in, and it bounds that child's own children.
    for (size_t i = 0; i < children.size(); ++i) Layout(def, nodes[i], children[i].rect, depth + 1);
}

void CheckSkin(const SkinDef& skin) {
    // Stays at 1 or more, even for states="0" or a negative number, so the state loop below runs
    // at least once.
    int states = 1;
    CRect margins;
    bool vertical = false;
    for (const auto& [name, value] : skin.attrs) {
        int n = 0;
        if (name == "states" && ParseInt(value, n)) states = std::max(n, 1);
        if (name == "vertical") vertical = ParseBool(value);
        if (name == "margin") ParseRect4(value, margins);
        // Attributes apply in the order they are stored: a margin-x after `margin` replaces only
        // left and right, while one before it is overwritten when `margin` parses.
        if ((name == "margin-x" || name == "margin_x") && ParseInt(value, n)) margins.left = margins.right = n;
        if ((name == "margin-y" || name == "margin_y") && ParseInt(value, n)) margins.top = margins.bottom = n;
    }
    for (CSize image : kImageSizes) {
        // At most four states are tried, but the full count is passed on: with 1000 states, 0 to 3
        // are computed from a division by 1000. This bounds the work per input.
        for (int state = 0; state < std::min(states, 4); ++state) {
            CRect src = SkinStateRect(image, states, vertical, state);
            NineSlice(src, CRect{0, 0, 300, 120}, margins);
        }
        for (int part : {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK, SB_CORNER, SB_THUMBGRIPPER}) {
            ScrollbarPartRect(image, states, part, 0);
            VScrollbarPartRect(image, states, part, vertical);
        }
        VScrollbarWidth(image, states);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);

    // The same bytes serve as the values file and as the tables it points at.
    auto mem = std::make_shared<SResProviderMem>();
    for (const char* name : {"skin", "color", "string"}) mem->Add("values", name, bytes);
    mem->Add("uidef", "xml_init", bytes);
    SResProviderMgr res;
    res.AddProvider(mem);
    SUiDef def;
    // The result is not looked at: whatever the tables hold afterwards is checked, even when the
    // bytes are not well-formed.
    def.Load(res, "uidef:xml_init");
    for (const SkinDef& skin : def.Skins()) CheckSkin(skin);
    // A colour entry may refer to another value, so it is resolved before it is parsed.
    for (const auto& [name, value] : def.Colors()) ParseColor(def.ResolveValue(value));

    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) return 0;
    pugi::xml_node top = doc.document_element();
    for (auto a : top.attributes()) ParseValue(a.name(), a.value());
    int width = 0, height = 0;
    ParseInt(top.attribute("width").value(), width);
    ParseInt(top.attribute("height").value(), height);
    // Negative sizes become 0 and huge ones 8192, so the outermost rectangle is never inverted:
    // width="-5" gives 0.
    CRect window{0, 0, std::clamp(width, 0, kMaxWindow), std::clamp(height, 0, kMaxWindow)};
    pugi::xml_node root = top.child("root");
    // Without a "root" child the document element itself is laid out, so input of a simpler shape
    // still reaches the layout code.
    Layout(def, root ? root : top, window, 0);
    return 0;
}
