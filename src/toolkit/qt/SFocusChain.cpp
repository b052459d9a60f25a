/*
 * Moves the keyboard focus between a window's controls, working out the order afresh from the
 * widget tree at each move. A depth-first walk collects the stops, and a panel view or a radio
 * group counts as one stop however many items it has. Move finds the stop that holds the focus and
 * steps to its neighbour, wrapping at both ends.
 */
#include "toolkit/qt/SFocusChain.h"

#include <QApplication>
#include <QWidget>

#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SCaption.h"
#include "toolkit/qt/SImageButton.h"
#include "toolkit/qt/SPanelView.h"
#include "toolkit/qt/SRadioBox.h"

namespace soui {

namespace {

// The checked radio of the group, else its first one that can take the focus.
QWidget* GroupTarget(QWidget* parent) {
    QWidget* first = nullptr;
    for (QObject* o : parent->children()) {
        auto* radio = dynamic_cast<SRadioBox*>(o);
        if (!radio || radio->isHidden() || !radio->isEnabled()) continue;
        if (radio->IsChecked()) return radio;
        if (!first) first = radio;
    }
    return first;
}

}  // namespace

void SFocusChain::Collect(QWidget* parent, std::vector<Stop>& out) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Skipping a hidden or disabled widget also skips everything inside it, and isWindow()
        // keeps out popups that are merely owned by the parent.
        if (!w || w->isWindow() || w->isHidden() || !w->isEnabled()) continue;
        if (auto* view = dynamic_cast<SPanelView*>(w)) {
            if (QWidget* item = view->FocusTarget()) out.push_back({item, view, false});
            continue;
        }
        if (dynamic_cast<SRadioBox*>(w)) {
            bool seen = false;
            // Radios with the same parent form one group: the first one met adds the stop, and its
            // siblings find that scope already listed.
            for (const Stop& s : out) seen = seen || (s.radioGroup && s.scope == parent);
            if (QWidget* target = seen ? nullptr : GroupTarget(parent)) out.push_back({target, parent, true});
            continue;
        }
        // A control that is a stop is not searched further, so the line edit inside an edit box
        // adds no second stop.
        if ((w->focusPolicy() & Qt::TabFocus) || IsCaptionButton(w)) {
            out.push_back({w, w, false});
            continue;
        }
        Collect(w, out);
    }
}

bool SFocusChain::IsCaptionButton(const QWidget* w) {
    return w && (dynamic_cast<const SImageButton*>(w) || dynamic_cast<const SButton*>(w)) &&
           dynamic_cast<const SCaption*>(w->parentWidget());
}

std::vector<SFocusChain::Stop> SFocusChain::Stops(QWidget* root) {
    std::vector<Stop> stops;
    if (root) Collect(root, stops);
    return stops;
}

bool SFocusChain::Holds(const Stop& stop, QWidget* focus) {
    if (!focus) return false;
    // The scope here is the radios' parent, which may hold other controls too, so being inside it
    // is not enough.
    if (stop.radioGroup) return focus->parentWidget() == stop.scope && dynamic_cast<SRadioBox*>(focus);
    return focus == stop.scope || stop.scope->isAncestorOf(focus);
}

bool SFocusChain::Move(QWidget* root, bool next) {
    std::vector<Stop> stops = Stops(root);
    if (stops.empty()) return false;
    QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (size_t i = 0; i < stops.size() && at < 0; ++i)
        if (Holds(stops[i], focus)) at = static_cast<int>(i);
    const int count = static_cast<int>(stops.size());
    // Stepping back adds count - 1 to keep the sum from going negative: with 4 stops, back from 0
    // is (0 + 3) % 4 = 3. When no stop has the focus, it enters at the first or last.
    int to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[static_cast<size_t>(to)].target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace soui
