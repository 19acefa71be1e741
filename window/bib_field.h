#pragma once

#include <QLineEdit>

#include <functional>

#include "window/key_commands.h"

namespace tavrel {

// The bib-number field: holds digits only, however text arrives (typing,
// paste, drop), and hands every key-down to the commands before the field's
// own handling of the key.
class BibField final : public QLineEdit {
public:
    explicit BibField(QWidget* parent = nullptr);

    // Called for every key-down, before the field handles the key.
    void SetKeyDownHandler(std::function<void(const KeyDown&)> handler) { keyDown_ = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(const KeyDown&)> keyDown_;
};

}  // namespace tavrel
