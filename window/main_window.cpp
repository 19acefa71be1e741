#include "window/main_window.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

#include "window/bib_field.h"
#include "window/finish_line_delegate.h"
#include "window/finish_list_model.h"
#include "window/inactive_cue.h"
#include "window/message_boxes.h"
#include "window/power_lines.h"
#include "window/scaled_design.h"
#include "window/screen_fit.h"
#include "window/window_design.h"

namespace tavrel {

namespace {

// The widest text the clocks show.
const QString kWidestTime = QStringLiteral("23:59:59");
// The widest line the list shows whole: a number of four digits, a race time
// of 99 hours and a bib of seven digits.
const QString kWidestLine = QStringLiteral("9999  99:59:59  9999999");

// A text of the race record: clock and counter texts and finish lines, which
// are ASCII; Latin-1 shows any odd byte of a hand-edited file as it is.
QString LatinText(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Whether the event is the press of a button's click: the left mouse button,
// or a key that clicks a focused button.
bool PressesButton(const QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), controls_(CreateMainControls(this)) {
    setObjectName(QStringLiteral("frmTavrel"));
    setWindowTitle(QStringLiteral("Tavrel voor verwerking van uitslagen"));
    powerLines_ = std::make_unique<PowerLines>(this, controls_.lblAuteur);
    inactiveCue_ = std::make_unique<InactiveCue>(this, controls_.txtBorstnr, controls_.labels[4]);
    controls_.cmdStart->raise();
    screenFit_ = std::make_unique<ScreenFit>(*this, [this](double scale) {
        if (scale != scale_) ApplyScale(scale);
    });

    // While the bib-number field is on show, a focus that lands anywhere else
    // in the window (set by code, or passed on by Qt when a control hides)
    // goes back to it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && now != controls_.txtBorstnr && isAncestorOf(now) && controls_.txtBorstnr->isVisible()) {
            controls_.txtBorstnr->setFocus(Qt::OtherFocusReason);
        }
    });

    oneSecondTimer_ = new QTimer(this);
    oneSecondTimer_->setObjectName(QStringLiteral("cmdKlok"));
    oneSecondTimer_->setInterval(1000);
    ApplyScale(1.0);
}

MainWindow::~MainWindow() {
    // The controls are destroyed after this: none of their signals may reach
    // the recorder then, which may already be gone, nor may the
    // application's and the screen's as the window goes (the screen's go
    // with screenFit_).
    for (QObject* child : children()) child->disconnect(this);
    disconnect(qApp, nullptr, this, nullptr);
}

PowerDisplay& MainWindow::PowerView() { return *powerLines_; }
void MainWindow::SetBell(std::function<void()> bell) { powerLines_->SetBell(std::move(bell)); }

void MainWindow::ApplyScale(double scale) {
    scale_ = scale;
    DrawAtScale(*this, kDesignSize, WindowDesign(), scale);
    inactiveCue_->Place(scale);
    FitListFont(*controls_.lstFinish, kWidestLine);
    KeepSelectionInView();
    // Every label's text inside its box: the clocks' widest time, the
    // others' own text.
    FitLabelFonts(*this, WindowDesign(), [this](const QLabel* label) { return WidestText(label); });
}

void MainWindow::KeepSelectionInView() {
    // Posted: the view first takes its new size and lays its lines out again.
    QTimer::singleShot(0, controls_.lstFinish, [list = controls_.lstFinish] { list->scrollTo(list->currentIndex()); });
}

QString MainWindow::WidestText(const QLabel* label) const {
    if (label == controls_.lblClock || label == controls_.lblChrono) return kWidestTime;
    if (const std::optional<QString> power = powerLines_->WidestText(label)) return *power;
    return label->text();
}

void MainWindow::ShowWhetherActive() {
    const bool inactive = !ended_ && shown_ && isVisible() && recorder_ != nullptr && recorder_->RaceRunning() &&
                          KeyboardElsewhere(*this);
    if (!inactiveCue_->Show(inactive)) return;
    if (inactive) {
        // The taskbar entry asks for attention until the window is active.
        QApplication::alert(this);
        Run(&RaceRecorder::WindowDeactivated);
    } else {
        Run(&RaceRecorder::WindowActivated);
    }
    if (powerWatch_ != nullptr && !ended_) powerWatch_->KeyboardElsewhere(inactive);
}

void MainWindow::WatchPower(PowerWatch& watch) { powerWatch_ = &watch; }

void MainWindow::Attach(RaceRecorder& recorder, PressClock& presses) {
    recorder_ = &recorder;
    presses_ = &presses;
    QCoreApplication::instance()->installEventFilter(this);
    connect(controls_.cmdStart, &QPushButton::clicked, this, [this] { StartPressed(); });
    connect(oneSecondTimer_, &QTimer::timeout, this, [this] {
        Run(&RaceRecorder::ClockTick);
        // A window shown without ever being given the keyboard shows it too.
        ShowWhetherActive();
        if (powerWatch_ != nullptr && shown_ && !ended_) powerWatch_->Tick();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { ShowWhetherActive(); });
    finishModel_ = new FinishListModel(recorder.List(), this);
    controls_.lstFinish->setModel(finishModel_);
    connect(controls_.lstFinish->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (showingListChange_) return;
                const int row = current.isValid() ? current.row() : -1;
                Run([row](RaceRecorder& race) { race.SelectLine(row); });
            });
    // A click on the line already selected hands the focus back as well, and
    // so does the second click of a double click, which is no click to Qt.
    const auto clicked = [this](const QModelIndex& index) {
        const int row = index.row();
        Run([row](RaceRecorder& race) { race.SelectLine(row); });
    };
    connect(controls_.lstFinish, &QAbstractItemView::clicked, this, clicked);
    connect(controls_.lstFinish, &QAbstractItemView::doubleClicked, this, clicked);
    // A click on the empty part of the list (or a Ctrl+click on the selected
    // line) takes the highlight off the selected line, which stays selected
    // for a bib with Ctrl: show it again.
    connect(controls_.lstFinish->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndex current = controls_.lstFinish->currentIndex();
        QItemSelectionModel* selection = controls_.lstFinish->selectionModel();
        if (current.isValid() && !selection->isSelected(current))
            selection->select(current, QItemSelectionModel::Select);
    });
    controls_.lstFinish->setItemDelegate(new FinishLineDelegate(recorder.List(), controls_.lstFinish));
    controls_.txtBorstnr->SetCommandHandler(
        [this](KeyCommand command, std::uint64_t timestampMs) { RunCommand(command, timestampMs); });
    oneSecondTimer_->start();
}

void MainWindow::PrepareRace() { Run(&RaceRecorder::PrepareRace); }

void MainWindow::Run(const std::function<void(RaceRecorder&)>& operation) {
    if (ended_ || recorder_ == nullptr) return;
    try {
        operation(*recorder_);
    } catch (const std::exception& error) {
        ended_ = true;
        oneSecondTimer_->stop();
        EndWithError(this, error.what(), exitProgram_);
    }
}

void MainWindow::StartPressed() {
    const MonotonicTime signal = startPress_ ? *startPress_ : presses_->PressTime(0);
    startPress_.reset();
    Run([signal](RaceRecorder& race) { race.StartRace(signal); });
}

void MainWindow::RunCommand(KeyCommand command, std::uint64_t timestampMs) {
    if (presses_ == nullptr) return;
    const KeyPress press{controls_.txtBorstnr->text().toStdString(), presses_->PressTime(timestampMs)};
    Run([command, &press](RaceRecorder& race) { RunKeyCommand(command, race, press); });
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // While START is shown and enabled, its keys run wherever the focus is.
    QPushButton* start = controls_.cmdStart;
    if (start->isVisible() && start->isEnabled()) {
        const KeyCommand command =
            CommandFor(KeyPlace::WhileStartShown, event->key(), event->modifiers(), event->isAutoRepeat());
        if (command != KeyCommand::None) {
            RunCommand(command, event->timestamp());
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    screenFit_->WindowShown();
    // The list takes its size on screen now: the selected line in view.
    KeepSelectionInView();
    if (shown_) return;
    shown_ = true;
    // Posted: it runs once show() has put the window on the screen.
    if (afterShown_) {
        QTimer::singleShot(0, this, [this, action = std::exchange(afterShown_, nullptr)] {
            Run([&action](RaceRecorder&) { action(); });
        });
    }
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    screenFit_->WindowMoved();
}

void MainWindow::AfterShown(std::function<void()> action) {
    if (shown_) {
        action();
    } else {
        afterShown_ = std::move(action);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A menu or box of the program's own takes the keyboard, and gives it
    // back, without the change of focus window that Qt tells otherwise.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        QTimer::singleShot(0, this, [this] { ShowWhetherActive(); });
    }
    if (watched == controls_.lblClock && event->type() == QEvent::MouseButtonRelease) {
        Run(&RaceRecorder::RefreshTimeOfDay);
    }
    // Every input event's timestamp sharpens the moments of the presses, and
    // a press on START is kept for the click that follows it.
    if (presses_ != nullptr && event->isInputEvent()) {
        const MonotonicTime pressed = presses_->PressTime(static_cast<QInputEvent*>(event)->timestamp());
        if (watched == controls_.cmdStart && PressesButton(event)) startPress_ = pressed;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::ShowTimeOfDay(std::string_view text) { controls_.lblClock->setText(LatinText(text)); }
void MainWindow::ShowRaceClock(std::string_view text) { controls_.lblChrono->setText(LatinText(text)); }
void MainWindow::ShowRaceClockDisplay() { controls_.lblChrono->show(); }
void MainWindow::ShowCounter(std::string_view text) { controls_.txtTeller->setText(LatinText(text)); }
void MainWindow::ClearBibField() { controls_.txtBorstnr->clear(); }
void MainWindow::ShowBibField() { controls_.txtBorstnr->show(); }

void MainWindow::FocusBibField() {
    if (!controls_.txtBorstnr->isHidden()) controls_.txtBorstnr->setFocus(Qt::OtherFocusReason);
}

void MainWindow::SetStartButtonShown(bool shown) { controls_.cmdStart->setVisible(shown); }
void MainWindow::SetStartButtonEnabled(bool enabled) { controls_.cmdStart->setEnabled(enabled); }

void MainWindow::ShowPhase(Phase phase) {
    for (const LabelDesign& design : InstructionLabels()) {
        controls_.labels[design.index]->setVisible(ShownInPhase(design, phase));
    }
    if (phase == Phase::Running) KeepFocusInBibField();
}

void MainWindow::KeepFocusInBibField() {
    // During the race the next digits and Enter must reach the bib-number
    // field whatever the operator clicked or tabbed to: no other control
    // takes the focus (a click on a line still selects it), and the list
    // never sees a digit for its type-ahead search.
    controls_.lstFinish->setFocusPolicy(Qt::NoFocus);
    controls_.txtTeller->setFocusPolicy(Qt::NoFocus);
}

StartupChoice MainWindow::AskStartOrResume(const std::function<void()>& whileAsking) {
    return tavrel::AskStartOrResume(this, recorder_->RaceFolder(), [&] {
        whileAsking();
        // The window's geometry is fixed: a list read meanwhile is laid out
        // now, while the operator reads, and not again when the window shows.
        controls_.lstFinish->doItemsLayout();
    });
}
bool MainWindow::ConfirmDelete() { return tavrel::ConfirmDelete(this); }
bool MainWindow::ConfirmInsert() { return tavrel::ConfirmInsert(this); }

// The recorder tells each change of its list once the change is on disk;
// the model announces it to the view, which lays out and draws it later.

void MainWindow::LinesInserted(int first, std::span<const std::string> lines) {
    const QScopedValueRollback showing(showingListChange_, true);
    finishModel_->LinesInserted(first, static_cast<int>(lines.size()));
}

void MainWindow::LineRemoved(int index) {
    const QScopedValueRollback showing(showingListChange_, true);
    finishModel_->LineRemoved(index);
}

void MainWindow::LinesCleared() {
    const QScopedValueRollback showing(showingListChange_, true);
    finishModel_->LinesCleared();
}

void MainWindow::LinesReplaced(int first, std::span<const std::string> lines) {
    const QScopedValueRollback showing(showingListChange_, true);
    finishModel_->LinesReplaced(first, static_cast<int>(lines.size()));
}

void MainWindow::RepeatedBibsChanged() {
    // Lines other than the one just changed now stand alone or repeated.
    controls_.lstFinish->viewport()->update();
}

void MainWindow::SelectionSet(int index) {
    const QScopedValueRollback showing(showingListChange_, true);
    const QModelIndex row = finishModel_->index(index);
    controls_.lstFinish->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    if (index < 0) controls_.lstFinish->clearSelection();
}

}  // namespace tavrel
