#include "window/main_window.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <cstdlib>
#include <iostream>

#include "window/bib_field.h"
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

// The instruction labels and the contact line.
struct LabelDesign {
    const char* name;
    QRect geometry;
    double points;  // 0: the default font, regular
    bool red;
    Qt::Alignment alignment;
    bool sizesToText;
    const char* text;
};

// One row per label, as laid out in the window.
// clang-format off
const LabelDesign kLabels[] = {
    {"Label0", {0, 608, 154, 20}, 12, false, Qt::AlignRight, true, "aantal aankomsten"},
    {"Label1", {320, 8, 117, 41}, 8.25, true, Qt::AlignHCenter, false,
     "Klik op de knop of druk op <ENTER> bij het startsein."},
    {"Label2", {272, 112, 163, 41}, 8.25, false, Qt::AlignHCenter, false,
     "SYNCHRONISATIE van TIJDEN en BORSTNUMMERS"},
    {"Label3", {272, 216, 163, 65}, 0, false, Qt::AlignHCenter, false,
     "Je kan het borstnummer ook ingeven naast eerder opgenomen tijden. Selecteer een tijd, tik het bijhorend "
     "borstnummer in en sluit af met <Ctrl>."},
    {"Label4", {240, 64, 195, 33}, 8.25, true, Qt::AlignHCenter, false,
     "Bij iedere overschrijding van de aankomstlijn: druk op ENTER."},
    {"Label5", {272, 520, 161, 113}, 0, false, Qt::AlignLeft, false,
     "LET OP: het is aan te raden om regelmatig te verifiëren of de officials ondertussen op papier evenveel "
     "borstnummers hebben genoteerd als het aantal tijden met dit programma. Dit zal je helpen om later "
     "eventuele fouten te herstellen. Neem nota !"},
    {"Label6", {272, 152, 163, 57}, 0, false, Qt::AlignHCenter, false,
     "Tik het borstnummer in van de atleet die gaat aankomen en druk ENTER op het moment dat hij de "
     "aankomstlijn overschrijdt."},
    {"Label7", {272, 288, 163, 57}, 0, false, Qt::AlignHCenter, false,
     "Het ingeven van nieuwe aankomsttijden met ENTER-toets   (of borstnr gevolgd met ENTER) kan onmiddellijk "
     "doorgaan."},
    {"Label8", {272, 368, 163, 41}, 0, false, Qt::AlignHCenter, false,
     "Correcties: voer deze enkel uit als je heel zeker bent. Selecteer steeds de juiste regel !"},
    {"Label9", {272, 416, 163, 73}, 0, false, Qt::AlignHCenter, false,
     "Verwijder de regel : DELETE.  Verwijder borstnummer : <Ctrl>.  Voeg regel tussen : INSERT.      (De "
     "tussengevoegde tijd 9:59:59 kan pas later gewijzigd worden.)"},
};
// clang-format on

QString FromRace(std::string_view text) {
    // Finish lines are ASCII; Latin-1 shows any odd byte of a hand-edited file as it is.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MainWindow::MainWindow(Clock& clock, FileSystem& fs, std::string appDir, QWidget* parent)
    : QWidget(parent), recorder_(*this, clock, fs, std::move(appDir)), exitProgram_([](int code) {
          std::cerr.flush();
          // Every change is on disk already; nothing is left to write.
          std::_Exit(code);
      }) {
    setObjectName(QStringLiteral("frmTavrel"));
    setWindowTitle(QStringLiteral("Tavrel voor verwerking van uitslagen"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(DefaultFont());
    CreateControls();
    ConnectEvents();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
    lblClock_ = new QLabel(this);
    lblClock_->setObjectName(QStringLiteral("lblClock"));
    lblClock_->setGeometry(8, 8, 148, 49);
    lblClock_->setFont(DesignFont(QStringLiteral("Courier New"), 24));
    lblClock_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetTextColour(lblClock_, Qt::black);
    lblClock_->installEventFilter(this);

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

    lstFinish_ = new QListWidget(this);
    lstFinish_->setObjectName(QStringLiteral("lstFinish"));
    lstFinish_->setGeometry(48, 112, 217, 484);
    lstFinish_->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13.5));
    lstFinish_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFinish_->setUniformItemSizes(true);

    txtTeller_ = new QLineEdit(this);
    txtTeller_->setObjectName(QStringLiteral("txtTeller"));
    txtTeller_->setGeometry(160, 600, 105, 33);
    txtTeller_->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 13.5));
    txtTeller_->setAlignment(Qt::AlignCenter);
    txtTeller_->setReadOnly(true);

    for (const LabelDesign& design : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(design.text), this);
        label->setObjectName(QString::fromLatin1(design.name));
        label->setGeometry(design.geometry);
        label->setFont(design.points > 0 ? DesignFont(QStringLiteral("MS Sans Serif"), design.points) : DefaultFont());
        label->setAlignment(design.alignment | Qt::AlignTop);
        label->setWordWrap(!design.sizesToText);
        if (design.red) SetTextColour(label, kRed);
        if (design.sizesToText) label->adjustSize();
        labels_[design.name[5] - '0'] = label;
    }
    for (int i = 1; i <= 9; ++i) labels_[i]->setVisible(i == 5);

    lblAuteur_ = new QLabel(QStringLiteral("contact: tavrel@example.org"), this);
    lblAuteur_->setObjectName(QStringLiteral("lblAuteur"));
    lblAuteur_->move(142, 640);
    lblAuteur_->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 9.75));
    lblAuteur_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblAuteur_->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColour(lblAuteur_, kDarkBlue);
    lblAuteur_->adjustSize();

    cmdStart_->raise();

    // Only these take the focus, in this order.
    for (QWidget* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    cmdStart_->setFocusPolicy(Qt::StrongFocus);
    txtBorstnr_->setFocusPolicy(Qt::StrongFocus);
    lstFinish_->setFocusPolicy(Qt::StrongFocus);
    txtTeller_->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(cmdStart_, txtBorstnr_);
    setTabOrder(txtBorstnr_, lstFinish_);
    setTabOrder(lstFinish_, txtTeller_);

    cmdKlok_ = new QTimer(this);
    cmdKlok_->setObjectName(QStringLiteral("cmdKlok"));
    cmdKlok_->setInterval(1000);
}

void MainWindow::ConnectEvents() {
    connect(cmdStart_, &QPushButton::clicked, this, [this] { Run([this] { recorder_.StartRace(); }); });
    connect(cmdKlok_, &QTimer::timeout, this, [this] { Run([this] { recorder_.ClockTick(); }); });
    connect(lstFinish_, &QListWidget::currentRowChanged, this,
            [this](int row) { Run([this, row] { recorder_.LineClicked(row); }); });
    // A click on the line already selected hands the focus back as well.
    connect(lstFinish_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = lstFinish_->row(item);
        Run([this, row] { recorder_.LineClicked(row); });
    });
    txtBorstnr_->SetKeyDownHandler([this](const KeyDown& key) { OnKeyDown(key); });
    cmdKlok_->start();
}

void MainWindow::PrepareRace() {
    Run([this] { recorder_.PrepareRace(); });
}

void MainWindow::Run(const std::function<void()>& operation) {
    if (ended_) return;
    try {
        operation();
    } catch (const std::exception& error) {
        ended_ = true;
        cmdKlok_->stop();
        std::cerr << "tavrel: " << error.what() << std::endl;
        ShowFatalError(this, QString::fromUtf8(error.what()));
        exitProgram_(1);
    }
}

void MainWindow::OnKeyDown(const KeyDown& key) {
    switch (CommandFor(key)) {
        case KeyCommand::None: return;
        case KeyCommand::DeleteLine: return Run([this] { recorder_.DeleteLine(); });
        case KeyCommand::InsertPlaceholder: return Run([this] { recorder_.InsertPlaceholder(); });
        case KeyCommand::SelectPrevious: return Run([this] { recorder_.SelectPrevious(); });
        case KeyCommand::SelectNext: return Run([this] { recorder_.SelectNext(); });
        case KeyCommand::AttachBib: return Run([this] { recorder_.AttachBib(txtBorstnr_->text().toStdString()); });
        case KeyCommand::RecordFinish:
            return Run([this] { recorder_.RecordFinish(txtBorstnr_->text().toStdString()); });
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // START is the window's default button: Enter presses it wherever the
    // focus is, while it is shown and enabled.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && cmdStart_->isVisible() && cmdStart_->isEnabled()) {
        cmdStart_->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblClock_ && event->type() == QEvent::MouseButtonRelease) {
        Run([this] { recorder_.ClockClicked(); });
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::ShowTimeOfDay(std::string_view text) { lblClock_->setText(FromRace(text)); }
void MainWindow::ShowRaceClock(std::string_view text) { lblChrono_->setText(FromRace(text)); }
void MainWindow::ShowRaceClockDisplay() { lblChrono_->show(); }
void MainWindow::ShowCounter(std::string_view text) { txtTeller_->setText(FromRace(text)); }
void MainWindow::ClearBibField() { txtBorstnr_->clear(); }
void MainWindow::ShowBibField() { txtBorstnr_->show(); }

void MainWindow::FocusBibField() {
    if (!txtBorstnr_->isHidden()) txtBorstnr_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::SetStartButtonShown(bool shown) { cmdStart_->setVisible(shown); }
void MainWindow::SetStartButtonEnabled(bool enabled) { cmdStart_->setEnabled(enabled); }

void MainWindow::ShowPhase(Phase phase) {
    const bool running = phase == Phase::Running;
    labels_[1]->setVisible(!running);
    for (int i = 2; i <= 9; ++i) labels_[i]->setVisible(running);
}

Answer MainWindow::ConfirmBox(std::string_view text, std::string_view title, Buttons buttons, Icon icon) {
    return tavrel::ConfirmBox(this, text, title, buttons, icon);
}

void MainWindow::LineInserted(int index, std::string_view text) {
    const QSignalBlocker blocker(lstFinish_);
    lstFinish_->insertItem(index, FromRace(text));
}

void MainWindow::LineRemoved(int index) {
    const QSignalBlocker blocker(lstFinish_);
    delete lstFinish_->takeItem(index);
}

void MainWindow::LineReplaced(int index, std::string_view text) {
    const QSignalBlocker blocker(lstFinish_);
    lstFinish_->item(index)->setText(FromRace(text));
}

void MainWindow::SelectionSet(int index) {
    const QSignalBlocker blocker(lstFinish_);
    lstFinish_->setCurrentRow(index);
    if (index < 0) lstFinish_->clearSelection();
}

}  // namespace tavrel
