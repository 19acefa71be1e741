#pragma once

#include <Qt>

#include <string>

#include "race/clock.h"

namespace tavrel {

class RaceRecorder;

// The keyboard commands of the bib-number field.
enum class KeyCommand { None, DeleteLine, InsertPlaceholder, SelectPrevious, SelectNext, AttachBib, RecordFinish };

// The command a key-down of the bib-number field runs. Of the modifiers only
// Ctrl and Alt count, and a modifier key counts as held in its own key-down,
// as Ctrl by itself is; Shift changes nothing.
//   Delete, Insert, Up, Down             whatever the modifiers
//   the Ctrl key, Ctrl held and Alt not  AttachBib
//   Enter (either), unless Ctrl is held and Alt not
// These are the keys of the main block: a key of the numeric keypad runs
// nothing but its Enter, whatever NumLock says (see KeypadDigit). Every other
// key runs nothing, and a held-down Delete, Insert, Ctrl or Enter runs
// nothing when it repeats.
KeyCommand CommandFor(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat);

// What a command is run with: the bib-number field's text and the moment of
// the key-down on the recorder's monotonic clock.
struct KeyPress {
    std::string bib;
    MonotonicTime pressed;
};

// Runs `command`'s operation of the recorder; None runs nothing.
void RunKeyCommand(KeyCommand command, RaceRecorder& race, const KeyPress& press);

// The digit a key of the numeric keypad types when NumLock is off, so that
// the keypad always types digits: with NumLock off it sends Insert, End,
// Down, PageDown, Left, Clear (the 5), Right, Home, Up and PageUp, which
// stand for 0 to 9. 0 for any other key, keypad Delete (its ".") included.
char16_t KeypadDigit(int qtKey, Qt::KeyboardModifiers modifiers);

// Whether a typed character may enter the field: the digits and Backspace.
bool FilterBibChar(char16_t character);

}  // namespace tavrel
