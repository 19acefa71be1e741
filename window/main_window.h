#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "race/clock.h"
#include "race/file_system.h"
#include "race/race_display.h"
#include "race/race_recorder.h"
#include "window/key_commands.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace tavrel {

class BibField;

// frmTavrel, the program's one window: the time of day and the race clock,
// the bib-number field, the finish list with its counter, and the operator's
// instructions for the phase of the race. It owns the race recorder, turns
// its events into recorder operations and shows what the recorder asks.
//
// An error from the race record ends the program: it is shown in a box,
// written to standard error, and the program exits with status 1.
class MainWindow final : public QWidget, private RaceDisplay {
public:
    static constexpr int kClientWidth = 444;
    static constexpr int kClientHeight = 662;

    // appDir is the directory of the race files.
    MainWindow(Clock& clock, FileSystem& fs, std::string appDir, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Asks the start-up question and awaits the start or resumes the race.
    // REQUIRES: once, before the window is first shown.
    void PrepareRace();

    // What ends the program after an error was shown; by default, exit.
    void SetExitHandler(std::function<void(int)> exitProgram) { exitProgram_ = std::move(exitProgram); }

    const RaceRecorder& Recorder() const { return recorder_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();
    // Runs a recorder operation; an error ends the program.
    void Run(const std::function<void()>& operation);
    void OnKeyDown(const KeyDown& key);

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
    Answer ConfirmBox(std::string_view text, std::string_view title, Buttons buttons, Icon icon) override;
    void LineInserted(int index, std::string_view text) override;
    void LineRemoved(int index) override;
    void LineReplaced(int index, std::string_view text) override;
    void SelectionSet(int index) override;

    RaceRecorder recorder_;
    std::function<void(int)> exitProgram_;
    bool ended_ = false;

    QLabel* lblClock_ = nullptr;
    QLabel* lblChrono_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    BibField* txtBorstnr_ = nullptr;
    QListWidget* lstFinish_ = nullptr;
    QLineEdit* txtTeller_ = nullptr;
    QLabel* labels_[10] = {};  // Label0 .. Label9
    QLabel* lblAuteur_ = nullptr;
    QTimer* cmdKlok_ = nullptr;
};

}  // namespace tavrel
