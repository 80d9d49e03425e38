#!/usr/bin/python3
"""Input to and pictures from a headless GNOME Shell, as the desktop's own
remote-desktop and screenshot services give them, on the session bus.

Reads one command a line on stdin and answers "ok" (or the error) on stdout:

  click X Y [left|right|middle]   move there, then press and release
  double X Y                      two quick left clicks there
  move X Y                        the pointer to X,Y (logical pixels)
  key KEYSYM...                   press and release (e.g. "Escape", "ctrl+q")
  shot FILE                       a screenshot of the whole screen to FILE (PNG)

One remote-desktop session is kept for the whole run: a virtual device going away
makes the seat lose its keyboard. There is no screen-cast stream, so positions are
reached by relative motion: the pointer is pushed into the top-left corner once,
then moved by differences.
"""
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

from input_loop import serve

KEYSYMS = {"escape": 0xff1b, "return": 0xff0d, "tab": 0xff09, "ctrl": 0xffe3,
           "shift": 0xffe1, "alt": 0xffe9, "super": 0xffeb, "down": 0xff54, "up": 0xff52}
BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}  # evdev BTN_*


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(dest, path, iface, method, args=None, reply=None):
        return bus.call_sync(dest, path, iface, method, args,
                             GLib.VariantType(reply) if reply else None,
                             Gio.DBusCallFlags.NONE, 10000, None)

    path = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)").unpack()[0]
    session = "org.gnome.Mutter.RemoteDesktop.Session"

    def rd(method, args):
        call("org.gnome.Mutter.RemoteDesktop", path, session, method, args)

    rd("Start", None)
    # The Shell answers screenshot requests only from a few callers.
    owned = []
    Gio.bus_own_name_on_connection(bus, "org.gnome.Screenshot", Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: owned.append(True), None)
    ctx = GLib.MainContext.default()
    for _ in range(100):
        if owned:
            break
        ctx.iteration(False)
        time.sleep(0.01)

    # The pointer starts in the top-left corner, and from then on is moved by the
    # difference: passing that corner again would close an open menu.
    rd("NotifyPointerMotionRelative", GLib.Variant("(dd)", (-20000.0, -20000.0)))
    time.sleep(0.1)
    at = [0, 0]

    def move(x, y):
        rd("NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(x - at[0]), float(y - at[1]))))
        at[0], at[1] = x, y

    def button(name, pressed):
        rd("NotifyPointerButton", GLib.Variant("(ib)", (BUTTONS[name], pressed)))

    def keysym(name):
        if len(name) == 1:
            return ord(name)
        return KEYSYMS[name.lower()]

    def handle(command, args):
        if command in ("click", "double", "move"):
            move(int(args[0]), int(args[1]))
            time.sleep(0.05)
            if command != "move":
                which = args[2] if command == "click" and len(args) > 2 else "left"
                for _ in range(2 if command == "double" else 1):
                    button(which, True)
                    time.sleep(0.03)
                    button(which, False)
                    time.sleep(0.06)
        elif command == "key":
            for chord in args:
                keys = [keysym(k) for k in chord.split("+")]
                for k in keys:
                    rd("NotifyKeyboardKeysym", GLib.Variant("(ub)", (k, True)))
                for k in reversed(keys):
                    rd("NotifyKeyboardKeysym", GLib.Variant("(ub)", (k, False)))
                time.sleep(0.05)
        elif command == "shot":
            ok, _ = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                         "org.gnome.Shell.Screenshot", "Screenshot",
                         GLib.Variant("(bbs)", (False, False, args[0])), "(bs)").unpack()
            if not ok:
                raise RuntimeError("the Shell took no screenshot")
        else:
            raise RuntimeError(f"unknown command {command}")

    serve(handle)

if __name__ == "__main__":
    main()
