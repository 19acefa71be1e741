#include "window/key_commands.h"

namespace tavrel {

namespace {

constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

constexpr int kEnter = 13;
constexpr int kCtrlKey = 17;
constexpr int kInsert = 45;
constexpr int kDelete = 46;
constexpr int kUp = 38;
constexpr int kDown = 40;

constexpr struct {
    int qtKey;
    int keyCode;
    int ownModifier;  // the bit a modifier key sets in its own key-down
} kKeys[] = {
    {Qt::Key_Delete, kDelete, 0},       {Qt::Key_Insert, kInsert, 0}, {Qt::Key_Up, kUp, 0},
    {Qt::Key_Down, kDown, 0},           {Qt::Key_Return, kEnter, 0},  {Qt::Key_Enter, kEnter, 0},
    {Qt::Key_Control, kCtrlKey, kCtrl}, {Qt::Key_Shift, 16, kShift},  {Qt::Key_Alt, 18, kAlt},
};

}  // namespace

KeyDown KeyDownOf(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    KeyDown key;
    key.autoRepeat = autoRepeat;
    if (modifiers & Qt::ShiftModifier) key.shiftState |= kShift;
    if (modifiers & Qt::ControlModifier) key.shiftState |= kCtrl;
    if (modifiers & Qt::AltModifier) key.shiftState |= kAlt;
    for (const auto& entry : kKeys) {
        if (entry.qtKey == qtKey) {
            key.keyCode = entry.keyCode;
            key.shiftState |= entry.ownModifier;
        }
    }
    return key;
}

KeyCommand CommandFor(const KeyDown& key) {
    // A held Delete or Insert would ask again and again, a held Ctrl would
    // strip the bib numbers off line after line.
    const bool repeatedCorrection =
        key.autoRepeat && (key.keyCode == kDelete || key.keyCode == kInsert || key.keyCode == kCtrlKey);
    if (repeatedCorrection) return KeyCommand::None;

    if (key.keyCode == kDelete) return KeyCommand::DeleteLine;
    if (key.keyCode == kInsert) return KeyCommand::InsertPlaceholder;
    if (key.keyCode == kUp) return KeyCommand::SelectPrevious;
    if (key.keyCode == kDown) return KeyCommand::SelectNext;
    // Only the Ctrl key itself attaches: Ctrl+7 or Ctrl+Enter would otherwise
    // run it a second time on the next line with the field already empty.
    if (key.shiftState == kCtrl) return key.keyCode == kCtrlKey ? KeyCommand::AttachBib : KeyCommand::None;
    if (key.keyCode == kEnter) return KeyCommand::RecordFinish;
    return KeyCommand::None;
}

bool FilterBibChar(char16_t character) { return (character >= u'0' && character <= u'9') || character == u'\b'; }

}  // namespace tavrel
