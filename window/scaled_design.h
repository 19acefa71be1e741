#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <span>

#include "window/window_design.h"

class QLabel;
class QListView;
class QWidget;

namespace tavrel {

// Drawing a window of a fixed design (window_design.h) at a scale, for any
// window of the program.

// Gives `window` `scale` times the client area `designSize` and the standard
// font, and each of `controls` (a direct child of `window` of that object
// name) its place and font at `scale`; a control that sizes to its text
// takes its size from its text.
// REQUIRES: each of `controls` is a direct child of `window`.
void DrawAtScale(QWidget& window, QSize designSize, std::span<const ControlDesign> controls, double scale);

// Makes the font of each label among `window`'s direct children smaller
// where `widestText` of the label would not fit inside the label's box (as
// FittingFont); labels that size to their text are left as they are.
// REQUIRES: each of those labels is one of `controls`.
void FitLabelFonts(QWidget& window, std::span<const ControlDesign> controls,
                   const std::function<QString(const QLabel*)>& widestText);

// Makes `list`'s font smaller where a line of `widestLine` would not fit
// beside the list's scroll bar: a font does not shrink in the design's
// proportion.
void FitListFont(QListView& list, const QString& widestLine);

}  // namespace tavrel
