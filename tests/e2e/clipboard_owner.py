#!/usr/bin/env python3
"""An X clipboard owner for the tests, serving one form of a picture that can be far
larger than anything a test would keep in memory: the bytes are made as they are sent.

  clipboard_owner.py TARGET SIZE SENT_FILE [--hint N] [--stall-after N] [--offer NAME]...
                     [--silent] [--trickle SECONDS]

SIZE is the number of bytes to serve ("endless": never ends). Anything over 256 KiB goes
as an incremental (INCR) transfer announcing --hint bytes (default: SIZE, 0 for endless),
in 64 KiB pieces. SENT_FILE holds the bytes handed out so far, rewritten after each piece;
the owner writes "ready" to SENT_FILE.ready once it owns the clipboard. --stall-after N:
an incremental transfer stops (the owner stays, silent) once N bytes are out.
--offer NAME: another form served the same way (e.g. UTF8_STRING beside text/uri-list).
--silent: a request for the form is never answered (the owner's list of forms is).
--trickle SECONDS: an incremental transfer of one byte per piece, a piece every SECONDS.
The owner writes "asked" to SENT_FILE.asked when the form is first asked for.
"""
import select
import sys
import time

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
    offered = [target_name]
    for at, arg in enumerate(sys.argv):
        if arg == "--offer":
            offered.append(sys.argv[at + 1])
    silent = "--silent" in sys.argv
    trickle = None
    if "--trickle" in sys.argv:
        trickle = float(sys.argv[sys.argv.index("--trickle") + 1])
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
    forms = [d.intern_atom(name) for name in offered]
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

    def asked():
        with open(sent_file + ".asked", "w") as out:
            out.write("asked\n")

    def send_piece(window, prop, form):
        nonlocal sent
        key = (window.id, prop)
        done = transfers[key]
        length = PIECE if endless else min(PIECE, size - done)
        if trickle is not None:
            length = min(length, 1)
        window.change_property(prop, form, 8, piece(done, length))
        if length == 0:
            del transfers[key]
        else:
            transfers[key] = done + length
            sent += length
            record()
        d.flush()

    due = []  # (time, window, property, form): trickled pieces waiting for their time
    forms_of = {}  # (requestor id, property) -> the form asked for
    record()
    while True:
        if not d.pending_events():
            timeout = None
            if due:
                timeout = max(0.0, min(t for t, *_ in due) - time.monotonic())
            select.select([d.fileno()], [], [], timeout)
            now = time.monotonic()
            for entry in [x for x in due if x[0] <= now]:
                due.remove(entry)
                send_piece(*entry[1:])
            if not d.pending_events():
                continue
        e = d.next_event()
        if e.type == X.SelectionClear:
            return
        if e.type == X.SelectionRequest:
            prop = e.property if e.property != X.NONE else e.target
            requestor = e.requestor
            answer = prop
            if e.target == targets:
                requestor.change_property(prop, Xatom.ATOM, 32, [targets] + forms)
            elif e.target in forms and silent:
                asked()
                continue
            elif e.target in forms:
                asked()
                if not endless and size <= 256 * 1024 and trickle is None:
                    requestor.change_property(prop, e.target, 8, piece(0, size))
                    sent += size
                    record()
                else:
                    requestor.change_attributes(event_mask=X.PropertyChangeMask)
                    requestor.change_property(prop, incr, 32, [hint])
                    transfers[(requestor.id, prop)] = 0
                    forms_of[(requestor.id, prop)] = e.target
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
            if trickle is not None:
                due.append((time.monotonic() + trickle, e.window, e.atom, forms_of[key]))
                continue
            send_piece(e.window, e.atom, forms_of[key])


if __name__ == "__main__":
    main()
