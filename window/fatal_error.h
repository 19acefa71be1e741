#pragma once

#include <functional>
#include <string>

class QWidget;

namespace tavrel {

// What ends the program with a status; the program's own exits at once,
// tests put theirs in its place.
using ExitProgram = std::function<void(int status)>;

// Exits at once with `status`. Every change is on disk already, so nothing
// is left to write or to tear down.
void ExitAtOnce(int status);

// The one way the program ends after an error: the message (UTF-8) goes to
// standard error and into a modal box titled "Tavrel" with the critical icon
// over `parent` (nullptr before the window exists); once the operator has
// closed the box, `exitProgram` runs with status 1.
void EndWithError(QWidget* parent, const std::string& message, const ExitProgram& exitProgram = ExitAtOnce);

}  // namespace tavrel
