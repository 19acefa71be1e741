#pragma once

#include <functional>
#include <string>

#include "race/race_display.h"

class QWidget;

namespace tavrel {

// The program's questions, each a modal box titled "Opgelet" over `parent`
// with Dutch buttons; the first button is the default (Enter), Escape
// answers the second. Each returns once the operator has answered.

// "OK" begins a new race, "Annuleren" goes on with the stored one. Below the
// question the box says where the race files are, with `raceFolder` (UTF-8)
// on a line of its own. Once the box has been painted, `whileAsking` runs
// once from its event loop, unless the box is answered first.
StartupChoice AskStartOrResume(QWidget* parent, const std::string& raceFolder,
                               const std::function<void()>& whileAsking);
// "Ja" deletes the selected line, "Nee" keeps it: true for "Ja".
bool ConfirmDelete(QWidget* parent);
// "Ja" inserts a placeholder line, "Nee" does not: true for "Ja".
bool ConfirmInsert(QWidget* parent);

// The box of the question being asked now, or nullptr while none is.
const QWidget* QuestionAsked();

}  // namespace tavrel
