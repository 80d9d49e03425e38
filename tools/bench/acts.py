#!/usr/bin/python3
"""What a user waits for, act by act: the real program under X, driven through
XTest as a hand would drive it, against the reference service (which serves its
pictures as image hosts do: cacheable for a year, with an ETag).

  acts.py OUT PLATFORM LAUNCHES QUIB REFSERVICE WORK

Each act is timed from its input (a key or a click, sent and flushed to the X
server) to the moment its result is there:
  - a picture on screen: the first frame after the program's "shown:<url>" trace line;
  - the clipboard holds it: the X server's notice that the clipboard has a new owner;
  - a message ("PUSHED  #42"): the first frame after the program's "message" line;
  - a tab or a sheet: the first frame after the input.
The program's trace (QUIB_TRACE, with QUIB_TRACE_FRAMES for every frame) and this
script read the same clock. Readings go to OUT as "PLATFORM acts <name> <ms>".
"""
import os
import shutil
import struct
import subprocess
import sys
import threading
import time
import zlib

from Xlib import X, XK, display
from Xlib.ext import xfixes, xtest

from toggle import stop, wait_for

T0 = time.time_ns()


def now():
    return (time.time_ns() - T0) / 1e6


class Trace:
    def __init__(self, path):
        self.path = path

    def events(self):
        try:
            with open(self.path) as f:
                lines = [line.split() for line in f]
        except FileNotFoundError:
            return []
        return [(e, float(at)) for e, at in (p for p in lines if len(p) == 2)]

    def first(self, match, after, timeout=10.0):
        """The time of the first event after `after` that `match` takes, waiting."""
        def found():
            for name, at in self.events():
                if at > after and match(name):
                    return name, at
            return None
        return wait_for(found, timeout, 0.005)

    def frame_after(self, at, timeout=10.0):
        hit = self.first(lambda e: e == "frame", at, timeout)
        return hit[1] if hit else None

    def quiet(self, prefix, seconds, timeout=20.0):
        """Waits until no event starting with `prefix` came for `seconds`."""
        def settled():
            last = max((at for e, at in self.events() if e.startswith(prefix)), default=0.0)
            return True if now() - last > seconds * 1000 else None
        return wait_for(settled, timeout, 0.1)


class ClipboardWatch:
    """When the clipboard last changed owner, as the X server reports it."""

    def __init__(self):
        self.changes = []
        ready = threading.Event()
        threading.Thread(target=self._run, args=(ready,), daemon=True).start()
        ready.wait(5)

    def _run(self, ready):
        # The connection belongs to this thread alone.
        d = display.Display()
        d.xfixes_query_version()
        d.xfixes_select_selection_input(d.screen().root, d.intern_atom("CLIPBOARD"),
                                        xfixes.XFixesSetSelectionOwnerNotifyMask)
        d.sync()
        ready.set()
        while True:
            event = d.next_event()
            # (python-xlib makes the class anew for each connection.)
            if type(event).__name__ == "SetSelectionOwnerNotify":
                self.changes.append(now())

    def after(self, at, timeout=15.0):
        return wait_for(lambda: next((c for c in self.changes if c > at), None), timeout, 0.005)


class Hand:
    def __init__(self):
        self.d = display.Display()

    def _sync(self):
        self.d.sync()
        return now()

    def key(self, name, *modifiers):
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        xtest.fake_input(self.d, X.KeyPress, code)
        at = self._sync()
        xtest.fake_input(self.d, X.KeyRelease, code)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        self.d.sync()
        return at

    def click(self, x, y, button=1):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        self.d.sync()
        time.sleep(0.05)
        xtest.fake_input(self.d, X.ButtonPress, button)
        self.d.sync()
        time.sleep(0.03)
        xtest.fake_input(self.d, X.ButtonRelease, button)
        # A click acts on its release.
        return self._sync()


def window_of(pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout.split()
    for wid in out:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                                  capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        if int(values.get("HEIGHT", 0)) >= 600:
            return wid, int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])
    return None


def png(seed):
    """A small PNG of its own colour, so each push is a new picture."""
    width, height = 64, 48
    rgb = bytes(((seed * 37) % 256, (seed * 91) % 256, (seed * 53) % 256))
    raw = b"".join(b"\0" + rgb * width for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Service:
    def __init__(self, program, data, log):
        self.program, self.data, self.log = program, data, log
        self.process = None
        self.url = None

    def start(self):
        port_file = os.path.join(self.data, "..", "acts-port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.process = subprocess.Popen(
            [self.program, "--data", self.data, "--port", "0", "--port-file", port_file,
             "--seed-count", "300", "--random-seed", "7"],
            stdout=self.log, stderr=self.log)
        port = wait_for(lambda: open(port_file).read().strip() if os.path.exists(port_file)
                        and open(port_file).read().strip() else None, 10)
        if not port:
            raise RuntimeError("the reference service did not start")
        self.url = f"http://127.0.0.1:{port}"

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait()
            self.process = None


class Quib:
    def __init__(self, program, work, env):
        self.trace = Trace(os.path.join(work, "acts-trace"))
        if os.path.exists(self.trace.path):
            os.remove(self.trace.path)
        env = dict(env, QUIB_TRACE=self.trace.path, QUIB_TRACE_T0=str(T0), QUIB_TRACE_FRAMES="1")
        self.process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(work, "acts-stderr.log"), "a"))
        if not self.trace.first(lambda e: e == "first-card-image", 0, 60):
            raise RuntimeError("the program showed no card")
        found = wait_for(lambda: window_of(self.process.pid), 10, 0.1)
        if not found:
            raise RuntimeError("the program's window was not found")
        self.window, self.x, self.y, self.w, self.h = found
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)

    def close(self):
        shutil.copy(self.trace.path, self.trace.path + ".online")
        stop(self.process)


class Readings:
    def __init__(self, out, platform):
        self.out, self.platform = out, platform

    def add(self, name, start, end):
        if end is None:
            print(f"acts.py: {name}: no result", file=sys.stderr)
            return
        with open(self.out, "a") as f:
            f.write(f"{self.platform} acts {name} {end - start:.3f}\n")


def snap(name):
    """With ACTS_SHOTS=<folder>, a screenshot of the screen at this step."""
    folder = os.environ.get("ACTS_SHOTS")
    if folder:
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")],
                       capture_output=True)


def sheet_row(q, row):
    """The centre of a row of the action sheet, counted from 1 at its top (six rows)."""
    return q.x + q.w // 4, q.y + q.h - 22 - 52 * (6 - row) - 26


def one_launch(readings, quib_program, work, env, cycle_base):
    hand = Hand()
    clipboard = ClipboardWatch()
    q = Quib(quib_program, work, env)
    t = q.trace
    try:
        t.quiet("shown:", 1.0)
        stashed = None
        for cycle in range(3):
            # With no window manager the focus stays where it was put; a paste's
            # clipboard owner or a closed popup may have moved it.
            subprocess.run(["xdotool", "windowfocus", "--sync", q.window], capture_output=True)
            # The deck: → keeps the top card; the next one comes up with its picture.
            for _ in range(3):
                top = [e for e, _ in t.events() if e.startswith("card:")]
                stashed = top[-1][5:] if top else stashed
                at = swiped = hand.key("Right")
                readings.add("swipe_to_frame_ms", at, t.frame_after(at))
                # The card flies off, then the next one is made the top card; its
                # picture may have come up before that (it was the card beneath).
                card = t.first(lambda e: e.startswith("card:"), at)
                if card:
                    shown = t.first(lambda e, u=card[0][5:]: e == "shown:" + u, at, 10)
                    up = max(card[1], shown[1]) if shown else None
                    readings.add("swipe_to_card_picture_ms", at, t.frame_after(up) if up else None)
                    readings.add("card_up_to_picture_ms", card[1], t.frame_after(up) if up else None)
                time.sleep(0.5)
            # STASH: the tab, then the picture just stashed.
            at = hand.key("2", "Control_L")
            readings.add("tab_to_frame_ms", at, t.frame_after(at))
            if stashed:
                # The tab, once made, stays alive: it may have drawn the new tile's
                # picture already, out of sight.
                shown = t.first(lambda e: e == "shown:" + stashed, swiped, 15)
                readings.add("stash_picture_ms", at,
                             t.frame_after(max(at, shown[1])) if shown else None)
            time.sleep(0.3)
            # LOG, and a tap on its first tile: the item screen with its picture.
            at = hand.key("4", "Control_L")
            readings.add("tab_to_frame_ms", at, t.frame_after(at))
            t.quiet("shown:", 1.0)
            at = hand.click(q.x + 60, q.y + 160)
            shown = t.first(lambda e: e.startswith("shown:"), at, 15)
            readings.add("tap_to_item_picture_cached_ms", at, t.frame_after(shown[1]) if shown else None)
            time.sleep(0.4)
            snap(f"item-{cycle}")
            # The sheet, and each copy from it.
            for row, name in ((1, "copy_markdown_ms"), (2, "copy_url_ms"), (3, "copy_image_ms")):
                at = hand.click(q.x + q.w // 2, q.y + q.h // 3, button=3)
                readings.add("sheet_open_ms", at, t.frame_after(at))
                time.sleep(0.5)
                snap(f"sheet-{cycle}-{row}")
                at = hand.click(*sheet_row(q, row))
                readings.add(name, at, clipboard.after(at))
                time.sleep(0.5)
            # The next pictures: the first ones were shown as tiles, the later ones never.
            for page in range(1, 25):
                at = hand.key("Down")
                shown = t.first(lambda e: e.startswith("shown:"), at, 15)
                if page <= 6:
                    readings.add("next_item_picture_cached_ms", at,
                                 t.frame_after(shown[1]) if shown else None)
                elif page >= 18 and cycle == 0:
                    readings.add("next_item_picture_uncached_ms", at,
                                 t.frame_after(shown[1]) if shown else None)
                time.sleep(0.15)
            snap(f"pages-{cycle}")
            hand.key("Escape")
            time.sleep(0.4)
            snap(f"escaped-{cycle}")
            # PUSH: a picture pasted, then confirmed.
            at = hand.key("3", "Control_L")
            readings.add("tab_to_frame_ms", at, t.frame_after(at))
            picture = os.path.join(work, "push.png")
            with open(picture, "wb") as f:
                f.write(png(cycle_base + cycle))
            owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t",
                                      "image/png", "-i", picture],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
            hand.key("v", "Control_L")
            time.sleep(1.0)
            at = hand.key("Return")
            message = t.first(lambda e: e.startswith("message"), at, 20)
            if message and message[0] == "message":
                readings.add("push_confirm_to_pushed_ms", at, t.frame_after(message[1]))
            else:
                print(f"acts.py: the push ended {message}", file=sys.stderr)
            owner.terminate()
            time.sleep(0.5)
            hand.key("1", "Control_L")
            time.sleep(0.5)
    finally:
        q.close()
    return stashed


def offline_stash(readings, quib_program, service, work, env, stashed):
    """The service down, QUIB started anew: the stash's pictures from the cache."""
    hand = Hand()
    service.stop()
    trace = Trace(os.path.join(work, "acts-trace"))
    if os.path.exists(trace.path):
        os.remove(trace.path)
    env = dict(env, QUIB_TRACE=trace.path, QUIB_TRACE_T0=str(T0), QUIB_TRACE_FRAMES="1")
    process = subprocess.Popen([quib_program], env=env, stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(work, "acts-stderr.log"), "a"))
    try:
        if not trace.first(lambda e: e == "first-frame", 0, 60):
            raise RuntimeError("offline: no first frame")
        found = wait_for(lambda: window_of(process.pid), 10, 0.1)
        if found:
            subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], capture_output=True)
        time.sleep(1.0)
        at = hand.key("2", "Control_L")
        shown = trace.first(lambda e: e == "shown:" + stashed, at, 20) if stashed else None
        readings.add("offline_stash_picture_ms", at, trace.frame_after(shown[1]) if shown else None)
    finally:
        stop(process)


def main(argv):
    if len(argv) != 7:
        sys.exit(__doc__)
    out, platform, launches, quib_program, refservice, work = argv[1:]
    readings = Readings(out, platform)
    log = open(os.path.join(work, "acts-service.log"), "a")
    for launch in range(int(launches)):
        data = os.path.join(work, "acts-data")
        shutil.rmtree(data, ignore_errors=True)
        os.makedirs(data)
        home = os.path.join(work, f"acts-home-{launch}")
        shutil.rmtree(home, ignore_errors=True)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_DATA_HOME=os.path.join(home, "share"))
        for variable in ("QSG_RENDER_LOOP", "QT_QPA_UPDATE_IDLE_TIME"):
            env.pop(variable, None)
        service = Service(refservice, data, log)
        service.start()
        env["QUIB_SERVICE"] = service.url
        try:
            stashed = one_launch(readings, quib_program, work, env, launch * 10)
            offline_stash(readings, quib_program, service, work, env, stashed)
        except RuntimeError as failure:
            print(f"acts.py: {failure}", file=sys.stderr)
        finally:
            service.stop()


if __name__ == "__main__":
    main(sys.argv)
