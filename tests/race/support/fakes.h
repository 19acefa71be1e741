#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "race/clock.h"
#include "race/file_system.h"
#include "race/os/os.h"
#include "race/race_display.h"
#include "support/forwarding_file_system.h"
#include "support/null_display.h"

namespace tavrel::testing {

// A fresh directory, removed with everything in it at the end of the test.
// Its name holds `label` (UTF-8), for folder names a race may meet.
class TempDir {
public:
    explicit TempDir(const std::string& label = "");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string PathOf(const std::string& name) const;
    // The file's bytes, or nothing when it does not exist.
    std::optional<std::string> Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& content) const;
    std::vector<std::string> Names() const;

private:
    std::string path_;
};

// A wall clock the test sets, with a monotonic clock beside it. Setting the
// wall clock lets time pass on both: forward to the time of day set, through
// midnight when it is earlier (the date stays as set). Step() moves the wall
// clock alone, as a setting of the clock does; ChangeOffset() moves it and
// its offset from UTC together, as a change of daylight saving time does;
// Pass() lets time pass on both. Step() and Pass() carry the date across
// midnight. Unless told to tick, neither moves by itself, as the benchmarks
// need; the crash drill has it tick, so that a scripted race gives the same
// lines every time it is run.
class FakeClock final : public Clock {
public:
    FakeClock() : monotonic_(*this) {}
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    LocalTime Now() override {
        if (tick_.count() != 0) monotonic_.Now();
        return now;
    }
    void Set(int hours, int minutes, int seconds, int nanoseconds = 0);
    void Step(std::chrono::nanoseconds step);
    void ChangeOffset(std::chrono::seconds change);
    void Pass(std::chrono::nanoseconds time);
    // From now on every reading of either clock first lets `tick` pass on
    // both (0: none).
    void TickAtEachReading(std::chrono::nanoseconds tick) { tick_ = tick; }

    MonotonicClock& Monotonic() { return monotonic_; }
    MonotonicTime MonotonicNow() { return monotonic_.Now(); }

    // May be set directly, with the same meaning as Set(); Central European
    // winter time by default.
    LocalTime now{2026, 12, 22, 10 * 3600, 0, 3600};

private:
    class FollowingClock final : public MonotonicClock {
    public:
        explicit FollowingClock(FakeClock& wall) : wall_(wall) {}
        // Catches up with the time that passed on the wall clock.
        MonotonicTime Now() override;
        // Takes the wall clock's present reading as no passing of time.
        void Ignore();
        void Advance(std::chrono::nanoseconds time) { now_ += time; }

    private:
        FakeClock& wall_;
        MonotonicTime now_ = std::chrono::hours(1000);
        std::int64_t wallSeen_ = 10LL * 3600 * 1'000'000'000;  // ns into the day
    };

    FollowingClock monotonic_;
    std::chrono::nanoseconds tick_{0};
};

// Records what the race record asks of the window, and answers its questions
// from queues (an empty queue answers as the default button would: a new
// race, yes). The start-up question runs what is to run while it is open,
// as the window does once it is on screen, unless told otherwise.
class FakeDisplay final : public NullDisplay {
public:
    enum class Question { StartOrResume, Delete, Insert };

    void ShowTimeOfDay(std::string_view text) override {
        Shown();
        timeOfDay = text;
    }
    void ShowRaceClock(std::string_view text) override {
        Shown();
        raceClock = text;
    }
    void ShowRaceClockDisplay() override {
        Shown();
        raceClockVisible = true;
    }
    void ShowCounter(std::string_view text) override {
        Shown();
        counter = std::string(text);
    }
    void ClearBibField() override {
        Shown();
        ++bibClears;
    }
    void ShowBibField() override {
        Shown();
        bibShown = true;
    }
    void FocusBibField() override {
        Shown();
        ++bibFocusRequests;
    }
    void SetStartButtonShown(bool shown) override {
        Shown();
        startShown = shown;
    }
    void SetStartButtonEnabled(bool enabled) override {
        Shown();
        startEnabled = enabled;
    }
    void ShowPhase(Phase shown) override {
        Shown();
        phase = shown;
    }
    StartupChoice AskStartOrResume(const std::function<void()>& whileAsking) override;
    void AfterShown(std::function<void()> action) override {
        if (holdAfterShown) {
            afterShown = std::move(action);
        } else {
            action();
        }
    }
    bool ConfirmDelete() override { return Confirm(Question::Delete); }
    bool ConfirmInsert() override { return Confirm(Question::Insert); }

    void LinesInserted(int first, std::span<const std::string> texts) override;
    void LineRemoved(int index) override;
    void LinesCleared() override;
    void LinesReplaced(int first, std::span<const std::string> texts) override;
    void SelectionSet(int index) override {
        Shown();
        selection = index;
    }
    void RepeatedBibsChanged() override {
        Shown();
        ++repeatedBibChanges;
    }

    // Called at each change of the display (not at a question), before it is made.
    std::function<void()> onShow;

    std::string timeOfDay, raceClock;
    bool raceClockVisible = false;
    std::optional<std::string> counter;  // nothing until first written
    int bibClears = 0;
    bool bibShown = false;
    int bibFocusRequests = 0;
    std::optional<bool> startShown, startEnabled;
    std::optional<Phase> phase;
    std::deque<StartupChoice> startupChoices;
    // Whether the start-up question runs its `whileAsking`: false for an
    // answer given before the question was on screen.
    bool runWhileAsking = true;
    // Called while the start-up question is open: before and after its
    // `whileAsking`.
    std::function<void()> whenAsked, beforeAnswer;
    // Whether what is to run once the window is shown waits in afterShown,
    // for the test to run; by default it runs at once.
    bool holdAfterShown = false;
    std::function<void()> afterShown;
    std::deque<bool> confirmations;
    std::vector<Question> questions;  // in the order asked
    std::vector<std::string> lines;   // the mirrored list
    int selection = -1;
    int repeatedBibChanges = 0;

private:
    bool Confirm(Question question);
    void Shown() const {
        if (onShow) onShow();
    }
};

// The system's file system, with one chosen call made to fail. The calls of
// the files it opens count as its own.
class FaultyFileSystem final : public ForwardingFileSystem {
public:
    FaultyFileSystem() : ForwardingFileSystem(SystemFileSystem()) {}

    enum class Op {
        Read,
        Open,
        Size,
        Write,
        Truncate,
        Sync,
        Close,
        Identify,
        Rename,
        SyncDirectory,
        Remove,
        MakeDirectory
    };

    // The nth call (1-based) of op fails with error, counted from now. With
    // partial set, a failing Write first writes half of its data.
    void FailOn(Op op, int nth, std::errc error = std::errc::no_space_on_device, bool partial = false);
    // Counts every op's calls from zero again, and lets none fail.
    void ResetCounts();
    // How many calls of op were made.
    int Calls(Op op) const;
    // How many of the files it opened are still open.
    int OpenFiles() const { return openFiles_; }
    // Called with each op just before the system's call is made.
    void BeforeEachCall(std::function<void(Op)> hook) { beforeCall_ = std::move(hook); }

    std::error_code ReadFile(const std::string& path, std::string& content) override;
    std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) override;
    std::error_code Identify(const std::string& path, Identity& identity) override;
    std::error_code Rename(const std::string& from, const std::string& to) override;
    std::error_code SyncDirectory(const std::string& dir) override;
    std::error_code Remove(const std::string& path) override;
    std::error_code MakeDirectory(const std::string& path) override;

private:
    class File;

    bool Fails(Op op);
    std::error_code Error() const { return std::make_error_code(error_); }

    std::map<Op, int> calls_;
    std::optional<Op> failOp_;
    int failAt_ = 0;
    std::errc error_ = std::errc::no_space_on_device;
    bool partial_ = false;
    int openFiles_ = 0;
    std::function<void(Op)> beforeCall_;
};

}  // namespace tavrel::testing
