#!/usr/bin/env python3
"""A virtual pointer and keyboard for a wlroots compositor, driven line by line.

It speaks the Wayland wire protocol itself (no bindings needed): binds the seat,
the wlroots virtual-pointer manager and the virtual-keyboard manager, and keeps
one pointer and one keyboard on the seat for as long as it runs. A keyboard that
leaves the seat is a focus change for the clients, so a test keeps this one
process for its whole run.

Commands on stdin, one a line; each is answered "ok" (or "error ...") on stdout
once the compositor has handled it (a round trip):

    move X Y            pointer to X, Y (layout pixels)
    down [left|right]   press a button;  up [left|right]: release it
    click X Y [right]   move, press, release
    drag X1 Y1 X2 Y2 STEPS   press at 1, move in STEPS to 2, release
    key NAME            press and release (ctrl+c, shift+tab, escape, ...)
    sync                a round trip only

The pointer's absolute motion spans the whole layout: WIDTH and HEIGHT are the
first two arguments.
"""
import array
import os
import socket
import struct
import sys
import tempfile
import time

from input_loop import serve

BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}
# evdev key codes
KEYS = {
    "escape": 1, "1": 2, "2": 3, "3": 4, "4": 5, "tab": 15, "q": 16, "r": 19, "enter": 28,
    "ctrl": 29, "a": 30, "shift": 42, "c": 46, "v": 47, "space": 57, "f5": 63,
    "up": 103, "left": 105, "right": 106, "down": 108, "pageup": 104, "pagedown": 109,
    "home": 102, "end": 107, "alt": 56,
}
# Modifier masks of the keymap below (Shift, Control, Mod1).
MODS = {"shift": 1, "ctrl": 4, "alt": 8}
KEYMAP = (
    'xkb_keymap {\n'
    ' xkb_keycodes { include "evdev+aliases(qwerty)" };\n'
    ' xkb_types { include "complete" };\n'
    ' xkb_compat { include "complete" };\n'
    ' xkb_symbols { include "pc+us+inet(evdev)" };\n'
    '};\n'
).encode() + b"\0"


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def wl_string(text):
    raw = text.encode() + b"\0"
    return struct.pack("<I", len(raw)) + pad(raw)


class Connection:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""
        self.handlers = {}

    def new_id(self):
        oid = self.next_id
        self.next_id += 1
        return oid

    def send(self, oid, opcode, payload=b"", fds=()):
        header = struct.pack("<II", oid, ((8 + len(payload)) << 16) | opcode)
        if fds:
            self.sock.sendmsg([header + payload],
                              [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))])
        else:
            self.sock.sendall(header + payload)

    def roundtrip(self):
        callback = self.new_id()
        done = []
        self.handlers[callback] = lambda opcode, body: done.append(True)
        self.send(1, 0, struct.pack("<I", callback))
        while not done:
            self.dispatch()
        del self.handlers[callback]

    def dispatch(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise SystemExit("the compositor closed the connection")
        self.buffer += chunk
        while len(self.buffer) >= 8:
            oid, word = struct.unpack_from("<II", self.buffer)
            size, opcode = word >> 16, word & 0xFFFF
            if len(self.buffer) < size:
                break
            body = self.buffer[8:size]
            self.buffer = self.buffer[size:]
            if oid == 1 and opcode == 0:  # wl_display.error
                _, code, length = struct.unpack_from("<III", body)
                message = body[12:12 + length - 1].decode(errors="replace")
                raise SystemExit(f"protocol error {code}: {message}")
            handler = self.handlers.get(oid)
            if handler:
                handler(opcode, body)


def now_ms():
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


class Devices:
    def __init__(self, conn, width, height):
        self.conn, self.width, self.height = conn, width, height
        globals_ = {}

        def on_global(opcode, body):
            if opcode != 0:
                return
            name, length = struct.unpack_from("<II", body)
            interface = body[8:8 + length - 1].decode()
            version = struct.unpack_from("<I", body, 8 + len(pad(body[8:8 + length])))[0]
            globals_.setdefault(interface, (name, version))

        registry = conn.new_id()
        conn.handlers[registry] = on_global
        conn.send(1, 1, struct.pack("<I", registry))
        conn.roundtrip()
        needed = ("wl_seat", "zwlr_virtual_pointer_manager_v1", "zwp_virtual_keyboard_manager_v1")
        missing = [n for n in needed if n not in globals_]
        if missing:
            raise SystemExit("the compositor does not offer " + ", ".join(missing))

        def bind(interface, version):
            oid = conn.new_id()
            conn.send(registry, 0, struct.pack("<I", globals_[interface][0]) + wl_string(interface)
                      + struct.pack("<II", version, oid))
            return oid

        seat = bind("wl_seat", 1)
        pointers = bind("zwlr_virtual_pointer_manager_v1", 1)
        keyboards = bind("zwp_virtual_keyboard_manager_v1", 1)
        self.pointer = conn.new_id()
        conn.send(pointers, 0, struct.pack("<II", seat, self.pointer))
        self.keyboard = conn.new_id()
        conn.send(keyboards, 0, struct.pack("<II", seat, self.keyboard))
        with tempfile.TemporaryFile() as keymap:
            keymap.write(KEYMAP)
            keymap.flush()
            conn.send(self.keyboard, 0, struct.pack("<I", 1) + struct.pack("<I", len(KEYMAP)),
                      fds=[keymap.fileno()])
            conn.roundtrip()
        self.mods = 0
        self.x = self.y = 0

    def frame(self):
        self.conn.send(self.pointer, 4)

    def move(self, x, y):
        self.x, self.y = x, y
        self.conn.send(self.pointer, 1, struct.pack("<IIIII", now_ms(), max(0, int(x)), max(0, int(y)),
                                                    self.width, self.height))
        self.frame()

    def button(self, name, pressed):
        self.conn.send(self.pointer, 2, struct.pack("<III", now_ms(), BUTTONS[name], int(pressed)))
        self.frame()

    def key(self, name, pressed):
        self.conn.send(self.keyboard, 1, struct.pack("<III", now_ms(), KEYS[name], int(pressed)))
        if name in MODS:
            self.mods = (self.mods | MODS[name]) if pressed else (self.mods & ~MODS[name])
            self.conn.send(self.keyboard, 2, struct.pack("<IIII", self.mods, 0, 0, 0))

    def chord(self, combo):
        names = combo.lower().split("+")
        for name in names:
            self.key(name, True)
            self.conn.roundtrip()
        for name in reversed(names):
            self.key(name, False)
            self.conn.roundtrip()


def socket_path():
    display = os.environ.get("WAYLAND_DISPLAY", "wayland-0")
    if display.startswith("/"):
        return display
    return os.path.join(os.environ["XDG_RUNTIME_DIR"], display)


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    conn = Connection(socket_path())
    devices = Devices(conn, width, height)

    def handle(command, args):
        if command == "move":
            devices.move(float(args[0]), float(args[1]))
        elif command in ("down", "up"):
            devices.button(args[0] if args else "left", command == "down")
        elif command == "click":
            devices.move(float(args[0]), float(args[1]))
            conn.roundtrip()
            button = args[2] if len(args) > 2 else "left"
            devices.button(button, True)
            conn.roundtrip()
            devices.button(button, False)
        elif command == "drag":
            x1, y1, x2, y2 = (float(a) for a in args[:4])
            steps = int(args[4]) if len(args) > 4 else 20
            devices.move(x1, y1)
            conn.roundtrip()
            devices.button("left", True)
            conn.roundtrip()
            for i in range(1, steps + 1):
                devices.move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
                conn.roundtrip()
                time.sleep(0.03)
            time.sleep(0.2)
            devices.button("left", False)
        elif command == "key":
            devices.chord(args[0])
        elif command != "sync":
            raise ValueError(f"unknown command {command}")
        conn.roundtrip()

    serve(handle)


if __name__ == "__main__":
    main()
