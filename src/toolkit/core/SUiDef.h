#pragma once
// Global UI definitions: the default font, strings, colours, skin
// definitions, style classes and per-class default attributes.
//
// Format of a UI definition ("uidef:xml_init"):
//   <uidef>
//     <font face="宋体" size="15"/>
//     <string src="values:string"/>      (or the table inline)
//     <color src="values:color"/>
//     <skin src="values:skin"/>
//     <style><class name="btn_page" colorText="#7C7E80" .../></style>
//     <objattr><button focusable="0"/></objattr>
//   </uidef>
// Tables: <string><title value=""/></string>, <color><red value="rgb(255,0,0)"/></color>,
// <skin><imglist name="skin_btn_close" src="PNG:IDB_PNG_BTN_CLOSE" states="4"/></skin>.
// A layout attribute value "@string/NAME" or "@color/NAME" refers to these tables.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/core/FontDesc.h"
#include "toolkit/core/IResProvider.h"

namespace pugi {
class xml_node;
}

namespace soui {

using AttrList = std::vector<std::pair<std::string, std::string>>;

AttrList AttributesOf(const pugi::xml_node& node);

struct SkinDef {
    std::string kind;  // element name: imgframe, imglist, vscrollbar, scrollbar, button, ...
    std::string name;
    AttrList attrs;    // every attribute, in document order (name included)
};

class SUiDef {
public:
    // Reads a UI definition and the tables it refers to. False when the
    // definition itself is missing or does not parse (what was read stays).
    bool Load(const SResProviderMgr& res, const std::string& resId);
    // Reads one table given inline or by "src" into the matching store.
    bool LoadStrings(const pugi::xml_node& node, const SResProviderMgr& res);
    bool LoadColors(const pugi::xml_node& node, const SResProviderMgr& res);
    bool LoadSkins(const pugi::xml_node& node, const SResProviderMgr& res);

    // The attributes an element of class `tag` gets, in the order they are
    // applied: the class defaults (objattr), its style class ("class"), then
    // its own attributes in document order; values resolved.
    AttrList EffectiveAttributes(const std::string& tag, const pugi::xml_node& node) const;

    // "@string/x" and "@color/x" to their values; other texts unchanged.
    std::string ResolveValue(const std::string& value) const;

    const FontDesc& DefaultFont() const { return m_defaultFont; }
    void SetDefaultFont(const FontDesc& font) { m_defaultFont = font; }
    const std::map<std::string, std::string>& Strings() const { return m_strings; }
    const std::map<std::string, std::string>& Colors() const { return m_colors; }
    const std::vector<SkinDef>& Skins() const { return m_skins; }
    const AttrList* StyleClass(const std::string& name) const;
    const AttrList* ObjectDefaults(const std::string& tag) const;
    void AddStyleClass(const std::string& name, AttrList attrs) { m_styles[name] = std::move(attrs); }
    void AddSkinDef(SkinDef def) { m_skins.push_back(std::move(def)); }

private:
    bool LoadTable(const pugi::xml_node& node, const SResProviderMgr& res, std::map<std::string, std::string>& into);

    FontDesc m_defaultFont{"宋体", 15};
    std::map<std::string, std::string> m_strings;
    std::map<std::string, std::string> m_colors;
    std::vector<SkinDef> m_skins;
    std::map<std::string, AttrList> m_styles;
    std::map<std::string, AttrList> m_objattrs;
};

}  // namespace soui
