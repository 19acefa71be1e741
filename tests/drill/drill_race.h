#pragma once

#include <functional>

#include "race/race_recorder.h"

namespace tavrel::drill {

// A scripted race, the same for the same seed: START, then `actions` operator
// actions made the way the window makes them (mostly finishes, some with a
// bib, and every kind of correction, answered Yes). After START and after
// every action, `done` is told how many actions are complete (0 after START).
void RunScriptedRace(RaceRecorder& recorder, unsigned seed, int actions, const std::function<void(int)>& done);

}  // namespace tavrel::drill
