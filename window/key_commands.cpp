#include "window/key_commands.h"

#include "race/race_recorder.h"

namespace tavrel {

namespace {

// Which of Ctrl and Alt a binding asks to be held; Shift never counts: on
// an AZERTY keyboard the digits are typed with Shift, which may still be
// down when Ctrl goes down.
enum class Held { Any, CtrlNotAlt, NotCtrlNotAlt };

// One row per key that runs a command, and what the command runs.
constexpr struct {
    Qt::Key key;
    Held held;
    // A held Delete or Insert would ask again and again, a held Ctrl would
    // strip the bib numbers off line after line: those do not repeat.
    bool repeats;
    KeyCommand command;
    void (*run)(RaceRecorder&, const KeyPress&);
} kBindings[] = {
    {Qt::Key_Delete, Held::Any, false, KeyCommand::DeleteLine,
     [](RaceRecorder& race, const KeyPress&) { race.DeleteLine(); }},
    {Qt::Key_Insert, Held::Any, false, KeyCommand::InsertPlaceholder,
     [](RaceRecorder& race, const KeyPress&) { race.InsertPlaceholder(); }},
    {Qt::Key_Up, Held::Any, true, KeyCommand::SelectPrevious,
     [](RaceRecorder& race, const KeyPress&) { race.SelectPrevious(); }},
    {Qt::Key_Down, Held::Any, true, KeyCommand::SelectNext,
     [](RaceRecorder& race, const KeyPress&) { race.SelectNext(); }},
    // Only the Ctrl key itself attaches: Ctrl+7 or Ctrl+Enter would otherwise
    // run it a second time on the next line with the field already empty.
    {Qt::Key_Control, Held::CtrlNotAlt, false, KeyCommand::AttachBib,
     [](RaceRecorder& race, const KeyPress& press) { race.AttachBib(press.bib); }},
    // A held Enter would record a finish for every repeat.
    {Qt::Key_Return, Held::NotCtrlNotAlt, false, KeyCommand::RecordFinish,
     [](RaceRecorder& race, const KeyPress& press) { race.RecordFinish(press.bib, press.pressed); }},
    {Qt::Key_Enter, Held::NotCtrlNotAlt, false, KeyCommand::RecordFinish,
     [](RaceRecorder& race, const KeyPress& press) { race.RecordFinish(press.bib, press.pressed); }},
};

// The keypad's keys with NumLock off, and the digits printed on them.
constexpr struct {
    Qt::Key key;
    char16_t digit;
} kKeypadDigits[] = {
    {Qt::Key_Insert, u'0'}, {Qt::Key_End, u'1'},    {Qt::Key_Down, u'2'},  {Qt::Key_PageDown, u'3'},
    {Qt::Key_Left, u'4'},   {Qt::Key_Clear, u'5'},  {Qt::Key_Right, u'6'}, {Qt::Key_Home, u'7'},
    {Qt::Key_Up, u'8'},     {Qt::Key_PageUp, u'9'},
};

// Of Ctrl and Alt, those held during the key-down of qtKey, the key itself
// included.
Qt::KeyboardModifiers HeldModifiers(int qtKey, Qt::KeyboardModifiers modifiers) {
    modifiers &= Qt::ControlModifier | Qt::AltModifier;
    if (qtKey == Qt::Key_Control) modifiers |= Qt::ControlModifier;
    if (qtKey == Qt::Key_Alt) modifiers |= Qt::AltModifier;
    return modifiers;
}

}  // namespace

KeyCommand CommandFor(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    // Keypad 0 and "." with NumLock off are Insert and Delete: a question
    // whose default the next runner's Enter would confirm.
    if ((modifiers & Qt::KeypadModifier) && qtKey != Qt::Key_Enter) return KeyCommand::None;
    const bool ctrlNotAlt = HeldModifiers(qtKey, modifiers) == Qt::ControlModifier;
    for (const auto& binding : kBindings) {
        if (binding.key != qtKey) continue;
        if (autoRepeat && !binding.repeats) return KeyCommand::None;
        if (binding.held == Held::CtrlNotAlt && !ctrlNotAlt) return KeyCommand::None;
        if (binding.held == Held::NotCtrlNotAlt && ctrlNotAlt) return KeyCommand::None;
        return binding.command;
    }
    return KeyCommand::None;
}

void RunKeyCommand(KeyCommand command, RaceRecorder& race, const KeyPress& press) {
    for (const auto& binding : kBindings) {
        if (binding.command == command) return binding.run(race, press);
    }
}

char16_t KeypadDigit(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::KeypadModifier)) return 0;
    for (const auto& key : kKeypadDigits) {
        if (key.key == qtKey) return key.digit;
    }
    return 0;
}

bool FilterBibChar(char16_t character) { return (character >= u'0' && character <= u'9') || character == u'\b'; }

}  // namespace tavrel
