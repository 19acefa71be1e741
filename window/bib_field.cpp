#include "window/bib_field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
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

BibField::BibField(QWidget* parent) : BibField(HeldKeys::ThisDisplay(), parent) {}

BibField::BibField(HeldKeys::Repeats repeats, QWidget* parent) : QLineEdit(parent), heldKeys_(repeats) {
    setValidator(new DigitsOnly(this));
    // A line edit's menu (Undo, Cut, Paste, ...) would take every key that
    // follows, the next runners' Enter too.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Sees every event first: what follows a waiting Ctrl, and the keys that
    // go to another control or a question box while a key is held.
    qApp->installEventFilter(this);
}

bool BibField::Run(KeyCommand command, std::uint64_t timestampMs) {
    if (!runCommand_ || command == KeyCommand::None) return true;
    // A command may open a question box and so run a nested event loop.
    const QPointer<BibField> alive(this);
    runCommand_(command, timestampMs);
    return !alive.isNull();
}

bool BibField::eventFilter(QObject* watched, QEvent* event) {
    if (ctrlKeys_.Waiting()) {
        const std::uint64_t since = ctrlKeys_.WaitingSince();
        const KeyCommand waited = ctrlKeys_.Before(*event);
        if (!Run(waited, since)) return true;
    }
    // A key event reaches the program's window first, then the control with
    // the focus: this field notes its own.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && watched->isWindowType() && QApplication::focusWidget() != this) {
        const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
        if (event->type() == QEvent::KeyPress) {
            heldKeys_.Pressed(keyEvent);
        } else {
            heldKeys_.Released(keyEvent);
        }
    }
    // Once the keyboard has moved between windows, a key's release may have
    // gone to none of them: a press that follows is a press. (A key held from
    // a question box into the field then counts once more: a line too many
    // is seen and deleted, a press taken for a repeat is a runner lost.)
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate || type == QEvent::ApplicationDeactivate) {
        heldKeys_.Forget();
    }
    return QLineEdit::eventFilter(watched, event);
}

void BibField::keyPressEvent(QKeyEvent* event) {
    const KeyBinding* binding = BindingFor(KeyPlace::BibField, event->key(), event->modifiers());
    const bool repeat = heldKeys_.Pressed(*event);
    const KeyCommand command =
        binding == nullptr || (repeat && !binding->repeats) ? KeyCommand::None : binding->command;
    if (!Run(ctrlKeys_.Pressed(*event, command), event->timestamp())) return;
    if (binding != nullptr && !binding->fieldToo) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // With AltGr (Alt and Ctrl on Windows) a digit key types a character of
    // its own, which the filter below refuses.
    const bool altOrAltGr = modifiers.testAnyFlags(Qt::AltModifier | Qt::GroupSwitchModifier);
    const char16_t digit = DigitOf(*event);
    if (digit != 0 && !altOrAltGr) {
        insert(QString(QChar(digit)));
        event->accept();
        return;
    }
    // Keypad Delete is its ".", which a bib number does not hold.
    if ((modifiers & Qt::KeypadModifier) && event->key() == Qt::Key_Delete) {
        event->accept();
        return;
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

char16_t BibField::DigitOf(const QKeyEvent& event) const {
    const int key = event.key();
    const char16_t named = key >= Qt::Key_0 && key <= Qt::Key_9 ? char16_t(u'0' + (key - Qt::Key_0)) : 0;
    if (event.modifiers() & Qt::KeypadModifier) {
        const char16_t digit = KeypadDigit(key, event.modifiers());
        return digit != 0 ? digit : named;
    }
    const char16_t digit = TopRowDigit(event.nativeScanCode(), scanCodes_);
    // Else the digit Qt names: a digit key elsewhere, or an event of no scan code.
    return digit != 0 ? digit : named;
}

void BibField::keyReleaseEvent(QKeyEvent* event) {
    heldKeys_.Released(*event);
    QLineEdit::keyReleaseEvent(event);
}

}  // namespace tavrel
