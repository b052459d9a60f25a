#pragma once
// The tooltip hook: host windows relay mouse messages to one IToolTip, which
// the application's IToolTipFactory makes.
#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

namespace soui {

// Identifies a tool: two words (the window and a part of it).
struct TIPID {
    uintptr_t dwHi = 0;
    uintptr_t dwLow = 0;
    bool operator==(const TIPID&) const = default;
};

class IToolTip {
public:
    virtual ~IToolTip() = default;
    // A message about to be dispatched; relays it when the tip window exists.
    // Never consumes it (returns false).
    virtual bool PreTranslateMessage(unsigned msg, const QPoint& pt) = 0;
    // The tool under the mouse, its rectangle (host client coordinates) and text.
    virtual void UpdateTip(const TIPID& id, const QRect& rc, const QString& text) = 0;
    virtual void ClearTip() = 0;
    // A mouse message (WM_MOUSEMOVE .. WM_MBUTTONUP) at `pt`, host client coordinates.
    virtual void RelayEvent(unsigned msg, const QPoint& pt) = 0;
};

class IToolTipFactory {
public:
    virtual ~IToolTipFactory() = default;
    // Makes a tip owned by `owner` (the host that relays to it).
    virtual IToolTip* CreateToolTip(QWidget* owner) = 0;
    virtual void DestroyToolTip(IToolTip* tip) = 0;
};

}  // namespace soui
