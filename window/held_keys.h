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
// release. There a press at the very moment of the last release of the same
// key counts as a repeat too: X11 times presses to the millisecond, and no
// finger lets go of a key and presses it again within one.
//
// On Windows that rule would lose finishes: message times come in steps of
// about 16 ms, so a quick real re-press can carry its release's timestamp.
// There Qt's flag is reliable (the repeat bit of WM_KEYDOWN), and it alone
// decides. Events without a timestamp (0) are judged by isAutoRepeat() alone.
class HeldKeys {
public:
    // What a key-down at the timestamp of the last release of its key is.
    enum class SameMoment {
        IsRepeat,    // the X11 form of a repeat
        IsNewPress,  // a quick re-press within one tick of the clock
    };

    // The rule of the system this program is built for. Chosen when it is
    // built, not by the platform it runs on, so that the window tests on
    // the offscreen platform run the rule of the real program.
#ifdef Q_OS_WIN
    static constexpr SameMoment kThisSystem = SameMoment::IsNewPress;
#else
    static constexpr SameMoment kThisSystem = SameMoment::IsRepeat;
#endif

    explicit HeldKeys(SameMoment sameMoment) : sameMoment_(sameMoment) {}

    // Whether this key-down repeats a key held down.
    bool IsRepeat(const QKeyEvent& press) const;
    // Notes a key-up.
    void Released(const QKeyEvent& release);

private:
    SameMoment sameMoment_;
    int lastReleasedKey_ = 0;
    quint64 lastReleaseTime_ = 0;
};

}  // namespace tavrel
