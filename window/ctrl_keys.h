#pragma once

#include <QtGlobal>

#include "window/key_commands.h"

class QEvent;
class QKeyEvent;

namespace tavrel {

// Tells the Ctrl key pressed by itself from the first key of a chord with
// Alt, so that neither AltGr nor a chord such as Ctrl+Alt+Left, Ctrl+Alt+T or
// Ctrl+Alt+Del attaches or removes a bib, whichever of its keys came first.
//
// On Windows, AltGr (the right Alt of most European keyboards) arrives as
// two key-downs queued together: the left Ctrl, then the right Alt; Qt
// reports them as they come, Key_Control without modifiers, then Key_Alt with
// Ctrl held. A chord pressed by hand has tens of milliseconds between its
// keys. So the command of a Ctrl key-down waits for what follows: an Alt or
// AltGr key-down drops it, and so does the keyboard going to another program
// (the chord was the system's), as does a key whose row of the key table
// says the Ctrl was its modifier (KeyBinding::WaitingCtrl::Dropped); a Shift
// or the Ctrl's own repeat decides nothing yet; any other input event that
// can change what the command acts on (a key, a click, a key's release, the
// Ctrl's own) runs it before that event is handled. A Ctrl pressed and let
// go attaches as it is let go.
class CtrlKeys {
public:
    // The command to run now for the key-down `press`, whose command is
    // `command` (CommandFor): that one, or None while it waits.
    KeyCommand Pressed(const QKeyEvent& press, KeyCommand command);
    // Whether a Ctrl's command waits, and the timestamp of its key-down.
    bool Waiting() const { return waiting_ != KeyCommand::None; }
    quint64 WaitingSince() const { return timestamp_; }
    // The command to run before `event`, any event that follows the key-down:
    // the one that waited, or None (nothing waits, the event drops it, or it
    // decides nothing yet).
    KeyCommand Before(const QEvent& event);

private:
    KeyCommand waiting_ = KeyCommand::None;
    quint64 timestamp_ = 0;
};

}  // namespace tavrel
