#pragma once
// The toolkit's application object: resources, UI definitions and skins, the
// registries of window and skin classes, the named-id table, the tooltip
// factory, the notify center's delivery on the UI thread, and the message loop.
// One per process, created after QApplication, on the UI thread.
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/IResProvider.h"
#include "toolkit/core/SNamedID.h"
#include "toolkit/core/SUiDef.h"
#include "toolkit/qt/ISkinObj.h"
#include "toolkit/qt/IToolTip.h"

namespace pugi {
class xml_document;
}

namespace soui {

class SWindow;
class SHostWnd;
class SNotifyCenter;

class IIdleHandler {
public:
    virtual ~IIdleHandler() = default;
    virtual void OnIdle() = 0;
};

class SApplication {
public:
    using WindowFactory = std::function<SWindow*()>;
    using SkinFactory = std::function<ISkinObjPtr()>;

    // `hostClassName` is kept for the record ("SOUIHOST").
    explicit SApplication(const std::string& hostClassName = "SOUIHOST");
    ~SApplication();
    SApplication(const SApplication&) = delete;
    SApplication& operator=(const SApplication&) = delete;

    static SApplication* getSingletonPtr();

    // Resources. A provider with a UI definition loads it ("uidef:xml_init").
    void AddResProvider(std::shared_ptr<IResProvider> provider, const std::string& uidef = {});
    SResProviderMgr& GetResProviderMgr() { return m_res; }
    SUiDef& GetUiDef() { return m_uidef; }
    bool LoadUiDef(const std::string& resId);
    // Reads "LAYOUT:XML_X" (or any "TYPE:NAME") as XML; false when missing or broken.
    bool LoadXmlDocment(pugi::xml_document& doc, const std::string& resId) const;

    // Images by resource name ("PNG:IDB_X" or "IDB_X"); a null image when absent.
    static QImage LoadImage(const std::string& resId);
    // "ICON_LOGO:32" or ("ICON_LOGO", 32).
    QIcon LoadIcon(const std::string& name, int size = 0) const;
    // A window icon of "ICON_LOGO" (any ":size" ignored) with every size the
    // desktop may ask for (16 to 256 pixels), each from the nearest larger
    // image of the icon file; a null icon when absent.
    QIcon LoadWindowIcon(const std::string& name) const;

    // Classes of windows and skins by XML tag. Registration does not replace
    // an existing class unless `replace`; returns whether it registered.
    bool RegisterWindowClass(const std::string& tag, WindowFactory factory, bool replace = false);
    bool RegisterSkinClass(const std::string& tag, SkinFactory factory, bool replace = false);
    bool UnregisterWindowClass(const std::string& tag) { return m_windowClasses.erase(tag) > 0; }
    bool HasWindowClass(const std::string& tag) const { return m_windowClasses.count(tag) > 0; }
    SWindow* CreateWindowByName(const std::string& tag) const;  // null for an unknown tag
    ISkinObjPtr CreateSkinByName(const std::string& tag) const;

    // Skins of the UI definitions by name, made on first use; null when unknown.
    ISkinObjPtr GetSkin(const std::string& name);
    void AddSkin(const std::string& name, ISkinObjPtr skin);

    SNamedID& GetNamedID() { return m_namedId; }
    void InitXmlNamedID(const NamedIdEntry* entries, size_t count) { m_namedId.Init(entries, count); }

    void SetToolTipFactory(IToolTipFactory* factory) { m_tipFactory = factory; }
    IToolTipFactory* GetToolTipFactory() const { return m_tipFactory; }

    // Events fired asynchronously reach the UI thread through a queued call.
    void AttachNotifyCenter(SNotifyCenter& center);
    void DetachNotifyCenter();

    void AddIdleHandler(IIdleHandler* handler);
    void RemoveIdleHandler(IIdleHandler* handler);

    // Runs the message loop until `mainWnd` is destroyed (or the loop is quit).
    int Run(SHostWnd* mainWnd);

private:
    void RegisterDefaultClasses();
    void RunIdleHandlers();

    SResProviderMgr m_res;
    SUiDef m_uidef;
    std::map<std::string, WindowFactory> m_windowClasses;
    std::map<std::string, SkinFactory> m_skinClasses;
    std::map<std::string, ISkinObjPtr> m_skins;
    SNamedID m_namedId;
    IToolTipFactory* m_tipFactory = nullptr;
    SNotifyCenter* m_notifyCenter = nullptr;
    QObject* m_context = nullptr;  // receives queued calls on the UI thread
    std::vector<IIdleHandler*> m_idleHandlers;
    std::map<std::string, QImage> m_imageCache;
    std::string m_hostClassName;
};

}  // namespace soui
