#!/usr/bin/python3
"""Instruction counts of warm tray clicks, repeatable on a loaded machine: the program
runs under callgrind with collection off; after it has settled (the first show and
a few clicks), collection is switched on for CLICKS hide + show pairs, then dumped.

  profile_toggle.py OUTDIR PROGRAM [CLICKS [ARG...]]

ARGs go to the program: `quib-bench-tray SHOT.png` is the same-pixels program.

Run it inside a session bus and an X server, as tools/bench/run does:
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \\
      tools/bench/profile_toggle.py /tmp/prof build/bench/bin/quib
Writes OUTDIR/callgrind.out.<pid>; read it with callgrind_annotate --inclusive=yes.
"""
import os
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import toggle  # noqa: E402


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    outdir, program = argv[1], os.path.abspath(argv[2])
    clicks = int(argv[3]) if len(argv) >= 4 else 10
    args = " ".join(shlex.quote(os.path.abspath(a)) for a in argv[4:])
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        wrapper = os.path.join(work, "under-callgrind")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec valgrind --tool=callgrind --instr-atstart=no "
                    f"--callgrind-out-file={os.path.abspath(outdir)}/callgrind.out.%p "
                    f"{program} {args} \"$@\"\n")
        os.chmod(wrapper, 0o755)
        items = os.path.join(work, "items")
        open(items, "w").close()
        panel = subprocess.Popen(["/usr/bin/python3", toggle.PANEL, "serve", items])
        try:
            toggle.wait_for(lambda: os.path.exists(items + ".ready"), 10, 0.05)
            launch = toggle.Launch(wrapper, os.environ.get("QSG_RENDER_LOOP", "default"),
                                   items, outdir, timeout=600)
            try:
                if "quib-bench-tray" in program:
                    time.sleep(2)
                    launch.activate()
                toggle.wait_for(lambda: toggle.count(launch.trace, "shown-frame") >= 1, 300)

                def pair():
                    hidden = toggle.count(launch.trace, "hidden")
                    launch.activate()
                    toggle.wait_for(lambda: toggle.count(launch.trace, "hidden") > hidden, 60)
                    time.sleep(1)
                    frames = toggle.count(launch.trace, "shown-frame")
                    launch.activate()
                    toggle.wait_for(lambda: toggle.count(launch.trace, "shown-frame") > frames, 60)
                    time.sleep(1)
                for _ in range(3):
                    pair()
                pid = str(launch.process.pid)
                subprocess.run(["callgrind_control", "-z", pid], check=False)
                subprocess.run(["callgrind_control", "-i", "on", pid], check=False)
                for _ in range(clicks):
                    pair()
                subprocess.run(["callgrind_control", "-i", "off", pid], check=False)
                subprocess.run(["callgrind_control", "-d", pid], check=False)
            finally:
                launch.close()
        finally:
            panel.terminate()
            panel.wait()


if __name__ == "__main__":
    main(sys.argv)
