#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "race/clock.h"
#include "race/time_of_day.h"

namespace tavrel::journal {

// The lines of the race journal, one per action. Each line is the local date
// and time it was written, to the millisecond, one space, the action in
// capitals, and its fields as name=value, separated by single spaces:
//
//   2026-12-22 10:12:40.318 VERWIJDERD regel=3 lijn="003  0:12:40  17"
//
// A value that may hold spaces (a finish line, a message, a path) is quoted:
// '"' and '\' are escaped with '\', CR, LF and tab as \r, \n and \t, other
// control characters as \xNN; any other text, UTF-8 included, stands as it is.
// A position (regel) counts the lines of the list from 1: the line acted on,
// or where a new line went. Every line ends in CR LF.
//
// An action is written once its change is in the race files. When that write
// fails, the action's line is followed by FOUT: the change is then not in
// the race files, but in the emergency copy that NOODKOPIE names.
//
// The functions below give the part after the time; Stamped() puts the time
// before it.

// "2026-12-22 10:12:40.318 " + entry + CR LF.
std::string Stamped(const LocalTime& now, std::string_view entry);
// The part of it before the entry: "2026-12-22 10:12:40.318 ".
std::string Stamp(const LocalTime& now);

// A quoted value, as above.
std::string Quoted(std::string_view text);

// The program started on the race folder, and the operator's answer to the
// start-up question: "nieuw" (a new race) or "verder" (go on with the race).
std::string ProgramStarted(std::string_view raceFolder, std::string_view answer);
// A new race: the race files emptied; `backups` are the files the old ones
// were kept in, if any (one field, the names separated by spaces).
std::string NewRace(const std::vector<std::string>& backups);
// Where a resume took the start's moment from (bron): the journal's record
// of the start signal, or the start file's time of day.
inline constexpr std::string_view kFromJournal = "journaal";
inline constexpr std::string_view kFromStartFile = "startbestand";

// The stored race taken up again: its start time (nothing: not started yet)
// and the number of lines loaded, each of which follows as a Loaded line;
// `days` (dagen, only when there are any): the whole days that the race
// clock took on at the resume beyond the start's time of day; `source`
// (bron, last, when given): where the start's moment came from.
std::string Resumed(std::optional<TimeOfDay> start, int lines, int days = 0, std::string_view source = {});
std::string Loaded(int position, std::string_view line);
// Appends the whole journal line Stamped(now, Loaded(position, line)) to
// `text`, given `stamp` = Stamp(now): the same bytes without the copies of
// putting them together, for the many lines of a long resume.
void AppendLoaded(std::string& text, std::string_view stamp, int position, std::string_view line);
// What a power cut tore off the end of the finish file at the resume: its
// last line as found, left out of the list.
std::string SetAside(std::string_view line);
// The line at `position`, loaded as the finish file's last line without a
// line end: it may be cut inside its bib. `found` (gevonden, when given):
// the line as found, when it was loaded without its bib.
std::string Unconfirmed(int position, std::string_view line, std::string_view found = {});
// The action of LastLineKept.
inline constexpr std::string_view kLastLineKept = "AANGEPASTE_REGEL";
// The finish file's last line, whole with its line end, as found and as
// loaded at `position`, each character outside the line format a space.
std::string LastLineKept(int position, std::string_view found, std::string_view line);
// The start signal; `backup` is the file an old finish list was kept in,
// empty when there was none. Its field startmoment is the start's full
// moment, so that a resume knows it whatever the clock did meanwhile:
// pressed's date and UTC offset with the start time, as Moment() writes it.
std::string Started(TimeOfDay start, const LocalTime& pressed, std::string_view backup);

// "2026-10-25T02:59:55+02:00": a reading's date and whole second with its
// offset from UTC (to the second, "+05:45:10", where it is not in whole
// minutes).
std::string Moment(const LocalTime& time);
// Reads what Moment() writes, nothing before or after; anything else, or a
// date or time that does not exist, gives nothing.
std::optional<LocalTime> ParseMoment(std::string_view text);
// A finish: the line at `position` with its race time and bib (maybe empty).
std::string Finished(int position, const LocalTime& pressed, int raceTime, std::string_view bib, std::string_view line);
// A bib attached, or removed when `bib` is empty: the line before and after.
std::string BibChanged(int position, std::string_view bib, std::string_view before, std::string_view after);
// A line deleted, with its full text.
std::string Deleted(int position, std::string_view line);
// A placeholder inserted above `position`, as it reads after the renumbering.
std::string Inserted(int position, std::string_view line);
// A failure that ends the program, with the message shown.
std::string Failed(std::string_view message);
// The emergency copy written to `folder`, or the reason it could not be.
std::string EmergencyCopy(std::string_view folder);
std::string EmergencyCopyFailed(std::string_view message);
// The window lost the keyboard to another program (a press meanwhile did not
// reach this program), and got it back; each with the race time of that
// moment.
std::string WindowInactive(int raceTime);
std::string WindowActive(int raceTime);
// The computer is kept awake during the race, asked the way `how` names.
std::string KeptAwake(std::string_view how);
// Nothing keeps the computer awake during the race: what was tried, and
// what each answered.
std::string SleepNotPrevented(std::string_view why);
// The power's source changed: the battery with its charge (percent), the
// charger (mains), or nothing known (no battery, or its state unknown).
std::string PowerOnBattery(int percent);
std::string PowerOnMains();
std::string PowerUnknown();
// On battery, the charge down to `percent`, a step lower than any before.
std::string BatteryLow(int percent);
// The system said it is about to sleep, at that race time.
std::string SleepComing(int raceTime);
// The computer slept between the two race times: a finish meanwhile was
// not recorded.
std::string Slept(int from, int to);
// The journal could not be written for a while: up to `missed` lines before
// this one may be missing.
std::string Interrupted(int missed);

}  // namespace tavrel::journal
