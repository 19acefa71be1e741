#pragma once

#include <Qt>

namespace tavrel {

// The keyboard commands of the bib-number field.
enum class KeyCommand { None, DeleteLine, InsertPlaceholder, SelectPrevious, SelectNext, AttachBib, RecordFinish };

// The command a key-down of the bib-number field runs. Of the modifiers only
// Shift, Ctrl and Alt count, and a modifier key counts as held in its own
// key-down, as Ctrl by itself is.
//   Delete, Insert, Up, Down        whatever the modifiers
//   the Ctrl key, only Ctrl held    AttachBib
//   Enter (either), unless only Ctrl is held
// Every other key runs nothing, and a held-down Delete, Insert or Ctrl runs
// nothing when it repeats.
KeyCommand CommandFor(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat);

// Whether a typed character may enter the field: the digits and Backspace.
bool FilterBibChar(char16_t character);

}  // namespace tavrel
