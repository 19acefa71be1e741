#include "window/bib_field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace tavrel {

namespace {

// Any text of the digits 0 to 9 only, the empty text too. Checked by hand:
// a regular expression would be compiled at the first digit typed, and that
// brings in a third of a megabyte of the expression engine's code.
class DigitsOnly final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*position*/) const override {
        const bool digits = std::all_of(input.cbegin(), input.cend(),
                                        [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; });
        return digits ? Acceptable : Invalid;
    }
};

}  // namespace

BibField::BibField(QWidget* parent) : QLineEdit(parent) { setValidator(new DigitsOnly(this)); }

bool BibField::Run(KeyCommand command, std::uint64_t timestampMs) {
    if (!runCommand_ || command == KeyCommand::None) return true;
    // A command may open a question box and so run a nested event loop.
    const QPointer<BibField> alive(this);
    runCommand_(command, timestampMs);
    return !alive.isNull();
}

void BibField::RunWaited(KeyCommand command) {
    if (!ctrlKeys_.Waiting()) qApp->removeEventFilter(this);
    Run(command, ctrlKeys_.WaitingSince());
}

bool BibField::eventFilter(QObject* watched, QEvent* event) {
    if (event->isInputEvent()) RunWaited(ctrlKeys_.Before(*event));
    return QLineEdit::eventFilter(watched, event);
}

void BibField::keyPressEvent(QKeyEvent* event) {
    const bool waited = ctrlKeys_.Waiting();
    const KeyCommand command =
        ctrlKeys_.Pressed(*event, CommandFor(event->key(), event->modifiers(), heldKeys_.IsRepeat(*event)));
    if (ctrlKeys_.Waiting() && !waited) {
        // Whatever input comes next decides, or the end of what is queued now.
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] { RunWaited(ctrlKeys_.Settle()); });
    }
    if (!Run(command, event->timestamp())) return;
    if (event->modifiers() & Qt::KeypadModifier) {
        const char16_t digit = KeypadDigit(event->key(), event->modifiers());
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (digit != 0 && plain) {
            insert(QString(QChar(digit)));
            event->accept();
            return;
        }
        // Keypad Delete is its ".", which a bib number does not hold.
        if (event->key() == Qt::Key_Delete) {
            event->accept();
            return;
        }
    }
    // A key that types a character is filtered; editing keys (Delete, the
    // arrows, Home, End) keep the field's own handling.
    const QString text = event->text();
    const bool typesCharacter = text.size() == 1 && event->key() != Qt::Key_Delete;
    if (typesCharacter && !FilterBibChar(text.at(0).unicode())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void BibField::keyReleaseEvent(QKeyEvent* event) {
    heldKeys_.Released(*event);
    QLineEdit::keyReleaseEvent(event);
}

}  // namespace tavrel
