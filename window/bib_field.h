#pragma once

#include <QLineEdit>

#include <functional>

#include "window/held_keys.h"
#include "window/key_commands.h"

namespace tavrel {

// The bib-number field: holds digits only, however text arrives (typing,
// paste, drop), and runs the command of every key-down before the field's
// own handling of the key. The numeric keypad types its digits whatever
// NumLock says; its "." types nothing.
class BibField final : public QLineEdit {
public:
    explicit BibField(QWidget* parent = nullptr);

    // Called with the command of each key-down that has one (CommandFor),
    // before the field handles the key.
    void SetCommandHandler(std::function<void(KeyCommand)> handler) { runCommand_ = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    std::function<void(KeyCommand)> runCommand_;
    HeldKeys heldKeys_;
};

}  // namespace tavrel
