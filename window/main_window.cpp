#include "window/main_window.h"

#include <QApplication>
#include <QFont>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

#include "race/time_of_day.h"
#include "window/bib_field.h"
#include "window/finish_line_delegate.h"
#include "window/finish_list_model.h"
#include "window/message_boxes.h"
#include "window/window_design.h"

namespace tavrel {

namespace {

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kDarkBlue(0x00, 0x00, 0xC0);

const QString kInactiveText = QStringLiteral("Aankomsten worden NIET opgenomen: klik hier");

QString BatteryText(int percent) { return QStringLiteral("Batterij: %1 %").arg(percent); }
QString EmptyBatteryText(int percent) {
    return QStringLiteral("Batterij bijna leeg (%1 %): sluit de lader aan").arg(percent);
}
QString SleptText(const std::string& from, const std::string& to) {
    return QStringLiteral("Geslapen van %1 tot %2").arg(QString::fromStdString(from), QString::fromStdString(to));
}
// The widest text the clocks show.
const QString kWidestTime = QStringLiteral("23:59:59");
// The widest line the list shows whole: a number of four digits, a race time
// of 99 hours and a bib of seven digits.
const QString kWidestLine = QStringLiteral("9999  99:59:59  9999999");

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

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

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmTavrel"));
    setWindowTitle(QStringLiteral("Tavrel voor verwerking van uitslagen"));
    CreateControls();
    ApplyScale(1.0);
}

MainWindow::~MainWindow() {
    // The controls are destroyed after this: none of their signals may reach
    // the recorder then, which may already be gone, nor may the
    // application's and the screen's as the window goes.
    for (QObject* child : children()) child->disconnect(this);
    disconnect(qApp, nullptr, this, nullptr);
    if (watchedScreen_ != nullptr) disconnect(watchedScreen_, nullptr, this, nullptr);
    if (windowHandle() != nullptr) disconnect(windowHandle(), nullptr, this, nullptr);
}

void MainWindow::CreateControls() {
    lblClock_ = new QLabel(this);
    lblClock_->setObjectName(QStringLiteral("lblClock"));
    lblClock_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTextColour(lblClock_, Qt::black);

    lblChrono_ = new QLabel(this);
    lblChrono_->setObjectName(QStringLiteral("lblChrono"));
    lblChrono_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTextColour(lblChrono_, kRed);

    // Lies over the race clock until the start.
    cmdStart_ = new QPushButton(QStringLiteral("START"), this);
    cmdStart_->setObjectName(QStringLiteral("cmdStart"));
    cmdStart_->setDefault(true);
    cmdStart_->hide();

    txtBorstnr_ = new BibField(this);
    txtBorstnr_->setObjectName(QStringLiteral("txtBorstnr"));
    txtBorstnr_->setAlignment(Qt::AlignCenter);
    txtBorstnr_->hide();

    // A view over the recorder's own lines (set on Attach): with uniform item
    // sizes it lays out and draws what is on screen, however long the race.
    lstFinish_ = new QListView(this);
    lstFinish_->setObjectName(QStringLiteral("lstFinish"));
    lstFinish_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFinish_->setUniformItemSizes(true);
    lstFinish_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    txtTeller_ = new QLineEdit(this);
    txtTeller_->setObjectName(QStringLiteral("txtTeller"));
    txtTeller_->setAlignment(Qt::AlignCenter);
    txtTeller_->setReadOnly(true);

    CreateLabels();

    lblAuteur_ = new QLabel(ContactText(), this);
    lblAuteur_->setObjectName(QStringLiteral("lblAuteur"));
    lblAuteur_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblAuteur_->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColour(lblAuteur_, kDarkBlue);

    CreatePowerLines();
    CreateInactiveCue();
    cmdStart_->raise();

    // Only these take the focus, in this order, until the race runs
    // (KeepFocusInBibField).
    for (QWidget* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    cmdStart_->setFocusPolicy(Qt::StrongFocus);
    txtBorstnr_->setFocusPolicy(Qt::StrongFocus);
    lstFinish_->setFocusPolicy(Qt::StrongFocus);
    txtTeller_->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(cmdStart_, txtBorstnr_);
    setTabOrder(txtBorstnr_, lstFinish_);
    setTabOrder(lstFinish_, txtTeller_);

    // While the bib-number field is on show, a focus that lands anywhere else
    // in the window (set by code, or passed on by Qt when a control hides)
    // goes back to it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && now != txtBorstnr_ && isAncestorOf(now) && txtBorstnr_->isVisible()) {
            txtBorstnr_->setFocus(Qt::OtherFocusReason);
        }
    });

    oneSecondTimer_ = new QTimer(this);
    oneSecondTimer_->setObjectName(QStringLiteral("cmdKlok"));
    oneSecondTimer_->setInterval(1000);
}

void MainWindow::CreateLabels() {
    for (const LabelDesign& design : InstructionLabels()) {
        auto* label = new QLabel(QString::fromUtf8(design.text), this);
        label->setObjectName(QString::fromLatin1(design.name));
        label->setAlignment(design.alignment | Qt::AlignTop);
        label->setWordWrap(!DesignOf(design.name).sizesToText);
        if (design.red) SetTextColour(label, kRed);
        label->setVisible(design.shownAtFirst);
        labels_[design.index] = label;
    }
}

void MainWindow::CreateInactiveCue() {
    lblInactief_ = new QLabel(kInactiveText, this);
    lblInactief_->setObjectName(QStringLiteral("lblInactief"));
    lblInactief_->setAlignment(Qt::AlignCenter);
    lblInactief_->setWordWrap(true);
    lblInactief_->setAutoFillBackground(true);
    QPalette palette = lblInactief_->palette();
    palette.setColor(QPalette::Window, kRed);
    palette.setColor(QPalette::WindowText, Qt::white);
    lblInactief_->setPalette(palette);
    // A click on it reaches the window below, as anywhere else in it.
    lblInactief_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblInactief_->stackUnder(txtBorstnr_);
    lblInactief_->hide();
}

void MainWindow::CreatePowerLines() {
    // Their fonts are fitted to their widest texts (WidestText).
    lblBatterij_ = new QLabel(this);
    lblBatterij_->setObjectName(QStringLiteral("lblBatterij"));
    lblBatterij_->setAlignment(Qt::AlignRight | Qt::AlignTop);

    lblBatterijLeeg_ = new QLabel(this);
    lblBatterijLeeg_->setObjectName(QStringLiteral("lblBatterijLeeg"));
    lblBatterijLeeg_->setAlignment(Qt::AlignCenter);
    lblBatterijLeeg_->setAutoFillBackground(true);
    QPalette band = lblBatterijLeeg_->palette();
    band.setColor(QPalette::Window, kRed);
    band.setColor(QPalette::WindowText, Qt::white);
    lblBatterijLeeg_->setPalette(band);

    lblWakker_ = new QLabel(QStringLiteral("Slaapstand niet tegengehouden"), this);
    lblWakker_->setObjectName(QStringLiteral("lblWakker"));
    lblWakker_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblWakker_->setWordWrap(true);
    SetTextColour(lblWakker_, FinishLineDelegate::kWarning);

    lblSlaap_ = new QLabel(this);
    lblSlaap_->setObjectName(QStringLiteral("lblSlaap"));
    lblSlaap_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblSlaap_->setWordWrap(true);
    SetTextColour(lblSlaap_, FinishLineDelegate::kWarning);

    for (QLabel* line : {lblBatterij_, lblBatterijLeeg_, lblWakker_, lblSlaap_}) {
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->hide();
    }
}

void MainWindow::ApplyScale(double scale) {
    scale_ = scale;
    setFixedSize(Scaled(kDesignSize, scale));
    setFont(StandardFont(scale));
    for (const ControlDesign& design : WindowDesign()) {
        auto* control = findChild<QWidget*>(QString::fromLatin1(design.name), Qt::FindDirectChildrenOnly);
        control->setFont(DesignFont(design, scale));
        control->setGeometry(Scaled(design.geometry, scale));
        if (design.sizesToText) control->adjustSize();
    }
    // The cue's text stands in the place of Label4.
    const QRect band = Scaled(DesignOf("lblInactief").geometry, scale);
    const QRect text = Scaled(DesignOf("Label4").geometry, scale);
    lblInactief_->setContentsMargins(text.left() - band.left(), 0, band.right() - text.right(), 0);
    // The widest line beside the list's scroll bar, which a long race shows:
    // a font does not shrink in the design's proportion.
    const QStyle* style = lstFinish_->style();
    const int textMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lstFinish_) + 1);
    const int room = lstFinish_->width() - 2 * lstFinish_->frameWidth() -
                     style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstFinish_) - textMargins;
    lstFinish_->setFont(FittingFont(lstFinish_->font(), kWidestLine, QRect(0, 0, room, lstFinish_->height()),
                                    Qt::AlignLeft | Qt::TextSingleLine, lstFinish_));
    KeepSelectionInView();
    // Every label's text inside its box: the clocks' widest time, the
    // others' own text.
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (DesignOf(label->objectName().toStdString()).sizesToText) continue;
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        label->setFont(FittingFont(label->font(), WidestText(label), label->contentsRect(), flags, label));
    }
}

void MainWindow::KeepSelectionInView() {
    // Posted: the view first takes its new size and lays its lines out again.
    QTimer::singleShot(0, lstFinish_, [list = lstFinish_] { list->scrollTo(list->currentIndex()); });
}

QString MainWindow::WidestText(const QLabel* label) const {
    if (label == lblClock_ || label == lblChrono_) return kWidestTime;
    if (label == lblBatterij_) return BatteryText(100);
    if (label == lblBatterijLeeg_) return EmptyBatteryText(10);
    if (label == lblSlaap_) return SleptText("10:00:00", "10:00:00");
    return label->text();
}

void MainWindow::FitToScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    // At a scaling of the screen such as 150 % a frame of whole pixels is a
    // fraction of a logical one, and rounded: keep one logical pixel spare.
    const double ratio = screen->devicePixelRatio();
    if (ratio != std::round(ratio)) frame += QMargins(0, 0, 1, 1);
    const double scale = FitScale(area.size(), frame);
    if (scale != scale_) ApplyScale(scale);
    if (!isVisible()) return;
    // A window that now fits but was placed partly beyond the work area is
    // moved into it.
    const QRect framed = frameGeometry();
    if (area.contains(framed)) return;
    const int x = std::clamp(framed.x(), area.left(), std::max(area.left(), area.right() + 1 - framed.width()));
    const int y = std::clamp(framed.y(), area.top(), std::max(area.top(), area.bottom() + 1 - framed.height()));
    move(x, y);
}

void MainWindow::FollowScreen(QScreen* screen) {
    if (watchedScreen_ != nullptr) disconnect(watchedScreen_, nullptr, this, nullptr);
    watchedScreen_ = screen;
    if (screen != nullptr) connect(screen, &QScreen::availableGeometryChanged, this, [this] { FitToScreen(); });
    FitToScreen();
}

bool MainWindow::KeyboardElsewhere() const {
    const QWindow* focus = QGuiApplication::focusWindow();
    if (focus == nullptr) return true;
    // A question box of this program has it too.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == focus) return false;
    }
    return true;
}

void MainWindow::ShowWhetherActive() {
    const bool inactive =
        !ended_ && shown_ && isVisible() && recorder_ != nullptr && recorder_->RaceRunning() && KeyboardElsewhere();
    if (inactive == showsInactive_) return;
    showsInactive_ = inactive;
    lblInactief_->setVisible(inactive);
    labels_[4]->setVisible(!inactive);
    if (inactive) {
        QPalette red = txtBorstnr_->palette();
        red.setColor(QPalette::Base, kRed);
        red.setColor(QPalette::Text, Qt::white);
        txtBorstnr_->setPalette(red);
        // The taskbar entry asks for attention until the window is active.
        QApplication::alert(this);
        Run(&RaceRecorder::WindowDeactivated);
    } else {
        txtBorstnr_->setPalette(QPalette());
        Run(&RaceRecorder::WindowActivated);
    }
    if (powerWatch_ != nullptr && !ended_) powerWatch_->KeyboardElsewhere(inactive);
}

void MainWindow::WatchPower(PowerWatch& watch) { powerWatch_ = &watch; }

void MainWindow::ShowBattery(BatteryLevel level, int percent) {
    const bool band = level == BatteryLevel::Critical;
    lblBatterij_->setText(BatteryText(percent));
    SetTextColour(lblBatterij_, level == BatteryLevel::Normal ? Qt::black : FinishLineDelegate::kWarning);
    lblBatterij_->setVisible(level != BatteryLevel::Hidden && !band);
    lblBatterijLeeg_->setText(EmptyBatteryText(percent));
    lblBatterijLeeg_->setVisible(band);
    // The band lies over the whole bottom row.
    lblAuteur_->setVisible(!band);
    lblWakker_->setVisible(sleepNotPrevented_ && !band);
}

void MainWindow::ShowSleepNotPrevented(bool shown) {
    sleepNotPrevented_ = shown;
    lblWakker_->setVisible(shown && !lblBatterijLeeg_->isVisibleTo(this));
}

void MainWindow::ShowSlept(int from, int to) {
    lblSlaap_->setText(SleptText(TimeText(from), TimeText(to)));
    lblSlaap_->show();
}

void MainWindow::Ring() {
    if (bell_) {
        bell_();
    } else {
        QApplication::beep();
    }
}

void MainWindow::AskAttention() { QApplication::alert(this); }

void MainWindow::Attach(RaceRecorder& recorder, PressClock& presses) {
    recorder_ = &recorder;
    presses_ = &presses;
    QCoreApplication::instance()->installEventFilter(this);
    connect(cmdStart_, &QPushButton::clicked, this, [this] { StartPressed(); });
    connect(oneSecondTimer_, &QTimer::timeout, this, [this] {
        Run(&RaceRecorder::ClockTick);
        // A window shown without ever being given the keyboard shows it too.
        ShowWhetherActive();
        if (powerWatch_ != nullptr && shown_ && !ended_) powerWatch_->Tick();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { ShowWhetherActive(); });
    finishModel_ = new FinishListModel(recorder.List(), this);
    lstFinish_->setModel(finishModel_);
    connect(lstFinish_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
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
    connect(lstFinish_, &QAbstractItemView::clicked, this, clicked);
    connect(lstFinish_, &QAbstractItemView::doubleClicked, this, clicked);
    // A click on the empty part of the list (or a Ctrl+click on the selected
    // line) takes the highlight off the selected line, which stays selected
    // for a bib with Ctrl: show it again.
    connect(lstFinish_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndex current = lstFinish_->currentIndex();
        QItemSelectionModel* selection = lstFinish_->selectionModel();
        if (current.isValid() && !selection->isSelected(current))
            selection->select(current, QItemSelectionModel::Select);
    });
    lstFinish_->setItemDelegate(new FinishLineDelegate(recorder.List(), lstFinish_));
    txtBorstnr_->SetCommandHandler(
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
    const KeyPress press{txtBorstnr_->text().toStdString(), presses_->PressTime(timestampMs)};
    Run([command, &press](RaceRecorder& race) { RunKeyCommand(command, race, press); });
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // START is the window's default button: Enter presses it wherever the
    // focus is, while it is shown and enabled.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && cmdStart_->isVisible() && cmdStart_->isEnabled()) {
        if (presses_ != nullptr) startPress_ = presses_->PressTime(event->timestamp());
        cmdStart_->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (!watchingScreen_) {
        watchingScreen_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) { FollowScreen(screen); });
        FollowScreen(windowHandle()->screen());
    }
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
    // The window manager's frame, known once it has framed the window, and a
    // move within the screen's work area or out of it.
    if (isVisible()) FitToScreen();
}

void MainWindow::AfterShown(std::function<void()> action) {
    if (shown_) {
        action();
    } else {
        afterShown_ = std::move(action);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblClock_ && event->type() == QEvent::MouseButtonRelease) {
        Run(&RaceRecorder::RefreshTimeOfDay);
    }
    // Every input event's timestamp sharpens the moments of the presses, and
    // a press on START is kept for the click that follows it.
    if (presses_ != nullptr && event->isInputEvent()) {
        const MonotonicTime pressed = presses_->PressTime(static_cast<QInputEvent*>(event)->timestamp());
        if (watched == cmdStart_ && PressesButton(event)) startPress_ = pressed;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::ShowTimeOfDay(std::string_view text) { lblClock_->setText(LatinText(text)); }
void MainWindow::ShowRaceClock(std::string_view text) { lblChrono_->setText(LatinText(text)); }
void MainWindow::ShowRaceClockDisplay() { lblChrono_->show(); }
void MainWindow::ShowCounter(std::string_view text) { txtTeller_->setText(LatinText(text)); }
void MainWindow::ClearBibField() { txtBorstnr_->clear(); }
void MainWindow::ShowBibField() { txtBorstnr_->show(); }

void MainWindow::FocusBibField() {
    if (!txtBorstnr_->isHidden()) txtBorstnr_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::SetStartButtonShown(bool shown) { cmdStart_->setVisible(shown); }
void MainWindow::SetStartButtonEnabled(bool enabled) { cmdStart_->setEnabled(enabled); }

void MainWindow::ShowPhase(Phase phase) {
    for (const LabelDesign& design : InstructionLabels()) {
        labels_[design.index]->setVisible(ShownInPhase(design, phase));
    }
    if (phase == Phase::Running) KeepFocusInBibField();
}

void MainWindow::KeepFocusInBibField() {
    // During the race the next digits and Enter must reach the bib-number
    // field whatever the operator clicked or tabbed to: no other control
    // takes the focus (a click on a line still selects it), and the list
    // never sees a digit for its type-ahead search.
    lstFinish_->setFocusPolicy(Qt::NoFocus);
    txtTeller_->setFocusPolicy(Qt::NoFocus);
}

StartupChoice MainWindow::AskStartOrResume(const std::function<void()>& whileAsking) {
    return tavrel::AskStartOrResume(this, recorder_->RaceFolder(), [&] {
        whileAsking();
        // The window's geometry is fixed: a list read meanwhile is laid out
        // now, while the operator reads, and not again when the window shows.
        lstFinish_->doItemsLayout();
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
    lstFinish_->viewport()->update();
}

void MainWindow::SelectionSet(int index) {
    const QScopedValueRollback showing(showingListChange_, true);
    const QModelIndex row = finishModel_->index(index);
    lstFinish_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    if (index < 0) lstFinish_->clearSelection();
}

}  // namespace tavrel
