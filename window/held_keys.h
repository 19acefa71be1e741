#pragma once

#include <QtGlobal>

class QKeyEvent;

namespace tavrel {

// Tells a key held down from a key pressed again, for the keys whose repeats
// must run nothing (a held Enter is one finish).
//
// Qt's isAutoRepeat() alone misses repeats under X11: the server repeats a
// held key as a release and a press with the same timestamp, and Qt flags
// the pair only when the press has already arrived while it handles the
// release. So a press also counts as a repeat when it comes at the very
// moment of the last release of the same key. Events without a timestamp
// (0) are judged by isAutoRepeat() alone.
class HeldKeys {
public:
    // Whether this key-down repeats a key held down.
    bool IsRepeat(const QKeyEvent& press) const;
    // Notes a key-up.
    void Released(const QKeyEvent& release);

private:
    int lastReleasedKey_ = 0;
    quint64 lastReleaseTime_ = 0;
};

}  // namespace tavrel
