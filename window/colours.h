#pragma once

#include <QColor>

class QWidget;

namespace tavrel {

// The window's own colours, beside the style's.
inline const QColor kRed(0xFF, 0x00, 0x00);
inline const QColor kDarkBlue(0x00, 0x00, 0xC0);

// Gives `widget`'s text `colour`, the rest of its palette as it was.
void SetTextColour(QWidget* widget, const QColor& colour);

// Gives `widget` white text on a band of `colour` that fills its background.
void SetBandColour(QWidget* widget, const QColor& colour);

}  // namespace tavrel
