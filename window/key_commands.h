#pragma once

#include <Qt>

namespace tavrel {

// The keyboard commands of the bib-number field, on the key codes of the
// operator's instructions: 46 Delete, 45 Insert, 38 Up, 40 Down, 13 Enter,
// 17 Ctrl; shiftState has bit 1 for Shift, 2 for Ctrl and 4 for Alt.

enum class KeyCommand { None, DeleteLine, InsertPlaceholder, SelectPrevious, SelectNext, AttachBib, RecordFinish };

struct KeyDown {
    int keyCode = 0;  // 0 for keys without a command
    int shiftState = 0;
    bool autoRepeat = false;  // a repetition of a key held down
};

// A Qt key event as a key-down: the key's code and the modifier state. A
// modifier key counts as held in its own key-down, as Ctrl by itself is.
KeyDown KeyDownOf(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat);

// The command a key-down runs, the first that matches of: Delete, Insert, Up,
// Down (whatever the modifiers), the Ctrl key itself with only Ctrl held, and
// Enter without Ctrl. Any other key with only Ctrl held runs nothing, and a
// held-down Ctrl, Delete or Insert runs nothing when it repeats.
KeyCommand CommandFor(const KeyDown& key);

// Whether a typed character may enter the field: the digits and Backspace.
bool FilterBibChar(char16_t character);

}  // namespace tavrel
