#include "window/message_boxes.h"

#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
// Where the operator finds the result, below the question; the folder on a
// line of its own, where it reads whole.
const QString kRaceFolderLine = QStringLiteral("De wedstrijdbestanden staan in:\n");
const QString kDeleteQuestion = QStringLiteral("Deze lijn verwijderen ?");
const QString kInsertQuestion = QStringLiteral("Hier een tijd tussen ?");

enum class Buttons { OkCancel, YesNo };

// The question being asked, while it is.
QPointer<QWidget> asked;

// Hands the memory the program has freed back to the system, where glibc
// would keep it: it returns only the free top of its heap by itself, and the
// many small blocks a burst of work leaves behind stay counted against the
// program otherwise. Well under a millisecond for this program's heap.
// Windows' heap gives back large free blocks by itself.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

// Runs an action once, from the event loop, after the first paint of the
// widget it watches: the widget is then on screen, so the action delays no
// more than the handling of what comes next.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget* watched, std::function<void()> action) : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && action_) {
            watched->removeEventFilter(this);
            // Posted: the paint is shown before the action runs.
            QTimer::singleShot(0, this, std::exchange(action_, nullptr));
        }
        return false;
    }

private:
    std::function<void()> action_;
};

// True when the first, default button was pressed. `whileAsking` (if any)
// runs once the box is on screen.
bool Ask(QWidget* parent, const QString& text, Buttons buttons, QMessageBox::Icon icon,
         const std::function<void()>& whileAsking = {}) {
    QMessageBox box(icon, kTitle, text, QMessageBox::NoButton, parent);
    // The question icon's first look-up reads the desktop's icon theme,
    // which leaves most of a megabyte in small freed blocks, and the work
    // before the question leaves its own: the operator reads the question
    // now, the moment to hand them back.
    ReturnFreedMemory();
    box.setTextFormat(Qt::PlainText);
    const bool okCancel = buttons == Buttons::OkCancel;
    QPushButton* first = box.addButton(okCancel ? QStringLiteral("OK") : QStringLiteral("Ja"),
                                       okCancel ? QMessageBox::AcceptRole : QMessageBox::YesRole);
    QPushButton* second = box.addButton(okCancel ? QStringLiteral("Annuleren") : QStringLiteral("Nee"),
                                        okCancel ? QMessageBox::RejectRole : QMessageBox::NoRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    // Owned by the box: gone with it, and so is its action if still waiting.
    if (whileAsking) new AfterFirstPaint(&box, whileAsking);
    const QScopedValueRollback<QPointer<QWidget>> asking(asked, &box);
    box.exec();
    return box.clickedButton() == first;
}

}  // namespace

StartupChoice AskStartOrResume(QWidget* parent, const std::string& raceFolder,
                               const std::function<void()>& whileAsking) {
    const QString text =
        kStartupQuestion + QStringLiteral("\n\n") + kRaceFolderLine + QString::fromStdString(raceFolder);
    return Ask(parent, text, Buttons::OkCancel, QMessageBox::NoIcon, whileAsking) ? StartupChoice::NewRace
                                                                                  : StartupChoice::Resume;
}

bool ConfirmDelete(QWidget* parent) { return Ask(parent, kDeleteQuestion, Buttons::YesNo, QMessageBox::Question); }

bool ConfirmInsert(QWidget* parent) { return Ask(parent, kInsertQuestion, Buttons::YesNo, QMessageBox::Question); }

const QWidget* QuestionAsked() { return asked; }

}  // namespace tavrel
