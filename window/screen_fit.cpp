#include "window/screen_fit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "window/window_design.h"

namespace tavrel {

ScreenFit::ScreenFit(QWidget& window, std::function<void(double)> fit) : window_(window), fit_(std::move(fit)) {}

void ScreenFit::WindowShown() {
    if (watching_) return;
    watching_ = true;
    QWindow* handle = window_.windowHandle();
    connect(handle, &QWindow::screenChanged, this, [this](QScreen* screen) { Follow(screen); });
    Follow(handle->screen());
}

void ScreenFit::WindowMoved() {
    // The window manager's frame, known once it has framed the window, and a
    // move within the screen's work area or out of it.
    if (window_.isVisible()) Fit();
}

void ScreenFit::Fit() {
    const QScreen* screen = window_.screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    QMargins frame = window_.windowHandle() != nullptr ? window_.windowHandle()->frameMargins() : QMargins();
    // At a scaling of the screen such as 150 % a frame of whole pixels is a
    // fraction of a logical one, and rounded: keep one logical pixel spare.
    const double ratio = screen->devicePixelRatio();
    if (ratio != std::round(ratio)) frame += QMargins(0, 0, 1, 1);
    fit_(FitScale(area.size(), frame));
    if (!window_.isVisible()) return;
    // A window that now fits but was placed partly beyond the work area is
    // moved into it.
    const QRect framed = window_.frameGeometry();
    if (area.contains(framed)) return;
    const int x = std::clamp(framed.x(), area.left(), std::max(area.left(), area.right() + 1 - framed.width()));
    const int y = std::clamp(framed.y(), area.top(), std::max(area.top(), area.bottom() + 1 - framed.height()));
    window_.move(x, y);
}

void ScreenFit::Follow(QScreen* screen) {
    if (screen_ != nullptr) disconnect(screen_, nullptr, this, nullptr);
    screen_ = screen;
    if (screen != nullptr) connect(screen, &QScreen::availableGeometryChanged, this, [this] { Fit(); });
    Fit();
}

}  // namespace tavrel
