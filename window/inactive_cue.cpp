#include "window/inactive_cue.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWindow>

#include "window/colours.h"
#include "window/labels.h"
#include "window/message_boxes.h"
#include "window/window_design.h"

namespace tavrel {

bool KeyboardElsewhere(const QWidget& window) {
    // A menu takes every key while it is open, one of the program's own too.
    if (QApplication::activePopupWidget() != nullptr) return true;
    const QWindow* focus = QGuiApplication::focusWindow();
    if (focus == nullptr) return true;
    if (focus == window.windowHandle()) return false;
    // The program's own question while it is asked: the keys are its answer.
    const QWidget* question = QuestionAsked();
    return question == nullptr || focus != question->windowHandle();
}

InactiveCue::InactiveCue(QWidget* window, QWidget* field, QLabel* instruction)
    : field_(field), instruction_(instruction), lblInactief_(new QLabel(InactiveText(), window)) {
    lblInactief_->setObjectName(QStringLiteral("lblInactief"));
    lblInactief_->setAlignment(Qt::AlignCenter);
    lblInactief_->setWordWrap(true);
    lblInactief_->setFocusPolicy(Qt::NoFocus);
    SetBandColour(lblInactief_, kRed);
    // A click on it reaches the window below, as anywhere else in it.
    lblInactief_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblInactief_->stackUnder(field);
    lblInactief_->hide();
}

bool InactiveCue::Show(bool shown) {
    if (shown == shown_) return false;
    shown_ = shown;
    lblInactief_->setVisible(shown);
    instruction_->setVisible(!shown);
    if (shown) {
        QPalette red = field_->palette();
        red.setColor(QPalette::Base, kRed);
        red.setColor(QPalette::Text, Qt::white);
        field_->setPalette(red);
    } else {
        field_->setPalette(QPalette());
    }
    return true;
}

void InactiveCue::Place(double scale) {
    const QRect band = Scaled(DesignOf(lblInactief_->objectName().toStdString()).geometry, scale);
    const QRect text = Scaled(DesignOf(instruction_->objectName().toStdString()).geometry, scale);
    lblInactief_->setContentsMargins(text.left() - band.left(), 0, band.right() - text.right(), 0);
}

}  // namespace tavrel
