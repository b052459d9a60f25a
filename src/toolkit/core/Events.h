#pragma once
// The toolkit's own events and window state bits.
#include <cstdint>

#include "toolkit/core/EventArgs.h"

namespace soui {

enum WndState : uint32_t {
    WndState_Normal = 0,
    WndState_Hover = 1,
    WndState_PushDown = 2,
    WndState_Check = 4,
    WndState_Invisible = 8,
    WndState_Disable = 16,
};

enum ToolkitEventId {
    EVT_STATECHANGED = 8106,
    EVT_CMD = 10000,
    EVT_ITEMPANEL_CLICK = 10007,
};

// A click on a button-like control.
class EventCmd : public TplEventArgs<EventCmd> {
public:
    static constexpr int EventID = EVT_CMD;
    static constexpr const char* EventName = "on_command";
    using TplEventArgs::TplEventArgs;
};

// A window's state word changed (hover, push, check, ...).
class EventSwndStateChanged : public TplEventArgs<EventSwndStateChanged> {
public:
    static constexpr int EventID = EVT_STATECHANGED;
    static constexpr const char* EventName = "on_state_changed";
    using TplEventArgs::TplEventArgs;

    bool CheckState(uint32_t bits) const { return ((dwOldState ^ dwNewState) & bits) != 0; }

    uint32_t dwOldState = 0;
    uint32_t dwNewState = 0;
};

// A click on an item panel of a list, tile or combo view.
class EventItemPanelClick : public TplEventArgs<EventItemPanelClick> {
public:
    static constexpr int EventID = EVT_ITEMPANEL_CLICK;
    static constexpr const char* EventName = "on_itempanel_click";
    using TplEventArgs::TplEventArgs;
};

}  // namespace soui
