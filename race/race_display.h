#pragma once

#include <functional>
#include <string_view>

#include "race/finish_list.h"

namespace tavrel {

// The phase of the race, which decides the instructions on show.
enum class Phase { AwaitingStart, Running };

// The operator's answer at start-up: begin a new race, or go on with the
// race that was started before the program was closed.
enum class StartupChoice { NewRace, Resume };

// What the race record asks of the window. The window implements it; the
// tests implement it with a fake that records what was asked. As a
// FinishListObserver it also mirrors the finish list.
class RaceDisplay : public FinishListObserver {
public:
    virtual void ShowTimeOfDay(std::string_view text) = 0;
    virtual void ShowRaceClock(std::string_view text) = 0;
    // The race clock is on show from the start or the resume of a race.
    virtual void ShowRaceClockDisplay() = 0;
    // The number of finishes recorded.
    virtual void ShowCounter(std::string_view text) = 0;

    // The bib-number field, where the operator types.
    virtual void ClearBibField() = 0;
    virtual void ShowBibField() = 0;
    // Ignored while the bib-number field is hidden.
    virtual void FocusBibField() = 0;

    // The operator's way to give the start signal.
    virtual void SetStartButtonShown(bool shown) = 0;
    virtual void SetStartButtonEnabled(bool enabled) = 0;
    virtual void ShowPhase(Phase phase) = 0;

    // The questions, each modal: returns once the operator has answered.
    // Whether a new race begins or the stored one goes on. Once the question
    // is on screen, `whileAsking` runs from the question's own event loop,
    // at most once: the operator's answer waits for it. It may not run at all,
    // as when the answer comes first.
    virtual StartupChoice AskStartOrResume(const std::function<void()>& whileAsking) = 0;
    // Runs `action` once the window is first on screen, from its event loop;
    // at once when the window is already shown or there is none.
    virtual void AfterShown(std::function<void()> action) = 0;

    // Whether the selected line is to be deleted; true for yes.
    virtual bool ConfirmDelete() = 0;
    // Whether a placeholder line is to go above the selected line; true for yes.
    virtual bool ConfirmInsert() = 0;

protected:
    ~RaceDisplay() = default;
};

}  // namespace tavrel
