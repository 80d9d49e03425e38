#!/usr/bin/python3
"""The tray click, measured as a panel makes it: a StatusNotifierItem watcher on the
session bus (tests/e2e/sni_panel.py), the bare tray program and QUIB launched in
turn, each clicked through its item's Activate call.

  toggle.py OUT PLATFORM LAUNCHES CLICKS BARE QUIB

For each launch and each render loop (the default one, then "basic"), the bare
program, QUIB and the bare program showing a screenshot of QUIB's window (the same
pixels at the least cost; taken at QUIB's first launch), interleaved: the first show's "window shown → first frame" (QUIB
drops down by itself at launch, the bare program on its first click), then CLICKS-1
warm clicks, each from the Activate call to the window's first frame after it, with
a click that hides the window between two. Readings go to OUT as
"PLATFORM toggle-<program>-<loop> <name> <value>" lines. Both programs are read
from their own trace (QUIB_TRACE), with the click's time on the same clock.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL = os.path.join(HERE, "..", "..", "tests", "e2e", "sni_panel.py")
ITEM = "org.kde.StatusNotifierItem"


def wait_for(what, timeout, step=0.002):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        time.sleep(step)
    return None


def events(path):
    try:
        with open(path) as f:
            return [line.split() for line in f if len(line.split()) == 2]
    except FileNotFoundError:
        return []


def stop(process):
    """Ends a program as a session's end would, and for good if it lingers."""
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def count(path, name):
    return sum(1 for e, _ in events(path) if e == name)


def last(path, name):
    found = [float(at) for e, at in events(path) if e == name]
    return found[-1] if found else None


def first(path, name):
    found = [float(at) for e, at in events(path) if e == name]
    return found[0] if found else None


class Launch:
    def __init__(self, program, loop, items, work, timeout=30):
        self.trace = os.path.join(work, "toggle-trace")
        if os.path.exists(self.trace):
            os.remove(self.trace)
        env = dict(os.environ)
        env.pop("QSG_RENDER_LOOP", None)
        env.pop("QT_QPA_UPDATE_IDLE_TIME", None)
        if loop == "basic":
            env["QSG_RENDER_LOOP"] = "basic"
        self.t0 = time.time_ns()
        env["QUIB_TRACE"] = self.trace
        env["QUIB_TRACE_T0"] = str(self.t0)
        with open(items) as f:
            known = len(f.read().splitlines())
        self.process = subprocess.Popen(program, env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(work, "toggle-stderr.log"), "a"))

        def registered():
            with open(items) as f:
                lines = f.read().splitlines()
            return lines[known].split() if len(lines) > known else None
        entry = wait_for(registered, timeout, 0.01)
        if not entry:
            raise RuntimeError(f"{program} registered no item")
        self.bus_name, self.path = entry
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def now(self):
        return (time.time_ns() - self.t0) / 1e6

    def activate(self):
        at = self.now()
        self.bus.call_sync(self.bus_name, self.path, ITEM, "Activate",
                           GLib.Variant("(ii)", (640, 12)), None, Gio.DBusCallFlags.NONE,
                           5000, None)
        return at

    def close(self):
        stop(self.process)


def screenshot(launch, path):
    """QUIB's window as it drops down, its card's picture drawn: the pixels the
    same-pixels program shows."""
    if not wait_for(lambda: first(launch.trace, "first-card-image"), 30):
        return
    time.sleep(0.5)
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                              str(launch.process.pid)], capture_output=True, text=True)
    for window in windows.stdout.split():
        subprocess.run(["import", "-window", window, path], capture_output=True)
        if os.path.exists(path):
            return


def measure(out, platform, name, program, loop, clicks, items, work, shot):
    launch = Launch(program, loop, items, work)
    scene = f"toggle-{name}-{loop}"
    lines = []
    try:
        if name != "quib":
            time.sleep(0.4)  # about as long as QUIB takes before it drops down
            launch.activate()
        if not wait_for(lambda: count(launch.trace, "shown-frame") >= 1, 30):
            raise RuntimeError(f"{name}: no first frame")
        if name == "quib" and not os.path.exists(shot):
            screenshot(launch, shot)
        shown, frame = first(launch.trace, "window-shown"), first(launch.trace, "first-frame")
        if shown is not None and frame is not None:
            lines.append((scene, "cold_show_ms", frame - shown))
        for _ in range(clicks - 1):
            time.sleep(0.3)
            hidden = count(launch.trace, "hidden")
            launch.activate()
            if not wait_for(lambda: count(launch.trace, "hidden") > hidden, 10):
                raise RuntimeError(f"{name}: a click did not hide the window")
            time.sleep(0.3)
            frames = count(launch.trace, "shown-frame")
            at = launch.activate()
            if not wait_for(lambda: count(launch.trace, "shown-frame") > frames, 10):
                raise RuntimeError(f"{name}: a click did not show the window")
            lines.append((scene, "warm_click_ms", last(launch.trace, "shown-frame") - at))
    finally:
        launch.close()
    with open(out, "a") as f:
        for scene, what, value in lines:
            f.write(f"{platform} {scene} {what} {value:.3f}\n")


def main(argv):
    if len(argv) != 7:
        sys.exit(__doc__)
    out, platform, launches, clicks, bare, quib = argv[1:]
    with tempfile.TemporaryDirectory() as work:
        items = os.path.join(work, "items")
        open(items, "w").close()
        panel = subprocess.Popen(["/usr/bin/python3", PANEL, "serve", items],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for(lambda: os.path.exists(items + ".ready"), 10, 0.05):
                sys.exit("toggle.py: the panel did not take the watcher's name")
            # The pointer where the panel's click would leave it, at the point the
            # Activate calls name: a program that drops down at the pointer has the
            # room a click on a top panel gives it (from the middle of the screen,
            # where Xvfb starts it, it had less, and a smaller window than the
            # screenshot the same-pixels program shows).
            subprocess.run(["xdotool", "mousemove", "640", "12"], capture_output=True)
            shot = os.path.join(work, "quib-window.png")
            for _ in range(int(launches)):
                for loop in ("default", "basic"):
                    for name, program in (("bare", [bare]), ("quib", [quib]),
                                          ("picture", [bare, shot])):
                        if name == "picture" and not os.path.exists(shot):
                            print("toggle.py: no screenshot of QUIB's window", file=sys.stderr)
                            continue
                        try:
                            measure(out, platform, name, program, loop, int(clicks), items, work,
                                    shot)
                        except RuntimeError as failure:
                            print(f"toggle.py: {failure}", file=sys.stderr)
        finally:
            panel.terminate()
            panel.wait()


if __name__ == "__main__":
    main(sys.argv)
