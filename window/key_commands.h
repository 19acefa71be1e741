#pragma once

#include <Qt>
#include <QtGlobal>

#include <span>
#include <string>

#include "race/clock.h"

namespace tavrel {

class RaceRecorder;

// The window's keyboard commands.
enum class KeyCommand {
    None,
    DeleteLine,
    InsertPlaceholder,
    SelectPrevious,
    SelectNext,
    AttachBib,
    RecordFinish,
    StartRace,
};

// What a command is run with: the bib-number field's text and the moment of
// the key-down on the recorder's monotonic clock.
struct KeyPress {
    std::string bib;
    MonotonicTime pressed;
};

// Where a key runs its command: in the bib-number field, or anywhere in the
// window while START is shown and enabled (before the race).
enum class KeyPlace { BibField, WhileStartShown };

// One row of the key table: a key, the command it runs, and everything the
// window does about that key. A key command is its row and nothing else.
struct KeyBinding {
    // Which of Ctrl and Alt must be held during the key-down, the key itself
    // counting as held in its own key-down; Shift never counts: on an AZERTY
    // keyboard the digits are typed with Shift, which may still be down
    // when Ctrl goes down.
    enum class Held { Any, CtrlNotAlt, NotCtrlNotAlt };
    // What the command of a Ctrl key-down that waits (CtrlKeys) does when
    // this key goes down meanwhile: it runs first, or the Ctrl was this
    // key's modifier and runs nothing.
    enum class WaitingCtrl { RunsFirst, Dropped };

    KeyPlace place;
    Qt::Key key;
    Held held;
    // Whether the numeric keypad's key of this name runs it too. Keypad 0
    // and "." with NumLock off are Insert and Delete: a question whose
    // default the next runner's Enter would confirm.
    bool keypad;
    // Whether a held key runs it again with each repeat (HeldKeys).
    bool repeats;
    WaitingCtrl waitingCtrl;
    // Whether the bib-number field handles the key as well, after the
    // command, as a line edit does.
    bool fieldToo;
    // Whether the command changes or removes a line already in the list.
    // Such a line is not unconfirmed again at a later start: the journal's
    // reader of the unconfirmed line must count the command's journal line
    // as a correction (journal::LastUnconfirmed).
    bool corrects;
    KeyCommand command;
    void (*run)(RaceRecorder&, const KeyPress&);
};

// Every key command once per key, in no order that matters.
std::span<const KeyBinding> KeyBindings();

// The row of a key-down in `place` with `modifiers` held, or nullptr when the
// key runs nothing there. Of the modifiers only Ctrl and Alt count, and the
// keypad's; Shift changes nothing.
const KeyBinding* BindingFor(KeyPlace place, int qtKey, Qt::KeyboardModifiers modifiers);

// The command a key-down in `place` runs: its row's, or None where it has no
// row or repeats a held key of a row that does not repeat.
KeyCommand CommandFor(KeyPlace place, int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat);
// In the bib-number field.
inline KeyCommand CommandFor(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    return CommandFor(KeyPlace::BibField, qtKey, modifiers, autoRepeat);
}

// Runs `command`'s operation of the recorder; None runs nothing.
void RunKeyCommand(KeyCommand command, RaceRecorder& race, const KeyPress& press);

// The digit a key of the numeric keypad types when NumLock is off, so that
// the keypad always types digits: with NumLock off it sends Insert, End,
// Down, PageDown, Left, Clear (the 5), Right, Home, Up and PageUp, which
// stand for 0 to 9. 0 for any other key, keypad Delete (its ".") included.
char16_t KeypadDigit(int qtKey, Qt::KeyboardModifiers modifiers);

// How a system numbers the keys of the main block's top row, 1 to 9 and 0
// (QKeyEvent::nativeScanCode()): X11's keycodes 10 to 19 (Wayland's too),
// Windows' scan codes 0x02 to 0x0B.
enum class ScanCodes { X11, Windows };
#ifdef Q_OS_WIN
inline constexpr ScanCodes kThisSystemsScanCodes = ScanCodes::Windows;
#else
inline constexpr ScanCodes kThisSystemsScanCodes = ScanCodes::X11;
#endif

// The digit of the top-row key of `nativeScanCode` in `codes`, by the key's
// place alone, whatever the layout (an AZERTY keyboard types & é " ' ( § è
// ! ç à there without Shift) and whether Shift is held; 0 for any other key.
char16_t TopRowDigit(quint32 nativeScanCode, ScanCodes codes);

// Whether a typed character may enter the field: the digits and Backspace.
bool FilterBibChar(char16_t character);

}  // namespace tavrel
