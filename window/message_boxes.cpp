#include "window/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace tavrel {

namespace {

const QString kTitle = QStringLiteral("Opgelet");

// The second line of the start-up question begins with three spaces; four
// stand between "start" and "<Annuleren>".
const QString kStartupQuestion = QStringLiteral(
    "moet de start van de wedstrijd nog gegeven worden,\n"
    "   of is dit een heropstart nadat de start reeds eerder was gegeven...\n"
    "\n"
    "klik <OK> voor start    <Annuleren> voor verdergaan met eerdere start ?");
const QString kDeleteQuestion = QStringLiteral("Deze lijn verwijderen ?");
const QString kInsertQuestion = QStringLiteral("Hier een tijd tussen ?");

enum class Buttons { OkCancel, YesNo };

// True when the first, default button was pressed.
bool Ask(QWidget* parent, const QString& text, Buttons buttons, QMessageBox::Icon icon) {
    QMessageBox box(icon, kTitle, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    const bool okCancel = buttons == Buttons::OkCancel;
    QPushButton* first = box.addButton(okCancel ? QStringLiteral("OK") : QStringLiteral("Ja"),
                                       okCancel ? QMessageBox::AcceptRole : QMessageBox::YesRole);
    QPushButton* second = box.addButton(okCancel ? QStringLiteral("Annuleren") : QStringLiteral("Nee"),
                                        okCancel ? QMessageBox::RejectRole : QMessageBox::NoRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    box.exec();
    return box.clickedButton() == first;
}

}  // namespace

StartupChoice AskStartOrResume(QWidget* parent) {
    return Ask(parent, kStartupQuestion, Buttons::OkCancel, QMessageBox::NoIcon) ? StartupChoice::NewRace
                                                                                 : StartupChoice::Resume;
}

bool ConfirmDelete(QWidget* parent) { return Ask(parent, kDeleteQuestion, Buttons::YesNo, QMessageBox::Question); }

bool ConfirmInsert(QWidget* parent) { return Ask(parent, kInsertQuestion, Buttons::YesNo, QMessageBox::Question); }

}  // namespace tavrel
