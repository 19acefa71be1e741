#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The race journal's words, defined once for the code that writes its lines
// (journal_lines.h), the code that reads them back at a resume
// (journal_reader.h) and the tests: the names of its actions and fields, a
// few of its values, and the width of the stamp before each entry. The
// line's layout is described in journal_lines.h.
//
// A name changed here changes what the journal writes and what a resume
// reads together; a journal written before such a change is then read as
// lines of an unknown action.

namespace tavrel::journal {

// "2026-12-22 10:12:40.318 ": the local date, a space, the time to the
// millisecond, a space. Every line of an action begins so; its entry follows.
inline constexpr std::size_t kStampWidth = 24;
// The line end after every entry.
inline constexpr std::string_view kLineEnd = "\r\n";

// The actions, the first word of an entry.
namespace action {
inline constexpr std::string_view kProgramStarted = "OPSTART";
inline constexpr std::string_view kNewRace = "NIEUW";
inline constexpr std::string_view kResumed = "HERVAT";
inline constexpr std::string_view kLoaded = "GELADEN";
inline constexpr std::string_view kSetAside = "AFGEBROKEN_REGEL";
inline constexpr std::string_view kUnconfirmed = "ONBEVESTIGD";
inline constexpr std::string_view kLastLineKept = "AANGEPASTE_REGEL";
inline constexpr std::string_view kStarted = "START";
inline constexpr std::string_view kFinished = "AANKOMST";
inline constexpr std::string_view kBibAttached = "BORSTNR";
inline constexpr std::string_view kBibRemoved = "BORSTNR_WEG";
inline constexpr std::string_view kDeleted = "VERWIJDERD";
inline constexpr std::string_view kInserted = "TUSSENGEVOEGD";
inline constexpr std::string_view kFailed = "FOUT";
inline constexpr std::string_view kEmergencyCopy = "NOODKOPIE";
inline constexpr std::string_view kEmergencyCopyFailed = "NOODKOPIE_MISLUKT";
inline constexpr std::string_view kWindowInactive = "VENSTER_INACTIEF";
inline constexpr std::string_view kWindowActive = "VENSTER_ACTIEF";
inline constexpr std::string_view kKeptAwake = "WAKKER";
inline constexpr std::string_view kSleepNotPrevented = "SLAAPSTAND_MOGELIJK";
inline constexpr std::string_view kPower = "STROOM";
inline constexpr std::string_view kBatteryLow = "BATTERIJ_LAAG";
inline constexpr std::string_view kSleepComing = "SLAAP";
inline constexpr std::string_view kSlept = "GESLAPEN";
inline constexpr std::string_view kInterrupted = "ONDERBROKEN";
}  // namespace action

// The fields, each written as name=value after the action.
namespace field {
inline constexpr std::string_view kFolder = "map";
inline constexpr std::string_view kAnswer = "antwoord";
inline constexpr std::string_view kBackup = "reservekopie";
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kDays = "dagen";
inline constexpr std::string_view kLines = "regels";
inline constexpr std::string_view kSource = "bron";
inline constexpr std::string_view kPosition = "regel";
inline constexpr std::string_view kLine = "lijn";
inline constexpr std::string_view kPressed = "druktijd";
inline constexpr std::string_view kStartMoment = "startmoment";
inline constexpr std::string_view kRaceTime = "wedstrijdtijd";
inline constexpr std::string_view kBib = "borstnr";
inline constexpr std::string_view kBefore = "oud";
inline constexpr std::string_view kAfter = "nieuw";
inline constexpr std::string_view kMessage = "melding";
inline constexpr std::string_view kVia = "via";
inline constexpr std::string_view kReason = "reden";
inline constexpr std::string_view kCharge = "lading";
inline constexpr std::string_view kChanges = "wissels";
inline constexpr std::string_view kFrom = "van";
inline constexpr std::string_view kTo = "tot";
inline constexpr std::string_view kFound = "gevonden";
inline constexpr std::string_view kMissed = "gemist";
}  // namespace field

// The operator's answer to the start-up question (OPSTART antwoord).
inline constexpr std::string_view kAnswerNewRace = "nieuw";
inline constexpr std::string_view kAnswerResume = "verder";
// A race not started yet (HERVAT start).
inline constexpr std::string_view kNoStart = "geen";
// Where a resume took the start's moment from (HERVAT bron): the journal's
// record of the start signal, or the start file's time of day.
inline constexpr std::string_view kFromJournal = "journaal";
inline constexpr std::string_view kFromStartFile = "startbestand";
// The power's source (STROOM bron).
inline constexpr std::string_view kOnBattery = "batterij";
inline constexpr std::string_view kOnMains = "net";
inline constexpr std::string_view kPowerUnknown = "onbekend";

// An action that corrects a line of the list, and the field that holds the
// line as it was before. A line that a resume found unconfirmed is no longer
// so once one of these acted on it (journal_reader.h: LastUnconfirmed): an
// action added to the program that corrects a line belongs in this list.
struct Correction {
    std::string_view action;
    std::string_view lineBefore;
};
inline constexpr std::array kCorrections = {
    Correction{action::kBibAttached, field::kBefore},
    Correction{action::kBibRemoved, field::kBefore},
    Correction{action::kDeleted, field::kLine},
};

}  // namespace tavrel::journal
