#!/usr/bin/python3
"""A desktop portal that offers only a file chooser, for the tests.

  fake_file_chooser_portal.py DIR

Owns org.freedesktop.portal.Desktop on the session bus. Every OpenFile call is
written to DIR/calls.log as one JSON line (title, current folder, filters) and
answered, as a user choosing the path written in DIR/answer would, on the
request object it names; an answer "-" (or none) is a user cancelling,
"!error" fails the call as a portal without a working chooser does, "!hang"
answers the call but never shows a chooser (no Response ever comes; a Close of
the request is logged to DIR/closed.log), and "!stall" never answers the call. It must
run before the program starts: Qt looks for the portal once, at start-up. A line
"ready" is printed once the name is owned.
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

REQUEST_XML = """
<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>
"""


def main(folder):
    log_path = folder + "/calls.log"
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    request_info = Gio.DBusNodeInfo.new_for_xml(REQUEST_XML).interfaces[0]
    request_ids = []
    loop = GLib.MainLoop()
    stalled = []  # calls never answered, kept so that nothing answers them for us

    def on_call(conn, sender, path, iface, method, params, invocation):
        parent, title, options = params.unpack()
        current = options.get("current_folder")
        record = {
            "title": title,
            "current_folder": bytes(current).rstrip(b"\0").decode() if current else None,
            "filters": options.get("filters"),
            "multiple": options.get("multiple", False),
        }
        with open(log_path, "a") as log:
            log.write(json.dumps(record) + "\n")
        try:
            with open(folder + "/answer") as answer_file:
                chosen = answer_file.read().strip()
        except OSError:
            chosen = "-"

        if chosen == "!error":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "no chooser")
            return
        if chosen == "!stall":
            stalled.append(invocation)
            return
        token = options.get("handle_token", "t")
        handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), token)
        if chosen == "!hang":
            def on_request(conn, sender, path, iface, method, params, invocation):
                with open(folder + "/closed.log", "a") as closed:
                    closed.write(path + "\n")
                invocation.return_value(None)
            request_ids.append(bus.register_object(handle, request_info, on_request, None, None))
            invocation.return_value(GLib.Variant("(o)", (handle,)))
            return
        invocation.return_value(GLib.Variant("(o)", (handle,)))

        def respond():
            if chosen == "-":
                answer = (1, {})
            else:
                uri = Gio.File.new_for_path(chosen).get_uri()
                answer = (0, {"uris": GLib.Variant("as", [uri])})
            conn.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                             GLib.Variant("(ua{sv})", answer))
            return False

        # As a person would, a while after the chooser opened.
        GLib.timeout_add(200, respond)

    def on_get(conn, sender, path, iface, prop):
        return GLib.Variant("u", 3)

    bus.register_object("/org/freedesktop/portal/desktop", info, on_call, on_get, None)

    def on_name(conn, name):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                                   Gio.BusNameOwnerFlags.NONE, on_name,
                                   lambda *a: loop.quit())
    loop.run()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
