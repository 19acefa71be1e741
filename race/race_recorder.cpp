#include "race/race_recorder.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <vector>

#include "race/emergency_copy.h"
#include "race/finish_line.h"
#include "race/journal_lines.h"
#include "race/journal_reader.h"
#include "race/race_error.h"

namespace tavrel {

namespace {

RaceError TooManyFinishes() {
    return RaceError("Er kunnen niet meer dan " + std::to_string(RaceRecorder::kMaxFinishes) +
                     " aankomsten genoteerd worden. Noteer de volgende aankomsten op papier: de tijd van de dag tot op "
                     "de seconde (van een gsm of een horloge) en het borstnummer.");
}

// The highest sequence number on the lines; 0 for none, INT_MAX for one
// past what an int holds.
int HighestNumber(const std::vector<std::string>& lines) {
    int highest = 0;
    for (const std::string& line : lines) {
        int number = 0;
        const std::errc error = std::from_chars(line.data(), line.data() + line.size(), number).ec;
        if (error == std::errc::result_out_of_range) return INT_MAX;
        if (error == std::errc() && number > highest) highest = number;
    }
    return highest;
}

// A failure that Rescue has ended: an operation that holds the one that
// failed passes it on as it is.
class Rescued final : public RaceError {
public:
    using RaceError::RaceError;
};

// What the operator does once a change of a running race failed, with the
// list in the emergency copy or without one: one numbered list, in the order
// that works. `mend` takes the failure's cause away, when the failure names it.
std::string WhatToDoNow(const std::string& mend, bool withCopy) {
    std::vector<std::string> steps = {
        withCopy ? "Noteer vanaf nu elke aankomst op papier: de tijd van de dag tot op de seconde (van een gsm of een "
                   "horloge) en het borstnummer."
                 : "Noteer vanaf nu elke aankomst op papier, ook de laatste: de tijd van de dag tot op de seconde (van "
                   "een gsm of een horloge) en het borstnummer."};
    if (!mend.empty()) {
        steps.push_back(mend);
    } else if (withCopy) {
        steps.emplace_back(
            "Los het probleem op (steek bijvoorbeeld de USB-stick weer in). Lukt dat niet, pak het programma dan "
            "opnieuw uit in een andere map van jezelf: die wordt de wedstrijdmap.");
    } else {
        steps.emplace_back("Los het probleem op (steek bijvoorbeeld de USB-stick weer in).");
    }
    if (withCopy) {
        steps.emplace_back(
            "Vervang start.txt en finish.txt in de wedstrijdmap door een kopie van start.txt en finish.txt uit de "
            "noodkopie.");
    }
    std::string restart =
        "Start het programma opnieuw en klik bij de vraag op Annuleren, of druk op Escape: Enter kiest OK, een nieuwe "
        "wedstrijd.";
    if (!withCopy) restart += " Het programma gaat dan verder met het aankomstbestand (finish.txt) zoals het is.";
    steps.push_back(restart);
    steps.emplace_back("Voeg de aankomsten van op papier toe met Insert.");
    std::string text = "\n\nWat je nu doet:";
    for (std::size_t i = 0; i < steps.size(); ++i) text += "\n" + std::to_string(i + 1) + ". " + steps[i];
    return text;
}

}  // namespace

RaceRecorder::RaceRecorder(RaceDisplay& display, Clock& clock, MonotonicClock& monotonic, FileSystem& fs,
                           std::string raceFolder, DataFolder data)
    : display_(display),
      clock_(clock),
      raceClock_(clock, monotonic),
      raceFolder_(std::move(raceFolder)),
      data_(std::move(data)),
      files_(fs, clock, raceFolder_),
      journal_(data_, clock, raceFolder_),
      stored_(files_, list_, kMaxFinishes) {
    list_.SetObserver(&display_);
}

TimeOfDay RaceRecorder::Now() { return clock_.Now().timeOfDay; }

void RaceRecorder::PrepareRace() {
    Perform([this]() -> std::optional<Action> {
        raceRunning_ = false;
        finishCount_ = 0;
        files_.RemoveStaleTemporary();
        files_.EnsureStartFile();
        files_.EnsureFinishFile();

        const bool newRace = display_.AskStartOrResume([this] { stored_.ReadAhead(); }) == StartupChoice::NewRace;
        // The journal as the runs before this one left it.
        const std::string journalSoFar = newRace ? std::string() : journal_.Text();
        const std::optional<LocalTime> recordedStart = journal::LastStart(journalSoFar, raceFolder_);
        journal_.Write(
            journal::ProgramStarted(raceFolder_, newRace ? journal::kAnswerNewRace : journal::kAnswerResume));
        if (newRace) {
            stored_.Drop();
            // The backups are known once made.
            return Action{
                journal::NewRace({}),
                [this](Action& action) { action.entry = journal::NewRace(files_.ResetRaceFiles(clock_.Now())); },
                std::nullopt, [this, recordedStart] { Settle(true, files_.ReadStart(), recordedStart); }};
        }
        stored_.Take();
        const std::optional<TimeOfDay> start = stored_.Start();
        // A line loaded unconfirmed stays so until it is corrected, however
        // often the program starts again; the journal tells which it was.
        stored_.TakeUnconfirmed(journalSoFar);
        return Action{{}, {}, std::nullopt, [this, start, recordedStart] { Settle(false, start, recordedStart); }};
    });
}

void RaceRecorder::Settle(bool newRace, std::optional<TimeOfDay> start, std::optional<LocalTime> recordedStart) {
    highestNumber_ = HighestNumber(list_.Lines());
    if (!start) {
        if (!newRace) {
            stored_.Resumed();
            Note({});
        }
        display_.SetStartButtonShown(true);
        display_.ShowPhase(Phase::AwaitingStart);
        return;
    }
    startTime_ = *start;
    // The start file holds a time of day only: the journal holds the start's
    // date, and the lines the days of a long race.
    const RaceClock::Resumption resumed = raceClock_.Resume(startTime_, stored_.LatestRaceTime(), recordedStart);
    if (!newRace) {
        stored_.Resumed(resumed.days,
                        resumed.source == RaceClock::Source::Journal ? journal::kFromJournal : journal::kFromStartFile);
    }
    finishCount_ = list_.Count();
    ShowFinishCount();
    display_.AfterShown([this] { Note({}); });
    display_.SetStartButtonEnabled(false);
    display_.SetStartButtonShown(false);
    display_.ShowRaceClockDisplay();
    raceRunning_ = true;
    ShowElapsed(raceClock_.RaceTimeNow());
    display_.ShowBibField();
    display_.ShowPhase(Phase::Running);
}

void RaceRecorder::StartRace() { StartRace(raceClock_.Monotonic().Now()); }

void RaceRecorder::StartRace(MonotonicTime signal) {
    Perform([this, signal]() -> std::optional<Action> {
        const LocalTime now = clock_.Now();
        raceRunning_ = true;
        startTime_ = raceClock_.Start(signal);
        display_.SetStartButtonEnabled(false);
        ShowElapsed(raceClock_.RaceTimeNow());
        // Lines of an earlier race must not mix with this one's.
        const LocalTime pressed = raceClock_.WallTimeAt(signal);
        return Action{journal::Started(startTime_, pressed, {}),
                      [this, now, pressed](Action& action) {
                          action.entry = journal::Started(startTime_, pressed, files_.SetAsideFinishFile(now));
                          files_.WriteStart(startTime_);
                      },
                      std::nullopt,
                      [this] {
                          display_.SetStartButtonShown(false);
                          display_.ShowBibField();
                          display_.FocusBibField();
                          display_.ShowPhase(Phase::Running);
                      }};
    });
}

void RaceRecorder::RecordFinish(const std::string& bib) { RecordFinish(bib, raceClock_.Monotonic().Now()); }

void RaceRecorder::RecordFinish(const std::string& bib, MonotonicTime pressed) {
    Perform([this, &bib, pressed]() -> std::optional<Action> {
        // The key press is the finish. Its number is above every number the
        // list holds, lines deleted by hand included.
        // A hand-made number may be as high as an int goes.
        if (std::max(highestNumber_, finishCount_) >= kMaxFinishes) throw TooManyFinishes();
        const int number = std::max(highestNumber_, finishCount_) + 1;
        elapsedTime_ = raceClock_.RaceTimeAt(pressed);
        const std::string line = ComposeFinishLine(number, elapsedTime_);
        std::string withBib = bib.empty() ? line : WithBib(line, bib);
        // The new line is the last one, unless the file was edited by hand.
        // One write puts it on disk with its bib, so that a crash can never
        // keep the finish and lose its bib: an append when the line is the
        // last one, else the whole file with the line in its place.
        const int at = list_.PlaceFor(line);
        std::string entry = journal::Finished(at + 1, raceClock_.WallTimeAt(pressed), elapsedTime_, bib, withBib);
        return Action{std::move(entry),
                      {},
                      FinishListEdit{FinishListEdit::Kind::Insert, at, std::move(withBib)},
                      [this, &bib, number, at] {
                          ++finishCount_;
                          highestNumber_ = number;
                          Select(at);
                          ShowFinishCount();
                          if (!bib.empty()) display_.ClearBibField();
                          display_.FocusBibField();
                      }};
    });
}

void RaceRecorder::ClockTick() {
    display_.ShowTimeOfDay(TimeText(Now()));
    if (raceRunning_) ShowElapsed(raceClock_.RaceTimeNow());
}

void RaceRecorder::RefreshTimeOfDay() {
    display_.ShowTimeOfDay(TimeText(Now()));
    if (raceRunning_) display_.FocusBibField();
}

void RaceRecorder::SelectLine(int index) {
    if (index < -1 || index >= list_.Count()) return;
    Select(index);
}

void RaceRecorder::WindowDeactivated() {
    if (raceRunning_) Note(journal::WindowInactive(raceClock_.RaceTimeNow()));
}

void RaceRecorder::WindowActivated() {
    if (raceRunning_) Note(journal::WindowActive(raceClock_.RaceTimeNow()));
}

void RaceRecorder::KeptAwake(std::string_view how) { Note(journal::KeptAwake(how)); }

void RaceRecorder::SleepNotPrevented(std::string_view why) { Note(journal::SleepNotPrevented(why)); }

void RaceRecorder::PowerSourceChanged(std::optional<BatteryState> battery, int changes) {
    if (!battery) {
        Note(journal::PowerUnknown(changes));
    } else if (battery->onBattery) {
        Note(journal::PowerOnBattery(battery->percent, changes));
    } else {
        Note(journal::PowerOnMains(changes));
    }
}

void RaceRecorder::BatteryLow(int percent) { Note(journal::BatteryLow(percent)); }

void RaceRecorder::SleepComing() {
    if (raceRunning_) Note(journal::SleepComing(raceClock_.RaceTimeNow()));
}

void RaceRecorder::Slept(MonotonicTime from, MonotonicTime to) {
    if (raceRunning_) Note(journal::Slept(raceClock_.RaceTimeAt(from), raceClock_.RaceTimeAt(to)));
}

void RaceRecorder::AttachBib(const std::string& bib) {
    Perform([this, &bib]() -> std::optional<Action> {
        const int selected = list_.Selection();
        if (selected == -1) return std::nullopt;
        std::string line = WithBib(list_.Line(selected), bib);
        std::string entry = journal::BibChanged(selected + 1, bib, list_.Line(selected), line);
        return Action{std::move(entry),
                      {},
                      FinishListEdit{FinishListEdit::Kind::Replace, selected, std::move(line)},
                      [this, selected] {
                          display_.ClearBibField();
                          if (selected < list_.Count() - 1) Select(selected + 1);
                          display_.FocusBibField();
                      }};
    });
}

void RaceRecorder::DeleteLine() {
    Perform([this]() -> std::optional<Action> {
        const int selected = list_.Selection();
        if (selected == -1) return std::nullopt;
        if (!display_.ConfirmDelete()) return std::nullopt;
        return Action{journal::Deleted(selected + 1, list_.Line(selected)),
                      {},
                      FinishListEdit{FinishListEdit::Kind::Remove, selected, {}, true},
                      [this, selected] {
                          AfterRenumbering();
                          if (selected < list_.Count()) Select(selected);
                      }};
    });
}

void RaceRecorder::InsertPlaceholder() {
    Perform([this]() -> std::optional<Action> {
        const int selected = list_.Selection();
        if (selected == -1) return std::nullopt;
        if (!display_.ConfirmInsert()) return std::nullopt;
        if (list_.Count() >= kMaxFinishes) throw TooManyFinishes();
        return Action{journal::Inserted(selected + 1, Renumbered(kPlaceholderLine, selected + 1)),
                      {},
                      FinishListEdit{FinishListEdit::Kind::Insert, selected, std::string(kPlaceholderLine), true},
                      [this] { AfterRenumbering(); }};
    });
}

void RaceRecorder::SelectPrevious() {
    const int selected = list_.Selection();
    if (selected > 0) Select(selected - 1);
}

void RaceRecorder::SelectNext() {
    const int selected = list_.Selection();
    if (selected < list_.Count() - 1) Select(selected + 1);
}

void RaceRecorder::Perform(const std::function<std::optional<Action>()>& prepare) {
    Guarded([this, &prepare] {
        std::optional<Action> action = prepare();
        if (!action) return;
        const std::function<void()> then = std::move(action->then);
        if (!action->entry.empty() || action->write || action->edit) {
            // Before this action's change: the resume's lines are the list as loaded.
            stored_.JournalResume(journal_);
            pending_ = std::move(action);
            if (pending_->write) {
                pending_->write(*pending_);
            } else if (pending_->edit) {
                files_.SaveFinishList(list_.Lines(), *pending_->edit);
            }
            // On disk: now the list, and so the display.
            if (pending_->edit) list_.Apply(*pending_->edit);
            if (!pending_->entry.empty()) journal_.Write(pending_->entry);
            pending_.reset();
        }
        if (then) then();
    });
}

void RaceRecorder::Perform(Action action) {
    Perform([&action] { return std::optional<Action>(std::move(action)); });
}

void RaceRecorder::Note(const std::string& entry) {
    Guarded([this, &entry] {
        stored_.JournalResume(journal_);
        if (!entry.empty()) journal_.Write(entry);
    });
}

void RaceRecorder::Guarded(const std::function<void()>& steps) {
    try {
        steps();
    } catch (const Rescued&) {
        throw;
    } catch (const std::exception& error) {
        Rescue(error);
    }
}

void RaceRecorder::Rescue(const std::exception& error) {
    stored_.JournalResume(journal_);
    std::string message = error.what();
    // The action that failed is journaled too: the emergency copy holds it.
    std::vector<std::string> entries;
    if (pending_) entries.push_back(pending_->entry);
    entries.push_back(journal::Failed(message));
    // Before the start nothing of this run is held only in memory.
    if (raceRunning_) {
        // The cause's mend goes among the steps, in its place.
        const auto* raceError = dynamic_cast<const RaceError*>(&error);
        const std::string mend = raceError != nullptr ? raceError->Mend() : std::string();
        if (raceError != nullptr) message = raceError->Failure();
        if (!data_.Present()) {
            message +=
                "\n\nEr is geen noodkopie van de lijst gemaakt: de journaalmap van deze gebruiker is niet te vinden.";
            message += WhatToDoNow(mend, false);
        } else {
            try {
                const std::string folder = WriteEmergencyCopy(data_, clock_, raceFolder_, startTime_, list_.Lines(),
                                                              pending_ ? pending_->edit : std::nullopt);
                message += "\n\nDe lijst zoals ze nu is, met deze laatste wijziging, staat in de noodkopie " + folder +
                           " (start.txt en finish.txt). Schrijf die map op: na OK verdwijnt deze melding.";
                message += WhatToDoNow(mend, true);
                entries.push_back(journal::EmergencyCopy(folder));
            } catch (const std::exception& copyError) {
                const auto* copyRaceError = dynamic_cast<const RaceError*>(&copyError);
                message += "\n\nOok de noodkopie van de lijst is mislukt: " +
                           (copyRaceError != nullptr ? copyRaceError->Failure() : std::string(copyError.what()));
                message += WhatToDoNow(mend, false);
                entries.push_back(journal::EmergencyCopyFailed(copyError.what()));
            }
        }
    }
    pending_.reset();
    journal_.Write(entries);
    throw Rescued(message);
}

void RaceRecorder::AfterRenumbering() {
    finishCount_ = list_.Count();
    highestNumber_ = finishCount_;
    ShowFinishCount();
    Select(finishCount_ - 1);
}

void RaceRecorder::Select(int index) {
    list_.SetSelection(index);
    display_.FocusBibField();
}

void RaceRecorder::ShowFinishCount() { display_.ShowCounter(std::to_string(finishCount_)); }

void RaceRecorder::ShowElapsed(int raceTime) {
    elapsedTime_ = raceTime;
    display_.ShowRaceClock(TimeText(elapsedTime_));
}

}  // namespace tavrel
