#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "race/clock.h"
#include "race/file_system.h"
#include "race/finish_list.h"
#include "race/race_display.h"
#include "race/race_files.h"
#include "race/time_text.h"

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
// All operations run on the window's event thread, one at a time.
class RaceRecorder {
public:
    // The text of the start-up question: OK begins a new race, Cancel resumes.
    static const std::string_view kStartupQuestion;
    static constexpr std::string_view kQuestionTitle = "Opgelet";
    static constexpr std::string_view kDeleteQuestion = "Deze lijn verwijderen ?";
    static constexpr std::string_view kInsertQuestion = "Hier een tijd tussen ?";

    // appDir is the directory that holds the race files.
    RaceRecorder(RaceDisplay& display, Clock& clock, FileSystem& fs, std::string appDir);
    RaceRecorder(const RaceRecorder&) = delete;
    RaceRecorder& operator=(const RaceRecorder&) = delete;

    // Once, before the window is shown: creates missing race files, asks the
    // start-up question, and either awaits the start or resumes the stored race.
    void PrepareRace();
    // The start signal. REQUIRES: awaiting start.
    void StartRace();
    // A runner crosses the line; bib is the bib-number field's text, maybe empty.
    void RecordFinish(const std::string& bib);
    // Every second: the time of day and, while running, the race clock.
    void ClockTick();
    // The operator clicked the time-of-day display.
    void ClockClicked();
    // The operator selected a line of the list (-1: none).
    void LineClicked(int index);

    // Corrections on the selected line; each ends with the focus in the
    // bib-number field and the finish file equal to the list.
    void AttachBib(const std::string& bib);
    void DeleteLine();
    void InsertPlaceholder();
    void SelectPrevious();
    void SelectNext();

    const FinishList& List() const { return list_; }
    bool RaceRunning() const { return raceRunning_; }
    int FinishCount() const { return finishCount_; }
    TimeOfDay StartTime() const { return startTime_; }
    int ElapsedTime() const { return elapsedTime_; }
    bool SkipListFocus() const { return skipListFocus_; }

private:
    TimeOfDay Now();
    void LoadFinishList();
    void RenumberFinishList();
    // Sets the selection and raises the list's selection event.
    void Select(int index);
    void ListSelectionEvent();
    void ShowFinishCount();
    void ShowElapsed(TimeOfDay now);
    void CountOneMore();

    RaceDisplay& display_;
    Clock& clock_;
    RaceFiles files_;
    FinishList list_;

    TimeOfDay startTime_ = 0;
    int elapsedTime_ = 0;
    bool raceRunning_ = false;
    std::int16_t finishCount_ = 0;
    bool skipListFocus_ = false;
};

}  // namespace tavrel
