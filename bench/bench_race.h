#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "race/clock.h"
#include "race/race_display.h"

namespace tavrel::bench {

// A display that shows nothing, resumes the stored race at the start-up
// question and answers Yes to every correction's question.
class QuietDisplay final : public RaceDisplay {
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
        return StartupChoice::Resume;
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
};

class FixedClock final : public Clock {
public:
    LocalTime Now() override { return {2026, 12, 22, 11 * 3600 + 23 * 60 + 41}; }
};

class FixedMonotonicClock final : public MonotonicClock {
public:
    MonotonicTime Now() override { return std::chrono::hours(1); }
};

// The finish file of a race of `lines` finishes, each with a bib.
std::string FinishFileOf(int lines);

// A race started at 11:00:00 with `lines` finishes, written to dir.
void WriteRace(const std::string& dir, int lines);

// The floors: the same bytes written with the bare system calls. An append
// to an existing file and its flush; a durable replace (temporary file,
// flush, rename, flush of the folder). Each aborts on a failure.
void FlushedAppend(const std::string& path, std::string_view data);
void DurableReplace(const std::string& dir, const std::string& name, std::string_view data);

}  // namespace tavrel::bench
