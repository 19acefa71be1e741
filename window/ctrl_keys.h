#pragma once

#include <QtGlobal>

#include "window/key_commands.h"

class QEvent;
class QKeyEvent;

namespace tavrel {

// Tells a press of the Ctrl key from the Ctrl that Windows sends ahead of
// AltGr, so that AltGr never attaches a bib.
//
// On Windows, AltGr (the right Alt of most European keyboards) arrives as
// two key-downs queued together: the left Ctrl, then the right Alt. Qt
// reports them as they come, Key_Control without modifiers, then Key_Alt with
// Ctrl held, each stamped with the moment Qt reads it. The first alone is the
// Ctrl key by itself. So there the command of a Ctrl key-down waits for what
// follows: an Alt key-down makes the two AltGr (or Ctrl and Alt pressed as
// one, which runs nothing either), and the command is dropped; any other
// input event that can change what the command acts on (a key, a click, the
// Ctrl's release), or the end of the events queued with the Ctrl, runs it
// before that event is handled. Elsewhere AltGr is a key of its own, and a
// Ctrl's command runs at its key-down.
class CtrlKeys {
public:
    enum class AltGr {
        CtrlThenAlt,  // Windows
        OwnKey,       // X11: the key AltGr (ISO_Level3_Shift)
    };

    // The rule of the system this program is built for, chosen when it is
    // built (as HeldKeys::kThisSystem), so that the window tests run it.
#ifdef Q_OS_WIN
    static constexpr AltGr kThisSystem = AltGr::CtrlThenAlt;
#else
    static constexpr AltGr kThisSystem = AltGr::OwnKey;
#endif

    explicit CtrlKeys(AltGr altGr) : altGr_(altGr) {}

    // The command to run now for the key-down `press`, whose command is
    // `command` (CommandFor): that one, or None while it waits.
    KeyCommand Pressed(const QKeyEvent& press, KeyCommand command);
    // Whether a Ctrl's command waits, and the timestamp of its key-down.
    bool Waiting() const { return waiting_ != KeyCommand::None; }
    quint64 WaitingSince() const { return timestamp_; }
    // The command to run before `event`, an event that follows the key-down:
    // the one that waited, or None (nothing waits, the event is AltGr's Alt,
    // or the event decides nothing yet).
    KeyCommand Before(const QEvent& event);
    // Once the events queued with the Ctrl are handled: the command that
    // waited, if any.
    KeyCommand Settle();

private:
    AltGr altGr_;
    KeyCommand waiting_ = KeyCommand::None;
    quint64 timestamp_ = 0;
};

}  // namespace tavrel
