#pragma once

#include <QtGlobal>

class QKeyEvent;

namespace tavrel {

// Tells a key held down from a key pressed again, for the keys whose repeats
// must run nothing (a held Enter is one finish), by the sign of a repeat that
// the system gives.
//
// On Windows that is Qt's isAutoRepeat(), the repeat bit of WM_KEYDOWN.
//
// Under X11 the server repeats a held key as a release and a press with one
// timestamp, and Qt flags the pair only when the press has already arrived
// while it handles the release. But a server or a program that is late (a
// loaded laptop) delivers a real release and the next real press together,
// often at one timestamp too, and Qt flags those as well. So the program asks
// the server for detectable auto-repeat (TurnOnDetectableAutoRepeat): a held
// key then gives key-downs without releases between them, and only a key-down
// of a key that is still down is a repeat, whatever the flag and the stamps
// say. Where the server cannot, a key-down at the very timestamp of the key's
// last release counts as a repeat too, as does Qt's flag.
class HeldKeys {
public:
    enum class Repeats {
        Flagged,            // Windows: Qt's flag
        WithoutRelease,     // X11 with detectable auto-repeat: a key-down of a key still down
        AsReleaseAndPress,  // X11 without it: the flag, or a key-down at its release's timestamp
    };

    // The rule of the system this program is built for, until the display
    // says otherwise (ThisDisplay).
#ifdef Q_OS_WIN
    static constexpr Repeats kThisSystem = Repeats::Flagged;
#else
    static constexpr Repeats kThisSystem = Repeats::AsReleaseAndPress;
#endif

    // The rule of the display the application runs on: on X11 it turns on
    // detectable auto-repeat for the application's connection, once, and
    // says WithoutRelease if the server agreed. REQUIRES: a QGuiApplication.
    static Repeats ThisDisplay();

    explicit HeldKeys(Repeats repeats) : repeats_(repeats) {}

    Repeats Rule() const { return repeats_; }

    // Notes a key-down; whether it repeats a key held down.
    bool Pressed(const QKeyEvent& press);
    // Notes a key-up.
    void Released(const QKeyEvent& release);
    // The keyboard goes elsewhere: the keys' releases may not come here.
    void Forget();

private:
    Repeats repeats_;
    int downKey_ = 0;  // the last key pressed, while it is down
    int lastReleasedKey_ = 0;
    quint64 lastReleaseTime_ = 0;
};

}  // namespace tavrel
