#!/usr/bin/env python3
"""An X clipboard owner for the tests, serving one form of a picture that can be far
larger than anything a test would keep in memory: the bytes are made as they are sent.

  clipboard_owner.py TARGET SIZE SENT_FILE [--hint N] [--stall-after N]

SIZE is the number of bytes to serve ("endless": never ends). Anything over 256 KiB goes
as an incremental (INCR) transfer announcing --hint bytes (default: SIZE, 0 for endless),
in 64 KiB pieces. SENT_FILE holds the bytes handed out so far, rewritten after each piece;
the owner writes "ready" to SENT_FILE.ready once it owns the clipboard. --stall-after N:
an incremental transfer stops (the owner stays, silent) once N bytes are out.
"""
import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

PIECE = 64 * 1024
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def main():
    target_name, size_text, sent_file = sys.argv[1:4]
    hint = None
    if "--hint" in sys.argv:
        hint = int(sys.argv[sys.argv.index("--hint") + 1])
    stall_after = None
    if "--stall-after" in sys.argv:
        stall_after = int(sys.argv[sys.argv.index("--stall-after") + 1])
    endless = size_text == "endless"
    size = 0 if endless else int(size_text)
    if hint is None:
        hint = 0 if endless else size

    d = display.Display()
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    clipboard = d.intern_atom("CLIPBOARD")
    targets = d.intern_atom("TARGETS")
    incr = d.intern_atom("INCR")
    target = d.intern_atom(target_name)
    window.set_selection_owner(clipboard, X.CurrentTime)
    d.flush()
    if d.get_selection_owner(clipboard) != window:
        sys.exit("could not own the clipboard")
    with open(sent_file + ".ready", "w") as ready:
        ready.write("ready\n")

    sent = 0
    transfers = {}  # (requestor id, property) -> bytes sent in that transfer

    def record():
        with open(sent_file, "w") as out:
            out.write(f"{sent}\n")

    def piece(offset, length):
        body = bytearray(length)
        if offset < len(SIGNATURE):
            head = SIGNATURE[offset:offset + length]
            body[: len(head)] = head
        return bytes(body)

    record()
    while True:
        e = d.next_event()
        if e.type == X.SelectionClear:
            return
        if e.type == X.SelectionRequest:
            prop = e.property if e.property != X.NONE else e.target
            requestor = e.requestor
            answer = prop
            if e.target == targets:
                requestor.change_property(prop, Xatom.ATOM, 32, [targets, target])
            elif e.target == target:
                if not endless and size <= 256 * 1024:
                    requestor.change_property(prop, target, 8, piece(0, size))
                    sent += size
                    record()
                else:
                    requestor.change_attributes(event_mask=X.PropertyChangeMask)
                    requestor.change_property(prop, incr, 32, [hint])
                    transfers[(requestor.id, prop)] = 0
            else:
                answer = X.NONE
            requestor.send_event(event.SelectionNotify(
                time=e.time, requestor=requestor, selection=e.selection, target=e.target,
                property=answer))
            d.flush()
        elif e.type == X.PropertyNotify and e.state == X.PropertyDelete:
            key = (e.window.id, e.atom)
            if key not in transfers:
                continue
            done = transfers[key]
            if stall_after is not None and done >= stall_after:
                continue
            length = PIECE if endless else min(PIECE, size - done)
            e.window.change_property(e.atom, target, 8, piece(done, length))
            if length == 0:
                del transfers[key]
            else:
                transfers[key] = done + length
                sent += length
                record()
            d.flush()


if __name__ == "__main__":
    main()
