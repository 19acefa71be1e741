#include "window/held_keys.h"

#include <QKeyEvent>

namespace tavrel {

bool HeldKeys::IsRepeat(const QKeyEvent& press) const {
    if (press.isAutoRepeat()) return true;
    return sameMoment_ == SameMoment::IsRepeat && press.timestamp() != 0 && press.key() == lastReleasedKey_ &&
           press.timestamp() == lastReleaseTime_;
}

void HeldKeys::Released(const QKeyEvent& release) {
    lastReleasedKey_ = release.key();
    lastReleaseTime_ = release.timestamp();
}

}  // namespace tavrel
