#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "race/power_display.h"
#include "race/power_watch.h"
#include "race/race_display.h"
#include "race/race_recorder.h"
#include "window/fatal_error.h"
#include "window/key_commands.h"
#include "window/main_controls.h"
#include "window/press_clock.h"

class QTimer;

namespace tavrel {

class FinishListModel;
class InactiveCue;
class PowerLines;
class ScreenFit;

// frmTavrel, the program's one window: the time of day and the race clock,
// the bib-number field, the finish list with its counter, and the operator's
// instructions for the phase of the race. It shows what the race recorder
// asks (Display()) and, once attached, turns the operator's clicks and keys
// and the one-second tick into recorder operations.
//
// The window has the design's size (window_design.h) wherever that fits the
// work area of its screen; where it does not, the whole window is drawn
// smaller by one factor until it does, and again on each screen it is moved
// to.
//
// During the race, while the keyboard is elsewhere (KeyboardElsewhere:
// another program, or a menu or box of this program's own other than its
// question while it is asked), the bib-number field and the band around it
// turn red with a text that says so, the taskbar entry asks for attention,
// and the recorder is told (for the journal); once the window has the
// keyboard again all is as before.
//
// The computer's power shows in lines of their own, none of which takes the
// keyboard (PowerView(), told by the PowerWatch): on battery its charge, in
// the warning colour when low and with a band over the bottom row when
// almost empty; that the computer may sleep during the race, when nothing
// keeps it awake; and from when to when it slept. While the keyboard is
// elsewhere during the race, the watch rings the bell.
//
// While START is shown and enabled, its keys (the key table's) press it
// wherever the focus is in the window.
//
// Its controls are in main_controls.h, its fitting to the screen in
// screen_fit.h, the cue in inactive_cue.h, the power lines in
// power_lines.h; this is what ties them to the recorder.
//
// An error from the race record ends the program by EndWithError: nothing
// runs after it, not even the clock.
class MainWindow final : public QWidget, private RaceDisplay {
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the recorder is to show its race on; lives as long as the window.
    RaceDisplay& Display() { return *this; }

    // From now on the window's events run `recorder`, and the clock ticks.
    // The start and each finish take the moment of their press from
    // `presses`, on the recorder's monotonic clock.
    // REQUIRES: once; the recorder shows on Display(); the recorder and
    // `presses` outlive the window's events (they are destroyed after the
    // window or never used after it).
    void Attach(RaceRecorder& recorder, PressClock& presses);

    // What the watch on the computer's power shows on; lives as long as the window.
    PowerDisplay& PowerView();
    // From now on the one-second tick, once the race is prepared, and the
    // keyboard's coming and going tell `watch`.
    // REQUIRES: once, after Attach; the watch shows on PowerView() and
    // outlives the window's events.
    void WatchPower(PowerWatch& watch);
    // What rings the system's bell; by default QApplication::beep.
    void SetBell(std::function<void()> bell);

    // Asks the start-up question and awaits the start or resumes the race.
    // REQUIRES: attached; once, before the window is first shown.
    void PrepareRace();

    // What ends the program after an error was shown; by default, ExitAtOnce.
    void SetExitHandler(ExitProgram exitProgram) { exitProgram_ = std::move(exitProgram); }

    // Draws the whole window at `scale` times the design, as on a screen that
    // needs it. REQUIRES: kSmallestScale <= scale <= 1.
    void ApplyScale(double scale);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widest text the label shows, which its font is to fit.
    QString WidestText(const QLabel* label) const;
    // Scrolls the list to its selected line once it is laid out again.
    void KeepSelectionInView();
    // Shows, while the race runs, whether the keyboard is elsewhere.
    void ShowWhetherActive();
    // Runs a recorder operation; an error ends the program.
    void Run(const std::function<void(RaceRecorder&)>& operation);
    void RunCommand(KeyCommand command, std::uint64_t timestampMs);
    void StartPressed();
    void KeepFocusInBibField();

    // RaceDisplay
    void ShowTimeOfDay(std::string_view text) override;
    void ShowRaceClock(std::string_view text) override;
    void ShowRaceClockDisplay() override;
    void ShowCounter(std::string_view text) override;
    void ClearBibField() override;
    void ShowBibField() override;
    void FocusBibField() override;
    void SetStartButtonShown(bool shown) override;
    void SetStartButtonEnabled(bool enabled) override;
    void ShowPhase(Phase phase) override;
    StartupChoice AskStartOrResume(const std::function<void()>& whileAsking) override;
    void AfterShown(std::function<void()> action) override;
    bool ConfirmDelete() override;
    bool ConfirmInsert() override;
    void LinesInserted(int first, std::span<const std::string> lines) override;
    void LineRemoved(int index) override;
    void LinesCleared() override;
    void LinesReplaced(int first, std::span<const std::string> lines) override;
    void SelectionSet(int index) override;
    void RepeatedBibsChanged() override;

    RaceRecorder* recorder_ = nullptr;
    PressClock* presses_ = nullptr;
    // The moment of the press that is clicking START: the mouse button's
    // press or the key's, not the click that follows it.
    std::optional<MonotonicTime> startPress_;
    FinishListModel* finishModel_ = nullptr;  // the recorder's finish list, shown in lstFinish
    // While the list shows a change of the recorder's: the view's own
    // selection moves are not the operator's.
    bool showingListChange_ = false;
    std::function<void()> afterShown_;  // runs once the window is first shown
    bool shown_ = false;
    ExitProgram exitProgram_ = ExitAtOnce;
    bool ended_ = false;
    double scale_ = 0;

    MainControls controls_;
    std::unique_ptr<PowerLines> powerLines_;
    std::unique_ptr<InactiveCue> inactiveCue_;  // while the keyboard is elsewhere
    std::unique_ptr<ScreenFit> screenFit_;
    QTimer* oneSecondTimer_ = nullptr;  // cmdKlok
    PowerWatch* powerWatch_ = nullptr;
};

}  // namespace tavrel
