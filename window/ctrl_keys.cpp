#include "window/ctrl_keys.h"

#include <QKeyEvent>

#include <utility>

namespace tavrel {

KeyCommand CtrlKeys::Pressed(const QKeyEvent& press, KeyCommand command) {
    if (press.key() != Qt::Key_Control || command == KeyCommand::None) return command;
    waiting_ = command;
    timestamp_ = press.timestamp();
    return KeyCommand::None;
}

KeyCommand CtrlKeys::Before(const QEvent& event) {
    if (!Waiting()) return KeyCommand::None;
    switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: {
            const auto& press = static_cast<const QKeyEvent&>(event);
            const int key = press.key();
            // The Ctrl's own key-down on its way to the field, or repeated;
            // Shift before the chord's last key.
            if (key == Qt::Key_Control || key == Qt::Key_Shift) return KeyCommand::None;
            const KeyBinding* binding = BindingFor(KeyPlace::BibField, key, press.modifiers());
            const bool dropped = binding != nullptr && binding->waitingCtrl == KeyBinding::WaitingCtrl::Dropped;
            if (key == Qt::Key_Alt || key == Qt::Key_AltGr || dropped) {
                waiting_ = KeyCommand::None;
                return KeyCommand::None;
            }
            return std::exchange(waiting_, KeyCommand::None);
        }
        case QEvent::ApplicationDeactivate:
        case QEvent::WindowDeactivate: waiting_ = KeyCommand::None; return KeyCommand::None;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::ContextMenu: return std::exchange(waiting_, KeyCommand::None);
        default: return KeyCommand::None;  // a move of the mouse changes nothing
    }
}

}  // namespace tavrel
