#include "window/held_keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#if QT_CONFIG(xcb)
// The header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#endif

namespace tavrel {

namespace {

#if QT_CONFIG(xcb)
// Whether the X server now sends this application's held keys as key-downs
// alone. XKB's flags are per connection: it must be Qt's own.
bool TurnOnDetectableAutoRepeat(xcb_connection_t* connection) {
    xcb_xkb_use_extension_reply_t* used = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool xkb = used != nullptr && used->supported != 0;
    std::free(used);
    if (!xkb) return false;
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
        connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    const bool on = flags != nullptr && (flags->supported & flags->value & flag) != 0;
    std::free(flags);
    return on;
}
#endif

}  // namespace

HeldKeys::Repeats HeldKeys::ThisDisplay() {
#if QT_CONFIG(xcb)
    static const Repeats rule = [] {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->connection() == nullptr) return kThisSystem;
        return TurnOnDetectableAutoRepeat(x11->connection()) ? Repeats::WithoutRelease : kThisSystem;
    }();
    return rule;
#else
    return kThisSystem;
#endif
}

bool HeldKeys::Pressed(const QKeyEvent& press) {
    const int key = press.key();
    bool repeat = false;
    switch (repeats_) {
        case Repeats::Flagged: repeat = press.isAutoRepeat(); break;
        // A late release and press that Qt takes for a repeat are two presses.
        case Repeats::WithoutRelease: repeat = key == downKey_; break;
        case Repeats::AsReleaseAndPress:
            // X11 times presses to the millisecond, and no finger lets go of a
            // key and presses it again within one.
            repeat = press.isAutoRepeat() ||
                     (press.timestamp() != 0 && key == lastReleasedKey_ && press.timestamp() == lastReleaseTime_);
            break;
    }
    downKey_ = key;
    return repeat;
}

void HeldKeys::Released(const QKeyEvent& release) {
    if (release.key() == downKey_) downKey_ = 0;
    lastReleasedKey_ = release.key();
    lastReleaseTime_ = release.timestamp();
}

void HeldKeys::Forget() {
    downKey_ = 0;
    lastReleasedKey_ = 0;
    lastReleaseTime_ = 0;
}

}  // namespace tavrel
