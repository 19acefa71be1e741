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
#include <QShowEvent>
#include <QTimer>

#include <utility>

#include "window/bib_field.h"
#include "window/finish_line_delegate.h"
#include "window/finish_list_model.h"
#include "window/message_boxes.h"

namespace tavrel {

namespace {

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kDarkBlue(0x00, 0x00, 0xC0);

QFont DesignFont(const QString& family, double points, bool bold = true) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The window's standard font, for the labels without a font of their own:
// at 7.5 pt every instruction text fits its label, wrapped.
QFont DefaultFont() { return DesignFont(QStringLiteral("MS Sans Serif"), 7.5, false); }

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
    setFixedSize(kClientWidth, kClientHeight);
    setFont(DefaultFont());
    CreateControls();
}

MainWindow::~MainWindow() {
    // The controls are destroyed after this: none of their signals may reach
    // the recorder then, which may already be gone.
    for (QObject* child : children()) child->disconnect(this);
}

void MainWindow::CreateControls() {
    lblClock_ = new QLabel(this);
    lblClock_->setObjectName(QStringLiteral("lblClock"));
    lblClock_->setGeometry(8, 8, 148, 49);
    lblClock_->setFont(DesignFont(QStringLiteral("Courier New"), 24));
    lblClock_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTextColour(lblClock_, Qt::black);

    lblChrono_ = new QLabel(this);
    lblChrono_->setObjectName(QStringLiteral("lblChrono"));
    lblChrono_->setGeometry(160, 8, 164, 49);
    lblChrono_->setFont(DesignFont(QStringLiteral("Courier New"), 24));
    lblChrono_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTextColour(lblChrono_, kRed);

    // Lies over the race clock until the start.
    cmdStart_ = new QPushButton(QStringLiteral("START"), this);
    cmdStart_->setObjectName(QStringLiteral("cmdStart"));
    cmdStart_->setGeometry(192, 8, 121, 49);
    cmdStart_->setFont(DesignFont(QStringLiteral("Arial"), 12));
    cmdStart_->setDefault(true);
    cmdStart_->hide();

    txtBorstnr_ = new BibField(this);
    txtBorstnr_->setObjectName(QStringLiteral("txtBorstnr"));
    txtBorstnr_->setGeometry(96, 64, 121, 41);
    txtBorstnr_->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13.5));
    txtBorstnr_->setAlignment(Qt::AlignCenter);
    txtBorstnr_->hide();

    // A view over the recorder's own lines (set on Attach): with uniform item
    // sizes it lays out and draws what is on screen, however long the race.
    lstFinish_ = new QListView(this);
    lstFinish_->setObjectName(QStringLiteral("lstFinish"));
    lstFinish_->setGeometry(48, 112, 217, 484);
    lstFinish_->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13.5));
    lstFinish_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFinish_->setUniformItemSizes(true);
    lstFinish_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    txtTeller_ = new QLineEdit(this);
    txtTeller_->setObjectName(QStringLiteral("txtTeller"));
    txtTeller_->setGeometry(160, 600, 105, 33);
    txtTeller_->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13.5));
    txtTeller_->setAlignment(Qt::AlignCenter);
    txtTeller_->setReadOnly(true);

    CreateLabels();

    lblAuteur_ = new QLabel(ContactText(), this);
    lblAuteur_->setObjectName(QStringLiteral("lblAuteur"));
    lblAuteur_->move(142, 640);
    lblAuteur_->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 9.75));
    lblAuteur_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblAuteur_->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColour(lblAuteur_, kDarkBlue);
    lblAuteur_->adjustSize();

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
        label->setGeometry(design.geometry);
        label->setFont(design.points > 0 ? DesignFont(QStringLiteral("MS Sans Serif"), design.points) : DefaultFont());
        label->setAlignment(design.alignment | Qt::AlignTop);
        label->setWordWrap(!design.sizesToText);
        if (design.red) SetTextColour(label, kRed);
        if (design.sizesToText) label->adjustSize();
        label->setVisible(design.shownAtFirst);
        labels_[design.index] = label;
    }
}

void MainWindow::Attach(RaceRecorder& recorder, PressClock& presses) {
    recorder_ = &recorder;
    presses_ = &presses;
    QCoreApplication::instance()->installEventFilter(this);
    connect(cmdStart_, &QPushButton::clicked, this, [this] { StartPressed(); });
    connect(oneSecondTimer_, &QTimer::timeout, this, [this] { Run(&RaceRecorder::ClockTick); });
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
    const MonotonicTime pressed = presses_->PressTime(timestampMs);
    const std::string bib = txtBorstnr_->text().toStdString();
    switch (command) {
        case KeyCommand::None: return;
        case KeyCommand::DeleteLine: return Run(&RaceRecorder::DeleteLine);
        case KeyCommand::InsertPlaceholder: return Run(&RaceRecorder::InsertPlaceholder);
        case KeyCommand::SelectPrevious: return Run(&RaceRecorder::SelectPrevious);
        case KeyCommand::SelectNext: return Run(&RaceRecorder::SelectNext);
        case KeyCommand::AttachBib: return Run([&bib](RaceRecorder& race) { race.AttachBib(bib); });
        case KeyCommand::RecordFinish:
            return Run([&bib, pressed](RaceRecorder& race) { race.RecordFinish(bib, pressed); });
    }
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
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    // Posted: it runs once show() has put the window on the screen.
    if (afterShown_) {
        QTimer::singleShot(0, this, [this, action = std::exchange(afterShown_, nullptr)] {
            Run([&action](RaceRecorder&) { action(); });
        });
    }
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
