#pragma once

#include <QObject>

#include <functional>

class QScreen;
class QWidget;

namespace tavrel {

// Keeps a window of a fixed design at the scale that fits the work area of
// its screen (FitScale, with the window manager's frame), and inside that
// work area: from the window's first show, on each screen it is moved to,
// and whenever that screen's work area changes. Any window of the program
// may have one.
class ScreenFit final : public QObject {
public:
    // `fit` draws the window at the scale it is given, which it may already
    // have. REQUIRES: `window` outlives this.
    ScreenFit(QWidget& window, std::function<void(double)> fit);

    // Tell it from the window's showEvent and moveEvent.
    void WindowShown();
    void WindowMoved();

private:
    void Fit();
    void Follow(QScreen* screen);

    QWidget& window_;
    std::function<void(double)> fit_;
    bool watching_ = false;
    QScreen* screen_ = nullptr;
};

}  // namespace tavrel
