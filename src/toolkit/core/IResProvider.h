#pragma once
// Where layouts, values, menus and images come from. A resource is named
// "TYPE:NAME" (for example "LAYOUT:XML_MAINWND", "uidef:xml_init",
// "values:skin", "PNG:IDB_PNG_LOGO"); type and name compare without case.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace soui {

class IResProvider {
public:
    virtual ~IResProvider() = default;
    virtual bool HasResource(const std::string& type, const std::string& name) const = 0;
    // False (out unchanged) when there is no such resource.
    virtual bool GetRawBuffer(const std::string& type, const std::string& name, std::string& out) const = 0;
};

// Splits "TYPE:NAME"; without a colon the type is empty and the whole text is the name.
void SplitResId(std::string_view id, std::string& type, std::string& name);

// Resources held in memory (tests, and resources made at run time).
class SResProviderMem : public IResProvider {
public:
    void Add(const std::string& type, const std::string& name, std::string bytes);
    bool HasResource(const std::string& type, const std::string& name) const override;
    bool GetRawBuffer(const std::string& type, const std::string& name, std::string& out) const override;

private:
    std::map<std::pair<std::string, std::string>, std::string> m_items;  // lower-case keys
};

// An ordered set of providers; the one added last is asked first.
class SResProviderMgr {
public:
    void AddProvider(std::shared_ptr<IResProvider> provider);
    void RemoveAll();
    bool HasResource(const std::string& type, const std::string& name) const;
    bool GetRawBuffer(const std::string& type, const std::string& name, std::string& out) const;
    // "TYPE:NAME" form.
    bool GetRawBuffer(std::string_view resId, std::string& out) const;

private:
    std::vector<std::shared_ptr<IResProvider>> m_providers;
};

}  // namespace soui
