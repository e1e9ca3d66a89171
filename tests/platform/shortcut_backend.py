"""A desktop's global-shortcuts back end for the real xdg-desktop-portal.

A python-dbusmock template: the portal front end calls it as the back end of
org.freedesktop.portal.GlobalShortcuts. It binds every shortcut it is given
with its preferred trigger, except the ids listed in the parameter
"refused"; a "rebound" map gives some ids another trigger. The test makes it
emit Activated and ShortcutsChanged through dbusmock's EmitSignal, for the
session it remembers (GetSession).
"""

import dbus

BUS_NAME = "org.freedesktop.impl.portal.VelmoraTest"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.impl.portal.GlobalShortcuts"
SYSTEM_BUS = False


def bind(mock, shortcuts):
    bound = []
    for shortcut_id, properties in shortcuts:
        if shortcut_id in mock.refused:
            continue
        trigger = mock.rebound.get(str(shortcut_id), properties.get("preferred_trigger", ""))
        bound.append(dbus.Struct(
            (shortcut_id, dbus.Dictionary({
                "description": properties.get("description", ""),
                "trigger_description": dbus.String(trigger),
            }, signature="sv")), signature="sa{sv}"))
    mock.bound = bound
    return dbus.Array(bound, signature="(sa{sv})")


def load(mock, parameters):
    mock.refused = [str(i) for i in parameters.get("refused", [])]
    mock.rebound = dict(parameters.get("rebound", {}))
    mock.session = ""
    mock.bound = []
    mock.bind = lambda shortcuts: bind(mock, shortcuts)
    mock.AddMethods(MAIN_IFACE, [
        ("CreateSession", "oosa{sv}", "ua{sv}",
         "self.session = args[1]\n"
         "ret = (dbus.UInt32(0), dbus.Dictionary({'session_handle': dbus.String(args[1])},"
         " signature='sv'))"),
        ("BindShortcuts", "ooa(sa{sv})sa{sv}", "ua{sv}",
         "ret = (dbus.UInt32(0), dbus.Dictionary({'shortcuts': self.bind(args[2])},"
         " signature='sv'))"),
        ("ListShortcuts", "oo", "ua{sv}",
         "ret = (dbus.UInt32(0), dbus.Dictionary({'shortcuts':"
         " dbus.Array(self.bound, signature='(sa{sv})')}, signature='sv'))"),
    ])
    mock.AddMethod("org.velmora.Test", "GetSession", "", "s", "ret = self.session")
