#include "window/key_commands.h"

#include "race/race_recorder.h"

namespace tavrel {

namespace {

using Held = KeyBinding::Held;
using WaitingCtrl = KeyBinding::WaitingCtrl;

void DeleteLine(RaceRecorder& race, const KeyPress&) { race.DeleteLine(); }
void InsertPlaceholder(RaceRecorder& race, const KeyPress&) { race.InsertPlaceholder(); }
void SelectPrevious(RaceRecorder& race, const KeyPress&) { race.SelectPrevious(); }
void SelectNext(RaceRecorder& race, const KeyPress&) { race.SelectNext(); }
void AttachBib(RaceRecorder& race, const KeyPress& press) { race.AttachBib(press.bib); }
void RecordFinish(RaceRecorder& race, const KeyPress& press) { race.RecordFinish(press.bib, press.pressed); }
void StartRace(RaceRecorder& race, const KeyPress& press) { race.StartRace(press.pressed); }

constexpr auto kField = KeyPlace::BibField;
constexpr auto kStart = KeyPlace::WhileStartShown;
constexpr auto kFirst = WaitingCtrl::RunsFirst;

// A held Delete or Insert would ask again and again, a held Ctrl would strip
// the bib numbers off line after line, a held Enter would record a finish
// for every repeat: those do not repeat.
// clang-format off
constexpr KeyBinding kBindings[] = {
    // place  key              held                 keypad repeats waiting-Ctrl fieldToo corrects
    {kField, Qt::Key_Delete,  Held::Any,           false, false,  kFirst,      true,    true,
     KeyCommand::DeleteLine, DeleteLine},
    {kField, Qt::Key_Insert,  Held::Any,           false, false,  kFirst,      true,    false,
     KeyCommand::InsertPlaceholder, InsertPlaceholder},
    {kField, Qt::Key_Up,      Held::Any,           false, true,   kFirst,      true,    false,
     KeyCommand::SelectPrevious, SelectPrevious},
    {kField, Qt::Key_Down,    Held::Any,           false, true,   kFirst,      true,    false,
     KeyCommand::SelectNext, SelectNext},
    // Only the Ctrl key itself attaches: Ctrl+7 or Ctrl+Enter would otherwise
    // run it a second time on the next line with the field already empty.
    {kField, Qt::Key_Control, Held::CtrlNotAlt,    false, false,  kFirst,      true,    true,
     KeyCommand::AttachBib, AttachBib},
    // Enter always records, with Ctrl or Alt held too: a Ctrl still held
    // from a bib put on an earlier line runs first, then the finish.
    {kField, Qt::Key_Return,  Held::Any,           false, false,  kFirst,      true,    false,
     KeyCommand::RecordFinish, RecordFinish},
    {kField, Qt::Key_Enter,   Held::Any,           true,  false,  kFirst,      true,    false,
     KeyCommand::RecordFinish, RecordFinish},
    // START is the window's default button: Enter presses it wherever the
    // focus is.
    {kStart, Qt::Key_Return,  Held::Any,           false, true,   kFirst,      false,   false,
     KeyCommand::StartRace, StartRace},
    {kStart, Qt::Key_Enter,   Held::Any,           true,  true,   kFirst,      false,   false,
     KeyCommand::StartRace, StartRace},
};
// clang-format on

// The keypad's keys with NumLock off, and the digits printed on them.
constexpr struct {
    Qt::Key key;
    char16_t digit;
} kKeypadDigits[] = {
    {Qt::Key_Insert, u'0'}, {Qt::Key_End, u'1'},    {Qt::Key_Down, u'2'},  {Qt::Key_PageDown, u'3'},
    {Qt::Key_Left, u'4'},   {Qt::Key_Clear, u'5'},  {Qt::Key_Right, u'6'}, {Qt::Key_Home, u'7'},
    {Qt::Key_Up, u'8'},     {Qt::Key_PageUp, u'9'},
};

// The top row's digits from left to right.
constexpr char16_t kTopRow[] = u"1234567890";

// Of Ctrl and Alt, those held during the key-down of qtKey, the key itself
// included.
Qt::KeyboardModifiers HeldModifiers(int qtKey, Qt::KeyboardModifiers modifiers) {
    modifiers &= Qt::ControlModifier | Qt::AltModifier;
    if (qtKey == Qt::Key_Control) modifiers |= Qt::ControlModifier;
    if (qtKey == Qt::Key_Alt) modifiers |= Qt::AltModifier;
    return modifiers;
}

bool HeldAsAsked(Held held, bool ctrlNotAlt) {
    switch (held) {
        case Held::Any: return true;
        case Held::CtrlNotAlt: return ctrlNotAlt;
        case Held::NotCtrlNotAlt: return !ctrlNotAlt;
    }
    return false;
}

}  // namespace

std::span<const KeyBinding> KeyBindings() { return kBindings; }

const KeyBinding* BindingFor(KeyPlace place, int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const bool ctrlNotAlt = HeldModifiers(qtKey, modifiers) == Qt::ControlModifier;
    for (const KeyBinding& binding : kBindings) {
        if (binding.place != place || binding.key != qtKey) continue;
        if (keypad && !binding.keypad) continue;
        if (HeldAsAsked(binding.held, ctrlNotAlt)) return &binding;
    }
    return nullptr;
}

KeyCommand CommandFor(KeyPlace place, int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    const KeyBinding* binding = BindingFor(place, qtKey, modifiers);
    if (binding == nullptr || (autoRepeat && !binding->repeats)) return KeyCommand::None;
    return binding->command;
}

void RunKeyCommand(KeyCommand command, RaceRecorder& race, const KeyPress& press) {
    for (const KeyBinding& binding : kBindings) {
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

char16_t TopRowDigit(quint32 nativeScanCode, ScanCodes codes) {
    const quint32 one = codes == ScanCodes::X11 ? 10 : 0x02;
    if (nativeScanCode < one || nativeScanCode >= one + 10) return 0;
    return kTopRow[nativeScanCode - one];
}

bool FilterBibChar(char16_t character) { return (character >= u'0' && character <= u'9') || character == u'\b'; }

}  // namespace tavrel
