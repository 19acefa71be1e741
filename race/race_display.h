#pragma once

#include <string_view>

#include "race/finish_list.h"

namespace tavrel {

// The phase of the race, which decides the instruction texts on show.
enum class Phase { AwaitingStart, Running };

// The question boxes the race record asks; the first button of a pair is the default.
enum class Buttons { OkCancel, YesNo };
enum class Icon { None, Question };
enum class Answer { Ok, Cancel, Yes, No };

// What the race record asks of the window. The window implements it; the
// tests implement it with a fake that records what was asked. As a
// FinishListObserver it also mirrors the finish list.
class RaceDisplay : public FinishListObserver {
public:
    virtual void ShowTimeOfDay(std::string_view text) = 0;  // lblClock
    virtual void ShowRaceClock(std::string_view text) = 0;  // lblChrono
    virtual void ShowRaceClockDisplay() = 0;                // makes lblChrono visible
    virtual void ShowCounter(std::string_view text) = 0;    // txtTeller
    virtual void ClearBibField() = 0;                       // txtBorstnr
    virtual void ShowBibField() = 0;
    // Ignored while the bib-number field is hidden.
    virtual void FocusBibField() = 0;
    virtual void SetStartButtonShown(bool shown) = 0;  // cmdStart
    virtual void SetStartButtonEnabled(bool enabled) = 0;
    virtual void ShowPhase(Phase phase) = 0;
    // A modal question; returns the button pressed.
    virtual Answer ConfirmBox(std::string_view text, std::string_view title, Buttons buttons, Icon icon) = 0;

protected:
    ~RaceDisplay() = default;
};

}  // namespace tavrel
