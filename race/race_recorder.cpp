#include "race/race_recorder.h"

#include <string>
#include <vector>

#include "race/emergency_copy.h"
#include "race/finish_line.h"
#include "race/journal_lines.h"
#include "race/race_error.h"

namespace tavrel {

namespace {

RaceError TooManyFinishes() {
    return RaceError("Er kunnen niet meer dan " + std::to_string(RaceRecorder::kMaxFinishes) +
                     " aankomsten genoteerd worden.");
}

}  // namespace

RaceRecorder::RaceRecorder(RaceDisplay& display, Clock& clock, MonotonicClock& monotonic, FileSystem& fs,
                           std::string appDir, DataFolder data)
    : display_(display),
      clock_(clock),
      raceClock_(clock, monotonic),
      appDir_(std::move(appDir)),
      data_(std::move(data)),
      files_(fs, clock, appDir_),
      journal_(data_, clock, appDir_) {
    list_.SetObserver(&display_);
}

TimeOfDay RaceRecorder::Now() { return clock_.Now().timeOfDay; }

void RaceRecorder::PrepareRace() try {
    raceRunning_ = false;
    finishCount_ = 0;
    files_.RemoveStaleTemporary();
    files_.EnsureStartFile();
    files_.EnsureFinishFile();

    const bool newRace = display_.AskStartOrResume([this] { ReadAhead(); }) == StartupChoice::NewRace;
    journal_.Write(journal::ProgramStarted(appDir_, newRace ? "nieuw" : "verder"));
    if (newRace) {
        DropStoredRace();
        Pending(journal::NewRace({}));  // the backups are known once made
        Pending(journal::NewRace(files_.ResetRaceFiles(clock_.Now())));
        JournalPending();
        storedStart_ = files_.ReadStart();
    } else {
        TakeStoredRace();
    }

    const std::optional<TimeOfDay> start = storedStart_;
    if (!start) {
        if (!newRace) journal_.Write(journal::Resumed(std::nullopt, 0));
        display_.SetStartButtonShown(true);
        display_.ShowPhase(Phase::AwaitingStart);
        return;
    }
    startTime_ = *start;
    raceClock_.Resume(startTime_);
    finishCount_ = list_.Count();
    ShowFinishCount();
    resumeToJournal_ = true;
    display_.AfterShown([this] { JournalResume(); });
    display_.SetStartButtonEnabled(false);
    display_.SetStartButtonShown(false);
    display_.ShowRaceClockDisplay();
    raceRunning_ = true;
    ShowElapsed(raceClock_.RaceTimeNow());
    display_.ShowBibField();
    display_.ShowPhase(Phase::Running);
} catch (const std::exception& error) {
    Rescue(error);
}

void RaceRecorder::JournalResume() {
    if (!resumeToJournal_) return;
    resumeToJournal_ = false;
    journal_.WriteLoaded(journal::Resumed(startTime_, list_.Count()), list_.Lines());
}

void RaceRecorder::ReadAhead() {
    try {
        ReadStoredRace();
        readAhead_ = true;
    } catch (const std::exception&) {
        // Shown, if it still holds, by the resume that reads again.
        DropStoredRace();
    }
}

void RaceRecorder::TakeStoredRace() {
    // The start file read ahead is the one that says whether there is a
    // finish file to load; a race not started read none.
    const bool unchanged = readAhead_ && files_.StartFileUnchanged() && (!storedStart_ || files_.FinishFileUnchanged());
    if (unchanged) return;
    DropStoredRace();
    ReadStoredRace();
}

void RaceRecorder::DropStoredRace() {
    readAhead_ = false;
    storedStart_.reset();
    if (list_.Count() > 0 || list_.Selection() != -1) list_.Clear();
}

void RaceRecorder::ReadStoredRace() {
    storedStart_ = files_.ReadStart();
    if (storedStart_) LoadFinishList();
}

void RaceRecorder::LoadFinishList() {
    // Room for a full race: a list that grows never holds its table of lines
    // twice, as a vector that moves to a bigger one does.
    std::vector<std::string> lines = files_.ReadFinishLines(kMaxFinishes);
    if (lines.size() > static_cast<std::size_t>(kMaxFinishes)) {
        throw RaceError("Het aankomstbestand " + files_.FinishFilePath() + " telt " + std::to_string(lines.size()) +
                        " regels, meer dan de " + std::to_string(kMaxFinishes) +
                        " aankomsten die het programma kan tellen.");
    }
    list_.Load(std::move(lines));
    // The window is not shown yet: the selection takes no focus, the first
    // focus goes to the bib-number field by the window's own order.
    list_.SetSelection(list_.Count() - 1);
}

void RaceRecorder::StartRace() { StartRace(raceClock_.Monotonic().Now()); }

void RaceRecorder::StartRace(MonotonicTime signal) try {
    const LocalTime now = clock_.Now();
    raceRunning_ = true;
    startTime_ = raceClock_.Start(signal);
    display_.SetStartButtonEnabled(false);
    ShowElapsed(raceClock_.RaceTimeNow());
    // Lines of an earlier race must not mix with this one's.
    const LocalTime pressed = raceClock_.WallTimeAt(signal);
    Pending(journal::Started(startTime_, pressed, {}));
    Pending(journal::Started(startTime_, pressed, files_.SetAsideFinishFile(now)));
    files_.WriteStart(startTime_);
    JournalPending();
    display_.SetStartButtonShown(false);
    display_.ShowBibField();
    display_.FocusBibField();
    display_.ShowPhase(Phase::Running);
} catch (const std::exception& error) {
    Rescue(error);
}

void RaceRecorder::RecordFinish(const std::string& bib) { RecordFinish(bib, raceClock_.Monotonic().Now()); }

void RaceRecorder::RecordFinish(const std::string& bib, MonotonicTime pressed) try {
    // The key press is the finish.
    CountOneMore();
    elapsedTime_ = raceClock_.RaceTimeAt(pressed);
    const std::string line = ComposeFinishLine(finishCount_, elapsedTime_);
    std::string withBib = bib.empty() ? line : WithBib(line, bib);
    // The new line is the last one, unless the file was edited by hand. One
    // write puts it on disk with its bib, so that a crash can never keep the
    // finish and lose its bib: an append when the line is the last one, else
    // the whole file with the line in its place.
    const int at = list_.PlaceFor(line);
    const FinishListEdit edit{FinishListEdit::Kind::Insert, at, withBib};
    Pending(journal::Finished(at + 1, raceClock_.WallTimeAt(pressed), elapsedTime_, bib, withBib), edit);
    files_.SaveFinishList(list_.Lines(), edit);
    // On disk: now the display.
    list_.InsertAt(at, std::move(withBib));
    JournalPending();
    Select(at);
    ShowFinishCount();
    if (!bib.empty()) display_.ClearBibField();
    display_.FocusBibField();
} catch (const std::exception& error) {
    Rescue(error);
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
    if (!raceRunning_) return;
    JournalResume();
    journal_.Write(journal::WindowInactive(raceClock_.RaceTimeNow()));
}

void RaceRecorder::WindowActivated() {
    if (!raceRunning_) return;
    JournalResume();
    journal_.Write(journal::WindowActive(raceClock_.RaceTimeNow()));
}

void RaceRecorder::AttachBib(const std::string& bib) try {
    const int selected = list_.Selection();
    if (selected == -1) return;
    const std::string line = WithBib(list_.Line(selected), bib);
    Correct({FinishListEdit::Kind::Replace, selected, line},
            journal::BibChanged(selected + 1, bib, list_.Line(selected), line));
    display_.ClearBibField();
    if (selected < list_.Count() - 1) Select(selected + 1);
    display_.FocusBibField();
} catch (const std::exception& error) {
    Rescue(error);
}

void RaceRecorder::DeleteLine() try {
    const int selected = list_.Selection();
    if (selected == -1) return;
    if (!display_.ConfirmDelete()) return;
    Correct({FinishListEdit::Kind::Remove, selected, {}, true}, journal::Deleted(selected + 1, list_.Line(selected)));
    AfterRenumbering();
    if (selected < list_.Count()) Select(selected);
} catch (const std::exception& error) {
    Rescue(error);
}

void RaceRecorder::InsertPlaceholder() try {
    const int selected = list_.Selection();
    if (selected == -1) return;
    if (!display_.ConfirmInsert()) return;
    if (list_.Count() >= kMaxFinishes) throw TooManyFinishes();
    Correct({FinishListEdit::Kind::Insert, selected, kPlaceholderLine, true},
            journal::Inserted(selected + 1, Renumbered(kPlaceholderLine, selected + 1)));
    AfterRenumbering();
} catch (const std::exception& error) {
    Rescue(error);
}

void RaceRecorder::SelectPrevious() {
    const int selected = list_.Selection();
    if (selected > 0) Select(selected - 1);
}

void RaceRecorder::SelectNext() {
    const int selected = list_.Selection();
    if (selected < list_.Count() - 1) Select(selected + 1);
}

void RaceRecorder::Correct(const FinishListEdit& edit, std::string entry) {
    Pending(std::move(entry), edit);
    files_.SaveFinishList(list_.Lines(), edit);
    list_.Apply(edit);
    JournalPending();
}

void RaceRecorder::Pending(std::string entry, std::optional<FinishListEdit> edit) {
    JournalResume();  // before this action's change: the resume's lines are the list as loaded
    pending_ = std::move(entry);
    pendingEdit_ = edit;
    if (pendingEdit_) {
        pendingLine_ = std::string(edit->line);
        pendingEdit_->line = pendingLine_;
    }
}

void RaceRecorder::JournalPending() {
    journal_.Write(pending_);
    pending_.clear();
    pendingEdit_.reset();
}

void RaceRecorder::Rescue(const std::exception& error) {
    JournalResume();
    std::string message = error.what();
    // The action that failed is journaled too: the emergency copy holds it.
    std::vector<std::string> entries;
    if (!pending_.empty()) entries.push_back(pending_);
    entries.push_back(journal::Failed(message));
    // Before the start nothing of this run is held only in memory.
    if (raceRunning_) {
        if (!data_.Present()) {
            message += "\n\nEr is geen noodkopie van de lijst gemaakt: er is geen map voor gegevens.";
        } else {
            try {
                const std::string folder =
                    WriteEmergencyCopy(data_, clock_, appDir_, startTime_, list_.Lines(), pendingEdit_);
                message += "\n\nDe lijst zoals ze nu is, met deze laatste wijziging, staat in de noodkopie " + folder +
                           " (start.txt en finish.txt).";
                entries.push_back(journal::EmergencyCopy(folder));
            } catch (const std::exception& copyError) {
                message += "\n\nOok de noodkopie van de lijst is mislukt: " + std::string(copyError.what());
                entries.push_back(journal::EmergencyCopyFailed(copyError.what()));
            }
        }
    }
    pending_.clear();
    pendingEdit_.reset();
    journal_.Write(entries);
    throw RaceError(message);
}

void RaceRecorder::AfterRenumbering() {
    finishCount_ = list_.Count();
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

void RaceRecorder::CountOneMore() {
    if (finishCount_ == kMaxFinishes) throw TooManyFinishes();
    ++finishCount_;
}

}  // namespace tavrel
