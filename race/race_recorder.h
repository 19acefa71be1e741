#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "race/clock.h"
#include "race/data_folder.h"
#include "race/file_system.h"
#include "race/finish_list.h"
#include "race/power.h"
#include "race/power_journal.h"
#include "race/race_clock.h"
#include "race/race_display.h"
#include "race/race_files.h"
#include "race/race_journal.h"
#include "race/stored_race.h"
#include "race/time_of_day.h"

namespace tavrel {

// The state and rules of one race behind the window: whether a new race
// begins or an interrupted one resumes, the start, each finish, the clock
// displays and the corrections of the finish list.
//
// Every operation that changes the race writes it to the race files before it
// returns, so the program may be closed or killed at any moment without losing
// a recorded finish. Any failure throws RaceError, which ends the program;
// what was written before stays on disk.
//
// After the race files, each action is written to the race journal in the
// data folder. When an operation fails once the race has started, the list
// as it stands, the failed change included, is first written as an
// emergency copy there; the RaceError's message then ends with where it is,
// or with why it could not be written.
//
// All operations run on the window's event thread, one at a time.
class RaceRecorder : private PowerJournal {
public:
    // The most finishes one race holds. The later processing of the results
    // reads the sequence numbers of the finish file as signed 16-bit numbers;
    // a finish past this limit ends the program with a message instead of
    // writing a line that processing could not read.
    static constexpr int kMaxFinishes = 32767;

    // raceFolder is the directory that holds the race files. The wall clock gives
    // the time of day; race times run on the monotonic clock (RaceClock).
    // data is where the journal and the emergency copies go (none: neither
    // is written).
    RaceRecorder(RaceDisplay& display, Clock& clock, MonotonicClock& monotonic, FileSystem& fs, std::string raceFolder,
                 DataFolder data = {});
    RaceRecorder(const RaceRecorder&) = delete;
    RaceRecorder& operator=(const RaceRecorder&) = delete;

    // Once, before the window is shown: creates missing race files, asks the
    // start-up question, and either awaits the start or resumes the race the
    // files hold at the answer. The stored race is read while the question is
    // open, changing nothing on disk; what goes wrong reading shows at the
    // resume. The journal's record of a resume (some 2 MB at 30 000 lines)
    // waits until the window is shown, or until the first action, which
    // writes it first so that the journal keeps its order.
    void PrepareRace();
    // The start signal, given at the monotonic moment `signal` (the press
    // of the key or the button), or now. REQUIRES: awaiting start.
    void StartRace(MonotonicTime signal);
    void StartRace();
    // A runner crosses the line at the monotonic moment `pressed` (the press
    // of the key), or now; bib is the bib-number field's text, maybe empty.
    // The race time is that of the moment, however long the handling takes.
    void RecordFinish(const std::string& bib, MonotonicTime pressed);
    void RecordFinish(const std::string& bib);
    // Every second: the time of day (the wall clock's) and, while running,
    // the race clock.
    void ClockTick();
    // Shows the time of day at once, before the next tick, and while the race
    // runs hands the focus back to the bib-number field.
    void RefreshTimeOfDay();
    // The operator selects a line of the list (-1: none); the focus goes back
    // to the bib-number field. An index outside the list is ignored.
    void SelectLine(int index);

    // The window lost the keyboard to another program, or got it back. While
    // the race runs each is journaled with the race time, so that an official
    // can tell which finishes may be missing; nothing else changes.
    void WindowDeactivated();
    void WindowActivated();

    // What the watch on the computer's power journals through (PowerWatch):
    // its lines change nothing else. Lives as long as the recorder.
    PowerJournal& PowerLog() { return *this; }

    // Corrections on the selected line; each ends with the focus in the
    // bib-number field and the finish file equal to the list.
    void AttachBib(const std::string& bib);
    void DeleteLine();
    void InsertPlaceholder();
    void SelectPrevious();
    void SelectNext();

    const FinishList& List() const { return list_; }
    bool RaceRunning() const override { return raceRunning_; }
    // The folder of the race files, as given.
    const std::string& RaceFolder() const { return raceFolder_; }

protected:
    // For the tests, which read the recorder through a subclass of their
    // own, and may run an operation of their own through Perform.
    //
    // What the tests read beside what the display shows.
    int FinishCount() const { return finishCount_; }
    TimeOfDay StartTime() const { return startTime_; }
    int ElapsedTime() const { return elapsedTime_; }
    // The journal's full path; empty when there is no data folder.
    const std::string& JournalPath() const { return journal_.Path(); }

    // One action of the race: its journal line (none: nothing is written
    // or journaled), its write of the race files (none: the finish file
    // takes the edit) and, for a change of the list, its edit, which the list
    // takes only once the files have. The write may complete the line with
    // what it learns (the name of a backup). `then` is what the operation
    // does once the action is on disk and journaled.
    struct Action {
        std::string entry;
        std::function<void(Action&)> write;
        std::optional<FinishListEdit> edit;
        std::function<void()> then;
    };
    // Every operation goes this way: `prepare`, the operation up to its
    // action, gives the action (nothing: nothing to do, as when the operator
    // says no); then, in this order, the resume's record if it is still due,
    // the write, the list, the journal's line, and the action's `then`. A
    // failure at any step, `prepare` included, ends here: the emergency copy
    // (once the race has started) and FOUT are written, the failed action
    // with them, and RaceError is thrown with the message and where the copy
    // is.
    void Perform(const std::function<std::optional<Action>()>& prepare);
    // An action with nothing before it.
    void Perform(Action action);
    // The resume's record if it is still due, then `entry` (none: empty), for
    // what changes nothing on disk; a failure ends as in Perform.
    void Note(const std::string& entry);

private:
    // PowerJournal
    int RaceTimeAt(MonotonicTime at) const override { return raceClock_.RaceTimeAt(at); }
    void KeptAwake(std::string_view how) override;
    void SleepNotPrevented(std::string_view why) override;
    void PowerSourceChanged(std::optional<BatteryState> battery, int changes) override;
    void BatteryLow(int percent) override;
    void SleepComing() override;
    void Slept(MonotonicTime from, MonotonicTime to) override;

    // Runs `steps`; a failure ends in Rescue, once: one that an operation
    // within `steps` has ended already passes on as it is.
    void Guarded(const std::function<void()>& steps);
    // Ends a failed operation: the emergency copy and the journal's line,
    // then RaceError with the message and where the copy is.
    [[noreturn]] void Rescue(const std::exception& error);
    // After the start-up question: the race awaits its start, or runs from
    // `start`. recordedStart is the start's moment as the journal has it.
    void Settle(bool newRace, std::optional<TimeOfDay> start, std::optional<LocalTime> recordedStart);
    TimeOfDay Now();
    // After a renumbering correction: the counter and the selection on the last line.
    void AfterRenumbering();
    // Sets the selection and hands the focus back to the bib-number field.
    void Select(int index);
    void ShowFinishCount();
    void ShowElapsed(int raceTime);

    RaceDisplay& display_;
    Clock& clock_;
    RaceClock raceClock_;
    std::string raceFolder_;
    DataFolder data_;
    RaceFiles files_;
    RaceJournal journal_;
    // The action being performed: on a failure it is journaled before the
    // failure, and its edit made in the emergency copy.
    std::optional<Action> pending_;
    FinishList list_;
    // The race the race files held at the start-up, which a resume takes up.
    StoredRace stored_;

    TimeOfDay startTime_ = 0;
    int elapsedTime_ = 0;
    bool raceRunning_ = false;
    int finishCount_ = 0;  // 0 .. kMaxFinishes
    // The highest sequence number in the list: the next finish goes above it.
    int highestNumber_ = 0;
};

}  // namespace tavrel
