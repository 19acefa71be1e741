// Prints "ready" once it listens, then "bell" for every bell rung on the
// display of $DISPLAY, each line flushed at once.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    Display* display = XkbOpenDisplay(nullptr, &event, &error, &major, &minor, nullptr);
    if (display == nullptr) return 1;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) return 1;
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent next;
        XNextEvent(display, &next);
        if (next.type == event && reinterpret_cast<XkbEvent*>(&next)->any.xkb_type == XkbBellNotify) {
            std::printf("bell\n");
            std::fflush(stdout);
        }
    }
}
