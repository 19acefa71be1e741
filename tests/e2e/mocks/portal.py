"""The desktop portal's Inhibit: gives the handle of a request, which a
Close on it ends."""

import dbus

BUS_NAME = "org.freedesktop.portal.Desktop"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.portal.Inhibit"
SYSTEM_BUS = False

HANDLE = "/org/freedesktop/portal/desktop/request/1_1/tavrel"


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [("Inhibit", "sua{sv}", "o", f"ret = dbus.ObjectPath('{HANDLE}')")])
    mock.AddObject(HANDLE, "org.freedesktop.portal.Request", {}, [("Close", "", "", "")])
