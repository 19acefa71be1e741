#pragma once

class QLabel;
class QWidget;

namespace tavrel {

// Whether the keyboard is elsewhere than in `window`: with another program,
// with no window, or with a window of this program's own (a menu, a box)
// other than its question while it is asked (QuestionAsked).
bool KeyboardElsewhere(const QWidget& window);

// The cue of a window that has lost the keyboard: a red band (lblInactief,
// a child of `window` placed by the window's design) whose text stands
// where `instruction` stood, which it hides meanwhile, and `field` red with
// white text. A click on the band reaches the window below it.
class InactiveCue {
public:
    InactiveCue(QWidget* window, QWidget* field, QLabel* instruction);

    // Shows the cue or takes it away; returns whether that changed what shows.
    bool Show(bool shown);
    bool Shown() const { return shown_; }

    // Puts the band's text in the instruction's place, once both are drawn
    // at `scale` times the window's design.
    void Place(double scale);

private:
    QWidget* field_;
    QLabel* instruction_;
    QLabel* lblInactief_;
    bool shown_ = false;
};

}  // namespace tavrel
