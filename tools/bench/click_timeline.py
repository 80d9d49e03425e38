#!/usr/bin/python3
"""Where a warm tray click's time goes: the program runs with its timeline trace on
(QUIB_TRACE_TIMELINE), is clicked CLICKS times (hide, then show, as toggle.py does),
and for each step of a show (the click received, the window placed and shown, its
expose, the frame's sync, render and swap) the median time after the Activate
call is printed, with the click's own median and the program's CPU per pair.

  click_timeline.py CLICKS PROGRAM [ARG...]

Run it as profile_toggle.py is run (a session bus, an X server, QUIB_SERVICE set
for QUIB); `quib-bench-tray SHOT.png` is the same-pixels program. Steps seen more
than once in a click are numbered (#2, #3).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import toggle  # noqa: E402


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    clicks, program = int(argv[1]), [os.path.abspath(argv[2])] + argv[3:]
    os.environ["QUIB_TRACE_TIMELINE"] = "1"
    steps, totals = {}, []
    with tempfile.TemporaryDirectory() as work:
        items = os.path.join(work, "items")
        open(items, "w").close()
        panel = subprocess.Popen(["/usr/bin/python3", toggle.PANEL, "serve", items])
        try:
            toggle.wait_for(lambda: os.path.exists(items + ".ready"), 10, 0.05)
            subprocess.run(["xdotool", "mousemove", "640", "12"], capture_output=True)
            launch = toggle.Launch(program, os.environ.get("QSG_RENDER_LOOP", "default"),
                                   items, work)
            try:
                if "quib-bench-tray" in program[0]:
                    time.sleep(0.4)
                    launch.activate()
                toggle.wait_for(lambda: toggle.count(launch.trace, "shown-frame") >= 1, 30)
                time.sleep(3)
                cpu0 = cpu_ms(launch.process.pid)
                for _ in range(clicks):
                    time.sleep(0.3)
                    hidden = toggle.count(launch.trace, "hidden")
                    launch.activate()
                    toggle.wait_for(lambda: toggle.count(launch.trace, "hidden") > hidden, 10)
                    time.sleep(0.3)
                    before = len(toggle.events(launch.trace))
                    frames = toggle.count(launch.trace, "shown-frame")
                    at = launch.activate()
                    toggle.wait_for(lambda: toggle.count(launch.trace, "shown-frame") > frames, 10)
                    time.sleep(0.1)
                    shown = toggle.last(launch.trace, "shown-frame") - at
                    totals.append(shown)
                    seen = {}
                    for name, when in toggle.events(launch.trace)[before:]:
                        when = float(when) - at
                        if when > shown + 0.01:
                            continue
                        seen[name] = seen.get(name, 0) + 1
                        key = name if seen[name] == 1 else f"{name}#{seen[name]}"
                        steps.setdefault(key, []).append(when)
                cpu = (cpu_ms(launch.process.pid) - cpu0) / clicks
            finally:
                launch.close()
        finally:
            panel.terminate()
            panel.wait()
    print(f"click → first frame: median {statistics.median(totals):.2f} ms "
          f"(min {min(totals):.2f}, n={len(totals)}); CPU per hide + show {cpu:.1f} ms")
    for key, times in sorted(steps.items(), key=lambda kv: statistics.median(kv[1])):
        print(f"  {key:26s} {statistics.median(times):7.2f} ms  (in {len(times)} clicks)")


if __name__ == "__main__":
    main(sys.argv)
