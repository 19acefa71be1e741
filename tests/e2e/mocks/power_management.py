"""The older desktops' power management: Inhibit(app, reason) gives a
cookie, UnInhibit takes it back."""

import dbus

BUS_NAME = "org.freedesktop.PowerManagement"
MAIN_OBJ = "/org/freedesktop/PowerManagement/Inhibit"
MAIN_IFACE = "org.freedesktop.PowerManagement.Inhibit"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [("Inhibit", "ss", "u", "ret = dbus.UInt32(5)"), ("UnInhibit", "u", "", "")])
