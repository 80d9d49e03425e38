#!/usr/bin/python3
"""A small StatusNotifierItem panel for the tests, on the session bus.

  sni_panel.py serve FILE      be the watcher and a host; each registered item's
                               "BUSNAME OBJECTPATH" is appended to FILE
  sni_panel.py item BUS PATH   the item's properties as JSON (what a panel draws)
  sni_panel.py menu BUS PATH   the exported menu as JSON: a list of entries
  sni_panel.py call BUS PATH METHOD X Y     Activate / ContextMenu / SecondaryActivate
  sni_panel.py click BUS MENUPATH LABEL     sends "clicked" to the entry with that label

Only the parts of the protocols a panel uses are spoken: the watcher's
registration calls and properties, the item's properties and activation calls,
and dbusmenu's GetLayout and Event.
"""
import json
import sys
import time

from gi.repository import Gio, GLib

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def serve(out_path):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    items = []
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (arg,) = params.unpack()
            # An item names its bus name, or only its object path on the
            # sender's own connection.
            if arg.startswith("/"):
                entry = f"{sender} {arg}"
            else:
                entry = f"{arg} /StatusNotifierItem"
            items.append(entry)
            with open(out_path, "a") as out:
                out.write(entry + "\n")
            conn.emit_signal(None, "/StatusNotifierWatcher", info.name,
                             "StatusNotifierItemRegistered", GLib.Variant("(s)", (entry,)))
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    bus.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)
    loop = GLib.MainLoop()

    def on_name(conn, name):
        with open(out_path + ".ready", "w") as ready:
            ready.write(name + "\n")

    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.NONE, on_name,
                                   lambda *a: loop.quit())
    loop.run()


def proxy(bus_name, path, iface):
    return Gio.DBusProxy.new_for_bus_sync(
        Gio.BusType.SESSION, Gio.DBusProxyFlags.DO_NOT_AUTO_START, None,
        bus_name, path, iface, None)


def get_all(bus_name, path, iface):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync(bus_name, path, "org.freedesktop.DBus.Properties", "GetAll",
                          GLib.Variant("(s)", (iface,)), GLib.VariantType("(a{sv})"),
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def item(bus_name, path):
    props = get_all(bus_name, path, ITEM)
    tooltip = props.get("ToolTip") or ("", [], "", "")
    result = {
        "Id": props.get("Id"),
        "Title": props.get("Title"),
        "Status": props.get("Status"),
        "Category": props.get("Category"),
        "IconName": props.get("IconName"),
        "IconThemePath": props.get("IconThemePath"),
        "IconPixmapSizes": sorted({(w, h) for w, h, _ in props.get("IconPixmap") or []}),
        "ToolTipTitle": tooltip[2],
        "ItemIsMenu": props.get("ItemIsMenu"),
        "Menu": props.get("Menu"),
    }
    print(json.dumps(result))


def layout(bus_name, menu_path):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    # A panel asks before it shows the menu; exporters may fill it lazily.
    try:
        bus.call_sync(bus_name, menu_path, MENU, "AboutToShow", GLib.Variant("(i)", (0,)),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
    except GLib.Error:
        pass
    reply = bus.call_sync(bus_name, menu_path, MENU, "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), None,
                          Gio.DBusCallFlags.NONE, 5000, None)
    _revision, (root_id, _root_props, children) = reply.unpack()
    entries = []
    for child in children:
        child_id, props, _grandchildren = child
        entries.append({
            "id": child_id,
            "type": props.get("type", "standard"),
            "label": props.get("label", ""),
            "enabled": props.get("enabled", True),
            "visible": props.get("visible", True),
            "toggle-type": props.get("toggle-type", ""),
            "toggle-state": props.get("toggle-state", -1),
            "shortcut": props.get("shortcut", []),
        })
    return entries


def click(bus_name, menu_path, label):
    for entry in layout(bus_name, menu_path):
        if entry["label"].replace("_", "") == label:
            bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            bus.call_sync(bus_name, menu_path, MENU, "Event",
                          GLib.Variant("(isvu)", (entry["id"], "clicked",
                                                  GLib.Variant("i", 0), int(time.time()))),
                          None, Gio.DBusCallFlags.NONE, 5000, None)
            return
    sys.exit(f"no menu entry labelled {label!r}")


def call(bus_name, path, method, x, y):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync(bus_name, path, ITEM, method, GLib.Variant("(ii)", (int(x), int(y))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "serve" and len(argv) == 3:
        serve(argv[2])
    elif command == "item" and len(argv) == 4:
        item(argv[2], argv[3])
    elif command == "menu" and len(argv) == 4:
        print(json.dumps(layout(argv[2], argv[3])))
    elif command == "call" and len(argv) == 7:
        call(*argv[2:])
    elif command == "click" and len(argv) == 5:
        click(*argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
