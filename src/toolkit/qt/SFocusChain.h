#pragma once
// The order in which Tab and Shift+Tab go through a window: its controls in
// the order of the layout (reading order), skipping hidden and disabled ones.
// A group of radios of one parent is one stop (its checked radio; the arrow
// keys move inside it), and so is a list or tile view (its current item; the
// arrow keys move between items). Other windows are stops when they take Tab
// focus ("focusable", edit boxes), and so are the image buttons of a caption
// (minimise, maximise, close), which keep "no focus" like radios. Radios and items keep Qt's "no focus"
// policy: Qt's own choice of a first focus on activation (the first edit box)
// stays, and a click does not take the focus; this chain and the arrow keys
// give it to them.
#include <vector>

class QWidget;

namespace soui {

class SFocusChain {
public:
    struct Stop {
        QWidget* target = nullptr;  // what gets the focus
        QWidget* scope = nullptr;   // the focus anywhere in here is at this stop
        bool radioGroup = false;    // scope is the radios' parent: only its radios count
    };
    // The stops under `root`, in order.
    static std::vector<Stop> Stops(QWidget* root);
    // Focuses the stop after (or before) the one that holds the focus now,
    // round the end; the first (or last) one when the focus is elsewhere.
    // False when there is no stop.
    static bool Move(QWidget* root, bool next);
    // A button placed directly in a caption: a stop without Tab focus of its own,
    // so that the window's first focus stays on its content.
    static bool IsCaptionButton(const QWidget* w);

private:
    static void Collect(QWidget* parent, std::vector<Stop>& out);
    static bool Holds(const Stop& stop, QWidget* focus);
};

}  // namespace soui
