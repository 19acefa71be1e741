"""GNOME's session manager: Inhibit(app, toplevel, reason, flags) gives a
cookie, Uninhibit takes it back."""

import dbus

BUS_NAME = "org.gnome.SessionManager"
MAIN_OBJ = "/org/gnome/SessionManager"
MAIN_IFACE = "org.gnome.SessionManager"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [("Inhibit", "susu", "u", "ret = dbus.UInt32(77)"), ("Uninhibit", "u", "", "")])
