#include "window/key_commands.h"

namespace tavrel {

namespace {

// Which of Shift, Ctrl and Alt a binding asks to be held.
enum class Held { Any, OnlyCtrl, NotOnlyCtrl };

// One row per key that runs a command.
constexpr struct {
    Qt::Key key;
    Held held;
    // A held Delete or Insert would ask again and again, a held Ctrl would
    // strip the bib numbers off line after line: those do not repeat.
    bool repeats;
    KeyCommand command;
} kBindings[] = {
    {Qt::Key_Delete, Held::Any, false, KeyCommand::DeleteLine},
    {Qt::Key_Insert, Held::Any, false, KeyCommand::InsertPlaceholder},
    {Qt::Key_Up, Held::Any, true, KeyCommand::SelectPrevious},
    {Qt::Key_Down, Held::Any, true, KeyCommand::SelectNext},
    // Only the Ctrl key itself attaches: Ctrl+7 or Ctrl+Enter would otherwise
    // run it a second time on the next line with the field already empty.
    {Qt::Key_Control, Held::OnlyCtrl, false, KeyCommand::AttachBib},
    {Qt::Key_Return, Held::NotOnlyCtrl, true, KeyCommand::RecordFinish},
    {Qt::Key_Enter, Held::NotOnlyCtrl, true, KeyCommand::RecordFinish},
};

// The modifiers held during the key-down of qtKey, the key itself included.
Qt::KeyboardModifiers HeldModifiers(int qtKey, Qt::KeyboardModifiers modifiers) {
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (qtKey == Qt::Key_Shift) modifiers |= Qt::ShiftModifier;
    if (qtKey == Qt::Key_Control) modifiers |= Qt::ControlModifier;
    if (qtKey == Qt::Key_Alt) modifiers |= Qt::AltModifier;
    return modifiers;
}

}  // namespace

KeyCommand CommandFor(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    const bool onlyCtrl = HeldModifiers(qtKey, modifiers) == Qt::ControlModifier;
    for (const auto& binding : kBindings) {
        if (binding.key != qtKey) continue;
        if (autoRepeat && !binding.repeats) return KeyCommand::None;
        if (binding.held == Held::OnlyCtrl && !onlyCtrl) return KeyCommand::None;
        if (binding.held == Held::NotOnlyCtrl && onlyCtrl) return KeyCommand::None;
        return binding.command;
    }
    return KeyCommand::None;
}

bool FilterBibChar(char16_t character) { return (character >= u'0' && character <= u'9') || character == u'\b'; }

}  // namespace tavrel
