"""Prints "ready" once it listens, then "bell" for every bell rung on the
display of $DISPLAY (XKB's bell notices: XBell, and MessageBeep under
wine), each line flushed at once."""

import ctypes
import sys

XKB_USE_CORE_KBD = 0x0100
XKB_BELL_NOTIFY = 8
XKB_BELL_NOTIFY_MASK = 1 << 8


def main():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XkbOpenDisplay.restype = ctypes.c_void_p
    x11.XkbOpenDisplay.argtypes = [ctypes.c_char_p] + [ctypes.POINTER(ctypes.c_int)] * 5
    x11.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    event_base, error, major, minor, reason = (ctypes.c_int() for _ in range(5))
    major.value, minor.value = 1, 0
    display = x11.XkbOpenDisplay(None, ctypes.byref(event_base), ctypes.byref(error), ctypes.byref(major),
                                 ctypes.byref(minor), ctypes.byref(reason))
    if not display:
        return 1
    x11.XkbSelectEvents(display, XKB_USE_CORE_KBD, XKB_BELL_NOTIFY_MASK, XKB_BELL_NOTIFY_MASK)
    x11.XSync(display, 0)
    print("ready", flush=True)
    event = (ctypes.c_long * 24)()  # an XEvent
    while True:
        x11.XNextEvent(display, event)
        # XkbAnyEvent: type (int), serial, send_event, display, time, then xkb_type (int).
        kind = ctypes.c_int.from_buffer(event, 0).value
        xkb_type = ctypes.c_int.from_buffer(event, 40).value
        if kind == event_base.value and xkb_type == XKB_BELL_NOTIFY:
            print("bell", flush=True)


if __name__ == "__main__":
    sys.exit(main())
