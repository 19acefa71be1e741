#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "race/clock.h"

// What a resume reads back from the text of a race's journal, as
// journal_lines.h writes it: each line read by its action and its fields, a
// quoted value with its escapes, so that no value can pass for a line of its
// own. A line cut short or not stamped as the journal stamps its lines is
// read as none.

namespace tavrel::journal {

// The full moment of the race's start as a journal's text records it
// (journal_lines.h: the startmoment of a START line), for a resume to take
// the race time from (RaceClock::Resume in race_clock.h says when it is
// taken). The last START or NIEUW line of the text decides, in
// the order the lines were written, whatever their time stamps say: a NIEUW
// (a new race begun since), a START without a readable startmoment (a
// journal of an older version, a line cut short), or a START of a run whose
// OPSTART names a folder other than `raceFolder` gives nothing, as does a
// text without either.
//
// It says nothing of the start file: whether the moment is that file's start
// is for the caller to see by its time of day.
std::optional<LocalTime> LastStart(std::string_view text, std::string_view raceFolder);

// The line that the text's last ONBEVESTIGD names as unconfirmed, without
// its number, when nothing after it corrected that line (journal_format.h:
// kCorrections: a bib put on it or taken off, BORSTNR and BORSTNR_WEG,
// and a delete of it, VERWIJDERD) and no new race began (NIEUW, START). Its number is left off, as a delete or an
// insert above it renumbers it without confirming it. Nothing when there is none, or when the line holds more than the
// line format allows.
std::optional<std::string> LastUnconfirmed(std::string_view text);

}  // namespace tavrel::journal
