/*
 * Turns names into toolkit objects: XML tags into windows and skins through factory maps, resource
 * names into images and icons, and skin names into shared skins. An image or skin is looked up in
 * a cache first, then made from the resource providers or the UI definition and kept for the next
 * caller. The constructor publishes the object through a global pointer that the static image
 * lookup reads, so it has to exist before a control asks for a picture. One context object
 * receives both the idle signal and the notify center's queued deliveries, and deleting it ends
 * both.
 */
#include "toolkit/qt/SApplication.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPixmap>
#include <QThread>
#include <pugixml.hpp>

#include "platform/DebugOutput.h"
#include "toolkit/qt/SAccessibleWindow.h"
#include "toolkit/core/AttrParse.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/FontMap.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SCaption.h"
#include "toolkit/qt/SComboView.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/SImageButton.h"
#include "toolkit/qt/SImageWnd.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/SRadioBox.h"
#include "toolkit/qt/SSkinButton.h"
#include "toolkit/qt/SSkinImgList.h"
#include "toolkit/qt/SSkinScrollbar.h"
#include "toolkit/qt/SStatic.h"

namespace soui {

namespace {
SApplication* g_app = nullptr;
}

SApplication::SApplication(const std::string& hostClassName) : m_hostClassName(hostClassName) {
    g_app = this;
    // Queued calls run on the thread that owns this object, which is the one that constructs the
    // application. It is a separate QObject because SApplication is not one itself.
    m_context = new QObject();
    InstallFontSubstitutions();
    // The built-in tags are taken from here on, so an application that wants its own "button" must
    // register it with `replace` or unregister the old one first.
    RegisterDefaultClasses();
    SAccessibleWindow::Install();
    // The dispatcher exists only once the Qt application object does; without it this test fails
    // and no idle handler is ever run. aboutToBlock comes when the event loop has nothing left to
    // do and is about to wait.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_context, [this] { RunIdleHandlers(); });
}

SApplication::~SApplication() {
    // The center loses its dispatcher before the context that the dispatcher posts to goes away.
    // An attached center must still be alive here or have been detached earlier, since it is
    // reached through a plain pointer. Deleting the context then breaks the idle connection, whose
    // lambda holds `this`.
    DetachNotifyCenter();
    delete m_context;
    // Only the published instance clears the pointer, so destroying an older one does not hide a
    // newer one.
    if (g_app == this) g_app = nullptr;
}

SApplication* SApplication::getSingletonPtr() { return g_app; }

void SApplication::RegisterDefaultClasses() {
    RegisterWindowClass("window", [] { return new SWindow(); });
    RegisterWindowClass("caption", [] { return new SCaption(); });
    RegisterWindowClass("text", [] { return new SStatic(); });
    RegisterWindowClass("img", [] { return new SImageWnd(); });
    RegisterWindowClass("imgbtn", [] { return new SImageButton(); });
    RegisterWindowClass("button", [] { return new SButton(); });
    RegisterWindowClass("radio", [] { return new SRadioBox(); });
    RegisterWindowClass("edit", [] { return new SEdit(); });
    RegisterWindowClass("progress", [] { return new SProgress(); });
    RegisterWindowClass("listview", [] { return new SListView(); });
    RegisterWindowClass("tileview", [] { return new STileView(); });
    RegisterWindowClass("comboview", [] { return new SComboView(); });
    RegisterSkinClass("imglist", [] { return std::make_shared<SSkinImgList>(); });
    RegisterSkinClass("imgframe", [] { return std::make_shared<SSkinImgFrame>(); });
    RegisterSkinClass("button", [] { return std::make_shared<SSkinButton>(); });
    RegisterSkinClass("scrollbar", [] { return std::make_shared<SSkinScrollbar>(); });
}

void SApplication::AddResProvider(std::shared_ptr<IResProvider> provider, const std::string& uidef) {
    // The provider goes in first because the UI definition is usually read from that same
    // provider.
    m_res.AddProvider(std::move(provider));
    if (!uidef.empty()) LoadUiDef(uidef);
}

bool SApplication::LoadUiDef(const std::string& resId) { return m_uidef.Load(m_res, resId); }

bool SApplication::LoadXmlDocment(pugi::xml_document& doc, const std::string& resId) const {
    std::string bytes;
    if (!m_res.GetRawBuffer(resId, bytes)) return false;
    // load_buffer parses a copy of its own, so the document stays valid after `bytes` is gone.
    auto result = doc.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        platform::OutputDebugStringA("layout: " + resId + ": " + result.description() + " at offset " +
                                     std::to_string(result.offset));
        return false;
    }
    return true;
}

QImage SApplication::LoadImage(const std::string& resId) {
    SApplication* app = g_app;
    if (!app || resId.empty()) return {};
    // The key is the id as the caller wrote it, in lower case, so "PNG:IDB_X" and "IDB_X" fill
    // separate entries. Failures are not stored, which lets a provider added later supply the
    // image.
    std::string key = ToLower(resId);
    auto cached = app->m_imageCache.find(key);
    if (cached != app->m_imageCache.end()) return cached->second;
    std::string type, name, bytes;
    SplitResId(resId, type, name);
    bool found = false;
    if (!type.empty()) found = app->m_res.GetRawBuffer(type, name, bytes);
    if (!found) {
        if (!type.empty()) name = resId;  // a name that contains a colon
        for (const char* t : {"png", "img", "image", "jpg", "bmp", "icon"})
            if ((found = app->m_res.GetRawBuffer(t, name, bytes))) break;
    }
    QImage image;
    if (found) image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
    if (image.isNull()) {
        platform::OutputDebugStringA("image not found or not decodable: " + resId);
        return {};
    }
    // Premultiplied ARGB is the format QPainter blends fastest, so the conversion is paid once
    // before caching and not at each paint.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    app->m_imageCache[key] = image;
    return image;
}

QIcon SApplication::LoadIcon(const std::string& name, int size) const {
    std::string base = name;
    size_t colon = name.rfind(':');
    int n = 0;
    // Only a numeric suffix is cut off: "ICON_LOGO:32" gives the base "ICON_LOGO" and 32, while a
    // suffix that is no number stays part of the name. A positive `size` argument wins over the
    // suffix, and with neither the image keeps its own size.
    if (colon != std::string::npos && ParseInt(name.substr(colon + 1), n)) {
        base = name.substr(0, colon);
        if (size <= 0) size = n;
    }
    QImage image = LoadImage("icon:" + base);
    // The search inside LoadImage falls back to the whole prefixed text, so the bare name needs a
    // call of its own to reach the other resource types.
    if (image.isNull()) image = LoadImage(base);
    if (image.isNull()) return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    // The size is a bounding square: a 64x32 image asked for at 32 becomes 32x16.
    if (size > 0) pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QIcon(pixmap);
}

QIcon SApplication::LoadWindowIcon(const std::string& name) const {
    std::string base = name.substr(0, name.rfind(':'));
    std::string bytes;
    // The raw bytes are read here because LoadImage keeps a single picture, while an icon file can
    // hold several sizes.
    if (!m_res.GetRawBuffer("icon", base, bytes)) return LoadIcon(base);
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    std::vector<QImage> images;
    // imageCount() is 0 for formats that cannot tell their count, so at least one read is tried. A
    // frame that fails to decode is left out without ending the loop.
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToNextImage()) break;
        QImage image = reader.read();
        if (!image.isNull()) images.push_back(image);
    }
    if (images.empty()) return LoadIcon(base);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage* best = &images.front();
        for (const QImage& image : images) {
            bool fits = image.width() >= size, bestFits = best->width() >= size;
            // Picks the narrowest frame at least `size` wide, or the widest one when none is. With
            // frames of 16, 32 and 48, size 24 takes the 32 and shrinks it, while size 64 takes
            // the 48 and enlarges it.
            if ((fits && (!bestFits || image.width() < best->width())) || (!fits && !bestFits && image.width() > best->width()))
                best = &image;
        }
        icon.addPixmap(QPixmap::fromImage(best->width() == size ? *best
                                                                  : best->scaled(size, size, Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation)));
    }
    return icon;
}

bool SApplication::RegisterWindowClass(const std::string& tag, WindowFactory factory, bool replace) {
    if (!replace && m_windowClasses.count(tag)) return false;
    m_windowClasses[tag] = std::move(factory);
    return true;
}

bool SApplication::RegisterSkinClass(const std::string& tag, SkinFactory factory, bool replace) {
    if (!replace && m_skinClasses.count(tag)) return false;
    m_skinClasses[tag] = std::move(factory);
    return true;
}

// The default factories return a new window without a parent, so the caller has to give it one or
// delete it.
SWindow* SApplication::CreateWindowByName(const std::string& tag) const {
    auto it = m_windowClasses.find(tag);
    return it == m_windowClasses.end() ? nullptr : it->second();
}

ISkinObjPtr SApplication::CreateSkinByName(const std::string& tag) const {
    auto it = m_skinClasses.find(tag);
    return it == m_skinClasses.end() ? nullptr : it->second();
}

// GetSkin looks in this map first, so a skin added here takes the place of a UI definition's skin
// of the same name, even one already made.
void SApplication::AddSkin(const std::string& name, ISkinObjPtr skin) { m_skins[name] = std::move(skin); }

ISkinObjPtr SApplication::GetSkin(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = m_skins.find(name);
    if (it != m_skins.end()) return it->second;
    for (const SkinDef& def : m_uidef.Skins()) {
        if (def.name != name) continue;
        ISkinObjPtr skin = CreateSkinByName(def.kind);
        // Nothing is stored on this path, so the name resolves on a later call if the class has
        // been registered by then.
        if (!skin) {
            platform::OutputDebugStringA("skin \"" + name + "\": unknown skin class <" + def.kind + ">");
            return nullptr;
        }
        for (const auto& [attr, value] : def.attrs)
            if (!skin->SetAttribute(attr, m_uidef.ResolveValue(value)))
                platform::OutputDebugStringA("skin \"" + name + "\": unknown attribute \"" + attr + "\"");
        // Called after the last attribute, so the skin can work out values that depend on several
        // of them whatever their order in the XML.
        skin->OnInitFinished();
        m_skins[name] = skin;
        return skin;
    }
    platform::OutputDebugStringA("skin not found: " + name);
    return nullptr;
}

void SApplication::AttachNotifyCenter(SNotifyCenter& center) {
    m_notifyCenter = &center;
    QPointer<QObject> context(m_context);
    SNotifyCenter* target = &center;
    // The lambda keeps the center's plain address, and so does each posted call; the center must
    // outlive the calls still queued. Those that are pending when the context is deleted are
    // dropped by Qt.
    center.SetDispatcher([context, target] {
        // Runs on the firing thread: only post the delivery to the UI thread.
        if (context)
            QMetaObject::invokeMethod(context.data(), [target] { target->RunPending(); }, Qt::QueuedConnection);
    });
}

void SApplication::DetachNotifyCenter() {
    if (m_notifyCenter) m_notifyCenter->SetDispatcher(nullptr);
    m_notifyCenter = nullptr;
}

void SApplication::AddIdleHandler(IIdleHandler* handler) {
    // Null and repeated handlers are ignored, so a handler runs once per idle pass. The list does
    // not own them: remove a handler before destroying it.
    if (handler && std::find(m_idleHandlers.begin(), m_idleHandlers.end(), handler) == m_idleHandlers.end())
        m_idleHandlers.push_back(handler);
}

void SApplication::RemoveIdleHandler(IIdleHandler* handler) {
    m_idleHandlers.erase(std::remove(m_idleHandlers.begin(), m_idleHandlers.end(), handler), m_idleHandlers.end());
}

void SApplication::RunIdleHandlers() {
    // Iterating over a copy lets OnIdle add or remove handlers without invalidating the loop. A
    // handler added during the pass waits for the next one.
    auto handlers = m_idleHandlers;
    for (auto* h : handlers) h->OnIdle();
}

int SApplication::Run(SHostWnd* mainWnd) {
    // Without a live window nothing would ever end the loop, so it is not entered.
    if (!mainWnd || !mainWnd->IsWindow()) return 0;
    mainWnd->SetOnDestroyed([] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}

}  // namespace soui
