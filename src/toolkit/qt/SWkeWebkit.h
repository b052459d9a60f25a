#pragma once
// "wkeWebkit": a window showing a web view of the optional library. Only
// registered when the library loaded (SWkeLoader). "url" is the page.
#include <QImage>

#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SWindow.h"

namespace soui {

// The paint-buffer callback the view calls when a part of the page changed.
class IWkeBufHandler {
public:
    virtual ~IWkeBufHandler() = default;
    virtual void onBufUpdated(int x, int y, int cx, int cy) = 0;
};

// The operations of the library's web view object that the widget uses.
class IWkeWebView {
public:
    virtual ~IWkeWebView() = default;
    virtual void setBufHandler(IWkeBufHandler* handler) = 0;
    virtual void loadURL(const char* utf8) = 0;
    virtual void resize(int w, int h) = 0;
    virtual void tick() = 0;
    virtual void focus() = 0;
    virtual void unfocus() = 0;
    virtual bool mouseEvent(unsigned msg, int x, int y, unsigned flags) = 0;
    virtual bool mouseWheel(int x, int y, int delta, unsigned flags) = 0;
    virtual bool keyDown(unsigned key, unsigned flags, bool systemKey) = 0;
    virtual bool keyUp(unsigned key, unsigned flags, bool systemKey) = 0;
    virtual bool keyPress(unsigned ch, unsigned flags, bool systemKey) = 0;
    virtual QRect getCaret() = 0;
    // The rendered page (premultiplied ARGB).
    virtual QImage pageImage() = 0;
};

class SWkeWebkit : public SWindow, public IWkeBufHandler, public IIdleHandler {
    SOUI_CLASS_NAME(SWkeWebkit, SWindow, "wkeWebkit")
public:
    SWkeWebkit();
    ~SWkeWebkit() override;
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    void OnInitFinished(const pugi::xml_node&) override;
    void onBufUpdated(int x, int y, int cx, int cy) override;
    void OnIdle() override;
    IWkeWebView* GetWebView() const { return m_pWebView; }

protected:
    void OnTimer(int id) override;
    void resizeEvent(QResizeEvent* e) override;
    void OnPaintContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

    IWkeWebView* m_pWebView = nullptr;
    std::string m_strUrl;
};

}  // namespace soui
