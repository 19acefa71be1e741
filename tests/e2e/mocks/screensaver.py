"""A desktop's screen saver, as KDE, XFCE, LXQt and GNOME's compatibility
name offer it: Inhibit gives a cookie, UnInhibit takes it back. With the
parameter "refuse" every Inhibit fails."""

import dbus

BUS_NAME = "org.freedesktop.ScreenSaver"
MAIN_OBJ = "/ScreenSaver"
MAIN_IFACE = "org.freedesktop.ScreenSaver"
SYSTEM_BUS = False

REFUSED = ('raise dbus.exceptions.DBusException("Niet toegestaan", '
           'name="org.freedesktop.DBus.Error.AccessDenied")')


def load(mock, parameters):
    inhibit = REFUSED if parameters.get("refuse") else "ret = dbus.UInt32(1234)"
    methods = [("Inhibit", "ss", "u", inhibit), ("UnInhibit", "u", "", "")]
    mock.AddMethods(MAIN_IFACE, methods)
    mock.AddObject("/org/freedesktop/ScreenSaver", MAIN_IFACE, {}, methods)
