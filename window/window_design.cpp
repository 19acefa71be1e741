#include "window/window_design.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavrel {

namespace {

// The window's standard font, for the labels without a font of their own:
// at 7.5 pt every instruction text fits its label, wrapped.
constexpr double kStandardPoints = 7.5;
// How much smaller a font is made at a time to fit its text, and the least
// it is made.
constexpr double kFittingStep = 0.25;
constexpr double kSmallestPoints = 3;

// clang-format off
const ControlDesign kControls[] = {
    // Eight characters of 24 pt Courier New take 154 pixels: the box reaches
    // the window's edge so that a time of day from 10:00:00 on is not cut.
    {"lblClock",   {0, 8, 156, 49},     Face::CourierNew,  24,    true,  false},
    {"lblChrono",  {160, 8, 164, 49},   Face::CourierNew,  24,    true,  false},
    {"Label1",     {320, 8, 117, 41},   Face::MsSansSerif, 8.25,  true,  false},
    {"txtBorstnr", {96, 64, 121, 41},   Face::MsSansSerif, 13.5,  true,  false},
    {"Label4",     {240, 64, 195, 33},  Face::MsSansSerif, 8.25,  true,  false},
    {"lstFinish",  {48, 112, 217, 484}, Face::MsSansSerif, 13.5,  true,  false},
    // Ends where Label6 begins.
    {"Label2",     {272, 112, 163, 40}, Face::MsSansSerif, 8.25,  true,  false},
    {"Label6",     {272, 152, 163, 57}, Face::Standard,    0,     false, false},
    {"Label3",     {272, 216, 163, 65}, Face::Standard,    0,     false, false},
    {"Label7",     {272, 288, 163, 57}, Face::Standard,    0,     false, false},
    {"Label8",     {272, 368, 163, 41}, Face::Standard,    0,     false, false},
    {"Label9",     {272, 416, 163, 73}, Face::Standard,    0,     false, false},
    {"Label5",     {272, 520, 161, 113}, Face::Standard,    0,     false, false},
    {"txtTeller",  {160, 600, 105, 33}, Face::MsSansSerif, 13.5,  true,  false},
    {"Label0",     {0, 608, 154, 20},   Face::MsSansSerif, 12,    true,  true},
    {"lblAuteur",  {142, 640, 168, 16}, Face::MsSansSerif, 9.75,  true,  true},
    // While another program has the keyboard: a band around the bib-number
    // field, its text in the place of Label4, which it stands for meanwhile.
    {"lblInactief", {0, 58, 444, 52},   Face::MsSansSerif, 9.75,  true,  false},
    // The computer's power, each on show only when it has something to say:
    // the battery's charge beside the contact line, the band of an almost
    // empty battery over that whole row, the sleep not prevented below the
    // counter's label, and when the computer slept below the instructions.
    {"lblBatterij", {320, 640, 117, 16}, Face::MsSansSerif, 8.25,  true,  false},
    {"lblBatterijLeeg", {0, 636, 444, 26}, Face::MsSansSerif, 9.75, true, false},
    {"lblWakker",  {0, 636, 140, 26},   Face::Standard,    0,     false, false},
    {"lblSlaap",   {272, 490, 163, 28}, Face::Standard,    0,     false, false},
    // Lies over the race clock until the start.
    {"cmdStart",   {192, 8, 121, 49},   Face::Arial,       12,    true,  false},
};
// clang-format on

const char* FamilyOf(Face face) {
    switch (face) {
        case Face::CourierNew: return "Courier New";
        case Face::Arial: return "Arial";
        case Face::Standard:
        case Face::MsSansSerif: return "MS Sans Serif";
    }
    return "MS Sans Serif";
}

QFont FontOf(Face face, double points, bool bold, double scale) {
    QFont font(QString::fromLatin1(FamilyOf(face)));
    font.setPointSizeF(points * scale);
    font.setBold(bold);
    return font;
}

int ScaledEdge(int edge, double scale) { return static_cast<int>(std::lround(edge * scale)); }

}  // namespace

std::span<const ControlDesign> WindowDesign() { return kControls; }

const ControlDesign& DesignOf(std::string_view name) {
    for (const ControlDesign& control : kControls) {
        if (name == control.name) return control;
    }
    std::abort();  // a name the design does not hold
}

QFont DesignFont(const ControlDesign& control, double scale) {
    if (control.face == Face::Standard) return StandardFont(scale);
    return FontOf(control.face, control.points, control.bold, scale);
}

QFont StandardFont(double scale) { return FontOf(Face::Standard, kStandardPoints, false, scale); }

QRect Scaled(const QRect& rect, double scale) {
    const int left = ScaledEdge(rect.x(), scale);
    const int top = ScaledEdge(rect.y(), scale);
    return {left, top, ScaledEdge(rect.x() + rect.width(), scale) - left,
            ScaledEdge(rect.y() + rect.height(), scale) - top};
}

QSize Scaled(QSize size, double scale) { return Scaled(QRect(QPoint(0, 0), size), scale).size(); }

QFont FittingFont(QFont font, const QString& text, const QRect& room, int flags, const QPaintDevice* device) {
    for (;;) {
        const QRect needed = QFontMetrics(font, device).boundingRect(room, flags, text);
        if (room.contains(needed) || font.pointSizeF() - kFittingStep < kSmallestPoints) return font;
        font.setPointSizeF(font.pointSizeF() - kFittingStep);
    }
}

double FitScale(QSize available, QMargins frame) {
    const double width = available.width() - frame.left() - frame.right();
    const double height = available.height() - frame.top() - frame.bottom();
    const double fits = std::min(width / kDesignSize.width(), height / kDesignSize.height());
    return std::clamp(fits, kSmallestScale, 1.0);
}

}  // namespace tavrel
