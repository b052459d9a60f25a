/*
 * Reads UI definitions into in-memory tables and works out the attributes an element ends up with.
 * Load walks the children of the root element and passes string, color and skin nodes to loaders
 * that take their table inline or from another resource, while font, style and objattr are read on
 * the spot. EffectiveAttributes then combines these tables with an element's own attributes.
 * Loading adds to what is already stored: a later entry replaces one of the same name, except for
 * skins, which are appended.
 */
#include "toolkit/core/SUiDef.h"

#include <pugixml.hpp>

#include "platform/DebugOutput.h"
#include "toolkit/core/AttrParse.h"

namespace soui {

AttrList AttributesOf(const pugi::xml_node& node) {
    AttrList attrs;
    // Names and values are copied into strings, so the list outlives the document that the node
    // belongs to.
    for (auto a : node.attributes()) attrs.emplace_back(a.name(), a.value());
    return attrs;
}

namespace {

// Loads `node`'s "src" resource when given; the root of that document then
// replaces the node. `doc` keeps the loaded document alive.
bool OpenTable(const pugi::xml_node& node, const SResProviderMgr& res, pugi::xml_document& doc,
               pugi::xml_node& table) {
    const char* src = node.attribute("src").value();
    // pugixml gives an empty string for a missing attribute, so this covers both no "src" and an
    // empty one.
    if (!*src) {
        table = node;
        return true;
    }
    std::string bytes;
    if (!res.GetRawBuffer(src, bytes)) {
        platform::OutputDebugStringA(std::string("uidef: resource not found: ") + src);
        return false;
    }
    auto result = doc.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        platform::OutputDebugStringA(std::string("uidef: ") + src + ": " + result.description());
        return false;
    }
    table = doc.document_element();
    return true;
}

}  // namespace

bool SUiDef::LoadTable(const pugi::xml_node& node, const SResProviderMgr& res,
                       std::map<std::string, std::string>& into) {
    pugi::xml_document doc;
    pugi::xml_node table;
    if (!OpenTable(node, res, doc, table)) return false;
    for (auto item : table.children()) {
        if (item.type() != pugi::node_element) continue;
        auto value = item.attribute("value");
        // A "value" attribute wins even when it is empty and then stores an empty string; only an
        // element without one falls back to its text.
        into[item.name()] = value ? value.value() : item.text().get();
    }
    return true;
}

bool SUiDef::LoadStrings(const pugi::xml_node& node, const SResProviderMgr& res) {
    return LoadTable(node, res, m_strings);
}

bool SUiDef::LoadColors(const pugi::xml_node& node, const SResProviderMgr& res) {
    return LoadTable(node, res, m_colors);
}

bool SUiDef::LoadSkins(const pugi::xml_node& node, const SResProviderMgr& res) {
    pugi::xml_document doc;
    pugi::xml_node table;
    if (!OpenTable(node, res, doc, table)) return false;
    for (auto item : table.children()) {
        if (item.type() != pugi::node_element) continue;
        m_skins.push_back({item.name(), item.attribute("name").value(), AttributesOf(item)});
    }
    return true;
}

bool SUiDef::Load(const SResProviderMgr& res, const std::string& resId) {
    std::string bytes;
    if (!res.GetRawBuffer(resId, bytes)) {
        platform::OutputDebugStringA("uidef: resource not found: " + resId);
        return false;
    }
    pugi::xml_document doc;
    auto result = doc.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        platform::OutputDebugStringA("uidef: " + resId + ": " + result.description());
        return false;
    }
    bool ok = true;
    for (auto node : doc.document_element().children()) {
        std::string tag = node.name();
        if (tag == "font") {
            // Starts from the current default, so a missing face, or a size that is invalid or not
            // positive, leaves that part as it was.
            FontDesc font = m_defaultFont;
            if (auto face = node.attribute("face")) font.face = face.value();
            int size = 0;
            if (ParseInt(node.attribute("size").value(), size) && size > 0) font.size = size;
            m_defaultFont = font;
        } else if (tag == "string") {
            // The load stands before "&& ok" so that one failed table does not keep later ones
            // from being read; the failure still shows in the result.
            ok = LoadStrings(node, res) && ok;
        } else if (tag == "color") {
            ok = LoadColors(node, res) && ok;
        } else if (tag == "skin") {
            ok = LoadSkins(node, res) && ok;
        } else if (tag == "style") {
            for (auto cls : node.children("class")) m_styles[cls.attribute("name").value()] = AttributesOf(cls);
        } else if (tag == "objattr") {
            for (auto obj : node.children())
                if (obj.type() == pugi::node_element) m_objattrs[obj.name()] = AttributesOf(obj);
        } else if (node.type() == pugi::node_element) {
            platform::OutputDebugStringA("uidef: " + resId + ": unknown element <" + tag + ">");
        }
    }
    return ok;
}

std::string SUiDef::ResolveValue(const std::string& value) const {
    auto lookup = [&](const std::string& prefix, const std::map<std::string, std::string>& table,
                      std::string& out) {
        if (value.rfind(prefix, 0) != 0) return false;
        auto it = table.find(value.substr(prefix.size()));
        // A matching prefix settles the result even when the name is unknown: "@color/none"
        // without such an entry becomes an empty text, not the reference itself.
        out = it == table.end() ? std::string() : it->second;
        return true;
    };
    std::string out;
    if (lookup("@string/", m_strings, out) || lookup("@color/", m_colors, out)) return out;
    return value;
}

AttrList SUiDef::EffectiveAttributes(const std::string& tag, const pugi::xml_node& node) const {
    AttrList out;
    // Entries are appended, not merged: with focusable "0" in the defaults and "1" on the element,
    // both are listed and the element's own comes last.
    if (const AttrList* defaults = ObjectDefaults(tag)) out = *defaults;
    // The style class's own "name" is left out, or it would be listed as if it were the element's
    // name.
    if (const char* cls = node.attribute("class").value(); *cls)
        if (const AttrList* style = StyleClass(cls))
            for (const auto& a : *style)
                if (a.first != "name") out.push_back(a);
    for (auto a : node.attributes()) out.emplace_back(a.name(), ResolveValue(a.value()));
    return out;
}

const AttrList* SUiDef::StyleClass(const std::string& name) const {
    auto it = m_styles.find(name);
    // The pointer leads into m_styles, so defining the same class again changes the list behind
    // it.
    return it == m_styles.end() ? nullptr : &it->second;
}

const AttrList* SUiDef::ObjectDefaults(const std::string& tag) const {
    auto it = m_objattrs.find(tag);
    return it == m_objattrs.end() ? nullptr : &it->second;
}

}  // namespace soui
