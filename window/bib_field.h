#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>

#include "window/ctrl_keys.h"
#include "window/held_keys.h"
#include "window/key_commands.h"

namespace tavrel {

// The bib-number field: holds digits only, however text arrives (typing,
// paste, drop), and runs the command of every key-down before the field's
// own handling of the key, which the key's row may leave out
// (KeyBinding::fieldToo); a Ctrl's waits for what follows, as CtrlKeys
// tells, and runs before that. A held key repeats as HeldKeys tells, by the
// rule it is given (by default the display's), and keys that go to another
// control of the program meanwhile count for it as well.
//
// A digit key types its digit with or without Shift and with Ctrl held (a
// digit rolled over a Ctrl still down once the Ctrl's command ran), but not
// with Alt or AltGr: the keys of the main block's top row by their place
// (TopRowDigit, by the scan-code rule it is given, by default this
// system's), whatever the layout; the numeric keypad whatever NumLock
// says, its "." typing nothing. Neither it nor the list opens a context
// menu.
class BibField final : public QLineEdit {
public:
    explicit BibField(QWidget* parent = nullptr);
    BibField(HeldKeys::Repeats repeats, QWidget* parent);

    // Called with the command of each key-down that has one (CommandFor) and
    // the event's timestamp (QInputEvent::timestamp()), before the field
    // handles the key, or for a Ctrl that waits, before what follows it.
    using CommandHandler = std::function<void(KeyCommand, std::uint64_t timestampMs)>;
    void SetCommandHandler(CommandHandler handler) { runCommand_ = std::move(handler); }

    // From now on, held keys are told by `repeats`.
    void SetRepeatRule(HeldKeys::Repeats repeats) { heldKeys_ = HeldKeys(repeats); }
    HeldKeys::Repeats RepeatRule() const { return heldKeys_.Rule(); }

    // From now on, the top row's keys are told by `codes`.
    void SetScanCodeRule(ScanCodes codes) { scanCodes_ = codes; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The digit the key of `event` types, or 0 (see the class).
    char16_t DigitOf(const QKeyEvent& event) const;
    // Runs `command` (None: nothing); false when that ended the field.
    bool Run(KeyCommand command, std::uint64_t timestampMs);

    CommandHandler runCommand_;
    HeldKeys heldKeys_;
    CtrlKeys ctrlKeys_;
    ScanCodes scanCodes_ = kThisSystemsScanCodes;
};

}  // namespace tavrel
