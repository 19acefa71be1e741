#pragma once

#include <QString>

#include <string_view>

#include "race/race_display.h"

class QWidget;

namespace tavrel {

// A modal question with Dutch buttons: "OK" and "Annuleren", or "Ja" and
// "Nee". The first is the default (Enter); Escape answers the second.
Answer ConfirmBox(QWidget* parent, std::string_view text, std::string_view title, Buttons buttons, Icon icon);

// The modal box for an error that ends the program: title "Tavrel", the
// critical icon and the message. Returns when the operator has closed it.
void ShowFatalError(QWidget* parent, const QString& message);

}  // namespace tavrel
