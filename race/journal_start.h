#pragma once

#include <optional>
#include <string_view>

#include "race/clock.h"

namespace tavrel::journal {

// The full moment of the race's start as a journal's text records it
// (journal_lines.h: the startmoment of a START line), for a resume to take
// the race time from. The last START or NIEUW line of the text decides, in
// the order the lines were written, whatever their time stamps say: a NIEUW
// (a new race begun since), a START without a readable startmoment (a
// journal of an older version, a line cut short), or a START of a run whose
// OPSTART names a folder other than `raceFolder` gives nothing, as does a
// text without either.
//
// It says nothing of the start file: whether the moment is that file's start
// is for the caller to see by its time of day.
std::optional<LocalTime> LastStart(std::string_view text, std::string_view raceFolder);

}  // namespace tavrel::journal
