#pragma once

#include <QFont>
#include <QMargins>
#include <QPaintDevice>
#include <QRect>
#include <QSize>

#include <span>
#include <string_view>

namespace tavrel {

// The window frmTavrel as designed: where each control lies and the font it
// shows, in pixels at 96 dpi in a client area of kDesignSize. The labels'
// texts, colours and phases are in labels.h.
//
// Where the designed window does not fit its screen, the whole of it is drawn
// smaller by one factor (FitScale): every place, every size and every font
// multiplied by the same number, so the design's proportions stay.

inline constexpr QSize kDesignSize(444, 662);

// The faces the design names (fonts.h maps them to installed ones), and the
// window's standard font, MS Sans Serif 7.5 pt regular.
enum class Face { Standard, CourierNew, Arial, MsSansSerif };

struct ControlDesign {
    const char* name;  // the control's object name
    QRect geometry;
    Face face;
    double points;  // 0 for Face::Standard
    bool bold;
    bool sizesToText;  // a label that grows to its text on one line: of its geometry only the top left counts
};

// Every control of the window once, the one-second timer aside.
std::span<const ControlDesign> WindowDesign();

// The design of the control named `name`. REQUIRES: it is in WindowDesign().
const ControlDesign& DesignOf(std::string_view name);

// The control's font, or the window's standard font, at `scale` times its size.
QFont DesignFont(const ControlDesign& control, double scale);
QFont StandardFont(double scale);

// A place or size of the design at `scale`: each edge multiplied and rounded,
// so controls that touch in the design still touch and never overlap more.
QRect Scaled(const QRect& rect, double scale);
QSize Scaled(QSize size, double scale);

// `font`, or where `text` laid out in `room` with `flags` (Qt::AlignmentFlag,
// Qt::TextFlag) on `device` would not fit inside it, the same made smaller
// until it does: small sizes are rounded, and may make a text a little wider
// or give it one more line than its box holds.
QFont FittingFont(QFont font, const QString& text, const QRect& room, int flags, const QPaintDevice* device);

// The scale at which the window, with a frame of `frame` around its client
// area, fits in `available` (the work area of its screen, in the screen's
// own logical pixels): 1 where the design fits, else the largest factor
// that fits, but never below kSmallestScale.
inline constexpr double kSmallestScale = 0.4;
double FitScale(QSize available, QMargins frame);

}  // namespace tavrel
