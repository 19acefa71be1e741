#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "race/race_display.h"

namespace tavrel::testing {

// A display that shows nothing, for a display of the tests, the crash drill
// or the benchmarks to override only what it records. Its questions answer
// as their default buttons do: the start-up question, once it has run what
// is to run while it is open, with a new race; the corrections' questions
// with yes. What is to run once the window is shown runs at once.
class NullDisplay : public RaceDisplay {
public:
    void ShowTimeOfDay(std::string_view) override {}
    void ShowRaceClock(std::string_view) override {}
    void ShowRaceClockDisplay() override {}
    void ShowCounter(std::string_view) override {}
    void ClearBibField() override {}
    void ShowBibField() override {}
    void FocusBibField() override {}
    void SetStartButtonShown(bool) override {}
    void SetStartButtonEnabled(bool) override {}
    void ShowPhase(Phase) override {}
    StartupChoice AskStartOrResume(const std::function<void()>& whileAsking) override {
        whileAsking();
        return StartupChoice::NewRace;
    }
    void AfterShown(std::function<void()> action) override { action(); }
    bool ConfirmDelete() override { return true; }
    bool ConfirmInsert() override { return true; }

    void LinesInserted(int, std::span<const std::string>) override {}
    void LineRemoved(int) override {}
    void LinesCleared() override {}
    void LinesReplaced(int, std::span<const std::string>) override {}
    void SelectionSet(int) override {}
    void RepeatedBibsChanged() override {}

protected:
    ~NullDisplay() = default;
};

}  // namespace tavrel::testing
