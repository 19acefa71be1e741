#include "race/race_recorder.h"

#include <string>
#include <vector>

#include "race/finish_line.h"
#include "race/race_error.h"

namespace tavrel {

namespace {

RaceError TooManyFinishes() {
    return RaceError("Er kunnen niet meer dan " + std::to_string(RaceRecorder::kMaxFinishes) +
                     " aankomsten genoteerd worden.");
}

}  // namespace

RaceRecorder::RaceRecorder(RaceDisplay& display, Clock& clock, MonotonicClock& monotonic, FileSystem& fs,
                           std::string appDir)
    : display_(display), clock_(clock), raceClock_(clock, monotonic), files_(fs, clock, std::move(appDir)) {
    list_.SetObserver(&display_);
}

TimeOfDay RaceRecorder::Now() { return clock_.Now().timeOfDay; }

void RaceRecorder::PrepareRace() {
    raceRunning_ = false;
    finishCount_ = 0;
    files_.RemoveStaleTemporary();
    files_.EnsureStartFile();
    files_.EnsureFinishFile();

    if (display_.AskStartOrResume() == StartupChoice::NewRace) files_.ResetRaceFiles(clock_.Now());

    const std::optional<TimeOfDay> start = files_.ReadStart();
    if (!start) {
        display_.SetStartButtonShown(true);
        display_.ShowPhase(Phase::AwaitingStart);
        return;
    }
    startTime_ = *start;
    raceClock_.Resume(startTime_);
    LoadFinishList();
    display_.SetStartButtonEnabled(false);
    display_.SetStartButtonShown(false);
    display_.ShowRaceClockDisplay();
    raceRunning_ = true;
    ShowElapsed(raceClock_.RaceTimeNow());
    display_.ShowBibField();
    display_.ShowPhase(Phase::Running);
}

void RaceRecorder::LoadFinishList() {
    std::vector<std::string> lines = files_.ReadFinishLines();
    if (lines.size() > static_cast<std::size_t>(kMaxFinishes)) {
        throw RaceError("Het aankomstbestand " + files_.FinishFilePath() + " telt " + std::to_string(lines.size()) +
                        " regels, meer dan de " + std::to_string(kMaxFinishes) +
                        " aankomsten die het programma kan tellen.");
    }
    finishCount_ = static_cast<int>(lines.size());
    list_.Load(std::move(lines));
    ShowFinishCount();
    // The window is not shown yet: the selection takes no focus, the first
    // focus goes to the bib-number field by the window's own order.
    list_.SetSelection(list_.Count() - 1);
}

void RaceRecorder::StartRace() { StartRace(raceClock_.Monotonic().Now()); }

void RaceRecorder::StartRace(MonotonicTime signal) {
    const LocalTime now = clock_.Now();
    raceRunning_ = true;
    startTime_ = raceClock_.Start(signal);
    display_.SetStartButtonEnabled(false);
    ShowElapsed(raceClock_.RaceTimeNow());
    // Lines of an earlier race must not mix with this one's.
    files_.SetAsideFinishFile(now);
    files_.WriteStart(startTime_);
    display_.SetStartButtonShown(false);
    display_.ShowBibField();
    display_.FocusBibField();
    display_.ShowPhase(Phase::Running);
}

void RaceRecorder::RecordFinish(const std::string& bib) { RecordFinish(bib, raceClock_.Monotonic().Now()); }

void RaceRecorder::RecordFinish(const std::string& bib, MonotonicTime pressed) {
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
    files_.SaveFinishList(list_.Lines(), {FinishListEdit::Kind::Insert, at, withBib});
    // On disk: now the display.
    list_.InsertAt(at, std::move(withBib));
    Select(at);
    ShowFinishCount();
    if (!bib.empty()) display_.ClearBibField();
    display_.FocusBibField();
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

void RaceRecorder::AttachBib(const std::string& bib) {
    const int selected = list_.Selection();
    if (selected == -1) return;
    const std::string line = WithBib(list_.Line(selected), bib);
    Correct({FinishListEdit::Kind::Replace, selected, line});
    display_.ClearBibField();
    if (selected < list_.Count() - 1) Select(selected + 1);
    display_.FocusBibField();
}

void RaceRecorder::DeleteLine() {
    const int selected = list_.Selection();
    if (selected == -1) return;
    if (!display_.ConfirmDelete()) return;
    Correct({FinishListEdit::Kind::Remove, selected, {}, true});
    AfterRenumbering();
    if (selected < list_.Count()) Select(selected);
}

void RaceRecorder::InsertPlaceholder() {
    const int selected = list_.Selection();
    if (selected == -1) return;
    if (!display_.ConfirmInsert()) return;
    if (list_.Count() >= kMaxFinishes) throw TooManyFinishes();
    Correct({FinishListEdit::Kind::Insert, selected, kPlaceholderLine, true});
    AfterRenumbering();
}

void RaceRecorder::SelectPrevious() {
    const int selected = list_.Selection();
    if (selected > 0) Select(selected - 1);
}

void RaceRecorder::SelectNext() {
    const int selected = list_.Selection();
    if (selected < list_.Count() - 1) Select(selected + 1);
}

void RaceRecorder::Correct(const FinishListEdit& edit) {
    files_.SaveFinishList(list_.Lines(), edit);
    list_.Apply(edit);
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
